/*
 * Decides which folders hold the database, the templates and the help file, and makes a new user's
 * database from the starter file. An empty share folder is the mark of portable mode, and most
 * lookups branch on it. A program builds its paths with forProgram(), may then name another
 * database, and createUserDatabase() must run before the database is first opened.
 */
#include "apppaths.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kDatabaseName = QStringLiteral("Master.mdb");
const QString kStarterName = QStringLiteral("Starter.mdb");

QString withSeparator(const QString& folder)
{
    // The root folder keeps its slash through cleanPath, so adding one blindly would give "//".
    // The result is never empty, not even for an empty folder name, so installed() cannot produce
    // paths that read as portable.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

} // namespace

AppPaths AppPaths::portable(const QString& folder)
{
    AppPaths paths;
    paths.m_dataFolder = withSeparator(folder);
    return paths;
}

AppPaths AppPaths::installed(const QString& dataFolder, const QString& shareFolder)
{
    AppPaths paths;
    paths.m_dataFolder = withSeparator(dataFolder);
    paths.m_shareFolder = withSeparator(shareFolder);
    return paths;
}

AppPaths AppPaths::forProgram(const QString& programFolder)
{
    // A read-only Master.mdb beside the program does not count, since portable mode has to write
    // to it.
    const QFileInfo own(QDir(programFolder).filePath(kDatabaseName));
    if (own.isFile() && own.isWritable())
        return portable(programFolder);
    // The build knows where the share folder lies from the program's folder, so an
    // installation works under any prefix.
    return installed(userDataFolder(), QDir(programFolder).filePath(QStringLiteral(SORVI_SHARE_FROM_BIN)));
}

QString AppPaths::userDataFolder()
{
    // AppDataLocation would follow each program's own name (sorvi-report, sorvi-import):
    // every one of them must find the same folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Sorvi");
}

QString AppPaths::databaseFile() const
{
    return m_databaseFile.isEmpty() ? m_dataFolder + kDatabaseName : m_databaseFile;
}

void AppPaths::setDatabaseFile(const QString& path)
{
    // Made absolute now, so a later change of working directory does not move it.
    m_databaseFile = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString AppPaths::findFile(const QString& name) const
{
    // The share folder is chosen only when it has the file and the data folder does not.
    if (!isPortable() && !QFileInfo::exists(m_dataFolder + name) && QFileInfo::exists(m_shareFolder + name))
        return m_shareFolder + name;
    return m_dataFolder + name;
}

QString AppPaths::starterDatabaseFile() const
{
    if (!isPortable())
        return m_shareFolder + kStarterName;
    const QString beside = m_dataFolder + kStarterName;
    return QFileInfo(beside).isFile() ? beside : QString();
}

bool createUserDatabase(const AppPaths& paths)
{
    const QString target = paths.databaseFile();
    // An existing file is never replaced, and a database chosen with setDatabaseFile() is never
    // created.
    if (paths.isPortable() || !paths.usesOwnDatabase() || QFileInfo::exists(target))
        return false;
    const QString starter = paths.starterDatabaseFile();
    if (!QFileInfo(starter).isFile())
        throw SorviError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(starter));
    if (!QDir().mkpath(paths.dataFolder()))
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot make the folder '%1'.").arg(paths.dataFolder()));

    // In the target's own folder, so the final rename stays within one file system. A leftover
    // from an interrupted start is removed first, because QFile::copy does not overwrite.
    const QString partial = target + QStringLiteral(".new");
    QFile::remove(partial);
    if (!QFile::copy(starter, partial)) {
        QFile::remove(partial);
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot copy '%1' to '%2'.").arg(starter, partial));
    }
    // The installed file is read-only; the user's copy is theirs to change.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // QFile::rename refuses an existing target, so a database that appeared since the check above
    // is kept.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        // Another Sorvi starting at the same moment made it first: theirs stays.
        if (QFileInfo::exists(target))
            return false;
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot write '%1'.").arg(target));
    }
    return true;
}

/*
 * Finds a library below the program's folder and resolves the requested functions in order,
 * throwing at the first one that fails, so a returned module has them all.
 */
#include "programmodule.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

ProgramModule loadProgramModule(const QString& folder, const QString& fileName, const QStringList& functionNames,
                                const QString& feature, int missingError, int loadError)
{
    const QString file = QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + folder + u'/' + fileName);
    if (!QFileInfo::exists(file))
        throw SorviError(missingError, QStringLiteral("%1 is not available: '%2' is missing.")
                                          .arg(feature, QDir::toNativeSeparators(file)));
    // Constructing QLibrary loads nothing; the first resolve() does. A library that cannot be
    // loaded therefore shows up below as a null function, with the reason in errorString().
    QLibrary library(file);
    ProgramModule module{library.fileName(), {}};
    for (const QString& name : functionNames) {
        const QFunctionPointer function = library.resolve(name.toLatin1().constData());
        if (!function)
            throw SorviError(loadError, QStringLiteral("%1 is not available: %2").arg(feature, library.errorString()));
        module.functions.push_back(function);
    }
    // Kept loaded for the rest of the run: QLibrary unloads only on unload().
    return module;
}

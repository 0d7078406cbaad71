/*
 * Runs the start-up file steps one after another and counts what fails. Each step catches its own
 * SorviError, so one missing file does not hide the problems after it, and the count decides the
 * exit status. The database is created before it is opened, since a first run has none.
 */
#include "startcheck.h"

#include "frmsplash.h"
#include "help.h"
#include "statsmodule.h"

#include "data/apppaths.h"
#include "data/database.h"
#include "data/errors.h"
#include "reports/printing.h"
#include "reports/reporttemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QSet>
#include <QTextStream>

namespace {

// The template names in the folders that paths searches, each once, sorted.
QStringList templateNames(const AppPaths& paths)
{
    QSet<QString> names;
    for (const QString& folder : {paths.dataFolder(), paths.shareFolder()}) {
        // QDir takes an empty path as the current directory, whose templates do not belong here.
        if (folder.isEmpty())
            continue;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.rpt")}, QDir::Files))
            names.insert(name);
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort(Qt::CaseInsensitive);
    return sorted;
}

} // namespace

int checkStartUp(const AppPaths& paths, QTextStream& out, QTextStream& err)
{
    int problems = 0;
    const auto problem = [&](const QString& text) {
        err << "Problem: " << text << Qt::endl;
        ++problems;
    };
    out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << ", "
        << (paths.isPortable() ? "portable" : "installed") << Qt::endl;

    try {
        if (createUserDatabase(paths))
            out << newDatabaseText(paths.databaseFile()) << Qt::endl;
        Database::open(paths.databaseFile())->close();
        out << "Database: " << paths.databaseFile() << Qt::endl;
    } catch (const SorviError& e) {
        problem(e.message().trimmed());
    }

    const QString help = paths.findFile(helpFileName());
    // Registering makes Qt read the file as a resource, which is the test itself. The separate
    // root keeps its topics apart from other resources, and unregistering needs the same file and
    // root.
    if (QResource::registerResource(help, QStringLiteral("/sorvi-check"))) {
        QResource::unregisterResource(help, QStringLiteral("/sorvi-check"));
        out << "Help: " << help << Qt::endl;
    } else {
        problem(QStringLiteral("no help file at %1").arg(help));
    }

    const QStringList names = templateNames(paths);
    if (names.isEmpty())
        problem(QStringLiteral("no report templates in %1").arg(paths.isPortable() ? paths.dataFolder() : paths.shareFolder()));
    for (const QString& name : names) {
        // A name present in both folders is listed once, and findFile() settles which copy is
        // loaded.
        const QString path = paths.findFile(name);
        try {
            loadReportTemplate(path);
            out << "Template: " << path << Qt::endl;
        } catch (const SorviError& e) {
            problem(e.message().trimmed());
        }
    }
    try {
        const QString module = loadPrintModule();
        out << "Printing: " << module << Qt::endl;
    } catch (const SorviError& e) {
        problem(e.message().trimmed());
    }
    try {
        const QString module = loadStatsModule();
        out << "Statistics: " << module << Qt::endl;
    } catch (const SorviError& e) {
        problem(e.message().trimmed());
    }
    return problems == 0 ? 0 : 1;
}

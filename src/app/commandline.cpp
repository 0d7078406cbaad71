#include "commandline.h"

#include <QCommandLineParser>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

bool wantsWindows(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--db")
            ++i;   // its value
        else if (arg == "--check" || arg == "--help" || arg == "-h" || arg == "--help-all" || arg == "--version" || arg == "-v")
            return false;
    }
    return true;
}

StartOptions parseCommandLine(const QStringList& arguments, const QString& programFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sorvi keeps a bird watcher's records."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Open this database for this run instead of your own."),
                                QStringLiteral("FILE"));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Find the database (making it on the first run), the help "
                                                  "file and the report templates, say where they are, and end."));
    parser.addOptions({db, check});
    parser.process(arguments);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "sorvi: unexpected argument %s\n", qPrintable(parser.positionalArguments().constFirst()));
        std::exit(2);
    }

    StartOptions options;
    options.paths = AppPaths::forProgram(programFolder);
    options.paths.setDatabaseFile(parser.value(db));
    options.check = parser.isSet(check);
    return options;
}

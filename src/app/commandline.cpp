/*
 * Reads sorvi's command line twice with the same option set. The first reading happens before any
 * application object exists and only answers whether windows will be started; the second gives the
 * start options or ends the program. Both first drop the options that belong to Qt, so the two
 * readings judge the same line alike.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QSet>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kUsageStatus = 2;   // as sorvi-report and sorvi-import

// The options sorvi reads, in one parser for both readings of the line.
struct SorviOptions {
    // Runs after the members are initialised, so db and check exist by now. The parser must stay
    // declared ahead of the options, because the initialisers of help and version call it.
    SorviOptions()
    {
        parser.setApplicationDescription(QStringLiteral("Sorvi keeps a bird watcher's records."));
        parser.addOptions({db, check});
    }

    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption db{QStringLiteral("db"), QStringLiteral("Open this database for this run instead of your own."),
                                QStringLiteral("FILE")};
    const QCommandLineOption check{QStringLiteral("check"),
                                   QStringLiteral("Find the database (making it on the first run), the help "
                                                  "file and the report templates, say where they are, and end.")};
};

// The options QGuiApplication and QApplication take out of argv themselves; a line read
// before the application object exists must not call them faults.
QStringList withoutQtOptions(const QStringList& arguments)
{
    static const QSet<QString> withValue{
        QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),     QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"),         QStringLiteral("display"),
        QStringLiteral("geometry"),   QStringLiteral("style"),              QStringLiteral("stylesheet"),
        QStringLiteral("qmljsdebugger")};
    static const QSet<QString> flags{QStringLiteral("reverse"), QStringLiteral("widgetcount")};
    QStringList kept;
    // The program's name at index 0 is kept, as the parser skips the first entry. "sorvi -platform
    // offscreen --check" becomes "sorvi --check".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (i > 0 && arg.startsWith(u'-') && arg != QLatin1String("--")) {
            const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
            const qsizetype equals = name.indexOf(u'=');
            // The form -style=NAME carries its value in the same argument, so only this one is
            // dropped.
            if (equals > 0 && withValue.contains(name.left(equals)))
                continue;
            if (withValue.contains(name)) {
                // The value is the next argument and must go too, or it would be reported as an
                // unexpected argument.
                ++i;
                continue;
            }
            if (flags.contains(name))
                continue;
        }
        kept << arg;
    }
    return kept;
}

[[noreturn]] void usageError(const QString& message, const QCommandLineParser& parser)
{
    std::fprintf(stderr, "sorvi: %s\n\n%s", qPrintable(message), qPrintable(parser.helpText()));
    std::exit(kUsageStatus);
}

}  // namespace

bool wantsWindows(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    SorviOptions o;
    // Uses parse(), which reports a fault by returning false, where process() would end the
    // program. --help-all is asked for by name because addHelpOption() returns only the help
    // option.
    return o.parser.parse(withoutQtOptions(arguments)) && o.parser.positionalArguments().isEmpty()
        && !o.parser.isSet(o.help) && !o.parser.isSet(o.version) && !o.parser.isSet(o.check)
        && !o.parser.isSet(QStringLiteral("help-all"));
}

StartOptions parseCommandLine(const QStringList& arguments, const QString& programFolder)
{
    SorviOptions o;
    QCommandLineParser& parser = o.parser;
    const QStringList line = withoutQtOptions(arguments);
    if (!parser.parse(line))
        usageError(parser.errorText(), parser);
    // The line parses: this handles only --help, --help-all and --version, which end the
    // program with 0.
    parser.process(line);
    // Checked after process(), so --help still prints the help when a stray argument is on the
    // line.
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()), parser);

    StartOptions options;
    options.paths = AppPaths::forProgram(programFolder);
    options.paths.setDatabaseFile(parser.value(o.db));
    options.check = parser.isSet(o.check);
    return options;
}

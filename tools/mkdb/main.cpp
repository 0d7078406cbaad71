// sorvi-mkdb: builds the starter Master.mdb. The file appears complete or not at all
// (built under a temporary name, then renamed), and --if-absent never touches an
// existing file, so a rebuild cannot overwrite a user's data.
#include "starterdb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// Messages go to stderr, the success summary included, converted to the locale's 8-bit encoding
// for the terminal.
void say(const QString& text)
{
    std::fprintf(stderr, "sorvi-mkdb: %s\n", text.toLocal8Bit().constData());
}

QString summaryText(const QString& path, const StarterSummary& s)
{
    QString text = QStringLiteral("wrote %1: %2 birds, %3 countries, %4 states/provinces, %5 ISO subdivisions")
                       .arg(QDir::toNativeSeparators(path)).arg(s.birds).arg(s.countries).arg(s.states)
                       .arg(s.subdivisions);
    // Each checklist adds its own part: 300 birds on NZL append ", 300 on NZL". A checklist
    // without a file is not in the summary and adds nothing.
    for (const auto& [code, birds] : s.checklists)
        text += QStringLiteral(", %1 on %2").arg(birds).arg(code);
    return text;
}

// Moves the finished file into place. Without replace an existing file wins: QFile::rename
// never overwrites.
bool install(const QString& built, const QString& target, bool replace)
{
    if (!replace)
        return QFile::rename(built, target);
    // This rename replaces an existing target in one step. The error_code form reports a failure
    // as a return value, so the caller can remove the built file and print its own message.
    std::error_code error;
    std::filesystem::rename(built.toStdString(), target.toStdString(), error);
    return !error;
}

} // namespace

// Exit codes are 0 for a finished build or nothing to do, 1 for a failure and 2 for wrong usage.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvi-mkdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds Sorvi's starter Master.mdb."));
    parser.addHelpOption();
    const QCommandLineOption starterOption(QStringLiteral("starter"),
                                           QStringLiteral("Folder of the starter lists' fact files (data/)."),
                                           QStringLiteral("folder"));
    const QCommandLineOption isoOption(QStringLiteral("iso-codes"),
                                       QStringLiteral("Folder of iso-codes' json files."),
                                       QStringLiteral("folder"),
                                       QStringLiteral("/usr/share/iso-codes/json"));
    const QCommandLineOption absentOption(QStringLiteral("if-absent"),
                                          QStringLiteral("Do nothing when the output exists."));
    parser.addOptions({starterOption, isoOption, absentOption});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The database to write (Master.mdb)."));
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // just parsed arguments.
    parser.process(app);

    if (parser.positionalArguments().size() != 1) {
        say(QStringLiteral("usage: sorvi-mkdb [--starter folder] [--iso-codes folder] "
                           "[--if-absent] Master.mdb"));
        return 2;
    }
    const QString target = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    const bool ifAbsent = parser.isSet(absentOption);
    // This early check saves the work of a build. The output can still appear while the build
    // runs, which is why install() has to refuse an existing file too.
    if (ifAbsent && QFileInfo::exists(target))
        return 0;

    // The temporary file lies beside the target, so the final rename stays within one folder. The
    // process ID keeps two runs at the same time apart, and a leftover with the same ID is removed
    // because buildStarterDatabase refuses an existing path.
    const QString built = target + QStringLiteral(".building-%1").arg(::getpid());
    QFile::remove(built);
    try {
        StarterSources sources;
        sources.starterDir = parser.value(starterOption);
        sources.isoCodesDir = parser.value(isoOption);
        const StarterSummary summary = buildStarterDatabase(built, sources);
        if (!install(built, target, !ifAbsent)) {
            QFile::remove(built);
            if (ifAbsent && QFileInfo::exists(target))
                return 0;   // someone else made it meanwhile: theirs stays
            say(QStringLiteral("cannot move the new database to %1").arg(target));
            return 1;
        }
        for (const QString& note : summary.notes)
            say(QStringLiteral("note: ") + note);
        say(summaryText(target, summary));
        return 0;
    } catch (const std::exception& e) {
        // By now the exception has left buildStarterDatabase and its connection is closed, so the
        // unfinished file can be deleted. An existing target has not been touched.
        QFile::remove(built);
        say(QString::fromUtf8(e.what()));
        return 1;
    }
}

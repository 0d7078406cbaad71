// sorvi-report: renders a report template without a window, for scripts and tests.
#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportoutput.h"

#include "data/apppaths.h"
#include "data/database.h"
#include "data/errors.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// main returns ExitUsage when parse says no and ExitReportFailed when a SorviError arrives. The
// description text repeats the numbers for --help, so both must change together.
enum ExitCode { ExitOk = 0, ExitReportFailed = 1, ExitUsage = 2 };

// parse converts this with fromLatin1, so a character outside Latin-1 would come out wrong in the
// help.
const char description[] =
    "Prints a Sorvi report template to PDF or CSV without opening a window.\n"
    "Without --db the report reads your own database, the one Sorvi opens; the file is\n"
    "opened read-only, so a backup or a file on a read-only share will do. A template\n"
    "named without a folder that is not in the current folder is looked up where Sorvi\n"
    "looks for its templates.\n"
    "\n"
    "Exit codes:\n"
    "  0  the report was written\n"
    "  1  the report failed: template, formula, database or output file (the message\n"
    "     on standard error starts with its error number)\n"
    "  2  the command line is not usable";

void printError(const QString& message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Filled by parse, then only read by main and pageFor. An empty pdf or csv means that output was
// not asked for, and a csv of "-" means standard output. The settings go to prepareReport as a
// whole.
struct Options {
    QString db, pdf, csv;
    CsvBom bom = CsvBom::Write;
    QPageSize paper;    // invalid: the locale's
    bool landscape = false;   // else the template's orientation
    ReportSettings settings;
};

// A paper name as printers know it ("A4", "Letter", "Legal"), without regard to case.
QPageSize paperSize(const QString& name)
{
    // Tries each size Qt knows and compares its key without regard to case, so "a4" finds "A4".
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (QPageSize::key(size).compare(name, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    // An invalid size stands for an unknown name; parse turns it into a usage error.
    return QPageSize();
}

// Returns false every time, so that parse can print the reason and leave in one statement.
bool usageError(const QString& message)
{
    printError(QStringLiteral("sorvi-report: %1 (see sorvi-report --help)").arg(message));
    return false;
}

// Returns false (after printing why) when the command line is not usable.
bool parse(const QCoreApplication& app, Options& o)
{
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The database to read."), QStringLiteral("FILE"));
    const QCommandLineOption selection(QStringLiteral("selection"), QStringLiteral("A selection formula instead of the template's own."),
                                       QStringLiteral("FORMULA"));
    const QCommandLineOption sort(QStringLiteral("sort"), QStringLiteral("A sort key such as \"+{AllSightings.Date}\"; up to four, most important first."),
                                  QStringLiteral("KEY"));
    const QCommandLineOption formula(QStringLiteral("formula"), QStringLiteral("Sets a formula field: \"strTitle = 'Life List'\"; any number."),
                                     QStringLiteral("ASSIGNMENT"));
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("The report's window title (names the PDF)."), QStringLiteral("TEXT"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Writes the report as PDF."), QStringLiteral("OUT"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("Writes the report as CSV; \"-\" writes to standard output."),
                                 QStringLiteral("OUT"));
    const QCommandLineOption noBom(QStringLiteral("csv-no-bom"), QStringLiteral("Leaves the UTF-8 byte-order mark out of the CSV."));
    const QCommandLineOption paper(QStringLiteral("paper"), QStringLiteral("Paper for the PDF: A4, Letter, Legal, A5, ... (default: as the locale prefers)."),
                                   QStringLiteral("SIZE"));
    const QCommandLineOption landscape(QStringLiteral("landscape"), QStringLiteral("Prints the PDF across the page."));
    p.addOptions({db, selection, sort, formula, title, pdf, csv, noBom, paper, landscape});
    p.addPositionalArgument(QStringLiteral("TEMPLATE.rpt"), QStringLiteral("The report template."));
    // Kept because parse() does not act on help or version itself; the code below has to ask for
    // them.
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();

    // Used instead of process(), which would end the program with status 1 on a bad option; here
    // main gets to return ExitUsage.
    if (!p.parse(app.arguments()))
        return usageError(p.errorText());
    // Help and version are handled before the template and output checks, so either works alone on
    // the command line.
    if (p.isSet(help)) {
        std::fputs(p.helpText().toLocal8Bit().constData(), stdout);
        std::exit(ExitOk);
    }
    if (p.isSet(version))
        p.showVersion();   // exits with 0
    const QStringList positional = p.positionalArguments();
    // Exactly one template must be left after the options: none and two or more each get their own
    // message.
    if (positional.size() != 1)
        return usageError(positional.isEmpty() ? QStringLiteral("no template named") : QStringLiteral("one template at a time"));
    o.pdf = p.value(pdf);
    o.csv = p.value(csv);
    // At least one output is needed and both may be given; main then writes both from the same
    // report. An empty name counts as not given.
    if (o.pdf.isEmpty() && o.csv.isEmpty())
        return usageError(QStringLiteral("--pdf OUT or --csv OUT is needed"));
    if (o.pdf == QLatin1String("-"))
        return usageError(QStringLiteral("a PDF needs a file name; \"-\" is for CSV"));
    const QStringList keys = p.values(sort);
    // Has to come before the loop, which uses the key's position as an index into sortFields: four
    // keys fill 0 to 3, and a fifth would go beyond the limit.
    if (keys.size() > 4)
        return usageError(QStringLiteral("at most four --sort keys"));
    for (int i = 0; i < keys.size(); ++i)
        o.settings.sortFields[size_t(i)] = keys.at(i);
    // The selection, sort and formula texts are stored as typed. Nothing here checks their syntax,
    // so a mistake in them is not a usage error at this stage.
    o.settings.selectionFormula = p.value(selection);
    o.settings.formulas = p.values(formula);
    o.settings.windowTitle = p.value(title);
    o.bom = p.isSet(noBom) ? CsvBom::Omit : CsvBom::Write;
    // Without --paper the size stays invalid, which pageFor takes as leave to keep the default. A
    // name that is given but unknown is refused, not replaced by the default.
    if (p.isSet(paper)) {
        o.paper = paperSize(p.value(paper));
        if (!o.paper.isValid())
            return usageError(QStringLiteral("unknown paper size %1").arg(p.value(paper)));
    }
    o.landscape = p.isSet(landscape);

    const AppPaths paths = AppPaths::forProgram(QCoreApplication::applicationDirPath());
    o.db = p.isSet(db) ? p.value(db) : paths.databaseFile();
    const QString templateFile = positional.first();
    // Only a name without a slash may be looked up elsewhere. "life.rpt" is used as it is if the
    // current folder has it and otherwise goes to findFile; "./life.rpt" is kept even when no such
    // file exists, so the failure comes later.
    const bool bareName = !templateFile.contains(QLatin1Char('/'));
    o.settings.reportFileName = bareName && !QFileInfo::exists(templateFile) ? paths.findFile(templateFile) : templateFile;
    return true;
}

// The template's page with the paper and orientation asked for.
QPageLayout pageFor(const Options& o, const ReportTemplate& t)
{
    // Starts from the template's default page and changes only what was asked for. There is no
    // switch for portrait, so without --landscape the orientation stays as the template has it.
    QPageLayout page = ReportLayout::defaultPageLayout(t);
    if (o.paper.isValid())
        page.setPageSize(o.paper);
    if (o.landscape)
        page.setOrientation(QPageLayout::Landscape);
    return page;
}

void writeStdout(const QByteArray& bytes)
{
    QFile out;
    // A short write counts as a failure as much as an error does. The flush brings out a late
    // failure, such as a full disk, while it can still be reported; the exception then makes main
    // return ExitReportFailed.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be written to standard output."));
}

// Qt's own notes (a missing runtime folder and the like) would mix with the one
// message a failing run prints.
void quietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug, info and warning messages are dropped. After a fatal one Qt still ends the program
    // once this handler returns.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        printError(text);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and PDF need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object is made, so notes from Qt's own start-up pass
    // through it too. The platform variable above must also be set by then, since the constructor
    // picks the platform; a value set by the caller is kept.
    qInstallMessageHandler(quietQtNotes);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvi-report"));
    // Set before parse runs, because --version prints the name and version from here.
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVI_VERSION));
    Options o;
    if (!parse(app, o))
        return ExitUsage;
    try {
        const auto db = Database::open(o.db, OpenMode::ReadOnly);
        // Prepared once and used for both outputs, so a PDF and a CSV from one run show the same
        // data.
        const auto report = prepareReport(o.settings, db);
        // The PDF is written first. If the CSV then fails, the status is 1 although the finished
        // PDF is already there.
        if (!o.pdf.isEmpty())
            writeReportPdf(report, o.pdf, {}, pageFor(o, report->tmpl));
        // Tested before the general case, which would otherwise create a file named "-".
        if (o.csv == QLatin1String("-"))
            writeStdout(reportCsv(*report, o.bom));
        else if (!o.csv.isEmpty())
            writeReportCsv(*report, o.csv, o.bom);
    } catch (const SorviError& e) {
        printError(e.message());
        return ExitReportFailed;
    }
    return ExitOk;
}

// sorvi-report: renders a report template without a window, for scripts and tests.
#include "reports/reportdata.h"
#include "reports/reportoutput.h"

#include "data/apppaths.h"
#include "data/database.h"
#include "data/errors.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

namespace {

const char usage[] =
    "Usage: sorvi-report [--db FILE] TEMPLATE.rpt [--selection FORMULA] [--sort KEY]...\n"
    "                    [--formula 'name = literal'] [--title TEXT] (--pdf OUT | --csv OUT)\n"
    "Without --db the report reads your own database, the one Sorvi opens. A template\n"
    "named without a folder that is not in the current folder is looked up where Sorvi\n"
    "looks for its templates.\n";

void printError(const QString& message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

struct Options {
    QString db, templateFile, pdf, csv;
    ReportSettings settings;
};

// Returns false (after printing why) when the command line is not usable.
bool parse(const QStringList& args, Options& o)
{
    int sortCount = 0;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                printError(QStringLiteral("sorvi-report: %1 needs a value").arg(a));
                return false;
            }
            into = args.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--db")) {
            if (!value(o.db)) return false;
        } else if (a == QLatin1String("--selection")) {
            if (!value(o.settings.selectionFormula)) return false;
        } else if (a == QLatin1String("--sort")) {
            if (!value(v)) return false;
            if (sortCount >= 4) {
                printError(QStringLiteral("sorvi-report: at most four --sort keys"));
                return false;
            }
            o.settings.sortFields[size_t(sortCount++)] = v;
        } else if (a == QLatin1String("--formula")) {
            if (!value(v)) return false;
            o.settings.formulas.append(v);
        } else if (a == QLatin1String("--title")) {
            if (!value(o.settings.windowTitle)) return false;
        } else if (a == QLatin1String("--pdf")) {
            if (!value(o.pdf)) return false;
        } else if (a == QLatin1String("--csv")) {
            if (!value(o.csv)) return false;
        } else if (a.startsWith(QLatin1String("--")) || !o.templateFile.isEmpty()) {
            printError(QStringLiteral("sorvi-report: unexpected argument %1").arg(a));
            return false;
        } else {
            o.templateFile = a;
        }
    }
    if (o.templateFile.isEmpty() || o.pdf.isEmpty() == o.csv.isEmpty()) {
        std::fputs(usage, stderr);
        return false;
    }
    const AppPaths paths = AppPaths::forProgram(QCoreApplication::applicationDirPath());
    if (o.db.isEmpty())
        o.db = paths.databaseFile();
    const bool bareName = !o.templateFile.contains(QLatin1Char('/'));
    o.settings.reportFileName = bareName && !QFileInfo::exists(o.templateFile) ? paths.findFile(o.templateFile)
                                                                             : o.templateFile;
    return true;
}

// Qt's own notes (a missing runtime folder and the like) would mix with the one
// message a failing run prints.
void quietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        printError(text);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and PDF need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQtNotes);
    QGuiApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o))
        return 2;
    try {
        const auto db = Database::open(o.db);
        const auto report = prepareReport(o.settings, db);
        if (!o.pdf.isEmpty())
            writeReportPdf(report, o.pdf);
        else
            writeReportCsv(*report, o.csv);
    } catch (const SorviError& e) {
        printError(e.message());
        return 1;
    }
    return 0;
}

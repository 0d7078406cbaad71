// Long work on the whole file, as its command runs it once the file is chosen: a copy by
// Back Up Now, the eBird export of every sighting, the sighting report of every sighting
// (its rows selected and ordered, and from Show to its first preview page) and that
// report written as CSV; each with the progress its window shows (a bar that is never
// stopped here).
#include "benchcontext.h"
#include "measures.h"

#include "data/database.h"
#include "exchange/backup.h"
#include "exchange/ebirdexport.h"
#include "reports/reportdata.h"
#include "reports/reportobject.h"
#include "reports/reportpreview.h"
#include "reports/reportoutput.h"

#include <QFile>

void benchLongWork(BenchContext& ctx)
{
    const auto goOn = [](auto, auto) { return true; };
    const QString target = ctx.folder + QStringLiteral("long-copy.mdb");
    ctx.recordMs(QStringLiteral("long.backup"), ctx.medianMs([&] { Backups::backUpTo(*ctx.db, target, goOn); }));
    QFile::remove(target);

    const QString csv = ctx.folder + QStringLiteral("long-export.csv");
    int rows = 0;
    const double ebird = ctx.medianMs([&] { rows = exportEbirdRecords(*ctx.db, csv, std::nullopt, goOn).written; });
    ctx.recordMs(QStringLiteral("long.ebird"), ebird, QStringLiteral("= %1 rows/s").arg(qRound(rows / (ebird / 1000.0))));
    QFile::remove(csv);

    ReportSettings settings;
    settings.reportFileName = ctx.folder + QStringLiteral("sighting.rpt");
    settings.windowTitle = QStringLiteral("Sightings");
    std::shared_ptr<ReportData> data;
    const double prepare = ctx.medianMs([&] { data = prepareReport(settings); });
    ctx.recordMs(QStringLiteral("long.report"), prepare, QStringLiteral("[%1 rows]").arg(data->rowCount()));

    ReportPreview* open = nullptr;
    int pages = 0;
    const double shown = ctx.medianMs(
        [&] {
            ReportObject report;
            report.setReportFileName(settings.reportFileName);
            report.setWindowTitle(settings.windowTitle);
            open = showPreview(report);
            pages = open ? open->pageCount() : 0;
        },
        [&] {
            delete open;
            open = nullptr;
        });
    delete open;
    ctx.recordMs(QStringLiteral("long.preview"), shown, QStringLiteral("[%1 pages]").arg(pages));

    const double written = ctx.medianMs([&] { writeReportCsv(*data, csv, CsvBom::Write, goOn); });
    ctx.recordMs(QStringLiteral("long.csv"), written,
                 QStringLiteral("= %1 rows/s").arg(qRound(data->rowCount() / (written / 1000.0))));
    QFile::remove(csv);
}

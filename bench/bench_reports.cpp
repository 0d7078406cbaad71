// The report engine on the sighting report: the first preview page and a PDF export of
// 100,000 rows, through ReportObject::run() and the engine's PDF writer; and the life
// list and summaries as their windows show them.
#include "benchcontext.h"
#include "measures.h"

#include "data/database.h"
#include "data/statement.h"
#include "lifelists/listreports.h"
#include "lifelists/marking.h"
#include "reports/reportdata.h"
#include "reports/reportobject.h"
#include "reports/reportoutput.h"
#include "reports/reportpreview.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <cstdio>

namespace {

constexpr int kReportRows = 100000;

// The selection that keeps the latest 100,000 sightings; "" when there are no more.
QString selection(Database& db)
{
    // Offset 99,999 from the newest is the 100,000th sighting. The formula compares whole dates,
    // so the other sightings of that day come along and the report can have somewhat more than
    // 100,000 rows.
    Statement last(db, QStringLiteral("SELECT Date FROM Sightings ORDER BY Date DESC LIMIT 1 OFFSET ?1"),
                   {kReportRows - 1});
    if (!last.next())
        return QString();
    const QDate d = last.value(0).toDate();
    return QStringLiteral("{Sightings.Date} >= Date(%1, %2, %3)").arg(d.year()).arg(d.month()).arg(d.day());
}

// The ReportObject ends with this function while the preview stays open; the caller deletes the
// window. Null when showPreview finds none.
ReportPreview* openPreview(const QString& folder, const QString& formula,
                           const QString& templateName = QStringLiteral("sighting.rpt"))
{
    ReportObject report;
    report.setReportFileName(folder + templateName);
    report.setSelectionFormula(formula);
    report.setWindowTitle(QStringLiteral("Sightings"));
    return showPreview(report);
}

// A summary as its window shows it after a World life list: the marks its kind needs
// (none for a life summary but USA/Canada's), then Show to the first preview page.
void summaryShow(BenchContext& ctx, const QString& key, const RegionChoice& choice)
{
    Database& db = *ctx.db;
    const RegionChoice world{RegionKind::World, QString(), std::nullopt};
    const ListReport settings = summaryReport(choice.kind, choice.name,
                                              choice.year ? std::optional<QString>(QString::number(*choice.year))
                                                          : std::nullopt);
    int pages = 0;
    ReportPreview* open = nullptr;
    const double ms = ctx.medianMs(
        [&] {
            // Timed together with the report, so kinds that need marks include the cost of writing
            // them.
            if (summaryMarks(choice.kind, choice.year.has_value()))
                replaceRegionSightingMarks(db, choice);
            ReportObject report;
            applyReport(report, settings);
            open = showPreview(report);
            pages = open ? open->pageCount() : 0;
        },
        [&] {
            // Untimed: closes the last run's preview and puts the World marks back. Otherwise all
            // runs after the first would replace a summary's marks with the same marks, not a life
            // list's.
            delete open;
            open = nullptr;
            runMarking(db, [&] { replaceFirstSightingMarks(db, world); });
        });
    // The setup runs before each run, not after the last, so the final preview is still open here.
    delete open;
    runMarking(db, [&] { clearSightingMarks(db); });
    ctx.recordMs(key, ms, QStringLiteral("[%1 pages]").arg(pages));
}

// The region of the column (State or District) with the most sightings.
QString mostSighted(Database& db, const char* column)
{
    const QString c = QString::fromLatin1(column);
    // A column name cannot be a bound parameter, so it is put into the text, in all three places;
    // the callers pass fixed names. The condition > '' leaves out both NULL and empty regions.
    Statement most(db, QStringLiteral("SELECT %1 FROM Sightings WHERE %1 > '' GROUP BY %1 ORDER BY COUNT(*) DESC LIMIT 1").arg(c));
    return most.next() ? most.value(0).toString() : QString();
}

// The same report as openPreview's default, but only its rows, with no window.
std::shared_ptr<ReportData> prepared(const QString& folder, const QString& formula)
{
    ReportSettings settings;
    settings.reportFileName = folder + QStringLiteral("sighting.rpt");
    settings.selectionFormula = formula;
    settings.windowTitle = QStringLiteral("Sightings");
    return prepareReport(settings);
}

} // namespace

// Runs the report and returns once its window is on screen, so a caller that times this call
// includes the first showing. On null the callers record 0 pages.
ReportPreview* showPreview(ReportObject& report)
{
    const QSet<QWidget*> before(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end());
    report.run();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<ReportPreview*>(w);
        if (preview && !before.contains(w)) {
            // windowHandle() is null until the native window exists, and isExposed() turns true
            // only when the window system shows it. The loop has no time limit, so it needs a
            // platform that exposes windows.
            while (!preview->windowHandle() || !preview->windowHandle()->isExposed())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // One more pass for the events that the exposure queued.
            QCoreApplication::processEvents();
            return preview;
        }
    }
    return nullptr;
}

void benchReports(BenchContext& ctx)
{
    // Each key recorded below gets a text here instead, so a small database still has an entry for
    // all of them; a new key belongs in this list too.
    if (ctx.sightings < kReportRows) {
        for (const char* key : {"report.preview", "report.world", "report.summary.world", "report.summary.nam",
                                "report.summary.country", "report.summary.state", "report.summary.county", "report.summary.worldyear", "report.pdf", "report.rss"})
            ctx.recordText(QString::fromLatin1(key), QStringLiteral("(needs 100,000 rows)"));
        return;
    }
    const QString formula = selection(*ctx.db);
    int pages = 0;
    ReportPreview* open = nullptr;
    const double preview = ctx.medianMs(
        [&] {
            open = openPreview(ctx.folder, formula);
            pages = open ? open->pageCount() : 0;
        },
        [&] {
            delete open;
            open = nullptr;
        });
    delete open;
    // The next setup deletes open before its first run, so a pointer left here would be deleted
    // twice.
    open = nullptr;
    ctx.recordMs(QStringLiteral("report.preview"), preview, QStringLiteral("[%1 pages]").arg(pages));

    // The World life list as its window shows it: first sightings marked, then the report.
    runMarking(*ctx.db, [&] { replaceFirstSightingMarks(*ctx.db, {RegionKind::World, QString(), std::nullopt}); });
    // The marks are written once before the timing, unlike in summaryShow, so this figure is the
    // report alone. They must stay until the last run, since the formula selects by them.
    const double world = ctx.medianMs(
        [&] {
            open = openPreview(ctx.folder, QStringLiteral("{AllSightings.Mark} = 'T'"), QStringLiteral("World.rpt"));
            pages = open ? open->pageCount() : 0;
        },
        [&] {
            delete open;
            open = nullptr;
        });
    delete open;
    runMarking(*ctx.db, [&] { clearSightingMarks(*ctx.db); });
    ctx.recordMs(QStringLiteral("report.world"), world, QStringLiteral("[%1 pages]").arg(pages));

    summaryShow(ctx, QStringLiteral("report.summary.world"), {RegionKind::World, QString(), std::nullopt});
    summaryShow(ctx, QStringLiteral("report.summary.nam"), {RegionKind::UsaCanada, QString(), std::nullopt});
    summaryShow(ctx, QStringLiteral("report.summary.country"), {RegionKind::Country, QStringLiteral("USA"), std::nullopt});
    // The busiest state and county are looked up because they depend on the database; the lookup
    // is not part of the timing.
    summaryShow(ctx, QStringLiteral("report.summary.state"), {RegionKind::State, mostSighted(*ctx.db, "State"), std::nullopt});
    summaryShow(ctx, QStringLiteral("report.summary.county"), {RegionKind::County, mostSighted(*ctx.db, "District"), std::nullopt});
    summaryShow(ctx, QStringLiteral("report.summary.worldyear"), {RegionKind::World, QString(), 2010});

    // Selected once, outside the timing, so report.pdf measures the writing only.
    const std::shared_ptr<ReportData> data = prepared(ctx.folder, formula);
    const QString pdf = ctx.folder + QStringLiteral("bench.pdf");
    const double ms = ctx.medianMs([&] { writeReportPdf(data, pdf); });
    QFile::remove(pdf);
    // Rows over seconds: 100,000 rows in 2,000 ms give 50,000 rows/s.
    ctx.recordMs(QStringLiteral("report.pdf"), ms,
                 QStringLiteral("= %1 rows/s").arg(qRound(data->rowCount() / (ms / 1000.0))));

    // Peak memory never goes down within a process, so it is measured in a new one, free of what
    // the benchmarks before this used.
    const ChildResult child = runChild(ctx, QStringLiteral("report"), ctx.folder);
    ctx.recordText(QStringLiteral("report.rss"),
                   child.ok ? QStringLiteral("%1 MB peak (%2 MB after the preview)")
                                  .arg(child.value(QStringLiteral("peak")), child.value(QStringLiteral("preview")))
                            : child.failure());
}

// Opens the database in the folder, shows the preview, then writes the PDF, and prints both memory
// figures under the names benchReports looks up.
int childReport(const QString& folder)
{
    const auto db = Database::open(folder + QStringLiteral("Master.mdb"));
    const QString formula = selection(*db);
    ReportPreview* preview = openPreview(folder, formula);
    // Read while the preview is still open, so its memory is counted.
    const double afterPreview = residentMB();
    delete preview;
    // The rows are selected again here, so the peak covers preparing the report as well as writing
    // it.
    writeReportPdf(prepared(folder, formula), folder + QStringLiteral("child.pdf"));
    QFile::remove(folder + QStringLiteral("child.pdf"));
    std::printf("ready peak=%.1f preview=%.1f\n", peakResidentMB(), afterPreview);
    // Output to a pipe is buffered; flushing sends the line before the process ends.
    std::fflush(stdout);
    return 0;
}

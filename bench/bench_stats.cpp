// The statistics window: each region's numbers come from one pass, so a view appears
// when its region is chosen; then switching views only paints.
#include "benchcontext.h"
#include "measures.h"

#include "stats/frmstats.h"
#include "stats/statistics.h"
#include "stats/statschartview.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>

namespace {

// Handles the events already pending, paints among them, before it returns, so a timed step that
// ends here includes the drawing it caused.
void settle()
{
    QCoreApplication::processEvents();
}

} // namespace

void benchStats(BenchContext& ctx)
{
    std::unique_ptr<FrmStats> window;
    // The reset runs untimed ahead of each build, so each run starts with no window. The last one
    // built stays open and serves the measurements below.
    const double open = ctx.medianMs(
        [&] {
            window = std::make_unique<FrmStats>();
            window->show();
            settle();
        },
        [&] { window.reset(); });
    ctx.recordMs(QStringLiteral("stats.open"), open,
                 QStringLiteral("[%1 species]").arg(window->numbers().lifeTotal));

    // From World to a region, and from the first country of the list to another.
    const double nam = ctx.medianMs(
        [&] {
            // Clicking a radio button that is already checked changes nothing, so each run first
            // goes back to World. The last timed click leaves this region chosen, and numbers()
            // below reads its total.
            window->optRegion[int(RegionKind::UsaCanada)]->click();
            settle();
        },
        [&] {
            window->optRegion[int(RegionKind::World)]->click();
            settle();
        });
    ctx.recordMs(QStringLiteral("stats.nam"), nam, QStringLiteral("[%1 species]").arg(window->numbers().lifeTotal));
    window->optRegion[int(RegionKind::Country)]->click();
    // The item is looked up once, outside the timing, and its pointer serves each run, so the list
    // must keep its items while the selection moves. Going back to row 0 makes the next choice a
    // real change for a name further down.
    const auto chooseCountry = [&](const QString& name) {
        const QList<QListWidgetItem*> found = window->lstRegion->findItems(name, Qt::MatchExactly);
        return ctx.medianMs(
            [&] {
                if (!found.isEmpty())
                    window->lstRegion->setCurrentItem(found.first());
                settle();
            },
            [&] {
                window->lstRegion->setCurrentRow(0);
                settle();
            });
    };
    const double usa = chooseCountry(QStringLiteral("USA"));
    ctx.recordMs(QStringLiteral("stats.country"), usa,
                 QStringLiteral("[%1 sightings]").arg(window->numbers().sightings));
    const double peru = chooseCountry(QStringLiteral("Peru"));
    ctx.recordMs(QStringLiteral("stats.peru"), peru,
                 QStringLiteral("[%1 sightings]").arg(window->numbers().sightings));

    window->optRegion[int(RegionKind::World)]->click();
    settle();
    double slowest = 0;
    for (int view = 0; view < FrmStats::ViewCount; ++view) {
        // The untimed step selects the next tab, wrapping from the last to 0, so that selecting
        // this view is a real change. repaint() draws at once, without the event loop, which puts
        // the chart's paint inside the timing.
        const double ms = ctx.medianMs(
            [&] {
                window->tabViews->setCurrentIndex(view);
                window->chart(FrmStats::View(view))->repaint();
            },
            [&] { window->tabViews->setCurrentIndex((view + 1) % FrmStats::ViewCount); settle(); });
        slowest = std::max(slowest, ms);
    }
    ctx.recordMs(QStringLiteral("stats.views"), slowest);

    StatsNumbers numbers;
    // The computation alone, with no widgets. The last run's result is kept, as the year for the
    // next measurement comes from it.
    const double world = ctx.medianMs([&] { numbers = statsNumbers(*ctx.db, StatsRegion()); });
    ctx.recordMs(QStringLiteral("stats.numbers"), world);

    QList<qlonglong> lifers;
    // The first year brings the most new species.
    const int firstYear = numbers.years.isEmpty() ? 2000 : numbers.years.first().year;
    const double drill = ctx.medianMs([&] { lifers = liferSightings(*ctx.db, StatsRegion(), firstYear); });
    ctx.recordMs(QStringLiteral("stats.lifers"), drill, QStringLiteral("[%1 sightings]").arg(lifers.size()));
    window.reset();
}

// The sighting window's view: a bound view over the base query in date order, with the
// navigation bar the window shows, opened to the last row.
#include "benchcontext.h"
#include "measures.h"

#include "common/appstate.h"
#include "common/datanavigator.h"
#include "data/boundview.h"

#include <QToolButton>
#include <cstdio>
#include <optional>

namespace {

constexpr int kMoves = 1000;

// The columns the sighting window binds.
const char* const kBoundColumns[] = {"Name", "Date", "Type", "Site", "District", "State", "Country", "Note"};

struct SightingView {
    BoundView view;
    QStringList shown = QStringList(std::size(kBoundColumns), QString());
    std::optional<DataNavigator> navigator;

    explicit SightingView(const QString& databasePath)
    {
        for (int i = 0; i < int(std::size(kBoundColumns)); ++i)
            view.bindField({QString::fromLatin1(kBoundColumns[i]), [this, i] { return shown[i]; },
                            [this, i](const QString& text) { shown[i] = text; }, false});
        navigator.emplace(view);
        view.setDatabaseName(databasePath);
        view.setRecordSource(kBaseQuery + kDefaultOrder);
    }
    // Opens at the last row; returns the exact count.
    int openAtLast()
    {
        view.refresh();
        RecordSet& rs = view.recordSet();
        rs.moveLast();
        return rs.recordCount();
    }
    void click(const char* button) { navigator->findChild<QToolButton*>(QString::fromLatin1(button))->click(); }
};

} // namespace

void benchSightingView(BenchContext& ctx)
{
    std::optional<SightingView> sv;
    int count = 0;
    const double open = ctx.medianMs([&] { count = sv->openAtLast(); },
                                     [&] { sv.reset(); sv.emplace(ctx.databasePath); });
    ctx.recordMs(QStringLiteral("view.open"), open,
                 count == ctx.sightings ? QString() : QStringLiteral("**count %1**").arg(count));

    // One step back and forth along the bar, as the user clicks it.
    const double moves = ctx.medianMs([&] {
        for (int i = 0; i < kMoves / 2; ++i)
            sv->click("navPrevious");
        for (int i = 0; i < kMoves / 2; ++i)
            sv->click("navNext");
    });
    ctx.recordMs(QStringLiteral("view.move"), moves / kMoves);
    sv.reset();

    const ChildResult child = runChild(ctx, QStringLiteral("view"), ctx.databasePath);
    ctx.recordText(QStringLiteral("view.rss"),
                   child.ok ? QStringLiteral("%1 MB (+%2 MB for the view)")
                                  .arg(child.value(QStringLiteral("rss")), child.value(QStringLiteral("delta")))
                            : child.failure());
}

int childSightingView(const QString& databasePath)
{
    const double before = residentMB();
    SightingView sv(databasePath);
    sv.openAtLast();
    const double after = residentMB();
    std::printf("ready rss=%.1f delta=%.1f\n", after, after - before);
    std::fflush(stdout);
    return 0;
}

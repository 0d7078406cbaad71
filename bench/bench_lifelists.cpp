// Marking for the life lists, unsighted lists and summaries, through lifelists/marking.h:
// clear + mark + commit, as the windows run them before their report.
#include "benchcontext.h"
#include "measures.h"

#include "data/database.h"
#include "data/statement.h"
#include "lifelists/marking.h"

#include <QSet>

namespace {

QSet<qlonglong> markedSightings(Database& db)
{
    QSet<qlonglong> ids;
    Statement rows(db, QStringLiteral("SELECT Sighting_ID FROM Sightings WHERE Mark = 'T'"));
    while (rows.next())
        ids.insert(rows.value(0).toLongLong());
    return ids;
}

// Times the set-based statement and the walk for one choice; flags a result that differs.
void firstSightings(BenchContext& ctx, const QString& key, const RegionChoice& choice)
{
    Database& db = *ctx.db;
    const double set = ctx.medianMs([&] {
        runMarking(db, [&] {
            clearSightingMarks(db);
            markFirstSightings(db, choice);
        });
    });
    const QSet<qlonglong> bySet = markedSightings(db);
    const double walk = ctx.medianMs([&] {
        runMarking(db, [&] {
            clearSightingMarks(db);
            markFirstSightingsByWalk(db, choice);
        });
    });
    const QSet<qlonglong> byWalk = markedSightings(db);
    const QString rows = QStringLiteral("[%1 marked]").arg(byWalk.size());
    ctx.recordMs(key + QStringLiteral(".set"), set,
                 bySet == byWalk ? rows : QStringLiteral("**differs from the walk**"));
    ctx.recordMs(key + QStringLiteral(".walk"), walk, rows);
}

void marks(BenchContext& ctx, const QString& key, const std::function<void(Database&)>& mark)
{
    Database& db = *ctx.db;
    const double ms = ctx.medianMs([&] { runMarking(db, [&] { mark(db); }); });
    ctx.recordMs(key, ms);
}

} // namespace

void benchFirstSightings(BenchContext& ctx)
{
    firstSightings(ctx, QStringLiteral("mark.world"), {RegionKind::World, QString(), std::nullopt});
    firstSightings(ctx, QStringLiteral("mark.nam"), {RegionKind::UsaCanada, QString(), std::nullopt});
    firstSightings(ctx, QStringLiteral("mark.year"), {RegionKind::Country, QStringLiteral("USA"), 2010});
}

void benchChecklistMarks(BenchContext& ctx)
{
    marks(ctx, QStringLiteral("unsighted.nam"), [](Database& db) {
        clearChecklistMarks(db);
        markChecklistBirds(db, QStringLiteral("NAM"), {RegionKind::UsaCanada, QString(), std::nullopt});
    });
    marks(ctx, QStringLiteral("unsighted.per"), [](Database& db) {
        clearChecklistMarks(db);
        markChecklistBirds(db, QStringLiteral("PER"), {RegionKind::Country, QStringLiteral("Peru"), 2010});
    });
    marks(ctx, QStringLiteral("summary.nam"), [](Database& db) {
        clearSightingMarks(db);
        markRegionSightings(db, {RegionKind::UsaCanada, QString(), std::nullopt});
    });
    marks(ctx, QStringLiteral("summary.worldyear"), [](Database& db) {
        clearSightingMarks(db);
        markRegionSightings(db, {RegionKind::World, QString(), 2010});
    });
    // Leave the table as the windows find it after a first-sighting list.
    runMarking(*ctx.db, [&] { clearSightingMarks(*ctx.db); });
}

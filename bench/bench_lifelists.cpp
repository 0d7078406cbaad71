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
    Statement rows(db, QStringLiteral("SELECT Sighting_ID FROM AllSightings WHERE Mark = 'T'"));
    while (rows.next())
        ids.insert(rows.value(0).toLongLong());
    return ids;
}

void clearAndMark(Database& db, const RegionChoice& choice)
{
    runMarking(db, [&] {
        clearSightingMarks(db);
        markFirstSightings(db, choice);
    });
}

// Times the marking by index seeks, replacing the marks (after another list and after the
// same list) and the walk for one choice; flags a result that differs from the walk.
void firstSightings(BenchContext& ctx, const QString& key, const RegionChoice& choice, const RegionChoice& previous)
{
    Database& db = *ctx.db;
    const double set = ctx.medianMs([&] { clearAndMark(db, choice); });
    const QSet<qlonglong> bySet = markedSightings(db);
    const double replaced = ctx.medianMs([&] { runMarking(db, [&] { replaceFirstSightingMarks(db, choice); }); },
                                         [&] { clearAndMark(db, previous); });
    const QSet<qlonglong> byReplacing = markedSightings(db);
    const double again = ctx.medianMs([&] { runMarking(db, [&] { replaceFirstSightingMarks(db, choice); }); });
    const QSet<qlonglong> byReplacingAgain = markedSightings(db);
    const double walk = ctx.medianMs([&] {
        runMarking(db, [&] {
            clearSightingMarks(db);
            markFirstSightingsByWalk(db, choice);
        });
    });
    const QSet<qlonglong> byWalk = markedSightings(db);
    const QString rows = QStringLiteral("[%1 marked]").arg(byWalk.size());
    const auto checked = [&](const QSet<qlonglong>& marked) {
        return marked == byWalk ? rows : QStringLiteral("**differs from the walk**");
    };
    ctx.recordMs(key + QStringLiteral(".set"), set, checked(bySet));
    ctx.recordMs(key + QStringLiteral(".replace"), replaced, checked(byReplacing));
    ctx.recordMs(key + QStringLiteral(".again"), again, checked(byReplacingAgain));
    ctx.recordMs(key + QStringLiteral(".walk"), walk, rows);
}

void marks(BenchContext& ctx, const QString& key, const std::function<void(Database&)>& mark)
{
    Database& db = *ctx.db;
    const double ms = ctx.medianMs([&] { runMarking(db, [&] { mark(db); }); });
    ctx.recordMs(key, ms);
}

// A summary's marks as its window writes them: after a life list (the user's usual path)
// and the same summary again.
void summaryMarks(BenchContext& ctx, const QString& key, const RegionChoice& choice)
{
    Database& db = *ctx.db;
    const RegionChoice world{RegionKind::World, QString(), std::nullopt};
    const double after = ctx.medianMs([&] { replaceRegionSightingMarks(db, choice); },
                                      [&] { runMarking(db, [&] { replaceFirstSightingMarks(db, world); }); });
    const double again = ctx.medianMs([&] { replaceRegionSightingMarks(db, choice); });
    ctx.recordMs(key, after);
    ctx.recordMs(key + QStringLiteral(".again"), again);
}

} // namespace

void benchFirstSightings(BenchContext& ctx)
{
    const RegionChoice world{RegionKind::World, QString(), std::nullopt};
    const RegionChoice nam{RegionKind::UsaCanada, QString(), std::nullopt};
    const RegionChoice year{RegionKind::Country, QStringLiteral("USA"), 2010};
    firstSightings(ctx, QStringLiteral("mark.world"), world, year);
    firstSightings(ctx, QStringLiteral("mark.nam"), nam, world);
    firstSightings(ctx, QStringLiteral("mark.year"), year, world);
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
    summaryMarks(ctx, QStringLiteral("summary.nam"), {RegionKind::UsaCanada, QString(), std::nullopt});
    summaryMarks(ctx, QStringLiteral("summary.worldyear"), {RegionKind::World, QString(), 2010});
    // Leave the table as the windows find it after a first-sighting list.
    runMarking(*ctx.db, [&] { clearSightingMarks(*ctx.db); });
}

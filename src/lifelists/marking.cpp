#include "marking.h"

#include "data/database.h"
#include "data/datetext.h"
#include "data/errors.h"
#include "data/regionnames.h"
#include "data/sqlquery.h"
#include "data/statement.h"

#include <QDate>
#include <algorithm>
#include <map>
#include <vector>

namespace {

// The conditions, each alone, whose union is the region: none for World, the two
// countries for USA/Canada, the name for the others.
QStringList regionParts(const RegionChoice& choice, SqlParameters& params)
{
    switch (choice.kind) {
    case RegionKind::World:
        return {QString()};
    case RegionKind::UsaCanada:
        return {QStringLiteral("Country = 'USA'"), QStringLiteral("Country = 'Canada'")};
    default:
        return {sightingsColumn(choice.kind) + QStringLiteral(" = ") + params.add(choice.name)};
    }
}

// "Date BETWEEN 1 January AND 31 December" of the choice's year, or "" for a life list.
QString yearCondition(const RegionChoice& choice, SqlParameters& params)
{
    if (!choice.year)
        return QString();
    const QString first = params.add(QDate(*choice.year, 1, 1));
    const QString last = params.add(QDate(*choice.year, 12, 31));
    return QStringLiteral("Date BETWEEN ") + first + QStringLiteral(" AND ") + last;
}

QString joinConditions(const QStringList& conditions)
{
    QStringList present;
    for (const QString& c : conditions)
        if (!c.isEmpty())
            present << c;
    return present.join(QStringLiteral(" AND "));
}

QString whereClause(const QStringList& conditions)
{
    const QString joined = joinConditions(conditions);
    return joined.isEmpty() ? QString() : QStringLiteral(" WHERE ") + joined;
}

// The whole region (and year) as one condition on Sightings.
QString sightingCondition(const RegionChoice& choice, SqlParameters& params)
{
    const QStringList parts = regionParts(choice, params);
    QString region = parts.size() > 1 ? QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(")")
                                      : parts.first();
    return joinConditions({region, yearCondition(choice, params)});
}

// The walk's rows: the chosen sightings by bird, then date, undated ones last (SQLite
// puts NULL first); Sighting_ID decides between sightings of one day. USA/Canada life
// reads the saved query NALife.
SqlQuery walkQuery(const RegionChoice& choice)
{
    const QString columns = QStringLiteral("SELECT Sighting_ID, Bird_ID, Date FROM ");
    const QString order = QStringLiteral(" ORDER BY Bird_ID, Date IS NULL, Date, Sighting_ID");
    if (choice.kind == RegionKind::UsaCanada && !choice.year)
        return {columns + QStringLiteral("NALife") + order};
    SqlParameters params;
    const QString condition = sightingCondition(choice, params);
    return {columns + QStringLiteral("Sightings") + whereClause({condition}) + order, params.values};
}

} // namespace

int listYear(const QString& yearText)
{
    const auto date = parseDateText(QStringLiteral("01/01/") + yearText.trimmed());
    if (!date)
        throw SorviError(ErrDataTypeMismatch);
    return date->year();
}

QStringList regionNames(Database& db, RegionKind kind)
{
    const auto level = regionLevel(kind);
    return level ? regionNames(db, *level) : QStringList();
}

namespace {

// Marks another program wrote into the sightings' own rows: normally none, and the
// partial index finds them without reading the table.
void clearMarksInSightingRows(Database& db)
{
    db.execute(QStringLiteral("UPDATE Sightings SET Mark = '' WHERE Mark IS NOT ''"));
}

// Country marks go before the sightings' own marks are cleared: a write of a covered
// sighting's mark would first turn them into marks of single sightings.
void clearCountryMarks(Database& db)
{
    db.execute(QStringLiteral("DELETE FROM CountryMarks"));
}

} // namespace

void clearSightingMarks(Database& db)
{
    Transaction transaction(db);
    clearCountryMarks(db);
    db.execute(QStringLiteral("DELETE FROM SightingMarks"));
    clearMarksInSightingRows(db);
    transaction.commit();
}

namespace {

// One bird's first sighting among the sightings of one part of the region.
struct FirstSighting {
    qlonglong bird = 0;
    QString date; // null when undated, and unread in a region of one part
    qlonglong id = 0;
};

// The earlier date, a dated sighting before an undated one, the lower key between
// sightings of one day. Dates are ISO text (the table's check), so text order is date order.
bool isBefore(const FirstSighting& a, const FirstSighting& b)
{
    if (a.date.isNull() != b.date.isNull())
        return b.date.isNull();
    if (a.date != b.date)
        return a.date < b.date;
    return a.id < b.id;
}

} // namespace

QList<SqlQuery> firstSightingSeeks(const RegionChoice& choice)
{
    SqlParameters params;
    const QStringList parts = regionParts(choice, params);
    const QString year = yearCondition(choice, params);
    const QString bird = params.add(QVariant());
    const QString wanted = joinConditions({QStringLiteral("Date IS NOT NULL"), year});
    QList<SqlQuery> seeks;
    for (const QString& part : parts) {
        // The first entry above the bird is that bird's earliest sighting (its index runs by
        // bird, date with undated ones first, key), which counts unless it is undated or
        // outside the year; only then a second seek, for the one that counts. CAST: the
        // date as its text, not converted to a QDate.
        const QString counting = QStringLiteral("(SELECT %2 FROM Sightings%1 ORDER BY Date, Sighting_ID LIMIT 1)")
                                     .arg(whereClause({part, QStringLiteral("Bird_ID = s.Bird_ID"), wanted}));
        // The date only decides between parts: a region of one part needs no seek for it.
        const QString date = parts.size() > 1 ? QStringLiteral("CASE WHEN %1 THEN CAST(Date AS TEXT) ELSE %2 END")
                                                    .arg(wanted, counting.arg(QStringLiteral("CAST(Date AS TEXT)")))
                                              : QStringLiteral("NULL");
        const QString text = QStringLiteral("SELECT Bird_ID, CASE WHEN %1 THEN Sighting_ID ELSE %2 END, %3, Sighting_ID "
                                            "FROM Sightings AS s%4 ORDER BY Bird_ID, Date, Sighting_ID LIMIT 1")
                                 .arg(wanted, counting.arg(QStringLiteral("Sighting_ID")), date,
                                      whereClause({part, QStringLiteral("Bird_ID > ") + bird}));
        seeks << SqlQuery{text, params.values};
    }
    return seeks;
}

namespace {

// The first sighting of each bird in one part of the region, in Bird_ID order: a skip
// scan over the part's index, one run of its statement per bird; no row of the table
// is read.
std::vector<FirstSighting> partFirstSightings(Database& db, const SqlQuery& seek, bool yearList)
{
    // The other values are bound once; only the bird changes from run to run.
    Statement next(db, seek.text, seek.parameters);
    const int birdValue = int(seek.parameters.size());
    std::vector<FirstSighting> firsts;
    // Below the lowest Bird_ID the table allows.
    qlonglong last = -32769;
    for (next.rebind(birdValue, last); next.next(); next.rebind(birdValue, last)) {
        last = next.value(0).toLongLong();
        // Bird 0 is a sighting whose bird was never chosen.
        if (last == 0)
            continue;
        if (!next.value(1).isNull())
            firsts.push_back({last, next.value(2).toString(), next.value(1).toLongLong()});
        else if (!yearList)
            // Undated sightings only: the entry found has the lowest key among them.
            firsts.push_back({last, QString(), next.value(3).toLongLong()});
    }
    return firsts;
}

// The Sighting_ID of each first sighting of the choice, in key order: for each part of
// the region its birds' first sightings, a bird's earliest of the parts winning.
std::vector<qlonglong> firstSightingIds(Database& db, const RegionChoice& choice)
{
    std::map<qlonglong, FirstSighting> earliest;
    for (const SqlQuery& seek : firstSightingSeeks(choice)) {
        for (const FirstSighting& first : partFirstSightings(db, seek, choice.year.has_value())) {
            const auto [at, added] = earliest.try_emplace(first.bird, first);
            if (!added && isBefore(first, at->second))
                at->second = first;
        }
    }
    std::vector<qlonglong> ids;
    ids.reserve(earliest.size());
    for (const auto& [bird, first] : earliest)
        ids.push_back(first.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// temp.sorvi_firsts (id): the first sightings of the choice, for the statements that
// write their marks; dropped by dropFirstSightingsTable().
void createFirstSightingsTable(Database& db, const RegionChoice& choice)
{
    const std::vector<qlonglong> ids = firstSightingIds(db, choice);
    db.execute(QStringLiteral("CREATE TEMP TABLE sorvi_firsts (id INTEGER PRIMARY KEY)"));
    Statement insert(db, QStringLiteral("INSERT INTO temp.sorvi_firsts (id) VALUES (?1)"), {QVariant()});
    for (qlonglong id : ids) {
        insert.bind({id});
        insert.run();
    }
}

void dropFirstSightingsTable(Database& db)
{
    db.execute(QStringLiteral("DROP TABLE temp.sorvi_firsts"));
}

} // namespace

void markFirstSightings(Database& db, const RegionChoice& choice)
{
    Transaction transaction(db);
    createFirstSightingsTable(db, choice);
    db.execute(QStringLiteral("INSERT OR REPLACE INTO SightingMarks (Sighting_ID, Mark) "
                              "SELECT id, 'T' FROM temp.sorvi_firsts"));
    dropFirstSightingsTable(db);
    transaction.commit();
}

void replaceFirstSightingMarks(Database& db, const RegionChoice& choice)
{
    // A list run after another one keeps most of its marks (World and USA/Canada life
    // share most first sightings; the same list again shares all): rows whose mark stays
    // are not written, so their pages are neither journalled nor written back.
    Transaction transaction(db);
    clearCountryMarks(db);
    clearMarksInSightingRows(db);
    createFirstSightingsTable(db, choice);
    // Mark compares without case: "t" is no "T" here.
    db.execute(QStringLiteral("DELETE FROM SightingMarks WHERE Mark IS NOT 'T' COLLATE BINARY "
                              "OR Sighting_ID NOT IN (SELECT id FROM temp.sorvi_firsts)"));
    db.execute(QStringLiteral("INSERT OR IGNORE INTO SightingMarks (Sighting_ID, Mark) "
                              "SELECT id, 'T' FROM temp.sorvi_firsts"));
    dropFirstSightingsTable(db);
    transaction.commit();
}

void markFirstSightingsByWalk(Database& db, const RegionChoice& choice)
{
    runMarking(db, [&] {
        const SqlQuery query = walkQuery(choice);
        Statement rows(db, query.text, query.parameters);
        // Prepared once; each bird's row is bound in turn.
        Statement mark(db, QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = ?1"), {QVariant()});
        qlonglong previous = 0;
        while (rows.next()) {
            const qlonglong bird = rows.value(1).toLongLong();
            // Bird 0 is a sighting whose bird was never chosen.
            if (bird == previous || bird == 0)
                continue;
            mark.bind({rows.value(0)});
            mark.run();
            previous = bird;
        }
    });
}

namespace {

// The Sighting_ID of every sighting a summary marks.
SqlQuery regionSightingsQuery(const RegionChoice& choice)
{
    const QString select = QStringLiteral("SELECT Sighting_ID FROM Sightings");
    if (choice.kind == RegionKind::UsaCanada && !choice.year)
        // The same rows as "(Country = 'Canada' or Country = 'USA')"; a scan tests IN faster.
        return {select + QStringLiteral(" Where Country IN ('Canada', 'USA')")};
    SqlParameters params;
    const QString condition = sightingCondition(choice, params);
    return {select + whereClause({condition}), params.values};
}

} // namespace

SqlQuery regionSightingMarkQuery(const RegionChoice& choice)
{
    // Added in key order: each page of SightingMarks is written once.
    const SqlQuery rows = regionSightingsQuery(choice);
    return {QStringLiteral("INSERT OR REPLACE INTO SightingMarks (Sighting_ID, Mark) SELECT Sighting_ID, 'T' FROM (")
                + rows.text + QStringLiteral(") ORDER BY Sighting_ID"),
            rows.parameters};
}

void markRegionSightings(Database& db, const RegionChoice& choice)
{
    const SqlQuery query = regionSightingMarkQuery(choice);
    db.execute(query.text, query.parameters);
}

namespace {

// The USA/Canada life summary's marks: a country mark each for "Canada" and "USA" (about
// half of all sightings) up to today's highest key, and no mark of a single sighting,
// which would stand before them. Run again with no sighting added, it writes nothing.
void replaceWithCountryMarks(Database& db)
{
    clearMarksInSightingRows(db);
    db.execute(QStringLiteral("DELETE FROM SightingMarks"));
    const QString last = QStringLiteral("(SELECT COALESCE(MAX(Sighting_ID), 0) FROM Sightings)");
    // Mark compares without case: "t" is no "T" here.
    db.execute(QStringLiteral("DELETE FROM CountryMarks WHERE Mark IS NOT 'T' COLLATE BINARY "
                              "OR Country NOT IN ('Canada', 'USA') OR LastSighting_ID IS NOT ")
               + last);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO CountryMarks (Country, Mark, LastSighting_ID) "
                              "SELECT column1, 'T', ") + last + QStringLiteral(" FROM (VALUES ('Canada'), ('USA'))"));
}

} // namespace

void replaceRegionSightingMarks(Database& db, const RegionChoice& choice)
{
    Transaction transaction(db);
    if (choice.kind == RegionKind::UsaCanada && !choice.year) {
        replaceWithCountryMarks(db);
        transaction.commit();
        return;
    }
    clearCountryMarks(db);
    clearMarksInSightingRows(db);
    SqlParameters params;
    const QString region = sightingCondition(choice, params);
    // One look-up by key per marked sighting; a mark whose sighting is gone goes too.
    // Mark compares without case: "t" is no "T" here.
    db.execute(QStringLiteral("DELETE FROM SightingMarks WHERE Mark IS NOT 'T' COLLATE BINARY OR NOT EXISTS "
                              "(SELECT 1 FROM Sightings WHERE Sightings.Sighting_ID = SightingMarks.Sighting_ID")
                   + (region.isEmpty() ? QString() : QStringLiteral(" AND ") + region) + QStringLiteral(")"),
               params.values);
    const SqlQuery rows = regionSightingsQuery(choice);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO SightingMarks (Sighting_ID, Mark) SELECT Sighting_ID, 'T' FROM (")
                   + rows.text + QStringLiteral(") ORDER BY Sighting_ID"),
               rows.parameters);
    transaction.commit();
}

std::optional<QString> checklistCode(Database& db, RegionKind kind, const QString& name)
{
    QString sql;
    QString placeholder;
    switch (kind) {
    case RegionKind::UsaCanada:
        return QStringLiteral("NAM");
    case RegionKind::Country:
        sql = QStringLiteral("SELECT countryID FROM Countries WHERE Country = ?1 ORDER BY Country_ID LIMIT 1");
        placeholder = QStringLiteral("XXX");
        break;
    case RegionKind::State:
        sql = QStringLiteral("SELECT StateCode FROM States WHERE StateName = ?1 ORDER BY State_ID LIMIT 1");
        placeholder = QStringLiteral("XX");
        break;
    case RegionKind::County:
        sql = QStringLiteral("SELECT countyID FROM Counties WHERE County = ?1 ORDER BY County_ID LIMIT 1");
        placeholder = QStringLiteral("XXX");
        break;
    default:
        return std::nullopt;
    }
    Statement row(db, sql, {name});
    if (!row.next())
        return std::nullopt;
    const QString code = row.value(0).toString();
    // A region without any code has no checklist either.
    if (code.isEmpty() || code.compare(placeholder, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return code;
}

void clearChecklistMarks(Database& db)
{
    db.execute(QStringLiteral("UPDATE RegionData SET Mark = '' WHERE Mark IS NOT ''"));
}

void markChecklistBirds(Database& db, const QString& code, const RegionChoice& choice)
{
    const QString onList = db.checkedColumn(QStringLiteral("RegionData"), code) + QStringLiteral(" >= 'A'");
    db.execute(QStringLiteral("UPDATE RegionData SET Mark = 'F' WHERE ") + onList);
    SqlParameters params;
    const QString sighted = QStringLiteral("SELECT Bird_ID FROM Sightings")
                            + whereClause({sightingCondition(choice, params)});
    db.execute(QStringLiteral("UPDATE RegionData SET Mark = 'T' WHERE ") + onList
                   + QStringLiteral(" AND Bird_ID IN (") + sighted + QStringLiteral(")"),
               params.values);
}

void runMarking(Database& db, const std::function<void()>& steps)
{
    Transaction transaction(db);
    try {
        steps();
    } catch (const SorviError&) {
        try {
            transaction.commit();
        } catch (const SorviError&) {
            // The first failure is the one to report.
        }
        throw;
    }
    transaction.commit();
}

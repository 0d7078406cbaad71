#pragma once

#include "data/regionnames.h"
#include "data/sqlquery.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

// What a life list or summary covers: a region (name only for Country, State, County)
// and, for a year list, the calendar year.
struct RegionChoice {
    RegionKind kind = RegionKind::World;
    QString name;
    std::optional<int> year;
};

// The year of a year list from the year box's text, read as the date 1 January of that
// year by the date test (so "1996" and "96" give 1996). Throws SorviError 3464 when the
// text makes no date.
int listYear(const QString& yearText);

// regionNames() of the kind's table; World and USA/Canada have none. Throws SorviError.
QStringList regionNames(Database& db, RegionKind kind);

// A sighting's mark, as the report views show it, is its SightingMarks row when it has
// one, else the CountryMarks row of its Country that covers its key, else its own
// Sightings.Mark (resources/upgrades/009-country-marks.sql). The functions below write
// those two tables and leave "" in every Sightings.Mark that held anything else, so a
// marking run writes small tables instead of most pages of Sightings.

// Clears every sighting's mark: SightingMarks and CountryMarks emptied, "" in every
// Sightings.Mark that held anything else (only those rows are written). All or nothing.
// Throws SorviError.
void clearSightingMarks(Database& db);

// The detailed life list's marks: "T" on the first sighting of each bird among the
// sightings of the choice - earliest Date, the lowest Sighting_ID among equal dates,
// an undated sighting only for a bird with no dated one, never on Bird_ID 0. Found by
// seeks into the region's index alone. Does not clear first. All or nothing.
// Throws SorviError.
void markFirstSightings(Database& db, const RegionChoice& choice);

// The end state of clearSightingMarks() followed by markFirstSightings(): "T" on the
// first sightings of the choice and no other mark. Writes only the marks that change.
// All or nothing. Throws SorviError.
void replaceFirstSightingMarks(Database& db, const RegionChoice& choice);

// The same marks by one pass over the chosen sightings in Bird_ID, Date order with one
// update of Sightings.Mark per bird, the way marks were kept in the sightings' own rows.
// Slower; kept as the reference the seeks are tested against. Marks
// written before a failure are kept. Throws SorviError.
void markFirstSightingsByWalk(Database& db, const RegionChoice& choice);

// For each part of the region (USA and Canada are two), the statement that finds the
// first bird above the last value bound and that bird's first sighting: Bird_ID, the
// Sighting_ID and the date as text of the sighting that counts (NULL when none does:
// none in the year, or only undated ones), and the Sighting_ID of the bird's first
// entry. Run once per bird; here for checking its query plan.
QList<SqlQuery> firstSightingSeeks(const RegionChoice& choice);

// The summary window's marks: "T" on every sighting of the region (and year); for the
// USA/Canada life summary every sighting whose Country is "Canada" or "USA" (the rows
// of that summary's fixed statement). Does not clear first.
// All or nothing. Throws SorviError.
void markRegionSightings(Database& db, const RegionChoice& choice);

// The statement markRegionSightings() runs.
SqlQuery regionSightingMarkQuery(const RegionChoice& choice);

// The end state, as the report views show it, of clearSightingMarks() followed by
// markRegionSightings(), writing only the marks that change: a summary run again writes
// nothing, one after a life list removes that list's marks outside the region and adds
// the region's others. The USA/Canada life summary writes a country mark for each of
// "Canada" and "USA" instead of a mark for each of their sightings.
// All or nothing. Throws SorviError.
void replaceRegionSightingMarks(Database& db, const RegionChoice& choice);

// The checklist code of the first row of the kind's region table named name (Country,
// State or County; USA/Canada is always "NAM"); nullopt when no row has that name or
// its code is the kind's placeholder ("XXX", "XX"). Throws SorviError.
std::optional<QString> checklistCode(Database& db, RegionKind kind, const QString& name);

// Sets RegionData.Mark to "" on every row that holds anything else. All or nothing.
void clearChecklistMarks(Database& db);

// The unsighted list's marks on RegionData: "F" on every bird whose checklist column
// (code, checked through Database::checkedColumn: 3125 when it is no column) is at or
// after "A", then "T" on those of them seen in the region (and year). Does not clear
// first. Marks written before a failure are kept. Throws SorviError.
void markChecklistBirds(Database& db, const QString& code, const RegionChoice& choice);

// Runs clear and mark steps in one transaction: one commit however many rows are
// written. On a failure what was done before it is committed and the failure rethrown.
void runMarking(Database& db, const std::function<void()>& steps);

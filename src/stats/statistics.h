#pragma once

#include "data/regionnames.h"
#include "data/sqlquery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The numbers of the statistics window. They follow the detailed life list's
// first-sighting rule (a bird's earliest dated sighting; an undated one only when the
// bird has no dated one; never Bird_ID 0) and only read: no Mark is written.

struct StatsRegion {
    RegionKind kind = RegionKind::World;
    QString name;   // Country, State and County only
};

// One date on which the life list grew.
struct LifeStep {
    QDate date;
    int lifers = 0;   // first sightings on that date
    int total = 0;    // the life list after that date
};

// One calendar year of the region.
struct YearCount {
    int year = 0;
    int species = 0;      // birds seen that year
    int newSpecies = 0;   // birds first seen that year
    int sightings = 0;
};

// Species and sightings of one place inside the region.
struct PlaceCount {
    QString name;
    int species = 0;
    int sightings = 0;
};

// Everything the window shows of one region, from one pass over its sightings.
struct StatsNumbers {
    QList<LifeStep> growth;   // by date
    QList<YearCount> years;   // every year from the first to the last dated sighting
    int lifeTotal = 0;        // growth's last total plus undatedLifers
    int undatedLifers = 0;    // birds seen there only without a date
    int sightings = 0;        // every sighting of a bird, dated or not
    int days = 0;             // distinct dates: the days in the field
    QDate first;              // the first and the latest dated sighting
    QDate latest;
    // The places one level below the region (World: countries; USA/Canada and a
    // country: states; a state: counties; a county: sites), by the Sightings column
    // placeColumn; most species first, then by name, places without a name left out.
    QString placeColumn;
    QList<PlaceCount> places;

    // The year's row; a zero row for a year without sightings.
    YearCount year(int year) const;
};

// regionNames() of the kind's table, as the life-list windows list them; World and
// USA/Canada have none. Throws SorviError.
QStringList statsRegionNames(Database& db, RegionKind kind);

// The numbers of a region; places holds at most topPlaces. Throws SorviError.
StatsNumbers statsNumbers(Database& db, const StatsRegion& region, int topPlaces = 20);

// The Sighting_IDs of the first sightings of the birds first seen in year (the lowest
// Sighting_ID among a bird's sightings on its first date), in ID order. Throws SorviError.
QList<qlonglong> liferSightings(Database& db, const StatsRegion& region, int year);

// What a bar or point opens: a condition on the sighting view's columns with its values
// bound, and the sighting report's selection formula for the same sightings.
struct Drill {
    SqlQuery condition;
    QString formula;
};

Drill regionDrill(const StatsRegion& region);
Drill yearDrill(const StatsRegion& region, int year);
Drill placeDrill(const StatsRegion& region, const QString& column, const QString& place);
// Exactly the given sightings.
Drill sightingsDrill(const QList<qlonglong>& sightingIds);

// The sighting view's whole query for a drill: baseQuery, the condition, by date.
SqlQuery drillQuery(const QString& baseQuery, const Drill& drill);

#pragma once

#include <QString>
#include <optional>

// The region life summaries that the views Summary2 (by state), Summary4 (by country) and
// Summary6 (by district) give: one row per region and bird, with the first sighting and
// the number of sightings. The views stay for every other reader of the file; the report
// engine writes their statement itself, so that conditions on the region narrow the walk
// of the region's index inside the grouping (the engine does not move a condition on a
// NOCASE column into a grouping by itself).
struct RegionSummary {
    QString view;     // as the schema spells it
    QString region;   // the column of Sightings the view groups by
    bool keepsBlankRegion = false;
};

// The region summary that name (any case) is; nothing for any other table or view.
std::optional<RegionSummary> findRegionSummary(const QString& name);

// "Sightings"."Region": the grouped sightings' region column as a condition names it.
QString groupedRegionColumn(const RegionSummary& summary);

// The view's own condition on the grouped sightings, "" when it has none.
QString regionSummaryFilter(const RegionSummary& summary);

// A statement that gives the view's rows, columns and names. condition ("" none) is
// added inside the grouping to the view's own; it names the grouped sightings' columns
// as "Sightings"."Column" and must hold for all sightings of a region or for none (a
// condition on the region alone, compared as the column compares, does). Its values are
// bound in the order they stand in it; the statement has no other values.
QString regionSummarySql(const RegionSummary& summary, const QString& condition);

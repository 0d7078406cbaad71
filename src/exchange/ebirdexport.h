#pragma once

#include "data/sqlquery.h"

#include <QString>
#include <functional>
#include <optional>

class Database;

struct EbirdExport {
    int written = 0;   // rows in the file
    int undated = 0;   // sightings without a date, left out: eBird needs one
};

// Writes sightings in eBird's record format for upload: 19 columns, no header (common
// name, genus, species, count, comments, location, latitude, longitude, date MM/DD/YYYY,
// time, state code, country code, protocol, observers, duration, complete checklist Y/N,
// distance in miles, area in acres, checklist comments). A sighting imported from eBird
// gives back its kept values, except what the user has changed since: another bird, state
// or country is written as Sorvi's, another site without eBird's coordinates. Any other
// sighting is an incidental observation with count X, its codes found through IsoRegions.
// sightingIds, a query whose first column is Sighting_ID, limits the export to those
// sightings; without it every sighting with a bird is written. The file is written whole
// or not at all. progress is called every few thousand sightings and at the end with the
// sightings read and about how many there are; false stops. Throws ExportCancelled when
// progress stopped it (no file written), ExchangeError when the file cannot be written (a
// full disk included), SorviError from the database.
using ExportProgress = std::function<bool(int done, int total)>;
EbirdExport exportEbirdRecords(Database& db, const QString& path, const std::optional<SqlQuery>& sightingIds = std::nullopt,
                               const ExportProgress& progress = {});

#pragma once

#include "ebirdfile.h"
#include "taxonname.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class Database;

// A row of the file that will become a sighting, with the names it gets.
struct PlannedSighting {
    int row = 0;   // index into the file's rows
    int birdId = 0;
    QString site, district, state, country;
    QString key;   // the observation as EbirdObservations knows it
};

// What importing a file will do, worked out before anything is written. Every row of
// the file is in exactly one of: sightings, alreadyImported, duplicates, notSpecies,
// unmatched.
struct ImportPlan {
    EbirdFile file;
    QList<PlannedSighting> sightings;
    int alreadyImported = 0;   // imported before (kept or since deleted): never added again
    int duplicates = 0;        // the same checklist and name as an earlier row of the file
    std::map<TaxonKind, int> notSpecies;
    QList<std::pair<QString, int>> unmatched;   // the file's name and its rows, in file order
    // List entries the import adds, with the placeholder code for regions.
    QStringList newSites, newCounties, newStates, newCountries;
    // ISO codes that IsoRegions does not name: the code itself stands for the name.
    QStringList unnamedCodes;

    int notSpeciesRows() const;
    int unmatchedRows() const;
    int newEntries() const;
    // The plan in words: what the import window shows before asking, what --dry-run prints.
    QString description() const;
};

// Reads what the import needs (taxa, region codes, the lists, earlier imports) and sorts
// every row of file. A file from before the eBird tables existed is upgraded first.
// Throws SorviError from the database.
ImportPlan planEbirdImport(Database& db, EbirdFile file);

// Called now and then with the sightings written so far; false stops the import.
using ImportProgress = std::function<bool(int done, int total)>;

struct ImportResult {
    qint64 importId = 0;
    int sightings = 0;
    int entries = 0;   // list entries added
    QString backup;    // the copy made before writing
};

// Backs the database up (Backups::beforeChange), then writes the plan in one
// transaction: the list entries, the sightings, their checklists and observations (eBird's
// values and keys), and the import's log row. Throws ImportCancelled when progress says stop and
// SorviError when the database or the backup fails; either way nothing is written. A plan
// with nothing to add writes nothing at all (no backup, no import row) and returns a zero result.
ImportResult runEbirdImport(Database& db, const ImportPlan& plan, const ImportProgress& progress = {});

struct ImportRecord {
    qint64 importId = 0;
    QString fileName;
    QString importedAt;   // ISO date and time
    int sightings = 0;    // of its sightings, those not deleted since
    qint64 firstObservation = 0, lastObservation = 0;   // its rows of EbirdObservations
};
// The newest import not undone, if any.
std::optional<ImportRecord> lastEbirdImport(Database& db);

struct UndoResult {
    QString fileName;
    int sightings = 0;
    int entries = 0;   // list entries removed
    QString backup;    // the copy made before removing
};
// After a backup, removes the newest import's sightings, their eBird values and keys (so a later import
// may add them again), and the list entries it added that no sighting names now, in one
// transaction. Throws ExchangeError when there is no import, SorviError from the database.
UndoResult undoLastEbirdImport(Database& db);

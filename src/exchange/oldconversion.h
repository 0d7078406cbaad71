#pragma once

#include "oldtables.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// What an old database (Access, or any file with the six tables) holds, and what its
// conversion would do; made before anything is written.
struct ConversionPlan {
    QStringList missingTables;      // of the six: the file cannot be converted
    QStringList missingColumns;     // "Sightings.Date": the file cannot be converted
    QStringList badBirdKeys;        // Bird_IDs that are no 16-bit integer or not unique
    QList<QPair<QString, int>> rows;   // rows per table, in the tables' order
    QStringList checklists;         // extra RegionData columns, each a region's checklist
    QStringList skippedColumns;     // extra RegionData columns that are no plain identifier
    QStringList addedChecklists;    // region codes without a column: given an empty one
    int birdsWithoutSighting = 0;
    int sightingsWithoutBird = 0;
    int unreadableDates = 0;        // such sightings come over without a date
    int unreadableSortOrders = 0;   // such birds come over without an order

    bool canConvert() const { return missingTables.isEmpty() && missingColumns.isEmpty() && badBirdKeys.isEmpty(); }
    // The plan in words, a line per fact: shown before writing, printed by a dry run.
    QStringList describe() const;
};

// The six tables to read from an old file, by name.
QStringList oldTableNames();

ConversionPlan planConversion(const OldDatabase& old);

// Called every so many rows with the rows done and the total; returning false cancels.
using ConversionProgress = std::function<bool(int done, int total)>;

// Replaces every record of target (birds, checklists, sightings, region and site lists)
// with old's, in one transaction: bird keys and order kept, checklist columns made to
// match, sightings in the file's order with their dates as days. World-list facts of a
// bird carry over to the old bird of the same name. Returns false when cancelled: nothing
// is then written. Throws SorviError when the plan cannot convert or the engine fails
// (nothing written either). Take the backup before calling it.
bool convertOldDatabase(const OldDatabase& old, Database& target, const ConversionProgress& progress = {});

// Reads the six tables of an old file (AccessReader::readTables in the program).
using OldDatabaseReader = std::function<OldDatabase(const QString& path)>;

// Turns an old file at databasePath (an Access Master.mdb) into Sorvi's own: a new
// database is made from starterPath (or, when that is empty, the bare schema) under a
// temporary name, filled with the old records, and put in its place; the old file is kept
// untouched beside it as "<name> (Access original).mdb" (with a number when that exists).
// Returns the old file's new path. On failure or cancel nothing has moved and the
// temporary file is gone; throws SorviError (the plan's first problem for a file that
// cannot be converted), returns empty when cancelled.
QString convertOldFileInPlace(const QString& databasePath, const OldDatabaseReader& read, const QString& starterPath,
                              const ConversionProgress& progress = {});

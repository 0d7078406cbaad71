#pragma once

#include "keysetreader.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <optional>
#include <vector>

class Database;

// A keyset read in the order of one column of a table, ties broken by that table's row
// id: source selects the keys as __key0, __key1 ... and that column as __slice, ordered
// by (__slice, row id), both ascending or both descending; conditions (none or more, on
// those names) pick its rows.
struct KeysetOrder {
    QString source;
    QStringList conditions;
    QVariantList parameters;   // the values source binds
    int origins = 1;           // keys per row
    int keyOrigin = 0;         // which of them breaks ties: a row id of table
    QString table;
    QString key;               // that row id's name in table
    QString column;            // the ordering column's name in table
    bool descending = false;
    // When set, a row is kept only when its key of that origin is an integer among
    // partners (sorted): an inner join done here, the key read from the other table's column.
    int partnerOrigin = -1;
    std::vector<qint64> partners;
};

// The keys in that order, read as slices side by side. The bounds are quantiles of a few
// hundred rows of table found by seeks along its row id (a filtered set may fall into
// fewer slices: still right, only less parallel); each slice is a range of (__slice, key) read
// on its own thread and read-only connection, and the rows without a __slice (NULL) are
// one more, where the order puts them. The slices are joined in order.
//
// reader: inside a read transaction. The slices start while it holds, which in rollback
// mode keeps every writer out, so all read the same state. Nothing (read it in one piece
// instead) when that cannot be had (a write-ahead log, no transaction), when the engine
// would not read each slice as a range of an index in order, when there are too few
// rows to cut, or when a slice failed (a writer waiting for the file, a stop).
//
// readAhead, when given, is called once the bounds are known, just before the slices
// read, with the indexes the slices walk, side by side in the set's direction, when they
// read nothing else (no index when they read the table too).
std::optional<KeyRows> readKeysetInSlices(Database& reader, const KeysetOrder& order, int slices,
                                          const std::atomic<bool>& stop,
                                          const KeysetReader::ReadAhead& readAhead = {});

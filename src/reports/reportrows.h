#pragma once

#include "data/regionsummaries.h"
#include "data/sqlquery.h"
#include "data/statement.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Database;

// A later term of a region summary's order: a column of the summary that is not text,
// compared as stored.
struct RegionOrderTerm {
    QString column;   // "Table"."Column"
    bool descending = false;
};

// A region summary as a report's first table, read through the engine's own statement
// of it (data/regionsummaries.h) under the view's name.
struct RegionSource {
    RegionSummary summary;
    QString condition;         // inside the grouping, on the grouped sightings; "" none
    QVariantList parameters;   // the condition's
    // The order starts with the region as text, ascending: slices of the regions, read
    // side by side and joined in turn, keep it.
    bool inRegionOrder = false;
    // In region order, with no joins: the order's terms after the region when each is a
    // RegionOrderTerm, so that a slice can be read as the walk gives it and sorted within
    // each region in memory; nothing when a term is of another kind.
    std::optional<QList<RegionOrderTerm>> laterOrder;
};

// A report's statement in its parts.
struct ReportQuery {
    QString fields;            // the SELECT list
    QString from;              // tables and joins; after a region source, its joins only
    QString where;             // the selection's condition; "" selects every row
    QVariantList parameters;   // those of the joins, then the condition's
    std::optional<RegionSource> region;   // the first table, when it is one
    QStringList order;         // ORDER BY terms, most important first
    // The first order term when it is a column of a table compared as stored (no
    // collation): its table and column names as the schema spells them; "" otherwise.
    QString firstTable;
    QString firstColumn;
    bool firstDescending = false;

    QString sql() const;
    // sql() with every value it binds: the region source's, then parameters. With a
    // region source, groupingCondition ("" none) is added to its condition, its values
    // bound after the source's.
    SqlQuery statement(const QString& groupingCondition = QString(), const QVariantList& groupingValues = {}) const;
};

// How a long region summary is cut: a slice of its own for each sliceCost of estimated
// work (a unit is about one sighting's walk), in at most maxSlices slices besides those
// of the regions that sort apart; maxSlices 0: one per core, up to 12.
struct RegionSlicing {
    double sliceCost = 60000;
    int maxSlices = 0;
};

// Reads the report's rows in its order. A long report whose first order term is a column
// that an index gives in order (no sort) is read in slices of that column's values, side
// by side, each on a read-only connection of its own, while db holds its read so that
// every slice sees the file as it is; the rows and their order are those of the one
// statement. A long region summary in the order of its regions is read in slices of its
// regions (cut as regionSlicing says) in the same way. A connection inside a transaction,
// or to a file in WAL mode, reads at once. slicesRead, when given, is set to the number of
// statements read (1: at once). Throws SorviError.
ColumnValues readReportRows(Database& db, const ReportQuery& query, int* slicesRead = nullptr,
                            const RegionSlicing& regionSlicing = {});

#pragma once

#include "data/statement.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// A report's statement in its parts.
struct ReportQuery {
    QString fields;            // the SELECT list
    QString from;              // tables and joins
    QString where;             // the selection's condition; "" selects every row
    QVariantList parameters;   // those of the joins, then the condition's
    QStringList order;         // ORDER BY terms, most important first
    // The first order term when it is a column of a table compared as stored (no
    // collation): its table and column names as the schema spells them; "" otherwise.
    QString firstTable;
    QString firstColumn;
    bool firstDescending = false;

    QString sql() const;
};

// Reads the report's rows in its order. A long report whose first order term is a column
// that an index gives in order (no sort) is read in slices of that column's values, side
// by side, each on a read-only connection of its own, while db holds its read so that
// every slice sees the file as it is; the rows and their order are those of the one
// statement. A connection inside a transaction, or to a file in WAL mode, reads at once.
// slicesRead, when given, is set to the number of statements read (1: at once). Throws
// SorviError.
ColumnValues readReportRows(Database& db, const ReportQuery& query, int* slicesRead = nullptr);

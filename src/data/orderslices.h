#pragma once

#include "sqlquery.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

class Database;
struct sqlite3_stmt;

// A statement read in the order of one column that an index gives, cut into ranges of
// that order (slices) that can be read side by side (scanInSlices) and joined in turn.
// Each range compares a position with its bounds: the column, or a row value of the
// column and what breaks its ties, as the statement names them.
struct OrderCut {
    // The statement with one more condition on its rows ("": none), as a slice reads it.
    std::function<QString(const QString& condition)> statement;
    QVariantList parameters;   // the statement's own values; a slice binds its bounds after them
    QString position;
    QString column;            // the column alone, whose NULL rows are a slice of their own
    bool descending = false;
    // The statement of the NULL rows when it differs from statement's (it may have to say
    // which way to walk the index, that a single value no longer tells).
    QString nullRows;
};

// The slices in the order's own order: the rows without a value (first, as NULL sorts;
// last when descending), then the range below the first start, from each start to the
// next, and from the last. starts: ascending, distinct, each as many values as position
// has; none gives the NULL rows and one slice of all the others.
QList<SqlQuery> cutOrder(const OrderCut& cut, const std::vector<QVariantList>& starts);

// A column's value as the engine holds it (no conversion by its declared type), so that
// bound back it compares exactly as the stored one.
QVariant storedValue(sqlite3_stmt* stmt, int column);

// Whether connections opened while db holds a read transaction read the state it reads:
// in rollback mode a writer waits for that read; a write-ahead log gives each connection
// the state of its own first read. Throws SorviError.
bool slicesReadOneState(Database& db);

/*
 * Turns one ordered statement into several that each read a range of its order, so their rows
 * joined in list order give the whole result. cutOrder() builds the texts through the caller's
 * statement function and appends each range's bounds to the statement's own values. storedValue()
 * supplies bounds in the type they are stored in, and slicesReadOneState() tells from the journal
 * mode whether separate connections will see the same data.
 */
#include "orderslices.h"

#include "database.h"
#include "statement.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

QString compared(const OrderCut& cut, const char* comparison, const QVariantList& bound)
{
    // One bound gives "?", two give "(?, ?)", a row value that SQLite compares from left to right.
    const QString marks = bound.size() == 1 ? QStringLiteral("?")
                                            : QLatin1Char('(') + QStringList(bound.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    return cut.position + QLatin1Char(' ') + QLatin1String(comparison) + QLatin1Char(' ') + marks;
}

} // namespace

QList<SqlQuery> cutOrder(const OrderCut& cut, const std::vector<QVariantList>& starts)
{
    QList<SqlQuery> slices;
    slices.append(SqlQuery(cut.nullRows.isEmpty() ? cut.statement(cut.column + QStringLiteral(" IS NULL")) : cut.nullRows, cut.parameters));
    // Starts 10 and 20 give three ranges: below 10, from 10 to below 20, and from 20 on. The
    // half-open bounds put a row equal to a start in one slice only.
    for (size_t i = 0; i <= starts.size(); ++i) {
        QStringList conditions;
        QVariantList values = cut.parameters;
        if (i > 0) {
            conditions << compared(cut, ">=", starts[i - 1]);
            values += starts[i - 1];
        }
        if (i < starts.size()) {
            conditions << compared(cut, "<", starts[i]);
            values += starts[i];
        }
        slices.append(SqlQuery(cut.statement(conditions.join(QStringLiteral(" AND "))), values));
    }
    // Only the list is turned round, which also takes the NULL slice to the end; the order inside
    // a slice comes from its statement.
    if (cut.descending)
        std::reverse(slices.begin(), slices.end());
    return slices;
}

QVariant storedValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)), sqlite3_column_bytes(stmt, column));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)), sqlite3_column_bytes(stmt, column));
    }
}

bool slicesReadOneState(Database& db)
{
    Statement mode(db, QStringLiteral("PRAGMA journal_mode"));
    return mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0;
}

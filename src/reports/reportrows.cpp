#include "reportrows.h"

#include "regionslices.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/orderslices.h"
#include "data/parallelscan.h"
#include "data/sqltext.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Fewer rows than this per slice do not pay for a connection of its own.
constexpr int kSliceRows = 12000;
// Up to one slice per core still paid on a loaded machine of 15 cores: 12 read a million
// rows in about two thirds of the time 4 took.
constexpr int kMaxSlices = 12;
// A table with fewer rows is read at once, without first sampling the key column.
constexpr qlonglong kSlicedTableRows = 50000;
// The slices' bounds come from one row in this many: their sizes need not be exact.
constexpr int kSampleEvery = 32;

// The tables and joins; grouping ("" none) is added inside a region source's grouping.
QString fromClause(const ReportQuery& q, const QString& grouping)
{
    if (!q.region)
        return q.from;
    QStringList conditions;
    for (const QString& c : {q.region->condition, grouping})
        if (!c.isEmpty())
            conditions.append(QLatin1Char('(') + c + QLatin1Char(')'));
    QString from = QLatin1Char('(') + regionSummarySql(q.region->summary, conditions.join(QStringLiteral(" AND ")))
                 + QStringLiteral(") AS ") + quoteIdentifier(q.region->summary.view);
    if (!q.from.isEmpty())
        from += QLatin1Char(' ') + q.from;
    return from;
}

QString withWhere(const ReportQuery& q, const QString& fields, const QString& extra, const QString& grouping = QString())
{
    QString sql = QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + fromClause(q, grouping);
    QStringList conditions;
    if (!q.where.isEmpty())
        conditions.append(QLatin1Char('(') + q.where + QLatin1Char(')'));
    if (!extra.isEmpty())
        conditions.append(extra);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!q.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + q.order.join(QStringLiteral(", "));
    return sql;
}

ColumnValues readAtOnce(Database& db, const SqlQuery& query)
{
    Statement st(db, query.text, query.parameters);
    ColumnValues values(st.columnCount());
    while (st.next())
        values.appendRow(st.handle());
    values.finishReading();
    return values;
}

// The index a statement's first loop walks, when its plan sorts nothing; "" otherwise.
QString walkedIndex(Database& db, const SqlQuery& query)
{
    static const QRegularExpression usingIndex(QStringLiteral("^(?:SEARCH|SCAN) \\S+(?: AS \\S+)? USING (?:COVERING )?INDEX (\\S+)"));
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + query.text, query.parameters);
    QString index;
    bool first = true;
    while (plan.next()) {
        const QString detail = plan.value(3).toString();
        if (detail.contains(QLatin1String("TEMP B-TREE")))
            return QString();
        if (first && (detail.startsWith(QLatin1String("SEARCH")) || detail.startsWith(QLatin1String("SCAN")))) {
            first = false;
            const QRegularExpressionMatch m = usingIndex.match(detail);
            if (!m.hasMatch())
                return QString();
            index = m.captured(1);
        }
    }
    return index;
}

// Whether index is one of table's whose first column is column.
bool indexLeadsWith(Database& db, const QString& index, const QString& table, const QString& column)
{
    Statement info(db, QStringLiteral("SELECT 1 FROM sqlite_master, pragma_index_info(sqlite_master.name) AS i "
                                      "WHERE sqlite_master.type = 'index' AND sqlite_master.name = ?1 "
                                      "AND sqlite_master.tbl_name = ?2 COLLATE NOCASE AND i.seqno = 0 AND i.name = ?3 COLLATE NOCASE"),
                   {index, table, column});
    return info.next();
}

// The order in which a walk of index puts rows of one key: by its further columns, then
// by row key, each the way the walk goes; empty when the index has a column in descending
// order or an expression, whose walk that does not tell.
QStringList tieOrder(Database& db, const QString& index, const QString& table, bool descending)
{
    Statement info(db, QStringLiteral("SELECT seqno, cid, name, \"desc\", coll FROM pragma_index_xinfo(?1) ORDER BY seqno"), {index});
    QStringList terms;
    const QString way = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    while (info.next()) {
        if (info.value(3).toInt() != 0 || info.value(1).toInt() == -2)
            return {};
        if (info.value(0).toInt() == 0)
            continue;
        const QString column = info.value(1).toInt() == -1 ? QStringLiteral("rowid") : quoteIdentifier(info.value(2).toString());
        terms.append(quoteIdentifier(table) + QLatin1Char('.') + column + QStringLiteral(" COLLATE ")
                     + info.value(4).toString() + way);
    }
    return terms;
}

// Whether the report may be worth reading in slices at all: a long table on a file that
// other connections see as this one does.
bool mayReadInSlices(Database& db, const ReportQuery& q)
{
    if (q.firstTable.isEmpty() || !sqlite3_get_autocommit(db.handle()) || !QFileInfo(db.path()).isFile())
        return false;
    if (!slicesReadOneState(db))
        return false;
    Statement kind(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"), {q.firstTable});
    if (!kind.next())
        return false;
    Statement size(db, QStringLiteral("SELECT max(rowid) FROM ") + quoteIdentifier(q.firstTable));
    return size.next() && size.value(0).toLongLong() >= kSlicedTableRows;
}

// The key column's values that split the selected rows into about equal slices, in
// ascending order, each starting a slice.
std::vector<QVariantList> sliceStarts(Database& db, const ReportQuery& q, const QString& key)
{
    // The distinct keys of a sample of the rows (by their row keys, which follow no order
    // of their values), in report order, with the sampled row each first stands at.
    const QString sample = quoteIdentifier(q.firstTable) + QStringLiteral(".rowid % ") + QString::number(kSampleEvery)
                         + QStringLiteral(" = 0");
    Statement keys(db, withWhere(q, key, sample), q.parameters);
    QVariantList distinct;
    std::vector<int> firstRow;
    std::string previous;   // the type and bytes of the key before
    int rows = 0;
    while (keys.next()) {
        sqlite3_stmt* st = keys.handle();
        const int type = sqlite3_column_type(st, 0);
        if (type == SQLITE_NULL)
            continue;
        std::string value(1, char('0' + type));
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            // Read as stored: asking a number for its bytes would convert it.
            const qint64 number = sqlite3_column_int64(st, 0);
            const double real = sqlite3_column_double(st, 0);
            value.append(reinterpret_cast<const char*>(&number), sizeof number);
            value.append(reinterpret_cast<const char*>(&real), sizeof real);
        } else {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
            value.append(bytes ? bytes : "", size_t(sqlite3_column_bytes(st, 0)));
        }
        if (distinct.isEmpty() || value != previous) {
            previous = std::move(value);
            distinct.append(storedValue(st, 0));
            firstRow.push_back(rows);
        }
        ++rows;
    }
    const int slices = std::clamp(rows * kSampleEvery / kSliceRows, 1, std::min(kMaxSlices, std::max(1, QThread::idealThreadCount())));
    // Each slice starts at the first distinct key at or after its share of the rows.
    std::vector<QVariantList> starts;
    qsizetype last = 0;
    for (int i = 1; i < slices; ++i) {
        const int at = int(qint64(rows) * i / slices);
        const auto k = qsizetype(std::lower_bound(firstRow.begin(), firstRow.end(), at) - firstRow.begin());
        if (k > last && k < distinct.size()) {
            starts.push_back({distinct.at(k)});
            last = k;
        }
    }
    if (q.firstDescending)
        std::reverse(starts.begin(), starts.end());
    return starts;
}

// One statement per slice, in report order. ties: how the index orders rows of one key.
QList<SqlQuery> sliceQueries(const ReportQuery& q, const QString& key, const std::vector<QVariantList>& starts, const QStringList& ties)
{
    OrderCut cut;
    cut.statement = [&q](const QString& condition) { return withWhere(q, q.fields, condition); };
    cut.parameters = q.parameters;
    cut.position = key;
    cut.column = key;
    cut.descending = q.firstDescending;
    // No value compares with NULL: the rows without a key (the sample may have missed
    // them) come first, as they sort. With one key only, the order no longer says which
    // way the index is walked: it is told.
    ReportQuery nulls = q;
    nulls.order += ties;
    cut.nullRows = withWhere(nulls, q.fields, key + QStringLiteral(" IS NULL"));
    return cutOrder(cut, starts);
}

} // namespace

QString ReportQuery::sql() const
{
    return withWhere(*this, fields, QString());
}

SqlQuery ReportQuery::statement(const QString& groupingCondition, const QVariantList& groupingValues) const
{
    if (!region)
        return SqlQuery(sql(), parameters);
    return SqlQuery(withWhere(*this, fields, QString(), groupingCondition), region->parameters + groupingValues + parameters);
}

ColumnValues readReportRows(Database& db, const ReportQuery& q, int* slicesRead, const RegionSlicing& regionSlicing)
{
    const SqlQuery whole = q.statement();
    const auto atOnce = [&] {
        if (slicesRead)
            *slicesRead = 1;
        return readAtOnce(db, whole);
    };
    if (q.region) {
        if (std::optional<ColumnValues> sliced = readRegionSlices(db, q, regionSlicing, slicesRead))
            return std::move(*sliced);
        return atOnce();
    }
    if (!mayReadInSlices(db, q))
        return atOnce();
    const QString index = walkedIndex(db, whole);
    if (index.isEmpty() || !indexLeadsWith(db, index, q.firstTable, q.firstColumn))
        return atOnce();

    // Held while the slices read: in rollback-journal mode no writer commits meanwhile.
    Transaction read(db);
    const QString key = quoteIdentifier(q.firstTable) + QLatin1Char('.') + quoteIdentifier(q.firstColumn);
    const std::vector<QVariantList> starts = sliceStarts(db, q, key);
    if (starts.empty())
        return atOnce();
    const QStringList ties = tieOrder(db, index, q.firstTable, q.firstDescending);
    if (ties.isEmpty())
        return atOnce();
    const QList<SqlQuery> slices = sliceQueries(q, key, starts, ties);
    // Every slice must walk the same index as the whole, so that ties keep its order.
    for (const SqlQuery& slice : slices)
        if (walkedIndex(db, slice) != index)
            return atOnce();

    std::vector<ColumnValues> parts(size_t(slices.size()));
    try {
        // Copied pages: each slice touches most of the table, which mapped would count once
        // per slice in the program's memory.
        scanInSlices(
            db.path(), slices, [&parts](int slice, const ScanRow& row) { parts[size_t(slice)].appendRow(row.handle()); },
            ScanPages::Copied);
        for (ColumnValues& part : parts)
            part.finishReading();
    } catch (const SorviError&) {
        // A slice that could not read (a writer waiting for the file, say): read at once.
        return atOnce();
    }
    ColumnValues values = ColumnValues::joined(std::move(parts), Statement(db, whole.text, whole.parameters).columnCount());
    read.commit();
    if (slicesRead)
        *slicesRead = int(slices.size());
    return values;
}

#include "slicedkeyset.h"

#include "database.h"
#include "errors.h"
#include "orderslices.h"
#include "parallelscan.h"
#include "sqltext.h"
#include "statement.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kSamples = 256;

QString keyName(int origin)
{
    return QStringLiteral("__key%1").arg(origin);
}

QString keysetText(const KeysetOrder& order, const QStringList& more)
{
    QStringList keys;
    for (int o = 0; o < order.origins; ++o)
        keys << keyName(o);
    const QStringList conditions = order.conditions + more;
    QString text = QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + order.source + QLatin1Char(')');
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return text;
}

// True when the engine reads text as ranges of indexes in their own order: no table read
// whole, no sort of its own.
bool readsIndexRanges(Database& db, const QString& text, const QVariantList& parameters)
{
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + text, parameters);
    bool searches = false;
    while (plan.next()) {
        const QString detail = plan.value(3).toString();
        if (detail.startsWith(QLatin1String("SCAN")) || detail.contains(QLatin1String("TEMP B-TREE")))
            return false;
        searches = searches || detail.startsWith(QLatin1String("SEARCH"));
    }
    return searches;
}

// The root pages of the indexes the statements read, when they read nothing else (each a
// covering index); none when one reads a table as well.
std::vector<qint64> coveringIndexes(Database& db, const std::vector<SqlQuery>& statements)
{
    static const QRegularExpression covering(QStringLiteral("^(?:SEARCH|SCAN) \\S+(?: AS \\S+)? USING COVERING INDEX (\\S+)"));
    std::vector<qint64> roots;
    for (const SqlQuery& statement : statements) {
        Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + statement.text, statement.parameters);
        while (plan.next()) {
            const QString detail = plan.value(3).toString();
            if (!detail.startsWith(QLatin1String("SEARCH")) && !detail.startsWith(QLatin1String("SCAN")))
                continue;
            const QRegularExpressionMatch index = covering.match(detail);
            if (!index.hasMatch())
                return {};
            Statement root(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND name = ?1"),
                           {index.captured(1)});
            if (!root.next())
                return {};
            roots.push_back(root.value(0).toLongLong());
        }
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

// Runs work(i) for each i below count, each on a thread of its own, and waits for them.
// False when not every thread could be started.
bool onThreads(size_t count, const std::function<void(size_t)>& work)
{
    std::vector<std::thread> threads;
    bool started = true;
    try {
        for (size_t i = 0; i < count; ++i)
            threads.emplace_back(work, i);
    } catch (const std::system_error&) {
        started = false;
    }
    for (std::thread& thread : threads)
        thread.join();
    return started;
}

int stopRequested(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// Row ids spread evenly from low to low + span, each the first at or after its point. The
// seeks go side by side, pages copied: on a file not in the page cache yet each one waits
// for the disk. They need not see the reader's state: bounds only balance the slices.
std::optional<std::vector<qint64>> spreadIds(const QString& path, const KeysetOrder& order, qint64 low, qint64 span,
                                             const std::atomic<bool>& stop)
{
    constexpr size_t seekers = 8;
    const QByteArray text = QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ? ORDER BY %1 LIMIT 1")
                                .arg(quoteIdentifier(order.key), quoteIdentifier(order.table))
                                .toUtf8();
    std::vector<std::vector<qint64>> found(seekers);
    std::vector<char> done(seekers, 0);
    const bool started = onThreads(seekers, [&](size_t seeker) {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        int rc = openScanConnection(path, &db, ScanPages::Copied);
        if (rc == SQLITE_OK) {
            sqlite3_progress_handler(db, 1000, stopRequested, const_cast<std::atomic<bool>*>(&stop));
            rc = sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
        }
        for (size_t i = seeker; rc == SQLITE_OK && i < size_t(kSamples); i += seekers) {
            sqlite3_bind_int64(stmt, 1, low + qint64(double(span) * double(i) / double(kSamples - 1)));
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                found[seeker].push_back(sqlite3_column_int64(stmt, 0));
            rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? sqlite3_reset(stmt) : rc;
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        done[seeker] = rc == SQLITE_OK;
    });
    if (!started || std::find(done.begin(), done.end(), 0) != done.end())
        return std::nullopt;
    std::vector<qint64> ids;
    for (const auto& some : found)
        ids.insert(ids.end(), some.begin(), some.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Rows of the table spread along its row id as (column, row id), ascending; none with a
// NULL column. Read by the reader, so they compare as its state does.
std::vector<QVariantList> samples(Database& db, const KeysetOrder& order, const std::atomic<bool>& stop)
{
    const QString table = quoteIdentifier(order.table);
    const QString key = quoteIdentifier(order.key);
    const QString column = quoteIdentifier(order.column);
    // Apart, each is one seek; together they would read the whole table.
    Statement range(db, QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(key, table));
    if (!range.next() || !range.value(0).isValid())
        return {};
    const qint64 low = range.value(0).toLongLong();
    const std::optional<std::vector<qint64>> ids = spreadIds(db.path(), order, low, range.value(1).toLongLong() - low, stop);
    if (!ids || ids->empty())
        return {};
    QStringList marks;
    QVariantList values;
    for (const qint64 id : *ids) {
        marks << QStringLiteral("(?)");
        values << id;
    }
    // CROSS JOIN keeps the looking up by row id outermost: for the order alone the engine
    // would rather read the whole index by the column.
    Statement rows(db,
                   QStringLiteral("WITH picked(id) AS (VALUES %4) SELECT s.%1, s.%2 FROM picked CROSS JOIN %3 AS s "
                                  "ON s.%2 = picked.id WHERE s.%1 IS NOT NULL ORDER BY s.%1, s.%2")
                       .arg(column, key, table, marks.join(QStringLiteral(", "))),
                   values);
    std::vector<QVariantList> found;
    while (rows.next())
        found.push_back({storedValue(rows.handle(), 0), storedValue(rows.handle(), 1)});
    return found;
}

// The slices' statements: the set's keys with one more condition each.
QList<SqlQuery> slicesOf(const KeysetOrder& order, const std::vector<QVariantList>& points, int slices)
{
    std::vector<QVariantList> starts;
    for (int i = 1; i < slices; ++i)
        starts.push_back(points[points.size() * size_t(i) / size_t(slices)]);
    OrderCut cut;
    cut.statement = [&order](const QString& condition) { return keysetText(order, condition.isEmpty() ? QStringList() : QStringList{condition}); };
    cut.parameters = order.parameters;
    cut.position = QStringLiteral("(__slice, ") + keyName(order.keyOrigin) + QLatin1Char(')');
    cut.column = QStringLiteral("__slice");
    cut.descending = order.descending;
    return cutOrder(cut, starts);
}

} // namespace

std::optional<KeyRows> readKeysetInSlices(Database& reader, const KeysetOrder& order, int slices,
                                          const std::atomic<bool>& stop, const KeysetReader::ReadAhead& readAhead)
{
    if (slices < 2 || sqlite3_get_autocommit(reader.handle()))
        return std::nullopt;
    std::vector<QVariantList> points;
    std::vector<qint64> trees;
    try {
        if (!slicesReadOneState(reader))
            return std::nullopt;
        const QVariantList planned = order.parameters + QVariantList(4);
        const QString between = keysetText(order, {QStringLiteral("(__slice, %1) >= (?, ?)").arg(keyName(order.keyOrigin)),
                                                   QStringLiteral("(__slice, %1) < (?, ?)").arg(keyName(order.keyOrigin))});
        const QString nulls = keysetText(order, {QStringLiteral("__slice IS NULL")});
        if (!readsIndexRanges(reader, between, planned) || !readsIndexRanges(reader, nulls, order.parameters))
            return std::nullopt;
        trees = coveringIndexes(reader, {SqlQuery(between, planned), SqlQuery(nulls, order.parameters)});
        points = samples(reader, order, stop);
    } catch (const SorviError&) {
        return std::nullopt;
    }
    if (points.size() < size_t(slices))
        return std::nullopt;

    const QList<SqlQuery> cuts = slicesOf(order, points, slices);
    std::vector<std::vector<qint64>> parts(size_t(cuts.size()));
    if (readAhead)
        readAhead(TreeWalk{trees, slices, order.descending});
    const int origins = order.origins;
    const int partner = order.partnerOrigin;
    try {
        // Copied pages: each slice jumps about the index, which after a restart is not cached.
        scanInSlices(
            reader.path(), cuts,
            [&](int slice, const ScanRow& row) {
                sqlite3_stmt* stmt = row.handle();
                if (partner >= 0 && (sqlite3_column_type(stmt, partner) != SQLITE_INTEGER ||
                                     !std::binary_search(order.partners.begin(), order.partners.end(), sqlite3_column_int64(stmt, partner))))
                    return;
                std::vector<qint64>& keys = parts[size_t(slice)];
                for (int o = 0; o < origins; ++o)
                    keys.push_back(sqlite3_column_type(stmt, o) == SQLITE_NULL ? KeyRows::NullKey : sqlite3_column_int64(stmt, o));
            },
            ScanPages::Copied, &stop);
    } catch (const SorviError&) {
        return std::nullopt;
    }

    // Joined side by side as well: a million rows' keys are worth a few threads to copy.
    std::vector<size_t> offsets(parts.size() + 1, 0);
    for (size_t i = 0; i < parts.size(); ++i)
        offsets[i + 1] = offsets[i] + parts[i].size();
    KeyRows all;
    all.keys.resize(offsets.back());
    all.rows = offsets.back() / size_t(order.origins);
    const auto place = [&](size_t i) { std::copy(parts[i].begin(), parts[i].end(), all.keys.begin() + qsizetype(offsets[i])); };
    if (!onThreads(parts.size(), place)) {
        for (size_t i = 0; i < parts.size(); ++i)
            place(i);
    }
    return all;
}

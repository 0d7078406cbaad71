/*
 * Builds the two kinds of row sets. A snapshot copies every value when it is made and refuses
 * writes; a dynaset stores just integer keys and fetches values by them when asked. A dynaset maps
 * its columns to origin tables, adds their keys to the SELECT, and then either opens on the last
 * row while a reader works behind it, sorts the keys in memory, or reads the whole keyset. After
 * that, everything works on m_keys, a flat array with one key per origin table for each position.
 * Writes run in a transaction, and m_keys changes after the commit, so a failed write leaves the
 * keyset as it was.
 */
#include "recordset_p.h"

#include "datetext.h"
#include "errors.h"
#include "orderslices.h"
#include "parallelscan.h"
#include "slicedkeyset.h"
#include "sortedkeyset.h"
#include "sqltext.h"

#include <QRegularExpression>
#include <cmath>
#include <QSet>
#include <numeric>
#include <sqlite3.h>
#include <thread>

namespace {

// Goes by the type the variant holds, not by its content: the text "12" is no number here, so
// compareValues falls through to comparing both sides as text.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

std::optional<QDate> asDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    // ISO text such as 2024-03-05 is settled here, so parseDateText is asked just about the other
    // forms.
    const QDate iso = QDate::fromString(v.toString(), Qt::ISODate);
    if (iso.isValid())
        return iso;
    return parseDateText(v.toString());
}

// A statement's closing ORDER BY of plain columns; its first group holds the terms.
const QRegularExpression& trailingOrder()
{
    // Terms are limited to word characters, dots and quotes, and must reach the end of the text.
    // "ORDER BY lower(Name)" and "ORDER BY Name LIMIT 5" therefore do not match, and neither does
    // an ORDER BY inside a closing parenthesis. Callers cut the statement at this match, so a
    // looser pattern would cut away more than the order.
    static const QRegularExpression order(
        QStringLiteral("\\bORDER\\s+BY\\s+((?:[\\w.\"]+(?:\\s+(?:ASC|DESC))?\\s*,\\s*)*[\\w.\"]+(?:\\s+(?:ASC|DESC))?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return order;
}

// Compares as the engine does: dates as dates, numbers as numbers, text without case.
std::optional<int> compareValues(const QVariant& a, const QVariant& b)
{
    // One date is enough to make this a date comparison. If the other side cannot be read as a
    // date there is no order at all, and meets() then answers false for every operator, NotEqual
    // included.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate) {
        const auto da = asDate(a), db = asDate(b);
        if (!da || !db)
            return std::nullopt;
        return *da < *db ? -1 : (*da > *db ? 1 : 0);
    }
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// Everything but the two wildcards is escaped, and the expression is anchored at both ends:
// "b?rd*" becomes b.rd.* and takes "Birds" but not "a bird". The dot option lets a wildcard run
// over line breaks in a memo text.
QRegularExpression wildcardExpression(const QString& pattern)
{
    QString rx;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// A null value meets no condition, not even NotEqual, as a comparison with NULL does in SQL. The
// same goes for a condition whose value was never set.
bool meets(const QVariant& value, const Condition& condition)
{
    if (!value.isValid() || value.isNull() || !condition.value.isValid())
        return false;
    if (condition.op == CompareOp::Like)
        return wildcardExpression(condition.value.toString()).match(value.toString()).hasMatch();
    const auto order = compareValues(value, condition.value);
    if (!order)
        return false;
    switch (condition.op) {
    case CompareOp::Equal: return *order == 0;
    case CompareOp::NotEqual: return *order != 0;
    case CompareOp::Less: return *order < 0;
    case CompareOp::LessEqual: return *order <= 0;
    case CompareOp::Greater: return *order > 0;
    case CompareOp::GreaterEqual: return *order >= 0;
    case CompareOp::Like: break;
    }
    return false;
}

// Each text starts with a space and holds one placeholder, because findRow appends it straight
// after the quoted column name. For Like, the bound value must already have gone through
// likePattern.
QString sqlOperator(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal: return QStringLiteral(" = ?");
    case CompareOp::NotEqual: return QStringLiteral(" <> ?");
    case CompareOp::Less: return QStringLiteral(" < ?");
    case CompareOp::LessEqual: return QStringLiteral(" <= ?");
    case CompareOp::Greater: return QStringLiteral(" > ?");
    case CompareOp::GreaterEqual: return QStringLiteral(" >= ?");
    case CompareOp::Like: return likeOperator();
    }
    return QString();
}

// A substring test, so DATETIME counts as a date type as well.
bool isDateType(const QString& declared)
{
    return declared.contains(QLatin1String("DATE"), Qt::CaseInsensitive);
}

// Matches fragments of the declared type: BIGINT passes by INT, DECIMAL by DEC. A type with none
// of them, such as TEXT, makes convertForColumn leave the text as it was typed.
bool isNumericType(const QString& declared)
{
    static const QStringList numeric = {QStringLiteral("INT"), QStringLiteral("NUM"), QStringLiteral("REAL"),
                                        QStringLiteral("FLOA"), QStringLiteral("DOUB"), QStringLiteral("DEC")};
    for (const QString& n : numeric) {
        if (declared.contains(n, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Past this many rows a set is long: worth leaving out a join, or reading behind its last row.
constexpr size_t kLongSet = 50000;

// The number is the index into m_origins, so the order of m_origins must not change once keys have
// been injected: the injected SELECT, the outer SELECTs around it and the columns of m_keys all
// count by it.
QString keyAlias(int origin)
{
    return QStringLiteral("__key%1").arg(origin);
}

} // namespace

// ---------------------------------------------------------------------------------------

SnapshotSet::SnapshotSet(Database& db, const QString& sql, const QVariantList& parameters)
    : RecordSet(RecordSetKind::Snapshot)
{
    // The statement lives just as long as the constructor, so no read stays open on the database
    // after the rows are copied.
    Statement statement(db, sql, parameters);
    for (int i = 0; i < statement.columnCount(); ++i)
        m_columns << statement.columnName(i);
    while (statement.next()) {
        QVariantList row;
        row.reserve(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            row << statement.value(i);
        m_rows << row;
    }
}

// A snapshot keeps values without the keys of the tables they came from, so there is no row to
// address a write to. The three writing methods all refuse in the same way.
void SnapshotSet::write(int, const QVariantList&, const QList<bool>&, const QVariantList&)
{
    throw SorviError(ErrNotUpdatable);
}

int SnapshotSet::insert(const QVariantList&, const QList<bool>&)
{
    throw SorviError(ErrNotUpdatable);
}

void SnapshotSet::remove(int)
{
    throw SorviError(ErrNotUpdatable);
}

// Searches the copied rows in memory with meets(), without asking the engine. A negative start
// counts as 0, a start past the end finds nothing, and an unknown column throws even when the set
// is empty.
int SnapshotSet::findRow(const Condition& condition, int from) const
{
    const int index = columnIndex(condition.column);
    if (index < 0)
        throw SorviError(ErrItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(condition.column));
    for (int p = qMax(from, 0); p < m_rows.size(); ++p) {
        if (meets(m_rows.at(p).at(index), condition))
            return p;
    }
    return -1;
}

// The bookmark is the row's index itself. That holds because rows of a snapshot are neither added
// nor removed after construction.
int SnapshotSet::positionOf(Bookmark bookmark) const
{
    return bookmark >= 0 && bookmark < m_rows.size() ? int(bookmark) : -1;
}

// ---------------------------------------------------------------------------------------

Dynaset::Dynaset(std::shared_ptr<Database> db, const QString& sql, const QVariantList& parameters)
    : RecordSet(RecordSetKind::Dynaset), m_db(std::move(db)), m_parameters(parameters)
{
    // The order matters: injectKeys needs the origins that describe() collects, and openOnLastRow
    // works on the source text, select end and key expressions that injectKeys stores.
    describe(sql);
    m_injected = injectKeys(sql);
    // True means m_keys is already filled, with all rows or with just the last one. False may
    // still have replaced m_injected by a text with a tie-break in its order, and the read here
    // then uses that text.
    if (!openOnLastRow())
        adoptKeys(readKeyset(*m_db));
}

Dynaset::~Dynaset() = default;

int Dynaset::originOf(const QString& table) const
{
    for (size_t i = 0; i < m_origins.size(); ++i) {
        if (m_origins[i].table.compare(table, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The statement is prepared but not stepped; its column metadata is all that is needed. A column
// that is an expression has no origin table and gets -1, which later makes row() fetch it through
// the whole query instead of by a table's key.
void Dynaset::describe(const QString& sql)
{
    Statement probe(*m_db, sql, m_parameters);
    for (int i = 0; i < probe.columnCount(); ++i) {
        m_columns << probe.columnName(i);
        m_declaredTypes << probe.declaredType(i);
        const QString table = probe.originTable(i);
        if (table.isEmpty()) {
            m_columnOrigin << -1;
            continue;
        }
        int origin = originOf(table);
        if (origin < 0) {
            Origin o;
            o.table = table;
            // Lists every column of the primary key. Exactly one name becomes the key; with none,
            // or with a key over several columns such as (A, B), the table is addressed by its
            // rowid, so one value per table identifies the row.
            Statement pk(*m_db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0"), {table});
            QStringList keys;
            while (pk.next())
                keys << pk.value(0).toString();
            o.key = keys.size() == 1 ? keys.first() : QStringLiteral("rowid");
            m_origins.push_back(std::move(o));
            origin = int(m_origins.size()) - 1;
        }
        // columns and columnNames run in parallel: entry i of the first is the column's index in
        // this set, entry i of the second its name in the table. The two names differ when the
        // query renames a column with AS, and writes must use the table's own.
        m_origins[origin].columns << i;
        m_origins[origin].columnNames << probe.originColumn(i);
        m_columnOrigin << origin;
    }
    // A query such as SELECT count(*) ends here, as it leaves nothing to hold a key for.
    if (m_origins.empty())
        throw SorviError(ErrNotUpdatable, QStringLiteral("This Recordset is not updatable: no column comes from a table."));
}

// Puts the keys in front of the query's own columns: SELECT Name FROM Birds becomes, quotes aside,
// SELECT Birds.ID AS __key0, Name FROM Birds when ID is the key. DISTINCT is refused because an
// added key would make every row differ and so change which rows come out. A call also overwrites
// m_source, m_selectEnd and m_keyExpressions, so these describe the text passed last.
QString Dynaset::injectKeys(const QString& sql)
{
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression distinct(QStringLiteral("^\\s*(DISTINCT|ALL)\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto m = select.match(sql);
    if (!m.hasMatch() || distinct.match(sql.mid(m.capturedEnd())).hasMatch())
        throw SorviError(ErrNotUpdatable);

    QString keys;
    m_keyExpressions.clear();
    for (size_t o = 0; o < m_origins.size(); ++o) {
        const Origin& origin = m_origins[o];
        // Looks for the table's name as a whole word after SELECT. A table that columns come from
        // but that the text does not name is reached through a view, where table.key could not be
        // resolved.
        const QRegularExpression named(QStringLiteral("\\b") + QRegularExpression::escape(origin.table) + QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
        QString expression;
        if (named.match(sql.mid(m.capturedEnd())).hasMatch()) {
            expression = quoteIdentifier(origin.table) + QLatin1Char('.') + quoteIdentifier(origin.key);
        } else {
            // A saved query: it must show the table's key among its own columns.
            for (int i = 0; i < origin.columns.size(); ++i) {
                if (origin.columnNames.at(i).compare(origin.key, Qt::CaseInsensitive) == 0)
                    expression = quoteIdentifier(m_columns.at(origin.columns.at(i)));
            }
        }
        if (expression.isEmpty())
            throw SorviError(ErrNotUpdatable, QStringLiteral("This Recordset is not updatable: the key of %1 is not part of the query.").arg(origin.table));
        keys += expression + QStringLiteral(" AS ") + keyAlias(int(o)) + QStringLiteral(", ");
        m_keyExpressions << expression;
    }
    // The text before this point is the same in m_source and m_injected, so m_selectEnd is a valid
    // cut in both; keysetWithJoin depends on that.
    m_source = sql;
    m_selectEnd = int(m.capturedEnd());
    const QString injected = sql.left(m.capturedEnd()) + keys + sql.mid(m.capturedEnd());
    try {
        // Preparing is the test. A table given an alias, as in FROM Birds B, can no longer be
        // called Birds, so the added Birds.ID fails here and the set is refused at opening rather
        // than at the first read.
        Statement check(*m_db, injected, m_parameters);
    } catch (const SorviError&) {
        throw SorviError(ErrNotUpdatable);
    }
    return injected;
}

// Tells which origin is looked up by its key (a) and which one gives each result row (b). With ID
// as the key of Birds, Sightings.Bird_ID = Birds.ID fails on side 0, because Bird_ID is not the
// key of Sightings. Side 1 swaps the captures and yields a = Birds, b = Sightings, column =
// Bird_ID.
std::optional<Dynaset::JoinShape> Dynaset::joinShape() const
{
    // "FROM A INNER JOIN B ON A.key = B.column", then only WHERE and ORDER BY, and nothing
    // else that names a table. Per thread: a keyset read behind a window asks this too.
    static thread_local const QRegularExpression join(
        QStringLiteral("\\bFROM\\s+(\\w+)\\s+(?:INNER\\s+)?JOIN\\s+(\\w+)\\s+ON\\s+(\\w+)\\.(\\w+)\\s*=\\s*(\\w+)\\.(\\w+)(?=\\s*$|\\s+(?:WHERE|ORDER)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static thread_local const QRegularExpression clauses(QStringLiteral("\\b(FROM|JOIN|SELECT)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (m_origins.size() != 2)
        return std::nullopt;
    const QString body = m_source.mid(m_selectEnd);
    // A plain join has exactly one FROM and one JOIN. A subselect or a third table raises the
    // count above 2, and the shape is refused even if the join pattern matches somewhere.
    int words = 0;
    for (auto it = clauses.globalMatch(body); it.hasNext(); it.next())
        ++words;
    const auto m = join.match(body);
    if (words != 2 || !m.hasMatch())
        return std::nullopt;
    // Both origins must be the tables named around JOIN, since joinlessSource writes the FROM
    // clause anew from their names.
    const QStringList tables = {m.captured(1), m.captured(2)};
    for (int side = 0; side < 2; ++side) {
        // One side of the condition is the key of origin a, the other a column of origin b.
        const int a = originOf(m.captured(3 + 2 * side));
        const int b = originOf(m.captured(5 - 2 * side));
        const QString key = m.captured(4 + 2 * side);
        if (a < 0 || b < 0 || a == b || m_origins[a].key.compare(key, Qt::CaseInsensitive) != 0 ||
            !tables.contains(m_origins[a].table, Qt::CaseInsensitive) || !tables.contains(m_origins[b].table, Qt::CaseInsensitive))
            continue;
        return JoinShape{a, b, m.captured(6 - 2 * side), m};
    }
    return std::nullopt;
}

// Rewrites the keyset query so that a's key is read from b's column, for example the bird's key
// from Sightings.Bird_ID. As a is joined by its key, each row of b still comes out once. The
// result may hold rows without a partner, so the caller must drop them: keysetWithoutJoin by
// conditions, readKeysetInSlices by a list of partner keys.
std::optional<Dynaset::KeysetSource> Dynaset::joinlessSource(Database& db, const JoinShape& shape, const QString& extra) const
{
    const int a = shape.a, b = shape.b;
    const QRegularExpressionMatch& m = shape.match;
    const QString body = m_source.mid(m_selectEnd);
    // "b LEFT JOIN a" gives the rows of the inner join plus those of b without a partner;
    // the engine leaves a out when nothing else reads it, and a's key is b's column.
    QStringList keys;
    // The aliases stay those of the original query, in the same order, so readers of the result
    // need not know which form they got.
    for (size_t o = 0; o < m_origins.size(); ++o) {
        const QString expression = int(o) == a ? quoteIdentifier(m_origins[b].table) + QLatin1Char('.') + quoteIdentifier(shape.column)
                                               : m_keyExpressions.at(int(o));
        keys << expression + QStringLiteral(" AS ") + keyAlias(int(o));
    }
    if (!extra.isEmpty())
        keys << extra;
    const QString from = QStringLiteral("FROM ") + quoteIdentifier(m_origins[b].table) + QStringLiteral(" LEFT JOIN ") +
                         quoteIdentifier(m_origins[a].table) + QStringLiteral(" ON ") + m.captured(3) + QLatin1Char('.') +
                         m.captured(4) + QStringLiteral(" = ") + m.captured(5) + QLatin1Char('.') + m.captured(6);
    // The column list before FROM and the WHERE and ORDER BY after the join condition are carried
    // over unchanged; just the stretch the pattern matched is replaced.
    const QString source = m_source.left(m_selectEnd) + keys.join(QStringLiteral(", ")) + QStringLiteral(", ") +
                           body.left(m.capturedStart()) + from + body.mid(m.capturedEnd());
    // Worth it only when the engine does leave a out (the conditions or the order may read it).
    const QRegularExpression named(QStringLiteral("\\b") + QRegularExpression::escape(m_origins[a].table) + QStringLiteral("\\b"),
                                   QRegularExpression::CaseInsensitiveOption);
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + keysetText({source, {}}), m_parameters);
    // Column 3 of the plan is its readable detail. If a's name shows up there, a is still being
    // read, so the rewrite would save nothing and the ordinary join is kept.
    while (plan.next()) {
        if (named.match(plan.value(3).toString()).hasMatch())
            return std::nullopt;
    }
    return KeysetSource{source, {}};
}

// The list of missing partners is true just for the state of the file it was read in, so the
// caller must hold one transaction around this call and the read that uses its result.
std::optional<Dynaset::KeysetSource> Dynaset::keysetWithoutJoin(Database& db, const QString& extra) const
{
    const std::optional<JoinShape> shape = joinShape();
    if (!shape)
        return std::nullopt;
    std::optional<KeysetSource> keyset = joinlessSource(db, *shape, extra);
    if (!keyset)
        return std::nullopt;
    // Rows whose column has no partner in a (or is NULL) are the ones the inner join drops.
    const std::optional<QStringList> missing = valuesWithoutRow(db, shape->b, shape->column, shape->a);
    if (!missing)
        return std::nullopt;
    const QString partner = keyAlias(shape->a);
    // These conditions restore the inner join. With 7 and 12 as values without a partner and a as
    // origin 1, they read __key1 IS NOT NULL AND __key1 NOT IN (7, 12). The values can be written
    // into the text because valuesWithoutRow returns nothing but integers.
    keyset->conditions << partner + QStringLiteral(" IS NOT NULL");
    if (!missing->isEmpty())
        keyset->conditions << partner + QStringLiteral(" NOT IN (") + missing->join(QStringLiteral(", ")) + QLatin1Char(')');
    return keyset;
}

// The extra term goes in front of the keys, so key positions shift in the result. That does no
// harm as long as the source is read by alias, as keysetText does, and not by column number.
Dynaset::KeysetSource Dynaset::keysetWithJoin(const QString& extra) const
{
    if (extra.isEmpty())
        return {m_injected, {}};
    return {m_injected.left(m_selectEnd) + extra + QStringLiteral(", ") + m_injected.mid(m_selectEnd), {}};
}

// Selecting the aliases in origin order makes result column o the key of origin o, which
// readKeyset relies on. Leaving out all other columns is also what lets the engine skip a joined
// table that nothing reads.
QString Dynaset::keysetText(const KeysetSource& keyset) const
{
    QStringList aliases;
    for (size_t o = 0; o < m_origins.size(); ++o)
        aliases << keyAlias(int(o));
    QString text = QStringLiteral("SELECT ") + aliases.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + keyset.source + QLatin1Char(')');
    if (!keyset.conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + keyset.conditions.join(QStringLiteral(" AND "));
    return text;
}

// Runs on the reader's own connection, passed as db, so it must not touch m_db. An empty result is
// no failure: the caller then reads the keyset in one pass with readKeyset.
std::optional<KeyRows> Dynaset::readKeysetInSlices(Database& db, const std::atomic<bool>& stop,
                                                   const KeysetReader::ReadAhead& readAhead) const
{
    if (!m_sliceOrder)
        return std::nullopt;
    const QString extra = m_sliceOrder->term + QStringLiteral(" AS __slice");
    const Origin& keyed = m_origins[size_t(m_sliceOrder->origin)];
    KeysetOrder order;
    order.source = keysetWithJoin(extra).source;
    order.parameters = m_parameters;
    order.origins = int(m_origins.size());
    order.keyOrigin = m_sliceOrder->origin;
    order.table = keyed.table;
    order.key = keyed.key;
    order.column = m_sliceOrder->column;
    order.descending = m_sliceOrder->descending;
    // Leaving out the join is just a faster way. An error while preparing it gives up the slices,
    // and the plain read that follows decides whether the set can be read at all.
    try {
        // Without the join each slice keeps the rows whose value of b's column is a key of
        // a: a's keys (a list of birds) are read at once, where finding the values of b's
        // column that a lacks steps through all of them by an index, seek by seek.
        const std::optional<JoinShape> shape = joinShape();
        std::optional<KeysetSource> joinless;
        if (shape && joinsOnIntegers(db, shape->b, shape->column, shape->a))
            joinless = joinlessSource(db, *shape, extra);
        if (joinless) {
            const Origin& partner = m_origins[size_t(shape->a)];
            Statement keys(db, QStringLiteral("SELECT ") + quoteIdentifier(partner.key) + QStringLiteral(" FROM ") +
                                   quoteIdentifier(partner.table) + QStringLiteral(" ORDER BY 1"));
            // The partner keys are collected in ascending order, and the column is read as an
            // integer directly; joinsOnIntegers has made sure that it is one.
            while (keys.next())
                order.partners.push_back(sqlite3_column_int64(keys.handle(), 0));
            order.source = joinless->source;
            order.partnerOrigin = shape->a;
        }
    } catch (const SorviError&) {
        return std::nullopt;
    }
    // Eight slices at most: 4 hardware threads give 4, 16 give 8.
    const int slices = int(std::min(8u, std::thread::hardware_concurrency()));
    // The leading :: picks the free function; without it the name would find this method itself.
    return ::readKeysetInSlices(db, order, slices, stop, readAhead);
}

// The key must be declared exactly INTEGER, since that word alone makes a primary key the row id
// in SQLite; INT does not. For the other column it is enough that its type contains INT. A table
// addressed by rowid has no such column listed, so the answer is then false.
bool Dynaset::joinsOnIntegers(Database& db, int fromOrigin, const QString& column, int toOrigin) const
{
    // Only integer keys (the row id) against an integer column compare plainly.
    Statement types(db,
                    QStringLiteral("SELECT (SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE AND pk = 1), "
                                   "(SELECT type FROM pragma_table_info(?3) WHERE name = ?4 COLLATE NOCASE)"),
                    {m_origins[toOrigin].table, m_origins[toOrigin].key, m_origins[fromOrigin].table, column});
    return types.next() && types.value(0).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
           types.value(1).toString().contains(QLatin1String("INT"), Qt::CaseInsensitive);
}

// Finds the values of a column that have no row in the table they point to. An empty list means
// that each non-null value has a partner; no list at all means the question cannot be answered
// cheaply, and the join must stay.
std::optional<QStringList> Dynaset::valuesWithoutRow(Database& db, int fromOrigin, const QString& column, int toOrigin) const
{
    const QString from = quoteIdentifier(m_origins[fromOrigin].table);
    const QString to = quoteIdentifier(m_origins[toOrigin].table);
    const QString c = quoteIdentifier(column);
    const QString key = quoteIdentifier(m_origins[toOrigin].key);
    // Only an index that starts with the column finds its distinct values without reading every row.
    Statement indexed(db,
                      QStringLiteral("SELECT EXISTS (SELECT 1 FROM pragma_index_list(?1) l, pragma_index_info(l.name) i "
                                     "WHERE l.partial = 0 AND i.seqno = 0 AND i.name = ?2 COLLATE NOCASE)"),
                      {m_origins[fromOrigin].table, column});
    if (!joinsOnIntegers(db, fromOrigin, column, toOrigin) || !indexed.next() || indexed.value(0).toLongLong() == 0)
        return std::nullopt;
    // Steps through the distinct values by the index, one seek each.
    constexpr int most = 100;
    // Each step seeks the smallest value above the last one. With Bird_ID values 3, 3, 5, 9 and
    // birds 3 and 9, v runs 3, 5, 9, NULL and the result is 5; the NULL ends the recursion. The
    // limit is one more than is kept, so that too many can be told from exactly enough.
    Statement missing(db, QStringLiteral("WITH RECURSIVE v(x) AS (SELECT (SELECT MIN(%1) FROM %2) UNION ALL "
                                            "SELECT (SELECT %1 FROM %2 WHERE %1 > v.x ORDER BY %1 LIMIT 1) FROM v WHERE v.x IS NOT NULL) "
                                            "SELECT x FROM v WHERE x IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %3 WHERE %4 = v.x) LIMIT %5")
                                  .arg(c, from, to, key)
                                  .arg(most + 1));
    QStringList values;
    while (missing.next()) {
        // Up to 100 values are accepted and a 101st gives up. A value that is not stored as an
        // integer gives up too, because the list is written into the SQL as plain numbers.
        if (sqlite3_column_type(missing.handle(), 0) != SQLITE_INTEGER || values.size() == most)
            return std::nullopt;
        values << QString::number(sqlite3_column_int64(missing.handle(), 0));
    }
    return values;
}

// With knownLong the form without the join is tried first. Otherwise the read starts with the
// join, so a short set does not pay for the check, and reconsiders once the set turns out to be
// long.
KeyRows Dynaset::readKeyset(Database& db, bool knownLong) const
{
    // One read transaction: the check that allows leaving out a join holds for the read.
    Transaction transaction(db);
    std::unique_ptr<Statement> keys;
    if (knownLong) {
        if (const auto withoutJoin = keysetWithoutJoin(db))
            keys = std::make_unique<Statement>(db, keysetText(*withoutJoin), m_parameters);
    }
    if (!keys)
        keys = std::make_unique<Statement>(db, keysetText(keysetWithJoin()), m_parameters);
    bool tried = knownLong;
    const int origins = int(m_origins.size());
    KeyRows read;
    while (keys->next()) {
        // Reached when row 50001 arrives, and just once because of 'tried'. Switching starts over:
        // the 50000 rows read so far are thrown away, since the new statement begins at the first
        // row again and would otherwise deliver them twice.
        if (!tried && read.rows == kLongSet) {
            tried = true;
            if (const auto withoutJoin = keysetWithoutJoin(db)) {
                keys = std::make_unique<Statement>(db, keysetText(*withoutJoin), m_parameters);
                read = KeyRows();
                continue;
            }
        }
        sqlite3_stmt* stmt = keys->handle();
        // A table without a row here, as in an outer join, has a NULL key. It is stored as NullKey
        // so that each row keeps the same width in the flat array.
        for (int o = 0; o < origins; ++o)
            read.keys.push_back(sqlite3_column_type(stmt, o) == SQLITE_NULL ? NullKey : sqlite3_column_int64(stmt, o));
        ++read.rows;
    }
    transaction.commit();
    return read;
}

// Replaces the whole keyset. An empty m_ids means that a bookmark equals its position: 3 rows have
// bookmarks 0 to 2 and the next row added gets 3. The cache goes too, since it is filed by
// position.
void Dynaset::adoptKeys(KeyRows rows)
{
    m_keys = std::move(rows.keys);
    m_ids.clear();
    m_nextId = Bookmark(rows.rows);
    m_lastFound = 0;
    m_cache.clear();
}

// Tries the ways to show a long set quickly. True means m_keys is usable, complete or holding just
// the last row with m_reader set; false leaves the reading to the constructor.
bool Dynaset::openOnLastRow()
{
    // Only a set ordered by plain columns whose rows each have a key of their own (the
    // sighting of a sighting-and-bird join) has a last row that one reversed seek finds.
    const QRegularExpression& order = trailingOrder();
    static const QRegularExpression term(QStringLiteral("^([\\w.\"]+)(?:\\s+(ASC|DESC))?$"), QRegularExpression::CaseInsensitiveOption);
    // The origin whose key differs in every row, which is what makes it usable as a tie-break: the
    // one table, or b of a join. The key of a would repeat, as many sightings share one bird.
    int unique = -1;
    if (m_origins.size() == 1)
        unique = 0;
    else if (const auto shape = joinShape())
        unique = shape->b;
    const auto clause = order.match(m_source);
    if (unique < 0 || !clause.hasMatch())
        return false;

    // The row's key breaks ties, so the order is total (the same however the set is read)
    // and its reverse exact. It runs the way the last term does: an index read that way
    // already gives ties in key order.
    QStringList forward, reverse;
    // After the loop this holds the direction of the last term, which the tie-break takes over.
    // ORDER BY Date DESC, Name gives Date DESC, Name ASC, key ASC forward and Date ASC, Name DESC,
    // key DESC in reverse.
    bool descending = false;
    const QStringList terms = clause.captured(1).split(QLatin1Char(','));
    std::vector<std::pair<QString, bool>> ordered;
    for (const QString& text : terms) {
        const auto t = term.match(text.trimmed());
        descending = t.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        ordered.emplace_back(t.captured(1), descending);
        forward << t.captured(1) + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        reverse << t.captured(1) + (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    const QString tieBreak = m_keyExpressions.at(unique);
    forward << tieBreak + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    reverse << tieBreak + (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    const QString unordered = m_source.left(clause.capturedStart());
    // This call also moves m_source and m_selectEnd to the ordered text, so every later rewrite
    // carries the tie-break. The reversed text is cut from the result instead of being injected
    // separately, which would leave m_source in reverse order.
    const QString orderedInjected = injectKeys(unordered + QStringLiteral("ORDER BY ") + forward.join(QStringLiteral(", ")));
    const QString reversedInjected = orderedInjected.left(order.match(orderedInjected).capturedStart()) + QStringLiteral("ORDER BY ") +
                                     reverse.join(QStringLiteral(", "));
    QStringList aliases;
    for (size_t o = 0; o < m_origins.size(); ++o)
        aliases << keyAlias(int(o));
    m_injected = orderedInjected;

    // Inside a transaction of this connection another connection would not see its changes.
    if (!sqlite3_get_autocommit(m_db->handle()))
        return false;
    // A short set is read at once: only a long table is worth a thread.
    const Origin& keyed = m_origins[size_t(unique)];
    // The highest key is one seek away, where counting would read the table. With gaps in the keys
    // a shorter table can pass for a long one, which costs no more than the use of the reader.
    Statement largest(*m_db, QStringLiteral("SELECT max(") + quoteIdentifier(keyed.key) + QStringLiteral(") FROM ") + quoteIdentifier(keyed.table));
    if (!largest.next() || largest.value(0).toLongLong() < qint64(kLongSet))
        return false;

    // The first row in reverse order is the last row of the set.
    const SqlQuery lastRow(QStringLiteral("SELECT ") + aliases.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + reversedInjected +
                               QStringLiteral(") LIMIT 1"),
                           m_parameters);
    // When the engine must sort, the last row costs a read of every row anyway; and only
    // when the set as given is read by an index too are its ties already in key order.
    bool sorts = false;
    for (const QString& query : {lastRow.text, m_injected}) {
        Statement plan(*m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + query, m_parameters);
        while (plan.next())
            sorts = sorts || plan.value(3).toString().contains(QLatin1String("TEMP B-TREE"));
    }
    if (sorts) {
        // Sorted here instead, by the same terms and tie-break: the engine would sort the
        // whole set through a temporary tree before the last row shows.
        return readSortedInMemory(ordered, unique);
    }
    // Slices are prepared for a single term, and m_sliceOrder stays empty if that term is no
    // column of the keyed table. It has to be set before the reader is made, because the reader's
    // callback looks at it.
    if (terms.size() == 1)
        m_sliceOrder = sliceOrder(term.match(terms.first().trimmed()).captured(1), descending, unique);

    std::unique_ptr<KeysetReader> reader;
    try {
        // The callback gets a connection of its own but reads this set's members, among them
        // m_source, m_injected, m_origins and m_keyExpressions. These must stay as they are until
        // the reader has been taken or reset.
        reader = std::make_unique<KeysetReader>(
            *m_db, lastRow, int(m_origins.size()),
            [this](Database& db, const std::atomic<bool>& stop, const KeysetReader::ReadAhead& readAhead) {
                if (std::optional<KeyRows> sliced = readKeysetInSlices(db, stop, readAhead))
                    return std::move(*sliced);
                readAhead({});
                return readKeyset(db, true);
            },
            [this] { rowsArrived(); });
    } catch (const SorviError&) {
        // No connection of its own (a locked file): the keyset is read here, in the same order.
        return false;
    }
    if (reader->lastRow().empty()) {
        // No row: the keyset read in the same state of the file is empty too.
        adoptKeys(reader->take());
        return true;
    }
    // Until completeRows() runs, m_keys holds this single row at position 0, wherever it will
    // stand in the full keyset.
    m_keys = reader->lastRow();
    m_ids.clear();
    m_nextId = 1;
    m_reader = std::move(reader);
    return true;
}

// The plan text must be exactly SCAN and the table's name. A scan over an index has more words
// after the name and does not count, so key ranges are tried just where the table itself is read
// from end to end.
bool Dynaset::readsWholeTable(const QString& text, const QString& table) const
{
    Statement plan(*m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + text, m_parameters);
    while (plan.next()) {
        if (plan.value(3).toString().compare(QStringLiteral("SCAN ") + table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// 'ranged' must end with two placeholders for the lower and the upper key, the upper one
// exclusive. False is returned before 'parts' is touched, and the caller then reads everything in
// one pass.
bool Dynaset::readInKeyRanges(const QString& ranged, int unique, size_t terms, std::vector<SortedKeysetPart>& parts) const
{
    // Side by side only while this connection's read keeps every writer out (no
    // write-ahead log), so that each slice's connection reads the same state.
    if (!slicesReadOneState(*m_db))
        return false;
    bool byKey = false;
    // The two empty values merely fill the placeholders, so that the plan can be asked for. It
    // must show a seek by row id; otherwise each slice would read the whole table and pick out its
    // share.
    Statement plan(*m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + ranged, m_parameters + QVariantList(2));
    while (plan.next())
        byKey = byKey || plan.value(3).toString().contains(QLatin1String("INTEGER PRIMARY KEY (rowid>"));
    const Origin& keyed = m_origins[size_t(unique)];
    Statement bounds(*m_db, QStringLiteral("SELECT min(%1), max(%1) FROM %2").arg(quoteIdentifier(keyed.key), quoteIdentifier(keyed.table)));
    // An empty table has NULL as its lowest key, so there is no range to divide.
    if (!byKey || !bounds.next() || !bounds.value(0).isValid())
        return false;
    const qint64 low = bounds.value(0).toLongLong();
    const qint64 high = bounds.value(1).toLongLong();
    const int slices = int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    QList<SqlQuery> cuts;
    for (int i = 0; i < slices; ++i) {
        // Each slice starts where the one before it ends, because both come from the same formula.
        // Keys 1 to 1000 in 4 slices give 1-250, 250-500, 500-750 and 750-1001, each without its
        // end; the last ends at high + 1 so that the highest key is included.
        const qint64 from = low + qint64((long double)(high - low) * i / slices);
        const qint64 to = i + 1 == slices ? high + 1 : low + qint64((long double)(high - low) * (i + 1) / slices);
        cuts << SqlQuery(ranged, m_parameters + QVariantList{from, to});
    }
    // All parts are made before the scan starts. Each slice then adds to its own part, and the
    // vector does not grow and move under them.
    for (int i = 0; i < slices; ++i)
        parts.emplace_back(int(m_origins.size()), terms);
    scanInSlices(m_db->path(), cuts, [&parts](int slice, const ScanRow& row) { parts[size_t(slice)].add(row.handle()); });
    return true;
}

// Orders the keys here instead of in the engine. Whatever could make the result differ from the
// engine's order, such as a term that is no plain column or an unknown collation, returns false,
// and the caller lets the engine sort.
bool Dynaset::readSortedInMemory(const std::vector<std::pair<QString, bool>>& ordered, int unique)
{
    std::vector<SortTerm> terms;
    QStringList extras;
    for (const auto& [text, descending] : ordered) {
        std::optional<SliceOrder> column;
        for (size_t o = 0; o < m_origins.size() && !column; ++o)
            column = sliceOrder(text, descending, int(o));
        if (!column)
            return false;
        // Text must be compared by the collation declared for its column. NOCASE, RTRIM and BINARY
        // can be followed here; a collation of any other name gives up, since its rules are not
        // known.
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(m_db->handle(), nullptr, m_origins[size_t(column->origin)].table.toUtf8().constData(),
                                          column->column.toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                          nullptr) != SQLITE_OK || !collation)
            return false;
        SortTerm term;
        term.descending = descending;
        const QLatin1String name(collation);
        if (name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
            term.collation = SortTerm::Collation::NoCase;
        else if (name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0)
            term.collation = SortTerm::Collation::RTrim;
        else if (name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            return false;
        // The alias takes the number of the term about to be added, so this line must stay before
        // push_back: the first term is __order0, matching the names selected below.
        extras << text + QStringLiteral(" AS __order%1").arg(terms.size());
        terms.push_back(term);
    }
    const QString extra = extras.join(QStringLiteral(", "));
    try {
        // One transaction covers the search for missing partners, the choice of key ranges and the
        // read, so that all of them see the same state of the file.
        Transaction transaction(*m_db);
        std::optional<KeysetSource> keyset = keysetWithoutJoin(*m_db, extra);
        if (!keyset)
            keyset = keysetWithJoin(extra);
        // The engine need not sort: the rows are read in whatever order is cheapest.
        const QString source = keyset->source.left(trailingOrder().match(keyset->source).capturedStart());
        QStringList columns;
        for (size_t o = 0; o < m_origins.size(); ++o)
            columns << keyAlias(int(o));
        // Keys first, then the values to sort by: SortedKeysetPart is made with these two counts
        // and takes the row in this layout.
        for (size_t t = 0; t < terms.size(); ++t)
            columns << QStringLiteral("__order%1").arg(t);
        const QString select = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + source + QLatin1Char(')');
        const auto where = [&](const QStringList& conditions) {
            return conditions.isEmpty() ? select : select + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        };
        const QString text = where(keyset->conditions);
        std::vector<SortedKeysetPart> parts;
        const QString key = keyAlias(unique);
        // Ranges pay off when the whole table is read anyway. If the engine already narrows the
        // rows by an index, forcing it onto key ranges could make it read more.
        if (!readsWholeTable(text, m_origins[size_t(unique)].table) ||
            !readInKeyRanges(where(keyset->conditions + QStringList{key + QStringLiteral(" >= ?"), key + QStringLiteral(" < ?")}),
                             unique, terms.size(), parts)) {
            parts.clear();
            parts.emplace_back(int(m_origins.size()), terms.size());
            Statement rows(*m_db, text, m_parameters);
            while (rows.next())
                parts.front().add(rows.handle());
        }
        // The unique key breaks ties in the direction of the last term, exactly as the ordered
        // text does. m_keys is not touched until adoptKeys, so any failure up to there leaves the
        // constructor free to read the set the ordinary way.
        std::optional<KeyRows> sorted = sortKeysInMemory(parts, terms, unique, ordered.back().second);
        if (!sorted)
            return false;
        transaction.commit();
        adoptKeys(std::move(*sorted));
        return true;
    } catch (const SorviError&) {
        return false;
    }
}

std::optional<Dynaset::SliceOrder> Dynaset::sliceOrder(const QString& term, bool descending, int origin) const
{
    // The term must name a column of the keyed table as this set shows it, under its own name.
    QString name = term;
    name.remove(QLatin1Char('"'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const Origin& keyed = m_origins[size_t(origin)];
    // For Sightings, the term Sightings.Date gives Date, while Birds.Date is refused. A name
    // without a table is accepted as long as the loop below finds it among this origin's columns.
    if (dot >= 0 && name.left(dot).compare(keyed.table, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    name = name.mid(dot + 1);
    // Both names must agree. If the query shows one column under another's name, ORDER BY that
    // name means the shown column, and reading the table's own column of that name would give a
    // different order.
    for (int i = 0; i < keyed.columns.size(); ++i) {
        if (m_columns.at(keyed.columns.at(i)).compare(name, Qt::CaseInsensitive) == 0 &&
            keyed.columnNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return SliceOrder{term, name, descending, origin};
    }
    return std::nullopt;
}

// Swaps the single row shown at opening for the full keyset and returns that row's new position.
// take() waits for the reader and passes on its failure, in which case the keyset is read on this
// connection.
int Dynaset::completeRows()
{
    // Copied first, because adoptKeys replaces m_keys. The row is recognised by all its keys, not
    // by its place.
    std::vector<qint64> shown(m_keys.begin(), m_keys.begin() + qsizetype(m_origins.size()));
    KeyRows all;
    try {
        all = m_reader->take();
    } catch (const SorviError&) {
        // The connection of its own failed (no thread, a locked file): read here instead.
        m_reader.reset();
        all = readKeyset(*m_db);
    }
    m_reader.reset();
    adoptKeys(std::move(all));
    const size_t width = m_origins.size();
    // Searched from the end, since the row was the last one when it was read and is normally met
    // at the first step.
    for (int p = rowCount() - 1; p >= 0; --p) {
        if (std::equal(shown.begin(), shown.end(), m_keys.begin() + qsizetype(size_t(p) * width)))
            return p;
    }
    // Gone meanwhile (read again after a failure): it stays, as a row deleted elsewhere does.
    m_keys.insert(m_keys.end(), shown.begin(), shown.end());
    // m_ids is empty after adoptKeys, so this just raises m_nextId and the row's bookmark is its
    // position, like that of every other row.
    appendBookmark();
    return rowCount() - 1;
}

// Returns a reference into the cache, which the next call may clear, so a caller has to take its
// value at once, as read() does.
const QVariantList& Dynaset::row(int position) const
{
    if (!m_db->isOpen())
        throw SorviError(ErrNotOpen);
    // Any write on the connection (every window shares it) may change what a row shows.
    const qint64 changes = sqlite3_total_changes64(m_db->handle());
    // A changed counter drops the whole cache, since there is no telling which rows a write
    // affected. Passing 4096 rows drops it as well, which bounds the memory used while a grid
    // scrolls.
    if (changes != m_cacheChanges || m_cache.size() > 4096) {
        m_cache.clear();
        m_cacheChanges = changes;
    }
    if (auto found = m_cache.constFind(position); found != m_cache.constEnd())
        return *found;

    // All values start out empty. Columns of a table without a key here, or whose row no longer
    // exists, simply stay that way.
    QVariantList values(m_columns.size());
    bool expressions = false;
    for (size_t o = 0; o < m_origins.size(); ++o) {
        const qint64 k = key(position, int(o));
        auto& origin = const_cast<Origin&>(m_origins[o]);
        if (k == NullKey)
            continue;
        // Prepared at the first use and kept, as it runs again for each row. It selects the
        // columns in the order of columnNames, so its result i belongs to columns[i]. The
        // const_cast is there because reading is const while this statement is made late.
        if (!origin.reader) {
            QStringList columns;
            for (const QString& c : origin.columnNames)
                columns << quoteIdentifier(c);
            origin.reader = std::make_unique<Statement>(
                *m_db, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                           quoteIdentifier(origin.table) + QStringLiteral(" WHERE ") + quoteIdentifier(origin.key) + QStringLiteral(" = ?"));
        }
        origin.reader->bind({k});
        if (origin.reader->next()) {
            for (int i = 0; i < origin.columns.size(); ++i)
                values[origin.columns.at(i)] = origin.reader->value(i);
        }
        // A statement left on its row keeps a read open, which blocks dropping a table.
        origin.reader->reset();
    }
    for (int origin : m_columnOrigin)
        expressions = expressions || origin < 0;
    // Expressions can be computed just by the query itself, so it is run again for this one row.
    // All keys are compared with IS and not with =, so that a NULL key finds its row too.
    if (expressions) {
        QStringList where;
        QVariantList parameters = m_parameters;
        for (size_t o = 0; o < m_origins.size(); ++o) {
            where << keyAlias(int(o)) + QStringLiteral(" IS ?");
            const qint64 k = key(position, int(o));
            parameters << (k == NullKey ? QVariant() : QVariant(k));
        }
        Statement read(*m_db, QStringLiteral("SELECT * FROM (") + m_injected + QStringLiteral(") WHERE ") + where.join(QStringLiteral(" AND ")),
                       parameters);
        if (read.next()) {
            // The injected keys stand before the query's own columns: with two origins, column 3
            // of the set is column 5 of this result.
            const int offset = int(m_origins.size());
            for (int i = 0; i < m_columns.size(); ++i) {
                if (m_columnOrigin.at(i) < 0)
                    values[i] = read.value(offset + i);
            }
        }
    }
    return *m_cache.insert(position, values);
}

QVariant Dynaset::read(int position, int index) const
{
    return row(position).at(index);
}

// Finds a row again by the key of the table just written and takes over the keys of all tables. If
// Bird_ID of a sighting went from 3 to 5, the key for Birds becomes 5 and the next read shows the
// other bird. When neither query finds the row, its old keys remain.
void Dynaset::readKeys(int position, int knownOrigin, qint64 knownKey)
{
    QStringList aliases;
    for (size_t o = 0; o < m_origins.size(); ++o)
        aliases << keyAlias(int(o));
    const auto read = [&](const QString& source, QVariantList parameters) {
        // Bound last because its placeholder stands in the outer WHERE, after those of the source
        // text.
        parameters << knownKey;
        Statement keys(*m_db,
                       QStringLiteral("SELECT ") + aliases.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + source +
                           QStringLiteral(") WHERE ") + keyAlias(knownOrigin) + QStringLiteral(" = ?"),
                       parameters);
        if (!keys.next())
            return false;
        for (size_t o = 0; o < m_origins.size(); ++o) {
            const QVariant v = keys.value(int(o));
            key(position, int(o)) = v.isValid() ? v.toLongLong() : NullKey;
        }
        return true;
    };
    // A row written out of the source's condition (a bird the filter does not take) stays
    // in the set; its joined rows are then found without that condition.
    if (!read(m_injected, m_parameters)) {
        if (const auto unfiltered = withoutWhereClause(m_injected, m_parameters))
            read(unfiltered->text, unfiltered->parameters);
    }
    // The cached values were read by the old keys, so this position must be read anew.
    m_cache.remove(position);
}

// Issues one UPDATE for each table that has changed columns, all in one transaction. A conflict in
// the second table therefore also takes back what was written to the first.
void Dynaset::write(int position, const QVariantList& buffer, const QList<bool>& changed, const QVariantList& original)
{
    Transaction transaction(*m_db);
    int written = -1;
    // The new keys are kept aside until the commit, so that an exception on the way leaves m_keys
    // pointing at the rows that still exist.
    std::vector<qint64> newKeys(m_origins.size());
    for (size_t o = 0; o < m_origins.size(); ++o) {
        const Origin& origin = m_origins[o];
        const qint64 oldKey = key(position, int(o));
        QStringList assignments, unchanged;
        QVariantList values, expected;
        newKeys[o] = oldKey;
        for (int i = 0; i < origin.columns.size(); ++i) {
            const int column = origin.columns.at(i);
            if (!changed.at(column))
                continue;
            const QString name = quoteIdentifier(origin.columnNames.at(i));
            assignments << name + QStringLiteral(" = ?");
            values << buffer.at(column);
            // Binary, not the column's NOCASE: a change of letter case by another program counts.
            unchanged << name + QStringLiteral(" IS ? COLLATE BINARY");
            expected << original.at(column);
            // The user may edit the key itself. The UPDATE still finds the row by its old key, and
            // from then on it is addressed by the new one.
            if (origin.columnNames.at(i).compare(origin.key, Qt::CaseInsensitive) == 0)
                newKeys[o] = buffer.at(column).toLongLong();
        }
        if (assignments.isEmpty())
            continue;
        // The row has no partner in this table, as in an outer join, so there is nothing a changed
        // column could be written to.
        if (oldKey == NullKey)
            throw SorviError(ErrNoCurrentRecord, QStringLiteral("No current record in %1.").arg(origin.table));
        // The order follows the placeholders: new values, then the key, then the expected old
        // values. IS in the conditions lets an expected NULL match a stored NULL, which = would
        // not.
        values << oldKey << expected;
        const int rows = Statement(*m_db, QStringLiteral("UPDATE ") + quoteIdentifier(origin.table) + QStringLiteral(" SET ") +
                                              assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                                              quoteIdentifier(origin.key) + QStringLiteral(" = ? AND ") +
                                              unchanged.join(QStringLiteral(" AND ")),
                                   values)
                             .run();
        // No row matched, so it is gone or one of the changed columns holds something else by now.
        // The cached row is dropped, so that the next read shows what is stored.
        if (rows == 0) {
            transaction.rollback();
            m_cache.remove(position);
            throw changedBehindUs(origin, oldKey);
        }
        if (written < 0)
            written = int(o);
    }
    transaction.commit();
    // The keys must be in place before readKeys, which looks the row up by the new key of the
    // first table written. If no table was written there is nothing to look up again.
    for (size_t o = 0; o < m_origins.size(); ++o)
        key(position, int(o)) = newKeys[o];
    if (written >= 0)
        readKeys(position, written, newKeys[size_t(written)]);
}

// Tells apart the two reasons an UPDATE found no row by asking for the key alone: if it is still
// there, the contents changed. Both cases carry the same error number and differ just in the text.
SorviError Dynaset::changedBehindUs(const Origin& origin, qint64 key) const
{
    Statement find(*m_db, QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(origin.table) + QStringLiteral(" WHERE ") +
                              quoteIdentifier(origin.key) + QStringLiteral(" = ?"),
                   {key});
    if (!find.next())
        return SorviError(ErrDataChanged, QStringLiteral("The record has been deleted by another program since it was read; nothing was saved."));
    return SorviError(ErrDataChanged, QStringLiteral("The record has been changed by another program since it was read; nothing was saved."));
}

// Inserts one row into each table that has columns set, and then appends the new keys at the end
// of the keyset whatever the set's order is. Keys of joined tables that got no row of their own
// start as NullKey and are filled in by readKeys.
int Dynaset::insert(const QVariantList& buffer, const QList<bool>& changed)
{
    const int origins = int(m_origins.size());
    std::vector<qint64> keys(origins, NullKey);
    int first = -1;
    Transaction transaction(*m_db);
    for (int o = 0; o < origins; ++o) {
        const Origin& origin = m_origins[o];
        QStringList columns, marks;
        QVariantList values;
        for (int i = 0; i < origin.columns.size(); ++i) {
            const int column = origin.columns.at(i);
            if (!changed.at(column))
                continue;
            columns << quoteIdentifier(origin.columnNames.at(i));
            marks << QStringLiteral("?");
            values << buffer.at(column);
            if (origin.columnNames.at(i).compare(origin.key, Qt::CaseInsensitive) == 0)
                keys[o] = buffer.at(column).toLongLong();
        }
        if (columns.isEmpty())
            continue;
        Statement(*m_db, QStringLiteral("INSERT INTO ") + quoteIdentifier(origin.table) + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                  values)
            .run();
        // The row id must be fetched before the next table's INSERT, which would replace it. A key
        // given in the buffer takes precedence.
        if (keys[o] == NullKey)
            keys[o] = sqlite3_last_insert_rowid(m_db->handle());
        if (first < 0)
            first = o;
    }
    // Nothing was set, so a row of defaults goes into the main table; an INSERT with an empty
    // column list is not valid SQL.
    if (first < 0) {
        first = mainOrigin();
        Statement(*m_db, QStringLiteral("INSERT INTO ") + quoteIdentifier(m_origins[first].table) + QStringLiteral(" DEFAULT VALUES")).run();
        keys[first] = sqlite3_last_insert_rowid(m_db->handle());
    }
    transaction.commit();
    m_keys.insert(m_keys.end(), keys.begin(), keys.end());
    appendBookmark();
    const int position = rowCount() - 1;
    readKeys(position, first, keys[first]);
    return position;
}

int Dynaset::mainOrigin() const
{
    // Rows are deleted from the table most of the columns come from: a sighting, not its bird.
    int best = 0;
    for (size_t o = 0; o < m_origins.size(); ++o) {
        // With >= a tie goes to the later table: two tables with three columns each give the
        // second one. insert(), remove() and findRow() all depend on this same choice.
        if (m_origins[o].columns.size() >= m_origins[best].columns.size())
            best = int(o);
    }
    return best;
}

// Deletes from the main table alone; rows of the joined tables stay. The key arrays are shortened
// after the commit, so a refused DELETE keeps the row in the set.
void Dynaset::remove(int position)
{
    const int origin = mainOrigin();
    const qint64 k = key(position, origin);
    if (k == NullKey)
        throw SorviError(ErrNoCurrentRecord);
    Transaction transaction(*m_db);
    Statement(*m_db, QStringLiteral("DELETE FROM ") + quoteIdentifier(m_origins[origin].table) + QStringLiteral(" WHERE ") +
                         quoteIdentifier(m_origins[origin].key) + QStringLiteral(" = ?"),
              {k})
        .run();
    transaction.commit();
    // Up to now bookmarks equalled positions, and this has to be written down before the first row
    // goes. Of 5 rows, removing position 2 leaves the ids 0, 1, 3, 4, so that bookmark 3 still
    // finds its row, now at position 2.
    if (m_ids.empty()) {
        m_ids.resize(size_t(rowCount()));
        std::iota(m_ids.begin(), m_ids.end(), Bookmark(0));
    }
    const auto width = m_origins.size();
    // A row takes 'width' neighbouring entries: with two origins, position 3 is entries 6 and 7.
    // m_ids has one entry per row and must be cut at the same position.
    m_keys.erase(m_keys.begin() + qsizetype(position * width), m_keys.begin() + qsizetype((position + 1) * width));
    m_ids.erase(m_ids.begin() + position);
    // All rows after the deleted one moved down by one, so cached values would be shown for the
    // wrong positions.
    m_cache.clear();
}

// Lets the engine decide which rows match and then walks the keyset from 'from' to find the first
// of them. The result thus follows the set's own order, added rows at the end included. The query
// runs again at each call.
int Dynaset::findRow(const Condition& condition, int from) const
{
    const int index = columnIndex(condition.column);
    if (index < 0)
        throw SorviError(ErrItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(condition.column));
    QVariant value = condition.value;
    // Like is handled before the date test, so a pattern such as *2024* can be used on a DATE
    // column without having to read as a date.
    if (condition.op == CompareOp::Like) {
        value = likePattern(value.toString());
    } else if (isDateType(m_declaredTypes.at(index)) && value.typeId() != QMetaType::QDate) {
        const auto date = parseDateText(value.toString());
        if (!date)
            throw SorviError(ErrDataTypeMismatch);
        value = *date;
    }
    const int main = mainOrigin();
    QVariantList parameters = m_parameters;
    parameters << value;
    // Which rows match, in any order: kept in order, the engine would walk the order's
    // index and look up every row for the condition's column.
    const auto order = trailingOrder().match(m_injected);
    const QString unordered = order.hasMatch() ? m_injected.left(order.capturedStart()) : m_injected;
    Statement matches(*m_db,
                      QStringLiteral("SELECT ") + keyAlias(main) + QStringLiteral(" FROM (") + unordered + QStringLiteral(") WHERE ") +
                          quoteIdentifier(m_columns.at(index)) + sqlOperator(condition.op),
                      parameters);
    // Holds keys of the main table, which is why the walk below compares the key of that same
    // origin.
    QSet<qint64> found;
    while (matches.next())
        found.insert(sqlite3_column_int64(matches.handle(), 0));
    for (int p = qMax(from, 0); p < rowCount(); ++p) {
        if (found.contains(key(p, main)))
            return p;
    }
    return -1;
}

Bookmark Dynaset::bookmarkAt(int position) const
{
    return m_ids.empty() ? Bookmark(position) : m_ids.at(size_t(position));
}

// Has to follow each row appended to m_keys. While m_ids is empty the position serves as the
// bookmark, and just the counter moves, so that it is right when remove() fills m_ids later.
void Dynaset::appendBookmark()
{
    if (!m_ids.empty())
        m_ids.push_back(m_nextId);
    ++m_nextId;
}

int Dynaset::positionOf(Bookmark bookmark) const
{
    if (m_ids.empty())
        return bookmark >= 0 && bookmark < rowCount() ? int(bookmark) : -1;
    // The last answer is tried first. It is checked against both the row count and the id, so a
    // delete that shifted the rows needs no reset of m_lastFound.
    if (m_lastFound < rowCount() && m_ids[size_t(m_lastFound)] == bookmark)
        return m_lastFound;
    // Bookmarks only grow along the keyset, so a binary search finds them.
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), bookmark);
    // The search stops at the first id not below the one asked for. Among 0, 1, 3, 4, bookmark 2
    // stops at 3, which differs, so the deleted row is reported as not found.
    if (it == m_ids.end() || *it != bookmark)
        return -1;
    m_lastFound = int(it - m_ids.begin());
    return m_lastFound;
}

// Turns input into what the column should store, or throws. Blank text becomes NULL in date and
// numeric columns but stays as it is in a text column, where an empty string is a value of its
// own.
QVariant Dynaset::convertForColumn(int index, const QVariant& value) const
{
    const QString declared = m_declaredTypes.at(index);
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool text = value.typeId() == QMetaType::QString;
    if (isDateType(declared)) {
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (text && value.toString().trimmed().isEmpty())
            return QVariant();
        const auto date = parseDateText(value.toString());
        if (!date)
            throw SorviError(ErrDataTypeMismatch, QStringLiteral("Data type mismatch: '%1' is not a date.").arg(value.toString()));
        return *date;
    }
    if (isNumericType(declared) && text) {
        const QString trimmed = value.toString().trimmed();
        if (trimmed.isEmpty())
            return QVariant();
        bool ok = false;
        // Whole numbers are tried first, so that "42" is stored as an integer and long ones keep
        // all their digits. "4.5" fails here and is read as a real number next.
        const qlonglong whole = trimmed.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = trimmed.toDouble(&ok);
        if (ok && std::isfinite(real))   // "nan" would be stored as NULL
            return real;
        throw SorviError(ErrConversion, QStringLiteral("Data type conversion error: '%1' is not a number.").arg(trimmed));
    }
    return value;
}

/*
 * Runs SQLite statements and converts values between QVariant and SQLite's storage classes. A
 * Statement prepares its text once, then is bound, stepped with next() and read by column; errors
 * from preparing and stepping go through the Database's raise(). ColumnValues stores a long read
 * by column: appendRow() puts each value in a column's list, or finds it there, and records its
 * index for the row. A read made in parts is put together by joined(), and finishReading() drops
 * the lookup tables once the last row is in.
 */
#include "statement.h"

#include "database.h"
#include "datetext.h"
#include "errors.h"

#include <sqlite3.h>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>

namespace {

// Fewer rows than this join as fast on one thread.
constexpr size_t kJoinedOnThreads = 50000;

} // namespace

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QByteArray text = isoDate(value.toDate()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because the local buffer
        // is gone when this function returns. The same holds for the blob and text cases below.
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        const QString value = QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
        const char* declared = sqlite3_column_decltype(stmt, index);
        // SQLite has no date storage class, so the declared type decides. An expression has none
        // (null), and text that is no valid date, such as "2024-02-30", stays a string.
        if (declared && qstricmp(declared, "DATE") == 0) {
            const QDate date = QDate::fromString(value, Qt::ISODate);
            if (date.isValid())
                return QVariant(date);
        }
        return QVariant(value);
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, index)));
    }
    default:
        return QVariant();
    }
}

void Statement::Finalize::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

Statement::Statement(Database& db, const QString& sql, const QVariantList& parameters)
    : m_db(db)
{
    if (!db.isOpen())
        throw SorviError(ErrNotOpen);
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &prepared, &tail);
    m_stmt.reset(prepared);
    if (rc != SQLITE_OK)
        db.raise(rc);
    // SQLite reports success but gives no statement when the text is empty or only a comment.
    if (!m_stmt)
        throw SorviError(ErrSyntax, QStringLiteral("The statement is empty."));
    // One statement only: text after it would otherwise be silently ignored.
    const QByteArray rest = QByteArray(tail).trimmed();
    if (!rest.isEmpty() && rest != ";")
        throw SorviError(ErrSyntax, QStringLiteral("Only one statement can be run at a time."));
    if (!parameters.isEmpty())
        bind(parameters);
}

// Values beyond the expected count are ignored; too few throw, with the number still missing:
// three expected and one given reports 2. By then the old bindings are already cleared, so the
// statement has only NULLs until the next successful bind().
void Statement::bind(const QVariantList& parameters)
{
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
    const int expected = sqlite3_bind_parameter_count(m_stmt.get());
    if (parameters.size() < expected)
        throw SorviError(ErrTooFewParameters,
                         QStringLiteral("Too few parameters. Expected %1.").arg(expected - parameters.size()));
    for (int i = 0; i < expected; ++i)
        bindValue(m_stmt.get(), i + 1, parameters.at(i));
}

void Statement::rebind(int index, const QVariant& value)
{
    // SQLite refuses to bind to a statement that is in the middle of a run, so the reset comes
    // first. It leaves the bindings alone, which is what keeps the other values.
    sqlite3_reset(m_stmt.get());
    bindValue(m_stmt.get(), index, value);
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset ends the failed run before the error leaves this method, so that the statement
    // does not keep its read open. The code to report was taken from the step beforehand.
    sqlite3_reset(m_stmt.get());
    m_db.raise(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt.get());
}

int Statement::run()
{
    while (next()) {
    }
    // The count belongs to the connection and comes from its latest INSERT, UPDATE or DELETE;
    // other statements leave it as it was.
    return sqlite3_changes(m_db.handle());
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt.get());
}

QString Statement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), index));
}

QVariant Statement::value(int index) const
{
    return columnValue(m_stmt.get(), index);
}

int ColumnValues::Column::add(QVariant value)
{
    values.append(std::move(value));
    return int(values.size()) - 1;
}

namespace {
// Texts and integers are counted apart, so one column can share up to this many of each. The limit
// bounds the lookup tables where nearly every row has a new value.
constexpr qsizetype MaxShared = 20000;
}

// Keeps a copy of the text's bytes, because SQLite's own buffer does not outlive the next step and
// the hash holds only views. Blocks are never resized, so these views stay valid while more are
// added. A text that does not fit opens a new block, and one of 70,000 bytes gets a block of just
// that size.
void ColumnValues::Column::share(QByteArrayView text, int index)
{
    constexpr size_t BlockSize = 64 * 1024;
    if (seen.size() >= MaxShared)
        return;
    const size_t bytes = size_t(text.size());
    if (blocks.empty() || blockUsed + bytes > blockSize) {
        blockSize = std::max(BlockSize, bytes);
        blocks.emplace_back(new char[blockSize]);
        blockUsed = 0;
    }
    char* kept = blocks.back().get() + blockUsed;
    std::memcpy(kept, text.data(), bytes);
    blockUsed += bytes;
    seen.insert(QByteArrayView(kept, text.size()), index);
    lastIndex = index;
    lastText = QByteArrayView(kept, text.size());
}

// Tries the row before's text first, then the hash, and converts to a QVariant only when both
// miss. The comparison is on the raw UTF-8 bytes, so texts that differ in case are different
// values.
int ColumnValues::Column::text(sqlite3_stmt* stmt, int c)
{
    const QByteArrayView text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
    if (lastIndex >= 0 && lastText.data() && text == lastText)
        return lastIndex;
    if (auto known = seen.constFind(text); known != seen.constEnd()) {
        lastIndex = *known;
        lastText = known.key();
        return lastIndex;
    }
    // Cleared first because share() returns without setting it once the limit is reached.
    lastIndex = -1;
    const int index = add(columnValue(stmt, c));
    share(text, index);
    return index;
}

// Works as text() does, with lastText left null to show that the last shared value was a number.
// Without that test an integer could match a stale lastNumber and return the index of a text.
int ColumnValues::Column::number(qint64 value)
{
    if (lastIndex >= 0 && !lastText.data() && value == lastNumber)
        return lastIndex;
    auto known = seenNumbers.constFind(value);
    int index;
    if (known != seenNumbers.constEnd()) {
        index = *known;
    } else {
        index = add(QVariant(qlonglong(value)));
        if (seenNumbers.size() >= MaxShared) {
            // This value is in the list but not in the table, so the next row must not take it for
            // a shared one.
            lastIndex = -1;
            return index;
        }
        seenNumbers.insert(value, index);
    }
    lastIndex = index;
    lastText = QByteArrayView();
    lastNumber = value;
    return index;
}

void ColumnValues::appendRow(sqlite3_stmt* stmt)
{
    if (m_columns.empty())
        m_columns.resize(size_t(sqlite3_column_count(stmt)));
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        const int c = int(i);
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_TEXT:
            column.rowValue.push_back(column.text(stmt, c));
            break;
        case SQLITE_INTEGER:
            column.rowValue.push_back(column.number(sqlite3_column_int64(stmt, c)));
            break;
        default:
            // Reals, blobs and NULLs are not shared: each row adds a value of its own.
            column.lastIndex = -1;
            column.rowValue.push_back(column.add(columnValue(stmt, c)));
        }
    }
    ++m_rows;
}

// Indexes are moved up by the number of values already joined: if the first part left 3 values in
// a column, index 0 of the second part becomes 3. The parts are emptied on the way.
ColumnValues ColumnValues::joined(std::vector<ColumnValues>&& parts, int columns)
{
    ColumnValues all(columns);
    size_t rows = 0;
    for (const ColumnValues& part : parts)
        rows += size_t(part.m_rows);
    // Touches column i alone, both in the result and in each part, so different columns can be
    // joined at the same time without a lock.
    const auto joinColumn = [&](size_t i) {
        Column& column = all.m_columns[i];
        qsizetype values = 0;
        for (const ColumnValues& part : parts)
            values += part.m_rows > 0 ? part.m_columns[i].values.size() : 0;
        column.values.reserve(values);
        column.rowValue.reserve(rows);
        for (ColumnValues& part : parts) {
            // A part that read no rows may have no columns at all, so its m_columns must not be
            // indexed.
            if (part.m_rows == 0)
                continue;
            Column& theirs = part.m_columns[i];
            const int offset = int(column.values.size());
            for (QVariant& value : theirs.values)
                column.values.append(std::move(value));
            for (const int v : theirs.rowValue)
                column.rowValue.push_back(v + offset);
            // Freed here, so that this work too is spread over the threads.
            theirs = Column();
        }
    };
    // The columns on threads of their own: a long report's moves and frees add up.
    std::vector<std::thread> threads;
    if (rows >= kJoinedOnThreads) {
        try {
            for (size_t i = 1; i < all.m_columns.size(); ++i)
                threads.emplace_back(joinColumn, i);
        } catch (const std::system_error&) {
            // The columns left join on this thread.
        }
    }
    // Thread k took column k + 1, so this starts at the first column without one. If the third of
    // four threads could not start, columns 1 and 2 are running and 3 and 4 are joined here; with
    // no threads, it starts at 1. Column 0 is left to this thread in every case.
    for (size_t i = threads.size() + 1; i < all.m_columns.size(); ++i)
        joinColumn(i);
    if (!all.m_columns.empty())
        joinColumn(0);
    // The threads write into all and parts, so they must end before either is touched again.
    for (std::thread& t : threads)
        t.join();
    all.m_rows = int(rows);
    parts.clear();
    return all;
}

// Only the row indexes move; the values stay where they are, so distinctValues() is unchanged.
// With rows {2, 0, 1} the new first row is the old third.
void ColumnValues::reorder(const std::vector<int>& rows)
{
    for (Column& column : m_columns) {
        std::vector<int> moved(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            moved[i] = column.rowValue[size_t(rows[i])];
        column.rowValue = std::move(moved);
    }
}

// The hash keys point into the blocks, so both go together, and lastIndex is reset because
// lastText pointed there too. The QVariants own their data and are not affected.
void ColumnValues::finishReading()
{
    for (Column& column : m_columns) {
        column.seen = {};
        column.seenNumbers = {};
        column.blocks.clear();
        column.lastIndex = -1;
    }
}

// SQLite gives a null pointer for an expression, which fromUtf8() turns into an empty string.
QString Statement::originTable(int index) const
{
    return QString::fromUtf8(sqlite3_column_table_name(m_stmt.get(), index));
}

QString Statement::originColumn(int index) const
{
    return QString::fromUtf8(sqlite3_column_origin_name(m_stmt.get(), index));
}

QString Statement::declaredType(int index) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt.get(), index));
}

#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3_stmt;
class Database;

// A prepared statement, finalised on destruction: the streaming read that reports,
// tools and bulk work use. Values convert as for record sets: NULL -> invalid QVariant,
// integers -> qlonglong, reals -> double, text -> QString, and a column declared DATE
// holding ISO text -> QDate. Failures are thrown as SorviError.
class Statement {
public:
    // parameters: one value per "?", or none to bind() later (unbound values are NULL).
    Statement(Database& db, const QString& sql, const QVariantList& parameters = {});
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds values to ?1, ?2 ... and resets the statement so it can run again.
    void bind(const QVariantList& parameters);
    // Resets the statement and binds value to ?index alone: the others keep their values.
    // For a statement run many times with one value changing.
    void rebind(int index, const QVariant& value);
    // Steps to the next row; false at the end. A statement without rows runs to the end.
    bool next();
    // Ends the current run, so the statement holds no read open on its tables.
    void reset();
    // Runs to the end (for statements without rows); returns the rows changed.
    int run();

    int columnCount() const;
    QString columnName(int index) const;
    QVariant value(int index) const;
    // Where a result column comes from; empty for expressions.
    QString originTable(int index) const;
    QString originColumn(int index) const;
    QString declaredType(int index) const;

    sqlite3_stmt* handle() const { return m_stmt.get(); }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* stmt) const;
    };

    Database& m_db;
    // Owned from the moment it is prepared, so a constructor that throws later frees it.
    std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
};

// The rows of a long read kept by column: a value per row, read as Statement::value()
// reads it, but a text or integer met before in the same column is the value made then,
// so a read that repeats its names, places, dates and keys converts each once and keeps
// one copy. A column's first 20,000 distinct texts and integers are shared; later ones
// are kept as they come.
class ColumnValues {
public:
    explicit ColumnValues(int columns = 0) : m_columns(size_t(columns)) {}
    // Appends the current row of a statement; with no column count given, the first row's.
    void appendRow(sqlite3_stmt* stmt);
    // The rows of a read made in parts, one part after the other, each with columns
    // columns: each part's texts stay as they are (a text met in two is kept twice).
    static ColumnValues joined(std::vector<ColumnValues>&& parts, int columns);
    // Frees what reading needs to find the texts met before, once no more rows come.
    void finishReading();
    // Puts the rows in a new order: row i becomes the one that was rows[i], rows holding
    // each row once.
    void reorder(const std::vector<int>& rows);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const QVariant& value(int row, int column) const
    {
        const Column& c = m_columns[size_t(column)];
        return c.values.at(c.rowValue[size_t(row)]);
    }
    // A column's values, each shared one once (in each part): every one is some row's.
    const QList<QVariant>& distinctValues(int column) const { return m_columns[size_t(column)].values; }
    // Which of distinctValues(column) row holds.
    int valueIndex(int row, int column) const { return m_columns[size_t(column)].rowValue[size_t(row)]; }

private:
    struct Column {
        QList<QVariant> values;
        std::vector<int> rowValue;
        // Shared texts by their UTF-8, to their index. The bytes are kept in blocks, so
        // that reading and freeing a column's texts costs little.
        QHash<QByteArrayView, int> seen;
        QHash<qint64, int> seenNumbers;
        std::vector<std::unique_ptr<char[]>> blocks;
        size_t blockUsed = 0;
        size_t blockSize = 0;
        // The row before's shared text or integer: rows in order often repeat it, which
        // is found without hashing. lastIndex -1: none.
        int lastIndex = -1;
        QByteArrayView lastText;
        qint64 lastNumber = 0;

        Column() = default;
        // A copy has the values; it shares no more texts.
        Column(const Column& other) : values(other.values), rowValue(other.rowValue) {}
        Column& operator=(const Column& other)
        {
            *this = Column(other);
            return *this;
        }
        Column(Column&&) = default;
        Column& operator=(Column&&) = default;
        int add(QVariant value);
        void share(QByteArrayView text, int index);
        int text(sqlite3_stmt* stmt, int c);
        int number(qint64 value);
    };
    std::vector<Column> m_columns;
    int m_rows = 0;
};

// Binds one QVariant to parameter index (1-based) the way every statement does:
// QDate -> ISO text, bool -> 0/1, strings as UTF-8.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// Reads one column the way every statement does (see Statement).
QVariant columnValue(sqlite3_stmt* stmt, int index);

#pragma once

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
// reads it, but a text met before in the same column is the value made then, so a read
// that repeats its names, places and dates converts each once and keeps one copy. A
// column's first 20,000 distinct texts are shared; later ones are kept as they come.
class ColumnValues {
public:
    explicit ColumnValues(int columns = 0) : m_columns(columns) {}
    // Appends the current row of a statement; with no column count given, the first row's.
    void appendRow(sqlite3_stmt* stmt);
    // Appends the rows of other after these, sharing the texts the two have in common.
    void appendRows(ColumnValues&& other);
    // Frees what reading needs to find the texts met before, once no more rows come.
    void finishReading();

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const QVariant& value(int row, int column) const
    {
        const Column& c = m_columns.at(column);
        return c.values.at(c.rowValue[size_t(row)]);
    }
    // A column's values, each shared one once: every one is the value of some row.
    const QList<QVariant>& distinctValues(int column) const { return m_columns.at(column).values; }
    // Which of distinctValues(column) row holds.
    int valueIndex(int row, int column) const { return m_columns.at(column).rowValue[size_t(row)]; }

private:
    struct Column {
        QList<QVariant> values;
        std::vector<int> rowValue;
        QHash<QByteArray, int> seen;   // shared texts by their UTF-8, to their index
        int add(QVariant value, const QByteArray* text);
    };
    QList<Column> m_columns;
    int m_rows = 0;
};

// Binds one QVariant to parameter index (1-based) the way every statement does:
// QDate -> ISO text, bool -> 0/1, strings as UTF-8.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// Reads one column the way every statement does (see Statement).
QVariant columnValue(sqlite3_stmt* stmt, int index);

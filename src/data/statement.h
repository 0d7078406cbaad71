#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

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

// Reads values as Statement::value() does, but a text met before in the same column comes
// back as the value made then: a long read that repeats its names, places and dates
// converts each once and keeps one copy. A column's first 20,000 distinct texts are kept.
class SharedValues {
public:
    QVariant value(const Statement& statement, int index);

private:
    QList<QHash<QByteArray, QVariant>> m_seen;   // per column, by UTF-8 text
};

// Binds one QVariant to parameter index (1-based) the way every statement does:
// QDate -> ISO text, bool -> 0/1, strings as UTF-8.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// Reads one column the way every statement does (see Statement).
QVariant columnValue(sqlite3_stmt* stmt, int index);

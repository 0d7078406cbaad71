#pragma once

#include "sqlquery.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
class RecordSet;

enum class RecordSetKind { Snapshot, Dynaset };

// ReadOnly: for a file another Sorvi has open, or a command that only reads. Every write
// on such a connection fails with 3027; the file is never locked for writing.
enum class OpenMode { ReadWrite, ReadOnly };

// One open database file. Every window, bound view and report on the same file shares
// one connection (open() hands back the open one), so they never lock each other out.
// All failures are thrown as SorviError.
class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens path read/write (or read-only), shared: while the file is open in this
    // process, every open of it returns that connection, whatever mode it was opened in.
    // The file name part matches without regard to case ("master.mdb" finds
    // "Master.mdb"). Never creates a file. Throws: 3024 missing, 3027 read-only (ReadWrite
    // only), 3045 locked by another program, 3343 not a database (an Access file is
    // named as such), 3049 damaged.
    static std::shared_ptr<Database> open(const QString& path, OpenMode mode = OpenMode::ReadWrite);
    // A read-only connection of its own to path (an open file's canonical path), shared
    // with no one: for a read on another thread, which then is its only user.
    static std::unique_ptr<Database> openReader(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    // Closes the connection; record sets still open on it fail with 3420 from then on.
    void close();

    // source: a table name, a saved query (view) name or query text. The first row is
    // current. A dynaset over several tables writes each column to its origin table by
    // that table's key; see RecordSet.
    std::unique_ptr<RecordSet> openRecordSet(const QString& source, RecordSetKind kind,
                                             const QVariantList& parameters = {});
    std::unique_ptr<RecordSet> openRecordSet(const SqlQuery& query, RecordSetKind kind);

    // Runs one update statement inside a savepoint: if it fails, nothing it did stays.
    // Returns the number of rows changed.
    int execute(const QString& statement, const QVariantList& parameters = {});

    // A region code as a column identifier: accepted only if it is a plain identifier and
    // an existing column of table (for RegionData: not Bird_ID, Name, SortOrder or Mark);
    // returns it quoted. Throws 3125 otherwise.
    QString checkedColumn(const QString& table, const QString& column);
    // Column names of a table or view, as declared.
    QStringList columnNames(const QString& table);
    bool hasTable(const QString& tableOrView);

    sqlite3* handle() const;

    // For a read of this file on a connection of its own (another thread), held until
    // that read's transaction ends: meanwhile a write on this connection waits for the
    // read instead of failing as locked after the usual two seconds. whenWriteWaits is
    // called on this connection's thread each time a write starts to wait while the read
    // is held (to show why nothing moves); it must not use this connection.
    std::shared_ptr<void> readBehind(std::function<void()> whenWriteWaits = {});

    // Throws the SorviError that matches an SQLite result code and this connection's text.
    [[noreturn]] void raise(int sqliteCode) const;

private:
    explicit Database(const QString& path);
    static int waitWhileBusy(void* database, int attempts);
    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    bool m_shared = true;
    struct ReadsBehind;
    std::shared_ptr<ReadsBehind> m_readsBehind;
    int m_busySince = 0;   // the attempt from which the two seconds count
    bool m_waitShown = false;   // this wait's whenWriteWaits are called
};

// A transaction as a savepoint: nested ones are allowed. Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    void rollback();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    QString m_name;
    bool m_open = true;
};

/*
 * Opens SQLite files, shares one connection per file, and turns engine errors into SorviError.
 * Database::open() goes from the registry through the header check to the engine and lists the
 * connection once all checks pass; openReader() makes a private read-only one beside it. Record
 * sets and statements run on these connections, and Transaction groups changes with savepoints.
 * While a write meets a lock, waitWhileBusy() decides how long to wait, going by the reads
 * announced through readBehind().
 */
#include "database.h"

#include "engine.h"
#include "errors.h"
#include "recordset_p.h"
#include "sqltext.h"
#include "statement.h"
#include "textfold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <sqlite3.h>

namespace {

// Open connections by canonical path, so every user of a file shares one.
QHash<QString, std::weak_ptr<Database>>& openDatabases()
{
    // Weak pointers, so the registry does not keep a file open after its last user has gone. The
    // hash has no lock: shared connections must be opened and closed on one thread.
    static QHash<QString, std::weak_ptr<Database>> databases;
    return databases;
}

// The file, its name matched without regard to case within its folder.
QString resolveFile(const QString& path)
{
    const QFileInfo info(path);
    // The canonical path is the registry's key, so a symbolic link and its target share a
    // connection.
    if (info.exists())
        return info.canonicalFilePath();
    const QDir dir = info.absoluteDir();
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        // "master.mdb" finds "Master.mdb"; the folder part must be spelled exactly.
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QFileInfo(dir.filePath(entry)).canonicalFilePath();
    }
    return QString();
}

// Tells file types apart by their first bytes, before the engine sees the file. An empty file is
// refused here, although SQLite would accept it as a new database.
void checkHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SorviError(ErrCannotOpen, QStringLiteral("The database engine cannot open the file '%1'.").arg(path));
    const QByteArray header = file.read(32);
    // The length is given because the signature's 16th byte is a NUL, which a plain C string would
    // lose.
    if (header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return;
    const QByteArray jet = header.mid(4, 15);
    if (jet == "Standard Jet DB" || jet == "Standard ACE DB")
        throw SorviError(ErrUnrecognizedFormat,
                         QStringLiteral("'%1' is a Microsoft Access database; Sorvi cannot open Access files.").arg(path));
    throw SorviError(ErrUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
}

} // namespace

std::shared_ptr<Database> Database::open(const QString& path, OpenMode mode)
{
    const QString file = resolveFile(path);
    if (file.isEmpty())
        throw SorviError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(path)));
    // mode matters only to the call that really opens the file; later callers get the connection
    // as it is.
    if (auto open = openDatabases().value(file).lock(); open && open->isOpen())
        return open;

    checkHeader(file);
    const bool readOnly = mode == OpenMode::ReadOnly;
    // Needed because SQLite quietly falls back to read-only when a write-protected file is opened
    // for writing.
    if (!readOnly && !QFileInfo(file).isWritable())
        throw SorviError(ErrReadOnly, QStringLiteral("Cannot open '%1' for changes: the file is read-only.").arg(file));

    // Owned before the engine opens it: SQLite usually sets a handle even when opening fails, and
    // the destructor then closes it as raise() throws.
    std::shared_ptr<Database> db(new Database(file));
    db->m_readOnly = readOnly;
    const QByteArray name = file.toUtf8();
    prepareEngine();
    // No create flag, so a file that vanished meanwhile is not made anew. NOMUTEX means that a
    // connection must not be used by two threads at once.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(name.constData(), &db->m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        db->raise(rc);
    // raise() needs the extended codes to tell a duplicate key from other broken constraints.
    sqlite3_extended_result_codes(db->m_db, 1);
    // Set before the first statement, so the checks below already wait for a lock instead of
    // failing at once.
    sqlite3_busy_handler(db->m_db, &Database::waitWhileBusy, db.get());
    if (!registerTextFunctions(db->m_db))
        db->raise(sqlite3_errcode(db->m_db));
    // A larger page cache keeps a lifetime of sightings in memory while the views scan it.
    Statement(*db, QStringLiteral("PRAGMA cache_size = -32768")).run();

    // Reading the schema finds a damaged or foreign file; taking the write lock once finds
    // a file that another program holds.
    Statement(*db, QStringLiteral("SELECT count(*) FROM sqlite_master")).run();
    if (!readOnly) {
        Statement(*db, QStringLiteral("BEGIN IMMEDIATE")).run();
        Statement(*db, QStringLiteral("ROLLBACK")).run();
    }

    // Last, so a file that failed a check is never listed.
    openDatabases().insert(file, db);
    return db;
}

// Opens a separate connection that can read on another thread. The path is used as given, without
// the case-blind search and the header check of open().
std::unique_ptr<Database> Database::openReader(const QString& path)
{
    std::unique_ptr<Database> db(new Database(path));
    db->m_readOnly = true;
    // Keeps close() from removing the shared connection's registry entry for the same path.
    db->m_shared = false;
    prepareEngine();
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db->m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        db->raise(rc);
    sqlite3_extended_result_codes(db->m_db, 1);
    sqlite3_busy_timeout(db->m_db, 2000);
    if (!registerTextFunctions(db->m_db))
        db->raise(sqlite3_errcode(db->m_db));
    return db;
}

// The reads behind this connection, and what each wants done when a write waits for it.
struct Database::ReadsBehind {
    // Atomic because the busy handler reads it without the mutex, which guards the notices and
    // their numbering.
    std::atomic<int> count = 0;
    std::mutex mutex;
    std::map<int, std::function<void()>> notices;
    int next = 0;

    // Returns copies, so the notices run with the mutex free; one that ends its read takes the
    // same mutex in the token's deleter.
    std::vector<std::function<void()>> noticesNow()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        std::vector<std::function<void()>> now;
        for (const auto& [read, notice] : notices)
            now.push_back(notice);
        return now;
    }
};

Database::Database(const QString& path)
    : m_path(path), m_readsBehind(std::make_shared<ReadsBehind>())
{
}

// SQLite calls this each time a lock is refused, counting attempts from 0 within one wait;
// returning 0 gives up with SQLITE_BUSY and 1 tries again.
int Database::waitWhileBusy(void* database, int attempts)
{
    constexpr int stepMs = 5;
    constexpr int patienceMs = 2000;
    auto* db = static_cast<Database*>(database);
    if (attempts == 0) {
        db->m_busySince = 0;
        db->m_waitShown = false;
    }
    // Our own read behind ends by itself: wait for it, however long a cold file takes.
    if (db->m_readsBehind->count.load() > 0) {
        // Restarts the patience for other programs' locks. If our read was last seen at attempt
        // 100, counting starts at 101 and the wait ends at 501: 400 steps of 5 ms, or 2 seconds.
        db->m_busySince = attempts + 1;
        // The notices go out once per wait, not every 5 ms.
        if (!db->m_waitShown) {
            db->m_waitShown = true;
            for (const std::function<void()>& notice : db->m_readsBehind->noticesNow())
                notice();
        }
    } else if ((attempts - db->m_busySince) * stepMs >= patienceMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    return 1;
}

// Announces a read and returns a token; the read counts as running until the last copy of the
// token is gone. whenWriteWaits is called on the thread whose write is waiting.
std::shared_ptr<void> Database::readBehind(std::function<void()> whenWriteWaits)
{
    int read = -1;
    if (whenWriteWaits) {
        const std::lock_guard<std::mutex> hold(m_readsBehind->mutex);
        read = m_readsBehind->next++;
        m_readsBehind->notices.emplace(read, std::move(whenWriteWaits));
    }
    ++m_readsBehind->count;
    // A shared_ptr runs its deleter even for a null pointer, so the token itself tests as false.
    // The deleter holds the ReadsBehind, so a token may outlive the Database.
    return std::shared_ptr<void>(nullptr, [reads = m_readsBehind, read](void*) {
        --reads->count;
        if (read >= 0) {
            const std::lock_guard<std::mutex> hold(reads->mutex);
            reads->notices.erase(read);
        }
    });
}

Database::~Database()
{
    close();
}

void Database::close()
{
    if (!m_db)
        return;
    // The v2 form accepts statements that are still unfinished and frees the connection when the
    // last one is finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (m_shared)
        openDatabases().remove(m_path);
}

sqlite3* Database::handle() const
{
    if (!m_db)
        throw SorviError(ErrNotOpen);
    return m_db;
}

// Always throws, and callers rely on it not returning. The engine's message belongs to the most
// recent call on the connection, so raise at once after the failure.
void Database::raise(int code) const
{
    const QString engine = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    const auto withDetail = [&](int number) { return SorviError(number, errorText(number) + QStringLiteral(" (") + engine + QLatin1Char(')')); };
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE)
            throw withDetail(ErrDuplicateKey);
        throw withDetail(ErrConstraint);
    case SQLITE_READONLY:
        throw withDetail(ErrReadOnly);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw SorviError(ErrFileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(m_path));
    case SQLITE_CORRUPT:
        throw SorviError(ErrCorrupt, QStringLiteral("Cannot open database '%1'. The file may be damaged.").arg(m_path));
    case SQLITE_NOTADB:
        throw SorviError(ErrUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(m_path));
    case SQLITE_IOERR:
    case SQLITE_FULL:
        throw withDetail(ErrDiskIO);
    case SQLITE_CANTOPEN:
        throw SorviError(ErrCannotOpen, QStringLiteral("The database engine cannot open the file '%1'.").arg(m_path));
    case SQLITE_MISMATCH:
        throw withDetail(ErrDataTypeMismatch);
    case SQLITE_RANGE:
        throw withDetail(ErrTooFewParameters);
    default:
        break;
    }
    // SQL mistakes share the general SQLITE_ERROR code, so only the message text tells them apart.
    if (engine.startsWith(QLatin1String("no such table")))
        throw withDetail(ErrNoSuchTable);
    if (engine.startsWith(QLatin1String("no such column")))
        throw withDetail(ErrTooFewParameters);
    if (engine.contains(QLatin1String("syntax error")) || engine.startsWith(QLatin1String("near ")))
        throw withDetail(ErrSyntax);
    throw SorviError(ErrEngine, engine);
}

std::unique_ptr<RecordSet> Database::openRecordSet(const QString& source, RecordSetKind kind,
                                                   const QVariantList& parameters)
{
    QString sql = source.trimmed();
    // A bare name is taken as a table or view and becomes a SELECT of all its columns; anything
    // else is passed on as SQL.
    if (isPlainIdentifier(sql)) {
        if (!hasTable(sql))
            throw SorviError(ErrNoSuchTable,
                             QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(sql));
        sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(sql);
    }
    if (kind == RecordSetKind::Snapshot)
        return std::make_unique<SnapshotSet>(*this, sql, parameters);
    // A dynaset shares ownership of the connection, so this Database must be held by a shared_ptr,
    // as open() returns it. A snapshot gets a plain reference.
    return std::make_unique<Dynaset>(shared_from_this(), sql, parameters);
}

std::unique_ptr<RecordSet> Database::openRecordSet(const SqlQuery& query, RecordSetKind kind)
{
    return openRecordSet(query.text, kind, query.parameters);
}

int Database::execute(const QString& statement, const QVariantList& parameters)
{
    // If the statement throws, the transaction's destructor undoes what it had changed.
    Transaction transaction(*this);
    const int changed = Statement(*this, statement, parameters).run();
    transaction.commit();
    return changed;
}

QStringList Database::columnNames(const QString& table)
{
    QStringList names;
    // An unknown table gives an empty list, not an error.
    Statement info(*this, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (info.next())
        names << info.value(0).toString();
    return names;
}

bool Database::hasTable(const QString& tableOrView)
{
    Statement find(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
                   {tableOrView});
    return find.next();
}

// Returns the column quoted and in the table's own spelling, for building into SQL text, where a
// name cannot be a bound parameter. Whatever is not an existing, permitted column throws.
QString Database::checkedColumn(const QString& table, const QString& column)
{
    // A checklist code never names one of the bird's own columns: "Delete All" on a code
    // "Name" would blank every bird's name.
    static const QStringList birdColumns = {QStringLiteral("Bird_ID"), QStringLiteral("Name"), QStringLiteral("SortOrder"),
                                            QStringLiteral("Mark")};
    const bool own = table.compare(QLatin1String("RegionData"), Qt::CaseInsensitive) == 0 &&
                     birdColumns.contains(column, Qt::CaseInsensitive);
    if (isPlainIdentifier(column) && !own) {
        for (const QString& name : columnNames(table)) {
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return quoteIdentifier(name);
        }
    }
    throw SorviError(ErrInvalidName, QStringLiteral("'%1' is not a valid checklist column of %2.").arg(column, table));
}

Transaction::Transaction(Database& db)
    : m_db(db)
{
    // Readers on other threads open transactions too.
    static std::atomic<int> counter = 0;
    // Savepoints nest, so execute() can run inside a wider transaction; the number keeps an inner
    // name from hiding an outer one.
    m_name = QStringLiteral("sorvi_sp%1").arg(++counter);
    Statement(m_db, QStringLiteral("SAVEPOINT ") + m_name).run();
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            rollback();
        } catch (const SorviError&) {
            // The engine may already have rolled back (a full disk, say); nothing is left to undo.
        }
    }
}

void Transaction::commit()
{
    try {
        // Releasing the outermost savepoint commits to the file; releasing an inner one only hands
        // its changes to the enclosing transaction.
        Statement(m_db, QStringLiteral("RELEASE ") + m_name).run();
    } catch (const SorviError&) {
        // A commit refused (the file locked by a reader) leaves the changes pending: undone,
        // so that nothing of them is committed later by another statement.
        rollback();
        throw;
    }
    m_open = false;
}

void Transaction::rollback()
{
    // Cleared first, so the destructor does not try again if a statement below throws.
    m_open = false;
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it ends it.
    Statement(m_db, QStringLiteral("ROLLBACK TO ") + m_name).run();
    Statement(m_db, QStringLiteral("RELEASE ") + m_name).run();
}

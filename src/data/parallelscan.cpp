/*
 * Runs several SELECTs at once, one thread and one read-only connection per slice, and passes each
 * row to the caller without copying it. The overload taking bounds only builds the queries and
 * hands them to the other, which starts the threads, joins them all and then throws the first
 * error in slice order. A worker reports failure as a returned text, because an exception leaving
 * its thread would end the program.
 */
#include "parallelscan.h"

#include "engine.h"
#include "errors.h"
#include "statement.h"
#include "textfold.h"

#include <QFile>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <vector>

int ScanRow::integer(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

const char* ScanRow::text(int column) const
{
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
}

int ScanRow::bytes(int column) const
{
    return sqlite3_column_bytes(m_stmt, column);
}

int openScanConnection(const QString& path, sqlite3** db, ScanPages pages)
{
    prepareEngine();
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite registers functions per connection, so every new one needs them before it prepares a
    // statement.
    if (rc == SQLITE_OK && !registerTextFunctions(*db))
        rc = SQLITE_ERROR;
    // Pages mapped rather than copied: this connection only reads.
    if (rc == SQLITE_OK && pages == ScanPages::Mapped)
        rc = sqlite3_exec(*db, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr);
    // A failed open can still leave a handle that must be closed; closing a null one does nothing.
    if (rc != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    return rc;
}

namespace {

// A nonzero result makes SQLite interrupt the running statement, so a stopped slice ends with an
// error like a failed one.
int stopRequested(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// One slice through a connection of its own; returns the engine's message on failure.
QString scanSlice(const QString& path, const SqlQuery& query, int slice,
                  const std::function<void(int, const ScanRow&)>& row, ScanPages pages, const std::atomic<bool>* stop)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rc = openScanConnection(path, &db, pages);
    // Asked about every 1000 virtual machine instructions, so a stop also takes effect while no
    // row is being produced.
    if (rc == SQLITE_OK && stop)
        sqlite3_progress_handler(db, 1000, stopRequested, const_cast<std::atomic<bool>*>(stop));
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, query.text.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        int index = 1;
        for (const QVariant& value : query.parameters)
            bindValue(stmt, index++, value);
        const ScanRow current(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            row(slice, current);
    }
    // The message belongs to the connection, so it is copied before the statement and the
    // connection go.
    QString error;
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return error;
}

} // namespace

void scanInSlices(const QString& path, const SqlQuery& query, const QList<ScanSlice>& slices,
                  const std::function<void(int slice, const ScanRow& current)>& row)
{
    QList<SqlQuery> queries;
    // With one parameter in the query, from is bound as the second value and to as the third.
    for (const ScanSlice& bounds : slices)
        queries.append(SqlQuery(query.text, query.parameters + QVariantList{bounds.from, bounds.to}));
    scanInSlices(path, queries, row);
}

void scanInSlices(const QString& path, const QList<SqlQuery>& slices,
                  const std::function<void(int slice, const ScanRow& current)>& row, ScanPages pages,
                  const std::atomic<bool>* stop)
{
    // Sized before any thread starts: each thread writes only its own element, so no lock is
    // needed.
    std::vector<QString> errors(slices.size());
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < slices.size(); ++i)
            threads.emplace_back([&, i] { errors[i] = scanSlice(path, slices.at(i), i, row, pages, stop); });
    } catch (const std::system_error& e) {
        // When a thread cannot be started, the count of those running is the index of the failed
        // slice: with two running, errors[2] is set. No further slices are started.
        errors[threads.size()] = QString::fromLocal8Bit(e.what());
    }
    // The threads use this call's locals by reference, and destroying an unjoined std::thread
    // terminates the program, so all are joined before anything is thrown.
    for (std::thread& t : threads)
        t.join();
    for (const QString& error : errors) {
        if (!error.isEmpty())
            throw SorviError(ErrEngine, error);
    }
}

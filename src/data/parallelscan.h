#pragma once

#include "sqlquery.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// A long read split into slices that run side by side: each slice on a worker thread
// with a read-only connection of its own on the file, so a scan of a lifetime of
// sightings uses the machine's cores. Only for reading; the program's shared
// connection (Database) stays the one that writes.

// The bounds a slice binds after the statement's own parameters: from, then to.
struct ScanSlice {
    qlonglong from = 0;
    qlonglong to = 0;
};

// The current row of a slice, read in place: valid only during the row call.
class ScanRow {
public:
    explicit ScanRow(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    int integer(int column) const;
    // The column's UTF-8 text; nullptr for NULL. bytes() is its length.
    const char* text(int column) const;
    int bytes(int column) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt;
};

// How a slice's connection reads the file's pages: mapped into memory (no copy; but a
// read that touches most of a large file counts it once per slice in the process's
// resident memory, and on a file not in the page cache each first touch waits for the
// system's read around it, megabytes for one page), or copied into a small cache of its own.
enum class ScanPages { Mapped, Copied };

// A read-only connection to path as each slice has one: Sorvi's text functions
// registered, no wait on a busy file. Closes db and returns the engine's code on failure.
int openScanConnection(const QString& path, sqlite3** db, ScanPages pages = ScanPages::Mapped);

// Runs query once for each slice, all at once, each on its own thread and read-only
// connection to path (Sorvi's text functions registered, pages mapped). row(slice, current) is called on that slice's thread for each of its rows,
// so it must touch only that slice's state. Returns when every slice has ended; throws
// SorviError 3000 with the engine's message when a slice failed. row must not throw.
void scanInSlices(const QString& path, const SqlQuery& query, const QList<ScanSlice>& slices,
                  const std::function<void(int slice, const ScanRow& current)>& row);
// The same with a statement of its own for each slice, its values all bound; the read
// fails soon once stop, when given, is set.
void scanInSlices(const QString& path, const QList<SqlQuery>& slices,
                  const std::function<void(int slice, const ScanRow& current)>& row,
                  ScanPages pages = ScanPages::Mapped, const std::atomic<bool>* stop = nullptr);

#pragma once

#include <QString>
#include <memory>

class QLockFile;

// "One writer at a time": a lock file beside the database ("Master.mdb.lock") that holds
// the host and process id of the Sorvi that writes it. A lock left by a process that is
// gone (a crash) is recognised as stale and taken over; a live one is never taken, however
// old. Released when the object goes.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& databasePath);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // True when this object holds the lock now (taken here or earlier).
    bool tryLock();
    bool isLocked() const;
    QString lockPath() const { return m_lockPath; }
    // After tryLock() failed: true when a live process holds the lock, false when the lock
    // file could not be written at all (no such folder, a read-only one).
    bool heldByAnother() const;
    // Who holds it, after tryLock() failed: "host, process 1234"; empty if unknown.
    QString holder() const;

private:
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
};

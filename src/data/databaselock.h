#pragma once

#include <QString>

// "One writer at a time": a lock file beside the database ("Master.mdb.lock", named from
// the file's canonical path, so a link or another relative path finds the same lock) that holds
// the process id, program name and host of the Sorvi that writes it (the lines QLockFile
// writes, so either kind of lock is recognised by the other), with an flock held on it for
// the session. A lock whose flock is free and whose holder is gone (a crash, a restart) is
// stale and taken over; a live one is never taken, however old. Released when the object
// goes.
//
// The file is not synced to disk: after a power cut it may come back empty or not at all,
// and an empty one that nobody holds is stale once it is a few seconds old.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& databasePath);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // True when this object holds the lock now (taken here or earlier).
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    QString lockPath() const { return m_lockPath; }
    static QString lockPathFor(const QString& databasePath);
    // After tryLock() failed: true when a live process holds the lock, false when the lock
    // file could not be written at all (no such folder, a read-only one).
    bool heldByAnother() const { return m_heldByAnother; }
    // Who holds it, after tryLock() failed: "host, process 1234"; empty if unknown.
    QString holder() const;

private:
    enum class Leftover { Live, Stale, Gone };
    Leftover removeIfStale() const;

    QString m_lockPath;
    int m_fd = -1;
    bool m_heldByAnother = false;
};

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class Database;

// Copies of the database in "backups/" beside it, consistent while the file is open: the
// file's bytes under a read lock, or SQLite's online backup where the file alone is not
// the whole database (a write-ahead log, an open transaction). Each copy is written under a temporary name and
// renamed when complete, so a failed backup never replaces or damages a good copy; the
// temporary files of copies that stopped halfway go at the next copy or daily check. Names
// carry the date and time and why the copy was made: "Master-20261221-132203-daily.mdb".
// Kept: the newest 10, and the newest of each of the last 12 calendar months.
// Every failure is thrown as SorviError 20700 with a text that names the file.
namespace Backups {

// One copy in the backups folder.
struct Copy {
    QString path;
    QDateTime made;       // from the name
    QString reason;       // from the name: "daily", "upgrade", "restore", "import" ...
    int sightings = -1;   // -1: the copy cannot be read
    qint64 size = 0;      // bytes
};

// The folder for databasePath's copies: "backups" beside it.
QString folder(const QString& databasePath);

// Call before anything that changes many rows or the schema (an import, an upgrade, a
// restore): one copy of db into the backups folder, then the old copies beyond the rule
// are removed. reason is a short word for the file name (letters only). Returns the
// copy's path. Throws 20700 when the copy fails; then go no further with the change.
QString beforeChange(Database& db, const QString& reason);

// The start-up copy, at most one a day, made on a thread of its own so that nobody waits
// for it. start() takes a read lock on a connection of its own before it returns, so the
// copy is of the file as it was then: a write on db from then on waits (in db's busy
// handler) until the copy is done or stopped, and calls whenWriteWaits first, on db's
// thread. The copying itself begins at go() (or wait()), so that the caller can first
// finish what the copy would slow down. One with reason "daily" is made unless a copy of
// any kind was made today.
class DailyCopy {
public:
    // Null when no copy is due. Throws 20700 (or the engine's error) when the copy cannot
    // begin; then nothing is written. finished is called on the copying thread when the
    // copy is done, failed or stopped, after the read lock and db's wait are let go.
    static std::unique_ptr<DailyCopy> start(Database& db, std::function<void()> whenWriteWaits,
                                            std::function<void()> finished = {},
                                            const QDateTime& now = QDateTime::currentDateTime());
    // Stops the copy if it still runs, and waits for the thread.
    ~DailyCopy();
    DailyCopy(const DailyCopy&) = delete;
    DailyCopy& operator=(const DailyCopy&) = delete;

    // Lets the copying begin.
    void go();
    // Lets the copying begin, and waits for the copy to end.
    void wait();
    // Stops a running copy and waits for it: no copy is kept and its temporary file is
    // removed, so the next start makes it. A copy already complete stays.
    void stop();
    // Once ended: the copy's path (empty when it failed or was stopped), the failure text
    // (empty when it was made or stopped), whether it was stopped.
    QString path() const { return m_path; }
    QString failure() const { return m_failure; }
    bool wasStopped() const { return m_stopped; }

private:
    DailyCopy() = default;
    void run(std::unique_ptr<Database> reader, std::shared_ptr<void> waiting, const QString& databasePath,
             const QString& target, const QDateTime& now, std::function<void()> finished);

    QString m_path;
    QString m_failure;
    bool m_stopped = false;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_goes;
    bool m_go = false;
    std::thread m_thread;
};

// The daily copy made and waited for: its path, or empty when none was due. Throws 20700
// when it fails.
QString daily(Database& db, const QDateTime& now = QDateTime::currentDateTime());

// For tests: called on the copying thread between the pieces of a daily copy, with its
// stop flag, so that a test can hold a copy halfway and see what happens meanwhile.
void setDailyCopyPace(std::function<void(const std::atomic<bool>& stopping)> pace);

// A copy of db to target, a file the user picked: any file there is replaced only once
// the copy is complete. progress is called after each piece of the file's bytes (in a
// write-ahead log mode, between pieces of the engine's page copy) with about the bytes
// copied and the file's size; false stops the copy, which then throws 20700 and leaves
// target as it was.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;
void backUpTo(Database& db, const QString& target, const CopyProgress& progress = {});

// The copies of databasePath, newest first (a name that does not parse is no copy).
QList<Copy> list(const QString& databasePath);

// The retention rule on the times copies were made: which of them to keep.
QList<QDateTime> toKeep(QList<QDateTime> made, const QDateTime& now);

// Replaces what db holds with the copy: a copy of db itself is made first (reason
// "restore"), then the copy is written into the open connection in one step, so a failure
// leaves db as it was. The copy must be a readable SQLite file; record sets on db must be
// closed first. Returns the path of the copy of what db held.
QString restore(Database& db, const QString& copyPath);

// For a database that cannot be opened (damaged, missing): the copy is written to
// databasePath, and a file that was there is kept beside it as "<name>.damaged-<time>".
// Returns that name, or empty when there was no file. A databasePath that is a link keeps
// it: the file it points to is the one written and kept aside.
QString restoreFile(const QString& copyPath, const QString& databasePath);

} // namespace Backups

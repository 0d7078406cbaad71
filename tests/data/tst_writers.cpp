/*
 * Sets a second user of a database file against the first: another lock object, a QLockFile, a raw
 * sqlite3 connection or the same connection used twice. The lock tests work on the ".lock" file
 * beside the database and check who gets it, who is named as holder and when one left behind is
 * taken over. The remaining tests go through Database and its record sets, covering read-only
 * opening and the check made when a changed row is written. Each test builds its own
 * TestAppFolder, so none depends on what another left. Tests that need a different open mode close
 * the folder's connection first, since an open connection is shared.
 */
#include "testsupport.h"

#include "common/appstate.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "data/statement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Turns a throw into a number a QCOMPARE can check; 0 stands for no error. Exceptions other than
// SorviError pass through and fail the test.
int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SorviError& e) {
        return e.number();
    }
    return 0;
}

// A child process that has ended and is left uncollected (a zombie) until waitpid.
pid_t endedChild()
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers and static destructors the child copied from the test, which
    // would otherwise run a second time there.
    if (child == 0)
        ::_exit(0);
    const QString stat = QStringLiteral("/proc/%1/stat").arg(child);
    // Waits up to 500 times 2 ms, about one second, for the child to become a zombie. The state
    // letter follows the bracketed program name in the stat line, hence ") Z ". The file is opened
    // afresh each time because /proc produces its text when read.
    for (int i = 0; i < 500; ++i) {
        QFile f(stat);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(") Z "))
            break;
        QThread::msleep(2);
    }
    return child;
}

// Another program on the same file: its own connection, as the sqlite3 shell would be.
void writeBehind(const QString& path, const char* sql)
{
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(other, sql, nullptr, nullptr, &error);
    // Copied before sqlite3_free, because the message is still needed after the connection is
    // closed.
    const QByteArray text = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    // Closed before the result is checked: QVERIFY2 returns on failure and would leave the
    // connection open.
    sqlite3_close(other);
    QVERIFY2(rc == SQLITE_OK, text.constData());
}

} // namespace

class TstWriters : public QObject {
    Q_OBJECT
private slots:
    void secondLockIsRefusedUntilReleased();
    void lockIsTheFilesWhateverPathNamesIt_data();
    void lockIsTheFilesWhateverPathNamesIt();
    void lockLeftBehindIsJudged_data();
    void lockLeftBehindIsJudged();
    void lockOfQtsKindIsRecognised();
    void readOnlyModeWritesNothing();
    void readOnlyOpensAFileAnotherWriterHolds();
    void updateChecksTheRowStillHoldsWhatWasRead_data();
    void updateChecksTheRowStillHoldsWhatWasRead();
    void ownEditsInARowNeverConflict();
};

void TstWriters::secondLockIsRefusedUntilReleased()
{
    TestAppFolder app;
    auto first = std::make_unique<DatabaseLock>(app.databasePath());
    QVERIFY(first->tryLock());
    // Asking again through the object that holds the lock succeeds; it is not refused by its own
    // file.
    QVERIFY(first->tryLock());   // held already
    QVERIFY(QFile::exists(app.databasePath() + QStringLiteral(".lock")));

    DatabaseLock second(app.databasePath());
    QVERIFY(!second.tryLock());
    QVERIFY(!second.isLocked());
    // Both locks live in this process, so the holder named is the test itself. The refusal
    // therefore holds between two objects of one program as well as between programs.
    QVERIFY2(second.holder().endsWith(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
             qPrintable(second.holder()));

    QVERIFY(second.heldByAnother());

    // Destroying the holder releases the lock and removes its file, which lets the second object
    // succeed without being made anew.
    first.reset();
    QVERIFY(!QFile::exists(app.databasePath() + QStringLiteral(".lock")));
    QVERIFY(second.tryLock());

    // A folder that is not there holds no lock: nobody else has it either.
    DatabaseLock nowhere(app.folder() + QStringLiteral("missing/Master.mdb"));
    QVERIFY(!nowhere.tryLock());
    QVERIFY(!nowhere.heldByAnother());
}

// Two paths to one file (a link, a detour through another folder) must meet at one lock.
void TstWriters::lockIsTheFilesWhateverPathNamesIt_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("link to the file") << QStringLiteral("link.mdb");
    QTest::newRow("link to the folder") << QStringLiteral("linked/Master.mdb");
    QTest::newRow("detour") << QStringLiteral("real/../Master.mdb");
    QTest::newRow("relative") << QStringLiteral("RELATIVE");
}

void TstWriters::lockIsTheFilesWhateverPathNamesIt()
{
    QFETCH(QString, route);
    TestAppFolder app;
    QVERIFY(QFile::link(app.databasePath(), app.folder() + QStringLiteral("link.mdb")));
    // The detour row goes through this folder: "real/.." resolves on disk only if "real" exists.
    QVERIFY(QDir(app.folder()).mkdir(QStringLiteral("real")));
    // The link points at the folder that contains it, so "linked/Master.mdb" reaches the same
    // database.
    QVERIFY(QFile::link(app.folder(), app.folder() + QStringLiteral("linked")));
    // RELATIVE is a marker, not a path: the temporary folder is known only once the test runs, so
    // the relative route is worked out here.
    const QString other = route == QStringLiteral("RELATIVE") ? QDir::current().relativeFilePath(app.databasePath())
                                                             : app.folder() + route;

    DatabaseLock sorvi(app.databasePath());
    QVERIFY(sorvi.tryLock());
    DatabaseLock second(other);
    QVERIFY2(!second.tryLock(), qPrintable(second.lockPath()));
    QVERIFY(second.heldByAnother());
    QCOMPARE(second.lockPath(), sorvi.lockPath());
    // A lock named after the route, such as "link.mdb.lock", would appear as a second entry here.
    QCOMPARE(QDir(app.folder()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::System),
             QStringList{QStringLiteral("Master.mdb.lock")});
}

void TstWriters::lockLeftBehindIsJudged_data()
{
    // These describe the running test, so a row that uses them names a process that is really
    // alive on this computer.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("takenOver");
    // What a Sorvi that crashed leaves: its process is gone.
    QTest::newRow("crashed") << "2147483600\nsorvi\n" + host + "\n" << 0 << true;
    // Number, program and host all match a live process, so only the last line, the boot the lock
    // was made in, can show that it is stale.
    QTest::newRow("before a restart")
        << pid + '\n' + program + '\n' + host + '\n' + QSysInfo::machineUniqueId() + "\nan-earlier-boot\n" << 0 << true;
    // The process number answers, but it belongs to this test and not to a program called sorvi,
    // so the lock counts as abandoned.
    QTest::newRow("its number now another program's") << pid + "\nsorvi\n" + host + '\n' << 0 << true;
    // Killed, and its parent has not yet collected it: the number still answers, the files are closed.
    QTest::newRow("ended, not yet reaped") << "<ended child>\nsorvi\n" + host + '\n' << 0 << true;
    // A power cut before the lock's lines reached the disk.
    QTest::newRow("empty, old") << QByteArray() << 3600 << true;
    // Same empty content as the row above, told apart by age alone: at 3600 seconds it is taken
    // over, at 0 its writer may still be about to fill it in.
    QTest::newRow("empty, being written") << QByteArray() << 0 << false;
    // A process number means nothing on a different host, so it cannot be found dead from here and
    // the lock stays.
    QTest::newRow("another computer's") << QByteArray("2147483600\nsorvi\nanother-computer.invalid\n") << 0 << false;
}

void TstWriters::lockLeftBehindIsJudged()
{
    QFETCH(QByteArray, text);
    QFETCH(int, ageSeconds);
    QFETCH(bool, takenOver);
    TestAppFolder app;
    // The row carries only a marker, because the child has to be made when the row runs and its
    // number is not known before.
    const pid_t ended = text.contains("<ended child>") ? endedChild() : 0;
    if (ended)
        text.replace("<ended child>", QByteArray::number(ended));
    {
        QFile lock(app.databasePath() + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(text);
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    DatabaseLock lock(app.databasePath());
    const bool taken = lock.tryLock();
    // Collected only after tryLock: earlier, the process number would stop answering and the row
    // would become the plain crashed case. It also comes before the checks, which return on
    // failure and would leave the zombie behind.
    if (ended)
        ::waitpid(ended, nullptr, 0);
    QCOMPARE(taken, takenOver);
    QCOMPARE(lock.heldByAnother(), !takenOver);
    // The file is there either way: rewritten as ours when taken over, left in place when refused.
    QVERIFY(QFile::exists(lock.lockPath()));
}

// An earlier Sorvi locked with QLockFile: each kind of lock keeps the other out.
void TstWriters::lockOfQtsKindIsRecognised()
{
    TestAppFolder app;
    const QString lockPath = app.databasePath() + QStringLiteral(".lock");
    {
        QLockFile earlier(lockPath);
        // With 0 QLockFile never calls a lock stale because of its age, so the outcome does not
        // hang on timing. tryLock(0) likewise gives its answer without waiting.
        earlier.setStaleLockTime(0);
        QVERIFY(earlier.tryLock(0));
        DatabaseLock lock(app.databasePath());
        QVERIFY(!lock.tryLock());
        QVERIFY(lock.heldByAnother());
        QVERIFY(lock.holder().endsWith(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())));
    }
    // The earlier QLockFile was destroyed at the end of the block and removed its file, so the
    // path is free for the reverse case.
    DatabaseLock lock(app.databasePath());
    QVERIFY(lock.tryLock());
    QLockFile earlier(lockPath);
    earlier.setStaleLockTime(0);
    QVERIFY(!earlier.tryLock(0));
    // LockFailedError means that somebody else holds the lock; a permission or unknown error would
    // also make tryLock fail, but prove nothing.
    QCOMPARE(earlier.error(), QLockFile::LockFailedError);
}

void TstWriters::readOnlyModeWritesNothing()
{
    TestAppFolder app;
    const QString path = app.databasePath();
    // While this connection is open, Database::open would hand it back and the read-only mode
    // asked for would not be tested.
    app.db().close();
    const auto db = Database::open(path, OpenMode::ReadOnly);
    QVERIFY(db->isReadOnly());
    QCOMPARE(Database::open(path)->isReadOnly(), true);   // the open connection is shared

    QCOMPARE(errorOf([&] { db->execute(QStringLiteral("UPDATE Sightings SET Note = 'x'")); }), int(ErrReadOnly));
    auto sightings = db->openRecordSet(QStringLiteral("SELECT * FROM Sightings ORDER BY Sighting_ID"), RecordSetKind::Dynaset);
    sightings->edit();
    sightings->setValue(QStringLiteral("Note"), QStringLiteral("changed"));
    QCOMPARE(errorOf([&] { sightings->update(); }), int(ErrReadOnly));
    sightings->cancelUpdate();
    // Both calls are in one action, so the test passes whether addNew or update is the one to
    // refuse.
    QCOMPARE(errorOf([&] { sightings->addNew(); sightings->update(); }), int(ErrReadOnly));
    sightings->cancelUpdate();
    QCOMPARE(errorOf([&] { sightings->deleteCurrent(); }), int(ErrReadOnly));
    sightings->close();
    db->close();

    // With the read-only connection closed, this opens a new writable one. It counts 0 rows with
    // either note and still 14 in all, so the edits, the added row and the deletion all left no
    // trace.
    const auto check = Database::open(path);
    QVERIFY(!check->isReadOnly());
    Statement count(*check, QStringLiteral("SELECT count(*) FROM Sightings WHERE Note = 'changed' OR Note = 'x'"));
    count.next();
    QCOMPARE(count.value(0).toInt(), 0);
    Statement all(*check, QStringLiteral("SELECT count(*) FROM Sightings"));
    all.next();
    QCOMPARE(all.value(0).toInt(), 14);
    check->close();
}

void TstWriters::readOnlyOpensAFileAnotherWriterHolds()
{
    TestAppFolder app;
    const QString path = app.databasePath();
    app.db().close();
    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything. Other
    // connections can still read, but none can start to write.
    QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Should the open succeed against expectation, close() ends that connection, so the read-only
    // open below does not share it.
    QCOMPARE(errorOf([&] { Database::open(path)->close(); }), int(ErrFileInUse));
    const auto reader = Database::open(path, OpenMode::ReadOnly);
    auto rows = reader->openRecordSet(QStringLiteral("Sightings"), RecordSetKind::Snapshot);
    QCOMPARE(rows->recordCount(), 14);
    rows->close();
    reader->close();
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

void TstWriters::updateChecksTheRowStillHoldsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("behind");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("storedNote");
    QTest::newRow("the same column") << QByteArray("UPDATE Sightings SET Note = 'two' WHERE Sighting_ID = 1") << true
                                     << QStringLiteral("two");
    // Differs from the stored "first robin" in capitals only, so the check has to compare letter
    // by letter and not as a case-blind match.
    QTest::newRow("only its letter case") << QByteArray("UPDATE Sightings SET Note = 'First Robin' WHERE Sighting_ID = 1")
                                          << true << QStringLiteral("First Robin");
    QTest::newRow("set to NULL") << QByteArray("UPDATE Sightings SET Note = NULL WHERE Sighting_ID = 1") << true << QString();
    QTest::newRow("the row deleted") << QByteArray("DELETE FROM Sightings WHERE Sighting_ID = 1") << true << QString();
    // The other program changed Type while this edit changes Note, so both writes stand and the
    // update is not refused.
    QTest::newRow("another column") << QByteArray("UPDATE Sightings SET Type = 'Juvenile' WHERE Sighting_ID = 1") << false
                                    << QStringLiteral("mine");
}

void TstWriters::updateChecksTheRowStillHoldsWhatWasRead()
{
    QFETCH(QByteArray, behind);
    QFETCH(bool, refused);
    QFETCH(QString, storedNote);
    TestAppFolder app;
    // The sighting view's join: the write goes to Sightings by its key.
    auto view = app.db().openRecordSet(kBaseQuery + QStringLiteral(" ORDER BY Sightings.Sighting_ID"), RecordSetKind::Dynaset);
    // Reads the note before the other program writes, which fixes "first robin" as the value the
    // update must still find.
    QCOMPARE(view->value(QStringLiteral("Note")).toString(), QStringLiteral("first robin"));   // what the window shows

    writeBehind(app.databasePath(), behind.constData());
    // The edit begins after the other program's write, yet it must be refused: what counts is the
    // value the set read earlier, not what is stored when edit() is called.
    view->edit();
    view->setValue(QStringLiteral("Note"), QStringLiteral("mine"));
    QCOMPARE(errorOf([&] { view->update(); }), refused ? int(ErrDataChanged) : 0);
    if (refused)
        view->cancelUpdate();

    // For the NULL and deleted rows there is no note to read, and the result compares equal to an
    // empty string.
    QCOMPARE(app.scalar(QStringLiteral("SELECT Note FROM Sightings WHERE Sighting_ID = 1")).toString(), storedNote);
    // The row now shows what is stored, and the other program's write stands.
    QCOMPARE(view->value(QStringLiteral("Note")).toString(), storedNote);
    if (!refused)
        QCOMPARE(app.scalar(QStringLiteral("SELECT Type FROM Sightings WHERE Sighting_ID = 1")).toString(), QStringLiteral("Juvenile"));
    view->close();
}

void TstWriters::ownEditsInARowNeverConflict()
{
    TestAppFolder app;
    auto view = app.db().openRecordSet(kBaseQuery + QStringLiteral(" ORDER BY Sightings.Sighting_ID"), RecordSetKind::Dynaset);
    QCOMPARE(view->value(QStringLiteral("Date")).toDate(), QDate(1995, 4, 2));
    // From the second pass on, the stored note is the one this set wrote itself. The check must
    // compare with "one" and then "two"; holding on to the value first read would refuse them.
    for (const char* note : {"one", "two", "three"}) {
        view->edit();
        view->setValue(QStringLiteral("Note"), QString::fromLatin1(note));
        // Read with the month first: "3/4/1995" is stored as 1995-03-04. Later passes set a date
        // the row already holds, written differently from its stored form.
        view->setValue(QStringLiteral("Date"), QStringLiteral("3/4/1995"));
        view->update();
    }
    // A second window on the same connection writes the row; what this set shows follows.
    app.exec(QStringLiteral("UPDATE Sightings SET Type = 'Pair' WHERE Sighting_ID = 1"));
    QCOMPARE(view->value(QStringLiteral("Type")).toString(), QStringLiteral("Pair"));
    view->edit();
    view->setValue(QStringLiteral("Type"), QStringLiteral("Adult"));
    view->update();
    // One string checks three columns: the last note "three", the type "Adult" set over "Pair",
    // and the date.
    QCOMPARE(app.scalar(QStringLiteral("SELECT Note || Type || Date FROM Sightings WHERE Sighting_ID = 1")).toString(),
             QStringLiteral("threeAdult1995-03-04"));
    view->close();
}

QTEST_MAIN(TstWriters)
#include "tst_writers.moc"

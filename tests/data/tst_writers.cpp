#include "testsupport.h"

#include "common/appstate.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "data/statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTest>
#include <sqlite3.h>

namespace {

int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SorviError& e) {
        return e.number();
    }
    return 0;
}

// Another program on the same file: its own connection, as the sqlite3 shell would be.
void writeBehind(const QString& path, const char* sql)
{
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(other, sql, nullptr, nullptr, &error);
    const QByteArray text = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(other);
    QVERIFY2(rc == SQLITE_OK, text.constData());
}

} // namespace

class TstWriters : public QObject {
    Q_OBJECT
private slots:
    void secondLockIsRefusedUntilReleased();
    void staleLockIsTakenOver();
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
    QVERIFY(first->tryLock());   // held already
    QVERIFY(QFile::exists(app.databasePath() + QStringLiteral(".lock")));

    DatabaseLock second(app.databasePath());
    QVERIFY(!second.tryLock());
    QVERIFY(!second.isLocked());
    QVERIFY2(second.holder().endsWith(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
             qPrintable(second.holder()));

    QVERIFY(second.heldByAnother());

    first.reset();
    QVERIFY(!QFile::exists(app.databasePath() + QStringLiteral(".lock")));
    QVERIFY(second.tryLock());

    // A folder that is not there holds no lock: nobody else has it either.
    DatabaseLock nowhere(app.folder() + QStringLiteral("missing/Master.mdb"));
    QVERIFY(!nowhere.tryLock());
    QVERIFY(!nowhere.heldByAnother());
}

void TstWriters::staleLockIsTakenOver()
{
    TestAppFolder app;
    // What a Sorvi that crashed leaves: its process is gone.
    {
        QFile lock(app.databasePath() + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("2147483600\nsorvi\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    DatabaseLock lock(app.databasePath());
    QVERIFY(lock.tryLock());
}

void TstWriters::readOnlyModeWritesNothing()
{
    TestAppFolder app;
    const QString path = app.databasePath();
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
    QCOMPARE(errorOf([&] { sightings->addNew(); sightings->update(); }), int(ErrReadOnly));
    sightings->cancelUpdate();
    QCOMPARE(errorOf([&] { sightings->deleteCurrent(); }), int(ErrReadOnly));
    sightings->close();
    db->close();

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
    QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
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
    QTest::newRow("only its letter case") << QByteArray("UPDATE Sightings SET Note = 'First Robin' WHERE Sighting_ID = 1")
                                          << true << QStringLiteral("First Robin");
    QTest::newRow("set to NULL") << QByteArray("UPDATE Sightings SET Note = NULL WHERE Sighting_ID = 1") << true << QString();
    QTest::newRow("the row deleted") << QByteArray("DELETE FROM Sightings WHERE Sighting_ID = 1") << true << QString();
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
    QCOMPARE(view->value(QStringLiteral("Note")).toString(), QStringLiteral("first robin"));   // what the window shows

    writeBehind(app.databasePath(), behind.constData());
    view->edit();
    view->setValue(QStringLiteral("Note"), QStringLiteral("mine"));
    QCOMPARE(errorOf([&] { view->update(); }), refused ? int(ErrDataChanged) : 0);
    if (refused)
        view->cancelUpdate();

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
    for (const char* note : {"one", "two", "three"}) {
        view->edit();
        view->setValue(QStringLiteral("Note"), QString::fromLatin1(note));
        view->setValue(QStringLiteral("Date"), QStringLiteral("3/4/1995"));
        view->update();
    }
    // A second window on the same connection writes the row; what this set shows follows.
    app.exec(QStringLiteral("UPDATE Sightings SET Type = 'Pair' WHERE Sighting_ID = 1"));
    QCOMPARE(view->value(QStringLiteral("Type")).toString(), QStringLiteral("Pair"));
    view->edit();
    view->setValue(QStringLiteral("Type"), QStringLiteral("Adult"));
    view->update();
    QCOMPARE(app.scalar(QStringLiteral("SELECT Note || Type || Date FROM Sightings WHERE Sighting_ID = 1")).toString(),
             QStringLiteral("threeAdult1995-03-04"));
    view->close();
}

QTEST_MAIN(TstWriters)
#include "tst_writers.moc"

/*
 * Checks how a database file is judged and brought up to the latest schema. Files are written with
 * plain SQLite calls, so that they can hold an older, newer or unrelated layout, and are then
 * opened through Database and handed to Schema. An upgrade must keep the records, refuse a file
 * that is newer or not the program's own without changing a byte, and leave nothing behind when a
 * step fails.
 */
#include "testsupport.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/schemascripts.h"
#include "data/statement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// Creates the file if it does not exist and runs every statement of the script in it.
void runScript(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    QVERIFY(sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    // The message belongs to SQLite and is copied before it is freed. The connection is closed
    // before the result is checked, so a failed script does not keep the file open.
    const QByteArray text = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, text.constData());
}

// The complete contents, for comparing a file before and after; empty if it cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One bird and its one sighting, appended to the base schema to show whether records outlive an
// upgrade.
const char* const kSighting = "INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (7, 'Kea', 7);"
                              "INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (7, '2020-01-02', 'New Zealand');";

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void standingOfFiles_data();
    void standingOfFiles();
    void upgradeKeepsRecords();
    void refusedFilesStayUntouched_data();
    void refusedFilesStayUntouched();
    void failedStepChangesNothing();
};

void TestSchema::standingOfFiles_data()
{
    const QByteArray latest = QByteArray::number(Schema::latestVersion());
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("standing");
    QTest::newRow("new file") << Schema::creationScript() << int(Schema::Standing::Current);
    QTest::newRow("before versioning") << QByteArray(baseSchemaScript()) << int(Schema::Standing::Older);
    QTest::newRow("newer Sorvi") << QByteArray(Schema::creationScript() + "PRAGMA user_version = " + latest + "1;")
                                 << int(Schema::Standing::Newer);
    // One table with a familiar name does not make the file the program's own.
    QTest::newRow("another program's") << QByteArray("CREATE TABLE Sightings (x); CREATE TABLE Notes (y);")
                                       << int(Schema::Standing::Foreign);
    // The reverse case: all the rest of the base schema is there, but a single missing table is
    // enough for Foreign.
    QTest::newRow("one table missing")
        << QByteArray(QByteArray(baseSchemaScript()) + "DROP VIEW GetSites; DROP TABLE Sites;")
        << int(Schema::Standing::Foreign);
}

void TestSchema::standingOfFiles()
{
    QFETCH(QByteArray, script);
    QFETCH(int, standing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    runScript(path, script);
    const auto db = Database::open(path);
    QCOMPARE(int(Schema::standing(*db)), standing);
}

void TestSchema::upgradeKeepsRecords()
{
    // With only one version there would be no step to run, and the rest of the test would pass
    // without testing an upgrade.
    QVERIFY(Schema::latestVersion() >= 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    runScript(path, QByteArray(baseSchemaScript()) + kSighting);
    const auto db = Database::open(path);
    // The base script's file counts as version 1.
    QCOMPARE(Schema::fileVersion(*db), 1);

    Schema::upgrade(*db);
    QCOMPARE(Schema::fileVersion(*db), Schema::latestVersion());
    QCOMPARE(int(Schema::standing(*db)), int(Schema::Standing::Current));
    QVERIFY(db->hasTable(QStringLiteral("Taxa")));
    // The join gives a row only if bird and sighting both survived and still share their key.
    Statement read(*db, QStringLiteral("SELECT Name, Date, Country FROM RegionData JOIN Sightings USING (Bird_ID)"));
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), QStringLiteral("Kea"));
    QCOMPARE(read.value(1).toDate(), QDate(2020, 1, 2));
    QCOMPARE(read.value(2).toString(), QStringLiteral("New Zealand"));

    Schema::upgrade(*db);   // a current file: nothing to do
    QCOMPARE(Schema::fileVersion(*db), Schema::latestVersion());
}

void TestSchema::refusedFilesStayUntouched_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("newer Sorvi") << QByteArray(Schema::creationScript() + "PRAGMA user_version = 9999;");
    QTest::newRow("another program's") << QByteArray("CREATE TABLE Notes (y); INSERT INTO Notes VALUES (1);");
}

void TestSchema::refusedFilesStayUntouched()
{
    QFETCH(QByteArray, script);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    runScript(path, script);
    // Taken after runScript() has closed its connection, so it is the finished file.
    const QByteArray before = fileBytes(path);
    {
        const auto db = Database::open(path);
        try {
            Schema::upgrade(*db);
            QFAIL("upgrade accepted a file it must refuse");
        } catch (const SorviError& e) {
            // Newer and foreign files are refused with the same error number.
            QCOMPARE(e.number(), int(ErrUnrecognizedFormat));
        }
        // Closed before the file is read again, so that anything written on closing would show up
        // in the comparison too.
        db->close();
    }
    QCOMPARE(fileBytes(path), before);
}

void TestSchema::failedStepChangesNothing()
{
    // A table the user made under a name a later version needs stops the upgrade.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    runScript(path, QByteArray(baseSchemaScript()) + kSighting + "CREATE TABLE IsoRegions (mine);");
    const auto db = Database::open(path);
    // Creating IsoRegions fails because the name is taken, and the whole upgrade throws.
    QVERIFY_THROWS_EXCEPTION(SorviError, Schema::upgrade(*db));
    // The version is still 1 and Taxa, which a full upgrade adds, is absent: no part of the
    // upgrade stays.
    QCOMPARE(Schema::fileVersion(*db), 1);
    QVERIFY(!db->hasTable(QStringLiteral("Taxa")));
    Statement count(*db, QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"

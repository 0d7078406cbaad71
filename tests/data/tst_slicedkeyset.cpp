// A keyset read in slices side by side gives the keys one read gives, in the same order,
// from one state of the file; where it cannot, it gives nothing and the caller reads in one.
#include "data/database.h"
#include "data/errors.h"
#include "data/slicedkeyset.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QtTest>
#include <sqlite3.h>
#include <thread>

namespace {

// The slices asked for in every call, and also the number of readers the read ahead is expected to
// report.
constexpr int kSlices = 8;

// Sightings in date order, ties by Sighting_ID: the sighting window's order.
KeysetOrder sightingsByDate(bool descending, const QString& where = QString())
{
    // Both terms take the same direction, so the descending order is the exact reverse of the
    // ascending one, ties included.
    const QString direction = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    KeysetOrder order;
    // The source must name its key __key0 and the column it is cut by __slice. The condition goes
    // in as a complete WHERE clause, or as nothing.
    order.source = QStringLiteral("SELECT Sighting_ID AS __key0, Date AS __slice, Note FROM Sightings ") + where +
                   QStringLiteral(" ORDER BY Date") + direction + QStringLiteral(", Sighting_ID") + direction;
    order.table = QStringLiteral("Sightings");
    order.key = QStringLiteral("Sighting_ID");
    order.column = QStringLiteral("Date");
    order.descending = descending;
    return order;
}

// The same with each sighting's bird, the join left to the partner keys.
KeysetOrder sightingsWithBirds(bool descending)
{
    const QString direction = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    KeysetOrder order = sightingsByDate(descending);
    // The LEFT JOIN keeps sightings without a bird, and Bird_ID is taken from the sighting.
    // Leaving those rows out is up to the list of partner keys.
    order.source = QStringLiteral("SELECT Sightings.Bird_ID AS __key0, Sighting_ID AS __key1, Date AS __slice FROM Sightings "
                                  "LEFT JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID ORDER BY Date") +
                   direction + QStringLiteral(", Sighting_ID") + direction;
    // Each row now gives two keys: number 0 is the bird, checked against the partners, and number
    // 1 the sighting, which settles ties.
    order.origins = 2;
    order.keyOrigin = 1;
    order.partnerOrigin = 0;
    return order;
}

// Lays the rows out flat, column after column, in the layout of KeyRows: two rows of two keys
// become four entries. A null becomes NullKey, so it keeps its place.
std::vector<qint64> keysOf(Database& db, const QString& sql)
{
    std::vector<qint64> keys;
    Statement rows(db, sql);
    while (rows.next()) {
        for (int c = 0; c < rows.columnCount(); ++c)
            keys.push_back(rows.value(c).isValid() ? rows.value(c).toLongLong() : KeyRows::NullKey);
    }
    return keys;
}

// What one read of the order gives.
std::vector<qint64> readInOne(Database& db, const KeysetOrder& order)
{
    // An order without partners is its own reference.
    if (order.partnerOrigin < 0)
        return keysOf(db, QStringLiteral("SELECT __key0 FROM (") + order.source + QLatin1Char(')'));
    const QString direction = order.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // With partners the reference is a true inner join, not the order's LEFT JOIN. The sliced read
    // has to reach the same rows by way of the partner keys.
    return keysOf(db, QStringLiteral("SELECT Sightings.Bird_ID, Sighting_ID FROM RegionData JOIN Sightings "
                                     "ON RegionData.Bird_ID = Sightings.Bird_ID ORDER BY Date") +
                          direction + QStringLiteral(", Sighting_ID") + direction);
}

std::vector<qint64> birdKeys(Database& db)
{
    return keysOf(db, QStringLiteral("SELECT Bird_ID FROM RegionData ORDER BY Bird_ID"));
}

// Never set, so no read is called off midway.
const std::atomic<bool> kGoOn = false;

}  // namespace

class TestSlicedKeyset : public QObject {
    Q_OBJECT
private slots:
    void sameKeysAsOneRead_data();
    void sameKeysAsOneRead();
    void nothingWhereItCannotCut_data();
    void nothingWhereItCannotCut();
    void oneStateWhileAWriterWorks();
    void readAheadNamesTheIndexWalked_data();
    void readAheadNamesTheIndexWalked();
};

void TestSlicedKeyset::sameKeysAsOneRead_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("birds");
    // The date expression replaces %1, while the space in "i % 12" keeps that from being taken for
    // a place marker.
    const QString spread = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Sightings (Bird_ID, Date, Note) SELECT 1 + i % 12, %1, 'n' || i FROM n");
    // Dates out of the order of entry, a few sightings a day.
    const QString days = spread.arg(QStringLiteral("date('1990-01-01', '+' || (i * 7919 % 900) || ' days')"));
    QTest::newRow("dates spread, ties") << days << QString() << false;
    QTest::newRow("every seventh without a date")
        << spread.arg(QStringLiteral("CASE WHEN i % 7 = 0 THEN NULL ELSE date('1990-01-01', '+' || (i * 7919 % 900) || ' days') END"))
        << QString() << false;
    // The date cannot tell these rows apart, so only Sighting_ID can mark where one slice ends and
    // the next begins.
    QTest::newRow("all on one day") << spread.arg(QStringLiteral("'2001-05-05'")) << QString() << false;
    // The set holds only the last few days: most slices of the table's order are empty.
    QTest::newRow("slices without rows") << days << QStringLiteral("WHERE Date >= '1992-06-10'") << false;
    // Every 13th sighting loses its bird, in four ways by turns: 13 gets -7, 26 gets 2.5, 39 gets
    // 9999 and 52 gets 0.
    QTest::newRow("birds missing, no date")
        << spread.arg(QStringLiteral("CASE WHEN i % 11 = 0 THEN NULL ELSE date('1990-01-01', '+' || (i % 400) || ' days') END")) +
               // A fraction the join compares as it is: no bird's.
               QStringLiteral("; UPDATE Sightings SET Bird_ID = CASE Sighting_ID % 4 WHEN 0 THEN 0 WHEN 1 THEN -7 "
                              "WHEN 2 THEN 2.5 ELSE 9999 END WHERE Sighting_ID % 13 = 0")
        << QString() << true;
}

void TestSlicedKeyset::sameKeysAsOneRead()
{
    QFETCH(QString, rows);
    QFETCH(QString, where);
    QFETCH(bool, birds);
    TestAppFolder folder;
    // The statements are parted at each semicolon, so none of them may contain one inside a text.
    for (const QString& statement : rows.split(QLatin1Char(';')))
        folder.exec(statement);
    const std::unique_ptr<Database> reader = Database::openReader(folder.databasePath());
    // Direction also decides where the rows without a date go: SQLite puts nulls first ascending
    // and last descending.
    for (const bool descending : {false, true}) {
        KeysetOrder order = birds ? sightingsWithBirds(descending) : sightingsByDate(descending, where);
        // One transaction covers the partner keys, the reference and the sliced read, so all three
        // see the same state of the file.
        Transaction transaction(*reader);
        if (birds)
            order.partners = birdKeys(*reader);
        const std::vector<qint64> expected = readInOne(*reader, order);
        // Guards against a comparison of next to nothing. The case with a condition has the fewest
        // rows: its dates are day offsets 891 to 899, with three or four sightings each.
        QVERIFY(expected.size() > 10);
        const std::optional<KeyRows> sliced = readKeysetInSlices(*reader, order, kSlices, kGoOn);
        QVERIFY2(sliced, descending ? "descending" : "ascending");
        // The keys are flat, so with birds there are two for each row.
        QCOMPARE(sliced->rows * size_t(order.origins), sliced->keys.size());
        QVERIFY2(sliced->keys == expected, descending ? "descending" : "ascending");
        transaction.commit();
    }
}

void TestSlicedKeyset::nothingWhereItCannotCut_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<bool>("writeAheadLog");
    const QString many = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO Sightings (Bird_ID, Date, Note) SELECT 1 + i % 12, date('1990-01-01', '+' || i || ' days'), 'n' || i FROM n");
    // Without a transaction held by the caller, nothing would keep the file in one state from the
    // first slice to the last.
    QTest::newRow("no read transaction") << many << QStringLiteral("Date") << false << false;
    // Each connection of a write-ahead log reads the state of its own first read.
    QTest::newRow("write-ahead log") << many << QStringLiteral("Date") << true << true;
    // No index by Note: each slice would read every row and sort.
    QTest::newRow("no index for the order") << many << QStringLiteral("Note") << true << false;
    // At most three sightings are left for eight slices.
    QTest::newRow("fewer rows than slices") << QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID > 3") << QStringLiteral("Date")
                                            << true << false;
}

void TestSlicedKeyset::nothingWhereItCannotCut()
{
    QFETCH(QString, setUp);
    QFETCH(QString, column);
    QFETCH(bool, inTransaction);
    QFETCH(bool, writeAheadLog);
    TestAppFolder folder;
    folder.exec(setUp);
    if (writeAheadLog) {
        // Outside any transaction, on a connection of its own: the mode changes only so.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(folder.databasePath().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    KeysetOrder order = sightingsByDate(false);
    // Replaces the column everywhere in the source, both as __slice and in ORDER BY, so that the
    // statement and order.column still agree.
    order.source.replace(QStringLiteral("Date"), column);
    order.column = column;
    const std::unique_ptr<Database> reader = Database::openReader(folder.databasePath());
    // Stays open to the end of the test, as the sliced read needs it while it runs.
    std::optional<Transaction> transaction;
    if (inTransaction)
        transaction.emplace(*reader);
    // The order does give rows when read in one, so the missing result below means a refusal and
    // not an empty set.
    QVERIFY(!readInOne(*reader, order).empty());
    QVERIFY(!readKeysetInSlices(*reader, order, kSlices, kGoOn));
}

void TestSlicedKeyset::oneStateWhileAWriterWorks()
{
    TestAppFolder folder;
    folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                               "INSERT INTO Sightings (Bird_ID, Date) SELECT 1 + i % 12, date('1990-01-01', '+' || (i * 7919 % 900) || ' days') FROM n"));
    const KeysetOrder order = sightingsByDate(false);
    const std::unique_ptr<Database> reader = Database::openReader(folder.databasePath());
    std::optional<Transaction> reading(*reader);
    // This read, inside the transaction, takes SQLite's shared lock, which is then held until
    // commit().
    const std::vector<qint64> before = readInOne(*reader, order);

    // Another program adds sightings all through the order, first without committing.
    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(folder.databasePath().toUtf8().constData(), &writer), SQLITE_OK);
    // Lets the COMMIT further down wait up to ten seconds for the readers instead of failing at
    // once.
    sqlite3_busy_timeout(writer, 10000);
    // BEGIN IMMEDIATE reserves the file for writing but still lets others read, so the slices can
    // start and must not see the 500 uncommitted rows.
    QCOMPARE(sqlite3_exec(writer,
                          "BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                          "INSERT INTO Sightings (Bird_ID, Date) SELECT 1, date('1990-01-01', '+' || (i * 13 % 900) || ' days') FROM n",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    std::optional<KeyRows> sliced = readKeysetInSlices(*reader, order, kSlices, kGoOn);
    QVERIFY(sliced);
    QVERIFY(sliced->keys == before);

    // Its commit waits for this read, and meanwhile no new read may start: no slice can.
    int committed = -1;
    // Runs on its own thread because it blocks until the reading transaction below ends.
    std::thread commit([&] { committed = sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr); });
    sqlite3* probe = nullptr;
    QCOMPARE(sqlite3_open(folder.databasePath().toUtf8().constData(), &probe), SQLITE_OK);
    // Tries again until the probe is turned away, which shows that the other thread has reached
    // its commit. The probe has no timeout of its own, so each attempt returns at once.
    QTRY_COMPARE(sqlite3_exec(probe, "SELECT count(*) FROM Sightings", nullptr, nullptr, nullptr), SQLITE_BUSY);
    sqlite3_close(probe);
    QVERIFY(!readKeysetInSlices(*reader, order, kSlices, kGoOn));
    // The caller's connection already holds its lock, so reading in one still works, and gives the
    // old state.
    QVERIFY(readInOne(*reader, order) == before);
    // Must come before the join: the writer can finish only once this lock is gone. Its result is
    // read after the join, when the thread is done with it.
    reading->commit();
    commit.join();
    sqlite3_close(writer);
    QCOMPARE(committed, SQLITE_OK);

    // A read after the commit has the new sightings, in their places.
    reading.emplace(*reader);
    const std::vector<qint64> after = readInOne(*reader, order);
    // Exactly the writer's 500 sightings have been added.
    QCOMPARE(after.size(), before.size() + 500);
    sliced = readKeysetInSlices(*reader, order, kSlices, kGoOn);
    QVERIFY(sliced);
    QVERIFY(sliced->keys == after);
}

void TestSlicedKeyset::readAheadNamesTheIndexWalked_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("indexAlone");
    QTest::newRow("the index holds every column read") << QString() << true;
    // Testing Note means looking up each row in the table, so the index is not all that is read,
    // and no root page is expected.
    QTest::newRow("a condition on a column of the table") << QStringLiteral("WHERE Note <> 'n7'") << false;
}

void TestSlicedKeyset::readAheadNamesTheIndexWalked()
{
    QFETCH(QString, where);
    QFETCH(bool, indexAlone);
    TestAppFolder folder;
    folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                               "INSERT INTO Sightings (Bird_ID, Date, Note) SELECT 1 + i % 12, date('1990-01-01', '+' || (i * 7919 % 900) || ' days'), 'n' || i FROM n"));
    // The root page identifies the index on Date within the file, and is what the walk should
    // name.
    const std::vector<qint64> index{folder.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Sightings_Date'")).toLongLong()};
    const std::unique_ptr<Database> reader = Database::openReader(folder.databasePath());
    for (const bool descending : {false, true}) {
        const KeysetOrder order = sightingsByDate(descending, where);
        Transaction transaction(*reader);
        int calls = 0;
        TreeWalk walk;
        // Counts the calls and copies the walk, so that it can be checked after the read has
        // ended.
        const std::optional<KeyRows> sliced = readKeysetInSlices(*reader, order, kSlices, kGoOn, [&](const TreeWalk& asked) {
            ++calls;
            walk = asked;
        });
        QVERIFY(sliced);
        QVERIFY(sliced->keys == readInOne(*reader, order));
        // Announced once for the whole read, not once for each slice.
        QCOMPARE(calls, 1);
        QVERIFY(walk.roots == (indexAlone ? index : std::vector<qint64>()));
        QCOMPARE(walk.readers, kSlices);
        // A descending order walks the same index from its end.
        QCOMPARE(walk.backwards, descending);
        transaction.commit();
    }
}

QTEST_GUILESS_MAIN(TestSlicedKeyset)
#include "tst_slicedkeyset.moc"

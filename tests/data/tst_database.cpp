/*
 * Checks the database layer against real files in temporary folders: how it opens and refuses a
 * file, how it runs statements and transactions, and how it hands back column values. Tests with a
 * _data partner run once for each row added there, the others once. A test normally builds its own
 * TestAppFolder or QTemporaryDir, so changes in one do not reach the next. Expected failures
 * arrive as SorviError and are compared by number, with QFAIL straight after the call that should
 * have thrown. Several expected counts and ids come from the fixture rows, so a change to the
 * fixture data changes them too.
 */
#include "testsupport.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/statement.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

// Qt Test finds tests as private slots, so a new test has to be declared here to run. A slot named
// like another with _data added supplies its rows and is not run as a test itself.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void standardMessage_data();
    void standardMessage();
    void badFiles_data();
    void badFiles();
    void lockedFile();
    void writeWaitsForReadBehind_data();
    void writeWaitsForReadBehind();
    void sharedConnectionAndCaseInsensitiveName();
    void failingExecuteChangesNothing();
    void executeRunsOneStatementOnly();
    void checkedColumn_data();
    void checkedColumn();
    void transactionRollsBackUnlessCommitted();
    void refusedStatementIsFreed_data();
    void refusedStatementIsFreed();
    void columnValuesReadAsValues();
    void rebindKeepsTheOtherValues();
};

namespace {

// Walks the connection's own list of statements that are prepared and not yet finalized. Passing
// nullptr asks for the first one, and the loop ends when the engine returns null, so an idle
// connection gives 0.
int preparedStatements(Database& db)
{
    int count = 0;
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(db.handle(), nullptr); stmt; stmt = sqlite3_next_stmt(db.handle(), stmt))
        ++count;
    return count;
}

}  // namespace

void TestDatabase::standardMessage_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    // The expected text begins with a blank: message() gives blank, number, " - " and the text.
    // badFiles() checks the same prefix for its errors.
    QTest::newRow("no current record") << int(ErrNoCurrentRecord) << QStringLiteral(" 3021 - No current record.");
    QTest::newRow("overflow") << int(ErrOverflow) << QStringLiteral(" 6 - Overflow");
}

void TestDatabase::standardMessage()
{
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(SorviError(number).message(), expected);
}

void TestDatabase::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("textPart");
    // Empty content with readOnly false means that no file is written, so the path does not exist
    // when it is opened.
    QTest::newRow("missing") << QByteArray() << false << int(ErrFileNotFound) << QStringLiteral("Could not find file");
    QTest::newRow("text file") << QByteArray("just some notes\n") << false << int(ErrUnrecognizedFormat)
                               << QStringLiteral("Unrecognized database format");
    QByteArray jet(64, '\0');
    // The 15 characters replace 15 zero bytes from offset 4, so the array stays 64 bytes long. The
    // Access rows share their number with the plain text file, and the text part is what tells
    // them apart.
    jet.replace(4, 15, "Standard Jet DB");
    QTest::newRow("access jet") << jet << false << int(ErrUnrecognizedFormat) << QStringLiteral("Microsoft Access");
    QByteArray ace(64, '\0');
    ace.replace(4, 15, "Standard ACE DB");
    QTest::newRow("access ace") << ace << false << int(ErrUnrecognizedFormat) << QStringLiteral("Microsoft Access");
    // This content is a marker that badFiles() compares with, not bytes to write. The read-only
    // row's content is never looked at, because readOnly is tested first.
    QTest::newRow("damaged") << QByteArray("damage a real db") << false << int(ErrCorrupt) << QStringLiteral("damaged");
    QTest::newRow("read-only") << QByteArray("use real db") << true << int(ErrReadOnly) << QStringLiteral("read-only");
}

void TestDatabase::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    QFETCH(int, number);
    QFETCH(QString, textPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    if (readOnly) {
        buildTestDatabase(path, TestAppFolder::Data::Empty);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        // Permission bits do not bind a privileged user such as root, for whom the open would
        // succeed, so the row is skipped there.
        if (QFileInfo(path).isWritable())
            QSKIP("running as a user who can write read-only files");
    } else if (content == "damage a real db") {
        buildTestDatabase(path, TestAppFolder::Data::Fixture);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites bytes 100 to 3999. The first 100 bytes stay whole, so the file still looks
        // like a database and must be reported as damaged rather than as an unknown format.
        file.seek(100);  // past the header: the schema page itself
        file.write(QByteArray(3900, '\x5a'));
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    try {
        Database::open(path);
        QFAIL("opened a bad file");
    } catch (const SorviError& error) {
        QCOMPARE(error.number(), number);
        QVERIFY2(error.text().contains(textPart), qPrintable(error.text()));
        QVERIFY(error.message().startsWith(QLatin1Char(' ') + QString::number(number) + QStringLiteral(" - ")));
    }
}

void TestDatabase::lockedFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    buildTestDatabase(path, TestAppFolder::Data::Empty);
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from even reading the file, so open() has
    // to touch the file to notice it.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        Database::open(path);
        QFAIL("opened a locked file");
    } catch (const SorviError& error) {
        QCOMPARE(error.number(), int(ErrFileInUse));
    }
    // The lock has to be gone before the last check, which shows that the same path opens normally
    // and that the earlier failure left nothing behind.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(Database::open(path)->isOpen());
}

void TestDatabase::writeWaitsForReadBehind_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("a read behind: the write waits") << true;
    QTest::newRow("another program: the write gives up") << false;
}

void TestDatabase::writeWaitsForReadBehind()
{
    QFETCH(bool, announced);
    TestAppFolder folder;
    // A reader on a connection of its own holds the file longer than the usual patience.
    std::shared_ptr<void> token = announced ? folder.db().readBehind() : nullptr;
    std::atomic<bool> reading = false;
    // The path is copied and the token moved into the lambda, so the thread owns both. It must be
    // mutable for the token to be reset at the end, after the connection has closed.
    std::thread reader([&, path = folder.databasePath(), token = std::move(token)]() mutable {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // BEGIN alone takes no lock. The SELECT takes the read lock, and the open transaction
        // holds it until COMMIT.
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM Sightings", nullptr, nullptr, nullptr);
        reading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        token.reset();
    });
    // Without this wait the write could finish before the reader has its lock, and the test would
    // show nothing.
    while (!reading)
        std::this_thread::yield();
    // Stays -1 when execute() throws, so a failed write cannot be mistaken for one that matched no
    // rows.
    int written = -1;
    int failure = 0;
    try {
        written = folder.db().execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Country = 'Canada'"));
    } catch (const SorviError& error) {
        failure = error.number();
    }
    // Joined before any comparison: a failed QCOMPARE returns from the function, and destroying a
    // thread that is still joinable ends the program.
    reader.join();
    QCOMPARE(written, announced ? 3 : -1);
    QCOMPARE(failure, announced ? 0 : int(ErrFileInUse));
    QCOMPARE(folder.count(QStringLiteral("SELECT count(*) FROM Sightings WHERE Mark = 'T'")), announced ? 3 : 0);
}

void TestDatabase::sharedConnectionAndCaseInsensitiveName()
{
    TestAppFolder folder;
    // The same file under a name in other case must give the very object the folder already uses,
    // hence the comparison of addresses.
    auto lower = Database::open(folder.folder() + QStringLiteral("master.mdb"));
    QCOMPARE(lower.get(), &folder.db());
    lower->close();
    // After close() the path must give a new object. The variable lower still holds the old one,
    // so its address cannot be reused and the comparison means something.
    QVERIFY(Database::open(folder.databasePath()).get() != lower.get());
}

void TestDatabase::failingExecuteChangesNothing()
{
    TestAppFolder folder;
    // Birds 11 and above would leave the 16-bit range: the statement fails part way.
    try {
        // Bird 10 gives 30000, which fits, while bird 11 gives 33000, past 32767. Rows changed
        // before the failing one must go back to their old values, which the unchanged sum of 80
        // shows.
        folder.db().execute(QStringLiteral("UPDATE Sightings SET Bird_ID = Bird_ID * 3000"));
        QFAIL("an out-of-range key was stored");
    } catch (const SorviError& error) {
        QCOMPARE(error.number(), int(ErrConstraint));
    }
    QCOMPARE(folder.count(QStringLiteral("SELECT SUM(Bird_ID) FROM Sightings")), 80);
    // The connection must still be usable after the failure, here with a bound value, and
    // execute() returns the number of rows changed.
    QCOMPARE(folder.db().execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Country = ?"), {QStringLiteral("Canada")}), 3);
}

void TestDatabase::executeRunsOneStatementOnly()
{
    TestAppFolder folder;
    // The text is refused as a whole: the first UPDATE must not have run either, which the count
    // of 0 below shows.
    QVERIFY_THROWS_EXCEPTION(SorviError, folder.db().execute(QStringLiteral("UPDATE Sightings SET Mark = 'T'; DROP TABLE RegionData")));
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Mark = 'T'")), 0);
    QVERIFY(folder.db().hasTable(QStringLiteral("RegionData")));
}

void TestDatabase::checkedColumn_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quoted");
    // A column name cannot be bound as a parameter, so it is checked and quoted before it goes
    // into SQL text. An empty expected value marks a code that must be refused.
    QTest::newRow("NAM") << "NAM" << "\"NAM\"";
    QTest::newRow("lower case") << "nzl" << "\"NZL\"";
    QTest::newRow("injection") << "NAM; DROP TABLE RegionData" << QString();
    QTest::newRow("quote") << "NAM\"" << QString();
    QTest::newRow("not a column") << "PER" << QString();
    QTest::newRow("placeholder") << "XXX" << QString();
    // Name is a real column of RegionData, so existing in the table is not enough to be accepted.
    QTest::newRow("bird name column") << "Name" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestDatabase::checkedColumn()
{
    QFETCH(QString, code);
    QFETCH(QString, quoted);
    TestAppFolder folder;
    if (quoted.isEmpty()) {
        try {
            folder.db().checkedColumn(QStringLiteral("RegionData"), code);
            QFAIL("accepted a bad column");
        } catch (const SorviError& error) {
            QCOMPARE(error.number(), int(ErrInvalidName));
        }
        QVERIFY(folder.db().hasTable(QStringLiteral("RegionData")));
    } else {
        QCOMPARE(folder.db().checkedColumn(QStringLiteral("RegionData"), code), quoted);
    }
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    TestAppFolder folder;
    {
        Transaction outer(folder.db());
        folder.db().execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 1"));
        {
            // The inner transaction ends without commit(), which must undo sighting 2 alone.
            // Sighting 1, changed before it began, is still there for the outer commit.
            Transaction inner(folder.db());
            folder.db().execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 2"));
        }
        outer.commit();
    }
    QCOMPARE(folder.column(QStringLiteral("SELECT Sighting_ID FROM Sightings WHERE Mark = 'T'")), QStringList{QStringLiteral("1")});
}

void TestDatabase::refusedStatementIsFreed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<int>("number");
    // Two placeholders and one value: the count is checked when the statement is built, before any
    // row is asked for.
    QTest::newRow("too few parameters") << "SELECT Name FROM RegionData WHERE Bird_ID = ? OR Name = ?"
                                        << QVariantList{1} << int(ErrTooFewParameters);
    QTest::newRow("two statements") << "SELECT 1; SELECT 2" << QVariantList() << int(ErrSyntax);
}

void TestDatabase::refusedStatementIsFreed()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, parameters);
    QFETCH(int, number);
    TestAppFolder folder;
    // Compared with a count taken first, since the connection may hold prepared statements of its
    // own.
    const int before = preparedStatements(folder.db());
    try {
        // When a constructor throws, the object's destructor does not run, so the constructor
        // itself has to finalize what it had prepared.
        Statement statement(folder.db(), sql, parameters);
        QFAIL("the statement was accepted");
    } catch (const SorviError& error) {
        QCOMPARE(error.number(), number);
    }
    QCOMPARE(preparedStatements(folder.db()), before);
}

// Column values are the values Statement::value() reads, whichever column a text or an
// integer was met in before, whatever the row before held, also past the texts and integers
// a column shares, and also when reads in parts are joined.
void TestDatabase::columnValuesReadAsValues()
{
    TestAppFolder folder;
    // Number has no declared type, so 12, '12' and 12.0 keep their own storage classes. The same
    // date text goes into Name, Day and Other, so a value remembered from one column must not
    // bring its type into another.
    folder.exec(QStringLiteral("CREATE TABLE Shared (Name TEXT, Day DATE, Other TEXT, Number)"));
    folder.exec(QStringLiteral("INSERT INTO Shared VALUES ('USA', '2001-02-03', '2001-02-03', 12), ('usa', '2001-02-03', 'USA', 12), "
                               "('USA', 'not a date', NULL, '12'), (NULL, '2001-02-30', 12, 12.0), ('2001-02-03', NULL, 'USA', 12), "
                               "('USA', '2001-02-03', 12.5, NULL)"));
    // The remainder gives 20050 different names and dates, which start to repeat at i = 20051.
    // Number is the text '12' for i = 10, the integer 12 for i = 11 and i itself for most others.
    folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                               "INSERT INTO Shared SELECT 'Site ' || (i % 20050), date('2000-01-01', '+' || (i % 20050) || ' days'), "
                               "'x', CASE i % 10 WHEN 0 THEN '12' WHEN 1 THEN 12 ELSE i END FROM n"));
    const QString sql = QStringLiteral("SELECT Name, Day, Other, Number FROM Shared WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
    QList<QVariantList> expected;
    Statement plain(folder.db(), sql, {0, 1 << 30});
    while (plain.next())
        expected.append({plain.value(0), plain.value(1), plain.value(2), plain.value(3)});
    QCOMPARE(expected.size(), 6 + 30000);

    // One read, and the same rows read in three parts appended in order.
    ColumnValues whole;
    Statement all(folder.db(), sql, {0, 1 << 30});
    while (all.next())
        whole.appendRow(all.handle());
    std::vector<ColumnValues> read;
    // The ranges meet without gap or overlap: rows 1 to 4, 5 to 12000 and 12001 to 30006. Joined
    // in this order they must match the single read row by row.
    for (const auto& [from, to] : {std::pair(0, 4), std::pair(5, 12000), std::pair(12001, 1 << 30)}) {
        ColumnValues& part = read.emplace_back();
        Statement some(folder.db(), sql, {from, to});
        while (some.next())
            part.appendRow(some.handle());
        part.finishReading();
    }
    read.emplace_back();   // a part without rows
    ColumnValues parts = ColumnValues::joined(std::move(read), 4);
    for (const ColumnValues* values : {&whole, &parts}) {
        QCOMPARE(values->rowCount(), int(expected.size()));
        for (int r = 0; r < values->rowCount(); ++r) {
            for (int c = 0; c < 4; ++c) {
                const QVariant& got = values->value(r, c);
                const QVariant& want = expected.at(r).at(c);
                // QVariant can call 12 and 12.0 equal, so the types are compared as well.
                QVERIFY2(got.metaType() == want.metaType() && got == want,
                         qPrintable(QStringLiteral("row %1 column %2: %3 for %4").arg(r).arg(c).arg(got.toString(), want.toString())));
                QCOMPARE(values->distinctValues(c).at(values->valueIndex(r, c)), got);
            }
        }
    }
    // A repeated text is kept once, in each part.
    QCOMPARE(whole.distinctValues(0).count(QVariant(QStringLiteral("USA"))), 1);
    QCOMPARE(whole.distinctValues(2).count(QVariant(QStringLiteral("x"))), 1);
    // USA stands in rows 1, 3 and 6, so the first two parts have it and the third does not. The x
    // rows start at 7, in the second and third parts. Joining does not merge the lists.
    QCOMPARE(parts.distinctValues(0).count(QVariant(QStringLiteral("USA"))), 2);
    QCOMPARE(parts.distinctValues(2).count(QVariant(QStringLiteral("x"))), 2);
    const auto integers = [](const ColumnValues& values, qlonglong n) {
        const QList<QVariant>& distinct = values.distinctValues(3);
        return std::count_if(distinct.begin(), distinct.end(), [n](const QVariant& v) {
            // The type is tested first because the text '12' and the real 12.0 would also convert
            // to 12.
            return v.metaType() == QMetaType::fromType<qlonglong>() && v.toLongLong() == n;
        });
    };
    QCOMPARE(integers(whole, 12), 1);
    QCOMPARE(integers(parts, 12), 3);
}

QTEST_GUILESS_MAIN(TestDatabase)
// Rebinding one value ends the run in progress and leaves the other values bound.
void TestDatabase::rebindKeepsTheOtherValues()
{
    TestAppFolder folder;
    Statement rows(folder.db(), QStringLiteral("SELECT Sighting_ID FROM Sightings WHERE Country = ?1 AND Bird_ID > ?2 "
                                               "ORDER BY Bird_ID, Sighting_ID"),
                   {QStringLiteral("USA"), 0});
    // Leaves the statement in the middle of a run. SQLite refuses to bind to a running statement,
    // so rebind() has to reset it first.
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toInt(), 10);
    const auto firstFrom = [&](int bird) {
        // Parameters count from 1, so 2 is the bird. Had the country been lost, it would be NULL,
        // the comparison would match nothing and firstFrom(3) would give -1.
        rows.rebind(2, bird);
        return rows.next() ? rows.value(0).toInt() : -1;
    };
    QCOMPARE(firstFrom(3), 5);
    QCOMPARE(firstFrom(8), 1);
    // Sighting 1 is found above 8 and nothing above 9, so an empty result after a rebind is
    // covered too.
    QCOMPARE(firstFrom(9), -1);
}

#include "tst_database.moc"

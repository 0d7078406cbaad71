/*
 * Checks the conversion of an old bird database into the current SQLite form, from planning to
 * replacing the file on disk. The tests start from one hand-built set of tables in memory, either
 * as it stands or spoiled in one respect, so no real Access file is needed. One group inspects the
 * plan, a second converts into an open test database and queries the result, and a third converts
 * a file at a path, with a lambda as its reader. Failure and cancelling are both checked to leave
 * the earlier data as it was.
 */
#include "testsupport.h"

#include "data/errors.h"
#include "exchange/oldconversion.h"

#include "data/database.h"
#include "data/statement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

OldTable table(const QString& name, const QStringList& columns, const QList<QVariantList>& rows)
{
    OldTable t;
    t.name = name;
    t.columns = columns;
    t.rows = rows;
    return t;
}

// A missing value, which the rows below keep distinct from an empty string so that both reach the
// conversion.
const QVariant null;

// An old file as its reader gives it: names in the cases old programs wrote them, a
// checklist column per region, and the awkward values of a long-kept list.
OldDatabase oldFile()
{
    OldDatabase old;
    old.path = QStringLiteral("Old.mdb");
    // Order matters here: other tests reach regiondata as tables[0] and SIGHTINGS as tables[1],
    // and replace the key of the fourth bird through rows[3][0]. Values in a row go by position,
    // so a new column needs a value in each row of its table, and in the rows that the cancel
    // tests append.
    old.tables = {
        table(QStringLiteral("regiondata"), {"Bird_ID", "NAME", "sortorder", "Mark", "NAM", "ONT", "Bad Name"},
              {{"1", "Common Loon", "10", "T", "T", "T", "x"},
               {"2", "Rüppell's Vulture", "20.5", "", "", "", null},
               {"3", "Tui", "30", null, "", "", null},
               {"4", "Never Seen", "not a number", "", "", "", null}}),
        table(QStringLiteral("SIGHTINGS"), {"Bird_ID", "Date", "Type", "Site", "District", "State", "Country", "Note", "Mark"},
              {{"1", "2001-05-03 14:30:00", "Adult", "Point Pelee", "Essex", "Ontario", "Canada", "dawn", "T"},
               {"2", "1895-06-01 00:00:00", "", "", "", "", "Kenya", null, ""},
               {"3", "7/4/01", null, null, null, null, "New Zealand", "text date", null},
               {"3", "someday", "", "", "", "", "New Zealand", "bad date", ""},
               {"99", null, "", "", "", "", "", "no such bird", ""}}),
        table(QStringLiteral("Sites"), {"Site"}, {{"Point Pelee"}, {"A site name longer than its twenty-five"}}),
        table(QStringLiteral("States"), {"statename", "STATECODE"}, {{"Ontario", "ONT"}, {"Québec", "QC"}}),
        table(QStringLiteral("Counties"), {"County", "CountyID"}, {{"Essex", "XXX"}}),
        table(QStringLiteral("Countries"), {"Country", "COUNTRYID"},
              {{"Canada", "XXX"}, {"US/Canada", "NAM"}, {"New Zealand", "XXX"}, {"Kenya", "XXX"}}),
    };
    return old;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data first fills the
// table of rows for the test of the same name. QFETCH reads the current row, and its type and name
// must match those given to addColumn.
class TestOldConversion : public QObject {
    Q_OBJECT
private slots:
    void planSaysWhatWasFound();
    void unusableFiles_data();
    void unusableFiles();
    void conversionReplacesEverything();
    void worldListFactsFollowTheName();
    void cancelWritesNothing();
    void convertInPlaceKeepsTheOriginal();
    void convertInPlaceFailsWithoutATrace_data();
    void convertInPlaceFailsWithoutATrace();
};

// The expected counts are worked out by hand from oldFile(), so a change to its rows must be
// carried over here.
void TestOldConversion::planSaysWhatWasFound()
{
    const ConversionPlan plan = planConversion(oldFile());
    QVERIFY(plan.canConvert());
    // Tables are reported under their current spelling, though the file says regiondata and
    // SIGHTINGS.
    QCOMPARE(plan.rows, (QList<QPair<QString, int>>{{"RegionData", 4}, {"Sightings", 5}, {"Sites", 2},
                                                    {"States", 2}, {"Counties", 1}, {"Countries", 4}}));
    QCOMPARE(plan.checklists, QStringList{"ONT"});
    QCOMPARE(plan.skippedColumns, QStringList{"Bad Name"});
    // Québec has the code QC but regiondata has no QC column, so one is to be added. ONT and NAM
    // have theirs already, and the places coded XXX ask for none.
    QCOMPARE(plan.addedChecklists, QStringList{"QC"});
    // Birds 1, 2 and 3 have sightings and bird 4 has none; the sighting of bird 99 matches no
    // bird.
    QCOMPARE(plan.birdsWithoutSighting, 1);
    QCOMPARE(plan.sightingsWithoutBird, 1);
    // Only "someday" counts. "7/4/01" can be read as a date, and the null date of bird 99 is
    // absent rather than unreadable.
    QCOMPARE(plan.unreadableDates, 1);
    QCOMPARE(plan.unreadableSortOrders, 1);
    QVERIFY(plan.describe().contains(QStringLiteral("Sightings: 5 rows")));
}

// A row either names a table to spoil or gives a bad key. With a table name alone the whole table
// goes; with a column as well, only that column does.
void TestOldConversion::unusableFiles_data()
{
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("dropColumn");
    QTest::addColumn<QString>("badKey");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no sightings table") << "Sightings" << "" << "" << "Tables missing: Sightings";
    QTest::newRow("no date column") << "Sightings" << "Date" << "" << "Columns missing: Sightings.Date";
    QTest::newRow("no state code") << "States" << "StateCode" << "" << "Columns missing: States.StateCode";
    QTest::newRow("key out of range") << "" << "" << "40000" << "40000";
    QTest::newRow("key not whole") << "" << "" << "2.5" << "2.5";
    QTest::newRow("key repeats") << "" << "" << "1" << "1";
}

void TestOldConversion::unusableFiles()
{
    QFETCH(QString, tableName);
    QFETCH(QString, dropColumn);
    QFETCH(QString, badKey);
    QFETCH(QString, expected);
    OldDatabase old = oldFile();
    for (qsizetype i = 0; i < old.tables.size(); ++i) {
        OldTable& t = old.tables[i];
        // The bad-key rows have an empty table name, which matches no table, so this loop leaves
        // their data alone.
        if (t.name.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        if (dropColumn.isEmpty()) {
            // Removing an entry shifts the later ones, so the loop has to end here.
            old.tables.removeAt(i);
            break;
        }
        // Renaming hides the column while keeping the rows as wide as before. The lookup has to
        // ignore case: "StateCode" must find the file's STATECODE, as a result of -1 would be no
        // valid index.
        t.columns[t.column(dropColumn)] = QStringLiteral("Renamed");
    }
    // The key of "Never Seen" is overwritten; "1" then repeats the key of Common Loon.
    if (!badKey.isEmpty())
        old.tables[0].rows[3][0] = badKey;
    const ConversionPlan plan = planConversion(old);
    QVERIFY(!plan.canConvert());
    QVERIFY2(plan.describe().join(QLatin1Char('\n')).contains(expected), qPrintable(plan.describe().join('\n')));

    TestAppFolder folder;
    const int before = folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    // The conversion must refuse the same file by throwing, and the equal count afterwards shows
    // that no sightings were replaced first.
    QVERIFY_THROWS_EXCEPTION(SorviError, convertOldDatabase(old, folder.db()));
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before);
}

void TestOldConversion::conversionReplacesEverything()
{
    TestAppFolder folder;
    QVERIFY(convertOldDatabase(oldFile(), folder.db()));

    // In SQL, joining text with NULL gives NULL, so only columns that may be NULL are wrapped in
    // IFNULL. Mark is not wrapped, which means Tui's null mark must be stored as an empty string.
    // The loon's old "T" is expected to be gone as well, while "not a number" becomes a NULL sort
    // order.
    QCOMPARE(folder.column(QStringLiteral("SELECT Bird_ID || ':' || Name || ':' || IFNULL(SortOrder, '-') || ':' || Mark "
                                          "FROM RegionData ORDER BY Bird_ID")),
             (QStringList{"1:Common Loon:10:", "2:Rüppell's Vulture:20.5:", "3:Tui:30:", "4:Never Seen:-:"}));
    // The checklist columns are the old file's, plus one for a code that had none.
    QStringList checklistColumns = folder.column(QStringLiteral("SELECT name FROM pragma_table_info('RegionData') "
                                                                "WHERE name NOT IN ('Bird_ID','Name','SortOrder','Mark')"));
    // The table lists its columns in its own order, so sorting keeps the comparison independent of
    // where QC was added.
    checklistColumns.sort(Qt::CaseInsensitive);
    QCOMPARE(checklistColumns, (QStringList{"NAM", "ONT", "QC"}));
    // An empty string sorts before 'A' and NULL compares as neither true nor false, so only the
    // loon's "T" passes.
    QCOMPARE(folder.column(QStringLiteral("SELECT Name FROM RegionData WHERE ONT >= 'A'")), QStringList{"Common Loon"});

    // Sightings in the file's order; a day for each readable date, none for the rest.
    QCOMPARE(folder.column(QStringLiteral("SELECT Bird_ID || '|' || IFNULL(Date, '-') || '|' || Note || '|' || Mark "
                                          "FROM Sightings ORDER BY Sighting_ID")),
             (QStringList{"1|2001-05-03|dawn|", "2|1895-06-01||", "3|2001-07-04|text date|", "3|-|bad date|",
                          "99|-|no such bird|"}));
    QCOMPARE(folder.column(QStringLiteral("SELECT Site FROM Sites ORDER BY Site_ID")),
             (QStringList{"Point Pelee", "A site name longer than its twenty-five"}));
    QCOMPARE(folder.column(QStringLiteral("SELECT StateName || '=' || StateCode FROM States ORDER BY State_ID")),
             (QStringList{"Ontario=ONT", "Québec=QC"}));
    QCOMPARE(folder.column(QStringLiteral("SELECT Country || '=' || countryID FROM Countries ORDER BY Country_ID")),
             (QStringList{"Canada=XXX", "US/Canada=NAM", "New Zealand=XXX", "Kenya=XXX"}));
    // The views the windows read work on the result.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM AllSightings")), 4);
}

void TestOldConversion::worldListFactsFollowTheName()
{
    TestAppFolder folder;
    // These are the facts as stored before conversion, under the ids of the database being
    // replaced. Id 4 is the eagle here but "Never Seen" in the old file, so carrying facts over by
    // id would give them to the wrong bird.
    folder.exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, Extinct) VALUES "
                               "(1, 'Gavia immer', 0), (11, 'Prosthemadera novaeseelandiae', 0), (4, 'Haliaeetus leucocephalus', 0)"));
    folder.exec(QStringLiteral("INSERT INTO TaxaStatus VALUES (11, 'NZL', 'Endemic')"));
    QVERIFY(convertOldDatabase(oldFile(), folder.db()));
    // Tui was 11 in the starter list and is 3 in the old file; the eagle has no old bird.
    QCOMPARE(folder.column(QStringLiteral("SELECT Bird_ID || ' ' || ScientificName FROM Taxa ORDER BY Bird_ID")),
             (QStringList{"1 Gavia immer", "3 Prosthemadera novaeseelandiae"}));
    // The status must move with its bird, from 11 to 3.
    QCOMPARE(folder.column(QStringLiteral("SELECT Bird_ID || ' ' || Status FROM TaxaStatus")), QStringList{"3 Endemic"});
}

void TestOldConversion::cancelWritesNothing()
{
    OldDatabase old = oldFile();
    // The extra sightings make the work long enough for progress to be reported more than once.
    for (int i = 0; i < 5000; ++i)
        old.tables[1].rows.append({"1", "2002-01-01 00:00:00", "", "", "", "", "Canada", QString::number(i), ""});
    TestAppFolder folder;
    const QStringList before = folder.column(QStringLiteral("SELECT Name FROM RegionData ORDER BY Bird_ID"));
    const int sightings = folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    int calls = 0;
    // The callback returns false once half the work is done, which stops the conversion and makes
    // it return false rather than throw.
    QVERIFY(!convertOldDatabase(old, folder.db(), [&](int done, int total) {
        ++calls;
        return done < total / 2;
    }));
    // At least one call came before the one that stopped it, so the cancel fell in the middle of
    // the work.
    QVERIFY(calls >= 2);
    QCOMPARE(folder.column(QStringLiteral("SELECT Name FROM RegionData ORDER BY Bird_ID")), before);
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), sightings);
    // KINGS is a checklist column that the old file lacks, so finding it shows that the table's
    // columns were kept too, not just its rows.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('RegionData') WHERE name = 'KINGS'")), 1);
}

namespace {

// QVERIFY returns from the function it stands in, which must be void. If the file cannot be
// opened, the test is marked as failed but its caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array, so a missing file never equals kAccessBytes.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The length is given because the text holds zero bytes; without it the array would end at the
// first one and be empty.
const QByteArray kAccessBytes("\0\1\0\0Standard Jet DB\0 and the rest of an old file", 48);

} // namespace

void TestOldConversion::convertInPlaceKeepsTheOriginal()
{
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("Master.mdb"));
    const QString starter = dir.filePath(QStringLiteral("starter.mdb"));
    buildTestDatabase(starter, TestAppFolder::Data::Fixture);
    // The second pass puts an old file where the converted one now stands. The first original
    // still holds its name, so the next must be numbered 2 instead of overwriting it.
    for (const QString& expectedOriginal : {QStringLiteral("Master (Access original).mdb"),
                                            QStringLiteral("Master (Access original) 2.mdb")}) {
        writeFile(master, kAccessBytes);
        QString readFrom;
        // The reader receives the path but returns oldFile(), so the bytes in the file serve only
        // to show that the original is kept unchanged.
        const QString original = convertOldFileInPlace(master, [&](const QString& path) {
            readFrom = path;
            return oldFile();
        }, starter);
        QCOMPARE(readFrom, master);
        QCOMPARE(original, dir.filePath(expectedOriginal));
        QCOMPARE(readBytes(original), kAccessBytes);
        const auto db = Database::open(master);
        Statement birds(*db, QStringLiteral("SELECT COUNT(*), MAX(Name) FROM RegionData"));
        QVERIFY(birds.next());
        QCOMPARE(birds.value(0).toInt(), 4);
        // "Tui" is the last of the four names in text order, so count and name together show the
        // old file's birds and not the starter's.
        QCOMPARE(birds.value(1).toString(), QStringLiteral("Tui"));
        // The next pass writes over this file, so the connection is closed first.
        db->close();
    }
    // The starter must still be an SQLite database in its own place. The header is 16 bytes long
    // with its closing zero, hence the explicit length.
    QCOMPARE(readBytes(starter).left(16), QByteArray("SQLite format 3\0", 16));
    QVERIFY(!QFile::exists(master + QStringLiteral(".converting")));
}

void TestOldConversion::convertInPlaceFailsWithoutATrace_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("file cannot be converted") << false;
    QTest::newRow("cancelled") << true;
}

// The two endings differ for the caller: an unusable file throws, while cancelling returns an
// empty path.
void TestOldConversion::convertInPlaceFailsWithoutATrace()
{
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("Master.mdb"));
    writeFile(master, kAccessBytes);
    OldDatabase old = oldFile();
    // Index 1 is SIGHTINGS, a table the conversion cannot do without.
    if (!cancel)
        old.tables.removeAt(1);
    else
        for (int i = 0; i < 5000; ++i)
            old.tables[1].rows.append({"1", null, "", "", "", "", "", "", ""});
    const auto read = [&](const QString&) { return old; };
    if (cancel)
        QVERIFY(convertOldFileInPlace(master, read, QString(), [](int, int) { return false; }).isEmpty());
    else
        QVERIFY_THROWS_EXCEPTION(SorviError, convertOldFileInPlace(master, read, QString()));
    // Hidden files are listed too, so any leftover working file or renamed original would show up
    // beside Master.mdb.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Master.mdb"});
    QCOMPARE(readBytes(master), kAccessBytes);
}

QTEST_MAIN(TestOldConversion)
#include "tst_oldconversion.moc"

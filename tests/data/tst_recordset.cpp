/*
 * Checks the updatable record set against a small SQLite database that each test builds anew in
 * its own TestAppFolder. A set is opened from a table name, a saved query's name or a statement,
 * then moved, searched and edited; an edit goes edit() or addNew(), setValue(), update(). Results
 * are checked twice where it matters: through the set, and by separate queries on the tables
 * behind it. The expected positions and counts rest on the fixture's 12 birds and 14 sightings, of
 * which 13 have a bird and so appear in the joined view.
 */
#include "testsupport.h"

#include "common/appstate.h"
#include "data/errors.h"
#include "data/recordset.h"

#include <QTest>

namespace {

// Opens the joined view most tests use, with its first row current. Callers declare the folder
// before the set, so the set is destroyed before the database it reads.
std::unique_ptr<RecordSet> sightingView(TestAppFolder& folder)
{
    return folder.db().openRecordSet(kBaseQuery + kDefaultOrder, RecordSetKind::Dynaset);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. No test depends on another's writes, since none shares a folder.
class TestRecordSet : public QObject {
    Q_OBJECT
private slots:
    void sources_data();
    void sources();
    void joinWriteShowsNewBirdName();
    void addNewThroughJoinAppendsSighting();
    void deleteLeavesNoCurrentRow();
    void emptySetIsBofAndEof();
    void find_data();
    void find();
    void findNextAndNoMatch();
    void findFollowsTheSetsOrder_data();
    void findFollowsTheSetsOrder();
    void bookmarksSurviveDeletes();
    void conversionErrorsKeepRow_data();
    void conversionErrorsKeepRow();
    void snapshotIsReadOnly();
    void viewWritesItsTable();
    void rowsShowWritesMadeElsewhere();
    void readingRowsHoldsNoTableOpen();
    void joinedRowsAsTheStatementGives_data();
    void joinedRowsAsTheStatementGives();
};

// The row count and first column tell whether a source was resolved to the right thing: a table
// and the saved query over it must give the same six rows.
void TestRecordSet::sources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstColumn");
    QTest::newRow("table") << "Countries" << 6 << "Country_ID";
    QTest::newRow("saved query") << "GetCountries" << 6 << "Country_ID";
    QTest::newRow("names") << "Select * from regiondata Order by Sortorder" << 12 << "Bird_ID";
    // One fewer than the 14 sightings, because the sighting with Bird_ID 0 finds no partner in the
    // join.
    QTest::newRow("sighting view") << QString(kBaseQuery + kDefaultOrder) << 13 << "Name";
    QTest::newRow("NALife") << "NALife" << 10 << "Sighting_ID";
}

void TestRecordSet::sources()
{
    QFETCH(QString, source);
    QFETCH(int, rows);
    QFETCH(QString, firstColumn);
    TestAppFolder folder;
    auto rs = folder.db().openRecordSet(source, RecordSetKind::Dynaset);
    QCOMPARE(rs->recordCount(), rows);
    QCOMPARE(rs->columnName(0), firstColumn);
    // A set opens on its first row, and positions count from zero.
    QCOMPARE(rs->absolutePosition(), 0);
    rs->moveLast();
    QCOMPARE(rs->absolutePosition(), rows - 1);
    // Stepping past the last row is allowed once: it reaches eof, where the position is -1 and not
    // the row count. With the six countries the position goes 0, 5, -1.
    rs->moveNext();
    QVERIFY(rs->eof());
    QCOMPARE(rs->absolutePosition(), -1);
}

// Writing the joining column must send the change to Sightings and then fetch the other table's
// columns again, so the row shows the new bird at once without the set being reopened.
void TestRecordSet::joinWriteShowsNewBirdName()
{
    TestAppFolder folder;
    auto rs = sightingView(folder);
    QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("American Robin"));
    QCOMPARE(rs->value(QStringLiteral("Date")).toDate(), QDate(1995, 4, 2));
    rs->edit();
    rs->setValue(QStringLiteral("Bird_ID"), 6);
    rs->setValue(QStringLiteral("Site"), QStringLiteral("O'Hare Woods"));
    rs->update();
    QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Rüppell's Vulture"));
    QCOMPARE(rs->value(QStringLiteral("Sortorder")).toInt(), 60);
    // update() after edit() stays on the edited row, unlike after addNew(), where the set returns
    // to the row it stood on before.
    QCOMPARE(rs->bookmark(), rs->lastModified());
    // count() gives the number in the query's first result, so here it hands back the stored
    // Bird_ID and not a number of rows.
    QCOMPARE(folder.count(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE Site = ?"), {QStringLiteral("O'Hare Woods")}), 6);
    // The old bird's own record keeps its name: only the sighting was pointed elsewhere.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Name = 'American Robin'")), 1);
}

// A row added through the join becomes a sighting only. It stays in the set although the join
// itself would leave it out for want of a bird, so that it can be completed afterwards.
void TestRecordSet::addNewThroughJoinAppendsSighting()
{
    TestAppFolder folder;
    auto rs = sightingView(folder);
    // Moves off the first row, so that returning to the earlier row can be told from a jump to the
    // start.
    rs->moveNext();
    const Bookmark before = rs->bookmark();
    rs->addNew();
    rs->setValue(QStringLiteral("Date"), QStringLiteral("04/05/97"));
    rs->setValue(QStringLiteral("Site"), QString());
    rs->setValue(QStringLiteral("Mark"), QString());
    rs->update();
    QCOMPARE(rs->bookmark(), before);
    QCOMPARE(rs->recordCount(), 14);
    // The new row is reached by its bookmark. It stands at the end, position 13 of 14 rows, and is
    // not sorted in by the view's order.
    rs->setBookmark(rs->lastModified());
    QCOMPARE(rs->absolutePosition(), 13);
    // No bird was given, so Bird_ID is stored as 0 and the joined name is an invalid value, not an
    // empty text.
    QVERIFY(!rs->value(QStringLiteral("Name")).isValid());
    // The text 04/05/97 is read month first with a two-digit year, giving the 5th of April 1997 in
    // the ISO form the table keeps.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Date = '1997-04-05' AND Bird_ID = 0")), 1);
    // The chooser then writes the bird; the join brings its name.
    rs->edit();
    rs->setValue(QStringLiteral("Bird_ID"), 12);
    rs->update();
    QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Snow Bunting"));
}

// After a delete the set stands between rows: reading throws until a move picks a row again.
void TestRecordSet::deleteLeavesNoCurrentRow()
{
    TestAppFolder folder;
    auto rs = sightingView(folder);
    rs->moveLast();
    rs->deleteCurrent();
    QCOMPARE(rs->absolutePosition(), -1);
    QVERIFY_THROWS_EXCEPTION(SorviError, rs->value(0));
    rs->moveNext();
    QVERIFY(rs->eof());
    // The deleted row was the last of 13, at position 12, so stepping back from the end lands on
    // 11, the last of the 12 left.
    rs->movePrevious();
    QCOMPARE(rs->absolutePosition(), 11);
    QCOMPARE(rs->recordCount(), 12);
    // Deleting from the join removes the sighting and leaves the bird: 14 sightings become 13,
    // while the 12 birds remain.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 13);
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 12);
}

// With no rows the set is before the first and after the last at once, and a move raises an error
// instead of doing nothing.
void TestRecordSet::emptySetIsBofAndEof()
{
    TestAppFolder folder(TestAppFolder::Data::Empty);
    auto rs = sightingView(folder);
    QVERIFY(rs->bof());
    QVERIFY(rs->eof());
    QCOMPARE(rs->recordCount(), 0);
    QCOMPARE(rs->absolutePosition(), -1);
    try {
        rs->moveLast();
        QFAIL("moved in an empty set");
    } catch (const SorviError& error) {
        // The whole text is compared, including the leading space and the number before the dash.
        QCOMPARE(error.message(), QStringLiteral(" 3021 - No current record."));
    }
}

// Positions are those in the sighting view's default order, counted from zero. The operator
// travels as an int and is cast back to CompareOp in find().
void TestRecordSet::find_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("position");  // -1: no match
    QTest::newRow("equal, any case") << "Name" << int(CompareOp::Equal) << QVariant(QStringLiteral("great blue heron")) << 10;
    // The star stands for any run of characters, so this finds a name that begins with North.
    QTest::newRow("like prefix") << "Name" << int(CompareOp::Like) << QVariant(QStringLiteral("North*")) << 5;
    // A pattern without wildcards must match the whole value, so Robin does not find American
    // Robin.
    QTest::newRow("like whole text") << "Name" << int(CompareOp::Like) << QVariant(QStringLiteral("Robin")) << -1;
    QTest::newRow("like one char") << "Name" << int(CompareOp::Like) << QVariant(QStringLiteral("T?i")) << 6;
    // The percent sign is SQL's wildcard but not one here. If it reached the engine unescaped, it
    // would match the first row instead of nothing.
    QTest::newRow("like percent is literal") << "Name" << int(CompareOp::Like) << QVariant(QStringLiteral("%")) << -1;
    // The apostrophe would end a quoted SQL text early if the value were pasted into a statement
    // as it is.
    QTest::newRow("apostrophe") << "Site" << int(CompareOp::Equal) << QVariant(QStringLiteral("O'Hare Woods")) << 4;
    QTest::newRow("apostrophe like") << "Country" << int(CompareOp::Like) << QVariant(QStringLiteral("*d'I*")) << 8;
    QTest::newRow("date") << "Date" << int(CompareOp::GreaterEqual) << QVariant(QDate(2001, 1, 1)) << 8;
    // A date column also accepts text as the value to compare with. The first row, of 1995-04-02,
    // is already earlier than the given day, hence position 0.
    QTest::newRow("date text") << "Date" << int(CompareOp::Less) << QVariant(QStringLiteral("5/1/96")) << 0;
    QTest::newRow("not equal") << "Country" << int(CompareOp::NotEqual) << QVariant(QStringLiteral("USA")) << 2;
}

void TestRecordSet::find()
{
    QFETCH(QString, column);
    QFETCH(int, op);
    QFETCH(QVariant, value);
    QFETCH(int, position);
    TestAppFolder folder;
    auto rs = sightingView(folder);
    // Starting from the last row shows two things: findFirst() searches from the top wherever the
    // set stands, and a failed search leaves the current row alone, here at position 12.
    rs->moveLast();
    rs->findFirst({column, CompareOp(op), value});
    QCOMPARE(rs->noMatch(), position < 0);
    QCOMPARE(rs->absolutePosition(), position < 0 ? 12 : position);
}

// Walks the three robins of the view one by one. Each findNext() begins after the current row, so
// the fourth search finds nothing and sets noMatch().
void TestRecordSet::findNextAndNoMatch()
{
    TestAppFolder folder;
    auto rs = sightingView(folder);
    const Condition robin{QStringLiteral("Name"), CompareOp::Equal, QStringLiteral("American Robin")};
    rs->findFirst(robin);
    QCOMPARE(rs->absolutePosition(), 0);
    rs->findNext(robin);
    QCOMPARE(rs->value(QStringLiteral("Country")).toString(), QStringLiteral("Canada"));
    const Bookmark second = rs->bookmark();
    rs->findNext(robin);
    QCOMPARE(rs->value(QStringLiteral("Date")).toDate(), QDate(2001, 3, 15));
    rs->findNext(robin);
    QVERIFY(rs->noMatch());
    // A bookmark taken earlier still works after a search has failed.
    rs->setBookmark(second);
    QCOMPARE(rs->value(QStringLiteral("Country")).toString(), QStringLiteral("Canada"));
    // A column that does not exist, or a value that cannot become a date, is an error and must not
    // pass for a search without a match.
    QVERIFY_THROWS_EXCEPTION(SorviError, rs->findFirst({QStringLiteral("Nonsense"), CompareOp::Equal, 1}));
    QVERIFY_THROWS_EXCEPTION(SorviError, rs->findFirst({QStringLiteral("Date"), CompareOp::Equal, QStringLiteral("soon")}));
}

// Every case needs at least two matching rows, or their order could not be tested. The values
// differ in case from the stored text in some rows, since Equal ignores case.
void TestRecordSet::findFollowsTheSetsOrder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("date descending") << QString(kBaseQuery + QStringLiteral("ORDER BY Date DESC")) << "Country" << "USA";
    QTest::newRow("two terms") << QString(kBaseQuery + QStringLiteral("Order by Country, Date DESC")) << "Name"
                               << "American Robin";
    QTest::newRow("filtered") << QString(kBaseQuery + QStringLiteral("WHERE Country <> 'Canada' ORDER BY Site DESC"))
                              << "Country" << "usa";
    QTest::newRow("no order") << QString(kBaseQuery) << "Name" << "american robin";
}

// First and Next visit the matching rows in the set's own order, whatever order the
// engine finds them in.
void TestRecordSet::findFollowsTheSetsOrder()
{
    QFETCH(QString, source);
    QFETCH(QString, column);
    QFETCH(QString, value);
    TestAppFolder folder;
    auto rs = folder.db().openRecordSet(source, RecordSetKind::Dynaset);
    QList<int> walked;
    // Collects the expected positions by reading every row in turn, without using the set's search
    // at all.
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        if (rs->value(column).toString().compare(value, Qt::CaseInsensitive) == 0)
            walked << rs->absolutePosition();
    }
    QVERIFY(walked.size() >= 2);
    const Condition wanted{column, CompareOp::Equal, value};
    QList<int> found;
    rs->moveLast();
    // A search that finds nothing ends the loop, so the list holds each match once, in the order
    // the searches gave them.
    for (rs->findFirst(wanted); !rs->noMatch(); rs->findNext(wanted))
        found << rs->absolutePosition();
    QCOMPARE(found, walked);
}

// A bookmark names a row, not a place: the last row moves from position 12 to 11 when the first is
// deleted, and its bookmark still leads to it. A bookmark of no row in the set throws.
void TestRecordSet::bookmarksSurviveDeletes()
{
    TestAppFolder folder;
    auto rs = sightingView(folder);
    rs->moveLast();
    const Bookmark last = rs->bookmark();
    rs->moveFirst();
    rs->deleteCurrent();
    rs->moveNext();
    rs->setBookmark(last);
    QCOMPARE(rs->absolutePosition(), 11);
    QVERIFY_THROWS_EXCEPTION(SorviError, rs->setBookmark(9999));
}

// Each kind of bad value has its own error number: a number too large for the column is a
// constraint error, while text that is no number is a conversion error.
void TestRecordSet::conversionErrorsKeepRow_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("no date") << "Date" << "13/45/2001" << int(ErrDataTypeMismatch);
    QTest::newRow("February 30") << "Date" << "02/30/97" << int(ErrDataTypeMismatch);
    QTest::newRow("bird out of range") << "Bird_ID" << "40000" << int(ErrConstraint);
    QTest::newRow("bird not a number") << "Bird_ID" << "robin" << int(ErrConversion);
    // Common number parsers accept nan and infinities as floating values, so these must be turned
    // away explicitly, before they reach the order column.
    QTest::newRow("order nan") << "SortOrder" << "nan" << int(ErrConversion);
    QTest::newRow("order infinite") << "SortOrder" << "-inf" << int(ErrConversion);
}

void TestRecordSet::conversionErrorsKeepRow()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(int, number);
    TestAppFolder folder;
    auto rs = sightingView(folder);
    // Both setValue() and update() stand inside the block, so the test does not care which of them
    // notices the bad value, only that it is never stored.
    try {
        rs->edit();
        rs->setValue(column, text);
        rs->update();
        QFAIL("stored a bad value");
    } catch (const SorviError& error) {
        QCOMPARE(error.number(), number);
    }
    // Read from the tables and not from the set, which might still show a pending edit. Sighting 1
    // keeps its date and bird, and bird 9 its order of 90.
    QCOMPARE(folder.scalar(QStringLiteral("SELECT Date FROM Sightings WHERE Sighting_ID = 1")).toString(), QStringLiteral("1995-04-02"));
    QCOMPARE(folder.count(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE Sighting_ID = 1")), 9);
    QCOMPARE(folder.count(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 9")), 90);
}

// A snapshot can be read and searched like any set, but edit() throws.
void TestRecordSet::snapshotIsReadOnly()
{
    TestAppFolder folder;
    auto rs = folder.db().openRecordSet(QStringLiteral("AllNames"), RecordSetKind::Snapshot);
    QCOMPARE(rs->recordCount(), 12);
    QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("Common Loon"));
    // A star at both ends finds the text anywhere in the name, here in that of bird 6.
    rs->findFirst({QStringLiteral("Name"), CompareOp::Like, QStringLiteral("*ppell's*")});
    QCOMPARE(rs->value(QStringLiteral("Bird_ID")).toInt(), 6);
    QVERIFY_THROWS_EXCEPTION(SorviError, rs->edit());
    auto max = folder.db().openRecordSet(QStringLiteral("maxNum"), RecordSetKind::Snapshot);
    QCOMPARE(max->value(QStringLiteral("LastNum")).toInt(), 12);
}

// A saved view over one table can be written to, and each change lands in that table.
void TestRecordSet::viewWritesItsTable()
{
    TestAppFolder folder;
    auto rs = folder.db().openRecordSet(QStringLiteral("GetStates"), RecordSetKind::Dynaset);
    rs->addNew();
    rs->setValue(QStringLiteral("StateName"), QStringLiteral(" "));
    rs->setValue(QStringLiteral("StateCode"), QStringLiteral("XX"));
    rs->update();
    // update() went back to the row before addNew(), so the new row has to be made current before
    // it can be edited.
    rs->setBookmark(rs->lastModified());
    QCOMPARE(rs->value(QStringLiteral("StateCode")).toString(), QStringLiteral("XX"));
    rs->edit();
    rs->setValue(QStringLiteral("StateName"), QStringLiteral("Québec"));
    rs->update();
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM States WHERE StateName = 'Québec' AND StateCode = 'XX'")), 1);
    rs->deleteCurrent();
    // With the added row gone again, the four states of the fixture are left.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM States")), 4);
}

// The row is read once before the statement changes it behind the set's back. A set that kept the
// values it had already read would still show the empty text afterwards.
void TestRecordSet::rowsShowWritesMadeElsewhere()
{
    TestAppFolder folder;
    auto rs = folder.db().openRecordSet(QStringLiteral("SELECT Bird_ID, Name, NZL FROM RegionData ORDER BY SortOrder"), RecordSetKind::Dynaset);
    rs->moveLast();
    QCOMPARE(rs->value(QStringLiteral("NZL")).toString(), QString());
    folder.db().execute(QStringLiteral("UPDATE RegionData SET NZL = 'T'"));
    QCOMPARE(rs->value(QStringLiteral("NZL")).toString(), QStringLiteral("T"));
    // Reads the first row's third column, NZL, by position, while the last row stays current.
    QCOMPARE(rs->valueAt(0, 2).toString(), QStringLiteral("T"));
}

// Each case pairs the source with a reference statement. SQL leaves the order of rows equal in
// every ORDER BY term open, so the reference settles ties by the sighting's key, as the set does.
void TestRecordSet::joinedRowsAsTheStatementGives_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("ordered");   // the statement whose order the set keeps
    const QString columns = QStringLiteral("SELECT Name, Sightings.Bird_ID, Date, Country, Sighting_ID ");
    // Added at the very end of a statement, so each source it is joined to must end in its ORDER
    // BY terms.
    const QString ties = QStringLiteral(", Sightings.Sighting_ID");
    const QString view = kBaseQuery + kDefaultOrder;
    QTest::newRow("sighting view") << view << view + ties;
    const QString usa = kBaseQuery + QStringLiteral("WHERE Country = 'USA'") + kDefaultOrder;
    QTest::newRow("condition on the sighting") << usa << usa + ties;
    const QString named = kBaseQuery + QStringLiteral("WHERE Name LIKE 'a%'") + kDefaultOrder;
    QTest::newRow("condition on the bird") << named << named + ties;
    const QString byBird = kBaseQuery + QStringLiteral("Order by Name, Date");
    QTest::newRow("ordered by the bird") << byBird << byBird + ties;
    const QString byPlace = kBaseQuery + QStringLiteral("Order by Country DESC, Site");
    QTest::newRow("ordered by two of the sighting's") << byPlace << byPlace + ties;
    // Sightings comes first in this join, so the set cannot count on the order in which the tables
    // are named.
    const QString turned = columns + QStringLiteral("FROM Sightings INNER JOIN RegionData ON Sightings.Bird_ID = RegionData.Bird_ID ORDER BY Date");
    QTest::newRow("tables the other way round") << turned << turned + ties;
    // No key of its own per row that the program can see: the engine's order as it stands.
    const QString more = columns + QStringLiteral("FROM RegionData JOIN Sightings ON RegionData.Bird_ID = Sightings.Bird_ID AND Country = 'USA' "
                                                  "ORDER BY Date");
    QTest::newRow("more in the join condition") << more << more;
}

void TestRecordSet::joinedRowsAsTheStatementGives()
{
    QFETCH(QString, source);
    QFETCH(QString, ordered);
    TestAppFolder folder;
    // The keyset of a join holds the rows the statement itself gives, in its order; where
    // each row has a sighting of its own, rows equal in it by the sighting's key.
    const auto sameRows = [&](const char* data) {
        // The set under test is compared with a snapshot of the reference statement, position by
        // position and column by column.
        auto rs = folder.db().openRecordSet(source, RecordSetKind::Dynaset);
        auto statement = folder.db().openRecordSet(ordered, RecordSetKind::Snapshot);
        // One row or none would match in any order and prove nothing.
        QVERIFY2(statement->recordCount() > 1, data);
        QVERIFY2(rs->recordCount() == statement->recordCount(), data);
        for (int p = 0; p < rs->recordCount(); ++p) {
            for (int c = 0; c < rs->columnCount(); ++c)
                QVERIFY2(rs->valueAt(p, c) == statement->valueAt(p, c), data);
        }
    };
    // Sighting 14 has no bird (Bird_ID 0 is no row of RegionData).
    sameRows("a few rows, a sighting without its bird");
    // A set long enough to be read without the join where that gives the same rows: many
    // sightings on each day, every bird there.
    folder.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = 14"));
    // Adds 52000 sightings. The factor 7919 shares no divisor with 3000, so the dates jump about
    // yet fall on all 3000 days, about 17 to a day. For i = 1 the row gets bird 2, day offset 1919
    // and Canada.
    folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 52000) "
                               "INSERT INTO Sightings (Bird_ID, Date, Country) SELECT 1 + i % 12, date('1990-01-01', '+' || (i * 7919 % 3000) || ' days'), "
                               "CASE i % 3 WHEN 0 THEN 'USA' WHEN 1 THEN 'Canada' ELSE 'Peru' END FROM n"));
    sameRows("every bird there");
    // Then some whose birds are missing.
    folder.exec(QStringLiteral("UPDATE Sightings SET Bird_ID = CASE Sighting_ID % 3 WHEN 0 THEN 0 WHEN 1 THEN 77 ELSE -5 END "
                               "WHERE Sighting_ID % 101 = 0"));
    // Birds run from 1 to 12, so 0, 77 and -5 name none, and these sightings must drop out of the
    // set as they do from the statement.
    sameRows("birds missing");
    // And some without a date, which the order puts first.
    folder.exec(QStringLiteral("UPDATE Sightings SET Date = NULL WHERE Sighting_ID % 97 = 0"));
    // The earlier changes are still in place, so sightings without a date and sightings without a
    // bird now occur together.
    sameRows("dates missing");
}

void TestRecordSet::readingRowsHoldsNoTableOpen()
{
    TestAppFolder folder;
    auto rs = sightingView(folder);
    // Reading a value first makes the set run its statement. Only then can the DROP below show
    // whether that statement was reset afterwards.
    QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("American Robin"));
    // Dropping a table fails while any statement still stands on a row.
    folder.db().execute(QStringLiteral("CREATE TEMP TABLE scratch (id INTEGER PRIMARY KEY)"));
    folder.db().execute(QStringLiteral("DROP TABLE temp.scratch"));
    // The set must still be able to read after letting go of its statement.
    QCOMPARE(rs->value(QStringLiteral("Site")).toString(), QStringLiteral("Prospect Park"));
}

// Runs the tests without a GUI. The moc file is included below because a Q_OBJECT class defined in
// a .cpp file needs its generated code compiled with it.
QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"

// First-sighting, region and checklist marking on the fixture and on a generated set:
// the index seeks against the one-pass walk, query plans, clearing.

#include "lifelists/marking.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using Ids = QList<int>;
// Lets a test table column and QFETCH carry a RegionChoice inside a QVariant. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(RegionChoice)

namespace {

// Builds a choice with the optional parts left out: no name suits World and USA/Canada, and no
// year means a life list.
RegionChoice region(RegionKind kind, const QString& name = QString(), std::optional<int> year = std::nullopt)
{
    return RegionChoice{kind, name, year};
}

// A mark can sit in SightingMarks, in CountryMarks or in the Mark column of Sightings.
// sightingsWithMarks() is the row source that brings them together, so a query on Sightings alone
// could miss marks. The order by key makes the result comparable with a literal list.
Ids markedSightings(const TestAppFolder& app)
{
    Ids ids;
    for (const QString& id : app.column(QStringLiteral("SELECT Sighting_ID FROM ") + sightingsWithMarks()
                                        + QStringLiteral(" WHERE Mark = 'T' ORDER BY Sighting_ID")))
        ids << id.toInt();
    return ids;
}

// The sightings one way of marking first sightings marks with no mark left before it.
Ids freshMarks(const TestAppFolder& app, const RegionChoice& choice, void (*mark)(Database&, const RegionChoice&))
{
    // The marking function comes in as a pointer, so the walk and the seeks go through exactly the
    // same steps and can differ only in what they mark. Clearing has to come first, or marks of
    // the previous choice would be counted as results.
    runMarking(app.db(), [&] {
        clearSightingMarks(app.db());
        mark(app.db(), choice);
    });
    return markedSightings(app);
}

// Every row's mark exactly as stored: 'T' and 't' and NULL differ.
QStringList storedMarks(Database& db)
{
    QStringList marks;
    // quote() turns NULL into the text NULL and puts quotes around other values, giving for
    // example 15:'t' or 10:NULL. Without it, joining a NULL mark would make the whole row NULL.
    // The fixed order lets callers compare two snapshots position by position.
    Statement rows(db, QStringLiteral("SELECT Sighting_ID || ':' || quote(Mark) FROM ") + sightingsWithMarks()
                           + QStringLiteral(" ORDER BY Sighting_ID"));
    while (rows.next())
        marks << rows.value(0).toString();
    return marks;
}

// Marks an earlier run or another program may leave: first-sighting marks, another
// case, other text and NULL.
void leaveOldMarks(Database& db)
{
    // Only every fifth sighting is touched, and the remainder by 7 picks the value: sighting 35
    // gets 'T', 15 gets 't', 30 gets 'x', 10 gets NULL and 5 gets the empty text.
    db.execute(QStringLiteral("UPDATE Sightings SET Mark = CASE Sighting_ID % 7 WHEN 0 THEN 'T' WHEN 1 THEN 't' "
                            "WHEN 2 THEN 'x' WHEN 3 THEN NULL ELSE '' END WHERE Sighting_ID % 5 = 0"));
}

// Counts in temp.writes every row written for a mark: in SightingMarks, CountryMarks or
// Sightings.Mark.
void countMarkWrites(const TestAppFolder& app)
{
    // Temporary tables and triggers belong to one connection, so only writes made through app.db()
    // are counted, and the database file itself gets no extra trigger.
    app.exec(QStringLiteral("CREATE TEMP TABLE writes (n INTEGER)"));
    // The triggers add to this one row. Without it their UPDATE would match nothing and the count
    // could not rise.
    app.exec(QStringLiteral("INSERT INTO writes VALUES (0)"));
    // SQLite fires these triggers once per row, and an UPDATE of Mark counts even when the new
    // value equals the old one. That is what exposes needless rewriting. The %1 is filled in
    // twice, in the trigger name and in the event, and the name is quoted because it contains
    // spaces.
    for (const char* write : {"UPDATE OF Mark ON main.Sightings", "INSERT ON main.SightingMarks",
                              "UPDATE ON main.SightingMarks", "DELETE ON main.SightingMarks",
                              "INSERT ON main.CountryMarks", "UPDATE ON main.CountryMarks",
                              "DELETE ON main.CountryMarks"})
        app.exec(QStringLiteral("CREATE TEMP TRIGGER \"count %1\" AFTER %1 BEGIN UPDATE writes SET n = n + 1; END")
                     .arg(QLatin1String(write)));
}

// The flag is 'T' for a checklist bird that was sighted and 'F' for one that was not. Birds are
// ordered by number, so 12 comes after 7 in the expected lists although they hold text.
QStringList birdsMarked(const TestAppFolder& app, const QString& flag)
{
    return app.column(QStringLiteral("SELECT Bird_ID FROM RegionData WHERE Mark = ?1 ORDER BY Bird_ID"), {flag});
}

// Every choice the windows can make over the generated data.
QList<RegionChoice> generatedChoices()
{
    QList<RegionChoice> choices;
    // Three periods times seven regions make 21 choices. Both years lie inside the generated
    // dates, and Nowhere matches no generated row, so it covers the empty result.
    for (std::optional<int> year : {std::optional<int>(), std::optional<int>(1999), std::optional<int>(2004)}) {
        choices << region(RegionKind::World, {}, year) << region(RegionKind::UsaCanada, {}, year)
                << region(RegionKind::Country, QStringLiteral("Peru"), year)
                << region(RegionKind::Country, QStringLiteral("USA"), year)
                << region(RegionKind::State, QStringLiteral("Hawke's Bay"), year)
                << region(RegionKind::County, QStringLiteral("Kings"), year)
                << region(RegionKind::County, QStringLiteral("Nowhere"), year);
    }
    return choices;
}

// Sightings with many birds seen several times on one day, Bird_ID 0 and negative
// keys, missing dates, and country names in other cases.
void fillGenerated(Database& db, int count)
{
    const QStringList countries = {QStringLiteral("USA"), QStringLiteral("Canada"), QStringLiteral("usa"),
                                   QStringLiteral("Peru"), QStringLiteral("New Zealand"), QString()};
    const QStringList states = {QStringLiteral("New York"), QStringLiteral("Hawke's Bay"), QString()};
    const QStringList districts = {QStringLiteral("Kings"), QStringLiteral("Essex"), QString()};
    // The fixed seed makes each call produce the same rows. The tests that fill two files and
    // compare them depend on this, so a change in the number or order of the draws changes the
    // data for all of them together.
    QRandomGenerator random(20261221);
    // One transaction around the loop means a single commit instead of one for each of the
    // thousands of rows.
    Transaction transaction(db);
    Statement insert(db, QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country, State, District, Mark) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
               QVariantList(6));
    for (int i = 0; i < count; ++i) {
        // The upper bound is exclusive, so the keys run from -3 to 399 and include 0.
        const int bird = random.bounded(-3, 400);
        QVariant date;
        // About one row in fifty stays without a date. The others fall on one of 4380 days from 1
        // January 1995, the last possible one being 28 December 2006.
        if (random.bounded(50) != 0)
            date = QDate(1995, 1, 1).addDays(random.bounded(12 * 365));
        // Old marks from an earlier run the clearing must remove.
        const QString mark = random.bounded(10) == 0 ? QStringLiteral("T") : QString();
        // The elements of a braced list are evaluated from left to right, so the country, state
        // and district draws happen in a fixed order. Plain function arguments would not guarantee
        // that.
        insert.bind({bird, date, countries[random.bounded(countries.size())], states[random.bounded(states.size())],
                     districts[random.bounded(districts.size())], mark});
        insert.run();
    }
    transaction.commit();
}

} // namespace

// There are three ways to reach the same first-sighting marks: the walk, which serves as the
// yardstick, the index seeks, and the replacement, which starts from whatever marks exist. The
// tests hold them against written lists on the small fixture and against each other on generated
// rows. Each test opens its own database, so their order does not matter.
class TestMarking : public QObject {
    Q_OBJECT

private slots:
    void firstSightings_data();
    void firstSightings();
    void undatedSightings_data();
    void undatedSightings();
    void tiesBetweenCountries_data();
    void tiesBetweenCountries();
    void seeksMatchWalkOnGeneratedData();
    void replacingMarksGivesTheFixedStepsResult();
    void replacingRegionMarksGivesTheFixedStepsResult();
    void statementsUseIndexes_data();
    void statementsUseIndexes();
    void clearingTouchesOnlyMarkedRows();
    void regionSightings_data();
    void regionSightings();
    void checklistBirds_data();
    void checklistBirds();
    void checklistCodes();
    void checklistColumnMustExist();
    void listYear_data();
    void listYear();
    void regionNamesSorted_data();
    void regionNamesSorted();
    void failedStepKeepsEarlierMarks();
};

void TestMarking::firstSightings_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<Ids>("expected");
    // The heron (bird 3) is seen twice on 2001-03-15 (sightings 10 and 11); the robin
    // (bird 9) first in 1995 and again in 1996 and 2001; sighting 14 has no bird.
    QTest::newRow("world life") << region(RegionKind::World) << Ids{1, 2, 4, 5, 6, 7, 8, 10, 12, 13};
    // The year limits the sightings before the first is picked: the robin is marked at 9 here,
    // although its first sighting of all is 1. Of the heron's two sightings on the same day, the
    // lower key 10 wins.
    QTest::newRow("world 2001") << region(RegionKind::World, {}, 2001) << Ids{8, 9, 10, 12};
    QTest::newRow("world 1995") << region(RegionKind::World, {}, 1995) << Ids{1, 2};
    QTest::newRow("world 2002: only the birdless sighting") << region(RegionKind::World, {}, 2002) << Ids{};
    QTest::newRow("usa/canada life") << region(RegionKind::UsaCanada) << Ids{1, 2, 4, 5, 10, 12};
    QTest::newRow("usa/canada 2001") << region(RegionKind::UsaCanada, {}, 2001) << Ids{9, 10, 12};
    QTest::newRow("country USA life") << region(RegionKind::Country, QStringLiteral("USA")) << Ids{1, 2, 5, 10};
    // First means first within the region. The robin's sighting 3 counts for Canada although the
    // bird was seen earlier in the USA.
    QTest::newRow("country Canada life") << region(RegionKind::Country, QStringLiteral("Canada")) << Ids{3, 4, 12};
    QTest::newRow("country with apostrophe") << region(RegionKind::Country, QStringLiteral("Côte d'Ivoire")) << Ids{8};
    QTest::newRow("country Peru 2001: none") << region(RegionKind::Country, QStringLiteral("Peru"), 2001) << Ids{};
    QTest::newRow("state New York life") << region(RegionKind::State, QStringLiteral("New York")) << Ids{1, 2, 10};
    QTest::newRow("state New York 2001") << region(RegionKind::State, QStringLiteral("New York"), 2001) << Ids{9, 10};
    QTest::newRow("state with apostrophe") << region(RegionKind::State, QStringLiteral("Hawke's Bay")) << Ids{6, 7};
    QTest::newRow("county Kings life") << region(RegionKind::County, QStringLiteral("Kings")) << Ids{1, 2, 10};
    QTest::newRow("county Essex 1996") << region(RegionKind::County, QStringLiteral("Essex"), 1996) << Ids{3, 4};
    QTest::newRow("county Cook 2001: none") << region(RegionKind::County, QStringLiteral("Cook"), 2001) << Ids{};
    QTest::newRow("unknown county") << region(RegionKind::County, QStringLiteral("Nowhere")) << Ids{};
}

// Runs the walk, the seeks and the replacement one after another on the same database and expects
// the same list from each.
void TestMarking::firstSightings()
{
    QFETCH(RegionChoice, choice);
    QFETCH(Ids, expected);
    TestAppFolder app;
    // A mark left by an earlier run.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (11, 14)"));

    // Sighting 14 has no bird and 11 loses its tie with 10, so neither is ever expected. If the
    // clearing missed them they would show up in the comparison.
    clearSightingMarks(app.db());
    markFirstSightingsByWalk(app.db(), choice);
    QCOMPARE(markedSightings(app), expected);

    clearSightingMarks(app.db());
    // Proves that the walk's marks are gone, since otherwise the seeks could write nothing and
    // still pass.
    QCOMPARE(markedSightings(app), Ids{});
    markFirstSightings(app.db(), choice);
    QCOMPARE(markedSightings(app), expected);
    // Every other sighting holds the empty text.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = ''")), 14 - int(expected.size()));

    // From other leftovers ("t" on a first sighting, other text) to the same marks.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 't' WHERE Sighting_ID IN (1, 8)"));
    // Together with the marks still in place from the seeks, the replacement now meets right
    // marks, a wrong case and foreign text, on rows that should be marked and on rows that should
    // not.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'x' WHERE Sighting_ID IN (3, 14)"));
    replaceFirstSightingMarks(app.db(), choice);
    QCOMPARE(markedSightings(app), expected);
    // The binary comparison accepts only a capital T, whatever collation the column has, so a
    // lower-case t left on sighting 1 or 8 would be noticed.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T' COLLATE BINARY")), int(expected.size()));
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = ''")), 14 - int(expected.size()));
}

// The rule behind the lists: a dated sighting beats an undated one, and an undated one is marked
// only when the bird has no dated sighting in the chosen region.
void TestMarking::undatedSightings_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<Ids>("expected");
    // Undated: 15 a robin (9) in Kings, first seen there in 1995 (sighting 1); 16 the
    // woodpecker (7), seen nowhere else; 17 the eagle (4), dated only in the USA (5).
    QTest::newRow("world life") << region(RegionKind::World) << Ids{1, 2, 4, 5, 6, 7, 8, 10, 12, 13, 16};
    // A sighting without a date belongs to no year, so the three added rows change nothing here.
    QTest::newRow("world 2001") << region(RegionKind::World, {}, 2001) << Ids{8, 9, 10, 12};
    QTest::newRow("usa/canada life: dated USA before undated Canada")
        << region(RegionKind::UsaCanada) << Ids{1, 2, 4, 5, 10, 12, 16};
    QTest::newRow("country USA life") << region(RegionKind::Country, QStringLiteral("USA")) << Ids{1, 2, 5, 10, 16};
    // The eagle's dated sighting 5 is in the USA and does not count for Canada, so the undated 17
    // is marked here. In the USA/Canada list above, 5 takes its place.
    QTest::newRow("country Canada life: undated only") << region(RegionKind::Country, QStringLiteral("Canada"))
                                                       << Ids{3, 4, 12, 17};
    QTest::newRow("state New York life") << region(RegionKind::State, QStringLiteral("New York")) << Ids{1, 2, 10, 16};
    QTest::newRow("county Kings life") << region(RegionKind::County, QStringLiteral("Kings")) << Ids{1, 2, 10, 16};
}

void TestMarking::undatedSightings()
{
    QFETCH(RegionChoice, choice);
    QFETCH(Ids, expected);
    TestAppFolder app;
    // The new rows take the keys after the 14 of the fixture.
    app.exec(QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, District, State, Country) VALUES "
                            "(15, 9, NULL, 'Kings', 'New York', 'USA'), (16, 7, NULL, 'Kings', 'New York', 'USA'), "
                            "(17, 4, NULL, 'Essex', 'Ontario', 'Canada')"));

    QCOMPARE(freshMarks(app, choice, markFirstSightingsByWalk), expected);
    QCOMPARE(freshMarks(app, choice, markFirstSightings), expected);
    // Sighting 15 is expected in no list and 17 only in Canada's, so the replacement has to remove
    // one mark or both, and for Canada it must keep 17.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (15, 17)"));
    runMarking(app.db(), [&] { replaceFirstSightingMarks(app.db(), choice); });
    QCOMPARE(markedSightings(app), expected);
}

// USA/Canada covers two country values, so the earliest sightings from both have to be weighed
// against each other and one of them dropped. Choosing a first per country would mark the bird
// twice.
void TestMarking::tiesBetweenCountries_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<Ids>("expected");
    // Ties between the two countries: the loon (1) on 1996-05-10 in Canada (4) and the
    // USA (20), the heron (3) on 2001-03-15 in the USA (10, 11) and Canada (21); the bunting
    // (12) undated only, in Canada (22) and the USA (23). The lower key wins each.
    QTest::newRow("usa/canada life") << region(RegionKind::UsaCanada) << Ids{1, 2, 4, 5, 10, 12, 22};
    QTest::newRow("usa/canada 1996") << region(RegionKind::UsaCanada, {}, 1996) << Ids{3, 4};
    QTest::newRow("usa/canada 2001") << region(RegionKind::UsaCanada, {}, 2001) << Ids{9, 10, 12};
    QTest::newRow("world life") << region(RegionKind::World) << Ids{1, 2, 4, 5, 6, 7, 8, 10, 12, 13, 22};
    // With one country chosen there is nothing to tie with: the loon's 20 and the bunting's 23,
    // which lose in the joint list, are the first sightings within the USA.
    QTest::newRow("country USA life") << region(RegionKind::Country, QStringLiteral("USA")) << Ids{1, 2, 5, 10, 20, 23};
    QTest::newRow("country Canada life") << region(RegionKind::Country, QStringLiteral("Canada"))
                                         << Ids{3, 4, 12, 21, 22};
}

void TestMarking::tiesBetweenCountries()
{
    QFETCH(RegionChoice, choice);
    QFETCH(Ids, expected);
    TestAppFolder app;
    // The rows give no state or district, as only the choices by country and by world are tested
    // here.
    app.exec(QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Country) VALUES "
                            "(20, 1, '1996-05-10', 'USA'), (21, 3, '2001-03-15', 'Canada'), "
                            "(22, 12, NULL, 'Canada'), (23, 12, NULL, 'USA')"));

    QCOMPARE(freshMarks(app, choice, markFirstSightingsByWalk), expected);
    QCOMPARE(freshMarks(app, choice, markFirstSightings), expected);
    // Replaced after another list's marks.
    runMarking(app.db(), [&] { replaceFirstSightingMarks(app.db(), region(RegionKind::Country, QStringLiteral("Peru"))); });
    // The list for Peru has left its own marks, so this run has to take away those that do not
    // belong and add the missing ones in one go.
    runMarking(app.db(), [&] { replaceFirstSightingMarks(app.db(), choice); });
    QCOMPARE(markedSightings(app), expected);
}

// Compares the seeks with the walk on 20000 rows for all generated choices, then checks rules that
// hold for any correct result, so that a mistake shared by both ways can still be caught.
void TestMarking::seeksMatchWalkOnGeneratedData()
{
    TestAppFolder app(TestAppFolder::Data::Empty);
    fillGenerated(app.db(), 20000);
    for (const RegionChoice& choice : generatedChoices()) {
        // Names the choice in the failure message, as the loop gives no row name. Year 0 there
        // means a life list.
        const QByteArray what = QStringLiteral("kind %1 '%2' year %3")
                                    .arg(int(choice.kind))
                                    .arg(choice.name)
                                    .arg(choice.year.value_or(0))
                                    .toUtf8();
        const Ids byWalk = freshMarks(app, choice, markFirstSightingsByWalk);
        QVERIFY2(freshMarks(app, choice, markFirstSightings) == byWalk, what.constData());
        // One mark per bird of the region, never on bird 0.
        QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T' AND Bird_ID = 0")), 0);
        // COUNT(DISTINCT) skips NULL, so the two numbers agree only if no bird is marked twice and
        // no sighting without a bird is marked.
        QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T'")),
                 app.count(QStringLiteral("SELECT COUNT(DISTINCT Bird_ID) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T'")));
        // Over the world, an undated first sighting belongs to a bird never seen on a date.
        if (choice.kind == RegionKind::World && !choice.year)
            QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" m WHERE m.Mark = 'T' AND m.Date IS NULL "
                                              "AND EXISTS (SELECT 1 FROM Sightings d WHERE d.Bird_ID = m.Bird_ID "
                                              "AND d.Date IS NOT NULL)")),
                     0);
    }
    // The generated set does reach every case: several birds, ties on one day.
    QVERIFY(app.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Sightings GROUP BY Bird_ID, Date "
                                     "HAVING COUNT(*) > 1)")) > 100);
}

// Replacing marks in place must leave exactly what clearing and marking anew leaves, down to the
// stored text, while writing only the rows that change. The first is checked against a second
// database, the second with the write counter.
void TestMarking::replacingMarksGivesTheFixedStepsResult()
{
    // The same data twice: one file has its marks replaced, the other cleared and marked.
    TestAppFolder fixedFolder(TestAppFolder::Data::Empty);
    TestAppFolder app(TestAppFolder::Data::Empty);
    const std::shared_ptr<Database> fixed = Database::open(fixedFolder.databasePath());
    // If both names led to one database, each comparison below would hold the data against itself
    // and prove nothing.
    QVERIFY(fixed.get() != &app.db());
    for (Database* db : {fixed.get(), &app.db()}) {
        fillGenerated(*db, 20000);
        leaveOldMarks(*db);
    }
    // Checks the starting point: the fixed seed and the same leftovers must have given equal
    // files.
    QCOMPARE(storedMarks(app.db()), storedMarks(*fixed));
    // Called after the filling, and for this file only; the other one is merely the yardstick and
    // its writes do not matter.
    countMarkWrites(app);

    // Lists after one another, the same one twice, and back to the first.
    const QList<RegionChoice> runs = {region(RegionKind::World), region(RegionKind::Country, QStringLiteral("USA"), 2004),
                                      region(RegionKind::World), region(RegionKind::World),
                                      region(RegionKind::UsaCanada), region(RegionKind::State, QStringLiteral("Hawke's Bay"), 1999),
                                      region(RegionKind::County, QStringLiteral("Nowhere")), region(RegionKind::UsaCanada)};
    for (int i = 0; i < runs.size(); ++i) {
        const QByteArray what = QByteArray("run ") + QByteArray::number(i);
        // Taken before the run, so that the rows whose mark changes can be counted and held
        // against the number of writes.
        const QStringList before = storedMarks(app.db());
        app.exec(QStringLiteral("UPDATE writes SET n = 0"));
        // The marks of the previous run are deliberately left in place here, while the other file
        // is cleared before each marking.
        runMarking(app.db(), [&] { replaceFirstSightingMarks(app.db(), runs[i]); });
        runMarking(*fixed, [&] {
            clearSightingMarks(*fixed);
            markFirstSightings(*fixed, runs[i]);
        });
        const QStringList after = storedMarks(app.db());
        QVERIFY2(after == storedMarks(*fixed), what.constData());
        // Only marks that changed were written: none when a list runs again. The first
        // run also takes the marks other programs left out of the sightings' rows.
        int differing = 0;
        // Positions can be compared directly because no run adds or removes a sighting and both
        // snapshots are ordered by key.
        for (int r = 0; r < after.size(); ++r)
            differing += after[r] != before[r] ? 1 : 0;
        // Run 0 is left out because moving old marks out of the sightings' rows takes writes that
        // do not show as a changed mark.
        if (i > 0)
            QCOMPARE(app.count(QStringLiteral("SELECT n FROM writes")), differing);
        // Run 3 repeats the world list of run 2, so not one mark may differ, and by the check
        // above nothing may be written.
        if (i == 3)
            QCOMPARE(differing, 0);
    }
    // Guards against an empty success: the last list is USA/Canada over all years and has to hold
    // many marks.
    QVERIFY(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T'")) > 100);
}

// The USA/Canada life summary can be stored as one mark per country instead of one per sighting.
// This test checks that the marks read back are still those of the step-by-step way, and that
// moving between the two forms costs no more writes than needed.
void TestMarking::replacingRegionMarksGivesTheFixedStepsResult()
{
    // As for the life lists: one file has its marks replaced, the other cleared and marked;
    // summaries run between life lists, after one another and again.
    TestAppFolder fixedFolder(TestAppFolder::Data::Empty);
    TestAppFolder app(TestAppFolder::Data::Empty);
    const std::shared_ptr<Database> fixed = Database::open(fixedFolder.databasePath());
    for (Database* db : {fixed.get(), &app.db()}) {
        fillGenerated(*db, 20000);
        leaveOldMarks(*db);
    }
    countMarkWrites(app);
    // With summary set, the run marks all sightings of the region; otherwise it marks first
    // sightings as a life list does.
    struct Run {
        bool summary;
        RegionChoice choice;
    };
    // The order matters: run 1 repeats run 0, run 2 goes from country marks to a life list and run
    // 3 back again, and run 4 goes from country marks to a summary of one year. Inserting a run
    // moves the index that the check for i == 1 below relies on.
    const QList<Run> runs = {{true, region(RegionKind::UsaCanada)},
                             {true, region(RegionKind::UsaCanada)},
                             {false, region(RegionKind::World)},
                             {true, region(RegionKind::UsaCanada)},
                             {true, region(RegionKind::World, {}, 2004)},
                             {true, region(RegionKind::Country, QStringLiteral("USA"), 1999)},
                             {true, region(RegionKind::State, QStringLiteral("Hawke's Bay"), 2004)},
                             {true, region(RegionKind::County, QStringLiteral("Nowhere"), 1999)},
                             {true, region(RegionKind::UsaCanada, {}, 2004)},
                             {false, region(RegionKind::Country, QStringLiteral("USA"), 2004)},
                             {true, region(RegionKind::World, {}, 1999)}};
    const auto countryMarks = [&] { return app.count(QStringLiteral("SELECT COUNT(*) FROM CountryMarks")); };
    for (int i = 0; i < runs.size(); ++i) {
        const QByteArray what = QByteArray("run ") + QByteArray::number(i);
        const RegionChoice& choice = runs[i].choice;
        const QStringList before = storedMarks(app.db());
        const int countryMarksBefore = countryMarks();
        // Counts the marks of single sightings in both places they can be stored. IS NOT '' also
        // counts NULL, which a plain <> would pass over.
        const int singleMarksBefore = app.count(QStringLiteral("SELECT COUNT(*) FROM SightingMarks"))
                                      + app.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Mark IS NOT ''"));
        app.exec(QStringLiteral("UPDATE writes SET n = 0"));
        if (runs[i].summary) {
            // Replaces in one call what the other file does in two steps, clearing first and then
            // marking the region.
            replaceRegionSightingMarks(app.db(), choice);
            runMarking(*fixed, [&] {
                clearSightingMarks(*fixed);
                markRegionSightings(*fixed, choice);
            });
        } else {
            // A life list is made the same way in both files. It is here to leave different marks
            // for the next summary to start from.
            for (Database* db : {fixed.get(), &app.db()})
                runMarking(*db, [&] { replaceFirstSightingMarks(*db, choice); });
        }
        const QStringList after = storedMarks(app.db());
        QVERIFY2(after == storedMarks(*fixed), what.constData());
        // Only marks that changed were written: none when a summary runs again. The
        // first run also takes the marks other programs left out of the sightings' rows.
        // The USA/Canada life summary writes its two country marks and removes the marks
        // of single sightings, however many sightings the countries have.
        int differing = 0;
        for (int r = 0; r < after.size(); ++r)
            differing += after[r] != before[r] ? 1 : 0;
        const int writes = app.count(QStringLiteral("SELECT n FROM writes"));
        // One row for the USA and one for Canada stand for all sightings in those countries.
        if (runs[i].summary && choice.kind == RegionKind::UsaCanada && !choice.year)
            QCOMPARE(countryMarks(), 2);
        // One write per changed mark holds only while single marks are used before and after. A
        // country mark changes many sightings with one write, so runs that start or end with one
        // are left out.
        if (i > 0 && countryMarksBefore == 0 && countryMarks() == 0)
            QCOMPARE(writes, differing);
        // The most a run to country marks may write is the removal of each earlier single mark
        // plus the two country rows. With 300 single marks before, that allows 302 writes, however
        // many sightings end up marked.
        if (countryMarks() > 0)
            QVERIFY2(writes <= singleMarksBefore + 2, what.constData());
        // Repeating the summary must find both country marks in place and touch nothing.
        if (i == 1) {
            QCOMPARE(differing, 0);
            QCOMPARE(writes, 0);
        }
    }
    // The last run is a world summary for one year, which has to remove the country marks; left
    // behind, they would mark sightings of other years.
    QCOMPARE(countryMarks(), 0);
    QVERIFY(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T'")) > 100);
}

// Each kind of region has an index of its own, and the world uses the one by bird and date. The
// year does not change which index is expected.
void TestMarking::statementsUseIndexes_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<QString>("index");
    QTest::newRow("world life") << region(RegionKind::World) << QStringLiteral("Sightings_Bird_Date");
    QTest::newRow("world year") << region(RegionKind::World, {}, 2001) << QStringLiteral("Sightings_Bird_Date");
    QTest::newRow("usa/canada life") << region(RegionKind::UsaCanada) << QStringLiteral("Sightings_Country");
    QTest::newRow("country year") << region(RegionKind::Country, QStringLiteral("Peru"), 2001)
                                  << QStringLiteral("Sightings_Country");
    QTest::newRow("state life") << region(RegionKind::State, QStringLiteral("Ontario")) << QStringLiteral("Sightings_State");
    QTest::newRow("county year") << region(RegionKind::County, QStringLiteral("Kings"), 1995)
                                 << QStringLiteral("Sightings_District");
}

void TestMarking::statementsUseIndexes()
{
    QFETCH(RegionChoice, choice);
    QFETCH(QString, index);
    TestAppFolder app;

    // The summary's statement for the same region reads through an index too.
    // (The world life summary marks nothing.)
    if (choice.kind != RegionKind::World || choice.year) {
        // The summary may read table rows after finding them through an index, so only a full pass
        // over Sightings is ruled out. The seeks below are held to more.
        const QString summary = queryPlan(app.db(), regionSightingMarkQuery(choice)).join(QLatin1Char('\n'));
        QVERIFY2(!summary.contains(QStringLiteral("SCAN Sightings")), qPrintable(summary));
    }

    // Without statistics and with them (ANALYZE), the same plans.
    for (bool analyzed : {false, true}) {
        // Statistics can make SQLite pick another plan. They stay in the database once gathered,
        // so the pass without them has to come first.
        if (analyzed)
            app.exec(QStringLiteral("ANALYZE"));
        // A choice may need more than one statement, and each of them has to keep to the index.
        for (const SqlQuery& seek : firstSightingSeeks(choice)) {
            const QStringList plan = queryPlan(app.db(), seek);
            // The statement and its whole plan go into the failure message, since a single plan
            // step says little about what went wrong.
            const QString text = seek.text + QLatin1Char('\n') + plan.join(QLatin1Char('\n'));
            // Only seeks into the region's index, its own and its subqueries': no pass over
            // the sightings, no row of the table read, no sort.
            QVERIFY2(plan.value(0).startsWith(QStringLiteral("SEARCH s ")), qPrintable(text));
            // Every step has to match one of the two allowed forms, so a scan, a temporary tree
            // for sorting or a second index fails the test. COVERING means the index alone answers
            // the step. The space after the index name keeps a longer name with the same beginning
            // from matching.
            for (const QString& step : plan) {
                QVERIFY2(step.startsWith(QStringLiteral("CORRELATED SCALAR SUBQUERY"))
                             || step.contains(QRegularExpression(QStringLiteral("^SEARCH (s|Sightings) USING COVERING INDEX ")
                                                                 + index + QStringLiteral(" "))),
                         qPrintable(text));
            }
        }
    }
}

void TestMarking::clearingTouchesOnlyMarkedRows()
{
    TestAppFolder app;
    // Marks all three Canadian sightings, not just first ones, to give the clearing a known number
    // of marks.
    markRegionSightings(app.db(), region(RegionKind::Country, QStringLiteral("Canada")));
    QCOMPARE(markedSightings(app), (Ids{3, 4, 12}));
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'x' WHERE Sighting_ID = 9"));
    // A database written by another program may hold no mark at all: it is cleared too.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = NULL WHERE Sighting_ID = 11"));
    // total_changes() runs on for as long as the connection is open, so only the difference
    // between two readings tells what the clearing wrote.
    const int before = app.scalar(QStringLiteral("SELECT total_changes()")).toInt();
    clearSightingMarks(app.db());
    // Only the three marks and the two rows holding something else were written.
    QCOMPARE(app.scalar(QStringLiteral("SELECT total_changes()")).toInt() - before, 5);
    // All 14 rows must read as the empty text afterwards, including the one that held NULL.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = ''")), 14);
    // IS NOT '' finds NULL as well as other text, and the plan must reach those rows through the
    // index on marks instead of reading each sighting.
    const QString plan = queryPlan(app.db(), {QStringLiteral("UPDATE Sightings SET Mark = '' WHERE Mark IS NOT ''")})
                             .join(QLatin1Char('\n'));
    QVERIFY2(plan.contains(QStringLiteral("Sightings_Marked")), qPrintable(plan));

    // Flags of two kinds, F and NULL, are put in. All 12 birds of the table must hold the empty
    // text after the clearing.
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'F' WHERE Bird_ID IN (2, 5)"));
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = NULL WHERE Bird_ID = 7"));
    clearChecklistMarks(app.db());
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Mark = ''")), 12);
}

// A region summary marks each sighting that matches, not one per bird. That is why world 2001 has
// both 10 and 11 here, while the first-sighting list for the same choice has only 10.
void TestMarking::regionSightings_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<Ids>("expected");
    QTest::newRow("world 2001") << region(RegionKind::World, {}, 2001) << Ids{8, 9, 10, 11, 12};
    QTest::newRow("world 2003: none") << region(RegionKind::World, {}, 2003) << Ids{};
    // Sighting 14 has no bird but lies in one of the two countries, so it is marked too. It drops
    // out in the next row because its date is in 2002.
    QTest::newRow("usa/canada life: every row") << region(RegionKind::UsaCanada) << Ids{1, 2, 3, 4, 5, 9, 10, 11, 12, 14};
    QTest::newRow("usa/canada 2001") << region(RegionKind::UsaCanada, {}, 2001) << Ids{9, 10, 11, 12};
    QTest::newRow("country USA 2001") << region(RegionKind::Country, QStringLiteral("USA"), 2001) << Ids{9, 10, 11};
    QTest::newRow("state New York 1995") << region(RegionKind::State, QStringLiteral("New York"), 1995) << Ids{1, 2};
    QTest::newRow("state apostrophe 1998") << region(RegionKind::State, QStringLiteral("Hawke's Bay"), 1998) << Ids{6, 7};
    QTest::newRow("county Kings 2001") << region(RegionKind::County, QStringLiteral("Kings"), 2001) << Ids{9, 10, 11};
    // 31 December belongs to its year.
    QTest::newRow("county Essex 1996") << region(RegionKind::County, QStringLiteral("Essex"), 1996) << Ids{3, 4};
}

void TestMarking::regionSightings()
{
    QFETCH(RegionChoice, choice);
    QFETCH(Ids, expected);
    TestAppFolder app;
    // The clearing is part of the fixed order of steps: marking adds to the marks that exist and
    // does not remove those of an earlier choice.
    runMarking(app.db(), [&] {
        clearSightingMarks(app.db());
        markRegionSightings(app.db(), choice);
    });
    QCOMPARE(markedSightings(app), expected);
}

// The code names the column of RegionData that says which birds are on the checklist. Birds on it
// become T or F according to the sightings in the region, and birds not on it must keep the empty
// text.
void TestMarking::checklistBirds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<QStringList>("unsighted");
    QTest::addColumn<QStringList>("sighted");
    using L = QStringList;
    // Bird 2 is on NAM but seen only in Peru.
    QTest::newRow("usa/canada life") << QStringLiteral("NAM") << region(RegionKind::UsaCanada)
                                     << L{"2", "7", "12"} << L{"1", "3", "4", "5", "8", "9"};
    // Moving from life to one year turns birds 1, 4 and 8 from T to F, as they were seen there
    // only in other years.
    QTest::newRow("usa/canada 2001") << QStringLiteral("NAM") << region(RegionKind::UsaCanada, {}, 2001)
                                     << L{"1", "2", "4", "7", "8", "12"} << L{"3", "5", "9"};
    // The robin (9) is seen in Ontario but not on its checklist: it stays unmarked.
    QTest::newRow("state Ontario life") << QStringLiteral("ONT") << region(RegionKind::State, QStringLiteral("Ontario"))
                                        << L{"2", "12"} << L{"1", "5"};
    QTest::newRow("state New York life") << QStringLiteral("NY") << region(RegionKind::State, QStringLiteral("New York"))
                                         << L{"1", "4", "7"} << L{"3", "8", "9"};
    QTest::newRow("country apostrophe") << QStringLiteral("CIV")
                                        << region(RegionKind::Country, QStringLiteral("Côte d'Ivoire")) << L{} << L{"6"};
    QTest::newRow("country NZL 2001: seen in other years only")
        << QStringLiteral("NZL") << region(RegionKind::Country, QStringLiteral("New Zealand"), 2001) << L{"10", "11"}
        << L{};
    // The heron (3) was seen in Kings, but not before 2001, so for 1995 it counts as unsighted.
    QTest::newRow("county Kings 1995") << QStringLiteral("KINGS") << region(RegionKind::County, QStringLiteral("Kings"), 1995)
                                       << L{"3"} << L{"8", "9"};
}

void TestMarking::checklistBirds()
{
    QFETCH(QString, code);
    QFETCH(RegionChoice, choice);
    QFETCH(QStringList, unsighted);
    QFETCH(QStringList, sighted);
    TestAppFolder app;
    // These three birds are not on the NAM checklist, so in those rows only the clearing can
    // remove their old T.
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'T' WHERE Bird_ID IN (6, 10, 11)"));
    runMarking(app.db(), [&] {
        clearChecklistMarks(app.db());
        markChecklistBirds(app.db(), code, choice);
    });
    QCOMPARE(birdsMarked(app, QStringLiteral("F")), unsighted);
    QCOMPARE(birdsMarked(app, QStringLiteral("T")), sighted);
    // The table has 12 birds. For the USA/Canada life list 3 unsighted and 6 sighted leave 3 with
    // the empty text, which are the birds 6, 10 and 11 marked above.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Mark = ''")),
             12 - int(unsighted.size() + sighted.size()));
}

void TestMarking::checklistCodes()
{
    TestAppFolder app;
    // USA/Canada has a fixed code and is asked for without a name; the other kinds are looked up
    // by name.
    QCOMPARE(checklistCode(app.db(), RegionKind::UsaCanada, QString()), std::optional<QString>(QStringLiteral("NAM")));
    QCOMPARE(checklistCode(app.db(), RegionKind::Country, QStringLiteral("Côte d'Ivoire")),
             std::optional<QString>(QStringLiteral("CIV")));
    // The name is found although its case differs from the one used elsewhere.
    QCOMPARE(checklistCode(app.db(), RegionKind::State, QStringLiteral("ontario")),
             std::optional<QString>(QStringLiteral("ONT")));
    QCOMPARE(checklistCode(app.db(), RegionKind::County, QStringLiteral("Kings")),
             std::optional<QString>(QStringLiteral("KINGS")));
    // Placeholders and unknown names have no checklist.
    QCOMPARE(checklistCode(app.db(), RegionKind::Country, QStringLiteral("Peru")), std::nullopt);
    QCOMPARE(checklistCode(app.db(), RegionKind::State, QStringLiteral("Hawke's Bay")), std::nullopt);
    QCOMPARE(checklistCode(app.db(), RegionKind::County, QStringLiteral("Essex")), std::nullopt);
    QCOMPARE(checklistCode(app.db(), RegionKind::Country, QStringLiteral("Atlantis")), std::nullopt);
    // The first row of a name decides.
    app.exec(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES ('Peru', 'NZL')"));
    // The added row does have a usable code, so a lookup that went on to later rows of the same
    // name would now return NZL.
    QCOMPARE(checklistCode(app.db(), RegionKind::Country, QStringLiteral("Peru")), std::nullopt);
}

// A column name cannot be bound as a parameter, so the code becomes part of the statement's text
// and has to be checked against the real columns first.
void TestMarking::checklistColumnMustExist()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'T' WHERE Bird_ID = 1"));
    // The first code is a plain unknown name. The second begins with a real column name, so a
    // check of the beginning alone would accept it.
    for (const QString& code : {QStringLiteral("ZZZ"), QStringLiteral("NAM; DROP TABLE Sightings")}) {
        try {
            markChecklistBirds(app.db(), code, region(RegionKind::Country, QStringLiteral("Peru")));
            QFAIL("a code that names no column was used");
        } catch (const SorviError& e) {
            QCOMPARE(e.number(), int(ErrInvalidName));
        }
    }
    // The mark set before the calls is still the only one, so a refused code changes no checklist
    // mark. The count below shows that the sightings are all there too.
    QCOMPARE(birdsMarked(app, QStringLiteral("T")), QStringList{QStringLiteral("1")});
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 14);
}

// A year is usable from 1000 to 9999. Two digits are read as a date would read them, so 96 gives
// 1996, while the three digits of 999 are refused.
void TestMarking::listYear_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");   // 0: no year
    QTest::newRow("1996") << QStringLiteral("1996") << 1996;
    QTest::newRow("1000") << QStringLiteral("1000") << 1000;
    QTest::newRow("9999") << QStringLiteral("9999") << 9999;
    QTest::newRow("two digits as a date reads them") << QStringLiteral("96") << 1996;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("999") << QStringLiteral("999") << 0;
    QTest::newRow("letters") << QStringLiteral("19x6") << 0;
}

void TestMarking::listYear()
{
    QFETCH(QString, text);
    QFETCH(int, year);
    // Year 0 in the table means that the text must be refused with an exception, not that 0 is
    // returned.
    if (year) {
        // The leading :: is needed because inside the class the plain name means this test slot,
        // which takes no text.
        QCOMPARE(::listYear(text), year);
        return;
    }
    try {
        ::listYear(text);
        QFAIL("an unusable year was accepted");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrDataTypeMismatch));
    }
}

// The order ignores case and accents: Åland Islands comes before argentina, and Réunion between
// Peru and Türkiye. Sorted by character code, argentina and Åland Islands would both land after
// USA.
void TestMarking::regionNamesSorted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("countries") << int(RegionKind::Country)
                               << QStringList{QStringLiteral("Åland Islands"), "argentina", "Canada",
                                              QStringLiteral("Côte d'Ivoire"), "New Zealand", "Peru",
                                              QStringLiteral("Réunion"), QStringLiteral("Türkiye"), "USA"};
    QTest::newRow("states") << int(RegionKind::State)
                            << QStringList{"Hawke's Bay", "Illinois", "New York", "Ontario"};
    QTest::newRow("counties") << int(RegionKind::County) << QStringList{"Cook", "Essex", "Kings"};
    // The world has no names to choose from, so the list is empty and no error is raised.
    QTest::newRow("world") << int(RegionKind::World) << QStringList{};
}

void TestMarking::regionNamesSorted()
{
    QFETCH(int, kind);
    QFETCH(QStringList, names);
    TestAppFolder app;
    // The names are added out of order, so the sorted result cannot come from the order of the
    // rows.
    for (const char* country : {"Türkiye", "argentina", "Réunion", "Åland Islands"})
        app.exec(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES (?1, 'XXX')"),
                 {QString::fromUtf8(country)});
    QCOMPARE(regionNames(app.db(), RegionKind(kind)), names);
}

void TestMarking::failedStepKeepsEarlierMarks()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 5"));
    try {
        // Each statement inside runMarking is kept as soon as it succeeds. A failure in the third
        // does not take back the first two, and the exception still reaches the caller.
        runMarking(app.db(), [&] {
            clearSightingMarks(app.db());
            app.db().execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 1"));
            // No bird has this number, so the database refuses the change with a constraint error.
            app.db().execute(QStringLiteral("UPDATE Sightings SET Bird_ID = 99999 WHERE Sighting_ID = 2"));
        });
        QFAIL("the failing step did not fail");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrConstraint));
    }
    // The clearing and the first mark were committed; the failing statement left nothing.
    QCOMPARE(markedSightings(app), Ids{1});
    // count() serves here to read one number: sighting 2 still belongs to bird 8.
    QCOMPARE(app.count(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE Sighting_ID = 2")), 8);
}

// These tests use no widgets, so a QCoreApplication is enough and they can run without a display.
QTEST_GUILESS_MAIN(TestMarking)
#include "tst_marking.moc"

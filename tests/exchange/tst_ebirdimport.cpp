// eBird in and out: the fixture download sorted row by row, the older form, repeated
// imports, a cancelled one, undo, the round trip through the record format, bad files.
#include "ebirdtesting.h"
#include "filesizelimit.h"

#include "exchange/backup.h"
#include "exchange/ebirdexport.h"
#include "exchange/ebirdfile.h"
#include "exchange/ebirdimport.h"
#include "exchange/exchangeerror.h"
#include "exchange/taxonname.h"

#include "data/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

// The counts a birder reads after an import, and what an unchanged database still shows.
struct Counts {
    // The order matters: counts() fills this aggregate by position, so a field added or moved here
    // needs the same change there, or two numbers of the same type trade places without a compile
    // error.
    int sightings, sites, counties, states, countries, observations, checklists, imports;
    // Lets a test compare the whole set in one QCOMPARE, so a table that changed unexpectedly
    // fails the test even when the test was about another one.
    bool operator==(const Counts&) const = default;
};

// Reads the eight totals straight from the tables, not from what the import reports, so a test can
// hold the two against each other. Take the first reading after prepareEbirdDatabase(), or the
// rows of that setup count as a change.
Counts counts(const TestAppFolder& f)
{
    return {f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), f.count(QStringLiteral("SELECT COUNT(*) FROM Sites")),
            f.count(QStringLiteral("SELECT COUNT(*) FROM Counties")), f.count(QStringLiteral("SELECT COUNT(*) FROM States")),
            f.count(QStringLiteral("SELECT COUNT(*) FROM Countries")), f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdObservations")),
            f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists")), f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdImports"))};
}

// The sum of the groups a file row can end in. It must equal the number of rows read: a smaller
// sum means a row was dropped in silence, a larger one that a row was counted twice. The fixture
// gives 142 + 0 + 0 + 8 + 0 = 150, the older download 2 + 0 + 1 + 0 + 2 = 5.
int accounted(const ImportPlan& plan)
{
    return int(plan.sightings.size()) + plan.alreadyImported + plan.duplicates + plan.notSpeciesRows() + plan.unmatchedRows();
}

// Reads and plans in one step. The plan is worked out against the database as it stands at the
// call, so tests call this again after each import, delete or undo instead of keeping an earlier
// plan. A file that cannot be read leaves through here as an ExchangeError, and a database of an
// older schema is upgraded on the way.
ImportPlan plan(Database& db, const QString& path)
{
    return planEbirdImport(db, readEbirdFile(path));
}

// Writes the bytes as they are: without QIODevice::Text no line end is translated, so the CRLF and
// the byte-order mark of a test file survive on every platform. The QFile closes when the function
// ends, so the caller can read the path at once.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // In a helper QVERIFY returns from the helper alone. The test is marked as failed, but its
    // function goes on with the next statement.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Uses count() to fetch a number that is not a count: the Bird_ID in the first column of the
// result. Tests look the bird up by name so that they don't depend on the IDs of the installed
// lists.
int birdOf(const TestAppFolder& f, const char* scientificName)
{
    return f.count(QStringLiteral("SELECT Bird_ID FROM Taxa WHERE ScientificName = ?1"), {QString::fromUtf8(scientificName)});
}

// The older download: 21 columns, month-first dates, "Species Comments"; with a byte-order
// mark, CRLF line ends, a quoted comment holding commas, doubled quotes and a line break,
// the same row twice, a name no list knows, and blank lines at the end as an editor leaves them.
const QByteArray kOlderDownload =
    "\xEF\xBB\xBF"
    "Submission ID,Common Name,Scientific Name,Taxonomic Order,Count,State/Province,County,Location,"
    "Latitude,Longitude,Date,Time,Protocol,Duration (Min),All Obs Reported,Distance Traveled (km),"
    "Area Covered (ha),Number of Observers,Breeding Code,Species Comments,Checklist Comments\r\n"
    "S1000001,American Robin,Turdus migratorius,30000,3,US-NY,Kings,Prospect Park,40.66,-73.97,"
    "04-02-2011,07:30 AM,eBird - Traveling Count,60,1,2.5,,1,,\"singing, \"\"cheerily\"\"\r\nat dawn\",\"cold, windy\"\r\n"
    "S1000001,Blue Jay,Cyanocitta cristata,29000,X,US-NY,Kings,Prospect Park,40.66,-73.97,"
    "04-02-2011,07:30 AM,eBird - Traveling Count,60,1,2.5,,1,,,\"cold, windy\"\r\n"
    "S1000001,Blue Jay,Cyanocitta cristata,29000,X,US-NY,Kings,Prospect Park,40.66,-73.97,"
    "04-02-2011,07:30 AM,eBird - Traveling Count,60,1,2.5,,1,,,\"cold, windy\"\r\n"
    "S1000002,Mystery Bird,Ignotus ignotus,1,1,US-NY,,Green-Wood,,,05-01-2012,,Incidental,,0,,,1,,,\r\n"
    "S1000003,Mystery Bird,Ignotus ignotus,1,2,US-NY,,Green-Wood,,,05-02-2012,,Incidental,,0,,,1,,,\r\n"
    "\r\n   \r\n\t\r\n";

} // namespace

// Each test function makes its own TestAppFolder, so none relies on what another left behind or on
// the order here. A function whose name ends in _data fills the table for the function it is named
// after, which Qt Test then runs once per row.
class TestEbirdImport : public QObject {
    Q_OBJECT
private slots:
    void readTaxon_data();
    void readTaxon();
    void fixtureDownload();
    void olderDownload();
    void repeatedImports();
    void keysOfAnOlderFile();
    void cancelledImportWritesNothing();
    void undoLastImport();
    void changedSightingKeepsItsImport();
    void deletedSightingsLeaveNoChecklist();
    void upgradeRemovesOrphanChecklists();
    void roundTripThroughExport();
    void exportWritesTheUsersChanges_data();
    void exportWritesTheUsersChanges();
    void exportToAFullDisk();
    void badFiles_data();
    void badFiles();
};

// The rows come in pairs that look alike but must be read differently: a slash or an x below the
// species still leaves one certain species, while the same sign between species or genera does
// not. The kind travels as an int, and readTaxon() casts its result to match.
void TestEbirdImport::readTaxon_data()
{
    QTest::addColumn<QString>("scientific");
    QTest::addColumn<QString>("common");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("species");
    const int species = int(TaxonKind::Species);
    QTest::newRow("species") << "Spilopelia chinensis" << "Spotted Dove" << species << "Spilopelia chinensis";
    // The addition in parentheses is cut off and the species kept. Parentheses alone don't decide
    // it, though: "(Domestic type)" in the last row has the same shape and is a kind of its own.
    QTest::newRow("form") << "Columba livia (Feral Pigeon)" << "Rock Dove (Feral Pigeon)" << species << "Columba livia";
    QTest::newRow("group") << "Cormobates leucophaea [leucophaea Group]" << "White-throated Treecreeper (White-throated)"
                           << species << "Cormobates leucophaea";
    // The slash stands in the third word, between two subspecies, so the bird is certainly a
    // Gymnorhina tibicen. In "Anarhynchus mongolus/atrifrons" below it stands in the second word,
    // and the species is open.
    QTest::newRow("subspecies slash") << "Gymnorhina tibicen telonocua/tyrannica" << "Australian Magpie (White-backed)"
                                      << species << "Gymnorhina tibicen";
    // The x joins two subspecies of Setophaga coronata, so the row counts for that species.
    // Compare "Anas platyrhynchos x rubripes", where one word less before the x makes it a cross
    // of two species.
    QTest::newRow("intergrade") << "Setophaga coronata coronata x auduboni" << "Yellow-rumped Warbler (Myrtle x Audubon's)"
                                << species << "Setophaga coronata";
    QTest::newRow("spuh") << "Apodidae sp." << "swift sp." << int(TaxonKind::Spuh) << "";
    // Has both a slash and "sp."; the "sp." must win, or the row would be counted as a slash.
    QTest::newRow("genus slash spuh") << "Egretta/Ardea sp." << "white egret sp." << int(TaxonKind::Spuh) << "";
    QTest::newRow("slash") << "Anarhynchus mongolus/atrifrons" << "Siberian/Tibetan Sand-Plover" << int(TaxonKind::Slash) << "";
    QTest::newRow("hybrid of genera") << "Cairina moschata x Anas platyrhynchos" << "Muscovy Duck x Mallard (hybrid)"
                                      << int(TaxonKind::Hybrid) << "";
    // Here the common name does not say "(hybrid)" as in the row before, so the kind has to be
    // found from the scientific name.
    QTest::newRow("hybrid of species") << "Anas platyrhynchos x rubripes" << "Mallard x American Black Duck"
                                       << int(TaxonKind::Hybrid) << "";
    QTest::newRow("domestic") << "Numida meleagris (Domestic type)" << "Helmeted Guineafowl (Domestic type)"
                              << int(TaxonKind::Domestic) << "";
}

void TestEbirdImport::readTaxon()
{
    QFETCH(QString, scientific);
    QFETCH(QString, common);
    QFETCH(int, kind);
    QFETCH(QString, species);
    // The leading :: is needed: inside this class the plain name means the test function itself,
    // which hides the free function under test.
    const TaxonReading reading = ::readTaxon(scientific, common);
    QCOMPARE(int(reading.kind), kind);
    QCOMPARE(reading.species, species);
}

// Follows one import from plan to stored rows. First the plan's figures are checked with the
// database still untouched, then the import runs, and the tables are read back with SQL to see
// that they hold what the plan promised.
void TestEbirdImport::fixtureDownload()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    const Counts before = counts(f);
    const ImportPlan p = plan(f.db(), ebirdFixture());

    // 150 rows: 5 spuhs, a slash, a hybrid and a domestic form stay out; every other row
    // is a species of the world list by its scientific name.
    QCOMPARE(p.file.form, EbirdForm::Download);
    // The total that the other figures must add up to: 5 + 1 + 1 + 1 = 8 rows are no species,
    // which leaves 142 sightings.
    QCOMPARE(p.file.rows.size(), 150);
    QCOMPARE(p.sightings.size(), 142);
    // Comparing the whole map also proves that no further kind turned up, which checking the four
    // numbers one by one would not.
    QCOMPARE(p.notSpecies, (std::map<TaxonKind, int>{{TaxonKind::Spuh, 5}, {TaxonKind::Slash, 1},
                                                      {TaxonKind::Hybrid, 1}, {TaxonKind::Domestic, 1}}));
    QCOMPARE(p.unmatchedRows(), 0);
    QCOMPARE(accounted(p), 150);
    // The near-duplicate checklists are two places; the exact-duplicate pair is one.
    QCOMPARE(p.newSites.size(), 14);
    // The list comparison is sensitive to order, here and for the states and countries below. The
    // order is not alphabetical, so sorting the plan's lists would break these checks.
    QCOMPARE(p.newCounties, (QStringList{QStringLiteral("Bali"), QStringLiteral("Cessnock"), QStringLiteral("Bourke"),
                                         QStringLiteral("Cairns"), QStringLiteral("North Goa"), QStringLiteral("Rockingham"),
                                         QStringLiteral("Eurobodalla")}));
    QCOMPARE(p.newStates, (QStringList{QStringLiteral("Australian Capital Territory"), QStringLiteral("ID-NU"),
                                       QStringLiteral("New South Wales"), QStringLiteral("Queensland"),
                                       QStringLiteral("Goa"), QStringLiteral("Western Australia")}));
    QCOMPARE(p.newCountries, (QStringList{QStringLiteral("ID"), QStringLiteral("India")}));
    // A code that has no name in the lists is used as the name itself. That is why "ID" and
    // "ID-NU" also stand among the new countries and states above, and why the Bali sighting
    // further down shows them as its regions.
    QCOMPARE(p.unnamedCodes, (QStringList{QStringLiteral("ID"), QStringLiteral("ID-NU")}));
    // The line break belongs to the text searched for: it ends the number, so 1420 would not pass
    // as 142.
    QVERIFY(p.description().contains(QStringLiteral("New sightings: 142\n")));
    QVERIFY(p.description().contains(QStringLiteral("    sp.: 5\n")));
    QCOMPARE(counts(f), before);   // planning writes nothing

    // Reads each index with the statement that made it, not just its name, so an index built again
    // on other columns or with another collation shows up as a difference.
    const QString indexes = QStringLiteral("SELECT name || ' ' || sql FROM sqlite_master WHERE type = 'index' "
                                           "AND tbl_name = 'Sightings' ORDER BY name");
    const QStringList indexesBefore = f.column(indexes);
    const ImportResult result = runEbirdImport(f.db(), p);
    QCOMPARE(result.sightings, 142);
    // More rows than there were: the indexes were built again, the same as before.
    QCOMPARE(f.column(indexes), indexesBefore);
    // INDEXED BY makes SQLite fail the statement if it cannot use that index, so the 25 rows are
    // found through the rebuilt index and not by a scan of the table. This shows that the index is
    // filled, which its definition alone does not.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings INDEXED BY Sightings_Country WHERE Country = 'India'")), 25);
    // The 14 sites, 7 counties, 6 states and 2 countries the plan listed: 29 new entries in the
    // lists.
    QCOMPARE(result.entries, 14 + 7 + 6 + 2);
    QCOMPARE(counts(f).sightings, before.sightings + 142);
    // The import makes a backup under its own reason. value(0) gives a default entry when the list
    // is empty, so a missing backup fails the comparison instead of reading past the end.
    QCOMPARE(Backups::list(f.databasePath()).value(0).reason, QStringLiteral("import"));

    // A subspecies row is its species' sighting, with the region names of the lists.
    const int pigeon = birdOf(f, "Columba livia");
    // In SQL, || with a NULL gives NULL, so a row matches its expected text only if all five
    // columns hold a value. Ordering by date makes the list comparable without knowing the
    // Sighting_IDs.
    QCOMPARE(f.column(QStringLiteral("SELECT Date || '|' || Site || '|' || District || '|' || State || '|' || Country "
                                     "FROM Sightings WHERE Bird_ID = ?1 ORDER BY Date"), {pigeon}),
             (QStringList{QStringLiteral("2022-12-08|Keliki ( -8.428716, 115.258034 )|Bali|ID-NU|ID"),
                          QStringLiteral("2025-12-02|Durgavado ( 15.457398, 73.812663 )|North Goa|Goa|India"),
                          QStringLiteral("2026-01-07|Lake Richmond|Rockingham|Western Australia|Australia")}));
    // Added regions carry the placeholder code; Australia was there and is not added again.
    QCOMPARE(f.column(QStringLiteral("SELECT StateCode FROM States WHERE StateName = 'Goa'")), QStringList{QStringLiteral("XX")});
    QCOMPARE(f.column(QStringLiteral("SELECT countyID FROM Counties WHERE County = 'North Goa'")),
             QStringList{QStringLiteral("XXX")});
    // A region matched by name must be reused; a second row for Australia would mean the import
    // added it next to the one already listed.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country = 'Australia'")), 1);
    // Nothing of the row is lost: count X, the empty time, the place's id and coordinates.
    QCOMPARE(f.column(QStringLiteral("SELECT e.Count || '|' || e.Time || '|' || e.LocationID || '|' || e.Latitude || '|' || "
                                     "e.Protocol || '|' || s.District FROM EbirdRecords e JOIN Sightings s USING (Sighting_ID) "
                                     "WHERE e.SubmissionID = 'S100908650'")),
             QStringList{QStringLiteral("X||L17461898|-35.281593|eBird - Casual Observation|")});
    // A checklist's place, time and effort are kept once for all its rows.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists")),
             f.count(QStringLiteral("SELECT COUNT(DISTINCT SubmissionID) FROM EbirdRecords")));
    // Both checklists of the exact-duplicate pair are there, at one site.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Date = '2026-02-25'")), 12);
    // Twelve sightings and one site together show that the place was merged while the rows of both
    // checklists were kept.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE Site = 'Bodalla ( -36.0924, 150.043724 )'")), 1);
}

// Of the five rows, the robin and the first Blue Jay become sightings, the second Blue Jay is a
// duplicate inside the file, and the two Mystery Birds match no species.
void TestEbirdImport::olderDownload()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MyEBirdData2012.csv"));
    writeFile(path, kOlderDownload);
    const ImportPlan p = plan(f.db(), path);
    QCOMPARE(p.file.form, EbirdForm::OlderDownload);
    // The blank lines at the end are not rows, and neither is the second half of the robin's
    // quoted comment, although it starts on a new line.
    QCOMPARE(p.file.rows.size(), 5);
    QCOMPARE(p.sightings.size(), 2);
    QCOMPARE(p.duplicates, 1);
    // Unmatched rows are grouped by name: one entry with the count 2, though the rows come from
    // two checklists. unmatchedRows() counts the rows, so accounted() still reaches 5.
    QCOMPARE(p.unmatched, (QList<std::pair<QString, int>>{{QStringLiteral("Mystery Bird (Ignotus ignotus)"), 2}}));
    QVERIFY(p.description().contains(QStringLiteral("    Mystery Bird (Ignotus ignotus) (2 rows)\n")));
    QCOMPARE(accounted(p), 5);
    // The fixture's lists hold Prospect Park, Kings, New York and USA already.
    QCOMPARE(p.newEntries(), 0);
    runEbirdImport(f.db(), p);

    const int robin = birdOf(f, "Turdus migratorius");
    // One line checks several conversions: 04-02-2011 is read month first and becomes 2011-04-02,
    // US-NY becomes New York and USA, doubled quotes become single ones, and the CRLF inside the
    // comment is stored as a plain line break.
    QCOMPARE(f.column(QStringLiteral("SELECT Date || '|' || Site || '|' || District || '|' || State || '|' || Country || '|' || Note "
                                     "FROM Sightings s JOIN EbirdRecords e USING (Sighting_ID) WHERE s.Bird_ID = ?1"),
                      {robin}),
             QStringList{QStringLiteral("2011-04-02|Prospect Park|Kings|New York|USA|singing, \"cheerily\"\nat dawn")});
    // GROUP BY folds equal comments into one, so a single result means that both rows kept the
    // same text and that its comma did not split the field.
    QCOMPARE(f.column(QStringLiteral("SELECT ChecklistComments FROM EbirdRecords GROUP BY ChecklistComments")),
             QStringList{QStringLiteral("cold, windy")});
}

// Goes through three cases in order on one database: the same file again, then a sighting deleted
// by the user, then a longer file. The later figures build on the earlier steps.
void TestEbirdImport::repeatedImports()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    const Counts imported = counts(f);

    // The same download again adds nothing.
    ImportPlan again = plan(f.db(), ebirdFixture());
    QCOMPARE(again.sightings.size(), 0);
    // Rows that are not species are not counted as imported: the same 8 stay in their own group,
    // and 142 + 8 is 150 again.
    QCOMPARE(again.alreadyImported, 142);
    QCOMPARE(again.newEntries(), 0);
    QCOMPARE(accounted(again), 150);
    // ... and writes nothing, not even an import for Undo to take instead of the real one.
    QCOMPARE(runEbirdImport(f.db(), again).sightings, 0);
    QCOMPARE(counts(f), imported);
    // If the empty import had been recorded, the last one would show 0 sightings here and Undo
    // would take that one back.
    QCOMPARE(lastEbirdImport(f.db())->sightings, 142);

    // A sighting the user deleted stays deleted; a newer download adds only its new rows.
    f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = (SELECT Sighting_ID FROM EbirdRecords "
                          "WHERE SubmissionID = 'S100909607')"));
    QTemporaryDir dir;
    const QString newer = dir.filePath(QStringLiteral("MyEBirdData.csv"));
    QFile fixture(ebirdFixture());
    // The newer download is the fixture with one row added at the end. This relies on the fixture
    // ending with a line break; otherwise the new row would run on from its last line.
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QByteArray text = fixture.readAll();
    text += "new,One more checklist,S999000001,Crested Pigeon,Ocyphaps lophotes,2000,4,AU-ACT,,L1,Weston Park,"
            "-35.3,149.1,2026-03-01,07:00 AM,eBird - Stationary Count,15.0,1,,1.0,\n";
    writeFile(newer, text);
    const ImportPlan next = plan(f.db(), newer);
    QCOMPARE(next.sightings.size(), 1);
    // Still 142, not 141: the key of the deleted sighting is kept, and this is what stops the row
    // from coming back.
    QCOMPARE(next.alreadyImported, 142);
    QCOMPARE(next.newSites, QStringList{QStringLiteral("Weston Park")});
    runEbirdImport(f.db(), next);
    // One sighting deleted by the user and one new from the longer file. The two steps are written
    // out because the total alone would equal the first import and hide them.
    QCOMPARE(counts(f).sightings, imported.sightings - 1 + 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdRecords WHERE SubmissionID = 'S100909607'")), 0);
}

// Keys as a file of schema version 5 holds them: two texts in the case eBird wrote.
const char* const kVersion4Keys = R"(
    DROP TRIGGER SightingsDeleteEbird;
    DROP TRIGGER SightingsKeyChangedEbird;
    CREATE TABLE OldKeys (
        SubmissionID TEXT NOT NULL COLLATE NOCASE, ScientificName TEXT NOT NULL COLLATE NOCASE,
        Import_ID INTEGER NOT NULL, Sighting_ID INTEGER, PRIMARY KEY (SubmissionID, ScientificName));
    INSERT INTO OldKeys SELECT e.SubmissionID, upper(e.ScientificName), k.Import_ID, k.Sighting_ID
        FROM EbirdKeys k JOIN EbirdRecords e USING (Sighting_ID);
    CREATE TABLE OldRecords AS SELECT * FROM EbirdRecords;
    DROP VIEW EbirdKeys;
    DROP VIEW EbirdRecords;
    DROP TABLE EbirdObservations;
    DROP TABLE EbirdChecklists;
    ALTER TABLE EbirdImports DROP COLUMN FirstObservation;
    ALTER TABLE EbirdImports DROP COLUMN LastObservation;
    ALTER TABLE OldRecords RENAME TO EbirdRecords;
    ALTER TABLE OldKeys RENAME TO EbirdKeys;
    CREATE INDEX EbirdKeysByImport ON EbirdKeys (Import_ID);
    CREATE INDEX EbirdKeysBySighting ON EbirdKeys (Sighting_ID);
    CREATE TRIGGER SightingsDeleteEbird AFTER DELETE ON Sightings BEGIN
        DELETE FROM EbirdRecords WHERE Sighting_ID = old.Sighting_ID;
        UPDATE EbirdKeys SET Sighting_ID = NULL WHERE Sighting_ID = old.Sighting_ID;
    END;
    PRAGMA user_version = 5;
)";

// Every value of EbirdRecords, a row per sighting, NULL told from empty.
QStringList everyRecord(TestAppFolder& f)
{
    // The columns are named because a table and a view may give them in different orders, and the
    // lists are compared across an upgrade that turns one into the other. A column added to
    // EbirdRecords must be added here to be covered.
    const QStringList columns{"Sighting_ID", "SubmissionID", "CommonName", "ScientificName", "TaxonomicOrder", "Count",
                              "StateCode", "County", "LocationID", "Location", "Latitude", "Longitude", "Time", "Protocol",
                              "Duration", "AllObsReported", "Distance", "Area", "Observers", "BreedingCode",
                              "ObservationDetails", "ChecklistComments", "MLCatalogNumbers"};
    // join() puts the separator between the names, and the outer quote( and ) close the first and
    // the last, giving quote(Sighting_ID) || '|' || quote(SubmissionID) and so on. Without quote()
    // a single NULL would turn the whole row into NULL.
    return f.column(QStringLiteral("SELECT quote(%1) FROM EbirdRecords ORDER BY Sighting_ID")
                        .arg(columns.join(QStringLiteral(") || '|' || quote("))));
}

// Imports with the current schema, rebuilds the tables of the older one in place, and then lets
// the next plan upgrade them. One sighting is deleted in between, so the upgrade also meets a key
// without a sighting.
void TestEbirdImport::keysOfAnOlderFile()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    // sqlite3_exec runs the statements of the script one after another and stops at the first that
    // fails, so SQLITE_OK means that the older form is complete.
    QCOMPARE(sqlite3_exec(f.db().handle(), kVersion4Keys, nullptr, nullptr, nullptr), SQLITE_OK);
    // Runs while the older trigger is in place: it deletes the EbirdRecords row and sets the key's
    // Sighting_ID to NULL. That leaves 141 records but 142 keys.
    f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = (SELECT MIN(Sighting_ID) FROM EbirdRecords)"));
    const QStringList records = everyRecord(f);
    QCOMPARE(records.size(), 141);

    // The plan upgrades the file first; the older import, deleted sighting and all, stays imported.
    const ImportPlan again = plan(f.db(), ebirdFixture());
    QCOMPARE(f.count(QStringLiteral("PRAGMA user_version")), Schema::latestVersion());
    // The upgrade moves the values into other tables, so the records are compared value by value
    // and not just counted.
    QCOMPARE(everyRecord(f), records);
    QCOMPARE(again.sightings.size(), 0);
    // 141 keys with a sighting and one without. The script wrote the scientific names in capitals,
    // so the converted keys must match the file's names regardless of case.
    QCOMPARE(again.alreadyImported, 142);

    // The converted keys still follow deletes and undo.
    f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = (SELECT MIN(Sighting_ID) FROM EbirdRecords)"));
    // The second delete goes through the triggers of the upgraded schema: 142 keys less the two
    // deleted sightings leaves 140 that still point to one.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdKeys WHERE Sighting_ID IS NOT NULL")), 140);
    QCOMPARE(undoLastEbirdImport(f.db()).sightings, 140);
    // Undo removes the keys of the two deleted sightings too, not just those of the 140 it takes
    // away, so all 142 rows are new again.
    QCOMPARE(plan(f.db(), ebirdFixture()).sightings.size(), 142);
}

void TestEbirdImport::cancelledImportWritesNothing()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    const Counts before = counts(f);
    const ImportPlan p = plan(f.db(), ebirdFixture());
    int calls = 0;
    // Returning false from the progress callback cancels the import, which then throws
    // ImportCancelled. Stopping when done reaches total is the hardest case: there is the most to
    // take back.
    QVERIFY_THROWS_EXCEPTION(ImportCancelled, runEbirdImport(f.db(), p, [&](int done, int total) {
        ++calls;
        return done < total;   // stop at the very end, when every row is written
    }));
    // At least one call must come before the last, or the user would have no chance to cancel
    // while the import is under way.
    QVERIFY(calls >= 2);
    QCOMPARE(counts(f), before);
    // A large import takes the indexes of Sightings away while it writes. Cancelling must bring
    // all six back, or later searches would go without them.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Sightings'")), 6);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdRecords")), 0);
    // counts() does not look at EbirdAddedEntries, so the list of added entries that Undo uses is
    // checked here.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdAddedEntries")), 0);
}

// Undo has two parts: it removes the sightings of the last import, then the list entries that
// import added, as far as no other sighting uses them.
void TestEbirdImport::undoLastImport()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    const Counts before = counts(f);
    // With no import in the database the result is an empty optional and not an error;
    // undoLastEbirdImport() in the same state throws, as checked further down.
    QVERIFY(!lastEbirdImport(f.db()));
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    const std::optional<ImportRecord> last = lastEbirdImport(f.db());
    QVERIFY(last);
    QCOMPARE(last->fileName, QStringLiteral("ebird_export_fixture_jimchurches.csv"));
    QCOMPARE(last->sightings, 142);

    // A sighting of the user's own at a site the import added keeps that site.
    f.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Site) VALUES (1, '2026-04-01', 'Lake Richmond')"));
    const UndoResult undone = undoLastEbirdImport(f.db());
    QCOMPARE(undone.sightings, 142);
    // Of the 29 added entries just the site stays. The user's sighting names no county, state or
    // country, so nothing holds those of Lake Richmond.
    QCOMPARE(undone.entries, 14 + 7 + 6 + 2 - 1);
    // Starts from the counts before the import and adds the two things that may differ. The
    // observations, checklists and imports must therefore be back at their old numbers.
    Counts expected = before;
    expected.sightings += 1;
    expected.sites += 1;
    QCOMPARE(counts(f), expected);
    QCOMPARE(f.column(QStringLiteral("SELECT Site FROM Sites WHERE Site = 'Lake Richmond'")), QStringList{QStringLiteral("Lake Richmond")});
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdRecords")), 0);
    QVERIFY(!lastEbirdImport(f.db()));
    // A second undo has nothing left to take back and says so, instead of reporting an undo of 0
    // sightings.
    QVERIFY_THROWS_EXCEPTION(ExchangeError, undoLastEbirdImport(f.db()));

    // Undone means never imported: the next import brings every row back.
    QCOMPARE(plan(f.db(), ebirdFixture()).sightings.size(), 142);
}

// The sighting window can give a sighting another Sighting_ID: its eBird values and its
// import key go with it.
void TestEbirdImport::changedSightingKeepsItsImport()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    const Counts before = counts(f);
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    const QString details = QStringLiteral("SELECT SubmissionID || '|' || ScientificName || '|' || Count || '|' || Location "
                                           "FROM EbirdRecords WHERE Sighting_ID = ?1");
    // The imported sighting with the lowest number is taken as the one to move; any imported one
    // would do.
    const int old = f.count(QStringLiteral("SELECT MIN(Sighting_ID) FROM EbirdRecords"));
    const QString stored = f.scalar(details, {old}).toString();
    // An empty text would make the comparison after the move pass with nothing stored.
    QVERIFY(!stored.isEmpty());
    // A number above the highest in use, so the UPDATE cannot run into another sighting.
    const int moved = f.count(QStringLiteral("SELECT MAX(Sighting_ID) + 100 FROM Sightings"));
    f.exec(QStringLiteral("UPDATE Sightings SET Sighting_ID = ?1 WHERE Sighting_ID = ?2"), {moved, old});
    QCOMPARE(f.scalar(details, {moved}).toString(), stored);
    // With the next line this shows that the key was moved and not copied: one under the new
    // number, none left under the old one.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdKeys WHERE Sighting_ID = ?1"), {moved}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdKeys WHERE Sighting_ID = ?1"), {old}), 0);

    // The same download again adds nothing.
    const ImportPlan again = plan(f.db(), ebirdFixture());
    QCOMPARE(again.sightings.size(), 0);
    QCOMPARE(again.alreadyImported, 142);

    // Undo takes the moved sighting away, and leaves the user's own that took its old key.
    f.exec(QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date) VALUES (?1, 1, '2026-04-01')"), {old});
    // Undo finds its sightings through the import keys, so the moved one is among the 142. The
    // user's new sighting has a number that once belonged to the import but no key, and stays.
    QCOMPARE(undoLastEbirdImport(f.db()).sightings, 142);
    Counts expected = before;
    expected.sightings += 1;
    QCOMPARE(counts(f), expected);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Sighting_ID = ?1"), {old}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Sighting_ID = ?1"), {moved}), 0);
}

// A checklist stays while a sighting shows it; the last one deleted takes it away, and the
// deleted sightings' keys, still kept, name no checklist that a later import could reuse.
void TestEbirdImport::deletedSightingsLeaveNoChecklist()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    // The tests below compare against this number, so they hold whatever the number of checklists
    // in the fixture.
    const int checklists = f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists"));
    // Picks the checklist with the most sightings; the lower Checklist_ID settles a tie, so each
    // run takes the same one.
    const int biggest = f.count(QStringLiteral("SELECT Checklist_ID FROM EbirdObservations GROUP BY Checklist_ID "
                                               "ORDER BY COUNT(*) DESC, Checklist_ID LIMIT 1"));
    const QStringList sightings = f.column(QStringLiteral("SELECT Sighting_ID FROM EbirdObservations WHERE Checklist_ID = ?1 "
                                                          "ORDER BY Sighting_ID"), {biggest});
    // With three or more, the first delete below removes several sightings at once and still
    // leaves one that holds the checklist.
    QVERIFY(sightings.size() >= 3);
    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("upload.csv"));
    // The export also covers sightings that are not from eBird, so the number is measured here and
    // the later export is compared with it instead of with 142.
    const int exported = exportEbirdRecords(f.db(), upload).written;
    const QString place = f.scalar(QStringLiteral("SELECT Location FROM EbirdChecklists WHERE Checklist_ID = ?1"), {biggest}).toString();

    f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID IN (SELECT Sighting_ID FROM EbirdObservations "
                          "WHERE Checklist_ID = ?1 AND Sighting_ID <> ?2)"), {biggest, sightings.last()});
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists")), checklists);
    // Reads the place through the remaining sighting, which shows that it still reaches its
    // checklist and not just that the checklist row exists.
    QCOMPARE(f.scalar(QStringLiteral("SELECT Location FROM EbirdRecords WHERE Sighting_ID = ?1"), {sightings.last()}).toString(), place);

    f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = ?1"), {sightings.last()});
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists")), checklists - 1);
    // The keys of the deleted sightings are still in EbirdObservations, as the next plan shows by
    // counting 142, but they have let go of their Checklist_ID. Otherwise a new checklist given
    // the same number would seem to own them.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdObservations WHERE Checklist_ID = ?1"), {biggest}), 0);
    // Looks at the whole table, not just at the checklist deleted from: each one left must have an
    // observation with a sighting that EbirdRecords shows.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists c WHERE NOT EXISTS (SELECT 1 FROM EbirdRecords r "
                                    "JOIN EbirdObservations o USING (Sighting_ID) WHERE o.Checklist_ID = c.Checklist_ID)")), 0);

    // The deleted stay deleted, the rest export with their checklists and undo takes them all.
    QCOMPARE(plan(f.db(), ebirdFixture()).alreadyImported, 142);
    QCOMPARE(exportEbirdRecords(f.db(), upload).written, exported - int(sightings.size()));
    // Undo reports the sightings it removed, so those the user deleted before are not in its
    // number.
    QCOMPARE(undoLastEbirdImport(f.db()).sightings, 142 - int(sightings.size()));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists")), 0);
    // The observation rows kept as keys for deleted sightings go as well; any left would keep
    // their rows from being imported again.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdObservations")), 0);
}

// A file whose deletes left checklists behind loses them when it is upgraded.
void TestEbirdImport::upgradeRemovesOrphanChecklists()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    const int checklists = f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists"));
    f.exec(QStringLiteral("DROP TRIGGER SightingsDeleteEbird"));
    f.exec(QStringLiteral("DROP INDEX EbirdObservationsByChecklist"));
    // This trigger clears the sighting and the count but leaves Checklist_ID alone and never
    // touches EbirdChecklists, so a checklist whose sightings are all gone remains.
    f.exec(QStringLiteral("CREATE TRIGGER SightingsDeleteEbird AFTER DELETE ON Sightings BEGIN "
                          "UPDATE EbirdObservations SET Sighting_ID = NULL, Count = NULL WHERE Sighting_ID = old.Sighting_ID; END"));
    // The upgrade goes by this number: without it the file would pass as current and its leftover
    // checklist would stay.
    f.exec(QStringLiteral("PRAGMA user_version = 9"));
    // Deletes all sightings of one checklist, so exactly one is orphaned and the upgrade has to
    // remove one, no more.
    f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID IN (SELECT Sighting_ID FROM EbirdObservations "
                          "WHERE Checklist_ID = (SELECT MIN(Checklist_ID) FROM EbirdChecklists))"));
    // Taken after the delete and before the upgrade, to show that removing the orphan changes
    // nothing for the sightings that are left.
    const QStringList records = everyRecord(f);

    Schema::upgrade(f.db());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdChecklists")), checklists - 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdObservations WHERE Sighting_ID IS NULL AND Checklist_ID IS NOT NULL")), 0);
    QCOMPARE(everyRecord(f), records);
}

// Exports from one database and imports into an empty one, then compares the sightings as text.
// The list taken from the first is declared outside the block because that database is gone when
// the second is opened.
void TestEbirdImport::roundTripThroughExport()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("upload.csv"));
    QStringList exported;
    {
        TestAppFolder f;
        prepareEbirdDatabase(f.db());
        // The user's own robin is bird 9; this entry gives it the scientific name the export
        // needs. The second database gets the same entry, so that the Bird_IDs in the compared
        // texts agree.
        f.exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, ClementsName) VALUES (9, 'Turdus migratorius', 'American Robin')"));
        runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
        // Leaves one of the user's own sightings, number 1, next to the 142 imported ones, which
        // explains the 143 written below.
        f.exec(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID <= 14 AND Sighting_ID <> 1"));
        // eBird takes no sighting without a date: it is left out and counted.
        f.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Site, Country) VALUES (9, NULL, 'Backyard', 'USA')"));
        const EbirdExport written = exportEbirdRecords(f.db(), out);
        QCOMPARE(written.written, 143);
        QCOMPARE(written.undated, 1);
        // Sorted by the whole text, because the two databases number their sightings differently.
        // The undated sighting is left out, as it never reaches the file.
        exported = f.column(QStringLiteral("SELECT Bird_ID || '|' || Date || '|' || Site || '|' || State || '|' || Country || '|' || Note "
                                           "FROM Sightings WHERE Date IS NOT NULL ORDER BY 1"));
    }
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Sorvi's own sighting is an incidental one; the oldest eBird row keeps its values.
    QCOMPARE(lines[0], QByteArray("American Robin,Turdus,migratorius,X,first robin,Prospect Park,,,04/02/1995,,NY,US,incidental,1,,N,,,"));
    // The first line of the file is already a sighting, so there is no header. The date goes out
    // as month/day/year, and the region code is split into ACT and AU.
    QCOMPARE(lines[1], QByteArray("Eastern Spinebill,Acanthorhynchus,tenuirostris,X,,Australian National Botanic Gardens,"
                                  "-35.2780499,149.1101575,01/16/2022,,ACT,AU,incidental,1,,N,,,"));
    // Looked up anywhere in the file, as its position does not matter here. The form stays in the
    // species field, so the name can be read back as Columba livia, and the site is quoted because
    // it contains a comma.
    QVERIFY(lines.contains(QByteArray("Rock Dove (Feral Pigeon),Columba,livia (Feral Pigeon),7,,\"Keliki ( -8.428716, 115.258034 )\","
                                      "-8.428716,115.258034,12/08/2022,06:05 AM,NU,ID,traveling,1,131,Y,0.796598,,")));

    TestAppFolder empty(TestAppFolder::Data::Empty);
    prepareEbirdDatabase(empty.db());
    // The empty database knows no robin, so the row of bird 9 would not be matched without this
    // entry and the one after it.
    empty.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (9, 'American Robin', 90)"));
    empty.exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, ClementsName) VALUES (9, 'Turdus migratorius', 'American Robin')"));
    const ImportPlan back = plan(empty.db(), out);
    // The form must be recognised from the rows themselves, since the file has no line of column
    // names.
    QCOMPARE(back.file.form, EbirdForm::RecordFormat);
    QCOMPARE(back.sightings.size(), 143);
    // The rows of this format carry no submission ID, yet after this import a second reading of
    // the file counts all 143 as already imported.
    runEbirdImport(empty.db(), back);
    QCOMPARE(empty.column(QStringLiteral("SELECT Bird_ID || '|' || Date || '|' || Site || '|' || State || '|' || Country || '|' || Note "
                                         "FROM Sightings ORDER BY 1")),
             exported);
    // The upload file read twice is still one import.
    QCOMPARE(plan(empty.db(), out).alreadyImported, 143);
}

// An imported sighting the user changed since goes out as Sorvi now has it: eBird's name,
// codes and coordinates only while they still describe it.
void TestEbirdImport::exportWritesTheUsersChanges_data()
{
    // Each change is the part of an UPDATE after SET, applied to one imported sighting; the line
    // is all that the export must then write for it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("line");
    const QByteArray place = "Jerrabomberra Wetlands Nature Reserve,-35.3145649,149.1622353";
    const QByteArray rest = ",incidental,1,,N,,,";
    QTest::newRow("unchanged") << QString()
                               << "Australian Pelican,Pelecanus,conspicillatus,X,," + place + ",01/17/2022,,ACT,AU" + rest;
    // The name eBird gave belongs to the old bird and is dropped, while the place has not changed
    // and keeps its coordinates.
    QTest::newRow("another bird")
        << "Bird_ID = (SELECT Bird_ID FROM Taxa WHERE ScientificName = 'Turdus migratorius')"
        << "American Robin,Turdus,migratorius,X,," + place + ",01/17/2022,,ACT,AU" + rest;
    // The code is worked out again from the new state's name: NSW in place of the stored ACT.
    QTest::newRow("another state") << "State = 'New South Wales'"
                                   << "Australian Pelican,Pelecanus,conspicillatus,X,," + place + ",01/17/2022,,NSW,AU" + rest;
    QTest::newRow("another country") << "State = 'New York', Country = 'USA'"
                                     << "Australian Pelican,Pelecanus,conspicillatus,X,," + place + ",01/17/2022,,NY,US" + rest;
    // The stored coordinates describe the old site, so both fields go out empty rather than
    // pointing to the wrong place.
    QTest::newRow("another site") << "Site = 'Lake Burley Griffin'"
                                  << "Australian Pelican,Pelecanus,conspicillatus,X,,Lake Burley Griffin,,,01/17/2022,,ACT,AU" + rest;
    // Case does not make it another site: the coordinates stay, but the name is written as the
    // user now has it.
    QTest::newRow("the site in capitals") << "Site = upper(Site)"
                                          << "Australian Pelican,Pelecanus,conspicillatus,X,,JERRABOMBERRA WETLANDS NATURE "
                                             "RESERVE,-35.3145649,149.1622353,01/17/2022,,ACT,AU" + rest;
}

void TestEbirdImport::exportWritesTheUsersChanges()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, line);
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    // One query serves twice: its text selects the row to change, and the query itself limits the
    // export to it. It goes by the submission ID, which a change of bird or place does not alter,
    // so it still finds the sighting afterwards.
    const SqlQuery pelican(QStringLiteral("SELECT Sighting_ID FROM EbirdRecords WHERE SubmissionID = 'S100910322'"));
    // The unchanged case has no text for SET, and an UPDATE without it would be a syntax error.
    if (!change.isEmpty())
        f.exec(QStringLiteral("UPDATE Sightings SET %1 WHERE Sighting_ID IN (%2)").arg(change, pelican.text));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("upload.csv"));
    QCOMPARE(exportEbirdRecords(f.db(), out, pelican).written, 1);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares the whole file, so a header, a second row or a missing line break at the end would
    // fail too.
    QCOMPARE(file.readAll(), line + '\n');
}

// A disk that fills while the export writes (a file-size limit stands in for it): the
// message says why, and no file or piece of one is left.
void TestEbirdImport::exportToAFullDisk()
{
    TestAppFolder f;
    prepareEbirdDatabase(f.db());
    runEbirdImport(f.db(), plan(f.db(), ebirdFixture()));
    QTemporaryDir dir;
    QString message;
    {
        // The limit is far below the size of an export of more than 142 lines, so the write fails
        // partway. It must end with this block: the checks after it, and any later test that
        // writes a file, need it lifted.
        const FileSizeLimit fullDisk(4096);
        QVERIFY(fullDisk.isSet());
        // If nothing is thrown, the message stays empty and the comparison below fails, so the
        // catch needs no counterpart.
        try {
            exportEbirdRecords(f.db(), dir.filePath(QStringLiteral("upload.csv")));
        } catch (const ExchangeError& e) {
            message = e.message();
        }
    }
    // EFBIG is the system's error for a file over the size limit; its text is taken from
    // strerror() because it differs between systems.
    QCOMPARE(message, QStringLiteral("upload.csv: the file cannot be written (%1).").arg(QString::fromLocal8Bit(strerror(EFBIG))));
    // Hidden files are listed as well, so a temporary file whose name starts with a dot would also
    // be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestEbirdImport::badFiles_data()
{
    const QByteArray header = "Submission ID,Common Name,Scientific Name,Taxonomic Order,Count,State/Province,County,Location ID,"
                              "Location,Latitude,Longitude,Date,Time,Protocol\n";
    const QByteArray good = "S1,Blue Jay,Cyanocitta cristata,1,2,US-NY,Kings,L1,Prospect Park,40.6,-73.9,2020-05-01,08:00 AM,Incidental\n";
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not eBird") << QByteArray("Name,Date,Place\nBlue Jay,2020-05-01,Park\n")
                               << "bad.csv, line 1: this is not an eBird download: its first line names no "
                                  "\"Submission ID\" or \"Scientific Name\" column.";
    QTest::newRow("no Date column") << QByteArray("Submission ID,Common Name,Scientific Name,Count,State/Province,County,Location\n")
                                    << "bad.csv, line 1: the column \"Date\" is missing.";
    // 2023-02-30 has the right shape but is no day of the calendar, so checking the pattern alone
    // would let it through. Date is the 12th of the 14 columns, counted from 1.
    QTest::newRow("impossible date") << header + good + "S2,Blue Jay,Cyanocitta cristata,1,2,US-NY,Kings,L1,Prospect Park,40.6,"
                                                        "-73.9,2023-02-30,08:00 AM,Incidental\n"
                                     << "bad.csv, line 3, column 12 (Date): \"2023-02-30\" is not a date.";
    QTest::newRow("after a quoted line break") << header + "S1,Blue Jay,Cyanocitta cristata,1,2,US-NY,Kings,L1,\"Prospect\nPark\",40.6,"
                                                           "-73.9,2020-05-01,08:00 AM,Incidental\n"
                                                           "S2,Blue Jay,Cyanocitta cristata,1,2,US-NY,Kings,L1,Prospect Park,40.6,"
                                                           "-73.9,2023-02-30,08:00 AM,Incidental\n"
                                               << "bad.csv, line 4, column 12 (Date): \"2023-02-30\" is not a date.";
    // The fields from S2 to the cut-off "Ki" are 7. The row must be refused, not filled up with
    // empty fields.
    QTest::newRow("truncated line") << header + good + "S2,Blue Jay,Cyanocitta cristata,1,2,US-NY,Ki"
                                    << "bad.csv, line 3: the line has 7 of the 14 columns; the file may be cut short.";
    QTest::newRow("open quote") << header + good + "S2,Blue Jay,Cyanocitta cristata,1,2,US-NY,Kings,L1,\"Prospect"
                                << "bad.csv, line 3: a quoted field is not closed; the file may be cut short.";
    // The byte FF never occurs in UTF-8. The fault concerns the file as a whole, so the message
    // has no line number, and it comes before the missing columns are noticed.
    QTest::newRow("not text") << QByteArray("Submission ID,Common Name\n\xff\xfe\x00\x01") << "bad.csv: the file is not UTF-8 text.";
}

// Runs without prepareEbirdDatabase(): each of these files is refused while it is being read,
// before its birds would be looked up in the lists.
void TestEbirdImport::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TestAppFolder f;
    const Counts before = counts(f);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.csv"));
    writeFile(path, bytes);
    try {
        plan(f.db(), path);
        // Reached when no exception came; without it a file accepted by mistake would pass the
        // test.
        QFAIL("the file was read");
    } catch (const ExchangeError& e) {
        // The whole message is compared. It names the file without its folder, so the temporary
        // path does not get into the expected text.
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(counts(f), before);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEbirdImport)
#include "tst_ebirdimport.moc"

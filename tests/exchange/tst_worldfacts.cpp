// An older file's empty world-list tables filled from the build's starter database: birds
// matched by name, region codes as the starter has them, and nothing touched that holds rows.
#include "ebirdtesting.h"

#include "exchange/ebirdfile.h"
#include "exchange/ebirdimport.h"
#include "exchange/worldfacts.h"

#include "common/appstate.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString starter()
{
    return qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/Starter.mdb");
}

QString scientificName(const TestAppFolder& f, const QString& bird)
{
    return f.scalar(QStringLiteral("SELECT t.ScientificName FROM Taxa t JOIN RegionData r ON r.Bird_ID = t.Bird_ID "
                                   "WHERE r.Name = ?1"),
                    {bird})
        .toString();
}

// The fixture's records as a Sorvi of the first schema wrote them, brought up to date:
// its world-list tables are there but empty.
// The folder's connection is to the new file.
void replaceWithOlderFile(const TestAppFolder& f)
{
    f.db().close();
    QFile::remove(f.databasePath());
    buildOlderTestDatabase(f.databasePath(), 1);
    appState().appDatabase = Database::open(f.databasePath());
}

void makeUpgradedFile(const TestAppFolder& f)
{
    replaceWithOlderFile(f);
    Schema::upgrade(f.db());
}

} // namespace

class TestWorldFacts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(starter()), qPrintable(starter())); }
    void fillsAnUpgradedFile();
    void leavesAlone_data();
    void leavesAlone();
};

void TestWorldFacts::fillsAnUpgradedFile()
{
    TestAppFolder f;
    makeUpgradedFile(f);
    // The world's birds as an older file held them: names only.
    addWorldBirds(f.db());
    f.exec(QStringLiteral("DELETE FROM Taxa"));
    f.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (50, 'My garden pigeon', 5000)"));
    // Before: birds found by English name only, regions by no code.
    EbirdFile file = readEbirdFile(ebirdFixture());
    const ImportPlan before = planEbirdImport(f.db(), file);
    QVERIFY(!before.unnamedCodes.isEmpty());

    QVERIFY(fillWorldFacts(f.db(), starter()));
    QCOMPARE(scientificName(f, QStringLiteral("Common Loon")), QStringLiteral("Gavia immer"));
    QCOMPARE(scientificName(f, QStringLiteral("Rüppell's Vulture")), QStringLiteral("Gyps rueppelli"));
    QVERIFY(scientificName(f, QStringLiteral("My garden pigeon")).isEmpty());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Taxa")),
             f.count(QStringLiteral("SELECT COUNT(*) FROM RegionData")) - 1);
    const QString kiwiStatus = QStringLiteral("SELECT t.Status FROM TaxaStatus t JOIN RegionData r ON r.Bird_ID = t.Bird_ID "
                                             "WHERE r.Name = 'North Island Brown Kiwi' AND t.RegionCode = 'NZL'");
    const auto source = Database::openReader(starter());
    Statement sourceStatus(*source, kiwiStatus);
    QVERIFY(sourceStatus.next());
    QVERIFY(sourceStatus.value(0).toString().startsWith(QStringLiteral("Endemic")));
    QCOMPARE(f.scalar(kiwiStatus), sourceStatus.value(0));
    QCOMPARE(f.scalar(QStringLiteral("SELECT Name FROM IsoRegions WHERE Code = 'US-NY'")).toString(),
             QStringLiteral("New York"));
    const ImportPlan after = planEbirdImport(f.db(), std::move(file));
    QVERIFY(after.unnamedCodes.isEmpty());
    QVERIFY(after.sightings.size() > before.sightings.size());
    QVERIFY(after.unmatchedRows() < before.unmatchedRows());

    // Once filled, a later open has nothing to do.
    QVERIFY(!fillWorldFacts(f.db(), starter()));
    // The starter is detached again.
    QVERIFY_THROWS_EXCEPTION(SorviError, f.exec(QStringLiteral("SELECT * FROM starter.Taxa")));
}

void TestWorldFacts::leavesAlone_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no starter") << "no starter";
    QTest::newRow("starter missing") << "starter missing";
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("older schema") << "older schema";
    QTest::newRow("facts present") << "facts present";
}

// Nothing written, and facts already there unchanged.
void TestWorldFacts::leavesAlone()
{
    QFETCH(QString, situation);
    TestAppFolder f;
    QString from = starter();
    if (situation == QLatin1String("older schema")) {
        replaceWithOlderFile(f);
    } else if (situation == QLatin1String("facts present")) {
        makeUpgradedFile(f);
        f.exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName) VALUES (1, 'Gavia adamsii')"));
        f.exec(QStringLiteral("INSERT INTO IsoRegions (Code, Name, Kind) VALUES ('US', 'America', 'country')"));
    } else {
        makeUpgradedFile(f);
    }
    if (situation == QLatin1String("no starter"))
        from.clear();
    if (situation == QLatin1String("starter missing"))
        from += QStringLiteral(".gone");
    if (situation == QLatin1String("read-only")) {
        f.reopenReadOnly();
    }
    Database* db = &f.db();

    QVERIFY(!fillWorldFacts(*db, from));
    if (db->hasTable(QStringLiteral("Taxa"))) {
        Statement rows(*db, QStringLiteral("SELECT (SELECT group_concat(ScientificName) FROM Taxa), "
                                           "(SELECT group_concat(Name) FROM IsoRegions)"));
        QVERIFY(rows.next());
        const bool present = situation == QLatin1String("facts present");
        QCOMPARE(rows.value(0).toString(), present ? QStringLiteral("Gavia adamsii") : QString());
        QCOMPARE(rows.value(1).toString(), present ? QStringLiteral("America") : QString());
    }
}

QTEST_GUILESS_MAIN(TestWorldFacts)
#include "tst_worldfacts.moc"

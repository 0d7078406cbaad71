// sorvi-mkdb as the build runs it: the starter data it writes from the repository's data/
// folder alone, that it never replaces an existing file, and what it makes without it.
#include "exchange/csvtable.h"
#include "data/database.h"
#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The fact files in the source tree, not the shared folder beside it.
QString dataDir()
{
    // The test must pass with the repository alone, so the path is built from the source tree.
    return env("SORVI_SOURCE_DIR") + QStringLiteral("/data");
}

// Read-only access to a built file, straight through SQLite.
class Reader {
public:
    // Opening without the create flag makes a missing file end the run here, where a plain
    // sqlite3_open could make an empty database and move the failure to some later query.
    explicit Reader(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Reader() { sqlite3_close(m_db); }

    // Column 0 of every row as text; one bound text parameter at most.
    QStringList column(const char* sql, const QString& param = QString()) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        const QByteArray p = param.toUtf8();
        // Tests for null, not for empty, so a caller can still bind an empty text. SQL without a
        // placeholder leaves param at its default.
        if (!param.isNull())
            sqlite3_bind_text(stmt, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        QStringList out;
        // A NULL column comes back as a null QString, which compares equal to an empty one. A
        // query that has to tell NULL from '' must do so in its SQL, as taxa() does with COALESCE.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        return out;
    }
    int count(const char* sql, const QString& param = QString()) const
    {
        // No row at all counts as 0, since value(0) of an empty list is an empty string.
        return column(sql, param).value(0).toInt();
    }
private:
    sqlite3* m_db = nullptr;
};

} // namespace

// initTestCase() builds one database that the data tests only read. The last three tests run
// sorvi-mkdb again, each in a temporary folder of its own, so they can leave files or failures
// behind without touching the shared one.
class TestStarterDb : public QObject {
    Q_OBJECT

private:
    // Runs sorvi-mkdb; returns its exit code, its messages in output.
    int runMkdb(const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        // Both streams arrive in one text, so a test can look for a message without knowing which
        // stream carries it.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(env("SORVI_BIN_DIR") + QStringLiteral("/sorvi-mkdb"), args);
        // The result is -1 when the tool cannot start, crashes or runs past two minutes. Without a
        // finished process, output keeps what the caller had in it.
        if (!p.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The starter database, built once from data/ for the tests that read it.
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the file is closed before its folder is
    // removed.
    std::unique_ptr<Reader> m_db;

private slots:
    void initTestCase();
    void csvFields_data();
    void csvFields();
    void starterData();
    void checklistBirds_data();
    void checklistBirds();
    void taxa_data();
    void taxa();
    void countryNames_data();
    void countryNames();
    void isoRegions_data();
    void isoRegions();
    void ifAbsentLeavesExistingFile();
    void withoutStarterFolder();
    void failedBuildLeavesNoFile();
};

void TestStarterDb::initTestCase()
{
    const QString path = m_dir.filePath(QStringLiteral("Master.mdb"));
    QString output;
    // A failure here makes Qt Test skip the other tests, so they can use m_db without checking it
    // for null.
    QCOMPARE(runMkdb({QStringLiteral("--starter"), dataDir(), path}, &output), 0);
    // A run that finds no starter data still exits with 0 and only says "empty bird list", as
    // withoutStarterFolder() shows, so the exit status alone would not prove that the birds went
    // in.
    QVERIFY2(!output.contains(QStringLiteral("empty")), qPrintable(output));
    m_db = std::make_unique<Reader>(path);
}

void TestStarterDb::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("row");   // the one data row
    QTest::newRow("plain") << "a,b,c\n1,2,3\n" << QStringList{"1", "2", "3"};
    // The text ends without a line break, and the last row must count all the same.
    QTest::newRow("comma in quotes") << "a,b\n\"x, y\",z" << QStringList{"x, y", "z"};
    // Inside quotes "" stands for one quote, so the first field reads say "hi". The comma before
    // the line end opens a second field, which is empty.
    QTest::newRow("doubled quote") << "a,b\n\"say \"\"hi\"\"\",\n" << QStringList{"say \"hi\"", ""};
    QTest::newRow("line break in quotes") << "a,b\r\n\"one\r\ntwo\",3\r\n" << QStringList{"one\ntwo", "3"};   // line ends inside a field read as LF
    // Two commas make three empty fields. This is a data row, unlike the truly blank line in the
    // next case, which is skipped.
    QTest::newRow("empty fields") << "a,b,c\n,,\n" << QStringList{"", "", ""};
    QTest::newRow("bom, utf-8, blank line")
        << QString(QChar(0xFEFF)) + QStringLiteral("a,b\n\nR\u00fcppell's,M\u0101ori\n")
        << QStringList{QStringLiteral("R\u00fcppell's"), QStringLiteral("M\u0101ori")};
}

void TestStarterDb::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, row);
    const CsvTable table = CsvTable::parse(text);
    // Every case names its first column a, so a byte order mark left on the text would show up
    // here as part of the header.
    QCOMPARE(table.header().constFirst(), QStringLiteral("a"));
    QCOMPARE(table.rows().size(), 1);
    QCOMPARE(table.rows().constFirst(), row);
}

// Checks the shared database against fixed totals. They are those of the lists in data/, so an
// edition of a list with other birds or regions needs new numbers here as well.
void TestStarterDb::starterData()
{
    const Reader& db = *m_db;
    // Every species, keyed 1..n in checklist order, each with its world-list facts.
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData"), 11131);
    // With 11131 rows and a key that does not repeat, a lowest key of 1 and a highest of 11131
    // leave no room for a gap.
    QCOMPARE(db.count("SELECT MIN(Bird_ID) FROM RegionData"), 1);
    QCOMPARE(db.count("SELECT MAX(Bird_ID) FROM RegionData"), 11131);
    // LAG fetches the SortOrder of the bird with the key before, and a row counts when its own is
    // not greater. Orders of 10, 20, 20 would count the third row, as 20 <= 20. The first bird has
    // a NULL prev, which makes the comparison NULL and leaves it out.
    QCOMPARE(db.count("SELECT COUNT(*) FROM (SELECT SortOrder, LAG(SortOrder) OVER (ORDER BY Bird_ID) AS prev "
                      "FROM RegionData) WHERE SortOrder <= prev"), 0);
    QCOMPARE(db.column("SELECT Name FROM RegionData WHERE Bird_ID = 2"), QStringList{"Common Ostrich"});
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE Mark <> '' OR NAM <> ''"), 0);
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData r JOIN Taxa t USING (Bird_ID)"), 11131);
    // AviList flags 203 birds; the 8 of them "in the Wild" (extinct there, or reintroduced)
    // are not extinct.
    QCOMPARE(db.count("SELECT COUNT(*) FROM Taxa WHERE Extinct = 1"), 195);
    // A bird that Clements does not have holds NULL there. The next check makes sure that no such
    // gap is stored as empty text, which this count would miss.
    QCOMPARE(db.count("SELECT COUNT(*) FROM Taxa WHERE ClementsName IS NULL"), 105);
    QCOMPARE(db.count("SELECT COUNT(*) FROM Taxa WHERE ClementsName = '' OR SpeciesCode = ''"), 0);

    // The checklists hold the birds still to be seen there: NZ's 369 species known to
    // AviList less 15 extinct and 5 introduced but not established; Peru's 1,887 less
    // 23 unconfirmed. Every listed bird keeps its status.
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE NZL = 'T'"), 349);
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE PER = 'T'"), 1864);
    // A checklist column holds either 'T' or an empty text; the reason a bird is left off is kept
    // in TaxaStatus alone.
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE NZL NOT IN ('', 'T') OR PER NOT IN ('', 'T')"), 0);
    QCOMPARE(db.count("SELECT COUNT(*) FROM TaxaStatus WHERE RegionCode = 'NZL'"), 369);
    QCOMPARE(db.count("SELECT COUNT(*) FROM TaxaStatus WHERE RegionCode = 'PER'"), 1887);
    // The totals above would still fit if the wrong birds had been left off. This joins each mark
    // with its status and finds any extinct, not established or unconfirmed bird that is still
    // marked for that region.
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData r JOIN TaxaStatus s USING (Bird_ID) WHERE "
                      "(s.RegionCode = 'NZL' AND r.NZL = 'T' AND (s.Status LIKE '%Extinct%' OR "
                      "s.Status LIKE '%not established%')) OR "
                      "(s.RegionCode = 'PER' AND r.PER = 'T' AND s.Status = 'No confirmado')"), 0);

    // Countries: exact names for the USA/Canada region and the coded rows.
    QCOMPARE(db.column("SELECT countryID FROM Countries WHERE Country = ?1 COLLATE BINARY", "USA"), QStringList{"XXX"});
    // COLLATE BINARY asks for the exact spelling, upper and lower case included. The code XXX
    // stands on countries that have no checklist column of their own.
    QCOMPARE(db.column("SELECT countryID FROM Countries WHERE Country = ?1 COLLATE BINARY", "Canada"), QStringList{"XXX"});
    // The order is that of the codes, not of the names: NAM, NZL, PER give US/Canada, New Zealand,
    // Peru.
    QCOMPARE(db.column("SELECT Country FROM Countries WHERE countryID <> 'XXX' ORDER BY countryID COLLATE BINARY"),
             (QStringList{"US/Canada", "New Zealand", "Peru"}));
    // The 249 ISO countries checked further down plus the US/Canada row, which is a region and has
    // no ISO code.
    QCOMPARE(db.count("SELECT COUNT(*) FROM Countries"), 250);
    // No inverted or bracketed ISO form is left.
    QCOMPARE(db.column("SELECT Country FROM Countries WHERE Country LIKE '%, %' OR Country LIKE '%(%' "
                       "OR Country LIKE '% of' OR Country LIKE '% of the'"),
             (QStringList{"Bonaire, Sint Eustatius and Saba", "Cocos (Keeling) Islands",
                          "Saint Helena, Ascension and Tristan da Cunha"}));

    // 50 states + DC and 10 provinces + 3 territories; US outlying areas are countries.
    QCOMPARE(db.count("SELECT COUNT(*) FROM States"), 64);
    QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateCode <> 'XX'"), 0);
    for (const char* name : {"District of Columbia", "Hawaii", "Quebec", "Yukon", "Nunavut"})
        QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateName = ?1", QString::fromLatin1(name)), 1);
    QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateName IN ('Puerto Rico', 'Guam')"), 0);
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    QCOMPARE(db.count("SELECT (SELECT COUNT(*) FROM Counties) + (SELECT COUNT(*) FROM Sites) + "
                      "(SELECT COUNT(*) FROM Sightings)"), 0);

    // Every country and every state or province has its code under the very same name.
    QCOMPARE(db.count("SELECT COUNT(*) FROM Countries WHERE Country <> 'US/Canada' AND Country NOT IN "
                      "(SELECT Name COLLATE BINARY FROM IsoRegions WHERE Kind = 'country')"), 0);
    QCOMPARE(db.count("SELECT COUNT(*) FROM IsoRegions WHERE Kind = 'country'"), 249);
    // Only US- and CA- codes are searched, so a state cannot pass because a subdivision of some
    // other country has the same name.
    QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateName NOT IN (SELECT Name COLLATE BINARY FROM "
                      "IsoRegions WHERE Kind = 'subdivision' AND (Code LIKE 'US-%' OR Code LIKE 'CA-%'))"), 0);

    // Sorvi itself opens the file and accepts every region code as a checklist column.
    const auto sorviDb = Database::open(m_dir.filePath(QStringLiteral("Master.mdb")));
    // These codes double as column names of RegionData. SQL cannot bind a column name as a
    // parameter, so the program has to accept each of them by name before it can use it in a
    // query.
    for (const QString& code : db.column("SELECT countryID FROM Countries WHERE countryID <> 'XXX'"))
        QVERIFY(!sorviDb->checkedColumn(QStringLiteral("RegionData"), code).isEmpty());
    sorviDb->close();
}

void TestStarterDb::checklistBirds_data()
{
    QTest::addColumn<QString>("scientificName");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("mark");     // the checklist column
    QTest::addColumn<QString>("status");   // TaxaStatus, as the source gives it
    QTest::newRow("NZ endemic") << "Nestor notabilis" << "NZL" << "T" << "Endemic; Nationally Endangered";
    // The last case takes the same species for Peru, where it is unconfirmed. Together they show
    // that mark and status are kept for each region apart: marked for NZL, not marked for PER.
    QTest::newRow("NZ vagrant, unconfirmed in Peru") << "Calidris pugnax" << "NZL" << "T" << "Native; Vagrant";
    QTest::newRow("NZ extinct") << "Heteralocha acutirostris" << "NZL" << "" << "Endemic; Extinct";
    // An empty mark still comes with a status, since a bird left off the checklist keeps its
    // TaxaStatus row.
    QTest::newRow("NZ not established") << "Cairina moschata" << "NZL" << "" << "Introduced, not established";
    QTest::newRow("Peru endemic") << "Aulacorhynchus huallagae" << "PER" << "T" << QStringLiteral("End\u00e9mico");
    QTest::newRow("Peru vagrant") << "Spatula clypeata" << "PER" << "T" << "Divagante";
    QTest::newRow("Peru unconfirmed") << "Calidris pugnax" << "PER" << "" << "No confirmado";
}

void TestStarterDb::checklistBirds()
{
    QFETCH(QString, scientificName);
    QFETCH(QString, region);
    QFETCH(QString, mark);
    QFETCH(QString, status);
    // The bird is found by its scientific name because keys follow the checklist order and can
    // shift when the list changes. An unknown name gives an empty string, which the next line
    // reports by name.
    const QString birdId = m_db->column("SELECT Bird_ID FROM Taxa WHERE ScientificName = ?1", scientificName).value(0);
    QVERIFY2(!birdId.isEmpty(), qPrintable(scientificName));
    // The region code is a column name of this table; it comes from the case table above.
    const QByteArray markSql = "SELECT " + region.toLatin1() + " FROM RegionData WHERE Bird_ID = ?1";
    QCOMPARE(m_db->column(markSql.constData(), birdId), QStringList{mark});
    const QByteArray statusSql = "SELECT Status FROM TaxaStatus WHERE Bird_ID = ?1 AND RegionCode = '"
                                 + region.toLatin1() + "'";
    // Comparing whole lists also fails when the bird has no row for the region or more than one.
    QCOMPARE(m_db->column(statusSql.constData(), birdId), QStringList{status});
}

void TestStarterDb::taxa_data()
{
    QTest::addColumn<QString>("scientificName");
    QTest::addColumn<QString>("facts");   // name | Clements name | code | order | family | family English | Avibase | extinct
    // The first two fields differ on purpose: the name in RegionData and the Clements name come
    // from different lists, and here they disagree on more than the accent.
    QTest::newRow("non-ASCII Clements name")
        << "Gyps rueppelli"
        << QStringLiteral("R\u00fcppell's Vulture|R\u00fcppell's Griffon|ruegri1|Accipitriformes|Accipitridae|"
                          "Kites, Old World Vultures, Eagles, and Hawks|avibase-76B512B1|0");
    // Only the n and its tilde tell the two names apart, so a build that dropped accents or copied
    // one name over the other would fail here.
    QTest::newRow("names differ by a letter")
        << "Mimus macdonaldi"
        << QStringLiteral("Espanola Mockingbird|Espa\u00f1ola Mockingbird|hoomoc1|Passeriformes|Mimidae|"
                          "Mockingbirds and Thrashers|avibase-87608314|0");
    QTest::newRow("extinct") << "Heteralocha acutirostris"
                             << "Huia|Huia|huia1|Passeriformes|Callaeidae|New Zealand Wattlebirds|avibase-7C2EB5FF|1";
    // The last field is 0 where the Huia above has 1: a bird that was reintroduced does not count
    // as extinct.
    QTest::newRow("reintroduced") << "Gymnogyps californianus"
                                  << "California Condor|California Condor|calcon|Cathartiformes|Cathartidae|"
                                     "New World Vultures|avibase-24F14328|0";
    // The two NULL texts are written by the query in taxa(), not stored in the table.
    QTest::newRow("not in Clements") << "Piaya cayana"
                                     << "Common Squirrel Cuckoo|NULL|NULL|Cuculiformes|Cuculidae|Cuckoos|"
                                        "avibase-F549E115|0";
}

// Joins all facts of a bird into one text, so a single comparison covers them. In SQL, || gives
// NULL as soon as one part is NULL, so the two Clements columns go through COALESCE. Without it,
// Piaya cayana would come back as one empty text and not as "Common Squirrel
// Cuckoo|NULL|NULL|Cuculiformes|...".
void TestStarterDb::taxa()
{
    QFETCH(QString, scientificName);
    QFETCH(QString, facts);
    // Texts compare without case in SQL, so the exact UTF-8 is compared here.
    QCOMPARE(m_db->column("SELECT r.Name || '|' || COALESCE(ClementsName, 'NULL') || '|' || "
                          "COALESCE(SpeciesCode, 'NULL') || '|' || TaxonOrder || '|' || Family || '|' || "
                          "FamilyEnglish || '|' || AvibaseID || '|' || Extinct "
                          "FROM Taxa t JOIN RegionData r USING (Bird_ID) WHERE ScientificName = ?1",
                          scientificName),
             QStringList{facts});
}

void TestStarterDb::countryNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // Everyday names, where ISO has longer or inverted ones such as "Russian Federation". Pairs
    // that are easily swapped are both listed: CD and CG, VG and VI, KR and KP.
    const QList<QPair<const char*, const char*>> cases = {
        {"RU", "Russia"}, {"VN", "Vietnam"}, {"BO", "Bolivia"}, {"IR", "Iran"}, {"CD", "DR Congo"},
        {"CG", "Congo"}, {"VG", "British Virgin Islands"}, {"VI", "US Virgin Islands"},
        {"FM", "Micronesia"}, {"FK", "Falkland Islands"}, {"VA", "Vatican City"}, {"BN", "Brunei"},
        {"PS", "Palestine"}, {"KR", "South Korea"}, {"KP", "North Korea"}, {"TZ", "Tanzania"},
        {"TW", "Taiwan"}, {"LA", "Laos"}, {"US", "USA"}, {"GB", "United Kingdom"}};
    for (const auto& [code, name] : cases)
        QTest::newRow(code) << QString::fromLatin1(code) << QString::fromLatin1(name);
    // Kept out of the list above because that one is read with fromLatin1, which would garble the
    // accented letter of a UTF-8 literal.
    QTest::newRow("CI") << "CI" << QStringLiteral("C\u00f4te d'Ivoire");
}

void TestStarterDb::countryNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(m_db->column("SELECT Name FROM IsoRegions WHERE Code = ?1 AND Kind = 'country'", code), QStringList{name});
    // The name must stand in Countries exactly as in IsoRegions, and a count of 1 rules out a
    // second row for the same country.
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM Countries WHERE Country = ?1 COLLATE BINARY", name), 1);
}

void TestStarterDb::isoRegions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("US state") << "US-NY" << "New York" << "subdivision";
    QTest::newRow("Canadian province") << "CA-ON" << "Ontario" << "subdivision";
    QTest::newRow("Australian territory") << "AU-ACT" << "Australian Capital Territory" << "subdivision";
    QTest::newRow("non-ASCII name") << "PE-HUC" << QStringLiteral("Hu\u00e1nuco") << "subdivision";
    // Puerto Rico has a subdivision code here although starterData() expects it to be missing from
    // States.
    QTest::newRow("US outlying area") << "US-PR" << "Puerto Rico" << "subdivision";
    QTest::newRow("country") << "NZ" << "New Zealand" << "country";
    // Finds the row stored as US-NY, so a lookup by code must not depend on upper or lower case.
    QTest::newRow("code in lower case") << "us-ny" << "New York" << "subdivision";
}

void TestStarterDb::isoRegions()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    // Exactly one row may match. For us-ny the expected text is "New York|subdivision".
    QCOMPARE(m_db->column("SELECT Name || '|' || Kind FROM IsoRegions WHERE Code = ?1", code),
             QStringList{name + u'|' + kind});
}

void TestStarterDb::ifAbsentLeavesExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    // Plain text that is no database at all, so the run can succeed only if the tool leaves the
    // file alone and does not need to read it as one.
    const QByteArray userData("a user's database, not to be touched");
    {
        // The inner block closes the file, and so writes it out, before the tool starts.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(userData);
    }
    // An existing file is no error with --if-absent: the tool has nothing to do and exits with 0.
    QCOMPARE(runMkdb({QStringLiteral("--if-absent"), QStringLiteral("--starter"), dataDir(), path}), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), userData);
    // The folder must hold nothing else either, such as a half-built file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Master.mdb"});
}

void TestStarterDb::withoutStarterFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    QString output;
    // A missing starter folder is no failure: the tool still builds a database that can be used
    // and only reports that the bird list is empty.
    QCOMPARE(runMkdb({QStringLiteral("--if-absent"), QStringLiteral("--starter"), dir.filePath(QStringLiteral("missing")), path}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("empty bird list")), qPrintable(output));

    const Reader db(path);
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData"), 0);
    // The codes still name existing checklist columns.
    QCOMPARE(db.count("SELECT COUNT(*) FROM pragma_table_info('RegionData') WHERE name IN ('NAM', 'NZL', 'PER')"), 3);
    // The US/Canada row carries NAM here too, and the 64 states are the same number as in the full
    // build, so neither depends on the starter folder.
    QCOMPARE(db.column("SELECT countryID FROM Countries WHERE Country = 'US/Canada'"), QStringList{"NAM"});
    QCOMPARE(db.count("SELECT COUNT(*) FROM States"), 64);
}

void TestStarterDb::failedBuildLeavesNoFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    QString output;
    // Unlike a missing starter folder, a missing file of ISO codes must stop the build.
    QVERIFY(runMkdb({QStringLiteral("--iso-codes"), dir.filePath(QStringLiteral("missing")), path}, &output) != 0);
    // A tool that could not be started gives -1, which is not 0 either. The message naming the
    // path shows that it ran and failed for the expected reason.
    QVERIFY2(output.contains(QStringLiteral("missing")), qPrintable(output));
    // A partial file left at this path would count as existing for a later --if-absent run, which
    // would then leave it in place.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// No test here needs a window, so the program runs with a core application and without a display.
QTEST_GUILESS_MAIN(TestStarterDb)
#include "tst_starterdb.moc"

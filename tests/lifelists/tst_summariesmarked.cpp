// The summaries' views give the rows of the plain grouping of every sighting by region (or
// mark) and bird, whatever marks the file holds, and every summary report shows the rows it
// shows when it reads those plain groupings.

#include "lifelists/listreports.h"
#include "lifelists/marking.h"

#include "common/appstate.h"
#include "data/database.h"
#include "data/statement.h"
#include "reports/reportobject.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

Q_DECLARE_METATYPE(RegionChoice)

namespace {

// Sightings the fixture lacks: ties on a bird's first date at different places (across
// USA and Canada too), undated ones, no country, state or district ('' and NULL), a bird
// without a RegionData row (50), and a few more of the year 2001.
const QString kMoreSightings = QStringLiteral(
    "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Site, District, State, Country) VALUES "
    "(20, 5, '1997-06-01', 'Lake Shore', 'Cook', 'Illinois', 'USA'), "
    "(21, 5, '1997-06-01', 'Point Pelee', 'Essex', 'Ontario', 'Canada'), "
    "(22, 5, '1997-06-01', 'Rondeau', 'Kent', 'Ontario', 'Canada'), "
    "(23, 1, '1996-05-10', 'Jamaica Bay', 'Queens', 'New York', 'USA'), "
    "(24, 4, NULL, 'Montauk', 'Suffolk', 'New York', 'USA'), "
    "(25, 4, NULL, 'Orient', 'Suffolk', 'New York', 'USA'), "
    "(26, 8, NULL, 'Point Pelee', 'Essex', 'Ontario', 'Canada'), "
    "(27, 8, NULL, 'Rondeau', 'Kent', 'Ontario', 'Canada'), "
    "(28, 11, '2001-03-15', '', '', '', ''), "
    "(29, 11, '2001-03-15', 'Somewhere', NULL, NULL, NULL), "
    "(30, 50, '2001-05-05', 'Prospect Park', 'Kings', 'New York', 'USA'), "
    "(31, 50, '1995-01-01', 'Point Pelee', 'Essex', 'Ontario', 'Canada'), "
    "(32, 9, '2001-03-15', 'Jamaica Bay', 'Queens', 'New York', 'USA'), "
    "(33, 2, '2001-08-08', 'Rondeau', 'Kent', 'Ontario', 'Canada'), "
    "(34, 2, '2001-08-08', 'O''Hare Woods', 'Cook', 'Illinois', 'USA')");

// Marks in all three places at once: the sightings' own rows (another program's, in
// other case, other text and NULL), a country mark covering the keys up to 27, and
// marks of single sightings, some of them covered by the country mark.
const QString kMixedMarks = QStringLiteral(
    "UPDATE Sightings SET Mark = CASE Sighting_ID % 4 WHEN 0 THEN 'T' WHEN 1 THEN 't' WHEN 2 THEN 'x' ELSE NULL END "
    "WHERE Sighting_ID % 3 = 0; "
    "INSERT INTO CountryMarks (Country, Mark, LastSighting_ID) VALUES ('Canada', 'T', 27), ('USA', 't', 24); "
    "INSERT INTO SightingMarks (Sighting_ID, Mark) VALUES (1, 'T'), (5, 'x'), (20, 'T'), (23, NULL), (28, 'T'), "
    "(29, 'T'), (31, ''), (34, 'T')");

// Each summary view as the plain grouping of every sighting with its mark.
struct View {
    const char* name;
    const char* definition;
};
const View kPlainViews[] = {
    {"Summary2", "SELECT State, Sightings.Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite, "
                 "District AS FirstDistrict, Country AS FirstCountry, COUNT(*) AS Sightings "
                 "FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID "
                 "WHERE State <> '' GROUP BY State, Sightings.Bird_ID"},
    {"Summary4", "SELECT Country, Sightings.Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite, "
                 "District AS FirstDistrict, State AS FirstState, COUNT(*) AS Sightings "
                 "FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID "
                 "GROUP BY Country, Sightings.Bird_ID"},
    {"Summary5", "SELECT Mark, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite, "
                 "District AS FirstDistrict, State AS FirstState, Country AS FirstCountry, COUNT(*) AS Sightings "
                 "FROM AllSightings GROUP BY Mark, Bird_ID"},
    {"Summary6", "SELECT District, Sightings.Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite, "
                 "State AS FirstState, Country AS FirstCountry, COUNT(*) AS Sightings "
                 "FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID "
                 "WHERE District <> '' GROUP BY District, Sightings.Bird_ID"},
};

QString plainView(const QString& name)
{
    for (const View& v : kPlainViews)
        if (name == QLatin1String(v.name))
            return QString::fromLatin1(v.definition);
    return {};
}

// Every value of every row, NULL and the stored type told apart.
QStringList rowsOf(Database& db, const QString& sql, const QVariantList& params = {})
{
    QStringList rows;
    Statement read(db, sql, params);
    while (read.next()) {
        QStringList values;
        for (int i = 0; i < read.columnCount(); ++i)
            values << (read.value(i).isNull() ? QStringLiteral("NULL")
                                               : QString::fromLatin1(read.value(i).typeName()) + QLatin1Char(':')
                                                     + read.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

void applyMarks(Database& db, const QString& statements)
{
    for (const QString& part : statements.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        db.execute(part);
}

// A copy of the file whose summary views are the plain groupings.
std::shared_ptr<Database> plainCopy(const TestAppFolder& app, const QString& path)
{
    QFile::remove(path);
    if (!QFile::copy(app.databasePath(), path))
        return nullptr;
    std::shared_ptr<Database> db = Database::open(path);
    for (const View& v : kPlainViews) {
        db->execute(QStringLiteral("DROP VIEW ") + QLatin1String(v.name));
        db->execute(QStringLiteral("CREATE VIEW ") + QLatin1String(v.name) + QStringLiteral(" AS ")
                    + QLatin1String(v.definition));
    }
    return db;
}

ReportRun runSummary(const std::shared_ptr<Database>& db, const ListReport& settings)
{
    RecordingReportSink sink;
    ReportObject report;
    applyReport(report, settings);
    report.setDatabase(db);
    report.run();
    return sink.runs.value(0);
}

RegionChoice region(RegionKind kind, const QString& name = QString(), std::optional<int> year = std::nullopt)
{
    return RegionChoice{kind, name, year};
}

} // namespace

class TestSummariesMarked : public QObject {
    Q_OBJECT

private slots:
    void viewsGiveThePlainGroupings_data();
    void viewsGiveThePlainGroupings();
    void summariesShowThePlainGroupingsRows_data();
    void summariesShowThePlainGroupingsRows();
    void markedGroupsReadNoUnmarkedSighting_data();
    void markedGroupsReadNoUnmarkedSighting();
};

void TestSummariesMarked::viewsGiveThePlainGroupings_data()
{
    QTest::addColumn<QString>("marks");
    QTest::newRow("no marks") << QString();
    QTest::newRow("marks in every place") << kMixedMarks;
    QTest::newRow("a country mark only")
        << QStringLiteral("INSERT INTO CountryMarks (Country, Mark, LastSighting_ID) VALUES ('USA', 'T', 100)");
    QTest::newRow("marks of single sightings only")
        << QStringLiteral("INSERT INTO SightingMarks (Sighting_ID, Mark) SELECT Sighting_ID, 'T' FROM Sightings "
                          "WHERE Date LIKE '2001%'");
}

void TestSummariesMarked::viewsGiveThePlainGroupings()
{
    QFETCH(QString, marks);
    TestAppFolder app;
    app.exec(kMoreSightings);
    applyMarks(app.db(), marks);
    for (const View& v : kPlainViews) {
        const QString name = QLatin1String(v.name);
        // Ordered by every column but the counts: each row is one group.
        const QString order = QStringLiteral(" ORDER BY 1 COLLATE BINARY, 2");
        const QStringList plain = rowsOf(app.db(), plainView(name) + order);
        QVERIFY2(!plain.isEmpty(), v.name);
        QCOMPARE(rowsOf(app.db(), QStringLiteral("SELECT * FROM ") + name + order), plain);
    }
    // The marked rows as the summaries select them: a bound value, without regard to case.
    const QString marked = QStringLiteral(" WHERE Mark = ?1 COLLATE NOCASE AND Mark IS NOT '' ORDER BY Bird_ID");
    for (const QString& flag : {QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("")})
        QCOMPARE(rowsOf(app.db(), QStringLiteral("SELECT * FROM Summary5") + marked, {flag}),
                 rowsOf(app.db(), QStringLiteral("SELECT * FROM (") + plainView(QStringLiteral("Summary5")) + QLatin1Char(')') + marked,
                        {flag}));
}

void TestSummariesMarked::summariesShowThePlainGroupingsRows_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::addColumn<QString>("marksBefore");
    const QString mixed = kMixedMarks;
    QTest::newRow("World life") << region(RegionKind::World) << mixed;
    QTest::newRow("Country life") << region(RegionKind::Country, QStringLiteral("Canada")) << mixed;
    QTest::newRow("State life") << region(RegionKind::State, QStringLiteral("New York")) << mixed;
    QTest::newRow("USA/Canada life") << region(RegionKind::UsaCanada) << mixed;
    QTest::newRow("USA/Canada life, no marks before") << region(RegionKind::UsaCanada) << QString();
    QTest::newRow("County life") << region(RegionKind::County, QStringLiteral("Kings")) << mixed;
    QTest::newRow("World year") << region(RegionKind::World, {}, 2001) << mixed;
    QTest::newRow("Country year") << region(RegionKind::Country, QStringLiteral("USA"), 2001) << mixed;
    QTest::newRow("State year") << region(RegionKind::State, QStringLiteral("Ontario"), 1997) << mixed;
    QTest::newRow("USA/Canada year") << region(RegionKind::UsaCanada, {}, 1997) << mixed;
    QTest::newRow("USA/Canada year, no marks before") << region(RegionKind::UsaCanada, {}, 2001) << QString();
    QTest::newRow("County year") << region(RegionKind::County, QStringLiteral("Kings"), 2001) << mixed;
}

void TestSummariesMarked::summariesShowThePlainGroupingsRows()
{
    QFETCH(RegionChoice, choice);
    QFETCH(QString, marksBefore);
    TestAppFolder app;
    app.exec(kMoreSightings);
    applyMarks(app.db(), marksBefore);
    // The window's marking, then its report on the file and on a copy reading the plain views.
    const std::optional<QString> year = choice.year ? std::optional<QString>(QString::number(*choice.year)) : std::nullopt;
    if (summaryMarks(choice.kind, year.has_value()))
        replaceRegionSightingMarks(app.db(), choice);
    const ListReport settings = summaryReport(choice.kind, choice.name, year);
    const std::shared_ptr<Database> plain = plainCopy(app, app.folder() + QStringLiteral("Plain.mdb"));
    QVERIFY(plain);

    const ReportRun now = runSummary(appState().appDatabase, settings);
    const ReportRun expected = runSummary(plain, settings);
    QVERIFY(!expected.rows.isEmpty());
    QCOMPARE(now.reportFileName, expected.reportFileName);
    QCOMPARE(now.rows, expected.rows);
}

void TestSummariesMarked::markedGroupsReadNoUnmarkedSighting_data()
{
    QTest::addColumn<RegionChoice>("choice");
    QTest::newRow("year") << region(RegionKind::World, {}, 2001);
    QTest::newRow("USA/Canada life") << region(RegionKind::UsaCanada);
}

void TestSummariesMarked::markedGroupsReadNoUnmarkedSighting()
{
    QFETCH(RegionChoice, choice);
    TestAppFolder app;
    app.exec(kMoreSightings);
    constexpr int unmarked = 5000;
    app.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                            "INSERT INTO Sightings (Bird_ID, Date, Country) SELECT 1 + i % 11, '1990-01-01', 'Peru' FROM n"),
             {unmarked});
    replaceRegionSightingMarks(app.db(), choice);
    // The summaries' selection of the marked groups: a plan that reads every sighting runs
    // at least one step of the engine for each unmarked one.
    Statement marked(app.db(), QStringLiteral("SELECT * FROM Summary5 WHERE Mark = ?1 COLLATE NOCASE AND Mark IS NOT ''"),
                     {QStringLiteral("T")});
    int groups = 0;
    while (marked.next())
        ++groups;
    QVERIFY(groups > 0);
    const int steps = sqlite3_stmt_status(marked.handle(), SQLITE_STMTSTATUS_VM_STEP, 0);
    QVERIFY2(steps < unmarked, QByteArray::number(steps).constData());
}

QTEST_MAIN(TestSummariesMarked)
#include "tst_summariesmarked.moc"

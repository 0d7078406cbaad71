// The region life summaries (World, Country, State/Province, County/District): every row
// they show, against a plain model of the sightings on a fixture with the awkward data a
// birder's file holds: ties on the first date, sightings without a date or a region, a
// bird without a name, names in more than one spelling, and marks that these summaries
// must not see; on a new file, and on a file of the schema before the summaries read the
// region indexes alone, before and after its upgrade.

#include "lifelists/listreports.h"

#include "common/appstate.h"
#include "data/schema.h"
#include "data/statement.h"
#include "data/textfold.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QTest>
#include <algorithm>
#include <map>
#include <optional>

namespace {

struct Sighting {
    qlonglong id;
    int bird;
    QVariant date, site, district, state, country;
};

struct Bird {
    QString name;
    double sortOrder;
};

// The region a summary groups by and the column it shows beside the site.
struct SummaryShape {
    QVariant Sighting::*region;
    QVariant Sighting::*shown;
    bool keepsBlankRegion;   // the World summary lists sightings without a country too
};

SummaryShape shapeOf(RegionKind kind)
{
    switch (kind) {
    case RegionKind::State: return {&Sighting::state, &Sighting::district, false};
    case RegionKind::County: return {&Sighting::district, &Sighting::state, false};
    default: return {&Sighting::country, &Sighting::state, true};
    }
}

// What the database compares as one region: NOCASE folds ASCII letters only.
QString asciiFolded(const QVariant& v)
{
    QString s = v.toString();
    for (QChar& c : s)
        if (c.unicode() < 128)
            c = c.toLower();
    return s;
}

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The summary's rows as a birder reads them: per region and bird, the first sighting (the
// earliest date, the lowest key among equal dates; the latest key when none has a date)
// and the number of sightings; by region (names compared as the reports sort them, no
// region first), then by the bird's sort order; numbered within each region.
QList<QStringList> expectedRows(Database& db, RegionKind kind, const QString& regionName)
{
    std::map<int, Bird> birds;
    for (Statement st(db, QStringLiteral("SELECT Bird_ID, Name, SortOrder FROM RegionData")); st.next();)
        birds[st.value(0).toInt()] = {st.value(1).toString(), st.value(2).toDouble()};
    const SummaryShape shape = shapeOf(kind);

    struct Group {
        Sighting first;
        bool dated = false;
        int count = 0;
    };
    std::map<std::pair<std::pair<bool, QString>, int>, Group> groups;
    for (Statement st(db, QStringLiteral("SELECT Sighting_ID, Bird_ID, Date, Site, District, State, Country "
                                         "FROM Sightings ORDER BY Sighting_ID"));
         st.next();) {
        const Sighting s{st.value(0).toLongLong(), st.value(1).toInt(), st.value(2), st.value(3),
                         st.value(4), st.value(5), st.value(6)};
        const QVariant& region = s.*shape.region;
        if (!birds.count(s.bird) || (!shape.keepsBlankRegion && text(region).isEmpty()))
            continue;
        if (!regionName.isNull() && foldText(text(region)) != foldText(regionName))
            continue;
        Group& g = groups[{{region.isNull(), asciiFolded(region)}, s.bird}];
        ++g.count;
        const bool dated = !s.date.isNull();
        if (g.count == 1 || (dated && (!g.dated || s.date.toString() < g.first.date.toString()))
            || (!dated && !g.dated))
            g.first = s;
        g.dated = g.dated || dated;
    }

    std::vector<const Group*> ordered;
    for (const auto& [key, g] : groups)
        ordered.push_back(&g);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Group* a, const Group* b) {
        const QVariant& ra = a->first.*shape.region;
        const QVariant& rb = b->first.*shape.region;
        if (ra.isNull() != rb.isNull())
            return ra.isNull();
        if (const int c = compareText(text(ra), text(rb)))
            return c < 0;
        return birds[a->first.bird].sortOrder < birds[b->first.bird].sortOrder;
    });

    QList<QStringList> rows;
    int number = 0;
    QString previous;
    for (const Group* g : ordered) {
        const QString region = foldText(text(g->first.*shape.region));
        number = rows.isEmpty() || region != previous ? 1 : number + 1;
        previous = region;
        rows.append({QString::number(number), birds[g->first.bird].name, text(g->first.date),
                     text(g->first.site), text(g->first.*shape.shown), QString::number(g->count)});
    }
    return rows;
}

QList<QStringList> shownRows(const ReportRun& run)
{
    QList<QStringList> rows;
    for (const QVariantList& row : run.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells.append(text(v));
        rows.append(cells);
    }
    return rows;
}

// The rows the summary shows on db.
QList<QStringList> summaryRows(const std::shared_ptr<Database>& db, RegionKind kind, const QString& name)
{
    RecordingReportSink reports;
    ReportObject report;
    applyReport(report, summaryReport(kind, name, std::nullopt));
    report.setDatabase(db);
    report.run();
    if (reports.runs.size() != 1)
        return {{QStringLiteral("%1 runs").arg(reports.runs.size())}};
    return shownRows(reports.runs[0]);
}

// The last schema whose region summaries read every sighting's row.
constexpr int kRowByRowVersion = 11;

// Added to the shared fixture: its own sightings are all dated and in one spelling each.
void addAwkwardSightings(Database& db)
{
    db.execute(QStringLiteral(
        "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Site, District, State, Country) VALUES "
        // A tie on the first date, the lower key written second, and a second spelling.
        " (30, 1, '1994-06-01', 'Later Key', 'Kings', 'New York', 'USA'),"
        " (21, 1, '1994-06-01', 'Lower Key', 'KINGS', 'new york', 'usa'),"
        " (31, 1, '1994-06-02', 'After The Tie', 'Kings', 'New York', 'USA'),"
        // A bird whose sightings have no date, and one with a date beside an undated one.
        " (22, 2, NULL, 'Undated First', 'Kings', 'New York', 'USA'),"
        " (32, 2, NULL, 'Undated Last', 'Essex', 'New York', 'USA'),"
        " (23, 4, NULL, 'Undated', 'Cook', 'Illinois', 'USA'),"
        // No country, state or district: blank, and NULL.
        " (24, 5, '2003-01-01', 'Nowhere Known', '', '', ''),"
        " (25, 8, '2003-01-02', 'Not Recorded', NULL, NULL, NULL),"
        // Letters outside ASCII, which the database's own comparison keeps apart.
        " (26, 11, '2004-05-05', 'Eckerö', 'Ålands landsbygd', 'Åland', 'Åland Islands'),"
        " (27, 10, '2004-05-06', 'Mariehamn', 'ålands landsbygd', 'åland', 'åland islands'),"
        // Birds without a name: no row of RegionData.
        " (28, 99, '1990-01-01', 'Unknown Bird', 'Kings', 'New York', 'USA'),"
        " (29, 0, '1990-01-01', 'No Bird', 'Essex', 'Ontario', 'Canada')"));
    // Marks of every kind, which the life summaries read past.
    db.execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 6, 21)"));
    db.execute(QStringLiteral("INSERT INTO SightingMarks (Sighting_ID, Mark) VALUES (3, 'T'), (22, 'F')"));
    db.execute(QStringLiteral("INSERT INTO CountryMarks (Country, Mark, LastSighting_ID) VALUES ('Canada', 'T', 29)"));
}

} // namespace

class TestRegionSums : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void TestRegionSums::rows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");   // null: the World
    QTest::addColumn<int>("rowCount");
    QTest::newRow("world") << int(RegionKind::World) << QString() << 17;
    QTest::newRow("country in two spellings") << int(RegionKind::Country) << "USA" << 6;
    QTest::newRow("country with an apostrophe") << int(RegionKind::Country) << "Côte d'Ivoire" << 1;
    QTest::newRow("country outside ASCII") << int(RegionKind::Country) << "ÅLAND ISLANDS" << 2;
    QTest::newRow("country without sightings") << int(RegionKind::Country) << "Chile" << 0;
    QTest::newRow("state") << int(RegionKind::State) << "New York" << 5;
    QTest::newRow("state outside ASCII") << int(RegionKind::State) << "Åland" << 2;
    QTest::newRow("county") << int(RegionKind::County) << "Kings" << 5;
    QTest::newRow("county, marked country") << int(RegionKind::County) << "Essex" << 4;
}

// Each summary shows the model's rows, in its order, whatever the marks.
void TestRegionSums::rows()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(int, rowCount);
    const auto region = static_cast<RegionKind>(kind);
    TestAppFolder app;
    addAwkwardSightings(app.db());
    const QList<QStringList> expected = expectedRows(app.db(), region, name);
    QCOMPARE(int(expected.size()), rowCount);
    QCOMPARE(summaryRows(appState().appDatabase, region, name), expected);

    const QString olderPath = app.folder() + QStringLiteral("Older.mdb");
    buildOlderTestDatabase(olderPath, kRowByRowVersion);
    const std::shared_ptr<Database> older = Database::open(olderPath);
    addAwkwardSightings(*older);
    QCOMPARE(expectedRows(*older, region, name), expected);
    QCOMPARE(summaryRows(older, region, name), expected);
    Schema::upgrade(*older);
    QCOMPARE(Schema::fileVersion(*older), Schema::latestVersion());
    QCOMPARE(summaryRows(older, region, name), expected);
}

QTEST_MAIN(TestRegionSums)
#include "tst_regionsums.moc"

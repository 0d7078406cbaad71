// The region life summaries read through the report engine's own statement: with the
// selection's conditions on the region moved into the grouping, and a long summary read
// in slices of its regions side by side, they give the rows, in the order, that the
// plain views give: on region names in two spellings, blank and missing regions, names
// that the index and the reports sort apart, ties on the first date, undated sightings
// and birds without a row of RegionData; slices sorted within each region in memory
// keep the engine's order on ties and on sort orders of every type.
#include "reports/formula.h"
#include "reports/reportdata.h"
#include "reports/reportrows.h"

#include "data/database.h"
#include "data/regionsummaries.h"
#include "data/sqltext.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Places over many regions; some names sort elsewhere in the reports than in the index
// (Åland among the A's, Côte d'Ivoire before Croatia, Réunion, Türkiye, Île Verte), two
// states differ only in the case of a letter the index does not fold ("Åland"/"åland").
void addManyRegions(const TestAppFolder& app)
{
    app.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000), "
        "places(k, country, state, district) AS (VALUES "
        " (0, 'Afghanistan', 'Kabul', 'Kabul City'), (1, 'Albania', 'Tirana', 'Tirana'),"
        " (2, 'Åland Islands', 'Åland', 'Mariehamn'), (3, 'Canada', 'Ontario', 'Essex'),"
        " (4, 'Côte d''Ivoire', 'Lagunes', 'Abidjan'), (5, 'Croatia', 'Zagreb', 'Zagreb'),"
        " (6, 'Cuba', 'Havana', 'Havana'), (7, 'Curaçao', 'Curaçao', 'Willemstad'),"
        " (8, 'Czechia', 'Prague', 'Prague'), (9, 'Denmark', 'Zealand', 'Copenhagen'),"
        " (10, 'Réunion', 'Réunion', 'Saint-Denis'), (11, 'Romania', 'Ilfov', 'Bucharest'),"
        " (12, 'Rwanda', 'Kigali', 'Gasabo'), (13, 'Tunisia', 'Tunis', 'Tunis'),"
        " (14, 'Türkiye', 'Istanbul', 'Kadikoy'), (15, 'Tuvalu', 'Funafuti', 'Funafuti'),"
        " (16, 'USA', 'New York', 'Kings'), (17, 'usa', 'new york', 'kings'),"
        " (18, '', '', ''), (19, NULL, NULL, NULL), (20, 'Zambia', 'Lusaka', 'Lusaka'),"
        " (21, 'Finland', 'åland', 'Eckerö'), (22, 'France', 'Île-de-France', 'Île Verte'),"
        " (23, 'UK', 'England', 'Ipswich'), (24, 'UK', 'Scotland', 'Inverness')) "
        "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Site, District, State, Country) "
        "SELECT 1000 + i, CASE WHEN i % 41 = 0 THEN 99 ELSE i % 13 END, "
        "CASE WHEN i % 17 = 0 THEN NULL ELSE date('1990-01-01', '+' || (i * 7 % 400) || ' days') END, "
        "'Site ' || (i % 37), district, state, CASE WHEN i % 5 = 0 THEN upper(country) ELSE country END "
        "FROM n JOIN places ON places.k = i % 25"));
}

// The view's columns, each as "View"."Column".
QString viewFields(Database& db, const QString& view)
{
    QStringList fields;
    for (Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {view}); info.next();)
        fields.append(quoteIdentifier(view) + QLatin1Char('.') + quoteIdentifier(info.value(0).toString()));
    return fields.join(QStringLiteral(", "));
}

// Compares every row and value (with its type) that values holds with what expected reads.
void compareRows(Database& db, const ColumnValues& values, const SqlQuery& expected, const QList<int>& valueColumns = {})
{
    Statement whole(db, expected.text, expected.parameters);
    int r = 0;
    while (whole.next()) {
        QVERIFY2(r < values.rowCount(), "fewer rows than the view gives");
        for (int c = 0; c < whole.columnCount(); ++c) {
            const QVariant want = whole.value(c);
            const QVariant& got = values.value(r, valueColumns.isEmpty() ? c : valueColumns.at(c));
            QVERIFY2(got.metaType() == want.metaType() && got == want,
                     qPrintable(QStringLiteral("row %1 column %2: %3 for %4").arg(r).arg(c).arg(got.toString(), want.toString())));
        }
        ++r;
    }
    QCOMPARE(values.rowCount(), r);
    QVERIFY(r > 0);
}

} // namespace

class TestRegionSqlSlices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementGivesViewRows_data();
    void statementGivesViewRows();
    void slicesGiveViewRows_data();
    void slicesGiveViewRows();
    void selectionGivesViewRows_data();
    void selectionGivesViewRows();
    void bytesForARegion();
    void sortedWithinRegions_data();
    void sortedWithinRegions();

private:
    std::unique_ptr<TestAppFolder> m_app;
};

void TestRegionSqlSlices::initTestCase()
{
    m_app = std::make_unique<TestAppFolder>();
    addManyRegions(*m_app);
}

void TestRegionSqlSlices::statementGivesViewRows_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("states") << "Summary2";
    QTest::newRow("countries") << "Summary4";
    QTest::newRow("districts") << "Summary6";
}

// The engine's statement without a condition of its own is the view, column for column.
void TestRegionSqlSlices::statementGivesViewRows()
{
    QFETCH(QString, view);
    const std::optional<RegionSummary> summary = findRegionSummary(view.toLower());
    QVERIFY(summary);
    QCOMPARE(summary->view, view);
    Database& db = m_app->db();
    const Statement own(db, regionSummarySql(*summary, QString()));
    const Statement plain(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(view));
    QCOMPARE(own.columnCount(), plain.columnCount());
    for (int c = 0; c < own.columnCount(); ++c)
        QCOMPARE(own.columnName(c), plain.columnName(c));

    ReportQuery q;
    q.fields = viewFields(db, view);
    q.region = RegionSource{*summary, QString(), {}, false, std::nullopt};
    q.order = {quoteIdentifier(view) + QStringLiteral(".") + quoteIdentifier(summary->region), quoteIdentifier(view) + QStringLiteral(".\"Bird_ID\"")};
    const SqlQuery statement = q.statement();
    Statement read(db, statement.text, statement.parameters);
    ColumnValues values(read.columnCount());
    while (read.next())
        values.appendRow(read.handle());
    compareRows(db, values, SqlQuery(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(q.fields, quoteIdentifier(view), q.order.join(QStringLiteral(", ")))));
}

void TestRegionSqlSlices::slicesGiveViewRows_data()
{
    QTest::addColumn<QString>("view");
    // The condition inside the grouping, on "Sightings"."Region", and the same on the view.
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QString>("onView");
    QTest::addColumn<QVariantList>("insideValues");
    QTest::addColumn<QString>("where");   // on the view, for both
    QTest::addColumn<QVariantList>("whereValues");
    QTest::addColumn<bool>("regionFirst");   // the order starts with the region
    QTest::addColumn<bool>("sliced");

    QTest::newRow("every country") << "Summary4" << QString() << QString() << QVariantList() << QString() << QVariantList()
                                   << true << true;
    QTest::newRow("countries from D, seen more than once")
        << "Summary4" << "\"Sightings\".\"Country\" >= ?" << "\"Summary4\".\"Country\" >= ?" << QVariantList{QStringLiteral("d")}
        << "\"Summary4\".\"Sightings\" > ?" << QVariantList{1} << true << true;
    QTest::newRow("one country in another spelling: at once")
        << "Summary4" << "\"Sightings\".\"Country\" = ?" << "\"Summary4\".\"Country\" = ?" << QVariantList{QStringLiteral("usa")}
        << QString() << QVariantList() << true << false;
    QTest::newRow("every district") << "Summary6" << QString() << QString() << QVariantList() << QString() << QVariantList()
                                    << true << true;
    // "Åland" and "åland" are two regions to the index and one place in the order.
    QTest::newRow("states, two sorting as one: at once")
        << "Summary2" << QString() << QString() << QVariantList() << QString() << QVariantList() << true << false;
    QTest::newRow("by bird first: at once") << "Summary4" << QString() << QString() << QVariantList() << QString()
                                            << QVariantList() << false << false;
}

void TestRegionSqlSlices::slicesGiveViewRows()
{
    QFETCH(QString, view);
    QFETCH(QString, inside);
    QFETCH(QString, onView);
    QFETCH(QVariantList, insideValues);
    QFETCH(QString, where);
    QFETCH(QVariantList, whereValues);
    QFETCH(bool, regionFirst);
    QFETCH(bool, sliced);

    Database& db = m_app->db();
    const std::optional<RegionSummary> summary = findRegionSummary(view);
    QVERIFY(summary);
    const QString region = quoteIdentifier(view) + QLatin1Char('.') + quoteIdentifier(summary->region) + QStringLiteral(" COLLATE SORVI_TEXT");
    const QString sortOrder = quoteIdentifier(view) + QStringLiteral(".\"SortOrder\" ASC");
    ReportQuery q;
    q.fields = viewFields(db, view);
    q.region = RegionSource{*summary, inside, insideValues, regionFirst, std::nullopt};
    q.where = where;
    q.parameters = whereValues;
    q.order = regionFirst ? QStringList{region, sortOrder} : QStringList{sortOrder, region};

    int slices = 0;
    // Slices as small as the regions allow.
    const ColumnValues values = readReportRows(db, q, &slices, RegionSlicing{1, 8});
    QCOMPARE(slices > 2, sliced);

    QStringList conditions;
    for (const QString& c : {where, onView})
        if (!c.isEmpty())
            conditions.append(QLatin1Char('(') + c + QLatin1Char(')'));
    const QString plain = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                              .arg(q.fields, quoteIdentifier(view),
                                   conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                                   q.order.join(QStringLiteral(", ")));
    compareRows(db, values, SqlQuery(plain, whereValues + insideValues));
}

void TestRegionSqlSlices::selectionGivesViewRows_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("order");   // the template's, on the view

    const QString world = QStringLiteral("\"Summary4\".\"Country\" COLLATE SORVI_TEXT, \"Summary4\".\"SortOrder\" ASC");
    QTest::newRow("world") << "Summary1.rpt" << QString() << world;
    QTest::newRow("country in another spelling") << "Summary3.rpt" << "{Summary4.Country} = 'usa'" << world;
    QTest::newRow("country beyond ASCII") << "Summary3.rpt" << "{Summary4.Country} = 'CÔTE D''IVOIRE'" << world;
    QTest::newRow("blank country") << "Summary3.rpt" << "{Summary4.Country} = ''" << world;
    QTest::newRow("either of two countries")
        << "Summary1.rpt" << "{Summary4.Country} = 'USA' Or {Summary4.country} = 'canada'" << world;
    QTest::newRow("a date, and not one country")
        << "Summary1.rpt" << "{Summary4.FirstDate} >= Date(1990, 6, 1) And Not ({Summary4.Country} = 'USA')" << world;
    QTest::newRow("one bird, not in one country")
        << "Summary1.rpt" << "{Summary4.Name} = 'blue jay' And Not ({Summary4.Country} = 'USA')" << world;
    QTest::newRow("countries holding a text") << "Summary1.rpt" << "'an' IN {Summary4.Country}" << world;
    QTest::newRow("countries after one") << "Summary1.rpt" << "{Summary4.Country} > 'réunion'" << world;
    QTest::newRow("state, field in lower case")
        << "Summary2.rpt" << "{Summary2.state} = 'new york'"
        << "\"Summary2\".\"State\" COLLATE SORVI_TEXT, \"Summary2\".\"SortOrder\" ASC";
    QTest::newRow("one bird in a district")
        << "Summary7.rpt" << "{Summary6.District} = 'KINGS' And {Summary6.Name} = 'Blue Jay'"
        << "\"Summary6\".\"District\" COLLATE SORVI_TEXT, \"Summary6\".\"SortOrder\" ASC";
}

// Through the report engine: the selection's conditions on the region also narrow the
// grouping, and the report shows what the view with the selection gives.
void TestRegionSqlSlices::selectionGivesViewRows()
{
    QFETCH(QString, templateName);
    QFETCH(QString, selection);
    QFETCH(QString, order);

    ReportSettings settings;
    settings.reportFileName = m_app->folder() + templateName;
    settings.selectionFormula = selection;
    std::shared_ptr<Database> db = Database::open(m_app->databasePath());
    const std::shared_ptr<ReportData> report = prepareReport(settings, db);

    const auto column = [](const FieldRef& f) -> QString { return quoteIdentifier(f.table) + QLatin1Char('.') + quoteIdentifier(f.field); };
    QStringList fields;
    QList<int> valueColumns;
    for (int c = 0; c < report->tmpl.columns.size(); ++c) {
        if (report->columnSlot.at(c) >= 0) {
            fields.append(column(report->tmpl.columns.at(c).field));
            valueColumns.append(report->columnSlot.at(c));
        }
    }
    for (int g = 0; g < report->tmpl.groups.size(); ++g) {
        fields.append(column(report->tmpl.groups.at(g).field));
        valueColumns.append(report->groupSlot.at(g));
    }
    SqlQuery where;
    if (const auto formula = parseFormula(selection))
        where = compileFormula(*formula, column);
    const SqlQuery plain(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                             .arg(fields.join(QStringLiteral(", ")), quoteIdentifier(report->tmpl.table),
                                  where.text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text, order),
                         where.parameters);
    compareRows(*db, report->values, plain, valueColumns);
}

// A country stored as bytes (the shell can write one) sorts after every text; "Zf" sorts
// after "Zé" in the reports, before it in the index.
void TestRegionSqlSlices::bytesForARegion()
{
    TestAppFolder app;
    app.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                            "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Site, Country) "
                            "SELECT 1000 + i, 1 + i % 12, date('2000-01-01', '+' || i || ' days'), 'Site', "
                            "CASE i % 3 WHEN 0 THEN 'Zf' WHEN 1 THEN 'Zé' ELSE CAST('ZZ' AS BLOB) END FROM n"));
    Database& db = app.db();
    ReportQuery q;
    q.fields = viewFields(db, QStringLiteral("Summary4"));
    q.region = RegionSource{*findRegionSummary(QStringLiteral("Summary4")), QString(), {}, true, std::nullopt};
    q.order = {QStringLiteral("\"Summary4\".\"Country\" COLLATE SORVI_TEXT"), QStringLiteral("\"Summary4\".\"SortOrder\" ASC")};
    const ColumnValues values = readReportRows(db, q, nullptr, RegionSlicing{1, 8});
    compareRows(db, values, SqlQuery(QStringLiteral("SELECT %1 FROM \"Summary4\" ORDER BY %2").arg(q.fields, q.order.join(QStringLiteral(", ")))));
}

void TestRegionSqlSlices::sortedWithinRegions_data()
{
    QTest::addColumn<QStringList>("later");   // the order's columns of Summary4 after the country
    QTest::addColumn<QList<bool>>("descending");

    QTest::newRow("sort order") << QStringList{"SortOrder"} << QList<bool>{false};
    QTest::newRow("sort order descending") << QStringList{"SortOrder"} << QList<bool>{true};
    QTest::newRow("sort order, then first date descending") << QStringList{"SortOrder", "FirstDate"} << QList<bool>{false, true};
    QTest::newRow("nothing after the country") << QStringList{} << QList<bool>{};
}

// Sort orders that tie, are missing, or are reals, texts and bytes beside integers.
void TestRegionSqlSlices::sortedWithinRegions()
{
    QFETCH(QStringList, later);
    QFETCH(QList<bool>, descending);

    TestAppFolder app;
    addManyRegions(app);
    app.exec(QStringLiteral("UPDATE RegionData SET SortOrder = CASE Bird_ID WHEN 1 THEN 30 WHEN 2 THEN NULL WHEN 3 THEN 30 "
                            "WHEN 4 THEN 2.5 WHEN 5 THEN 2 WHEN 6 THEN '7x' WHEN 7 THEN X'01' WHEN 8 THEN 30.0 "
                            "WHEN 9 THEN NULL WHEN 10 THEN -1e300 WHEN 11 THEN '' ELSE 9223372036854775807 END"));
    Database& db = app.db();
    ReportQuery q;
    q.fields = viewFields(db, QStringLiteral("Summary4"));
    q.region = RegionSource{*findRegionSummary(QStringLiteral("Summary4")), QString(), {}, true, QList<RegionOrderTerm>()};
    q.order = {QStringLiteral("\"Summary4\".\"Country\" COLLATE SORVI_TEXT")};
    for (qsizetype i = 0; i < later.size(); ++i) {
        const QString column = QStringLiteral("\"Summary4\".") + quoteIdentifier(later.at(i));
        q.region->laterOrder->append({column, descending.at(i)});
        q.order.append(column + (descending.at(i) ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    }
    int slices = 0;
    const ColumnValues values = readReportRows(db, q, &slices, RegionSlicing{1, 8});
    QVERIFY(slices > 2);
    compareRows(db, values, SqlQuery(QStringLiteral("SELECT %1 FROM \"Summary4\" ORDER BY %2").arg(q.fields, q.order.join(QStringLiteral(", ")))));
}

QTEST_MAIN(TestRegionSqlSlices)
#include "tst_regionsqlslices.moc"

// A long report read in slices side by side reads the rows, in the order, that the one
// statement reads; a report the slices cannot keep in order is read at once.
#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportoutput.h"
#include "reports/reportrows.h"

#include "data/database.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Sightings enough to be read in slices: dates over eight years with many on one day,
// some without a date (of type "undated"), some without a bird (which the join leaves
// out), places repeated; and three more without a date, of no type.
void addManySightings(const TestAppFolder& app)
{
    app.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70000) "
        "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Type, Site, District, State, Country, Note) "
        "SELECT 1000 + i, i % 13, CASE WHEN i % 97 = 0 THEN NULL ELSE date('2000-01-01', '+' || (i * 7919 % 3000) || ' days') END, "
        "CASE WHEN i % 97 = 0 THEN 'undated' ELSE '' END, 'Site ' || (i % 300), '', CASE i % 3 WHEN 0 THEN 'Ontario' ELSE 'New York' END, "
        "CASE i % 3 WHEN 0 THEN 'Canada' ELSE 'USA' END, CASE WHEN i % 5 = 0 THEN 'note ' || i ELSE '' END FROM n"));
    app.exec(QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Site) VALUES "
                            "(100001, 3, NULL, 'Miranda'), (100002, 4, NULL, 'Miranda'), (100003, 3, NULL, 'Point Pelee')"));
}

ReportQuery sightingQuery(const QString& where, const QVariantList& parameters, const QStringList& order)
{
    ReportQuery q;
    q.fields = QStringLiteral("\"Sightings\".\"Date\", \"RegionData\".\"Name\", \"Sightings\".\"Site\", \"Sightings\".\"Country\", "
                              "\"Sightings\".\"Note\", \"Sightings\".\"Sighting_ID\"");
    q.from = QStringLiteral("\"Sightings\" INNER JOIN \"RegionData\" ON \"Sightings\".\"Bird_ID\" = \"RegionData\".\"Bird_ID\"");
    q.where = where;
    q.parameters = parameters;
    q.order = order;
    return q;
}

} // namespace

class TestReportSlices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameRowsAsOneStatement_data();
    void sameRowsAsOneStatement();
    void sightingReportAsReadAtOnce();

private:
    std::unique_ptr<TestAppFolder> m_app;
};

void TestReportSlices::initTestCase()
{
    m_app = std::make_unique<TestAppFolder>();
    addManySightings(*m_app);
}

void TestReportSlices::sameRowsAsOneStatement_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("firstColumn");   // "" : the first term is not a plain column
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("sliced");

    const QString date = QStringLiteral("\"Sightings\".\"Date\"");
    QTest::newRow("every row by date, undated first")
        << QString() << QVariantList() << QStringList{date + QStringLiteral(" ASC")} << QStringLiteral("Date") << false << true;
    QTest::newRow("latest first, undated last")
        << QString() << QVariantList() << QStringList{date + QStringLiteral(" DESC")} << QStringLiteral("Date") << true << true;
    // Too few for a sample to meet them.
    QTest::newRow("three undated rows")
        << QStringLiteral("\"Sightings\".\"Type\" <> ?") << QVariantList{QStringLiteral("undated")}
        << QStringList{date + QStringLiteral(" ASC")} << QStringLiteral("Date") << false << true;
    QTest::newRow("three undated rows, latest first")
        << QStringLiteral("\"Sightings\".\"Type\" <> ?") << QVariantList{QStringLiteral("undated")}
        << QStringList{date + QStringLiteral(" DESC")} << QStringLiteral("Date") << true << true;
    QTest::newRow("from a day, not one site")
        << QStringLiteral("\"Sightings\".\"Date\" >= ? AND \"Sightings\".\"Site\" <> ?")
        << QVariantList{QStringLiteral("2001-06-01"), QStringLiteral("Site 7")} << QStringList{date + QStringLiteral(" ASC")}
        << QStringLiteral("Date") << false << true;
    // The planner walks the country's index and sorts by date: read at once.
    QTest::newRow("one country")
        << QStringLiteral("\"Sightings\".\"Country\" = ?") << QVariantList{QStringLiteral("USA")}
        << QStringList{date + QStringLiteral(" ASC")} << QStringLiteral("Date") << false << false;
    // Ties in date are put in site order by a sort: read at once.
    QTest::newRow("date, then site")
        << QString() << QVariantList()
        << QStringList{date + QStringLiteral(" ASC"), QStringLiteral("\"Sightings\".\"Site\" COLLATE SORVI_TEXT ASC")}
        << QStringLiteral("Date") << false << false;
    QTest::newRow("too few rows")
        << QStringLiteral("\"Sightings\".\"Date\" >= ?") << QVariantList{QStringLiteral("2007-06-01")}
        << QStringList{date + QStringLiteral(" ASC")} << QStringLiteral("Date") << false << false;
    QTest::newRow("by site")
        << QString() << QVariantList() << QStringList{QStringLiteral("\"Sightings\".\"Site\" COLLATE SORVI_TEXT ASC")}
        << QString() << false << false;
}

void TestReportSlices::sameRowsAsOneStatement()
{
    QFETCH(QString, where);
    QFETCH(QVariantList, parameters);
    QFETCH(QStringList, order);
    QFETCH(QString, firstColumn);
    QFETCH(bool, descending);
    QFETCH(bool, sliced);

    ReportQuery q = sightingQuery(where, parameters, order);
    if (!firstColumn.isEmpty()) {
        q.firstTable = QStringLiteral("Sightings");
        q.firstColumn = firstColumn;
        q.firstDescending = descending;
    }
    int slices = 0;
    const ColumnValues values = readReportRows(m_app->db(), q, &slices);
    QCOMPARE(slices > 1, sliced);

    Statement whole(m_app->db(), q.sql(), q.parameters);
    int r = 0;
    while (whole.next()) {
        QVERIFY2(r < values.rowCount(), "fewer rows than the statement reads");
        for (int c = 0; c < whole.columnCount(); ++c) {
            const QVariant expected = whole.value(c);
            const QVariant& got = values.value(r, c);
            QVERIFY2(got.metaType() == expected.metaType() && got == expected,
                     qPrintable(QStringLiteral("row %1 column %2: %3 for %4").arg(r).arg(c).arg(got.toString(), expected.toString())));
        }
        ++r;
    }
    QCOMPARE(values.rowCount(), r);
    QVERIFY(r > 0);
}

// The sighting report, read in slices, has the rows, totals, pages and CSV it has when read
// at once (as it is inside a transaction).
void TestReportSlices::sightingReportAsReadAtOnce()
{
    ReportSettings settings;
    settings.reportFileName = m_app->folder() + QStringLiteral("sighting.rpt");
    settings.selectionFormula = QStringLiteral("{Sightings.Date} >= Date(2001, 1, 1)");
    settings.sortFields[0] = QStringLiteral("-{Sightings.Date}");
    std::shared_ptr<Database> db = Database::open(m_app->databasePath());
    const std::shared_ptr<ReportData> sliced = prepareReport(settings, db);
    std::shared_ptr<ReportData> atOnce;
    {
        Transaction inside(*db);
        atOnce = prepareReport(settings, db);
    }
    QVERIFY(sliced->rowCount() > 40000);
    QCOMPARE(sliced->rowCount(), atOnce->rowCount());
    QCOMPARE(reportCsv(*sliced), reportCsv(*atOnce));
    for (int t = 0; t < sliced->tmpl.totals.size(); ++t)
        QCOMPARE(sliced->totalCount(t), atOnce->totalCount(t));
    const QSizeF page = ReportLayout::defaultPageLayout(sliced->tmpl).fullRect(QPageLayout::Point).size();
    QCOMPARE(ReportLayout(sliced, page).pageCount(), ReportLayout(atOnce, page).pageCount());
}

QTEST_MAIN(TestReportSlices)
#include "tst_reportslices.moc"

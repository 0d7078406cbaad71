// What the pages show of long values: every value and heading whole (wrapped where its
// column or the line is too narrow), never cut; columns as wide as their values.
#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportoutput.h"

#include "data/database.h"
#include "testsupport.h"

#include <QPageSize>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The texts of one page (0-based; -1 the last) as a PDF reader finds them in the report's
// PDF, in painting order, a line for each line of text: what a reader can select and search.
QStringList pageTexts(const std::shared_ptr<ReportData>& report, int page, QPageSize::PageSizeId paper = QPageSize::A4)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    const int pages = writeReportPdf(report, pdf, {}, QPageLayout(QPageSize(paper), QPageLayout::Portrait, ReportLayout::defaultMargins()));
    const QString shown = QString::number((page < 0 ? pages + page : page) + 1);
    return pdftotext({QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), shown,
                      QStringLiteral("-l"), shown, pdf, QStringLiteral("-")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A World life list whose line is too narrow for every value at its natural width.
std::shared_ptr<ReportData> fullLineReport(const TestAppFolder& app)
{
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T', Date = '2025-10-26', Site = 'Holloways Beach ( -16.851004, 145.73002 )', "
                            "State = 'Australian Capital Territory', Country = 'Indonesia' WHERE Sighting_ID = 1"));
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T', Date = '2025-11-28', Site = 'Arambol Beach', State = 'Goa', "
                            "Country = 'India' WHERE Sighting_ID = 5"));
    app.exec(QStringLiteral("UPDATE RegionData SET Name = 'Grey-cheeked Green Pigeon' WHERE Bird_ID = (SELECT Bird_ID FROM Sightings "
                            "WHERE Sighting_ID = 1)"));
    app.exec(QStringLiteral("INSERT OR REPLACE INTO Taxa (Bird_ID, ScientificName) SELECT Bird_ID, 'Phaenicophaeus viridirostris' "
                            "FROM Sightings WHERE Sighting_ID IN (1, 5)"));
    ReportSettings s;
    s.reportFileName = app.folder() + QStringLiteral("World.rpt");
    s.selectionFormula = QStringLiteral("{AllSightings.Mark} = 'T'");
    return prepareReport(s, Database::open(app.databasePath()));
}

// The right edge of the rightmost word on the first page, in points, as a PDF reader finds it.
double rightmostWord(const std::shared_ptr<ReportData>& report, double* pageWidth)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    writeReportPdf(report, pdf, {}, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, ReportLayout::defaultMargins()));
    const QString html = pdftotext({QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QStringLiteral("1"), pdf, QStringLiteral("-")});
    *pageWidth = QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\"")).match(html).captured(1).toDouble();
    double right = 0;
    QRegularExpressionMatchIterator words = QRegularExpression(QStringLiteral("xMax=\"([0-9.]+)\"")).globalMatch(html);
    while (words.hasNext())
        right = std::max(right, words.next().captured(1).toDouble());
    return right;
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void longValuesShowWhole_data();
    void longValuesShowWhole();
    void shortColumnsStayOnOneLine();
    void datesStayWholeWhereTheLineIsFull();
    void columnsEndWithinTheMargins();
    void datesInTheLocalesForm_data();
    void datesInTheLocalesForm();
};

void TestReportLayout::longValuesShowWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("page");   // -1: the last
    QTest::addColumn<QStringList>("whole");
    QTest::addColumn<int>("paper");

    const QString marked = QStringLiteral("{AllSightings.Mark} = 'T'");
    QTest::newRow("long countries") << "World.rpt" << marked << ""
        << "UPDATE Sightings SET Mark = 'T', Country = 'South Georgia and the South Sandwich Islands' WHERE Sighting_ID = 1;"
           "UPDATE Sightings SET Mark = 'T', Country = 'Papua New Guinea' WHERE Sighting_ID = 5"
        << 0 << QStringList{"South Georgia and the South Sandwich Islands", "Papua New Guinea"} << int(QPageSize::A4);
    QTest::newRow("long province") << "World.rpt" << marked << ""
        << "UPDATE Sightings SET Mark = 'T', State = 'Newfoundland and Labrador' WHERE Sighting_ID = 4"
        << 0 << QStringList{"Newfoundland and Labrador"} << int(QPageSize::A4);
    QTest::newRow("year-list heading") << "Country.rpt" << marked << "countryName = 'Sighting List for Saint Vincent and the Grenadines in 2024'"
        << "UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 8"
        << 0 << QStringList{"Sighting List for Saint Vincent and the Grenadines in 2024"} << int(QPageSize::A4);
    const QString filter = QStringLiteral("Bird = Eastern Spinebill and Site = Australian National Botanic Gardens and "
                                          "County/District = Canberra North and State/Province = Australian Capital Territory "
                                          "and Country = Australia and Type = H, by Country, State/Province, Date");
    QTest::newRow("long filter in words") << "sighting.rpt" << "" << QStringLiteral("strFilter = '%1'").arg(filter) << ""
        << 0 << QStringList{filter} << int(QPageSize::A4);
    // Three columns of a field checklist on a pocket-sized sheet were too narrow for a word.
    QTest::newRow("checklist on A6") << "check.rpt" << "{RegionData.NAM} = 'T'" << "" << "" << 0
        << QStringList{"Pied-billed Grebe", "Great Blue Heron", "Downy Woodpecker", "American Robin", "Snow Bunting"}
        << int(QPageSize::A6);
    QTest::newRow("numbers from 10,000") << "Summary1.rpt" << "" << ""
        << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12345) "
           "INSERT INTO Sightings (Bird_ID, Date, Country) SELECT 11, '2003-01-01', 'New Zealand' FROM n"
        << 0 << QStringList{"12346"} << int(QPageSize::A4);
    QTest::newRow("row numbers from 10,000") << "World.rpt" << marked << ""
        << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10200) "
           "INSERT INTO Sightings (Bird_ID, Date, Country, Mark) SELECT 11, '2003-01-01', 'New Zealand', 'T' FROM n"
        << -1 << QStringList{"10200"} << int(QPageSize::A4);
    QTest::newRow("long group heading and footer") << "Summary1.rpt" << "" << ""
        << "UPDATE Sightings SET Country = 'The Kingdom of the Netherlands in the Caribbean, with Bonaire, Sint Eustatius "
           "and Saba, Aruba, Curaçao and Sint Maarten, and the Waters between the Islands' WHERE Sighting_ID = 8"
        << 0 << QStringList{"The Kingdom of the Netherlands in the Caribbean, with Bonaire, Sint Eustatius and Saba, "
                            "Aruba, Curaçao and Sint Maarten, and the Waters between the Islands",
                            "1 species in The Kingdom of the Netherlands in the Caribbean, with Bonaire, Sint Eustatius and "
                            "Saba, Aruba, Curaçao and Sint Maarten, and the Waters between the Islands"} << int(QPageSize::A4);
}

void TestReportLayout::longValuesShowWhole()
{
    QFETCH(QString, file);
    QFETCH(QString, selection);
    QFETCH(QString, formula);
    QFETCH(QString, change);
    QFETCH(int, page);
    QFETCH(QStringList, whole);
    QFETCH(int, paper);
    TestAppFolder app;
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        app.exec(statement);
    ReportSettings s;
    s.reportFileName = app.folder() + file;
    s.selectionFormula = selection;
    if (!formula.isEmpty())
        s.formulas.append(formula);
    const QStringList texts = pageTexts(prepareReport(s, Database::open(app.databasePath())), page, QPageSize::PageSizeId(paper));
    const QString shown = texts.join(QLatin1Char(' '));
    for (const QString& value : whole)
        QVERIFY2(shown.contains(value), qPrintable(value + QStringLiteral(" not whole in: ") + shown.left(2000)));
    QVERIFY2(!shown.contains(QChar(0x2026)), qPrintable(shown.left(2000)));
}

// Values that fit stay on one line each: a wrapped cell is the exception.
void TestReportLayout::shortColumnsStayOnOneLine()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T'"));
    ReportSettings s;
    s.reportFileName = app.folder() + QStringLiteral("World.rpt");
    const QStringList lines = pageTexts(prepareReport(s, Database::open(app.databasePath())), 0);
    for (const char* value : {"Rüppell's Vulture", "North Island Brown Kiwi", "Côte d'Ivoire", "O'Hare Woods",
                              "State/Province", "World Life List"}) {
        const QString text = QString::fromUtf8(value);
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); }),
                 qPrintable(text + QStringLiteral(" not on one line in: ") + lines.join(QLatin1Char('\n')).left(2000)));
    }
}

// A line too narrow for every value wraps the names, never a date: a date column squeezed
// below its widest date broke a date over two lines in a row whose site wrapped, and ran
// it into the site in a row whose site did not.
void TestReportLayout::datesStayWholeWhereTheLineIsFull()
{
    TestAppFolder app;
    const QStringList lines = pageTexts(fullLineReport(app), 0);
    for (const QDate date : {QDate(2025, 10, 26), QDate(2025, 11, 28)}) {
        const QRegularExpression whole(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(reportDate(date, QLocale()))));
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return whole.match(line).hasMatch(); }),
                 qPrintable(date.toString(Qt::ISODate) + QStringLiteral(" not whole in: ") + lines.join(QLatin1Char('\n')).left(2000)));
    }
}

// Where columns held at their shortest width take more than their share, the others give
// it back: a country column ran past the right margin.
void TestReportLayout::columnsEndWithinTheMargins()
{
    TestAppFolder app;
    double pageWidth = 0;
    const double right = rightmostWord(fullLineReport(app), &pageWidth);
    QVERIFY(pageWidth > 500);
    // The page's margins are equal: the left one is where the title begins.
    QVERIFY2(right <= pageWidth - 36, qPrintable(QStringLiteral("%1 of %2").arg(right).arg(pageWidth)));
}

void TestReportLayout::datesInTheLocalesForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("British") << "en_GB" << "4 Apr 1997";
    QTest::newRow("American") << "en_US" << "4 Apr 1997";
    QTest::newRow("German") << "de_DE" << "04.04.1997";
    QTest::newRow("Finnish") << "fi_FI" << "4.4.1997";
    QTest::newRow("Japanese") << "ja_JP" << "1997/04/04";
}

void TestReportLayout::datesInTheLocalesForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(reportDate(QDate(1997, 4, 4), QLocale(locale)), text);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"

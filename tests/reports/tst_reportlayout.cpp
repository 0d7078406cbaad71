// What the pages show of long values: every value and heading whole (wrapped where its
// column or the line is too narrow), never cut; columns as wide as their values.
#include "reports/reportdata.h"
#include "reports/reportlayout.h"

#include "data/database.h"
#include "testsupport.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QtTest>

namespace {

// A page that keeps the texts painted on it, in painting order.
class TextRecorder : public QPaintDevice {
public:
    QStringList texts;

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 595;
        case PdmHeight: return 842;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_texts.append(item.text()); }
        Type type() const override { return User; }

    private:
        QStringList& m_texts;
    };
    mutable Engine m_engine{texts};
};

QStringList pageTexts(const std::shared_ptr<ReportData>& report, int page)
{
    const ReportLayout layout(report, QSizeF(595, 842));
    TextRecorder device;
    QPainter p(&device);
    layout.paintPage(p, page < 0 ? layout.pageCount() + page : page, QRectF(0, 0, 595, 842));
    p.end();
    return device.texts;
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void longValuesShowWhole_data();
    void longValuesShowWhole();
    void shortColumnsStayOnOneLine();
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

    const QString marked = QStringLiteral("{AllSightings.Mark} = 'T'");
    QTest::newRow("long countries") << "World.rpt" << marked << ""
        << "UPDATE Sightings SET Mark = 'T', Country = 'South Georgia and the South Sandwich Islands' WHERE Sighting_ID = 1;"
           "UPDATE Sightings SET Mark = 'T', Country = 'Papua New Guinea' WHERE Sighting_ID = 5"
        << 0 << QStringList{"South Georgia and the South Sandwich Islands", "Papua New Guinea"};
    QTest::newRow("long province") << "World.rpt" << marked << ""
        << "UPDATE Sightings SET Mark = 'T', State = 'Newfoundland and Labrador' WHERE Sighting_ID = 4"
        << 0 << QStringList{"Newfoundland and Labrador"};
    QTest::newRow("year-list heading") << "Country.rpt" << marked << "countryName = 'Sighting List for Saint Vincent and the Grenadines in 2024'"
        << "UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 8"
        << 0 << QStringList{"Sighting List for Saint Vincent and the Grenadines in 2024"};
    QTest::newRow("numbers from 10,000") << "Summary1.rpt" << "" << ""
        << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12345) "
           "INSERT INTO Sightings (Bird_ID, Date, Country) SELECT 11, '2003-01-01', 'New Zealand' FROM n"
        << 0 << QStringList{"12346"};
    QTest::newRow("row numbers from 10,000") << "World.rpt" << marked << ""
        << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10200) "
           "INSERT INTO Sightings (Bird_ID, Date, Country, Mark) SELECT 11, '2003-01-01', 'New Zealand', 'T' FROM n"
        << -1 << QStringList{"10200"};
    QTest::newRow("long group heading") << "Summary1.rpt" << "" << ""
        << "UPDATE Sightings SET Country = 'The Kingdom of the Netherlands in the Caribbean, with Bonaire, Sint Eustatius "
           "and Saba, Aruba, Curaçao and Sint Maarten' WHERE Sighting_ID = 8"
        << 0 << QStringList{"The Kingdom of the Netherlands in the Caribbean, with Bonaire, Sint Eustatius and Saba, "
                            "Aruba, Curaçao and Sint Maarten"};
}

void TestReportLayout::longValuesShowWhole()
{
    QFETCH(QString, file);
    QFETCH(QString, selection);
    QFETCH(QString, formula);
    QFETCH(QString, change);
    QFETCH(int, page);
    QFETCH(QStringList, whole);
    TestAppFolder app;
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        app.exec(statement);
    ReportSettings s;
    s.reportFileName = app.folder() + file;
    s.selectionFormula = selection;
    if (!formula.isEmpty())
        s.formulas.append(formula);
    const QStringList texts = pageTexts(prepareReport(s, Database::open(app.databasePath())), page);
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
    const QStringList texts = pageTexts(prepareReport(s, Database::open(app.databasePath())), 0);
    for (const char* value : {"Rüppell's Vulture", "North Island Brown Kiwi", "Côte d'Ivoire", "O'Hare Woods",
                              "State/Province", "World Life List"})
        QVERIFY2(texts.contains(QString::fromUtf8(value)), value);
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

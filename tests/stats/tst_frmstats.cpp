// The statistics window through its widgets: it opens with each view, the region
// chooser, what a click or Enter on a bar sets as the filter, saving and printing.

#include "stats/frmstats.h"
#include "stats/statschartview.h"

#include "common/appstate.h"
#include "data/statement.h"
#include "reports/reportdata.h"
#include "testsupport.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

namespace {

// Finds the row by its visible label in column 0, so the tests do not depend on the order of the
// totals. An absent label comes back as a text naming it, which makes the comparison fail with a
// readable message.
QString total(const FrmStats& window, const QString& label)
{
    for (int r = 0; r < window.grdTotals->rowCount(); ++r)
        if (window.grdTotals->item(r, 0)->text() == label)
            return window.grdTotals->item(r, 1)->text();
    return QStringLiteral("(no row %1)").arg(label);
}

// The tips in the order of items(), so comparing the whole list checks the number and the order of
// the bars or points as well as their wording.
QStringList tips(const StatsChartView* chart)
{
    QStringList out;
    for (const StatsChartView::Item& item : chart->items())
        out << item.tip;
    return out;
}

// The sightings the sighting window would show after a drill: its whole query run.
QList<qlonglong> filteredSightings(Database& db)
{
    // The query is read from the shared application state at the time of the call, so this belongs
    // after the click or key that sets the filter.
    return sightingIdsOf(db, appState().sightingQuery);
}

QStringList storedMarks(const TestAppFolder& app)
{
    // quote() writes a NULL mark as the word NULL; joined bare, a NULL would turn the whole line
    // into NULL and hide which sighting it belonged to.
    return app.column(QStringLiteral("SELECT Sighting_ID || ':' || quote(Mark) FROM Sightings ORDER BY Sighting_ID"));
}

} // namespace

// Each test gets a fresh data folder, prompt recorder and open window from init(), so a test may
// change the database or the shared filter without disturbing the next one.
class TestFrmStats : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The data folder comes first because the window reads its database, and the recorder
        // comes before the window so that a message raised while opening is caught too.
        m_app = std::make_unique<TestAppFolder>();
        m_prompts = std::make_unique<RecordingPrompter>();
        m_window = std::make_unique<FrmStats>();
        m_window->show();
        // Clicks, focus and chart geometry need a window that is really on screen. When this check
        // fails, Qt Test skips the test function itself.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The reverse of the order in init(): the window goes while the database and the prompter
        // it works with still exist.
        m_window.reset();
        m_prompts.reset();
        m_app.reset();
    }

    void opensWithEachView_data();
    void opensWithEachView();
    void countAxisFitsTheBars_data();
    void countAxisFitsTheBars();
    void longPlaceNamesStayOnTheChart();
    void growthDatesReadDifferently_data();
    void growthDatesReadDifferently();
    void regionChooser();
    void enterOnSelectedBarSetsTheFilter();
    void clickOnBarSetsTheFilter();
    void pointsOpenTheYearsNewSpecies();
    void readsWithoutWritingMarks();
    void savesPngAndSvg();
    void saveFailureSaysWhy();
    void printsTheShownChart();
    void printButtonAsksOnLandscapePaper();
    void accessKeysShowTheViews();
    void escapeCloses();

private:
    // A click on the option's round button.
    void chooseRegion(int option)
    {
        // The option's number is also the RegionKind value: 0 is the world, 1 a country, 3
        // USA/Canada. The click lands 6 pixels from the left edge, since a radio button ignores
        // clicks on the blank space beyond its text.
        QRadioButton* button = m_window->optRegion[option];
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        // A failed QVERIFY in a helper returns from the helper only: the calling test is marked as
        // failed but runs on.
        QVERIFY(button->isChecked());
    }

    // Declared in the order they are built, so that even without cleanup() the members would be
    // destroyed with the window first.
    std::unique_ptr<TestAppFolder> m_app;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<FrmStats> m_window;
};

void TestFrmStats::opensWithEachView_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstTip");
    QTest::addColumn<int>("itemCount");
    // One point for each year that brought a new species. The year 2000 brought none, so 1995 to
    // 2001 gives six points, not seven.
    QTest::newRow("growth") << int(FrmStats::Growth) << "Life-list growth: World, 10 species"
                            << "1995: 2 new species, life list 2" << 6;
    // Years 1995 to 2001: a bar of species seen for six of them, of new species too.
    QTest::newRow("years") << int(FrmStats::Years) << "Species per year: World"
                           << "1995: 2 species seen in 2 sightings" << 12;
    // One bar for each of the fixture's five countries, the one with the most species first.
    QTest::newRow("where") << int(FrmStats::Where) << "Where: species per country in World"
                           << "USA: 4 species in 6 sightings" << 5;
}

void TestFrmStats::opensWithEachView()
{
    QFETCH(int, view);
    QCOMPARE(m_window->objectName(), QStringLiteral("frmStats"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Statistics"));
    // The window opens on the whole world, which needs no name, so the list of region names is
    // disabled.
    QVERIFY(m_window->optRegion[0]->isChecked());
    QVERIFY(!m_window->lstRegion->isEnabled());
    QCOMPARE(total(*m_window, QStringLiteral("Life total")), QStringLiteral("10"));
    QCOMPARE(total(*m_window, QStringLiteral("Sightings")), QStringLiteral("13"));
    QCOMPARE(total(*m_window, QStringLiteral("Days in the field")), QStringLiteral("8"));
    // Dates as the reports print them.
    QCOMPARE(total(*m_window, QStringLiteral("First sighting")), reportDate(QDate(1995, 4, 2), QLocale::system()));
    QCOMPARE(total(*m_window, QStringLiteral("Latest sighting")), reportDate(QDate(2001, 7, 4), QLocale::system()));
    // The row's label carries the current year, so it is built here from the clock. The fixture
    // ends in 2001, which leaves the count at 0.
    QCOMPARE(total(*m_window, QStringLiteral("This year (%1)").arg(QDate::currentDate().year())), QStringLiteral("0"));

    // A tab widget hides every page but the current one, so the tab has to be chosen before the
    // chart can be visible.
    m_window->tabViews->setCurrentIndex(view);
    StatsChartView* chart = m_window->chart(FrmStats::View(view));
    QVERIFY(chart->isVisible());
    // QTEST compares with the data column of the given name in the current row.
    QTEST(chart->chart()->title(), "title");
    QTEST(int(chart->items().size()), "itemCount");
    QTEST(chart->items().first().tip, "firstTip");
    QVERIFY(!chart->grab().isNull());
    QVERIFY(m_prompts->prompts.isEmpty());
}

void TestFrmStats::countAxisFitsTheBars_data()
{
    // Growth is left out because the test casts each series to a bar series.
    QTest::addColumn<int>("view");
    QTest::newRow("years") << int(FrmStats::Years);
    QTest::newRow("where") << int(FrmStats::Where);
}

// The count axis ends near the tallest bar, whatever the life total: a year's species on
// an axis as tall as the life list were squeezed into the bottom of the chart.
void TestFrmStats::countAxisFitsTheBars()
{
    QFETCH(int, view);
    // The recursive query counts from 1 to 30 and adds one bird for each number. Bird_ID is not
    // given, so the table assigns the keys.
    m_app->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                               "INSERT INTO RegionData (Name, SortOrder) SELECT 'Bird ' || i, 100000 + i FROM n"));
    // Ten new species in each of three years and three countries.
    m_app->exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) SELECT Bird_ID, (1980 + Bird_ID % 3) || '-05-01', "
                               "CASE Bird_ID % 3 WHEN 0 THEN 'Mongolia' WHEN 1 THEN 'Chile' ELSE 'Kenya' END "
                               "FROM RegionData WHERE Name LIKE 'Bird %'"));
    // The window from init() was built before these rows were added, so a new one is opened to
    // read them.
    m_window = std::make_unique<FrmStats>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->tabViews->setCurrentIndex(view);
    QChart* chart = m_window->chart(FrmStats::View(view))->chart();
    qreal tallest = 0, total = 0;
    // Walks every bar of every set. In the years view this takes in both the species seen and the
    // new species.
    for (QAbstractSeries* series : chart->series())
        for (QBarSet* set : static_cast<QAbstractBarSeries*>(series)->barSets())
            for (int i = 0; i < set->count(); ++i) {
                tallest = std::max(tallest, set->at(i));
                total += set->at(i);
            }
    QCOMPARE(tallest, 10.0);
    // In the country view the three added bars alone make 30, which is not more than 3 * 10; the
    // fixture's own countries lift the sum above it.
    QVERIFY(total > 3 * tallest);   // the life total is far above any one bar
    // The country bars lie on their side, so their counts run along the horizontal axis; the year
    // bars stand upright.
    const auto axes = chart->axes(view == FrmStats::Where ? Qt::Horizontal : Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    const auto* axis = qobject_cast<QValueAxis*>(axes.first());
    QVERIFY(axis);
    QCOMPARE(axis->min(), 0.0);
    // With a tallest bar of 10 the axis has to end at 10 or more and below 15. An axis scaled to
    // the life list of 40 birds would fail.
    QVERIFY2(axis->max() >= tallest && axis->max() < 1.5 * tallest,
             qPrintable(QStringLiteral("axis to %1 for bars to %2").arg(axis->max()).arg(tallest)));
}

// A long place name is shortened on its bar, never pushing the bars aside or running off
// the chart; two names alike in their beginning keep a bar each, and the tips say them whole.
void TestFrmStats::longPlaceNamesStayOnTheChart()
{
    const QString lands = QStringLiteral("South Georgia and the South Sandwich Islands (United Kingdom Overseas Territory)");
    // The second name contains the whole of the first, so cutting both at the same length would
    // give the same label twice.
    const QString isles = lands + QStringLiteral(", the outer isles");
    m_app->exec(QStringLiteral("UPDATE Sightings SET Country = ? WHERE Country = 'USA'"), {lands});
    m_app->exec(QStringLiteral("UPDATE Sightings SET Country = ? WHERE Country = 'Canada'"), {isles});
    m_window = std::make_unique<FrmStats>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->tabViews->setCurrentIndex(FrmStats::Where);
    StatsChartView* view = m_window->chart(FrmStats::Where);
    QChart* chart = view->chart();
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    // A bar category axis takes no duplicate categories: had the two long names been shortened to
    // the same text, only four of the five would be left.
    QCOMPARE(axis->count(), 5);
    const QStringList shown = tips(view);
    QVERIFY(shown.contains(QStringLiteral("%1: 4 species in 6 sightings").arg(lands)));
    // The colon after the name proves that the tip carries it to its very end; without it a longer
    // name starting the same way would pass too.
    QVERIFY(std::any_of(shown.begin(), shown.end(), [&](const QString& tip) { return tip.startsWith(isles + u':'); }));
    // The labels are measured in the axis's own font and have to fit into the space left of the
    // plot area.
    const QFontMetrics metrics(axis->labelsFont());
    for (const QString& label : axis->categories())
        QVERIFY2(metrics.horizontalAdvance(label) < chart->plotArea().left(),
                 qPrintable(QStringLiteral("%1 beside a plot from %2").arg(label).arg(chart->plotArea().left())));
    // The labels may not win their room by squeezing the bars: more than half of the chart's width
    // stays with the plot.
    QVERIFY2(chart->plotArea().width() > chart->size().width() / 2, qPrintable(QString::number(chart->plotArea().width())));

    // In the narrowest window no label runs off the chart's left edge: no ink there.
    m_window->resize(m_window->minimumSizeHint());
    // The layout follows the resize through the event loop, so the check is repeated until the
    // chart has become narrow.
    QTRY_VERIFY(view->width() < 600);
    // Lightness runs from 0 for black to 255 for white. The four leftmost columns must all stay
    // above 160, which the dark strokes of a label cut off at the edge would not.
    const QImage shot = view->grab().toImage();
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < shot.height(); ++y)
            QVERIFY2(shot.pixelColor(x, y).lightness() > 160, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
}

void TestFrmStats::growthDatesReadDifferently_data()
{
    // Each row gives the dates of the sightings and the format expected for that span: days within
    // a month, months for a span under two years, years from four years upwards.
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("format");
    QTest::newRow("one day") << QStringList{"2020-05-01"} << "d MMM";
    QTest::newRow("a month") << QStringList{"2020-05-01", "2020-05-20"} << "d MMM";
    QTest::newRow("a year") << QStringList{"2020-01-10", "2020-11-30"} << "MMM yyyy";
    QTest::newRow("two years") << QStringList{"2019-06-01", "2021-02-01"} << "MMM yyyy";
    // Just over four years, starting in the middle of January, so the year marks cannot simply
    // start at the first point.
    QTest::newRow("four years") << QStringList{"2022-01-16", "2026-02-25"} << "yyyy";
    // Here the first point lies exactly where a year mark would stand, yet the axis still has to
    // begin before it.
    QTest::newRow("from new year's day") << QStringList{"2018-01-01", "2024-05-01"} << "yyyy";
    QTest::newRow("decades") << QStringList{"1975-06-01", "2020-02-01"} << "yyyy";
}

// Each mark of the growth chart's date axis names the date it stands on, and no two read
// alike, however short the list's span: a country birded in one year showed "2025" five
// times, and four years were marked 2022, 2023, 2024, 2025, 2026 a month or so off their
// starts. The first and last points lie inside the axis, not on its edges.
void TestFrmStats::growthDatesReadDifferently()
{
    QFETCH(QStringList, dates);
    QFETCH(QString, format);
    // This row puts Testland into the chooser, which does not take its names from the sightings.
    // The window from init() can be used, as the list is filled when the option is chosen.
    m_app->exec(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES ('Testland', 'XXX')"));
    // Each date gets another bird, 1, 2 and so on, so each is a first sighting in Testland and a
    // step of the growth line.
    for (int i = 0; i < dates.size(); ++i)
        m_app->exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (?, ?, 'Testland')"), {i + 1, dates.at(i)});
    chooseRegion(int(RegionKind::Country));
    const QList<QListWidgetItem*> found = m_window->lstRegion->findItems(QStringLiteral("Testland"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    m_window->lstRegion->setCurrentItem(found.first());
    QCOMPARE(m_window->region().name, QStringLiteral("Testland"));
    auto* axis = qobject_cast<QCategoryAxis*>(m_window->chart(FrmStats::Growth)->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    const QStringList labels = axis->categoriesLabels();
    // Even a list with a single day needs two marks to show a scale; more than ten would crowd the
    // axis.
    QVERIFY2(labels.size() >= 2 && labels.size() <= 10, qPrintable(labels.join(u',')));
    for (const QString& label : labels) {
        // The mark's position is a number of milliseconds since 1970. It is read back in UTC,
        // because local time could move midnight into the day before.
        const QDate at = QDateTime::fromMSecsSinceEpoch(qint64(axis->endValue(label)), Qt::UTC).date();
        // The C locale gives English month names whatever the system's language is.
        QCOMPARE(QLocale::c().toString(at, format), label);
    }
    // Midnight UTC of a date on the axis's own millisecond scale, so that points and axis ends can
    // be compared directly.
    const auto time = [](const QString& date) { return qreal(QDate::fromString(date, Qt::ISODate).startOfDay(Qt::UTC).toMSecsSinceEpoch()); };
    QVERIFY(axis->min() < time(dates.first()));
    QVERIFY(axis->max() > time(dates.last()));
}

void TestFrmStats::regionChooser()
{
    chooseRegion(1);   // Country
    QVERIFY(m_window->lstRegion->isEnabled());
    // Switching to countries fills the list and selects its first name at once, so the totals and
    // charts below already belong to Canada.
    QCOMPARE(m_window->lstRegion->count(), 5);
    QCOMPARE(m_window->lstRegion->currentItem()->text(), QStringLiteral("Canada"));
    QCOMPARE(m_window->region().name, QStringLiteral("Canada"));
    QCOMPARE(total(*m_window, QStringLiteral("Life total")), QStringLiteral("3"));
    // Inside a country the places are its states: all three Canadian sightings are in Ontario.
    QCOMPARE(tips(m_window->chart(FrmStats::Where)), QStringList{"Ontario: 3 species in 3 sightings"});
    // The focus may move only after the click has been handled, so the test waits for it before
    // sending keys.
    QTRY_VERIFY(m_window->lstRegion->hasFocus());
    // The arrow keys choose another country.
    QTest::keyClick(m_window->lstRegion, Qt::Key_Down);
    QCOMPARE(m_window->region().name, QStringLiteral("Côte d'Ivoire"));
    QCOMPARE(total(*m_window, QStringLiteral("Life total")), QStringLiteral("1"));

    chooseRegion(3);   // USA/Canada
    QVERIFY(!m_window->lstRegion->isEnabled());
    QCOMPARE(m_window->lstRegion->count(), 0);
    // USA has 4 species and Canada 3, but together they make 6 and not 7: one species was seen in
    // both and counts once.
    QCOMPARE(total(*m_window, QStringLiteral("Life total")), QStringLiteral("6"));
    QCOMPARE(m_window->chart(FrmStats::Growth)->chart()->title(), QStringLiteral("Life-list growth: USA/Canada, 6 species"));
    QVERIFY(m_prompts->prompts.isEmpty());
}

void TestFrmStats::enterOnSelectedBarSetsTheFilter()
{
    // The spy is set up before any key is pressed, so it would also count a signal sent too early,
    // by the selection alone.
    QSignalSpy opened(m_window.get(), &FrmStats::sightingFilterSet);
    m_window->tabViews->setCurrentIndex(FrmStats::Where);
    StatsChartView* chart = m_window->chart(FrmStats::Where);
    chart->setFocus();
    // Keys act on the bars only while the chart has the focus, and the focus arrives through the
    // event loop.
    QTRY_VERIFY(chart->hasFocus());
    QCOMPARE(chart->selectedItem(), 0);   // the keyboard starts on the first bar
    QTest::keyClick(chart, Qt::Key_Down);
    QCOMPARE(chart->selectedItem(), 1);
    QVERIFY(m_window->lblItem->text().startsWith(QStringLiteral("Canada: 3 species in 3 sightings")));
    const QList<QBarSet*> sets = static_cast<QAbstractBarSeries*>(chart->chart()->series().first())->barSets();
    // Canada is the second bar from the top, so the fourth of five from the bottom.
    QCOMPARE(sets.first()->selectedBars(), QList<int>{3});
    // Moving the selection only describes the bar in the label; nothing is opened until Return is
    // pressed.
    QCOMPARE(opened.count(), 0);
    QTest::keyClick(chart, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    // The same condition is left in two forms: the reports get a formula with the name written
    // into it, the sighting window a query with the name as a bound parameter.
    QCOMPARE(appState().reportSelection, QStringLiteral("{Sightings.Country} = 'Canada'"));
    QCOMPARE(appState().sightingQuery.parameters, QVariantList{QStringLiteral("Canada")});
    QCOMPARE(filteredSightings(m_app->db()), (QList<qlonglong>{3, 4, 12}));
}

void TestFrmStats::clickOnBarSetsTheFilter()
{
    // The new species of 1996 (the right bar of that year): one lifer, sighting 4.
    m_window->tabViews->setCurrentIndex(FrmStats::Years);
    StatsChartView* chart = m_window->chart(FrmStats::Years);
    QChart* c = chart->chart();
    auto* series = static_cast<QAbstractBarSeries*>(c->series().first());
    // Set 0 holds the species seen and set 1 the new species. Within a set, index 1 is 1996, the
    // second year after 1995.
    QBarSet* fresh = series->barSets().at(1);
    QSignalSpy opened(m_window.get(), &FrmStats::sightingFilterSet);
    // The year's two bars stand either side of its category's middle.
    const QPointF middle = c->mapToPosition(QPointF(1, fresh->at(1) / 2), series);
    const QPointF right = c->mapToPosition(QPointF(1.2, fresh->at(1) / 2), series);
    // The average of 1 and 1.2 is x = 1.1, inside the right bar, and half the bar's value is its
    // middle height. The point goes from chart to scene to view, whose coordinates are those of
    // the viewport that receives the click.
    const QPoint at = chart->mapFromScene(c->mapToScene(QPointF((middle.x() + right.x()) / 2, middle.y())));
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(chart->items()[chart->selectedItem()].tip, QStringLiteral("1996: 1 new species"));
    // Two species were seen in 1996 but only one was new, so a filter on the year's dates would
    // select too much; the filter names the sighting itself.
    QCOMPARE(filteredSightings(m_app->db()), QList<qlonglong>{4});
    QCOMPARE(appState().reportSelection, QStringLiteral("{Sightings.Sighting_ID} = '4'"));
}

void TestFrmStats::pointsOpenTheYearsNewSpecies()
{
    m_window->tabViews->setCurrentIndex(FrmStats::Growth);
    StatsChartView* chart = m_window->chart(FrmStats::Growth);
    // The life list is the running sum of the new species: 2, 3, 4, 6, 7 and 10. 2000 has no point
    // of its own.
    QCOMPARE(tips(chart), (QStringList{"1995: 2 new species, life list 2", "1996: 1 new species, life list 3",
                                       "1997: 1 new species, life list 4", "1998: 2 new species, life list 6",
                                       "1999: 1 new species, life list 7", "2001: 3 new species, life list 10"}));
    chart->setFocus();
    QTRY_VERIFY(chart->hasFocus());
    // End jumps to the last point, 2001. The next key is Key_Enter, the one on the keypad, which
    // has to open an item just as Return does.
    QTest::keyClick(chart, Qt::Key_End);
    QTest::keyClick(chart, Qt::Key_Enter);
    // Sightings 9 and 11 are from 2001 as well, but brought no new species and are left out.
    QCOMPARE(filteredSightings(m_app->db()), (QList<qlonglong>{8, 10, 12}));
    QVERIFY(appState().sightingQuery.text.startsWith(appState().baseQuery + QStringLiteral("WHERE ")));
}

void TestFrmStats::readsWithoutWritingMarks()
{
    // Two known marks give the comparison something to lose: a window that cleared or set marks to
    // do its counting would change this list.
    m_app->exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (3, 9)"));
    const QStringList before = storedMarks(*m_app);
    // World comes last because it is checked already when the window opens, and so that the item
    // opened next belongs to the world.
    for (int option : {1, 2, 3, 4, 0})
        chooseRegion(option);
    m_window->chart(FrmStats::Years)->openItem(1);
    QCOMPARE(storedMarks(*m_app), before);
}

void TestFrmStats::savesPngAndSvg()
{
    QTemporaryDir dir;
    m_window->tabViews->setCurrentIndex(FrmStats::Years);
    const QString png = dir.filePath(QStringLiteral("years.png"));
    // The suffix of the file name chooses the format, with no other argument: first a PNG, then an
    // SVG from the same call.
    QVERIFY(m_window->saveChart(png));
    const QImage image(png);
    QVERIFY(!image.isNull());
    // The picture has the screen's real pixels: at a device pixel ratio of 2, a chart 800 wide is
    // saved 1600 wide.
    QCOMPARE(image.size(), m_window->chart(FrmStats::Years)->size() * m_window->devicePixelRatio());
    const QString svg = dir.filePath(QStringLiteral("years.svg"));
    QVERIFY(m_window->saveChart(svg));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Finding the title in the raw bytes shows that the SVG keeps it as text and does not draw it
    // as outlines.
    QVERIFY(file.readAll().contains("Species per year: World"));
    // Nothing but the two pictures: no temporary file is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"years.png", "years.svg"}));
    QVERIFY(m_prompts->prompts.isEmpty());
}

void TestFrmStats::saveFailureSaysWhy()
{
    QTemporaryDir dir;
    // The folder in the middle of the path does not exist, so writing fails on every platform
    // without changing any permissions.
    const QString path = dir.filePath(QStringLiteral("no such folder/growth.png"));
    QVERIFY(!m_window->saveChart(path));
    // One message only, however many steps of the saving fail.
    QCOMPARE(m_prompts->titles(), QStringList{"Save Picture"});
    QVERIFY(m_prompts->texts().first().startsWith(QStringLiteral("The chart could not be saved as ") + path));
    QVERIFY(!QFile::exists(path));
}

void TestFrmStats::printsTheShownChart()
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // PDF output needs no installed printer and opens no dialog, so the test can run on any
    // machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("where.pdf")));
    m_window->tabViews->setCurrentIndex(FrmStats::Where);
    m_window->printChart(printer);
    QFile pdf(printer.outputFileName());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The header alone would pass the check above, so the file must also have some size to it.
    QVERIFY(pdf.size() > 2000);
}

// The button goes through the print module's dialog; cancelled, nothing is said.
void TestFrmStats::printButtonAsksOnLandscapePaper()
{
    QString dialogClass;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The click below does not return until the dialog is closed, so the answer has to be queued
    // first. The timer fires inside the dialog's own event loop, and the captured locals are still
    // alive then.
    QTimer::singleShot(0, m_window.get(), [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            dialogClass = QString::fromLatin1(dialog->metaObject()->className());
            orientation = dialog->printer()->pageLayout().orientation();
            dialog->reject();
        }
    });
    // If no print dialog is active when the timer fires, the class name stays empty and the next
    // comparison fails. The orientation starts as portrait, so landscape can only come from the
    // dialog's printer.
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QCOMPARE(dialogClass, QStringLiteral("QPrintDialog"));
    QCOMPARE(orientation, QPageLayout::Landscape);
    QVERIFY(m_prompts->texts().isEmpty());
}

void TestFrmStats::accessKeysShowTheViews()
{
    m_window->chart(FrmStats::Growth)->setFocus();
    // Growth is the first view shown, so its key is tried last; this way each of the three keys
    // has to change the tab.
    QTest::keyClick(m_window.get(), Qt::Key_W, Qt::AltModifier);
    QCOMPARE(m_window->tabViews->currentIndex(), int(FrmStats::Where));
    QTest::keyClick(m_window.get(), Qt::Key_Y, Qt::AltModifier);
    QCOMPARE(m_window->tabViews->currentIndex(), int(FrmStats::Years));
    QTest::keyClick(m_window.get(), Qt::Key_G, Qt::AltModifier);
    QCOMPARE(m_window->tabViews->currentIndex(), int(FrmStats::Growth));
}

void TestFrmStats::escapeCloses()
{
    m_window->chart(FrmStats::Growth)->setFocus();
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    // Closing only hides the window here; the object itself lives on until cleanup().
    QVERIFY(!m_window->isVisible());
}

// Creates the QApplication that widgets need and runs each private slot. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFrmStats)
#include "tst_frmstats.moc"

/*
 * Loads the numbers of one region from the database and turns them into three charts and a table
 * of totals. A choice of region runs from the option buttons through the name list to
 * regionChosen, which stores it in m_region and calls showNumbers; that fills m_numbers once, and
 * the table and the charts are all rebuilt from it. Each chart is handed over with a list of items
 * that tie a bar or point to a tip and to a function that finds its sightings when it is opened.
 * openDrill then puts that selection into the shared application state and signals it. Saving and
 * printing work on the chart of the current tab.
 */
#include "frmstats.h"

#include "statschartview.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/busypointer.h"
#include "common/childwindow.h"
#include "common/namedbutton.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "reports/printing.h"
#include "reports/reportdata.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QStyle>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// World and USA/Canada have fixed titles; the other kinds show the name picked in the list, which
// is empty when no row is current.
QString regionTitle(const StatsRegion& region)
{
    switch (region.kind) {
    case RegionKind::World: return QStringLiteral("World");
    case RegionKind::UsaCanada: return QStringLiteral("USA/Canada");
    default: return region.name;
    }
}

// What the places of a Sightings column are called in a chart's title.
QString placeWord(const QString& column)
{
    if (column == QLatin1String("Country"))
        return QStringLiteral("country");
    if (column == QLatin1String("State"))
        return QStringLiteral("state/province");
    if (column == QLatin1String("District"))
        return QStringLiteral("county/district");
    return QStringLiteral("site");
}

// A date's place on a time axis, in milliseconds from the start of 1970. UTC has no clock changes,
// so each day is 86,400,000 wide and a point falls exactly on the mark of the same date: 2 January
// 1970 gives 86400000.
qreal chartTime(const QDate& date)
{
    return qreal(date.startOfDay(Qt::UTC).toMSecsSinceEpoch());
}

// Only 1 takes the singular, so 0 reads "0 sightings".
QString plural(int count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// A count axis from 0 to at least top (1 when there is nothing), on round numbers.
void fitFromZero(QValueAxis* axis, int top)
{
    // With top 0 the range is still 0 to 1, as an axis needs some length.
    axis->setRange(0, std::max(1, top));
    // For top 3 the axis gets 4 ticks, at 0, 1, 2 and 3. From 5 on, the axis chooses its own step.
    if (top < 5) {
        // One tick per whole number: a count has no fractions to label.
        axis->setTickCount(std::max(1, top) + 1);
        return;
    }
    // Rounding may move both ends of the range, so the lower end is set to 0 again afterwards and
    // the bars keep their true proportions.
    axis->applyNiceNumbers();
    axis->setMin(0);
}

// A place's name as a bar's label: a long one would take the bars' room and run off the
// chart, so it is shortened (the bar's tip says it whole). Labels must differ, or the axis
// would drop one: a shortened one like an earlier label gets an invisible mark.
QString barLabel(const QString& name, const QStringList& earlier, const QFont& font)
{
    const QFontMetrics metrics(font);
    // The limit is the width of a long country name in the font passed in, so it grows with the
    // font. A name that fits comes back unchanged.
    QString label = metrics.elidedText(name, Qt::ElideRight, metrics.horizontalAdvance(QStringLiteral("Democratic Republic of the Congo")));
    // Each pass adds one more zero-width space, so a third label of the same text ends with two.
    // This works only if earlier holds the labels made so far for the same axis.
    while (earlier.contains(label))
        label += QChar(0x200B);
    return label;
}

// The first step in units (of years, months or days) that leaves at most `most` gaps
// between marks: as many as the marks' labels have room for in a small window.
int markStep(qint64 units, std::initializer_list<int> steps, int most)
{
    // Whole-number division: 26 units with steps 1, 2, 5 and at most 8 gaps give 26, 13 and 5, so
    // the step is 5.
    for (const int step : steps)
        if (units / step <= most)
            return step;
    // When even the largest step leaves too many gaps it is used all the same; steps must
    // therefore not be empty.
    return *std::prev(steps.end());
}

// An axis of dates from first to last, marked at the start of whole years, months or days
// (as finely as the span needs), so that every mark names the day it stands on and no two
// marks read alike.
QCategoryAxis* dateAxis(const QDate& first, const QDate& last)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The marks are few enough for their labels; the axis would cut some to "..." anyway.
    axis->setTruncateLabels(false);
    QDate from, to;
    const qint64 days = first.daysTo(last);
    // More than 1095 days are marked by years, 61 to 1095 by months, fewer by days. In each case
    // from ends up before first and to after last, a whole number of steps apart, so the loop's
    // last mark is exactly to.
    if (days > 3 * 365) {
        // For 1998 to 2023 there are 26 years, which gives step 5; from becomes 1995, to becomes
        // 2025, and the marks are 1995, 2000 and so on.
        const int step = markStep(last.year() - first.year() + 1, {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}, 8);
        from = QDate(first.year() - first.year() % step, 1, 1);
        if (from == first)   // a point on the axis's very edge would show half
            from = from.addYears(-step);
        // The added step puts the end past last even when last lies in a marked year: with step 5,
        // a date in 2025 gives 2030.
        to = QDate(last.year() - last.year() % step + step, 1, 1);
        for (QDate mark = from; mark <= to; mark = mark.addYears(step))
            axis->append(QString::number(mark.year()), chartTime(mark));
    } else if (days > 60) {
        // Counts the calendar months touched, both ends included: November 2022 to February 2023
        // is 12 + 2 - 11 + 1 = 4.
        const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
        // The steps all divide 12, so the marks fall on the same months every year; a step that
        // didn't could miss the end computed below.
        const int step = markStep(months, {1, 2, 3, 6, 12}, 4);
        // Goes back to the step's month counted from January: with step 3, May becomes 5 - 4 % 3 =
        // 4, April.
        from = QDate(first.year(), first.month() - (first.month() - 1) % step, 1);
        if (from == first)
            from = from.addMonths(-step);
        to = QDate(last.year(), last.month() - (last.month() - 1) % step, 1).addMonths(step);
        // Labels are formatted in the C locale, so the month names are English like the window's
        // other texts, whatever the system's language.
        for (QDate mark = from; mark <= to; mark = mark.addMonths(step))
            axis->append(QLocale::c().toString(mark, QStringLiteral("MMM yyyy")), chartTime(mark));
    } else {
        // The 2 extra days are a margin of one day on each side, so a span of a single day still
        // gets an axis, with marks the day before, on the day and the day after.
        const int step = markStep(days + 2, {1, 2, 7, 14}, 6);
        from = first.addDays(-1);
        // Rounds the length up to whole steps: 11 days between first and last make 13 with the
        // margin, the step is 2, and the axis runs 14 days.
        to = from.addDays((days + 2 + step - 1) / step * step);
        for (QDate mark = from; mark <= to; mark = mark.addDays(step))
            axis->append(QLocale::c().toString(mark, QStringLiteral("d MMM")), chartTime(mark));
    }
    axis->setRange(chartTime(from), chartTime(to));
    return axis;
}

// Without animation a new chart stands in its final form at once, so a picture or print never
// catches it half drawn.
QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace

// Builds the controls first and loads the numbers last, because showNumbers writes into the table
// and all three charts.
FrmStats::FrmStats(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowTitle(QStringLiteral("Statistics"));
    placeOnFirstShow(this, 300);

    tabViews = new QTabWidget;
    tabViews->setObjectName(QStringLiteral("tabViews"));
    // Must stay in the order of the View enum: the index serves this table, m_charts and the tab
    // alike, and shownChart relies on it.
    const std::array<std::pair<const char*, const char*>, ViewCount> views = {{
        {"chtGrowth", "Life-List &Growth"}, {"chtYears", "Species per &Year"}, {"chtWhere", "&Where"}}};
    for (int v = 0; v < ViewCount; ++v) {
        m_charts[v] = new StatsChartView;
        m_charts[v]->setObjectName(QLatin1String(views[v].first));
        m_charts[v]->setMinimumSize(480, 320);
        tabViews->addTab(m_charts[v], QLatin1String(views[v].second));
        connect(m_charts[v], &StatsChartView::itemOpened, this, &FrmStats::openDrill);
        // The label is created only after this loop. The function reads lblItem when the signal
        // comes, so the label has to exist before the first chart is set. An empty tip means
        // nothing is selected and brings the general hint back.
        connect(m_charts[v], &StatsChartView::selectionChanged, this, [this](const QString& tip) {
            lblItem->setText(tip.isEmpty() ? QStringLiteral("Click a bar or point, or select one and press Enter, to see its sightings.")
                                           : tip + QStringLiteral(" - Enter shows these sightings."));
        });
    }
    lblItem = new QLabel;
    lblItem->setObjectName(QStringLiteral("lblItem"));

    cmdSave = namedButton(QStringLiteral("cmdSave"), QStringLiteral("&Save Picture..."), this);
    cmdPrint = namedButton(QStringLiteral("cmdPrint"), QStringLiteral("&Print..."), this);
    cmdCancel = namedButton(QStringLiteral("cmdCancel"), QStringLiteral("&Close"), this);
    new DialogButtons(this, nullptr, cmdCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(buildRegionFrame(), 1);
    left->addWidget(buildTotalsFrame());
    auto* right = new QVBoxLayout;
    // The stretch here and on the region frame lets the charts and the name list take up extra
    // height, while the totals keep theirs.
    right->addWidget(tabViews, 1);
    right->addWidget(lblItem);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdPrint);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addLayout(buttons);
    resize(QSize(960, 620).expandedTo(minimumSizeHint()));

    connect(cmdSave, &QPushButton::clicked, this, &FrmStats::cmdSaveClicked);
    connect(cmdPrint, &QPushButton::clicked, this, &FrmStats::cmdPrintClicked);
    // Inside an MDI area this widget sits in a sub-window, and it is that frame which has to
    // close; on its own the widget closes itself.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });

    // Checking a button in code does not emit idClicked, so optRegionClicked does not run. The
    // list is therefore disabled and the first numbers are loaded by hand here.
    optRegion[int(RegionKind::World)]->setChecked(true);
    lstRegion->setEnabled(false);
    showNumbers();
}

QWidget* FrmStats::buildRegionFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Reg&ion"));
    frame->setObjectName(QStringLiteral("fraRegion"));
    m_regions = new QButtonGroup(this);
    const std::array<std::pair<RegionKind, const char*>, 5> kinds = {{
        // Keys the buttons (S, P, C) and the views (G, Y, W) leave free.
        {RegionKind::World, "W&orld"},
        {RegionKind::UsaCanada, "&USA/Canada"},
        {RegionKind::Country, "Cou&ntry"},
        {RegionKind::State, "State/Pro&v"},
        {RegionKind::County, "County/&Dist."},
    }};
    auto* layout = new QVBoxLayout(frame);
    for (const auto& [kind, caption] : kinds) {
        // The kind's value is both the slot in optRegion and the button's id, which is turned back
        // into a RegionKind later. The kinds must therefore have the values 0 to 4.
        const int index = int(kind);
        optRegion[index] = new QRadioButton(QLatin1String(caption));
        optRegion[index]->setObjectName(QStringLiteral("optRegion_") + QString::number(index));
        m_regions->addButton(optRegion[index], index);
        layout->addWidget(optRegion[index]);
    }
    lstRegion = new QListWidget;
    lstRegion->setObjectName(QStringLiteral("lstRegion"));
    lstRegion->setAccessibleName(QStringLiteral("Region"));
    // Wide enough for a fairly long name beside the vertical scroll bar, with the frame on both
    // sides and a little room to spare.
    lstRegion->setMinimumWidth(lstRegion->fontMetrics().horizontalAdvance(QStringLiteral("United Arab Emirates"))
                               + lstRegion->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * lstRegion->frameWidth() + 8);
    layout->addWidget(lstRegion, 1);
    // idClicked comes from the user's choice only, currentRowChanged also from code;
    // optRegionClicked makes use of the second and blocks it where it is unwanted.
    connect(m_regions, &QButtonGroup::idClicked, this, &FrmStats::optRegionClicked);
    connect(lstRegion, &QListWidget::currentRowChanged, this, &FrmStats::regionChosen);
    return frame;
}

QWidget* FrmStats::buildTotalsFrame()
{
    // No access key: the table takes no focus, so there is nothing for one to go to.
    auto* frame = new QGroupBox(QStringLiteral("Totals"));
    frame->setObjectName(QStringLiteral("fraTotals"));
    grdTotals = new QTableWidget(0, 2);
    grdTotals->setObjectName(QStringLiteral("grdTotals"));
    grdTotals->horizontalHeader()->hide();
    grdTotals->verticalHeader()->hide();
    grdTotals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdTotals->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grdTotals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTotals->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTotals->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTotals->setFocusPolicy(Qt::NoFocus);
    grdTotals->setShowGrid(false);
    // Rows of one fixed height let fillTotals add them up and size the table to fit, which it must
    // do because both scroll bars are off.
    grdTotals->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdTotals->verticalHeader()->setDefaultSectionSize(grdTotals->fontMetrics().height() + 6);
    grdTotals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdTotals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(grdTotals);
    return frame;
}

// Fills the name list for the kinds that need a name, then gets the numbers loaded once: by
// selecting the first row, which signals regionChosen, or by calling regionChosen directly when
// there is no row.
void FrmStats::optRegionClicked(int index)
{
    const auto kind = RegionKind(index);
    const bool named = kind != RegionKind::World && kind != RegionKind::UsaCanada;
    {
        // Keeps clear and addItems from signalling a row change, which would load numbers for a
        // half-made choice. The block ends before setCurrentRow below, whose signal is needed.
        const QSignalBlocker quiet(lstRegion);
        lstRegion->clear();
        // The enabled state also tells regionChosen whether the region has a name to read.
        lstRegion->setEnabled(named);
        if (named) {
            try {
                lstRegion->addItems(statsRegionNames(requireAppDatabase(), kind));
            } catch (const SorviError& e) {
                // After a failure the list stays empty, so the path below goes on to regionChosen
                // with an empty name.
                showFailure(e, this);
            }
        }
    }
    if (named && lstRegion->count() > 0) {
        lstRegion->setCurrentRow(0);
        // Queued: an option chosen by an arrow key takes the focus itself after its click.
        QTimer::singleShot(0, lstRegion, [list = lstRegion] {
            // By the time this runs another option may have been chosen and the list disabled
            // again. The list is the timer's context too, so nothing runs if it has been
            // destroyed.
            if (list->isEnabled())
                list->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    regionChosen();
}

// Reads the choice back from the controls. One option is checked from the constructor on, so
// checkedId always names a kind.
void FrmStats::regionChosen()
{
    StatsRegion region;
    region.kind = RegionKind(m_regions->checkedId());
    if (lstRegion->isEnabled()) {
        // No row is current when the names could not be read or there are none; the region's name
        // is then empty.
        const QListWidgetItem* item = lstRegion->currentItem();
        region.name = item ? item->text() : QString();
    }
    m_region = region;
    showNumbers();
}

// Runs the query and redraws everything from its one result, so the table and the charts always
// describe the same region.
void FrmStats::showNumbers()
{
    BusyPointer busy;
    try {
        m_numbers = statsNumbers(requireAppDatabase(), m_region);
    } catch (const SorviError& e) {
        // Empty numbers replace the previous region's, so the charts below are redrawn empty under
        // the new title and don't show old figures. The pointer is restored first because the
        // message waits for the user.
        m_numbers = StatsNumbers();
        busy.restore();
        showFailure(e, this);
    }
    fillTotals();
    buildGrowthChart();
    buildYearsChart();
    buildWhereChart();
}

void FrmStats::fillTotals()
{
    const int thisYear = QDate::currentDate().year();
    QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Life total"), QString::number(m_numbers.lifeTotal)},
        {QStringLiteral("This year (%1)").arg(thisYear), QString::number(m_numbers.year(thisYear).species)},
        {QStringLiteral("Sightings"), QString::number(m_numbers.sightings)},
        {QStringLiteral("Days in the field"), QString::number(m_numbers.days)},
        // In the form the reports print dates in.
        {QStringLiteral("First sighting"), m_numbers.first.isValid() ? reportDate(m_numbers.first, QLocale::system()) : QString()},
        {QStringLiteral("Latest sighting"), m_numbers.latest.isValid() ? reportDate(m_numbers.latest, QLocale::system()) : QString()},
    };
    // This row appears only when there is something to count, so the table has six or seven rows
    // and its height is worked out anew each time.
    if (m_numbers.undatedLifers > 0)
        rows.append({QStringLiteral("Species seen only undated"), QString::number(m_numbers.undatedLifers)});
    grdTotals->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // The table owns its items and deletes the one it replaces, so refilling it leaks nothing.
        grdTotals->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        auto* value = new QTableWidgetItem(rows[r].second);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdTotals->setItem(r, 1, value);
    }
    // The rows and the frame's two edges make up the exact height; with no scroll bars, anything
    // less would hide the last rows.
    int height = 2 * grdTotals->frameWidth();
    for (int r = 0; r < grdTotals->rowCount(); ++r)
        height += grdTotals->rowHeight(r);
    grdTotals->setFixedHeight(height);
}

void FrmStats::buildGrowthChart()
{
    QChart* chart = newChart(QStringLiteral("Life-list growth: %1, %2").arg(regionTitle(m_region), QString::number(m_numbers.lifeTotal) + QStringLiteral(" species")));
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("Life list"));
    auto* lifers = new QScatterSeries;
    lifers->setName(QStringLiteral("New species of the year"));
    lifers->setMarkerSize(10);
    lifers->setSelectedColor(Qt::red);
    QList<StatsChartView::Item> items;
    const QList<LifeStep>& steps = m_numbers.growth;
    // The line is a staircase: each step adds a point at the old total and one at the new, on the
    // same date. Totals 3 and then 5 give (d1, 0), (d1, 3), (d2, 3), (d2, 5).
    int previous = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const qreal x = chartTime(steps[i].date);
        line->append(x, previous);
        line->append(x, steps[i].total);
        previous = steps[i].total;
        // A year's point stands on its last new species.
        const int year = steps[i].date.year();
        // Skips a step when the next one is in the same year, which relies on growth being in date
        // order. The life-list line above still gets every step.
        if (i + 1 < steps.size() && steps[i + 1].date.year() == year)
            continue;
        lifers->append(x, steps[i].total);
        const int count = m_numbers.year(year).newSpecies;
        // Copied into the drill, because m_region may have changed by the time the point is
        // opened. The sightings are looked up then, not now.
        const StatsRegion region = m_region;
        items.append({.series = lifers, .index = int(lifers->count()) - 1,
                      .tip = QStringLiteral("%1: %2, life list %3").arg(year).arg(QString::number(count) + QStringLiteral(" new species")).arg(steps[i].total),
                      .drill = [region, year] { return sightingsDrill(liferSightings(requireAppDatabase(), region, year)); }});
    }
    // Carries the line on level to the latest sighting, so a time without new species shows as a
    // flat stretch.
    if (!steps.isEmpty() && m_numbers.latest > steps.last().date)
        line->append(chartTime(m_numbers.latest), previous);
    chart->addSeries(line);
    chart->addSeries(lifers);
    // Without any step the axis shows the year up to today. Otherwise it must reach as far as the
    // level end of the line.
    const QDate first = steps.isEmpty() ? QDate::currentDate().addYears(-1) : steps.first().date;
    const QDate last = steps.isEmpty() ? QDate::currentDate() : std::max(m_numbers.latest, steps.last().date);
    QCategoryAxis* x = dateAxis(first, last);
    x->setTitleText(QStringLiteral("Date of first sighting"));
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("Species"));
    y->setMin(0);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can only be attached to axes its chart already has, so both series and both axes
    // are added before this.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    // After the loop previous holds the last total, the highest point of the line, or 0 when there
    // are no steps.
    fitFromZero(y, previous);
    m_charts[Growth]->setChart(chart, items);
}

void FrmStats::buildYearsChart()
{
    QChart* chart = newChart(QStringLiteral("Species per year: %1").arg(regionTitle(m_region)));
    auto* seen = new QBarSet(QStringLiteral("Species seen"));
    auto* fresh = new QBarSet(QStringLiteral("New species"));
    seen->setSelectedColor(Qt::red);
    fresh->setSelectedColor(Qt::red);
    QStringList years;
    QList<StatsChartView::Item> items;
    const StatsRegion region = m_region;
    for (int i = 0; i < m_numbers.years.size(); ++i) {
        const YearCount& y = m_numbers.years[i];
        years << QString::number(y.year);
        *seen << y.species;
        *fresh << y.newSpecies;
        const int year = y.year;
        // A bar of height 0 can't be clicked, so it gets no item. The index is the bar's position
        // in its set, and both sets receive a value for every year to keep positions equal.
        if (y.species > 0)
            items.append({.set = seen, .index = i, .tip = QStringLiteral("%1: %2 seen in %3").arg(year).arg(QString::number(y.species) + QStringLiteral(" species"), plural(y.sightings, QStringLiteral("sighting"), QStringLiteral("sightings"))),
                          .drill = [region, year] { return yearDrill(region, year); }});
        if (y.newSpecies > 0)
            items.append({.set = fresh, .index = i, .tip = QStringLiteral("%1: %2").arg(year).arg(QString::number(y.newSpecies) + QStringLiteral(" new species")),
                          .drill = [region, year] { return sightingsDrill(liferSightings(requireAppDatabase(), region, year)); }});
    }
    auto* series = new QBarSeries;
    series->setBarWidth(0.8);
    series->append(seen);
    series->append(fresh);
    chart->addSeries(series);
    // Bars stand at 0, 1, 2 ...; a long run of years is labelled every fifth or tenth.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a place of room on either side of the bars: three years give -0.5 to 2.5, and no years
    // still give -0.5 to 0.5.
    x->setRange(-0.5, std::max<qsizetype>(1, years.size()) - 0.5);
    const int step = years.size() <= 15 ? 1 : years.size() <= 40 ? 5 : 10;
    // Labels go by the calendar year, not the position: 30 years from 1988 have step 5 and are
    // labelled 1990, 1995, 2000 and so on.
    for (int i = 0; i < years.size(); ++i)
        if (m_numbers.years[i].year % step == 0 || step == 1)
            x->append(years[i], i);
    x->setGridLineVisible(false);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("Species"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // The axis is fitted to the tallest "Species seen" bar.
    int tallest = 0;
    for (const YearCount& year : m_numbers.years)
        tallest = std::max(tallest, year.species);
    fitFromZero(y, tallest);
    m_charts[Years]->setChart(chart, items);
}

void FrmStats::buildWhereChart()
{
    const QList<PlaceCount>& places = m_numbers.places;
    const QString word = placeWord(m_numbers.placeColumn);
    QChart* chart = newChart(places.isEmpty() ? QStringLiteral("Where: no sighting in %1 names a %2").arg(regionTitle(m_region), word)
                                              : QStringLiteral("Where: species per %1 in %2%3")
                                                    .arg(word, regionTitle(m_region),
                                                         places.size() >= 20 ? QStringLiteral(", the top 20") : QString()));
    auto* set = new QBarSet(QStringLiteral("Species"));
    set->setSelectedColor(Qt::red);
    QStringList names;
    QList<StatsChartView::Item> items;
    const StatsRegion region = m_region;
    const QString column = m_numbers.placeColumn;
    // The most species at the top: bars are laid out from the bottom.
    for (qsizetype i = places.size() - 1; i >= 0; --i) {
        names << places[i].name;
        *set << places[i].species;
    }
    // Items keep the order of places while the bars are reversed, so the index is turned round: of
    // 5 places, the first is bar 4 and the last is bar 0.
    for (int i = 0; i < places.size(); ++i) {
        const PlaceCount& p = places[i];
        const QString name = p.name;
        items.append({.set = set, .index = int(places.size()) - 1 - i,
                      .tip = QStringLiteral("%1: %2 in %3").arg(name, QString::number(p.species) + QStringLiteral(" species"), plural(p.sightings, QStringLiteral("sighting"), QStringLiteral("sightings"))),
                      .drill = [region, column, name] { return placeDrill(region, column, name); }});
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    chart->legend()->hide();
    auto* y = new QBarCategoryAxis;
    // Where even a shortened name is too wide for a narrow chart, the axis shortens it
    // more: without that it would run off the chart's left edge.
    y->setTruncateLabels(true);
    auto* x = new QValueAxis;
    x->setLabelFormat(QStringLiteral("%d"));
    x->setTitleText(QStringLiteral("Species"));
    // The axis joins the chart before its labels are made, because barLabel measures with the font
    // it has from then on.
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    QStringList labels;
    for (const QString& name : names)
        labels << barLabel(name, labels, y->labelsFont());   // in the font the chart's theme gave
    // The labels are in the order of names, the same as the values in the set, so each stands
    // beside its own bar.
    y->append(labels);
    series->attachAxis(y);
    series->attachAxis(x);
    // The first place sets the scale, which relies on places being sorted with the most species
    // first.
    fitFromZero(x, places.isEmpty() ? 0 : places.first().species);
    m_charts[Where]->setChart(chart, items);
}

// Starts from the base query, so a drill replaces an earlier filter and doesn't narrow it. Both
// values are set before the signal, because its receivers read them from the application state.
void FrmStats::openDrill(const Drill& drill)
{
    AppState& state = appState();
    state.sightingQuery = drillQuery(state.baseQuery, drill);
    state.reportSelection = drill.formula;
    emit sightingFilterSet();
}

StatsChartView* FrmStats::shownChart() const
{
    // The tab widget's index is -1 when no tab is current; the bounds keep it inside m_charts.
    return m_charts[qBound(0, tabViews->currentIndex(), int(ViewCount) - 1)];
}

bool FrmStats::saveChart(const QString& path)
{
    StatsChartView* view = shownChart();
    // The data goes to a temporary file until commit, so a failed save leaves an existing picture
    // of that name as it was.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written && path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        // The drawing takes the view's size on the screen, so it has the same proportions and
        // layout as the chart shown.
        svg.setSize(view->size());
        svg.setViewBox(QRect(QPoint(), view->size()));
        svg.setTitle(view->chart()->title());
        QPainter painter(&svg);
        view->render(&painter);
        // Ends the drawing here to learn whether it succeeded, and before commit, so that the SVG
        // is complete in the file.
        written = painter.end();
    } else if (written) {
        written = view->grab().save(&file, "PNG");
    }
    // Commits only if everything before it succeeded; otherwise the file object drops the
    // temporary file when it goes out of scope.
    written = written && file.commit();
    if (!written)
        showInformation(QStringLiteral("Save Picture"),
                        QStringLiteral("The chart could not be saved as %1: %2").arg(path, file.errorString()), this);
    return written;
}

void FrmStats::printChart(QPagedPaintDevice& printer)
{
    QPainter painter(&printer);
    // The painter's viewport is the printer's drawing area in its own units, so the chart is
    // scaled to the page whatever the resolution.
    shownChart()->render(&painter, QRectF(painter.viewport()));
}

void FrmStats::cmdSaveClicked()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Picture"), QString(),
                                                      QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString file = path;
    // saveChart picks the format from the ending, so a name without a known one gets that of the
    // chosen filter: "growth" becomes "growth.svg" under the SVG filter.
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && !file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        file += filter.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    // The result isn't needed here, as saveChart shows its own message on failure.
    saveChart(file);
}

void FrmStats::cmdPrintClicked()
{
    PrintJob job;
    job.documentName = windowTitle();
    job.orientation = QPageLayout::Landscape;
    try {
        // The chart fills a single page, so the two numbers passed to the function are ignored.
        printWithDialog(job, [this](QPagedPaintDevice& printer, int, int) { printChart(printer); }, this);
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

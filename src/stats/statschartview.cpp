/*
 * Ties a chart to a flat list of items so that mouse and keyboard share one selection. Clicks and
 * hovers on bar sets and series are translated by itemOf() into an index in m_items, while keys
 * compute that index from m_selected; both then go through selectItem() and openItem(). Opening
 * runs the item's drill function and passes the result on through itemOpened.
 */
#include "statschartview.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QKeyEvent>
#include <QSet>
#include <QToolTip>
#include <QXYSeries>

StatsChartView::StatsChartView(QWidget* parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
}

void StatsChartView::setChart(QChart* chart, const QList<Item>& items)
{
    // Fetched first because QChartView::setChart() hands ownership of the previous chart back to
    // the caller, so it has to be deleted here.
    QChart* old = QChartView::chart();
    QChartView::setChart(chart);
    delete old;
    m_items = items;
    // Reset directly: selectItem() would deselect through the old item's set or series, which went
    // with the old chart.
    m_selected = -1;
    connectItems();
    emit selectionChanged(QString());
}

void StatsChartView::connectItems()
{
    // Many items can share one set or series. Collecting them first gives each one connection;
    // otherwise a single click would open its sightings once per item.
    QSet<QBarSet*> sets;
    QSet<QXYSeries*> series;
    for (const Item& item : std::as_const(m_items)) {
        if (item.set)
            sets.insert(item.set);
        if (item.series)
            series.insert(item.series);
    }
    for (QBarSet* set : sets) {
        connect(set, &QBarSet::clicked, this, [this, set](int index) {
            const int item = itemOf(set, index);
            selectItem(item);
            openItem(item);
        });
        connect(set, &QBarSet::hovered, this, [this, set](bool on, int index) {
            if (on)
                showTip(itemOf(set, index));
            else
                QToolTip::hideText();
        });
    }
    for (QXYSeries* s : series) {
        connect(s, &QXYSeries::clicked, this, [this, s](const QPointF& point) {
            const int item = itemOf(s, point);
            selectItem(item);
            openItem(item);
        });
        connect(s, &QXYSeries::hovered, this, [this, s](const QPointF& point, bool on) {
            if (on)
                showTip(itemOf(s, point));
            else
                QToolTip::hideText();
        });
    }
}

int StatsChartView::itemOf(const QBarSet* set, int index) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].set == set && m_items[i].index == index)
            return i;
    return -1;
}

int StatsChartView::itemOf(const QXYSeries* series, const QPointF& point) const
{
    // The series reports the point under the mouse: the nearest of its points.
    int best = -1;
    qreal bestDistance = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].series != series)
            continue;
        const QPointF p = series->at(m_items[i].index);
        // Only the horizontal distance counts, and a tie stays with the earlier item. With points
        // at x 2000 and 2010 and the mouse at 2006, the distances are 6 and 4, so the second wins.
        const qreal distance = qAbs(p.x() - point.x());
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void StatsChartView::showTip(int item)
{
    if (item >= 0)
        QToolTip::showText(QCursor::pos(), m_items[item].tip, this);
}

void StatsChartView::selectItem(int item)
{
    // An index of -1 from itemOf() ends here, so this method cannot clear a selection. Selecting
    // the current item again emits nothing.
    if (item < 0 || item >= m_items.size() || item == m_selected)
        return;
    if (m_selected >= 0) {
        const Item& old = m_items[m_selected];
        if (old.set)
            old.set->deselectBar(old.index);
        if (old.series)
            old.series->deselectPoint(old.index);
    }
    m_selected = item;
    const Item& now = m_items[item];
    if (now.set)
        now.set->selectBar(now.index);
    if (now.series)
        now.series->selectPoint(now.index);
    emit selectionChanged(now.tip);
}

void StatsChartView::openItem(int item)
{
    if (item < 0 || item >= m_items.size())
        return;
    // The sighting window opens over the chart: the tip would stay on top of it.
    QToolTip::hideText();
    // Every item needs a drill by now, since calling an empty std::function throws.
    emit itemOpened(m_items[item].drill());
}

void StatsChartView::focusInEvent(QFocusEvent* event)
{
    QChartView::focusInEvent(event);
    // The keyboard starts on the first bar or point.
    if (m_selected < 0 && !m_items.isEmpty())
        selectItem(0);
}

void StatsChartView::keyPressEvent(QKeyEvent* event)
{
    if (m_items.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QChartView::keyPressEvent(event);
        return;
    }
    const int last = int(m_items.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        // From no selection (-1) both directions land on item 0. At either end the clamped index
        // equals m_selected, and selectItem() ignores it.
        selectItem(qMin(m_selected + 1, last));
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        selectItem(qMax(m_selected - 1, 0));
        break;
    case Qt::Key_Home:
        selectItem(0);
        break;
    case Qt::Key_End:
        selectItem(last);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openItem(m_selected);
        break;
    default:
        QChartView::keyPressEvent(event);
        // Returns before accept(), leaving the base class's decision on the event in force.
        return;
    }
    event->accept();
}

#pragma once

#include "statistics.h"

#include <QChartView>
#include <QList>
#include <functional>

class QBarSet;
class QXYSeries;

// A chart whose bars and points open their sightings: a click on one, or Enter on the
// selected one (Left/Right, Up/Down, Home and End move the selection); the mouse over
// one shows its tooltip. The chart and its items are replaced together by setChart().
class StatsChartView : public QChartView {
    Q_OBJECT
public:
    // A bar (set and index) or a point (series and index) of the chart, its tooltip and
    // the sightings it opens (computed on opening).
    struct Item {
        QBarSet* set = nullptr;
        QXYSeries* series = nullptr;
        int index = 0;
        QString tip;
        std::function<Drill()> drill;
    };

    explicit StatsChartView(QWidget* parent = nullptr);

    // Takes chart; items in the order the keys walk them. Nothing is selected.
    void setChart(QChart* chart, const QList<Item>& items);

    const QList<Item>& items() const { return m_items; }
    int selectedItem() const { return m_selected; }   // -1 when none
    void selectItem(int item);
    // The drill of the item, through itemOpened.
    void openItem(int item);

signals:
    void itemOpened(const Drill& drill);
    // The selection moved; tip is the selected item's ("" when none).
    void selectionChanged(const QString& tip);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int itemOf(const QBarSet* set, int index) const;
    int itemOf(const QXYSeries* series, const QPointF& point) const;
    void showTip(int item);
    void connectItems();

    QList<Item> m_items;
    int m_selected = -1;
};

#pragma once

#include "statistics.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPagedPaintDevice;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class StatsChartView;

// "Statistics": a region's life list as charts - its growth, its years, where it was
// made - beside a table of totals. Every bar and point opens its sightings: the window
// sets appState's sightingQuery and reportSelection to exactly those sightings and emits
// sightingFilterSet(), as the filter dialog's Apply would. It only reads the database.
class FrmStats : public QWidget {
    Q_OBJECT
public:
    // The views, in the order of their tabs.
    enum View { Growth, Years, Where, ViewCount };

    explicit FrmStats(QWidget* parent = nullptr);

    // Saves the shown chart: SVG when path ends in ".svg", else PNG. Written under a
    // temporary name and renamed when complete. Returns false and shows why on failure.
    bool saveChart(const QString& path);
    // Paints the shown chart on printer's page, fitted to it.
    void printChart(QPagedPaintDevice& printer);

    StatsChartView* chart(View view) const { return m_charts[view]; }
    const StatsNumbers& numbers() const { return m_numbers; }
    const StatsRegion& region() const { return m_region; }

    std::array<QRadioButton*, 5> optRegion{};
    QListWidget* lstRegion = nullptr;
    QTableWidget* grdTotals = nullptr;
    QTabWidget* tabViews = nullptr;
    QLabel* lblItem = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdCancel = nullptr;

signals:
    // appState().sightingQuery and reportSelection now hold a bar's or point's sightings.
    void sightingFilterSet();

private:
    QWidget* buildRegionFrame();
    QWidget* buildTotalsFrame();
    void optRegionClicked(int index);
    void regionChosen();
    void showNumbers();
    void fillTotals();
    void buildGrowthChart();
    void buildYearsChart();
    void buildWhereChart();
    void openDrill(const Drill& drill);
    void cmdSaveClicked();
    void cmdPrintClicked();
    StatsChartView* shownChart() const;

    QButtonGroup* m_regions = nullptr;
    std::array<StatsChartView*, ViewCount> m_charts{};
    StatsRegion m_region;
    StatsNumbers m_numbers;
};

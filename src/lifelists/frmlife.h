#pragma once

#include "marking.h"
#include "reports/reportobject.h"

#include <QWidget>
#include <array>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class ShowRun;

// "Detailed Lifelist": the first sighting of every bird seen in a region (life or one
// year), or the region's checklist birds not yet seen there.
class FrmLife : public QWidget {
    Q_OBJECT
public:
    explicit FrmLife(QWidget* parent = nullptr);

    // Controls by their index (optRegion_0 ... optRegion_4 and so on).
    std::array<QRadioButton*, 5> optRegion{};
    QListWidget* lstRegion = nullptr;
    std::array<QRadioButton*, 2> optType{};
    QLineEdit* txtDate = nullptr;
    std::array<QRadioButton*, 3> optSort{};
    std::array<QRadioButton*, 2> optView{};
    QPushButton* cmdShow = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void optRegionClicked(int index);
    void optViewClicked(int index);
    void cmdShowClicked();
    void showFirstSighting();
    void showUnsighted(ShowRun& run);

    RegionKind regionKind() const;
    std::optional<QString> yearText() const;
    RegionChoice choice() const;   // parses the year: throws SorviError
    int sortIndex() const;

    QButtonGroup* m_regions;
    QButtonGroup* m_sorts;
    ReportObject m_firstSightingReport;
    ReportObject m_unsightedReport;
};

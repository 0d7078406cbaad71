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

// "Summary Lifelist": summary reports of a region's sightings, life or one year.
class FrmSummary : public QWidget {
    Q_OBJECT
public:
    explicit FrmSummary(QWidget* parent = nullptr);

    std::array<QRadioButton*, 5> optRegion{};
    QListWidget* lstRegion = nullptr;
    std::array<QRadioButton*, 2> optType{};
    QLineEdit* txtDate = nullptr;
    QPushButton* cmdShow = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void optRegionClicked(int index);
    void cmdShowClicked();
    void showSummary();

    std::optional<QString> yearText() const;

    QButtonGroup* m_regions;
    // Every run sets all of its settings, so no selection of an earlier run stays.
    ReportObject m_report;
};

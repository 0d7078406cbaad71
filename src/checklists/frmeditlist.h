#pragma once

#include "regiontable.h"
#include "reports/reportobject.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class RecordSet;

// Checklist maintenance: choose a region, open its checklist column of RegionData, and
// add, remove or clear birds, or tick every bird seen in the region; Print shows the checklist of the region in the region box.
// Needs appState().appDatabase open. Every command shows failures with showFailure().
class FrmEditList : public QWidget {
    Q_OBJECT
public:
    explicit FrmEditList(QWidget* parent = nullptr);
    ~FrmEditList() override;

    QLabel* lblRegion = nullptr;
    QLabel* lblStat = nullptr;
    QListWidget* lstName = nullptr;
    QComboBox* cmbRegion = nullptr;
    std::array<QRadioButton*, 3> optRegion{};
    QPushButton* cmdregion = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdDeleteAll = nullptr;
    QPushButton* cmdAddSeen = nullptr;   // "Add Every Bird Seen Here"
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The open checklist: replaced as a whole by a successful OK.
    struct Checklist {
        QString code;                       // the region code as given (for formulas)
        RegionKindId kind = RegionKindId::Country;
        QString region;                     // the region's name
        QString column;                     // the code as a checked, quoted column
        QString valueColumn;                // the code's column name in the record set
        std::unique_ptr<RecordSet> rows;    // Name, SortOrder, code column by SortOrder
        QList<int> positionOfListRow;       // lstName row -> rows position, -1: no bird
    };

    void buildControls();
    void loadBirdNames();
    void fillRegions(RegionKindId kind);
    RegionKindId selectedKind() const;
    Checklist openChecklist(const QString& code) const;
    void reopenChecklist();
    // Makes the selected bird's row current; false when its name is not in the checklist.
    bool moveToSelectedBird();
    void writeSelectedBird(const QString& value);
    // Turns the writing buttons off again on a database open read-only.
    void offWhenReadOnly();

    void optRegionClicked(int index);
    void cmdregionClicked();
    void lstNameRowChanged();
    void cmdAddClicked();
    void cmdDeleteClicked();
    void cmdDeleteAllClicked();
    // Ticks every bird with a sighting in the open checklist's region.
    void cmdAddSeenClicked();
    void cmdPrintClicked();

    std::unique_ptr<Checklist> m_checklist;
    ReportObject m_report;
};

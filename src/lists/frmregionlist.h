#pragma once

#include "listentrywindow.h"

#include "common/picklists.h"
#include "data/recordset.h"

#include <functional>

class BoundGrid;
class QLabel;
class QLineEdit;
class QPushButton;
struct RegionListTraits;

enum class RegionList { Country, State, County, Site };

// The one form of the country, state/province, county/district and site lists: a name
// field bound to the current row, a read-only grid of every row and Add, Delete,
// Restore, Update and Close. The close check runs in closeEvent (refusing ignores it)
// and refills the sighting window's pick list while that window is open.
class FrmRegionList : public ListEntryWindow {
    Q_OBJECT
public:
    explicit FrmRegionList(RegionList list, QWidget* parent = nullptr);
    ~FrmRegionList() override;

    RegionList list() const { return m_list; }
    // target returns the open sighting window, or nullptr; the pick list is refilled only
    // while appState().sightingFormOpen is true and target gives a window.
    void setPickListTarget(std::function<PickListTarget*()> target);

    QLineEdit* txtName = nullptr;
    QLabel* lblCode = nullptr;      // regions only
    BoundGrid* grid = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Browsing, Adding, Empty };

    void buildControls();
    void openView();
    void setState(State state);
    bool isRegion() const;
    // The current row's stored code, "" without a current row.
    QString currentCode() const;
    bool renamesNorthAmerica() const;
    // True when the name field holds an edit that another stored row already has.
    bool renamesToAnotherRowsName() const;

    void add();
    void update();
    void deleteRow();
    void restore();
    bool isDuplicate(const QString& name) const;
    void nameCheck();
    void guardRecord(RowAction action);
    bool closeCheck() override;
    bool refuseMissingName();
    void refillPickList();

    RegionList m_list;
    const RegionListTraits& m_traits;
    std::function<PickListTarget*()> m_pickListTarget;
    State m_state = State::Browsing;
};

#pragma once

#include "listentrywindow.h"

#include <array>

class BoundGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// The bird names window: the master list of birds in RegionData, edited through a bound
// view in checklist order. Its close check (closeEvent) refuses while the current bird
// has no name or no numeric order.
class FrmName : public ListEntryWindow {
    Q_OBJECT
public:
    explicit FrmName(QWidget* parent = nullptr);
    ~FrmName() override;

    // Moves the view to the first row, in checklist order, whose Name equals name (bound):
    // spelt exactly so where a row is, else in another letter case. Returns false when no
    // row matches (the view stays where it was). Throws SorviError.
    bool moveToName(const QString& name);

    // Indexes as the fields have always had them: 2 the name, 1 the order; 0 is unused.
    std::array<QLineEdit*, 3> txtFields{};
    QLabel* lblID = nullptr;
    BoundGrid* grid = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Browsing, Adding };

    void buildControls();
    void openView();
    void setState(State state);
    QLineEdit* nameField() const { return txtFields[2]; }
    QLineEdit* orderField() const { return txtFields[1]; }
    qint16 nextBirdID();

    void add();
    void update();
    void deleteName();
    void restore();
    void find();
    void fieldCheck();
    bool closeCheck() override;

    qint16 m_lastBirdID = 0;
};

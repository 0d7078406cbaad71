#pragma once

#include "data/recordset.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class BoundView;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Find Record": moves the sighting window's view to a sighting that meets one condition
// (field, operator, criteria), within the view's current query, which it never changes.
// sightingView returns that view, or nullptr while the sighting window is closed; the
// buttons then do nothing. Without a match the view stays where it was.
class FrmFindRecord : public QWidget {
    Q_OBJECT
public:
    explicit FrmFindRecord(std::function<BoundView*()> sightingView, QWidget* parent = nullptr);

    std::array<QComboBox*, 2> Combo{};  // 0: field, 1: operator
    QLineEdit* txtValue = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdNext = nullptr;

public slots:
    void findFirst();
    void findNext();

private:
    enum class Direction { First, Next };
    void find(Direction direction);
    // The condition of the controls; nullopt (after telling the user) when none can be formed.
    std::optional<Condition> condition();

    std::function<BoundView*()> m_sightingView;
};

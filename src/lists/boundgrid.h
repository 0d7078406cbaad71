#pragma once

#include <QStringList>
#include <QTableView>
#include <functional>

class BoundView;
class RecordSetModel;

// The list windows' read-only grid over a bound view: rows are read on demand, choosing a
// row makes it the view's current record, the current row follows the view, and the
// focus moves on to the window's field whenever the grid would take it.
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    // columns: record-set columns shown; headers: their headings (empty: no header row).
    BoundGrid(BoundView& view, const QStringList& columns, const QStringList& headers,
              QWidget* parent = nullptr);

    // The field that receives the focus in the grid's place (not owned).
    void setFocusTarget(QWidget* target) { m_focusTarget = target; }
    // Whether the window's fields let its row be left now; false when their check on
    // leaving has refused them (and said why). A row chosen then is not gone to.
    void setLeaveCheck(std::function<bool()> check) { m_leaveCheck = std::move(check); }
    // Selects the view's current row (none when the view has no current row).
    void followView();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void rowChosen(int row);

    BoundView& m_view;
    RecordSetModel* m_model;
    QWidget* m_focusTarget = nullptr;
    std::function<bool()> m_leaveCheck;
    bool m_following = false;
};

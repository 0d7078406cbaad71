#pragma once

#include <QWidget>

class BoundView;
class Database;

// What the bird name list and the region lists share: a bound view Data1 in a fixed
// frame, checks when a field is left, and a close check that must pass before the view
// writes its pending edit and closes. A refusing check, or an edit that cannot be
// written, ignores the close: the window and the edit stay.
class ListEntryWindow : public QWidget {
    Q_OBJECT
public:
    ~ListEntryWindow() override;

    BoundView* Data1 = nullptr;

protected:
    explicit ListEntryWindow(QWidget* parent);

    // True when the window may close; shows why when it may not. Runs while m_checking
    // is set, before the pending edit is written; a check that leaves the row writes it
    // first (common/pendingedits.h) and refuses when that fails. A failure of its own it
    // shows itself.
    virtual bool closeCheck() = 0;
    void closeEvent(QCloseEvent* event) final;

    // True when Data1 has a record set with rows.
    bool hasRows() const;
    // The database Data1 opened; ErrNotOpen when it has none (its opening failed).
    Database& viewDatabase() const;
    // True when event is the focus leaving a field for another control of this window
    // (not a message box or another window taking it), while no check runs and the
    // window is not closed. Pressing the Restore button is no leaving: it is the way out
    // of an edit the check would refuse.
    bool leavesField(const QEvent* event) const;
    // The window's Restore button (not owned); call once, from the constructor.
    void setRestoreButton(QWidget* button) { m_restoreButton = button; }
    // Writes the current row: its pending edit, or an edit of its own. Throws SorviError.
    void saveCurrentRow();
    // Deletes the current row; the next one becomes current, or the new last one when
    // it was the last. Throws SorviError.
    void deleteCurrentRow();

    // Set while a check shows its messages, so that their focus moves start no other.
    bool m_checking = false;

private:
    bool m_closed = false;
    QWidget* m_restoreButton = nullptr;
};

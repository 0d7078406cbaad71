#pragma once

#include "common/busypointer.h"
#include "marking.h"

#include <QObject>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// What the detailed life list and summary windows share: the frame of a Show run, the
// year check, the region list and closing after a failure.

// For the length of a Show run: the busy pointer, and Show and Cancel disabled.
// Restored on every way out.
class ShowRun {
public:
    ShowRun(QPushButton* show, QPushButton* cancel);
    ~ShowRun();
    // Back to normal now, before a message box.
    void restore();
    ShowRun(const ShowRun&) = delete;
    ShowRun& operator=(const ShowRun&) = delete;

private:
    BusyPointer m_busy;
    QPushButton* m_show;
    QPushButton* m_cancel;
};

// The year check when box loses the focus: a year below 1000 or above 9999 shows
// "Incorrect Year" and the focus returns to the box; the text stays.
class YearCheck : public QObject {
public:
    explicit YearCheck(QLineEdit* box);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    bool m_checking = false;
};

// Empties list and fills it with the region names of kind, the first one selected.
// Throws SorviError.
void fillRegionList(QListWidget* list, RegionKind kind);

// The name chosen in the list; "" when none.
QString chosenRegion(const QListWidget* list);

// Closes a life-list window: its MDI subwindow when it has one.
void closeListWindow(QWidget* window);

// The open database; SorviError 3420 when start-up could not open one.
Database& listDatabase();

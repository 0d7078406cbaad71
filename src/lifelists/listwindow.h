#pragma once

#include "common/busypointer.h"
#include "marking.h"

#include <QObject>
#include <array>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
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

// True for the kinds chosen by name from the region list: Country, State, County.
bool hasRegionList(RegionKind kind);

// A new option button named name_index, in group under index.
QRadioButton* optionButton(const QString& name, int index, const QString& caption, QButtonGroup* group);

// The frame "Region" (fraRegion): the options optRegion_0 ... optRegion_4 of group in
// their shown order World, USA/Canada, Country, State/Prov, County/Dist., and on their
// right the region list lstRegion. Sets options and list.
QGroupBox* regionFrame(QButtonGroup* group, std::array<QRadioButton*, 5>& options, QListWidget*& list);

// The frame "List Type" (fraType): the options optType_0 (lifeCaption, chosen) and
// optType_1 (yearCaption), and beside the second the year box txtDate: four digits,
// enabled only while optType_1 is chosen, with the year check. Sets options and yearBox.
QGroupBox* listTypeFrame(QWidget* window, const QString& lifeCaption, const QString& yearCaption,
                         std::array<QRadioButton*, 2>& options, QLineEdit*& yearBox);

// The buttons "&Show" (cmdShow) and "&Cancel" (cmdCancel) centred in a row for window.
// Enter presses Show, in the year box too (its year is not checked then), unless the
// focus is on a button; Esc presses Cancel. On a database open read-only Show is off,
// and a line above the row (lblReadOnly) and Show's tooltip say why.
QBoxLayout* showButtonRow(QWidget* window, QPushButton*& show, QPushButton*& cancel);

// After the region option kind was clicked: empties list; for a kind with a list
// enables it, fills it and gives it the focus, otherwise disables it. A failure to read
// the names shows the standard message over window.
void offerRegionList(QListWidget* list, RegionKind kind, QWidget* window);

// True, after telling the user to choose a region and giving list the focus, when kind
// is chosen by name and list has none chosen (it may be empty). Changes nothing else.
bool refuseWithoutRegion(QListWidget* list, RegionKind kind, QWidget* window);

// The year box's text while yearOption is chosen; nullopt for a life list or summary.
std::optional<QString> chosenYearText(const QRadioButton* yearOption, const QLineEdit* box);

// The name chosen in the list; "" when none.
QString chosenRegion(const QListWidget* list);

// Closes a life-list window: its MDI subwindow when it has one.
void closeListWindow(QWidget* window);

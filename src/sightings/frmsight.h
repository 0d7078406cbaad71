#pragma once

#include "common/picklists.h"
#include "frmfind.h"
#include "data/boundview.h"
#include "reports/reportobject.h"

#include <QPointer>
#include <QWidget>
#include <array>

class DataNavigator;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;

// "Sighting Entry Form": the sighting view one sighting at a time, its pick lists, the
// remembered field values with the ditto key (Alt+F10), the date check and the seven
// record commands. It loads at construction: sightingFormOpen becomes true, the pick
// lists fill and the view opens on the latest sighting (every field but Add disabled
// when there is none). A failure while loading shows the standard message and leaves the
// window as far as it got. Closing writes pending edits and sets sightingFormOpen false.
class FrmSight : public QWidget, public PickListTarget {
    Q_OBJECT
public:
    explicit FrmSight(QWidget* parent = nullptr);
    ~FrmSight() override;

    // The main window's hidden "Items" menu, shown on a right click over the free area or
    // Frame1. Not owned.
    void setItemsMenu(QMenu* menu);

    // The window's fixed size: the design's, widened where the desktop's font needs it.
    QSize sizeHint() const override { return minimumSize(); }

    BoundView& view() { return m_view; }
    ReportObject& report() { return m_report; }

    // The bird-name chooser; null until it was first shown.
    FrmFind* chooser() const { return m_chooser; }

    // PickListTarget: cmbSite, cmbState and cmbCountry stay sorted, cmbCounty keeps the
    // order of appending. The text shown in the field is kept.
    void clearPickList(PickList list) override;
    void addPickListEntry(PickList list, const QString& text) override;

    // Disables the seven fields and every button but Add; enableEntry undoes it.
    void disableEntry();
    void enableEntry();
    // On a read-only file: Add, Delete, Duplicate, the chooser and Update are off.
    void offWhenReadOnly();

public slots:
    // The fields show the current sighting again; unsaved edits are dropped.
    void restoreFields();
    // Back to all sightings by date, the report's selection dropped; failures shown.
    void clearFilter();
    // After sightings or list entries changed elsewhere (an import): the pick lists refill
    // and the view runs its query again, on its last row; failures shown.
    void showChangedSightings();
    // Writes the shown sighting's edits, then re-queries with appState().sightingQuery, as
    // after the filter dialog closed (set by another window); failures shown.
    void showSightingQuery();
    // Shows the chooser, loading it on its first showing: an MDI child beside this
    // window when this window is one, else a window of its own.
    void showChooser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The seven fields, in the order of the remembered values.
    enum Field { Date, Type, Site, County, State, Country, Note, FieldCount };

    void buildControls();
    QLayout* buildFrameGrid();
    QLayout* buildButtonRow();
    void bindFields();
    void load();
    void fillPickLists();
    void fillPickList(PickList list, const QString& table, const QString& column);

    void cmdBtns_Click(int index);
    void addSighting();
    void deleteSighting();
    void updateSighting();
    void duplicateSighting();
    void filterSightings();
    void runReport();
    void showChooserOnList();
    // After the chooser hid: this window active again, the keyboard in the field that had
    // it last (the date box when none had).
    void returnFromChooser();
    // The view on appState().sightingQuery, on its last row.
    void requery();
    void showRequeriedRows();
    void afterFailedRequery();
    void dropPendingEdit();

    void updateCounter();
    void rememberFields();
    QString fieldText(Field field) const;
    // The ditto key's recall: the field's text replaced by an edit that Ctrl+Z undoes.
    void recallFieldText(Field field, const QString& text);
    int fieldOf(QObject* watched) const;
    bool readOnlyFile() const;
    // True for an event by which the user would change a pick list's choice (keys,
    // wheel, the list's button): a file opened read-only takes no edit, not even that.
    bool picksFromList(QObject* watched, QEvent* event) const;
    // After the user chose another entry of combo: the choice made an edit that Ctrl+Z
    // takes back, as typing is.
    void makeChoiceUndoable(QComboBox* combo);
    // True while a press of the right button moves the focus out of this window's controls.
    bool rightClickOutsideFields() const;
    // True when pos (in the window) is the free area, Frame1 or a caption: not over a
    // working control. A disabled control leaves its clicks to the window.
    bool overFreeArea(const QPoint& pos) const;
    // Shift+F10 and the Menu key: the Items menu under the control that has the focus.
    void showItemsMenuAtFocus();
    void checkDate();
    // A command's failure message. A date check still queued is dropped: the failed write
    // has just said what is wrong, and the keyboard goes back to the date box instead.
    void showCommandFailure(const std::exception& error);
    QComboBox* pickList(PickList list) const;
    QMdiArea* mdiArea() const;
    void finish();

    QFrame* Frame1;
    QLabel* Label1_9;
    QLineEdit* txtDate;
    QComboBox* cmbType;
    QComboBox* cmbSite;
    QComboBox* cmbCounty;
    QComboBox* cmbState;
    QLineEdit* txtNote;
    QComboBox* cmbCountry;
    std::array<QPushButton*, 7> cmdBtns{};
    DataNavigator* Data1Bar;

    BoundView m_view;           // Data1
    ReportObject m_report;      // CrystalReport1
    std::array<QString, FieldCount> m_remembered;
    int m_recordNumber = 0;
    QPointer<QMenu> m_itemsMenu;
    QPointer<FrmFind> m_chooser;
    QPointer<QMdiSubWindow> m_chooserWindow;
    QPointer<QWidget> m_lastField;
    bool m_finished = false;
    bool m_dateCheckQueued = false;
    QString m_textBeforeChoice;   // a pick list's text when a key, wheel or click began a choice
};

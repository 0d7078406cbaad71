#pragma once

#include "windowfactory.h"

#include <functional>
#include <map>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// "SORVI": the multi-document frame with the menus, the toolbar, help and About, backup
// and restore. It holds no data; closing it closes every child window (any may refuse,
// which cancels the close) and then appDatabase. Without a database the window commands
// are off: there is nothing for them to show.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(std::unique_ptr<WindowFactory> factory, QWidget* parent = nullptr);
    ~FrmMain() override;

    // Show: opens the window as an MDI child unless it is open, else brings the open one
    // to the front without loading it again. Returns the window's widget, nullptr when
    // this build has none.
    QWidget* showWindow(AppWindow which);
    // The open window's widget, or nullptr.
    QWidget* openWindow(AppWindow which) const;

    QMdiArea* mdiArea() const { return m_mdiArea; }
    // The hidden "Items" submenu, shown only as the sighting window's right-click menu.
    QMenu* itemsMenu() const { return mnuItem; }
    QToolBar* toolbar() const { return Toolbar1; }
    // ImageList1: the toolbar's pictures.
    const QList<QPixmap>& imageList() const { return m_imageList1; }

    // Back Up Now asks for the file through this (a file dialog unless a test sets one);
    // suggested is the name offered. Empty: cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    void setBackupFileChooser(FileChooser chooser) { m_chooseBackupFile = std::move(chooser); }

    // Runs change with every child window closed (their record sets gone first), then opens
    // again the windows that were open, also when change throws. False, and change not
    // run, when a window refused to close.
    bool runWithWindowsClosed(const std::function<void()>& change);

public slots:
    // "Back Up Now...": a copy of the database to a file the user picks.
    void backUpNow();
    // "Restore From Backup...": the user picks a copy; every child window is closed (one
    // that refuses cancels the restore), the current file is backed up, the copy put in
    // its place and opened as at start-up, and the windows that were open open again.
    void restoreFromBackup();
    // The toolbar's button handler: the key ("Sight", "Checklist", "Detail", "Summary",
    // "Stats") picks the window, compared exactly; other keys do nothing.
    void toolbarButtonClick(const QString& key);
    void showAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void addChildCloseKey();
    QAction* addEntry(QMenu* menu, const QString& name, const QString& text, AppWindow which);
    QAction* addAction(QMenu* menu, const QString& name, const QString& text);
    bool closeChildren();
    QString askBackupFile(const QString& title, const QString& suggested);
    QList<AppWindow> openWindowsInOrder() const;
    // The window commands need a database; the caption says when it is read-only.
    void updateCommands();
    static void dropClosedFrame(QMdiSubWindow* sub);
    static void fitFrame(QMdiSubWindow* sub);
    static void focusFirstField(QWidget* window);

    std::unique_ptr<WindowFactory> m_factory;
    QMdiArea* m_mdiArea;
    QMenu* mnuItem = nullptr;
    QMenu* mnuEntries = nullptr;
    QMenu* mnuReports = nullptr;
    QAction* mnuBackUp = nullptr;
    QList<QAction*> m_recordCommands;   // the File menu's imports and export: on with a database
    FileChooser m_chooseBackupFile;
    QToolBar* Toolbar1 = nullptr;
    QList<QPixmap> m_imageList1;
    std::map<AppWindow, QPointer<QMdiSubWindow>> m_open;
};

/*
 * Runs the main window and the child windows inside it. Menu entries and toolbar buttons lead to
 * showWindow(), which keeps one child of a kind, made by the WindowFactory and recorded in m_open.
 * Closing, restoring and runWithWindowsClosed() go through closeChildren(), where a child can
 * refuse and so stop the whole command; the latter two reopen the same windows afterwards. The
 * open database and its lock live in appState(), shared with the start-up code, and
 * updateCommands() has to run after the database there changes so that menus, toolbar and title
 * fit it. The daily copy is finished before a restore and stopped on quitting.
 */
#include "frmmain.h"

#include "dailybackup.h"
#include "databasestart.h"
#include "frmabout.h"
#include "frmrestore.h"
#include "help.h"
#include "helpkey.h"
#include "pictures.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/busypointer.h"
#include "common/childmnemonics.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "exchange/backup.h"

#include <QAction>
#include <QApplication>
#include <QProgressDialog>
#include <QCloseEvent>
#include <QKeySequence>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

// The factory is owned from here on and is asked for a window when one is first wanted, so no
// child is made while the main window is being built.
FrmMain::FrmMain(std::unique_ptr<WindowFactory> factory, QWidget* parent)
    : QMainWindow(parent), m_factory(std::move(factory)), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("SORVI"));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(m_mdiArea);
    // No docks, and the toolbar stays put: nothing to animate, so no animation is made at
    // each change of size.
    setAnimated(false);
    buildMenus();
    buildToolbar();
    addChildCloseKey();
    // Has to follow buildMenus() and buildToolbar(): it uses the menus, the actions and the
    // toolbar they create.
    updateCommands();
    DailyBackup::instance().follow(this);
    // Alt+letter goes to the active child window's buttons before the menu bar.
    qApp->installEventFilter(new ChildMnemonics(this));
    // Qt asks the filter installed last first, so HelpKey sees an event before ChildMnemonics
    // does.
    qApp->installEventFilter(new HelpKey(this));
    // The restored size; the window itself opens maximised.
    resize(twipsToPixels(6690, 4005));
}

FrmMain::~FrmMain() = default;

// Hides QWidget::addAction inside this class. The object name identifies the action apart from its
// text, which carries the access key.
QAction* FrmMain::addAction(QMenu* menu, const QString& name, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

// The lambda holds the window's kind by value, as it runs long after this call has returned. It
// calls showWindow(), so choosing an entry whose window is open brings that window forward.
QAction* FrmMain::addEntry(QMenu* menu, const QString& name, const QString& text, AppWindow which)
{
    QAction* action = addAction(menu, name, text);
    connect(action, &QAction::triggered, this, [this, which] { showWindow(which); });
    return action;
}

void FrmMain::buildMenus()
{
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuBackUp = addAction(mnuFile, QStringLiteral("mnuBackUp"), QStringLiteral("Back &Up Now..."));
    connect(mnuBackUp, &QAction::triggered, this, &FrmMain::backUpNow);
    // Not kept for updateCommands(): restoring has to stay possible when no database could be
    // opened, which is when it is needed most.
    connect(addAction(mnuFile, QStringLiteral("mnuRestoreBackup"), QStringLiteral("&Restore From Backup...")),
            &QAction::triggered, this, &FrmMain::restoreFromBackup);
    mnuFile->addSeparator();
    // A function that makes functions: command(which) returns a handler holding this and which by
    // value, so it may outlive buildMenus(). The factory is looked up when the command is chosen.
    const auto command = [this](AppCommand which) { return [this, which] { m_factory->runCommand(which, *this); }; };
    const auto recordCommand = [&](const QString& name, const QString& text, AppCommand which) {
        QAction* action = addAction(mnuFile, name, text);
        connect(action, &QAction::triggered, this, command(which));
        // Remembered because these share the File menu with Exit and Restore, which stay enabled;
        // updateCommands() therefore switches them one by one instead of the whole menu.
        m_recordCommands.append(action);
    };
    recordCommand(QStringLiteral("mnuImportEbird"), QStringLiteral("&Import eBird Data..."), AppCommand::ImportEbird);
    recordCommand(QStringLiteral("mnuExportEbird"), QStringLiteral("E&xport for eBird..."), AppCommand::ExportEbird);
    recordCommand(QStringLiteral("mnuUndoImport"), QStringLiteral("U&ndo Last Import"), AppCommand::UndoImport);
    recordCommand(QStringLiteral("mnuImportOld"), QStringLiteral("Import &Old Database..."), AppCommand::ImportOldDatabase);
    mnuFile->addSeparator();
    QAction* mnuExit = addAction(mnuFile, QStringLiteral("mnuExit"), QStringLiteral("&Exit"));
    // Quit as on every Linux desktop (the platform theme may name no Quit key).
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnuEntries = menuBar()->addMenu(QStringLiteral("&Entries"));
    mnuEntries->setObjectName(QStringLiteral("mnuEntries"));
    addEntry(mnuEntries, QStringLiteral("mnuSight"), QStringLiteral("&Sighting Entry"), AppWindow::Sight);
    addEntry(mnuEntries, QStringLiteral("mnuEditList"), QStringLiteral("&CheckList Maintenance"), AppWindow::EditList);
    mnuEntries->addSeparator();
    addEntry(mnuEntries, QStringLiteral("mnuSites"), QStringLiteral("Si&te List"), AppWindow::Sites);
    addEntry(mnuEntries, QStringLiteral("mnuCounties"), QStringLiteral("C&ounty/District List"), AppWindow::Counties);
    addEntry(mnuEntries, QStringLiteral("mnuStates"), QStringLiteral("State/&Province List"), AppWindow::States);
    addEntry(mnuEntries, QStringLiteral("mnuCountries"), QStringLiteral("Cou&ntry List"), AppWindow::Countries);
    addEntry(mnuEntries, QStringLiteral("mnuNames"), QStringLiteral("&Bird Names List"), AppWindow::Names);
    // Needs no place in m_recordCommands, since the whole Entries menu is switched off when no
    // database is open.
    connect(addAction(mnuEntries, QStringLiteral("mnuUpdateBirdList"), QStringLiteral("&Update Bird List...")),
            &QAction::triggered, this, command(AppCommand::UpdateBirdList));

    // The Items submenu belongs to Entries but is never shown there: the sighting window
    // pops it up as its right-click menu.
    mnuItem = mnuEntries->addMenu(QStringLiteral("Items"));
    mnuItem->setObjectName(QStringLiteral("mnuItem"));
    mnuItem->menuAction()->setObjectName(QStringLiteral("mnuItemEntry"));
    mnuItem->menuAction()->setVisible(false);
    // This and Clear Filter act on the open sighting window. With none open, openWindow() gives
    // null and the command does nothing, where the entries below would open a window.
    connect(addAction(mnuItem, QStringLiteral("mnuRestore"), QStringLiteral("&Restore Fields")),
            &QAction::triggered, this, [this] {
                if (QWidget* sight = openWindow(AppWindow::Sight))
                    m_factory->restoreFields(sight);
            });
    connect(addAction(mnuItem, QStringLiteral("mnuClearFilter"), QStringLiteral("&Clear Filter")),
            &QAction::triggered, this, [this] {
                if (QWidget* sight = openWindow(AppWindow::Sight))
                    m_factory->clearFilter(sight);
            });
    addEntry(mnuItem, QStringLiteral("mnuFindRecord"), QStringLiteral("&Find Record"), AppWindow::FindRecord);
    mnuItem->addSeparator();
    addEntry(mnuItem, QStringLiteral("mnuItemSites"), QStringLiteral("&Site List"), AppWindow::Sites);
    addEntry(mnuItem, QStringLiteral("mnuItemCounties"), QStringLiteral("&District/County List"), AppWindow::Counties);
    addEntry(mnuItem, QStringLiteral("mnuItemStates"), QStringLiteral("&Province/State List"), AppWindow::States);
    addEntry(mnuItem, QStringLiteral("mnuItemCountries"), QStringLiteral("C&ountry List"), AppWindow::Countries);

    mnuReports = menuBar()->addMenu(QStringLiteral("&Reports"));
    mnuReports->setObjectName(QStringLiteral("mnuReports"));
    addEntry(mnuReports, QStringLiteral("mnuLife"), QStringLiteral("&Detailed Lifelist"), AppWindow::Life);
    addEntry(mnuReports, QStringLiteral("mnuSummary"), QStringLiteral("&Summary Lifelist"), AppWindow::Summary);
    addEntry(mnuReports, QStringLiteral("mnuStats"), QStringLiteral("S&tatistics"), AppWindow::Stats);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    connect(addAction(mnuHelp, QStringLiteral("mnuContents"), QStringLiteral("&Contents")),
            &QAction::triggered, this, [this] { help(this, kHelpContents); });
    connect(addAction(mnuHelp, QStringLiteral("mnuSearch"), QStringLiteral("&Search for Topic")),
            &QAction::triggered, this, [this] { help(this, kHelpPartialKey); });
    connect(addAction(mnuHelp, QStringLiteral("mnuHelpOnHelp"), QStringLiteral("Help &on Help")),
            &QAction::triggered, this, [this] { help(this, kHelpHelpOnHelp); });
    mnuHelp->addSeparator();
    connect(addAction(mnuHelp, QStringLiteral("mnuAbout"), QStringLiteral("&About Sorvi")),
            &QAction::triggered, this, &FrmMain::showAbout);
}

void FrmMain::addChildCloseKey()
{
    // Ctrl+F4 closes the active child window, as on Windows. The frames take the
    // platform's own Close keys (Ctrl+W, and Ctrl+F4 where the platform has it): giving
    // Ctrl+F4 twice would make it ambiguous, so it is added only where it is missing.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    if (QKeySequence::keyBindings(QKeySequence::Close).contains(ctrlF4))
        return;
    auto* closeChild = new QAction(this);
    closeChild->setObjectName(QStringLiteral("actCloseChild"));
    closeChild->setShortcut(ctrlF4);
    connect(closeChild, &QAction::triggered, m_mdiArea, &QMdiArea::closeActiveSubWindow);
    // Qualified because the class's own addAction hides it. The shortcut works only once the
    // action belongs to a widget; here that is the main window, and the action appears in no menu.
    QWidget::addAction(closeChild);
}

void FrmMain::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setFixedHeight(twipsToPixelsY(855));
    // Half the bar's height, leaving room for the caption under the picture, but at least 16. If
    // 855 twips come to 57 pixels, 57 / 2 gives 28; at 30 pixels the half would be 15, and 16 is
    // used.
    const int picture = qMax(16, twipsToPixelsY(855) / 2);
    Toolbar1->setIconSize(QSize(picture, picture));
    m_imageList1 = toolbarPictures(picture, devicePixelRatioF());

    struct Button {
        const char* caption;
        const char* key;
        int picture;   // index into ImageList1
    };
    // The keys must match those tested in toolbarButtonClick(). Two buttons share picture 2, so an
    // index here is not the button's position.
    const Button buttons[] = {{"Sightings", "Sight", 0}, {"Checklists", "Checklist", 1},
                              {"Detailed", "Detail", 2}, {"Summary", "Summary", 2},
                              {"Statistics", "Stats", 3}};
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* action = Toolbar1->addAction(QIcon(m_imageList1[b.picture]), QString::fromLatin1(b.caption));
        action->setObjectName(QStringLiteral("Toolbar1_") + key);
        action->setData(key);
        // The key travels in the action's data and is read at the click, so one handler serves the
        // five buttons.
        connect(action, &QAction::triggered, this, [this, action] { toolbarButtonClick(action->data().toString()); });
        if (QWidget* button = Toolbar1->widgetForAction(action)) {
            button->setObjectName(QStringLiteral("Toolbar1_button_") + key);
            // A mouse release goes to the button under the pointer, not to the bar, so the buttons
            // need the filter as well as Toolbar1 itself.
            button->installEventFilter(this);
        }
    }
    Toolbar1->installEventFilter(this);
}

// Maps a button's key to the same windows the menus open; an unknown key does nothing.
void FrmMain::toolbarButtonClick(const QString& key)
{
    if (key == QLatin1String("Sight"))
        showWindow(AppWindow::Sight);
    else if (key == QLatin1String("Checklist"))
        showWindow(AppWindow::EditList);
    else if (key == QLatin1String("Detail"))
        showWindow(AppWindow::Life);
    else if (key == QLatin1String("Summary"))
        showWindow(AppWindow::Summary);
    else if (key == QLatin1String("Stats"))
        showWindow(AppWindow::Stats);
}

// Watches the child windows for closing and the toolbar for mouse releases. Events are passed on
// to the base class afterwards, so a close can still be refused and a button still gets its click.
bool FrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        // The filter sees the event before the window does, so whether the close is accepted is
        // not known yet. The zero timer puts the check after it, and the QPointer turns null if
        // the frame has been deleted by then.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched->parent()); sub && sub->widget() == watched)
            QTimer::singleShot(0, this, [sub = QPointer<QMdiSubWindow>(sub)] { dropClosedFrame(sub); });
    }
    // Releasing the mouse over the toolbar hands the focus back to the main window.
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == Toolbar1 || watched->parent() == Toolbar1)) {
        activateWindow();
        setFocus(Qt::MouseFocusReason);
    }
    return QMainWindow::eventFilter(watched, event);
}

// An entry with a null frame, or a frame that no longer holds a widget, counts as not open.
QWidget* FrmMain::openWindow(AppWindow which) const
{
    const auto it = m_open.find(which);
    if (it == m_open.end() || !it->second)
        return nullptr;
    return it->second->widget();
}

// Returns the one window of this kind, bringing it forward if it exists and creating it otherwise.
// Null means that the factory made none, and then neither a frame nor an entry is left.
QWidget* FrmMain::showWindow(AppWindow which)
{
    if (const auto it = m_open.find(which); it != m_open.end() && it->second && it->second->widget()) {
        QMdiSubWindow* sub = it->second;
        if (sub->isMinimized() || sub->isHidden())
            sub->showNormal();
        m_mdiArea->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }
    QWidget* window = m_factory->create(which, *this);
    if (!window)
        return nullptr;
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
    // Closing the frame deletes it along with the window inside, so reopening starts with a new
    // window from the factory.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself (a life list after a failed report) takes its frame
    // with it; QMdiSubWindow would keep the empty frame.
    window->installEventFilter(this);
    m_open[which] = sub;
    sub->show();
    // After show(), which gives the frame its own size; fitting it earlier could be undone by
    // that.
    fitFrame(sub);
    focusFirstField(window);
    return window;
}

void FrmMain::fitFrame(QMdiSubWindow* sub)
{
    // The frame sizes itself from the layout's hint; a fixed-size window would sit in a
    // larger frame with empty bands around it.
    QWidget* window = sub->widget();
    // Equal minimum and maximum sizes are how a fixed size shows; other windows keep the size the
    // frame chose.
    if (window->minimumSize() != window->maximumSize())
        return;
    // The frame's own margins hold its title bar and border; its layout may add more.
    QMargins margins = sub->contentsMargins();
    if (sub->layout())
        margins += sub->layout()->contentsMargins();
    // A window of 400 by 300 with margins of 4 left, right and below and 24 above gets a frame of
    // 408 by 328.
    sub->resize(window->minimumSize().grownBy(margins));
}

void FrmMain::focusFirstField(QWidget* window)
{
    // A window opened from the menu has no focus inside it, and Qt ignores its access
    // keys and Enter until it has.
    if (window->focusWidget() && window->isAncestorOf(window->focusWidget()))
        return;
    // The focus chain is a ring through the whole main window, so it also passes widgets of other
    // children: isAncestorOf() skips those, and coming back to window ends the search. If nothing
    // in the window takes Tab, the focus stays where it was.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Runs from the timer set in eventFilter(). What remains after the test is a visible frame around
// a hidden window, one that closed itself. A minimised frame is left alone because its window is
// hidden without having been closed.
void FrmMain::dropClosedFrame(QMdiSubWindow* sub)
{
    // Closed by the frame itself (sub hidden) or refused (widget still shown): nothing.
    if (!sub || !sub->isVisible() || sub->isMinimized() || !sub->widget() || sub->widget()->isVisible())
        return;
    // Hidden at once, since the deletion waits for the event loop and the empty frame would show
    // until then.
    sub->hide();
    sub->deleteLater();
}

// False as soon as one child refuses to close; the children after it are not asked.
bool FrmMain::closeChildren()
{
    // A copy of the list with guarded pointers: closing a window changes the area's own list, and
    // a frame may be gone before its turn comes.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList())
        children.append(sub);
    for (const QPointer<QMdiSubWindow>& sub : children) {
        if (sub && sub->widget() && !sub->close())
            return false;
    }
    return true;
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    // Before anything is shut down, since a refusal keeps the program running with its database,
    // lock and help as they were.
    if (!closeChildren()) {
        event->ignore();
        return;
    }
    closeHelp();
    // The windows' edits are written (each waited for today's copy): a copy still running
    // now has nothing of the day to keep apart from, so it stops and the next start makes it.
    DailyBackup::instance().stop();
    // Closed explicitly, because dropping this pointer would not end a database that another
    // holder still shares. The lock goes after it, so that another Sorvi cannot take the file
    // while it is open here.
    if (appState().appDatabase) {
        appState().appDatabase->close();
        appState().appDatabase.reset();
    }
    appState().databaseLock.reset();
    event->accept();
}

void FrmMain::showAbout()
{
    FrmAbout about(this);
    about.exec();
}

// Fits menus, toolbar and title to appState().appDatabase. A database that is null or closed
// switches off what needs records, while Restore, Exit and Help stay available.
void FrmMain::updateCommands()
{
    const std::shared_ptr<Database>& db = appState().appDatabase;
    const bool open = db && db->isOpen();
    mnuEntries->menuAction()->setEnabled(open);
    mnuReports->menuAction()->setEnabled(open);
    Toolbar1->setEnabled(open);
    mnuBackUp->setEnabled(open);
    for (QAction* action : m_recordCommands)
        action->setEnabled(open);
    setWindowTitle(open && db->isReadOnly() ? QStringLiteral("SORVI (read-only)") : QStringLiteral("SORVI"));
}

// The order comes from the MDI area, since m_open is keyed by kind and does not record it.
// Reopening from this list brings the windows back in the order they were made.
QList<AppWindow> FrmMain::openWindowsInOrder() const
{
    QList<AppWindow> windows;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        for (const auto& [which, open] : m_open) {
            if (open == sub && sub->widget())
                windows << which;
        }
    }
    return windows;
}

// Empty when the dialog is cancelled, which backUpNow() takes as a wish to stop without a message.
QString FrmMain::askBackupFile(const QString& title, const QString& suggested)
{
    QFileDialog dialog(this, title, suggested, QStringLiteral("Sorvi databases (*.mdb);;All files (*)"));
    dialog.setObjectName(QStringLiteral("dlgBackUpFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets the database's own, as the file type shown says.
    dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void FrmMain::backUpNow()
{
    const QString title = QStringLiteral("Back Up Now");
    try {
        Database& db = requireAppDatabase();
        const QFileInfo database(db.path());
        // In the home folder, named after the database with today's date: Birds.mdb suggests
        // Birds-, the date as year-month-day, then .mdb. completeBaseName() cuts at the last dot,
        // so My.Birds.mdb keeps My.Birds.
        const QString suggested = QDir::homePath() + QLatin1Char('/') + database.completeBaseName() + QLatin1Char('-') +
                                  QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('.') + database.suffix();
        // A chooser that has been set takes the place of the file dialog.
        const QString target = m_chooseBackupFile ? m_chooseBackupFile(this, suggested) : askBackupFile(title, suggested);
        if (target.isEmpty())
            return;
        // A large file takes seconds to copy: show how far it is and let it be stopped.
        QProgressDialog progress(QStringLiteral("Copying your records..."), QStringLiteral("Cancel"), 0, 100, this);
        progress.setObjectName(QStringLiteral("prgBackUp"));
        progress.setWindowTitle(title);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // By default the dialog resets and hides itself on reaching 100, which could be before
        // backUpTo() has returned. Here it stays until close().
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        try {
            Backups::backUpTo(db, target, [&progress](qint64 done, qint64 total) {
                // Whole percent, rounded down: 3 of 8 gives 300 / 8 = 37. A total of 0 shows 0 and
                // avoids the division.
                progress.setValue(total > 0 ? int(done * 100 / total) : 0);
                // The copy runs on this thread, so a click on Cancel is noticed just when events
                // are processed here; the false returned next asks the copy to stop.
                QApplication::processEvents();
                return !progress.wasCanceled();
            });
        } catch (const SorviError&) {
            // A stopped copy and a failed one both arrive as an exception, and the dialog tells
            // them apart. A real failure goes on to the outer handler, which shows it.
            if (!progress.wasCanceled())
                throw;
            progress.close();
            showInformation(title, QStringLiteral("The backup was cancelled; no file was written."), this);
            return;
        }
        progress.close();
        showInformation(title, QStringLiteral("Your records are copied to '%1'.").arg(QDir::toNativeSeparators(target)), this);
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

// Runs change with no child window open and then reopens those that were. False means that a
// window refused to close and change was not run.
bool FrmMain::runWithWindowsClosed(const std::function<void()>& change)
{
    const QList<AppWindow> reopen = openWindowsInOrder();
    if (!closeChildren())
        return false;
    // Closed frames are merely queued for deletion; this deletes them now, so that nothing they
    // hold is still alive while change runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto openAgain = [&] {
        for (AppWindow which : reopen)
            showWindow(which);
    };
    try {
        // An exception from change also reopens the windows before it travels on, leaving its
        // message to the caller.
        change();
    } catch (...) {
        openAgain();
        throw;
    }
    openAgain();
    return true;
}

void FrmMain::restoreFromBackup()
{
    const QString title = QStringLiteral("Restore From Backup");
    // A closed database is treated as none, and the configured path then says which file to
    // restore.
    const std::shared_ptr<Database> db = appState().appDatabase && appState().appDatabase->isOpen() ? appState().appDatabase : nullptr;
    const QString path = db ? db->path() : appState().paths.databaseFile();
    if (db && db->isReadOnly()) {
        showInformation(title, readOnlyRefusal(QStringLiteral("Restore it from that Sorvi.")), this);
        return;
    }
    // Today's copy belongs in the list, and its tidying of old copies must not meet the restore.
    DailyBackup::instance().finish();
    const QList<Backups::Copy> copies = Backups::list(path);
    if (copies.isEmpty()) {
        showInformation(title, QStringLiteral("There are no backups of '%1' yet. They are kept in '%2'.")
                                   .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(Backups::folder(path))), this);
        return;
    }
    if (!db) {
        // No file open here: the lock keeps another Sorvi's file from being replaced.
        auto lock = std::make_shared<DatabaseLock>(path);
        if (!lock->tryLock()) {
            showInformation(title, QStringLiteral("'%1' is open in another Sorvi. Restore it from that Sorvi.")
                                       .arg(QDir::toNativeSeparators(path)), this);
            return;
        }
        // Kept in appState() so that openAppDatabase() below finds this lock for the same path and
        // goes on with it, instead of making a second one.
        appState().databaseLock = lock;
    }
    FrmRestore dialog(path, copies, this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty())
        return;
    const QString chosen = dialog.chosenPath();
    const QList<AppWindow> reopen = openWindowsInOrder();
    // The list of windows was taken before this, since it would be empty afterwards. A window that
    // refuses to close ends the command before the file is touched.
    if (!closeChildren())
        return;
    // The closed windows' record sets go now: the restore writes the whole file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    BusyPointer busy;
    try {
        // An open database is restored through its own object; with none open, the file itself is
        // replaced.
        if (db)
            Backups::restore(*db, chosen);
        else
            Backups::restoreFile(chosen, path);
    } catch (const SorviError& e) {
        // The pointer returns to normal before the message, which waits for an answer. The
        // database in appState() has not been exchanged at this point, so the windows reopen on
        // it.
        busy.restore();
        showFailure(e, this);
        for (AppWindow which : reopen)
            showWindow(which);
        return;
    }
    // Opened again as at start-up: an older copy is brought up to date.
    if (db)
        db->close();
    appState().appDatabase = openAppDatabase(path, this);
    // Before the return below, so that with no database the commands are switched off;
    // openAppDatabase() has by then asked or told the birder why.
    updateCommands();
    if (!appState().appDatabase)
        return;
    for (AppWindow which : reopen)
        showWindow(which);
    busy.restore();
    const auto made = std::find_if(copies.begin(), copies.end(), [&](const Backups::Copy& c) { return c.path == chosen; });
    showInformation(title, QStringLiteral("Your records are restored from the backup made %1. What the file held before "
                                          "is kept as a backup too.")
                               .arg(QLocale().toString(made->made, QLocale::ShortFormat)), this);
}

/*
 * Tests the main window: its menus, toolbar, child windows and the way it closes. Many tests give
 * it a fake window factory that writes each request to a log shared with the test, so they can
 * check what was asked for without building real windows. Others call showRealMainWindow() to work
 * with the program's real windows over a database filled with fixture rows. Prompts are recorded
 * instead of shown, and the open database is found in the global application state. The statistics
 * test has to run first, because it checks that certain libraries have not been loaded into the
 * process yet.
 */
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/quitsignals.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "common/placement.h"
#include "data/databaselock.h"
#include "data/statement.h"
#include "fakewindows.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <csignal>

// QTest keeps its data columns in QVariant, which needs the enum registered as a metatype.
Q_DECLARE_METATYPE(AppWindow)

namespace {

// A menu's entries as text, "-" for a separator.
QStringList entries(const QMenu* menu)
{
    // Hidden actions are listed too, and a submenu appears under its title, which is why "Items"
    // turns up at the end of the Entries menu.
    QStringList list;
    for (QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// Looks for the library's name among the files Linux reports as mapped into this process. It also
// returns false when the list cannot be read, so a false result means something only next to a
// later true one.
bool mapped(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Searches the whole tree below the widget, menus and toolbar included, and returns null for an
// unknown name. Callers trigger the result without checking it.
QAction* action(QWidget* main, const char* name)
{
    return main->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    // Shared with the factory, which the main window owns, so the log can be read whatever happens
    // to the window.
    std::shared_ptr<FactoryLog> m_log;
    std::unique_ptr<FrmMain> m_main;

    FrmMain& main() { return *m_main; }

    // The main window with this build's real windows, over the fixture's rows, active.
    void showRealMainWindow()
    {
        m_main.reset();
        // The old folder clears the application state as it goes: first.
        m_folder.reset();
        // Assigning without the reset() above would build the new folder first and destroy the old
        // one afterwards, wiping the application state the new folder had just set up.
        m_folder = std::make_unique<TestAppFolder>();
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->showMaximized();
        m_main->activateWindow();
        // Tests that use this helper send keys and check the focus, which needs an active window;
        // for the fake windows init() only waits until the window is exposed.
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }

private slots:
    void init()
    {
        // The shell needs a database to open and close, not its rows.
        m_folder = std::make_unique<TestAppFolder>(TestAppFolder::Data::Empty);
        m_prompts = std::make_unique<RecordingPrompter>();
        m_log = std::make_shared<FactoryLog>();
        m_main = std::make_unique<FrmMain>(std::make_unique<FakeFactory>(m_log));
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        // The window goes first, while the prompter and the database it may still use on its way
        // out are there.
        m_main.reset();
        m_prompts.reset();
        m_folder.reset();
    }

    // First of all: Qt Charts comes with the statistics window's module, at its first opening.
    void statisticsModuleLoadedWhenFirstOpened()
    {
        showRealMainWindow();
        // A library that has been loaded usually stays mapped. QTest runs the slots in the order
        // they are declared, so if realWindows() opened the statistics window before this test,
        // these two checks would fail.
        QVERIFY(!mapped("libQt6Charts"));
        QVERIFY(!mapped("libsorvi-stats"));
        action(m_main.get(), "mnuStats")->trigger();
        QWidget* stats = main().openWindow(AppWindow::Stats);
        QVERIFY(stats);
        QCOMPARE(stats->objectName(), QStringLiteral("frmStats"));
        QVERIFY(mapped("libsorvi-stats"));
        QVERIFY(mapped("libQt6Charts"));
        QVERIFY(m_prompts->prompts.isEmpty());
        // It reads the program's one database: the module shares the application state.
        const auto* totals = stats->findChild<QTableWidget*>(QStringLiteral("grdTotals"));
        QVERIFY(totals);
        // Collects the value of every row labelled "Sightings", so a missing or a doubled row
        // fails the comparison just as a wrong number does. The 13 comes from the fixture's rows.
        QStringList sightings;
        for (int r = 0; r < totals->rowCount(); ++r)
            if (totals->item(r, 0)->text() == QLatin1String("Sightings"))
                sightings << totals->item(r, 1)->text();
        QCOMPARE(sightings, QStringList{QStringLiteral("13")});
    }

    void windowSettings()
    {
        QCOMPARE(main().objectName(), QStringLiteral("frmMain"));
        QCOMPARE(main().windowTitle(), QStringLiteral("SORVI"));
        QCOMPARE(main().mdiArea()->background().color(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(main().toolbar()->objectName(), QStringLiteral("Toolbar1"));
        // A twip is 1/1440 inch, so at 96 dpi 855 twips make 57 pixels, and 6690 by 4005 twips
        // make 446 by 267.
        QCOMPARE(main().toolbar()->height(), twipsToPixelsY(855));
        // The window is maximised, so size() would give the screen's measure; normalGeometry()
        // keeps the size it returns to.
        QCOMPARE(main().normalGeometry().size(), twipsToPixels(6690, 4005));
    }

    void menusInOrder()
    {
        QStringList bar;
        for (QAction* a : main().menuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, (QStringList{"&File", "&Entries", "&Reports", "&Help"}));
        const QList<QAction*> menus = main().menuBar()->actions();
        QCOMPARE(entries(menus[0]->menu()), (QStringList{"Back &Up Now...", "&Restore From Backup...", "-",
                                                         "&Import eBird Data...", "E&xport for eBird...",
                                                         "U&ndo Last Import", "Import &Old Database...", "-", "&Exit"}));
        QCOMPARE(entries(menus[1]->menu()),
                 (QStringList{"&Sighting Entry", "&CheckList Maintenance", "-", "Si&te List",
                              "C&ounty/District List", "State/&Province List", "Cou&ntry List",
                              "&Bird Names List", "&Update Bird List...", "Items"}));
        QCOMPARE(entries(menus[2]->menu()), (QStringList{"&Detailed Lifelist", "&Summary Lifelist", "S&tatistics"}));
        QCOMPARE(entries(menus[3]->menu()), (QStringList{"&Contents", "&Search for Topic",
                                                         "Help &on Help", "-", "&About Sorvi"}));
    }

    // The File menu's record commands go to the window factory, which runs them.
    void fileCommands()
    {
        for (const char* name : {"mnuImportEbird", "mnuExportEbird", "mnuUndoImport", "mnuImportOld", "mnuUpdateBirdList"})
            main().findChild<QAction*>(QString::fromLatin1(name))->trigger();
        // The log keeps the order of the calls, so this checks that each entry sends its own
        // command, not merely that five arrived.
        QCOMPARE(m_log->commands, (QList<AppCommand>{AppCommand::ImportEbird, AppCommand::ExportEbird, AppCommand::UndoImport,
                                                     AppCommand::ImportOldDatabase, AppCommand::UpdateBirdList}));
        // Running a command must not open a child window.
        QVERIFY(m_log->created.isEmpty());
    }

    void itemsMenuHiddenButUsable()
    {
        QMenu* items = main().itemsMenu();
        QVERIFY(items);
        QCOMPARE(items->objectName(), QStringLiteral("mnuItem"));
        QCOMPARE(entries(items), (QStringList{"&Restore Fields", "&Clear Filter", "&Find Record", "-",
                                              "&Site List", "&District/County List",
                                              "&Province/State List", "C&ountry List"}));
        // The Entries menu holds it, never visibly.
        QMenu* entriesMenu = main().menuBar()->actions()[1]->menu();
        QVERIFY(entriesMenu->actions().contains(items->menuAction()));
        QVERIFY(!items->menuAction()->isVisible());
        // The menu is really popped up because its entries are laid out for showing; an empty
        // rectangle then proves that the hidden submenu takes up no room.
        entriesMenu->popup(QPoint(10, 10));
        QTRY_VERIFY(entriesMenu->isVisible());
        QVERIFY(entriesMenu->actionGeometry(items->menuAction()).isEmpty());
        entriesMenu->hide();

        // Shown as a popup it works: Restore and Clear act on the open sighting window.
        action(&main(), "mnuRestore")->trigger();
        QVERIFY(m_log->restored.isEmpty());   // no sighting window: nothing to do
        QWidget* sight = main().showWindow(AppWindow::Sight);
        items->popup(QPoint(20, 20));
        QTRY_VERIFY(items->isVisible());
        items->hide();
        action(&main(), "mnuRestore")->trigger();
        action(&main(), "mnuClearFilter")->trigger();
        QCOMPARE(m_log->restored, QList<QWidget*>{sight});
        QCOMPARE(m_log->cleared, QList<QWidget*>{sight});
        action(&main(), "mnuFindRecord")->trigger();
        action(&main(), "mnuItemCounties")->trigger();
        // Restore and Clear went to the window already open and created nothing, while Find Record
        // and the county list each opened a window of their own.
        QCOMPARE(m_log->created, (QList<AppWindow>{AppWindow::Sight, AppWindow::FindRecord, AppWindow::Counties}));
    }

    void entriesOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<AppWindow>("window");
        QTest::newRow("sight") << "mnuSight" << AppWindow::Sight;
        QTest::newRow("checklist") << "mnuEditList" << AppWindow::EditList;
        QTest::newRow("sites") << "mnuSites" << AppWindow::Sites;
        QTest::newRow("counties") << "mnuCounties" << AppWindow::Counties;
        QTest::newRow("states") << "mnuStates" << AppWindow::States;
        QTest::newRow("countries") << "mnuCountries" << AppWindow::Countries;
        QTest::newRow("names") << "mnuNames" << AppWindow::Names;
        QTest::newRow("life") << "mnuLife" << AppWindow::Life;
        QTest::newRow("summary") << "mnuSummary" << AppWindow::Summary;
        QTest::newRow("statistics") << "mnuStats" << AppWindow::Stats;
        // The Items menu leads to the same windows as the Entries menu. Its county entry is
        // covered in itemsMenuHiddenButUsable().
        QTest::newRow("items sites") << "mnuItemSites" << AppWindow::Sites;
        QTest::newRow("items states") << "mnuItemStates" << AppWindow::States;
        QTest::newRow("items countries") << "mnuItemCountries" << AppWindow::Countries;
    }
    void entriesOpenTheirWindows()
    {
        QFETCH(QString, entry);
        QFETCH(AppWindow, window);
        QAction* a = main().findChild<QAction*>(entry);
        QVERIFY(a);
        a->trigger();
        QCOMPARE(m_log->created, QList<AppWindow>{window});
        QWidget* open = main().openWindow(window);
        QVERIFY(open);
        QCOMPARE(main().mdiArea()->activeSubWindow()->widget(), open);
        // Closing a frame must delete it: oneInstancePerWindow() relies on a closed window being
        // gone and loaded anew the next time.
        QVERIFY(main().mdiArea()->activeSubWindow()->testAttribute(Qt::WA_DeleteOnClose));
    }

    void toolbarButtonsByKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<AppWindow>("window");
        QTest::newRow("Sight") << "Sight" << "Sightings" << AppWindow::Sight;
        QTest::newRow("Checklist") << "Checklist" << "Checklists" << AppWindow::EditList;
        QTest::newRow("Detail") << "Detail" << "Detailed" << AppWindow::Life;
        QTest::newRow("Summary") << "Summary" << "Summary" << AppWindow::Summary;
        QTest::newRow("Stats") << "Stats" << "Statistics" << AppWindow::Stats;
    }
    void toolbarButtonsByKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(AppWindow, window);
        QToolBar* bar = main().toolbar();
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The key serves twice: as the end of the action's object name and as its data, which is
        // the text toolbarButtonClick() compares.
        QAction* button = bar->findChild<QAction*>(QStringLiteral("Toolbar1_") + key);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->data().toString(), key);
        QVERIFY(!button->icon().isNull());
        // Clicks the button widget the toolbar made for the action, so the path from the mouse to
        // the window is tested and not only the action.
        QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
        QCOMPARE(m_log->created, QList<AppWindow>{window});
    }

    void toolbarOrderAndPictures()
    {
        QStringList keys;
        for (QAction* a : main().toolbar()->actions())
            keys << a->data().toString();
        QCOMPARE(keys, (QStringList{"Sight", "Checklist", "Detail", "Summary", "Stats"}));
        // Four pictures serve five buttons.
        QCOMPARE(main().imageList().size(), 4);
        // Summary reuses picture 3: the same image as Detailed, unlike the others.
        const QList<QAction*> a = main().toolbar()->actions();
        const QSize s = main().toolbar()->iconSize();
        // Icons cannot be compared by content, so each is drawn at the toolbar's size and the
        // pixels are compared.
        QCOMPARE(a[3]->icon().pixmap(s).toImage(), a[2]->icon().pixmap(s).toImage());
        QVERIFY(a[0]->icon().pixmap(s).toImage() != a[2]->icon().pixmap(s).toImage());
        QVERIFY(a[0]->icon().pixmap(s).toImage() != a[1]->icon().pixmap(s).toImage());
        QVERIFY(a[4]->icon().pixmap(s).toImage() != a[2]->icon().pixmap(s).toImage());
    }

    // Wrong case, a trailing blank and an empty key must all be ignored. The exact key at the end
    // shows that the same call does open a window when it matches.
    void keysComparedExactly()
    {
        main().toolbarButtonClick(QStringLiteral("sight"));
        main().toolbarButtonClick(QStringLiteral("Sight "));
        main().toolbarButtonClick(QString());
        QVERIFY(m_log->created.isEmpty());
        main().toolbarButtonClick(QStringLiteral("Summary"));
        QCOMPARE(m_log->created, QList<AppWindow>{AppWindow::Summary});
    }

    void toolbarReleaseFocusesMainWindow()
    {
        auto* child = static_cast<FakeWindow*>(main().showWindow(AppWindow::Sight));
        // Without a focus policy and the focus in the child, the main window might have it
        // already, and the check at the end would prove nothing.
        child->setFocusPolicy(Qt::StrongFocus);
        child->setFocus();
        QTRY_VERIFY(child->hasFocus());
        QToolBar* bar = main().toolbar();
        // A point near the right edge, beyond the last button. The next line makes sure no button
        // lies there, since a release on one would go another way.
        const QPoint free(bar->width() - 5, bar->height() / 2);
        QVERIFY(!bar->childAt(free));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, free);
        QTRY_VERIFY(main().hasFocus());
    }

    void childAccessKeysWinOverMenus()
    {
        QWidget* child = main().showWindow(AppWindow::Names);
        // The button and the File menu both claim Alt+F, and the button in the active child has to
        // win.
        auto* find = new QPushButton(QStringLiteral("&Find"), child);
        find->show();
        int pressed = 0;
        // Counts the clicks, so that a key handled twice fails as well as one not handled.
        connect(find, &QPushButton::clicked, this, [&] { ++pressed; });
        child->setFocusPolicy(Qt::StrongFocus);
        child->setFocus();
        QTRY_VERIFY(child->hasFocus());
        QTest::keyClick(child, Qt::Key_F, Qt::AltModifier);
        QCOMPARE(pressed, 1);
        QVERIFY(!main().findChild<QMenu*>(QStringLiteral("mnuFile"))->isVisible());
    }

    void oneInstancePerWindow()
    {
        QAction* sight = action(&main(), "mnuSight");
        sight->trigger();
        QWidget* first = main().openWindow(AppWindow::Sight);
        QVERIFY(first);
        action(&main(), "mnuNames")->trigger();
        // Brings another window to the front first, so that the next trigger has to raise the
        // sighting window again.
        QCOMPARE(main().mdiArea()->activeSubWindow()->widget(), main().openWindow(AppWindow::Names));

        // Again: the open one comes to the front, not loaded again.
        sight->trigger();
        // The second request comes from the toolbar, to show that menu and toolbar share the same
        // open window.
        QTest::mouseClick(main().toolbar()->widgetForAction(action(&main(), "Toolbar1_Sight")), Qt::LeftButton);
        QCOMPARE(m_log->created, (QList<AppWindow>{AppWindow::Sight, AppWindow::Names}));
        QCOMPARE(main().openWindow(AppWindow::Sight), first);
        QCOMPARE(main().mdiArea()->activeSubWindow()->widget(), first);
        QCOMPARE(main().mdiArea()->subWindowList().size(), 2);

        // A minimised one comes back too.
        main().mdiArea()->activeSubWindow()->showMinimized();
        sight->trigger();
        QVERIFY(!main().mdiArea()->activeSubWindow()->isMinimized());

        // Closed, it loads again when shown.
        QPointer<QMdiSubWindow> frame = main().mdiArea()->activeSubWindow();
        frame->close();
        // The frame is deleted from the event loop after close() returns, so the test waits for
        // the pointer to become null before it asks for the window again.
        QTRY_VERIFY(!frame);
        QVERIFY(!main().openWindow(AppWindow::Sight));
        sight->trigger();
        QCOMPARE(m_log->created.count(AppWindow::Sight), 2);
    }

    void windowClosingItselfTakesItsFrame()
    {
        QWidget* life = main().showWindow(AppWindow::Life);
        QPointer<QMdiSubWindow> frame = main().mdiArea()->subWindowList().first();
        // Here the inner window closes itself, not its frame. The frame must follow, or an empty
        // one would stay in the main window.
        QVERIFY(life->close());
        QTRY_VERIFY(!frame);
        QVERIFY(!main().openWindow(AppWindow::Life));
        QVERIFY(main().mdiArea()->subWindowList().isEmpty());
    }

    void missingWindowShowsNothing()
    {
        // The factory now has no window to give for Summary, and the main window has to cope with
        // that: no empty frame and no message.
        m_log->unavailable = {AppWindow::Summary};
        action(&main(), "mnuSummary")->trigger();
        QVERIFY(main().mdiArea()->subWindowList().isEmpty());
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    void exitRefusedByAChild()
    {
        main().showWindow(AppWindow::Sight);
        auto* names = static_cast<FakeWindow*>(main().showWindow(AppWindow::Names));
        names->refuseClose = true;
        action(&main(), "mnuExit")->trigger();
        QVERIFY(main().isVisible());
        // One exit asks the child once; a second attempt would put the same question to the user
        // twice.
        QCOMPARE(names->closeAttempts, 1);
        QVERIFY(main().openWindow(AppWindow::Names));
        // The database must outlast a refused exit, because the window that stays open still works
        // on it.
        QVERIFY(appState().appDatabase);
        QVERIFY(appState().appDatabase->isOpen());

        // The close box asks the same way.
        QVERIFY(!main().close());
        QVERIFY(main().isVisible());
        QVERIFY(appState().appDatabase);

        // Once the child lets go, exit closes every child and the database.
        names->refuseClose = false;
        // A weak pointer watches the database without keeping it alive. A shared one would hold it
        // open in memory and spoil the check after the exit.
        std::weak_ptr<Database> db = appState().appDatabase;
        action(&main(), "mnuExit")->trigger();
        QVERIFY(!main().isVisible());
        QVERIFY(!appState().appDatabase);
        QVERIFY(db.expired() || !db.lock()->isOpen());
        QTRY_VERIFY(main().mdiArea()->subWindowList().isEmpty());
    }

    // A logout's SIGTERM closes as File > Exit does: the sighting window's edit is written
    // and the lock goes; an edit the database refuses keeps everything open, as for the user.
    void signalClosesLikeExit_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("edit written") << false;
        QTest::newRow("edit refused") << true;
    }
    void signalClosesLikeExit()
    {
        QFETCH(bool, refused);
        showRealMainWindow();
        auto lock = std::make_shared<DatabaseLock>(m_folder->databasePath());
        QVERIFY(lock->tryLock());
        appState().databaseLock = lock;
        // Leaves the application state as the lock's only owner, so the lock file can disappear
        // when closing drops it there.
        lock.reset();
        const QString lockFile = m_folder->databasePath() + QStringLiteral(".lock");
        action(&main(), "mnuSight")->trigger();
        auto* note = main().openWindow(AppWindow::Sight)->findChild<QLineEdit*>(QStringLiteral("txtNote"));
        note->setFocus();
        // The text is typed but not saved, so it is still a pending edit when the signal arrives.
        QTest::keyClicks(note, QStringLiteral("heard only"));
        // The trigger makes SQLite abort every update of Sightings with the text "refused", which
        // the prompt below must contain.
        if (refused)
            m_folder->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Sightings BEGIN SELECT RAISE(ABORT, 'refused'); END"));

        // Has to come before raise(): with no handler in place, SIGTERM would end the test process
        // itself.
        quitOnSignals();
        QCOMPARE(std::raise(SIGTERM), 0);
        // The typed words follow whatever the note already held, hence the leading wildcard.
        const QString written = QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Note LIKE '%heard only'");
        if (refused) {
            // raise() returns before the window has reacted; the closing happens in the event
            // loop, so both branches start by waiting.
            QTRY_COMPARE(m_prompts->prompts.size(), 1);
            QVERIFY(m_prompts->prompts.first().text.contains(QStringLiteral("refused")));
            QVERIFY(main().isVisible());
            QVERIFY(note->text().endsWith(QStringLiteral("heard only")));
            QVERIFY(appState().appDatabase);
            QVERIFY(QFile::exists(lockFile));
            QCOMPARE(m_folder->count(written), 0);
            // Lets the pending edit be saved from here on, so that cleanup() is not refused in its
            // turn.
            m_folder->exec(QStringLiteral("DROP TRIGGER refuse"));
        } else {
            QTRY_VERIFY(!main().isVisible());
            QVERIFY(m_prompts->prompts.isEmpty());
            QVERIFY(!appState().appDatabase);
            QVERIFY(!QFile::exists(lockFile));
            // The program has closed its database by now, so the saved note is read through a
            // connection of the test's own, opened for reading only.
            const auto db = Database::open(m_folder->databasePath(), OpenMode::ReadOnly);
            Statement count(*db, written);
            QVERIFY(count.next());
            QCOMPARE(count.value(0).toInt(), 1);
            db->close();
        }
    }

    void aboutBox()
    {
        bool seen = false;
        // The about box is modal, so trigger() below does not return until it closes. The checks
        // are queued beforehand and run inside the box's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* about = qobject_cast<FrmAbout*>(QApplication::activeModalWidget());
            QVERIFY(about);
            seen = true;
            QCOMPARE(about->objectName(), QStringLiteral("frmabout"));
            QCOMPARE(about->windowTitle(), QStringLiteral("About Sorvi"));
            QVERIFY(about->isModal());
            QCOMPARE(about->size(), twipsToPixels(4230, 2940));
            // Equal minimum and maximum sizes mean the user cannot resize the box.
            QCOMPARE(about->minimumSize(), about->maximumSize());
            QVERIFY(!(about->windowFlags() & Qt::WindowSystemMenuHint));
            QCOMPARE(about->palette().color(QPalette::Window), QColor(0xc0, 0xc0, 0xc0));
            QCOMPARE(about->lblName->text(), QStringLiteral("Sorvi"));
            QCOMPARE(about->lblName->font().family(), QStringLiteral("Times New Roman"));
            QVERIFY(about->lblName->font().bold());
            QCOMPARE(about->lblName->font().pointSize(), 18);
            QCOMPARE(about->lblName->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QCOMPARE(about->lblVersion->text(), QStringLiteral("Version 1.01 for Linux, Qt ") + QString::fromLatin1(qVersion()));
            QVERIFY(about->lblCredits->text().contains(QStringLiteral("AviList")));
            QVERIFY(about->lblCredits->text().contains(QStringLiteral("CC BY 4.0")));
            QVERIFY(about->lblCredits->text().contains(QStringLiteral("ISO 3166")));
            auto* rule = about->findChild<QWidget*>(QStringLiteral("linRule"));
            QVERIFY(rule);
            QCOMPARE(rule->height(), 2);
            QCOMPARE(rule->width(), about->width());
            QCOMPARE(about->cmdOK->text(), QStringLiteral("&OK"));
            QVERIFY(about->cmdOK->isDefault());
            // Every line fits in the fixed box.
            for (QWidget* w : {static_cast<QWidget*>(about->lblName), static_cast<QWidget*>(about->lblVersion),
                               static_cast<QWidget*>(about->lblCredits), static_cast<QWidget*>(about->cmdOK)})
                QVERIFY(about->rect().contains(w->geometry()));
            // Return presses the default OK button and closes the box, which lets the waiting
            // trigger() go on.
            QTest::keyClick(about, Qt::Key_Return);
        });
        action(&main(), "mnuAbout")->trigger();
        // Shows that the queued checks found the box; without this the test could pass with no box
        // at all.
        QVERIFY(seen);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Opening a menu from a field of a child window is no leaving of the field: the names
    // window just after Add (an empty name) lets the keyboard reach every menu, and File >
    // Exit then asks the window, which refuses.
    void menusDoNotLeaveAField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+E") << int(Qt::Key_E) << "mnuEntries";
        QTest::newRow("Alt+R") << int(Qt::Key_R) << "mnuReports";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "mnuHelp";
    }
    void menusDoNotLeaveAField()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        showRealMainWindow();
        QWidget* names = main().showWindow(AppWindow::Names);
        QTest::mouseClick(names->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
        auto* nameField = names->findChild<QWidget*>(QStringLiteral("txtFields_2"));
        // Add puts the focus in the empty name field, and the test has to start from there:
        // leaving the field is what could raise the message.
        QTRY_COMPARE(QApplication::focusWidget(), nameField);

        QTest::keyClick(nameField, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), main().findChild<QMenu*>(menu));
        // An empty list here means that opening the menu did not count as leaving the field.
        QVERIFY(m_prompts->prompts.isEmpty());
        // Esc closes the menu, Esc again leaves the menu bar: back in the field.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(main().menuBar(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), nameField);
        QVERIFY(m_prompts->prompts.isEmpty());

        QTest::keyClick(nameField, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), main().findChild<QMenu*>(QStringLiteral("mnuFile")));
        QVERIFY(m_prompts->prompts.isEmpty());
        // With the menu open the letter alone is enough, and &Exit is the only File entry marked
        // with E.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_E);
        // Now the window is really asked to close, and the empty name makes it refuse; the main
        // window must stay open with it.
        QTRY_COMPARE(m_prompts->titles(), QStringList{QStringLiteral("Missing Name")});
        QVERIFY(main().isVisible());
        QCOMPARE(main().openWindow(AppWindow::Names), names);
    }

    // Ctrl+F4, as Ctrl+W, closes the active child window through its own closing step.
    void closeKeysCloseTheActiveChild_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<AppWindow>("window");
        QTest::newRow("Ctrl+F4, life list") << int(Qt::Key_F4) << AppWindow::Life;
        QTest::newRow("Ctrl+F4, summary") << int(Qt::Key_F4) << AppWindow::Summary;
        QTest::newRow("Ctrl+F4, sightings") << int(Qt::Key_F4) << AppWindow::Sight;
        QTest::newRow("Ctrl+W, life list") << int(Qt::Key_W) << AppWindow::Life;
    }
    void closeKeysCloseTheActiveChild()
    {
        QFETCH(int, key);
        QFETCH(AppWindow, window);
        showRealMainWindow();
        // Opened first so that it lies behind the window under test; it must survive the key and
        // be the one child left.
        main().showWindow(AppWindow::Names);
        QWidget* child = main().showWindow(window);
        // The key goes to whichever widget has the focus, so the test waits until that is inside
        // the child to be closed.
        QTRY_VERIFY(child->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == child);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(!main().openWindow(window));
        QVERIFY(main().openWindow(AppWindow::Names));
        QCOMPARE(main().mdiArea()->subWindowList().size(), 1);

        // The names window just after Add refuses, as its Close button does.
        QWidget* names = main().openWindow(AppWindow::Names);
        QTest::mouseClick(names->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
        QTRY_VERIFY(names->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
        // No waiting is needed: the child is asked to close, and its message recorded, before
        // keyClick() returns.
        QCOMPARE(m_prompts->titles(), QStringList{QStringLiteral("Missing Name")});
        QCOMPARE(main().openWindow(AppWindow::Names), names);
    }

    // The real windows of this build, through the main window's entries.
    void realWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<AppWindow>("window");
        QTest::addColumn<QString>("objectName");
        // The object name tells which real window was built, and it does not always follow the
        // enum: Sites gives frmSite and Counties frmCounty.
        QTest::newRow("sight") << "mnuSight" << AppWindow::Sight << "frmSight";
        QTest::newRow("checklist") << "mnuEditList" << AppWindow::EditList << "frmEditList";
        QTest::newRow("sites") << "mnuSites" << AppWindow::Sites << "frmSite";
        QTest::newRow("counties") << "mnuCounties" << AppWindow::Counties << "frmCounty";
        QTest::newRow("states") << "mnuStates" << AppWindow::States << "frmState";
        QTest::newRow("countries") << "mnuCountries" << AppWindow::Countries << "frmCountry";
        QTest::newRow("names") << "mnuNames" << AppWindow::Names << "frmName";
        QTest::newRow("life") << "mnuLife" << AppWindow::Life << "frmLife";
        QTest::newRow("summary") << "mnuSummary" << AppWindow::Summary << "frmSummary";
        QTest::newRow("statistics") << "mnuStats" << AppWindow::Stats << "frmStats";
    }
    void realWindows()
    {
        QFETCH(QString, entry);
        QFETCH(AppWindow, window);
        QFETCH(QString, objectName);
        // Only the main window is replaced. The empty database from init() stays, so each window
        // has to open without any rows and without a prompt.
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        main().findChild<QAction*>(entry)->trigger();
        QWidget* open = main().openWindow(window);
        QVERIFY(open);
        QCOMPARE(open->objectName(), objectName);
        QVERIFY(m_prompts->prompts.isEmpty());
        // Asking a second time must bring back the same window and add no second frame, as it does
        // with the fake ones.
        main().findChild<QAction*>(entry)->trigger();
        QCOMPARE(main().openWindow(window), open);
        QCOMPARE(main().mdiArea()->subWindowList().size(), 1);
        // With nothing edited the window closes without objection, and the program lets go of the
        // database.
        QVERIFY(main().close());
        QVERIFY(!appState().appDatabase);
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"

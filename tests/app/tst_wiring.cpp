// The real windows of this build as the main window wires them together.
#include "app/frmmain.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "data/recordset.h"
#include "lists/frmname.h"
#include "sightings/frmsight.h"
#include "stats/frmstats.h"
#include "stats/statschartview.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum travel in a QVariant, which the test data table needs for its AppWindow column.
Q_DECLARE_METATYPE(AppWindow)

class TstWiring : public QObject {
    Q_OBJECT
private:
    // The fixture folder is created first and released last, since the windows work on its
    // database and report through the prompter.
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<FrmMain> m_main;

    // Opens a window through the main window, as the menus would, and records a test failure if
    // none comes back.
    QWidget* show(AppWindow which)
    {
        QWidget* w = m_main->showWindow(which);
        if (!w)
            QTest::qFail("the main window did not open the window", __FILE__, __LINE__);
        return w;
    }
    // An MDI child's parent widget is its frame; closing or activating a window in these tests
    // goes through that frame.
    QMdiSubWindow* frameOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>();
        m_prompts = std::make_unique<RecordingPrompter>();
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        // Windows go first, so that anything they do while closing still finds the prompter and
        // the database folder.
        m_main.reset();
        m_prompts.reset();
        m_folder.reset();
    }

    // A region list that closes refills the open sighting window's pick list.
    void regionListRefillsSightingPickList_data()
    {
        // Pairs each list window with the combo box in the sighting window that must follow it.
        QTest::addColumn<AppWindow>("list");
        QTest::addColumn<QString>("combo");
        QTest::newRow("sites") << AppWindow::Sites << "cmbSite";
        QTest::newRow("counties") << AppWindow::Counties << "cmbCounty";
        QTest::newRow("countries") << AppWindow::Countries << "cmbCountry";
    }
    void regionListRefillsSightingPickList()
    {
        QFETCH(AppWindow, list);
        QFETCH(QString, combo);
        // The sighting window is opened before the list and stays open, so its combo box can only
        // learn of the new place by being refilled.
        QWidget* sight = show(AppWindow::Sight);
        auto* pick = sight->findChild<QComboBox*>(combo);
        QVERIFY(pick);
        const QString name = QStringLiteral("Zzyzx Wiring Place");
        // Makes sure that the name is new; otherwise the final check would pass without any
        // refill.
        QVERIFY(pick->findText(name) < 0);
        QWidget* listWindow = show(list);
        // Added through the list window itself: it refills from its own rows.
        QTest::mouseClick(listWindow->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
        auto* txtName = listWindow->findChild<QLineEdit*>(QStringLiteral("txtName"));
        txtName->setFocus();
        QTest::keyClicks(txtName, "Zzyzx Wiring Place");
        // Saves the new row; a message here would mean that it was refused, and its text is then
        // shown with the failure.
        QTest::mouseClick(listWindow->findChild<QPushButton*>(QStringLiteral("cmdUpdate")), Qt::LeftButton);
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        // The close may delete the frame later, from the event loop. The guarded pointer shows
        // when that has happened, and only then is the pick list examined.
        QPointer<QMdiSubWindow> frame = frameOf(listWindow);
        QVERIFY(frame->close());
        QTRY_VERIFY(!frame);
        QVERIFY(pick->findText(name) >= 0);
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    // A bird renamed in the names list goes by its new name in the sighting window once
    // that is in use again; what was typed there meanwhile stays.
    void renamedBirdShowsInSightingWindow()
    {
        auto* sight = qobject_cast<FrmSight*>(show(AppWindow::Sight));
        QVERIFY(sight);
        auto* species = sight->findChild<QLabel*>(QStringLiteral("Label1_9"));
        // The bird of the current sighting, read from the window so that the test does not depend
        // on which record comes first.
        const QString name = species->text();
        QVERIFY(!name.isEmpty());
        auto* note = sight->findChild<QLineEdit*>(QStringLiteral("txtNote"));
        note->setFocus();
        note->selectAll();
        // Leaves an unsaved edit in the sighting window that the later refresh must not touch.
        QTest::keyClicks(note, "two at the pond");

        auto* names = qobject_cast<FrmName*>(show(AppWindow::Names));
        QVERIFY(names);
        // Goes to the same bird in the names list, so the rename hits the one shown in the
        // sighting window.
        QVERIFY(names->moveToName(name));
        names->txtFields[2]->setFocus();
        names->txtFields[2]->selectAll();
        QTest::keyClicks(names->txtFields[2], "Renamed Wiring Bird");
        QTest::mouseClick(names->cmdUpdate, Qt::LeftButton);
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        // Confirms that exactly one stored row carries the new name before the sighting window is
        // asked to show it.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Name = ?"),
                                 {QStringLiteral("Renamed Wiring Bird")}), 1);

        // Activating the frame is what makes the sighting window read the name again, so the label
        // is compared only after this.
        m_main->mdiArea()->setActiveSubWindow(frameOf(sight));
        QTRY_COMPARE(species->text(), QStringLiteral("Renamed Wiring Bird"));
        QCOMPARE(note->text(), QStringLiteral("two at the pond"));
        // The edit is still pending: the refresh neither saved the typed note nor dropped it.
        QVERIFY(sight->view().fieldsChanged());
    }

    // Closing a region list with no sighting window to refill must pass without a message.
    void regionListWithoutSightingWindow()
    {
        QWidget* sites = show(AppWindow::Sites);
        QPointer<QMdiSubWindow> frame = frameOf(sites);
        QVERIFY(frame->close());
        QTRY_VERIFY(!frame);
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    // The sighting window pops up the main window's Items menu, and its entries act on it.
    void itemsMenuOnTheSightingWindow()
    {
        QWidget* sight = show(AppWindow::Sight);
        QMenu* items = m_main->itemsMenu();
        // Clicks 4 pixels in from the bottom right corner: in a window of 600 by 400 that is the
        // point (596, 396).
        QTest::mouseClick(sight, Qt::RightButton, {}, QPoint(sight->width() - 4, sight->height() - 4));
        QTRY_VERIFY(items->isVisible());
        // An open popup takes the mouse and keyboard, so it is hidden before the entries are
        // triggered directly.
        items->hide();

        // Sets a filter with one bound parameter. After Clear Filter the parameter list must be
        // empty, which shows that the query was replaced together with its values.
        appState().sightingQuery = SqlQuery(appState().baseQuery + QStringLiteral(" WHERE Site = ?"),
                                            {QStringLiteral("nowhere")});
        m_main->findChild<QAction*>(QStringLiteral("mnuClearFilter"))->trigger();
        QVERIFY(m_prompts->prompts.isEmpty());
        QVERIFY(appState().sightingQuery.parameters.isEmpty());
        m_main->findChild<QAction*>(QStringLiteral("mnuRestore"))->trigger();
        QVERIFY(m_prompts->prompts.isEmpty());

        // The entry opens the find window itself; the count below allows just two frames, the
        // sighting window and this one, so openWindow must not have added another.
        m_main->findChild<QAction*>(QStringLiteral("mnuFindRecord"))->trigger();
        QWidget* find = m_main->openWindow(AppWindow::FindRecord);
        QVERIFY(find);
        QCOMPARE(find->objectName(), QStringLiteral("frmFindRecord"));
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 2);
    }

    // Enter on a chart's bar opens the sighting window on exactly its sightings; Clear
    // Filter shows them all again.
    void statisticsBarOpensItsSightings()
    {
        // An edit pending in the open sighting window is written before the re-query.
        auto* open = qobject_cast<FrmSight*>(show(AppWindow::Sight));
        auto* note = open->findChild<QLineEdit*>(QStringLiteral("txtNote"));
        note->setFocus();
        note->selectAll();
        QTest::keyClicks(note, "seen from the hide");
        // The chart is reached through the statistics window's own tab index, so the tab is
        // brought to the front before its chart can take the focus.
        auto* stats = static_cast<FrmStats*>(show(AppWindow::Stats));
        stats->tabViews->setCurrentIndex(FrmStats::Years);
        StatsChartView* chart = stats->chart(FrmStats::Years);
        chart->setFocus();
        QTRY_VERIFY(chart->hasFocus());
        // Steps right until the bar for 2001 is selected; a negative index means that no bar is
        // selected yet. The fixture must hold a 2001 bar with 4 species, since the loop ends only
        // there.
        while (chart->selectedItem() < 0 || !chart->items()[chart->selectedItem()].tip.startsWith(QStringLiteral("2001: 4 species")))
            QTest::keyClick(chart, Qt::Key_Right);
        QTest::keyClick(chart, Qt::Key_Return);
        auto* sight = qobject_cast<FrmSight*>(m_main->openWindow(AppWindow::Sight));
        QVERIFY(sight);
        QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), sight);
        // The window that was already open is reused and brought to the front, not opened a second
        // time.
        QCOMPARE(sight, open);
        // The bar counts 4 species but the window lists 5 sightings, because a species seen more
        // than once in the year has a row for each.
        QCOMPARE(sight->view().recordSet().recordCount(), 5);
        // The note typed before the chart was used must now be stored, in one row only.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Note = 'seen from the hide'")), 1);
        // The report's selection has to cover the same year as the window, with both its first and
        // last day included.
        QCOMPARE(appState().reportSelection,
                 QStringLiteral("{Sightings.Date} >= Date(2001,01,01) And {Sightings.Date} <= Date(2001,12,31)"));
        m_main->findChild<QAction*>(QStringLiteral("mnuClearFilter"))->trigger();
        // Back to all 13 sightings of the fixture, and the report's selection is cleared along
        // with the filter.
        QCOMPARE(sight->view().recordSet().recordCount(), 13);
        QVERIFY(appState().reportSelection.isEmpty());
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
    }

    // Started without a database: every window opens, says why it cannot work, and the
    // program goes on.
    void everyWindowWithoutDatabase()
    {
        // init() has already built the main window on a working database, so the database is taken
        // away here. The paths then point to an empty folder, where an attempt to open it again
        // finds no file.
        QTemporaryDir empty;
        appState().appDatabase->close();
        appState().appDatabase.reset();
        setPaths(appState(), AppPaths::portable(empty.path()));
        // Each window gets a turn of the event loop after opening, so that work it put off also
        // runs without a database.
        for (AppWindow w : {AppWindow::Sight, AppWindow::FindRecord, AppWindow::EditList, AppWindow::Sites,
                            AppWindow::Counties, AppWindow::States, AppWindow::Countries, AppWindow::Names,
                            AppWindow::Life, AppWindow::Summary, AppWindow::Stats}) {
            m_main->showWindow(w);
            QTest::qWait(0);
        }
        // Looks for the message among all those recorded, as more than one window may report the
        // missing file.
        QVERIFY(m_prompts->titles().contains(QStringLiteral("Sorvi")));
        QVERIFY(m_prompts->texts().contains(QStringLiteral(" 3024 - Could not find file '%1'.")
                                                .arg(appState().paths.databaseFile())));
        m_prompts->clear();
        // These entries act on the sightings even when there is no database; the program must get
        // through both and still close.
        m_main->findChild<QAction*>(QStringLiteral("mnuRestore"))->trigger();
        m_main->findChild<QAction*>(QStringLiteral("mnuClearFilter"))->trigger();
        QVERIFY(m_main->close());
        // Waits because closed frames may be deleted only when the event loop runs.
        QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());
    }

    // Closing the main window must take all its children with it, release the database and clear
    // the mark that a sighting window is open, all without asking anything.
    void exitClosesEveryRealWindow()
    {
        for (AppWindow w : {AppWindow::Sight, AppWindow::EditList, AppWindow::Sites, AppWindow::Names,
                            AppWindow::Life, AppWindow::Summary, AppWindow::Stats})
            m_main->showWindow(w);
        // Makes sure that there is something to close, so the empty list afterwards means
        // something.
        QVERIFY(!m_main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(m_main->close());
        QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(!appState().appDatabase);
        QVERIFY(!appState().sightingFormOpen);
        QVERIFY(m_prompts->prompts.isEmpty());
    }
};

QTEST_MAIN(TstWiring)
#include "tst_wiring.moc"

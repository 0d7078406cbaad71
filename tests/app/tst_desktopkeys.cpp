// The desktop's own keys through the real main window: F1 opens help on the topic of the
// window in use (a child window, a modal dialog, the main window) and Ctrl+Q quits as
// File > Exit does; the menus keep their texts.
#include "app/frmmain.h"
#include "app/help.h"
#include "app/helpviewer.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "common/filechooser.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

class TstDesktopKeys : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    QPointer<FrmMain> m_main;

    QAction* action(const char* name) const { return m_main->findChild<QAction*>(QString::fromLatin1(name)); }
    // F1 where a user presses it: on the widget with the focus.
    static void pressF1(QWidget* window)
    {
        QWidget* target = QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget())
                              ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_F1);
    }
    // A click on a topic of the help's list as the user makes it: through the window system,
    // where a modal dialog's block applies.
    static void clickTopic(const QString& title)
    {
        auto* list = helpViewer()->findChild<QListWidget*>(QStringLiteral("lstTopics"));
        const QList<QListWidgetItem*> items = list->findItems(title, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        const QPoint at = list->viewport()->mapTo(helpViewer(), list->visualItemRect(items[0]).center());
        QTest::mouseClick(helpViewer()->windowHandle(), Qt::LeftButton, {}, at);
    }
    static QString shownTopic() { return helpViewer() && helpViewer()->isVisible() ? helpViewer()->currentTopic() : QString(); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>();
        QVERIFY(QFile::copy(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/Sorvi.hlp"),
                            m_folder->folder() + QStringLiteral("Sorvi.hlp")));
        m_prompts = std::make_unique<RecordingPrompter>();
        m_main = new FrmMain(makeAppWindows());
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        m_main->activateWindow();
    }
    void cleanup()
    {
        closeHelp();
        QTRY_VERIFY(!helpViewer());
        setHelpFileName(QStringLiteral("Sorvi.hlp"));
        delete m_main;
        m_prompts.reset();
        m_folder.reset();
    }

    void f1OnChildWindow_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("topic");
        QTest::newRow("no child window") << QString() << "mainwindow.html";
        QTest::newRow("sightings") << "mnuSight" << "sighting.html";
        QTest::newRow("checklists") << "mnuEditList" << "checklists.html";
        QTest::newRow("bird names") << "mnuNames" << "birdnames.html";
        QTest::newRow("sites") << "mnuSites" << "regionlists.html";
        QTest::newRow("countries") << "mnuCountries" << "regionlists.html";
        QTest::newRow("detailed life list") << "mnuLife" << "lifelist.html";
        QTest::newRow("summary") << "mnuSummary" << "summary.html";
        QTest::newRow("statistics") << "mnuStats" << "statistics.html";
    }
    void f1OnChildWindow()
    {
        QFETCH(QString, entry);
        QFETCH(QString, topic);
        if (!entry.isEmpty())
            action(entry.toLatin1().constData())->trigger();
        QWidget* window = m_main->mdiArea()->activeSubWindow() ? m_main->mdiArea()->activeSubWindow()->widget() : m_main.data();
        pressF1(window);
        QTRY_COMPARE(shownTopic(), topic);
        QVERIFY(m_prompts->prompts.isEmpty());
        // From the help viewer itself: how to use help.
        pressF1(helpViewer());
        QCOMPARE(helpViewer()->currentTopic(), QStringLiteral("helponhelp.html"));
    }

    // The life-list window set to show the birds not yet seen is help on that list; set back, on life lists.
    void f1FollowsTheLifeListView()
    {
        action("mnuLife")->trigger();
        QWidget* life = m_main->openWindow(AppWindow::Life);
        QTest::mouseClick(life->findChild<QRadioButton*>(QStringLiteral("optRegion_1")), Qt::LeftButton);
        auto* unsighted = life->findChild<QRadioButton*>(QStringLiteral("optView_1"));
        QVERIFY(unsighted->isEnabled());
        QTest::mouseClick(unsighted, Qt::LeftButton);
        pressF1(life);
        QTRY_COMPARE(shownTopic(), QStringLiteral("unsighted.html"));
        closeHelp();
        QTRY_VERIFY(!helpViewer());
        QTest::mouseClick(life->findChild<QRadioButton*>(QStringLiteral("optView_0")), Qt::LeftButton);
        pressF1(life);
        QTRY_COMPARE(shownTopic(), QStringLiteral("lifelist.html"));
    }

    // The help opened from a modal dialog takes clicks while the dialog waits (a modal dialog
    // blocks every other window), and stays open after it.
    void f1InModalDialog()
    {
        action("mnuSight")->trigger();
        QWidget* sight = m_main->openWindow(AppWindow::Sight);
        QString topicWhileOpen, topicClicked;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            pressF1(dialog);
            topicWhileOpen = shownTopic();
            clickTopic(QStringLiteral("Contents"));
            topicClicked = shownTopic();
            dialog->close();
        });
        QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_2")), Qt::LeftButton);
        QCOMPARE(topicWhileOpen, QStringLiteral("filter.html"));
        QCOMPARE(topicClicked, QStringLiteral("contents.html"));
        QTRY_COMPARE(shownTopic(), QStringLiteral("contents.html"));
        clickTopic(QStringLiteral("Help on help"));
        QCOMPARE(shownTopic(), QStringLiteral("helponhelp.html"));
    }

    // The plan an import shows before it writes is help on that import, not on the main window.
    void f1OnImportPlan()
    {
        const QString download = qEnvironmentVariable("SORVI_FIXTURES_DIR") + QStringLiteral("/ebird/ebird_export_fixture_jimchurches.csv");
        setFileChooser([download](FileChoice, const QString&, const QString&, QWidget*) { return download; });
        QString topicWhileOpen;
        QTimer::singleShot(0, this, [&] {
            QWidget* plan = QApplication::activeModalWidget();
            if (!plan || plan->objectName() != QLatin1String("frmImportPlan"))
                return;
            pressF1(plan);
            topicWhileOpen = shownTopic();
            QTest::mouseClick(plan->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        action("mnuImportEbird")->trigger();
        setFileChooser({});
        QCOMPARE(topicWhileOpen, QStringLiteral("ebird.html"));
    }

    void f1WithoutHelpFile()
    {
        setHelpFileName(QString());
        pressF1(m_main);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("No Help File Available")});
        QVERIFY(!helpViewer());
    }

    void ctrlQQuitsAsExit()
    {
        QAction* exit = action("mnuExit");
        QCOMPARE(exit->text(), QStringLiteral("&Exit"));
        QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        action("mnuSight")->trigger();
        QTest::keyClick(m_main->openWindow(AppWindow::Sight), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!m_main->isVisible());
        QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(!appState().appDatabase);
    }
};

QTEST_MAIN(TstDesktopKeys)
#include "tst_desktopkeys.moc"

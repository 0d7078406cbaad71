/*
 * Runs the program's start-up from the splash window to the main window and checks what it leaves
 * in the shared application state. Each test calls startUp on a fixture folder or an empty one,
 * then lets the event loop run until the splash's timer has opened the main window and the splash
 * is gone. A counting maker with a fake window factory stands in for the real main window, except
 * in the last test. Because appState() outlives each test, tests that change it set the values
 * they depend on before startUp reads them.
 */
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "common/appstate.h"
#include "fakewindows.h"
#include "testsupport.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Stands in for a modal message box: runs the event loop while the "box" is up, so a
// splash tick that is due would come now if nothing held it back.
class ModalPrompter : public RecordingPrompter {
public:
    // Called while the "box" is still up, after the wait and before the prompt is recorded; may be
    // left empty.
    std::function<void()> whileShown;
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons, QWidget* parent) override
    {
        // Runs the event loop for 50 ms, long enough for a splash timer with interval 0 to fire if
        // it were already running.
        QTest::qWait(50);
        if (whileShown)
            whileShown();
        return RecordingPrompter::ask(text, title, icon, buttons, parent);
    }
};

// Counts the paintings of the splash's picture.
class SplashPictureDrawings : public QObject {
public:
    int count = 0;
    // Matches the picture by its own name and its parent's name, since the filter sits on the
    // application and sees the events of all objects.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Picture1") && watched->parent()
            && watched->parent()->objectName() == QLatin1String("frmSplash"))
            ++count;
        // Lets the event go on to its receiver, so the picture is still painted as usual.
        return false;
    }
};

} // namespace

class TstStartup : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<FactoryLog> m_log;
    // How many main windows the maker has built in the current test; a second splash tick would
    // push it past 1.
    int m_made = 0;
    // Turns null when the window is deleted elsewhere, so cleanup() can delete it whether or not
    // it still exists.
    QPointer<FrmMain> m_main;

    // Returns the function that startUp is given for making the main window. Each call counts
    // itself and remembers the window in m_main; the log shared with the fake factory is the one
    // init() made for this test.
    std::function<QWidget*()> maker()
    {
        return [this] {
            ++m_made;
            m_main = new FrmMain(std::make_unique<FakeFactory>(m_log));
            return m_main.data();
        };
    }

private slots:
    void init()
    {
        m_log = std::make_shared<FactoryLog>();
        m_made = 0;
    }
    void cleanup() { delete m_main; }

    void splashOpensMainWindowAndCloses()
    {
        TestAppFolder folder;
        RecordingPrompter prompts;
        // Plants stale values, so that the checks below can tell that start-up really puts back
        // the base query and the -1 filter setting.
        appState().sightingQuery = SqlQuery(QStringLiteral("SELECT 1"));
        appState().filterFunction[2] = 4;
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(folder.folder()), maker());
        QVERIFY(splash);
        QCOMPARE(splash->objectName(), QStringLiteral("frmSplash"));
        QVERIFY(splash->isVisible());
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash->Timer1->isActive());
        // The pointer becomes null only when the splash has been deleted, so this waits for the
        // whole timer step and not just for the splash to be hidden.
        QTRY_VERIFY(!splash);
        QCOMPARE(m_made, 1);
        QVERIFY(m_main);
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->windowState() & Qt::WindowMaximized);
        QVERIFY(prompts.prompts.isEmpty());

        const AppState& state = appState();
        QVERIFY(state.appDatabase);
        QVERIFY(state.appDatabase->isOpen());
        QCOMPARE(state.appFolder, folder.folder());
        QCOMPARE(state.sightingQuery, SqlQuery(kBaseQuery));
        QCOMPARE(state.filterFunction[2], qint16(-1));
        QCOMPARE(state.splashInterval, 0);
    }

    // The picture is drawn only when the splash stays up long enough to be seen.
    void splashPictureDrawnOnlyWithAnInterval_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("0 ms") << 0 << false;
        QTest::newRow("200 ms") << 200 << true;
    }
    // An interval of 0 must lead to no painting at all, while 200 ms must give at least one; both
    // must still end with a visible main window.
    void splashPictureDrawnOnlyWithAnInterval()
    {
        QFETCH(int, interval);
        QFETCH(bool, drawn);
        TestAppFolder folder;
        RecordingPrompter prompts;
        // Set after the fixture folder is made and before startUp, which starts the splash's
        // timer.
        appState().splashInterval = interval;
        // Watching the whole program: the splash may be drawn while it is being shown.
        SplashPictureDrawings paints;
        // Installed before startUp, because the splash does not exist yet and its first painting
        // may come during that call.
        qApp->installEventFilter(&paints);
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(folder.folder()), maker());
        QTRY_VERIFY(!splash);
        qApp->removeEventFilter(&paints);
        QVERIFY(m_main && m_main->isVisible());
        // Compares only whether any painting came, as the number of paint events depends on the
        // window system.
        QCOMPARE(paints.count > 0, drawn);
        // The state is shared by the whole test program, so the short interval is put back for the
        // tests that follow.
        appState().splashInterval = 0;
    }

    // The fixture's folder name ends in a separator. Without its last character, "/tmp/a/" becomes
    // "/tmp/a", and start-up must store "/tmp/a/" again.
    void folderGetsItsSeparator()
    {
        TestAppFolder folder;
        RecordingPrompter prompts;
        QString bare = folder.folder();
        bare.chop(1);
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(bare), maker());
        // Checked without waiting: the folder and the database are already set when startUp
        // returns, before the splash's timer opens the main window.
        QCOMPARE(appState().appFolder, folder.folder());
        QVERIFY(appState().appDatabase);
        // Lets the timer step finish while the folder and the prompter still exist.
        QTRY_VERIFY(m_main);
    }

    void missingDatabaseOneMessageMainStillOpens()
    {
        QTemporaryDir empty;
        // Drops whatever database and settings an earlier test left. The interval is set
        // afterwards, since this assignment replaces the whole state.
        appState() = AppState();
        appState().splashInterval = 0;
        RecordingPrompter prompts;
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(empty.path()), maker());
        QTRY_VERIFY(!splash);
        QVERIFY(m_main && m_main->isVisible());
        QCOMPARE(prompts.prompts.size(), 1);
        // Only the first 8 characters are compared, the number with its spaces and dash; what
        // follows depends on the temporary folder.
        QCOMPARE(prompts.prompts[0].text.left(8), QStringLiteral(" 3024 - "));
        QCOMPARE(prompts.prompts[0].title, QStringLiteral("Sorvi"));
        QCOMPARE(prompts.prompts[0].icon, PromptIcon::None);
        QCOMPARE(prompts.prompts[0].buttons, PromptButtons::Ok);
        QVERIFY(!appState().appDatabase);
        // The rest of start-up was done before the open failed.
        QCOMPARE(appState().baseQuery, kBaseQuery);
        // Exit still works with no database.
        QVERIFY(m_main->close());
        // Leaves a fresh state for the next test.
        appState() = AppState();
    }

    // The empty folder makes start-up show the missing-database message, and the prompter runs the
    // event loop during it. The splash's timer must not open the main window until that message
    // has been answered.
    void tickWaitsWhileStartupRuns()
    {
        QTemporaryDir empty;
        appState() = AppState();
        appState().splashInterval = 0;
        ModalPrompter prompts;
        // Stays at -1 if no message is ever shown, which keeps that case apart from the wanted 0.
        int madeWhileShown = -1;
        prompts.whileShown = [&] { madeWhileShown = m_made; };
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(empty.path()), maker());
        // 0 means that the message came during startUp and that no main window was made in its 50
        // ms wait.
        QCOMPARE(madeWhileShown, 0);
        QTRY_VERIFY(!splash);
        QCOMPARE(m_made, 1);
        // The timer never ticks again.
        QTest::qWait(30);
        QCOMPARE(m_made, 1);
        appState() = AppState();
    }

    void realMainWindow()
    {
        TestAppFolder folder;
        RecordingPrompter prompts;
        // Without a maker, startUp builds the program's own main window.
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(folder.folder()));
        QTRY_VERIFY(!splash);
        FrmMain* main = nullptr;
        // The test gets no pointer to that window, so it is looked up by object name among the
        // top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
                main = qobject_cast<FrmMain*>(w);
        }
        QVERIFY(main);
        QCOMPARE(main->windowTitle(), QStringLiteral("SORVI"));
        // Must be set before close(), as main may dangle once the window has deleted itself.
        QPointer<FrmMain> guard(main);
        QVERIFY(main->close());
        QTRY_VERIFY(!guard);   // the program's main window deletes itself on close
        QVERIFY(!appState().appDatabase);
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"

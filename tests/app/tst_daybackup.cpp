// The day's first start: the main window comes up at once and today's copy is made behind
// it, of the file as the day found it. A copy held halfway through the copy's pace lets the
// tests see what the windows do meanwhile.
#include "app/dailybackup.h"
#include "app/frmmain.h"
#include "app/frmrestore.h"
#include "app/frmsplash.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "data/statement.h"
#include "exchange/backup.h"
#include "fakewindows.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs the real start-up on an application folder of each test's own and checks today's copy
// against edits, a restore, quitting and failures. A test that needs the copy halfway calls
// holdCopies() before start(), waits for m_held, acts, and then sets m_letGo or stops the copy.
// The start-up callback creates the main window in m_main, and later checks read its status bar,
// the recorded prompts and the backup folder. sightingsWithNote() opens a database file by its
// path, so one note can be looked for in the live database and in the copy.
int sightingsWithNote(const QString& path, const QString& note)
{
    const auto db = Database::open(path, OpenMode::ReadOnly);
    Statement count(*db, QStringLiteral("SELECT count(*) FROM Sightings WHERE Note = ?"), {note});
    count.next();
    const int n = count.value(0).toInt();
    db->close();
    return n;
}

} // namespace

class TstDayBackup : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_app;
    std::unique_ptr<RecordingPrompter> m_prompts;
    // Becomes null when the window is deleted, so the delete in cleanup() does no harm if a test
    // has already deleted it.
    QPointer<FrmMain> m_main;
    // Atomic because the pace function sleeps on the copy's thread while the test goes on with its
    // own events. It stays true once the first pace is reached, until init() resets it.
    std::atomic<bool> m_held = false;
    std::atomic<bool> m_letGo = false;

    // Today's copies stop at their first pace until the test lets go or they are stopped
    // (or half a minute has gone: a fault then fails the test instead of hanging it).
    void holdCopies()
    {
        Backups::setDailyCopyPace([this](const std::atomic<bool>& stopping) {
            m_held = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Watching stopping as well lets a stop end the hold at once, with m_letGo still
            // false.
            while (!m_letGo && !stopping && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    void start(bool real = false)
    {
        // A database still held from before is closed, so that start-up does not begin with an old
        // connection open on the file.
        if (appState().appDatabase)
            appState().appDatabase->close();
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(m_app->folder()), [this, real] {
            // The fake factory is enough for tests that open no child window; typing into a
            // sighting needs the real ones.
            m_main = real ? new FrmMain(makeAppWindows()) : new FrmMain(std::make_unique<FakeFactory>(std::make_shared<FactoryLog>()));
            return m_main.data();
        });
        QTRY_VERIFY(!splash);
        QVERIFY(m_main && m_main->isVisible());
    }
    QString path() const { return m_app->databasePath(); }
    // A hidden or absent bar gives the same empty string as a bar without a message.
    QString statusLine() const
    {
        auto* bar = m_main->findChild<QStatusBar*>(QStringLiteral("statusBar"));
        return bar && bar->isVisible() ? bar->currentMessage() : QString();
    }
    // A plain directory listing, so leftover .part files show up too. It is empty when the folder
    // does not exist.
    QStringList backupFiles() const { return QDir(Backups::folder(path())).entryList(QDir::Files); }

private slots:
    // Qt Test runs all tests on one object, so the flags must be set back or the next copy would
    // not be held.
    void init()
    {
        m_app = std::make_unique<TestAppFolder>();
        m_prompts = std::make_unique<RecordingPrompter>();
        m_held = false;
        m_letGo = false;
    }
    void cleanup()
    {
        // Stopping comes first: a running copy may still be inside the pace function, which uses
        // this object's flags, and it works in the folder removed below.
        DailyBackup::instance().stop();
        Backups::setDailyCopyPace({});
        // Tests connect lambdas that capture their local variables by reference. The DailyBackup
        // instance outlives the test, so a connection left behind would write to variables that
        // are gone.
        disconnect(&DailyBackup::instance(), nullptr, this, nullptr);
        delete m_main;
        m_prompts.reset();
        m_app.reset();
    }

    void windowIsUpBeforeTheCopyEnds()
    {
        holdCopies();
        start();
        QTRY_VERIFY(m_held);
        QVERIFY(DailyBackup::instance().isRunning());
        QCOMPARE(statusLine(), QStringLiteral("Making today's backup..."));
        // A copy still being made must not be listed as a backup.
        QVERIFY(Backups::list(path()).isEmpty());
        m_letGo = true;
        QTRY_VERIFY(!DailyBackup::instance().isRunning());
        const QList<Backups::Copy> copies = Backups::list(path());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].reason, QStringLiteral("daily"));
        QCOMPARE(copies[0].sightings, 14);
        QCOMPARE(statusLine(), QString());
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    // The save waits for the copy, saying so, and then goes on: the copy holds the day's
    // file, the database the edit.
    void editSavedDuringTheCopyWaitsForIt()
    {
        holdCopies();
        QString line;
        Qt::CursorShape pointer = Qt::ArrowCursor;
        // The wait happens inside the button click below, so its message and pointer can only be
        // seen from this signal. Letting the copy go here is what ends the wait; line stays empty
        // if the save never waited.
        connect(&DailyBackup::instance(), &DailyBackup::waitingStarted, this, [&] {
            line = statusLine();
            pointer = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            m_letGo = true;
        });
        start(true);
        QTRY_VERIFY(m_held);
        QWidget* sight = m_main->showWindow(AppWindow::Sight);
        QVERIFY(sight);
        auto* note = sight->findChild<QLineEdit*>(QStringLiteral("txtNote"));
        note->setFocus(Qt::TabFocusReason);
        // Typing then replaces the old note; otherwise the text would be added to it and the exact
        // match on Note would find nothing.
        note->selectAll();
        const QString edit = QStringLiteral("seen while the backup ran");
        QTest::keyClicks(note, edit);
        QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_6")), Qt::LeftButton);

        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(line, QStringLiteral("Waiting for today's backup to finish..."));
        QCOMPARE(pointer, Qt::WaitCursor);
        QTRY_VERIFY(!DailyBackup::instance().isRunning());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(statusLine(), QString());
        QCOMPARE(sightingsWithNote(path(), edit), 1);
        const QList<Backups::Copy> copies = Backups::list(path());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].sightings, 14);
        QCOMPARE(sightingsWithNote(copies[0].path, edit), 0);
    }

    // A change written before the main window is up (as the start-up itself may write)
    // does not wait for the window's first frame, at which the copy would begin.
    void writeBeforeTheWindowLetsTheCopyBegin()
    {
        // Calls startUp() directly because start() handles events until the splash is gone, and
        // the write below must come before that.
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(m_app->folder()), [this] {
            m_main = new FrmMain(std::make_unique<FakeFactory>(std::make_shared<FactoryLog>()));
            return m_main.data();
        });
        QVERIFY(DailyBackup::instance().isRunning());
        const QString edit = QStringLiteral("written at start-up");
        QCOMPARE(appState().appDatabase->execute(QStringLiteral("UPDATE Sightings SET Note = ? WHERE Sighting_ID = 1"), {edit}), 1);
        QTRY_VERIFY(!splash);
        QTRY_VERIFY(!DailyBackup::instance().isRunning());
        const QList<Backups::Copy> copies = Backups::list(path());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(sightingsWithNote(copies[0].path, edit), 0);
        QCOMPARE(sightingsWithNote(path(), edit), 1);
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    // The restore waits for today's copy, which then is in its list.
    void restoreListsTheCopyMadeMeanwhile()
    {
        holdCopies();
        connect(&DailyBackup::instance(), &DailyBackup::waitingStarted, this, [this] { m_letGo = true; });
        start();
        QTRY_VERIFY(m_held);
        QStringList listed;
        // Queued before the trigger, which returns only after the modal dialog closes; the timer
        // fires in the dialog's own event loop, reads the list and closes it.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<FrmRestore*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            for (int i = 0; i < dialog->lstBackups->topLevelItemCount(); ++i)
                listed << dialog->lstBackups->topLevelItem(i)->text(4);
            dialog->reject();
        });
        m_main->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->trigger();
        // Checked without retrying: the copy must be over by the time the menu action returns.
        QVERIFY(!DailyBackup::instance().isRunning());
        const QList<Backups::Copy> copies = Backups::list(path());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(listed, QStringList{QFileInfo(copies[0].path).fileName()});
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    // Quitting stops the copy: nothing half made is kept, and the next start makes it.
    void quitDuringTheCopy()
    {
        holdCopies();
        start();
        QTRY_VERIFY(m_held);
        // m_letGo is never set here, so the copy ends promptly only if closing the window stops
        // it.
        QVERIFY(m_main->close());
        QVERIFY(!DailyBackup::instance().isRunning());
        QCOMPARE(backupFiles(), QStringList());
        QVERIFY(!QFile::exists(path() + QStringLiteral(".lock")));

        // With m_letGo still false, the old pace would hold the second start's copy as well.
        Backups::setDailyCopyPace({});
        delete m_main;
        start();
        QTRY_VERIFY(!DailyBackup::instance().isRunning());
        const QList<Backups::Copy> copies = Backups::list(path());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].sightings, 14);
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    void failureIsOneMessage_data()
    {
        QTest::addColumn<bool>("whileCopying");
        QTest::addColumn<QString>("why");
        QTest::newRow("the folder cannot be made") << false << QStringLiteral("could not be made");
        QTest::newRow("the copy vanishes halfway") << true << QStringLiteral("Could not rename");
    }
    void failureIsOneMessage()
    {
        QFETCH(bool, whileCopying);
        QFETCH(QString, why);
        const QString folder = Backups::folder(path());
        if (whileCopying) {
            // Removes the unfinished file at each pace, so the rename at the end finds nothing to
            // rename. The folder is captured by value because the function outlives this block.
            Backups::setDailyCopyPace([folder](const std::atomic<bool>&) {
                for (const QString& part : QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files))
                    QFile::remove(folder + QLatin1Char('/') + part);
            });
        } else {
            // A plain file under the folder's name keeps the folder from being made.
            QFile inTheWay(folder);
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        start();
        QTRY_VERIFY(!DailyBackup::instance().isRunning());
        // Retried because the message may come after the copy has stopped running.
        QTRY_COMPARE(m_prompts->prompts.size(), 1);
        const QString text = m_prompts->prompts[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Today's backup of '%1' failed:\n").arg(QDir::toNativeSeparators(path()))),
                 qPrintable(text));
        QVERIFY2(text.contains(why), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("Your database is unchanged and the earlier backups are kept.")));
        QCOMPARE(m_prompts->prompts[0].icon, PromptIcon::Critical);
        QVERIFY(Backups::list(path()).isEmpty());
        // In the other row this path is a plain file, with no folder to look into.
        if (whileCopying)
            QCOMPARE(backupFiles(), QStringList());
        QVERIFY(appState().appDatabase && !appState().appDatabase->isReadOnly());
        QCOMPARE(statusLine(), QString());
    }
};

QTEST_MAIN(TstDayBackup)
#include "tst_daybackup.moc"

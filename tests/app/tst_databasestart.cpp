// Start-up with every kind of file, and backup and restore from the main window.
#include "app/dailybackup.h"
#include "app/frmmain.h"
#include "app/frmrestore.h"
#include "app/frmsplash.h"
#include "app/windows.h"
#include "cancelonshow.h"
#include "common/appstate.h"
#include "common/datanavigator.h"
#include "data/schema.h"
#include "data/schemascripts.h"
#include "data/statement.h"
#include "exchange/backup.h"
#include "fakewindows.h"
#include "testsupport.h"
#include "transfer/olddatabasetransfer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {

// Drives startUp on a test folder and looks at what it leaves behind: the prompts shown, the
// database in appState, the enabled commands, and the files and backups on disk. A test puts its
// file in place, queues its answers in m_prompts and calls start(), which runs until the splash is
// gone and the daily copy is done. The backup and restore tests then trigger the main window's
// actions, reaching modal dialogs through a zero timer. init and cleanup give every test its own
// folder, prompter and window log.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from the function it stands in without a value, so a helper that uses it must
// return void.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes path an SQLite file from script.
void makeDatabase(const QString& path, const QByteArray& script)
{
    // With the old file gone, sqlite3_open creates an empty one and the script's CREATE TABLE
    // statements meet no existing tables.
    QFile::remove(path);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // sqlite3_exec runs all the statements in the string, so a schema and its rows can come in one
    // script.
    QCOMPARE(sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Counts through the application's own connection, so it tells what start-up or a restore really
// opened. A database must be open when it is called.
int sightings()
{
    Statement count(*appState().appDatabase, QStringLiteral("SELECT count(*) FROM Sightings"));
    count.next();
    return count.value(0).toInt();
}

} // namespace

class TstDatabaseStart : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_app;
    // Stands in for message boxes: answers are queued before the step that asks, and the texts
    // shown are kept in prompts.
    std::unique_ptr<RecordingPrompter> m_prompts;
    // Becomes null by itself if the window is destroyed elsewhere, so cleanup can delete it
    // without meeting a stale pointer.
    QPointer<FrmMain> m_main;
    // Made in init and handed to the FakeFactory of the main window.
    std::shared_ptr<FactoryLog> m_log;

    // Start-up on the test folder as it is now; the main window made with fake windows
    // unless real is set.
    void start(bool real = false)
    {
        // A connection still open from the test folder or an earlier start is closed first, so
        // startUp opens the file afresh. This lets a test call start() twice.
        if (appState().appDatabase)
            appState().appDatabase->close();
        const QString folder = m_app->folder();
        // startUp asks the callback for the main window; keeping the pointer in m_main is how the
        // tests reach it.
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(folder), [this, real] {
            m_main = real ? new FrmMain(makeAppWindows()) : new FrmMain(std::make_unique<FakeFactory>(m_log));
            return m_main.data();
        });
        // Runs the event loop until the splash is destroyed, which marks the end of start-up; the
        // main window is looked at after that.
        QTRY_VERIFY(!splash);
        QVERIFY(m_main);
        // Today's copy, made behind the window, is there before the test looks.
        QTRY_VERIFY(!DailyBackup::instance().isRunning());
    }
    QString path() const { return m_app->databasePath(); }

private slots:
    void init()
    {
        m_app = std::make_unique<TestAppFolder>();
        m_prompts = std::make_unique<RecordingPrompter>();
        m_log = std::make_shared<FactoryLog>();
    }
    void cleanup()
    {
        // The window goes first, while the prompter and the folder it may still use exist.
        delete m_main;
        m_prompts.reset();
        m_app.reset();
    }

    void refusedFilesOneMessageUntouched_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("says");
        // The first file has the complete current schema and differs in its version number, 99;
        // the second has a table of its own and none of Sorvi's. They are refused for different
        // reasons, so the messages differ.
        QTest::newRow("newer Sorvi") << QByteArray(Schema::creationScript() + "PRAGMA user_version = 99;")
                                     << QStringLiteral("was written by a newer Sorvi (schema version 99");
        QTest::newRow("another program's") << QByteArray("CREATE TABLE Notes (x); INSERT INTO Notes VALUES (1);")
                                            << QStringLiteral("is a database made by another program");
    }
    void refusedFilesOneMessageUntouched()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, says);
        // The folder's own connection must let go of the file before another is put in its place.
        m_app->db().close();
        makeDatabase(path(), script);
        // Taken after the file is made and before start-up, so the later comparison catches any
        // write, even one that changes no record.
        const QByteArray before = fileBytes(path());
        start();
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(path()), qPrintable(m_prompts->prompts[0].text));
        QVERIFY2(m_prompts->prompts[0].text.contains(says), qPrintable(m_prompts->prompts[0].text));
        QVERIFY(!appState().appDatabase);
        QCOMPARE(fileBytes(path()), before);
        // A refused file gets no backup either, although this is the first start of the day.
        QVERIFY(Backups::list(path()).isEmpty());
        // Without data the window commands are off, so no click brings a string of errors.
        QVERIFY(!m_main->findChild<QMenu*>(QStringLiteral("mnuEntries"))->menuAction()->isEnabled());
        QVERIFY(!m_main->findChild<QMenu*>(QStringLiteral("mnuReports"))->menuAction()->isEnabled());
        QVERIFY(!m_main->toolbar()->isEnabled());
        QVERIFY(!m_main->findChild<QAction*>(QStringLiteral("mnuBackUp"))->isEnabled());
        // Restoring needs no open database, so it stays on; restoreWithoutAnOpenDatabase takes
        // that way back.
        QVERIFY(m_main->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->isEnabled());
    }

    void accessFileIsOfferedConversion_data()
    {
        QTest::addColumn<bool>("convert");
        QTest::newRow("converted") << true;
        QTest::newRow("declined") << false;
    }
    void accessFileIsOfferedConversion()
    {
        QFETCH(bool, convert);
        m_app->db().close();
        // Just enough of an Access file to be recognised: the 15-character signature goes over 15
        // zero bytes at offset 4, so the length stays 2048. The records come from the reader set
        // below.
        QByteArray access(2048, '\0');
        access.replace(4, 15, "Standard Jet DB");
        access[0x14] = 1;
        writeFile(path(), access);
        // Ignores both arguments and returns six tables in memory, with one bird, one country and
        // one sighting, so no real Access file has to be read.
        setOldFileReader([](const QString&, const QString&) {
            OldDatabase old;
            const auto add = [&old](const QString& name, const QStringList& columns, const QList<QVariantList>& rows) {
                OldTable t;
                t.name = name;
                t.columns = columns;
                t.rows = rows;
                old.tables << t;
            };
            add("RegionData", {"Bird_ID", "Name", "SortOrder", "Mark"}, {{"7", "Kea", "7", ""}});
            add("Sightings", {"Bird_ID", "Date", "Type", "Site", "District", "State", "Country", "Note", "Mark"},
                {{"7", "2001-05-03 00:00:00", "", "", "", "", "New Zealand", "", ""}});
            add("Sites", {"Site"}, {});
            add("States", {"StateName", "StateCode"}, {});
            add("Counties", {"County", "CountyID"}, {});
            add("Countries", {"Country", "CountryID"}, {{"New Zealand", "XXX"}});
            return old;
        });
        // The question comes while start() runs, so the answer has to be queued before it.
        m_prompts->answers = {convert ? PromptAnswer::Ok : PromptAnswer::Cancel};
        start();
        // Taken out before the first check, because a failing check leaves the function and the
        // reader would stay set for later tests.
        setOldFileReader({});
        QVERIFY(!m_prompts->prompts.isEmpty());
        QVERIFY2(m_prompts->prompts[0].text.contains(QStringLiteral("'%1' is a Microsoft Access database").arg(path())),
                 qPrintable(m_prompts->prompts[0].text));
        QVERIFY(m_prompts->prompts[0].text.contains(QStringLiteral("Convert it?")));
        // The folder's path is joined without a separator, so it has to end in a slash. The
        // original is expected beside the database under this new name.
        const QString original = m_app->folder() + QStringLiteral("Master (Access original).mdb");
        if (!convert) {
            QCOMPARE(m_prompts->prompts.size(), 1);
            QVERIFY(!appState().appDatabase);
            QCOMPARE(fileBytes(path()), access);
            QVERIFY(!QFile::exists(original));
            return;
        }
        // A conversion shows a second prompt, which reports where both files are.
        QCOMPARE(m_prompts->prompts.size(), 2);
        const QString told = m_prompts->prompts[1].text;
        QVERIFY2(told.contains(QStringLiteral("Sorvi's database: '%1'").arg(path())), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("The Access original, unchanged: '%1'").arg(original)), qPrintable(told));
        // The Access bytes now live under the new name, while the old path holds Sorvi's database.
        QCOMPARE(fileBytes(original), access);
        QVERIFY(appState().appDatabase);
        // One sighting, as the reader gave; the test folder's own data has 14, so the count shows
        // which records were opened.
        QCOMPARE(sightings(), 1);
        QVERIFY(m_main->toolbar()->isEnabled());
    }

    void olderFileIsBackedUpAndUpgraded()
    {
        m_app->db().close();
        // Bird 7 is stored without a scientific name, so the one checked below can come only from
        // the starter database. The same goes for the name of region NZ.
        makeDatabase(path(), QByteArray(baseSchemaScript()) +
                                 "INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (7, 'Kea', 7);"
                                 "INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (7, '2020-01-02', 'New Zealand');");
        // The program folder's starter database gives the upgraded file the world list's facts.
        QVERIFY(QFile::copy(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/Starter.mdb"),
                            m_app->folder() + QStringLiteral("Starter.mdb")));
        start();
        // The upgrade asks and reports nothing when it succeeds.
        QVERIFY(m_prompts->prompts.isEmpty());
        QVERIFY(appState().appDatabase);
        QCOMPARE(Schema::fileVersion(*appState().appDatabase), Schema::latestVersion());
        QCOMPARE(sightings(), 1);
        QCOMPARE(m_app->scalar(QStringLiteral("SELECT ScientificName FROM Taxa WHERE Bird_ID = 7")).toString(),
                 QStringLiteral("Nestor notabilis"));
        QCOMPARE(m_app->scalar(QStringLiteral("SELECT Name FROM IsoRegions WHERE Code = 'NZ'")).toString(),
                 QStringLiteral("New Zealand"));
        const QList<Backups::Copy> copies = Backups::list(path());
        QCOMPARE(copies.size(), 1);   // the upgrade's copy counts as today's
        QCOMPARE(copies[0].reason, QStringLiteral("upgrade"));
        // The copy is the file as it was: the old schema and its sighting.
        QCOMPARE(copies[0].sightings, 1);
        // Opened read-only, so looking at the copy cannot alter or upgrade it. Its older standing
        // shows that it was taken before the schema changed.
        const auto copy = Database::open(copies[0].path, OpenMode::ReadOnly);
        QCOMPARE(Schema::standing(*copy), Schema::Standing::Older);
        copy->close();
    }

    void olderFileThatCannotBeUpgradedIsLeftAsItWas()
    {
        m_app->db().close();
        // A table of a later version's name already there: the upgrade's first step fails.
        makeDatabase(path(), QByteArray(baseSchemaScript()) + "CREATE TABLE Taxa (Mine TEXT); INSERT INTO Taxa VALUES ('kept');");
        start();
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(QStringLiteral("could not be brought up to date")),
                 qPrintable(m_prompts->prompts[0].text));
        QVERIFY(m_prompts->prompts[0].text.contains(path()));
        QVERIFY(!appState().appDatabase);
        // Start-up left no database open, so the test opens the file itself. It must still count
        // as older: a partly done upgrade would show here.
        const auto db = Database::open(path(), OpenMode::ReadOnly);
        QCOMPARE(Schema::standing(*db), Schema::Standing::Older);
        // The column Mine exists only in the table made above, so reading its row shows that the
        // table was neither replaced nor emptied.
        Statement mine(*db, QStringLiteral("SELECT Mine FROM Taxa"));
        QVERIFY(mine.next());
        QCOMPARE(mine.value(0).toString(), QStringLiteral("kept"));
        db->close();
    }

    void damagedFileOffersTheNewestBackup_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true;
        QTest::newRow("declined") << false;
    }
    void damagedFileOffersTheNewestBackup()
    {
        QFETCH(bool, restore);
        // Counted now because the damaged file cannot be asked later; the offer has to name this
        // number.
        const int count = m_app->count(QStringLiteral("SELECT count(*) FROM Sightings"));
        // The backup has to be made while the file is still whole, or there would be nothing good
        // to offer.
        Backups::beforeChange(m_app->db(), QStringLiteral("daily"));
        m_app->db().close();
        QByteArray damaged = fileBytes(path());
        // Bytes 100 to 2099 become 0xff and the length stays the same. The 100-byte SQLite header
        // is kept, so the file still begins like a database and the damage lies in its pages.
        damaged.replace(100, 2000, QByteArray(2000, '\xff'));
        writeFile(path(), damaged);
        m_prompts->answers = {restore ? PromptAnswer::Ok : PromptAnswer::Cancel};
        start();
        QVERIFY(!m_prompts->prompts.isEmpty());
        const QString offer = m_prompts->prompts[0].text;
        QVERIFY2(offer.contains(QStringLiteral("The file is '%1'").arg(path())), qPrintable(offer));
        QVERIFY2(offer.contains(QStringLiteral("Restore the newest backup")), qPrintable(offer));
        QVERIFY2(offer.contains(QStringLiteral("with %1 sightings").arg(count)), qPrintable(offer));
        // The offer is the only prompt in both cases; a restore at start-up adds no report of its
        // own.
        QCOMPARE(m_prompts->prompts.size(), 1);
        if (restore) {
            QVERIFY(appState().appDatabase);
            QCOMPARE(sightings(), count);
            QVERIFY(m_main->toolbar()->isEnabled());
            // The damaged file is set aside rather than overwritten. The ending of its name
            // varies, so it is found by pattern, and its bytes must be those written above.
            const QStringList kept = QDir(m_app->folder()).entryList({QStringLiteral("Master.mdb.damaged-*")});
            QCOMPARE(kept.size(), 1);
            QCOMPARE(fileBytes(m_app->folder() + kept[0]), damaged);
        } else {
            QVERIFY(!appState().appDatabase);
            QCOMPARE(fileBytes(path()), damaged);
        }
    }

    void secondStartIsOfferedReadOnly_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << true;
        QTest::newRow("not opened") << false;
    }
    void secondStartIsOfferedReadOnly()
    {
        QFETCH(bool, readOnly);
        // Plays the other running program. It is taken before start() and held to the end of the
        // test, so start-up finds the file locked throughout.
        DatabaseLock otherSorvi(path());
        QVERIFY(otherSorvi.tryLock());
        m_prompts->answers = {readOnly ? PromptAnswer::Ok : PromptAnswer::Cancel};
        start();
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(QStringLiteral("'%1' is open already in another Sorvi").arg(path())),
                 qPrintable(m_prompts->prompts[0].text));
        QVERIFY(m_prompts->prompts[0].text.contains(QStringLiteral("Open it read-only?")));
        QCOMPARE(m_prompts->prompts[0].buttons, PromptButtons::OkCancel);
        if (readOnly) {
            QVERIFY(appState().appDatabase && appState().appDatabase->isReadOnly());
            QCOMPARE(m_main->windowTitle(), QStringLiteral("SORVI (read-only)"));
            // The lock belongs to the other program, so a read-only start must hold none.
            QVERIFY(!appState().databaseLock);
        } else {
            QVERIFY(!appState().appDatabase);
        }
        QVERIFY(Backups::list(path()).isEmpty());   // a read-only start makes no copy
    }

    // A file that cannot be written (a backup, a read-only share) is offered for browsing.
    void readOnlyFileIsOfferedBrowsing_data()
    {
        QTest::addColumn<bool>("browse");
        QTest::newRow("browsed") << true;
        QTest::newRow("not opened") << false;
    }
    void readOnlyFileIsOfferedBrowsing()
    {
        QFETCH(bool, browse);
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Some users, such as root, can write the file whatever its permissions say; start-up
        // would then open it normally and never ask.
        if (QFileInfo(path()).isWritable())
            QSKIP("running as a user who can write read-only files");
        m_prompts->answers = {browse ? PromptAnswer::Ok : PromptAnswer::Cancel};
        start();
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(QStringLiteral("'%1' is read-only").arg(path())),
                 qPrintable(m_prompts->prompts[0].text));
        QCOMPARE(m_prompts->prompts[0].buttons, PromptButtons::OkCancel);
        if (browse) {
            QVERIFY(appState().appDatabase && appState().appDatabase->isReadOnly());
            QCOMPARE(m_main->windowTitle(), QStringLiteral("SORVI (read-only)"));
            // A file that will not be written needs no lock, so none is held here either.
            QVERIFY(!appState().databaseLock);
        } else {
            QVERIFY(!appState().appDatabase);
        }
        QVERIFY(Backups::list(path()).isEmpty());
        // Write permission is given back before cleanup removes the folder, since some platforms
        // refuse to delete a read-only file.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    }

    // The real windows on a file opened read-only: their writing commands are off.
    void readOnlyWindowsTakeNoEdits()
    {
        DatabaseLock otherSorvi(path());
        QVERIFY(otherSorvi.tryLock());
        // No answer is queued, so the prompter's default must accept the read-only offer for the
        // next check to hold. The real windows are needed because their own buttons are looked at.
        start(true);
        QVERIFY(appState().appDatabase->isReadOnly());
        for (AppWindow which : {AppWindow::Sites, AppWindow::Countries, AppWindow::Names}) {
            QWidget* window = m_main->showWindow(which);
            QVERIFY(window);
            for (const char* name : {"cmdAdd", "cmdDelete", "cmdUpdate"}) {
                auto* button = window->findChild<QPushButton*>(QLatin1String(name));
                // A missing button fails as well as an enabled one, and the message gives its
                // name.
                QVERIFY2(button && !button->isEnabled(), name);
            }
        }
        QWidget* sight = m_main->showWindow(AppWindow::Sight);
        // The sighting window names its buttons by number, so it is checked apart from the other
        // three.
        QVERIFY(!sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_0"))->isEnabled());
        QVERIFY(!sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_6"))->isEnabled());
        QCOMPARE(m_prompts->prompts.size(), 1);   // only the read-only question
    }

    void databaseInAMissingFolderIsOneMessage()
    {
        const QString missing = m_app->folder() + QStringLiteral("gone/");
        // Calls startUp directly because start() uses the test folder, which exists; this path is
        // never created.
        QPointer<FrmSplash> splash = startUp(AppPaths::portable(missing), [this] {
            m_main = new FrmMain(std::make_unique<FakeFactory>(m_log));
            return m_main.data();
        });
        QTRY_VERIFY(!splash);
        // A folder that cannot be found must give one message, not one for every step that fails
        // after it.
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.startsWith(QStringLiteral(" 3024 - ")), qPrintable(m_prompts->prompts[0].text));
        QVERIFY(!appState().appDatabase);
    }

    void firstStartOfTheDayBacksUpOnce()
    {
        start();
        QVERIFY(m_prompts->prompts.isEmpty());
        // A normal start holds the lock for as long as the main window is open.
        QVERIFY(appState().databaseLock && appState().databaseLock->isLocked());
        QVERIFY(m_main->close());
        // Closing must give up the lock. Otherwise the second start would be offered read-only,
        // and a read-only start makes no copy, so the count below would prove nothing.
        QVERIFY(!QFile::exists(path() + QStringLiteral(".lock")));
        start();
        const QList<Backups::Copy> copies = Backups::list(path());
        // Two starts on one day leave one copy: the second finds the first one's and makes no
        // other.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].reason, QStringLiteral("daily"));
    }

    void backUpNowToAChosenFile()
    {
        start();
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("safe.mdb"));
        QString offered;
        // Takes the place of the file dialog: it notes the suggested name and answers with the
        // target. It refers to locals of this test, so it must not be called after the test ends.
        m_main->setBackupFileChooser([&](QWidget*, const QString& suggested) {
            offered = suggested;
            return target;
        });
        // The copy is finished when trigger() returns, so the checks can follow without waiting.
        m_main->findChild<QAction*>(QStringLiteral("mnuBackUp"))->trigger();
        QVERIFY(offered.endsWith(QStringLiteral(".mdb")));
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY(m_prompts->prompts[0].text.contains(target));
        // The copy is read through a connection of its own, so the 14 sightings are counted in the
        // new file and not in the open database.
        const auto copy = Database::open(target, OpenMode::ReadOnly);
        Statement count(*copy, QStringLiteral("SELECT count(*) FROM Sightings"));
        count.next();
        QCOMPARE(count.value(0).toInt(), 14);
        copy->close();
    }

    // Cancel on the progress bar leaves the file that was there and no part of the copy.
    void backUpNowCancelledLeavesTheFile()
    {
        start();
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("safe.mdb"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the copy before");
        // Closed so that the text is on disk and no handle is held while the backup works on the
        // same name.
        earlier.close();
        m_main->setBackupFileChooser([&](QWidget*, const QString&) { return target; });
        // Has to exist before the action is triggered, because the progress bar comes and goes
        // inside that call.
        CancelOnShow cancel(QStringLiteral("prgBackUp"));
        m_main->findChild<QAction*>(QStringLiteral("mnuBackUp"))->trigger();
        // Makes sure the bar was really shown and cancelled, so the checks below are about a
        // cancelled backup.
        QVERIFY(cancel.pressed);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("The backup was cancelled; no file was written.")});
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the copy before"));
        // The folder holds the earlier file alone, so no temporary part of the copy is left.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("safe.mdb")});
    }

    // The file dialog adds the database's ending to a name typed without one.
    void backUpNowAddsTheEnding()
    {
        start();
        QTemporaryDir out;
        bool answered = false;
        // trigger() does not return while the dialog is open, so the typing is queued first and
        // runs inside the dialog's own event loop.
        QTimer::singleShot(0, m_main, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Finds the name field of Qt's own file dialog by its object name; a native dialog
            // would have no such child.
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name)
                return;
            dialog->setDirectory(out.path());
            name->setText(QStringLiteral("before the trip"));
            // Set before the Return key, which closes the dialog; the check after trigger() then
            // shows that the name was typed.
            answered = true;
            QTest::keyClick(name, Qt::Key_Return);
        });
        m_main->findChild<QAction*>(QStringLiteral("mnuBackUp"))->trigger();
        QVERIFY(answered);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("before the trip.mdb")});
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY(m_prompts->prompts[0].text.contains(QStringLiteral("before the trip.mdb")));
    }

    // The round trip through the real windows: they close, the copy comes back, they open
    // again on the restored records.
    void restoreReopensTheWindowsOnTheRestoredRecords()
    {
        start(true);
        // The copy holds all 14 sightings and the deletion below leaves two, so the counts tell
        // the restored records from the current ones.
        const QString copy = Backups::beforeChange(*appState().appDatabase, QStringLiteral("import"));
        appState().appDatabase->execute(QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID > 2"));
        m_main->showWindow(AppWindow::Sites);
        m_main->showWindow(AppWindow::Sight);
        QCOMPARE(m_main->openWindow(AppWindow::Sight)->findChild<DataNavigator*>(QStringLiteral("Data1"))->caption(),
                 QStringLiteral("Record  2 of 2"));
        // Watches the first sighting window: it must be destroyed, so the one found after the
        // restore is a new window and not the old one refreshed.
        const QPointer<QWidget> oldSight = m_main->openWindow(AppWindow::Sight);

        bool listed = false;
        // Queued before the action because the restore dialog blocks inside trigger().
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<FrmRestore*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->lstBackups->topLevelItemCount(), 2);   // today's and the one above
            // Column 4 holds the file name and column 1 the number of sightings, so the wanted
            // copy is picked by name and not by its place in the list.
            QTreeWidgetItem* item = dialog->lstBackups->findItems(QFileInfo(copy).fileName(), Qt::MatchExactly, 4).value(0);
            QVERIFY(item);
            QCOMPARE(item->text(1), QStringLiteral("14"));
            dialog->lstBackups->setCurrentItem(item);
            // A failed check in here leaves just the lambda, so this is set after them and tested
            // outside.
            listed = true;
            dialog->cmdRestore->click();
        });
        m_main->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->trigger();
        QVERIFY(listed);
        QCOMPARE(sightings(), 14);
        // The old window may be deleted only when the event loop runs again, so this waits instead
        // of checking once.
        QTRY_VERIFY(!oldSight);
        QVERIFY(m_main->openWindow(AppWindow::Sites));
        QWidget* sight = m_main->openWindow(AppWindow::Sight);
        QVERIFY(sight);
        // The window's record set has 13 of the 14 stored sightings, so the caption is not
        // expected to equal sightings().
        QCOMPARE(sight->findChild<DataNavigator*>(QStringLiteral("Data1"))->caption(),
                 QStringLiteral("Record  13 of 13"));
        // What the file held before the restore is kept.
        QCOMPARE(Backups::list(path()).first().reason, QStringLiteral("restore"));
        // The newest copy comes first in the list. It was made by the restore itself and has the
        // two sightings left after the deletion, so a restore can be undone.
        QCOMPARE(Backups::list(path()).first().sightings, 2);
        QVERIFY(m_prompts->texts().last().contains(QStringLiteral("restored from the backup")));
    }

    // Declined at start-up, the restore is still there from the menu.
    void restoreWithoutAnOpenDatabase()
    {
        // Made while the database is still good and open, so there is something to restore after
        // the file is overwritten.
        Backups::beforeChange(m_app->db(), QStringLiteral("daily"));
        m_app->db().close();
        // Here even the SQLite header is gone: the file is 4096 letters.
        writeFile(path(), QByteArray(4096, 'x'));
        m_prompts->answers = {PromptAnswer::Cancel};
        start();
        QVERIFY(!appState().appDatabase);
        QVERIFY(!m_main->toolbar()->isEnabled());
        // Clicks Restore without choosing a row, so the dialog must open with a backup already
        // selected.
        QTimer::singleShot(0, this, [] {
            if (auto* dialog = qobject_cast<FrmRestore*>(QApplication::activeModalWidget()))
                dialog->cmdRestore->click();
        });
        m_main->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->trigger();
        QVERIFY(appState().appDatabase);
        QCOMPARE(sightings(), 14);
        QVERIFY(m_main->toolbar()->isEnabled());
        // A restore from the menu has to end like a normal start, with the lock taken and the
        // commands on.
        QVERIFY(appState().databaseLock && appState().databaseLock->isLocked());
        // The unreadable file is set aside under the same kind of name as in a restore at
        // start-up.
        QCOMPARE(QDir(m_app->folder()).entryList({QStringLiteral("Master.mdb.damaged-*")}).size(), 1);
    }

    void restoreStopsWhenAWindowRefusesToClose()
    {
        start();
        Backups::beforeChange(*appState().appDatabase, QStringLiteral("import"));
        // The file now has no sightings and the copy has them all, so a restore that went ahead
        // would show in the count.
        appState().appDatabase->execute(QStringLiteral("DELETE FROM Sightings"));
        // The cast is valid because start() without its argument makes fake windows.
        auto* names = static_cast<FakeWindow*>(m_main->showWindow(AppWindow::Names));
        names->refuseClose = true;
        QTimer::singleShot(0, this, [] {
            if (auto* dialog = qobject_cast<FrmRestore*>(QApplication::activeModalWidget()))
                dialog->cmdRestore->click();
        });
        m_main->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->trigger();
        // The window is asked once to close; its refusal must end the restore before the file is
        // touched, so the count stays 0 and the same window stays open.
        QCOMPARE(names->closeAttempts, 1);
        QCOMPARE(sightings(), 0);
        QCOMPARE(m_main->openWindow(AppWindow::Names), names);
        // Lets the window close again, so that cleanup does not meet one that refuses.
        names->refuseClose = false;
    }
};

QTEST_MAIN(TstDatabaseStart)
#include "tst_databasestart.moc"

// "Import Old Database..." through the real main window: the plan first, a database with
// sightings asks before everything is replaced and is backed up, Cancel at each step
// writes nothing, a password is asked for, a file without the tables changes nothing.
#include "testsupport.h"

#include "app/frmmain.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "common/filechooser.h"
#include "data/errors.h"
#include "exchange/backup.h"
#include "sightings/frmsight.h"
#include "transfer/frmimportplan.h"
#include "transfertesting.h"
#include "transfer/olddatabasetransfer.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Cells line up with columns by position, so each row must hold its values in the order of the
// column names.
OldTable table(const QString& name, const QStringList& columns, const QList<QVariantList>& rows)
{
    OldTable t;
    t.name = name;
    t.columns = columns;
    t.rows = rows;
    return t;
}

// A small old file: two birds, three sightings (one of a bird the file lacks), extra
// sightings to make the conversion long enough to stop.
OldDatabase oldFile(int extraSightings = 0)
{
    OldDatabase old;
    old.path = QStringLiteral("Old.mdb");
    // The values follow the nine columns named for Sightings below: "Kenya" stands seventh, under
    // Country, with Type to State left empty. No RegionData row has the ID 77, which gives the
    // plan one missing bird to report.
    QList<QVariantList> sightings{{"1", "2001-05-03 00:00:00", "", "Point Pelee", "Essex", "Ontario", "Canada", "", ""},
                                  {"2", "1999-01-02 00:00:00", "", "", "", "", "Kenya", "", ""},
                                  {"77", "2002-02-02 00:00:00", "", "", "", "", "Kenya", "", ""}};
    // The extra rows belong to bird 1 and have no date, so they add to the row count but not to
    // the missing birds. oldFile(20000) holds 20003 sightings.
    for (int i = 0; i < extraSightings; ++i)
        sightings.append({"1", QVariant(), "", "", "", "", "", "", ""});
    // These are the six tables the import needs; fileWithoutTheTablesChangesNothing expects the
    // same six names in the refusal.
    old.tables = {
        table(QStringLiteral("RegionData"), {"Bird_ID", "Name", "SortOrder", "Mark", "NAM"},
              {{"1", "Old Loon", "10", "", "T"}, {"2", "Old Vulture", "20", "", ""}}),
        table(QStringLiteral("Sightings"), {"Bird_ID", "Date", "Type", "Site", "District", "State", "Country", "Note", "Mark"},
              sightings),
        table(QStringLiteral("Sites"), {"Site"}, {{"Point Pelee"}}),
        table(QStringLiteral("States"), {"StateName", "StateCode"}, {{"Ontario", "ONT"}}),
        table(QStringLiteral("Counties"), {"County", "CountyID"}, {{"Essex", "XXX"}}),
        table(QStringLiteral("Countries"), {"Country", "CountryID"}, {{"Canada", "XXX"}, {"US/Canada", "NAM"}, {"Kenya", "XXX"}}),
    };
    return old;
}

} // namespace

// Each test gets a new folder, prompter and main window from init(). A test first arranges the
// answers to the dialogs it expects, then calls trigger(), and checks the database, the prompts
// and the backups once that call has returned.
class TestOldDatabaseTransfer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<FrmMain> m_main;
    QString m_planText;
    QStringList m_passwordsAsked;

    // The action runs the whole import before trigger() returns, dialogs included. Answers
    // therefore have to be queued beforehand; a call placed after this one would come too late.
    void trigger()
    {
        auto* a = m_main->findChild<QAction*>(QStringLiteral("mnuImportOld"));
        QVERIFY(a);
        a->trigger();
    }
    // The plan's text is left in m_planText, so a test can look at it after the dialog has closed.
    // The optional then is the place to prepare for what follows the plan.
    void answerPlan(const char* button, std::function<void()> then = {})
    {
        answerPlanWhenShown(this, button, &m_planText, then);
    }
    void cancelProgressOnceShown(int tries)
    {
        cancelProgressWhenShown(this, m_main.get(), QStringLiteral("prgConvert"), tries);
    }
    // Types each password into the password dialog as it shows, then runs then.
    void answerPasswords(QStringList passwords, std::function<void()> then)
    {
        // A zero timer waits for the event loop, which next runs inside the dialog that trigger()
        // opens, so the modal widget found here is that dialog. The list is captured by value, and
        // mutable lets takeFirst() shorten that copy. It must hold at least one password.
        QTimer::singleShot(0, this, [this, passwords, then]() mutable {
            auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(ask);
            QCOMPARE(ask->objectName(), QStringLiteral("dlgPassword"));
            m_passwordsAsked << ask->labelText();
            ask->setTextValue(passwords.takeFirst());
            // The next step is queued, not called, because it needs the following dialog to be
            // open. With "moa" and "kea" the first round enters "moa" and queues a second round;
            // that one enters "kea", finds the list empty and queues then.
            if (passwords.isEmpty())
                QTimer::singleShot(0, this, then);
            else
                answerPasswords(passwords, then);
            ask->accept();
        });
    }
    int sightings() const { return m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")); }
    // Ordering by Bird_ID gives the names a fixed order, so two lists can be compared as a whole.
    QStringList birds() const { return m_folder->column(QStringLiteral("SELECT Name FROM RegionData ORDER BY Bird_ID")); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>();
        m_prompts = std::make_unique<RecordingPrompter>();
        // The path need not exist, because the reader set next ignores it and returns the made-up
        // tables. Its file name does show up in the password questions.
        setFileChooser([](FileChoice, const QString&, const QString&, QWidget*) { return QStringLiteral("/old/Master.mdb"); });
        setOldFileReader([](const QString&, const QString&) { return oldFile(); });
        // The window is built last, once the folder, prompter, chooser and reader are in place.
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_passwordsAsked.clear();
    }
    void cleanup()
    {
        // The window goes first, while the folder and prompter it was used with still exist. The
        // chooser and reader are not members, so they have to be cleared by hand.
        m_main.reset();
        setOldFileReader({});
        setFileChooser({});
        m_prompts.reset();
        m_folder.reset();
    }

    void replacesEverythingAfterAskingAndABackup()
    {
        const int before = sightings();
        QVERIFY(before > 0);
        auto* sight = qobject_cast<FrmSight*>(m_main->showWindow(AppWindow::Sight));
        QVERIFY(sight);
        // More than two rows are needed here, so that the count of two at the end shows that the
        // records really changed.
        QVERIFY(sight->view().recordSet().recordCount() > 2);
        answerPlan("cmdImport");
        trigger();
        // The line break in the expected text closes the number: without it, a missing count of 1
        // would also match 10 or 12.
        QVERIFY2(m_planText.contains(QStringLiteral("Sightings: 3 rows\n")), qPrintable(m_planText));
        QVERIFY(m_planText.contains(QStringLiteral("Sightings whose bird is missing: 1\n")));
        // The two prompts are the question before replacing and the closing message. No answers
        // were set, so the prompter's default reply lets the import go on.
        QCOMPARE(m_prompts->prompts.size(), 2);
        QVERIFY2(m_prompts->prompts[0].text.startsWith(QStringLiteral("The open database holds %1 sightings.").arg(before)),
                 qPrintable(m_prompts->prompts[0].text));
        QVERIFY(m_prompts->prompts[1].text.contains(QStringLiteral("3 sightings")));
        QCOMPARE(birds(), (QStringList{"Old Loon", "Old Vulture"}));
        // The sighting of bird 77 is stored as well, although the file has no such bird; it is
        // absent just from the joined view checked below.
        QCOMPARE(sightings(), 3);
        // The copy made first holds what the file held.
        const QList<Backups::Copy> copies = Backups::list(m_folder->databasePath());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].reason, QStringLiteral("import"));
        QCOMPARE(copies[0].sightings, before);
        // The sighting window was closed for the change and shows the new records (those
        // with a bird: the view joins the bird list).
        sight = qobject_cast<FrmSight*>(m_main->openWindow(AppWindow::Sight));
        QVERIFY(sight);
        QCOMPARE(sight->view().recordSet().recordCount(), 2);
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("on the plan") << 0;
        QTest::newRow("on the replace question") << 1;
        QTest::newRow("on the progress bar") << 2;
    }
    void cancelWritesNothing()
    {
        QFETCH(int, step);
        const int before = sightings();
        const QStringList names = birds();
        if (step == 0) {
            answerPlan("cmdCancel");
        } else if (step == 1) {
            // One answer is enough, since the replace question is the first prompt to appear.
            m_prompts->answers = {PromptAnswer::Cancel};
            answerPlan("cmdImport");
        } else {
            // The 20003 rows keep the conversion busy long enough for the cancel to reach it. That
            // cancel is set up from the plan's follow-up, because no progress dialog exists until
            // the plan is accepted.
            setOldFileReader([](const QString&, const QString&) { return oldFile(20000); });
            answerPlan("cmdImport", [this] { cancelProgressOnceShown(50); });
        }
        trigger();
        QCOMPARE(sightings(), before);
        QCOMPARE(birds(), names);
        // A cancel during the conversion is checked by its message. The absence of a backup is
        // asserted just for the two earlier steps.
        if (step == 2)
            QCOMPARE(m_prompts->texts().last(), QStringLiteral("The import was cancelled; nothing was written."));
        else
            QCOMPARE(Backups::list(m_folder->databasePath()).size(), 0);
    }

    void asksForThePassword()
    {
        // The reader refuses whatever is not "kea", so the import has to call it again after each
        // entry. The first refusal brings up the first question, "moa" the second with its other
        // wording, and "kea" returns the file.
        setOldFileReader([](const QString& path, const QString& password) {
            if (password != QLatin1String("kea"))
                throw SorviError(ErrPassword, QStringLiteral("'%1' is protected by a database password.").arg(path));
            return oldFile();
        });
        // The plan's answer is set up after the last password, when the plan is the next dialog to
        // come.
        answerPasswords({"moa", "kea"}, [this] { answerPlan("cmdCancel"); });
        trigger();
        QCOMPARE(m_passwordsAsked, (QStringList{"'Master.mdb' is protected by a password. Password:",
                                                "That is not the password of 'Master.mdb'. Password:"}));
        QVERIFY(m_planText.contains(QStringLiteral("RegionData: 2 rows")));
    }

    void fileWithoutTheTablesChangesNothing()
    {
        // An empty function puts the real reader back, so the fixture is read from disk. The
        // folder comes from SORVI_FIXTURES_DIR, which must be set for this test.
        setOldFileReader({});
        const QString file = qEnvironmentVariable("SORVI_FIXTURES_DIR") + QStringLiteral("/mdb/jackcess_testV1997.mdb");
        setFileChooser([file](FileChoice, const QString&, const QString&, QWidget*) { return file; });
        const int before = sightings();
        trigger();
        // The single prompt is the refusal. No answer to a plan is prepared, as the import has to
        // stop before showing one.
        QCOMPARE(m_prompts->prompts.size(), 1);
        const QString text = m_prompts->prompts[0].text;
        QVERIFY2(text.contains(QStringLiteral("nothing was changed")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Tables missing: RegionData, Sightings, Sites, States, Counties, Countries")),
                 qPrintable(text));
        QCOMPARE(sightings(), before);
        QCOMPARE(Backups::list(m_folder->databasePath()).size(), 0);
    }

    // Another Sorvi writes the file: neither whole-list change starts here.
    void readOnlyDatabaseIsNotChanged_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("import old database") << "mnuImportOld";
        QTest::newRow("update bird list") << "mnuUpdateBirdList";
    }
    void readOnlyDatabaseIsNotChanged()
    {
        QFETCH(QString, action);
        const int before = sightings();
        m_folder->reopenReadOnly();
        // The refusal comes before a file is asked for.
        bool asked = false;
        // The chooser just records that it was called. It refers to the local variable, so it must
        // not be used after this test; cleanup() clears it.
        setFileChooser([&asked](FileChoice, const QString&, const QString&, QWidget*) {
            asked = true;
            return QString();
        });
        m_main->findChild<QAction*>(action)->trigger();
        QVERIFY(!asked);
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(QStringLiteral("is open read-only here")),
                 qPrintable(m_prompts->prompts[0].text));
        QCOMPARE(sightings(), before);
        QVERIFY(Backups::list(m_folder->databasePath()).isEmpty());
    }

    void notAnAccessFileIsNamed()
    {
        setOldFileReader({});
        // The test's own database serves as a file that exists and can be read but is in another
        // format.
        const QString file = m_folder->databasePath();
        setFileChooser([file](FileChoice, const QString&, const QString&, QWidget*) { return file; });
        trigger();
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(QStringLiteral("is not a Microsoft Access database")),
                 qPrintable(m_prompts->prompts[0].text));
    }
};

// The macro's main() creates the QApplication that the windows need. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestOldDatabaseTransfer)
#include "tst_olddatabasetransfer.moc"

// The File menu's eBird commands through the real main window: the plan shown before
// anything is written, Cancel on the plan and on the progress bar, the open sighting
// window showing the new rows, undo, export of a filtered view, a bad file.
#include "../exchange/ebirdtesting.h"

#include "app/frmmain.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "common/filechooser.h"
#include "data/recordset.h"
#include "exchange/backup.h"
#include "sightings/frmsight.h"
#include "transfer/frmimportplan.h"
#include "transfertesting.h"

#include "cancelonshow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestEbirdTransfer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<FrmMain> m_main;
    QString m_chosen;        // what the file chooser answers
    QString m_planText;      // what the plan dialog showed

    void trigger(const char* action)
    {
        auto* a = m_main->findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    // Answers the plan dialog with button once it shows; then runs then.
    void answerPlan(const char* button, std::function<void()> then = {})
    {
        answerPlanWhenShown(this, button, &m_planText, then);
    }
    // The progress bar shows from the import's first step on; its Cancel is pressed then.
    void cancelProgressOnceShown(int tries)
    {
        cancelProgressWhenShown(this, m_main.get(), QStringLiteral("prgImport"), tries);
    }
    int sightings() const { return m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")); }
    FrmSight* sightWindow() { return qobject_cast<FrmSight*>(m_main->showWindow(AppWindow::Sight)); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>();
        prepareEbirdDatabase(m_folder->db());
        m_prompts = std::make_unique<RecordingPrompter>();
        m_chosen = ebirdFixture();
        setFileChooser([this](FileChoice, const QString&, const QString&, QWidget*) { return m_chosen; });
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        m_main.reset();
        setFileChooser({});
        m_prompts.reset();
        m_folder.reset();
    }

    void importShowsPlanThenNewRows()
    {
        FrmSight* sight = sightWindow();
        QVERIFY(sight);
        const int shown = sight->view().recordSet().recordCount();
        const int before = sightings();
        answerPlan("cmdImport");
        trigger("mnuImportEbird");
        QVERIFY(m_planText.contains(QStringLiteral("New sightings: 142\n")));
        QVERIFY(m_planText.contains(QStringLiteral("New sites: 14\n")));
        QCOMPARE(sightings(), before + 142);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("Imported 142 sighting(s) from ebird_export_fixture_jimchurches.csv.")});
        // The open sighting window shows the new rows and offers the new places.
        QCOMPARE(sight->view().recordSet().recordCount(), shown + 142);
        QVERIFY(sight->findChild<QComboBox*>(QStringLiteral("cmbSite"))->findText(QStringLiteral("Lake Richmond")) >= 0);
        QVERIFY(sight->findChild<QComboBox*>(QStringLiteral("cmbState"))->findText(QStringLiteral("Goa")) >= 0);

        // Undo asks, then takes exactly that import away, in the window too.
        m_prompts->clear();
        trigger("mnuUndoImport");
        QCOMPARE(m_prompts->titles(), (QStringList{QStringLiteral("Undo Last Import"), QStringLiteral("Undo Last Import")}));
        QVERIFY(m_prompts->texts().at(0).startsWith(QStringLiteral("Remove the 142 sightings imported from ebird_export_fixture_jimchurches.csv on ")));
        QCOMPARE(sightings(), before);
        QCOMPARE(sight->view().recordSet().recordCount(), shown);
        QCOMPARE(sight->findChild<QComboBox*>(QStringLiteral("cmbSite"))->findText(QStringLiteral("Lake Richmond")), -1);
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("onProgress");
        QTest::newRow("on the plan") << false;
        QTest::newRow("on the progress bar") << true;
    }
    void cancelWritesNothing()
    {
        QFETCH(bool, onProgress);
        const int before = sightings();
        const int sites = m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites"));
        if (onProgress) {
            answerPlan("cmdImport", [this] { cancelProgressOnceShown(50); });
        } else {
            answerPlan("cmdCancel");
        }
        trigger("mnuImportEbird");
        QCOMPARE(sightings(), before);
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites")), sites);
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM EbirdKeys")), 0);
        QCOMPARE(m_prompts->texts(), onProgress ? QStringList{QStringLiteral("The import was cancelled; nothing was written.")}
                                                : QStringList());
    }

    // Another Sorvi writes the file, or the file itself is read-only: neither an import nor
    // an undo starts here, and the message gives the right reason.
    void readOnlyDatabaseIsNotChanged_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fileReadOnly");
        QTest::addColumn<QString>("says");
        const QString held = QStringLiteral("is open read-only here: another Sorvi writes it. Use that Sorvi.");
        const QString marked = QStringLiteral("is read-only: a backup, say, or a file on a read-only share. Nothing in it");
        QTest::newRow("import, another Sorvi") << "mnuImportEbird" << false << held;
        QTest::newRow("undo, another Sorvi") << "mnuUndoImport" << false << held;
        QTest::newRow("import, read-only file") << "mnuImportEbird" << true << marked;
        QTest::newRow("undo, read-only file") << "mnuUndoImport" << true << marked;
    }
    void readOnlyDatabaseIsNotChanged()
    {
        QFETCH(QString, action);
        QFETCH(bool, fileReadOnly);
        QFETCH(QString, says);
        answerPlan("cmdImport");
        trigger("mnuImportEbird");
        const int before = sightings();
        const qsizetype backups = Backups::list(m_folder->databasePath()).size();
        const QString path = m_folder->databasePath();
        m_folder->db().close();
        if (fileReadOnly)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        appState().appDatabase = Database::open(path, OpenMode::ReadOnly);
        m_prompts->clear();
        // Whatever would ask for a go-ahead here is sent away: the refusal comes first.
        QTimer::singleShot(0, this, [] {
            if (QWidget* asking = QApplication::activeModalWidget())
                asking->close();
        });
        // The refusal comes before a file is asked for.
        bool asked = false;
        setFileChooser([&asked](FileChoice, const QString&, const QString&, QWidget*) {
            asked = true;
            return QString();
        });
        trigger(action.toLatin1().constData());
        QVERIFY(!asked);
        QCOMPARE(m_prompts->prompts.size(), 1);
        QVERIFY2(m_prompts->prompts[0].text.contains(says), qPrintable(m_prompts->prompts[0].text));
        QCOMPARE(sightings(), before);
        QCOMPARE(Backups::list(path).size(), backups);
    }

    // Without a database (a damaged file was refused at start) the commands on records are
    // off, as Back Up Now is, rather than asking for a file and then failing.
    void recordCommandsNeedADatabase()
    {
        m_main.reset();   // closes the database, as File > Exit does
        appState().appDatabase.reset();
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        for (const char* name : {"mnuImportEbird", "mnuExportEbird", "mnuUndoImport", "mnuImportOld"})
            QVERIFY2(!m_main->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(m_main->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->isEnabled());
    }

    void badFileIsNamedAndChangesNothing()
    {
        QTemporaryDir dir;
        m_chosen = dir.filePath(QStringLiteral("MyEBirdData.csv"));
        QFile file(m_chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Submission ID,Common Name,Scientific Name,Count,State/Province,County,Location,Date\n"
                   "S1,Blue Jay,Cyanocitta cristata,1,US-NY,Kings,Prospect Park,2021-13-01\n");
        file.close();
        const int before = sightings();
        trigger("mnuImportEbird");
        QCOMPARE(m_prompts->prompts.size(), 1);
        QCOMPARE(m_prompts->prompts[0].icon, PromptIcon::Critical);
        QCOMPARE(m_prompts->prompts[0].text, QStringLiteral("MyEBirdData.csv, line 2, column 8 (Date): \"2021-13-01\" is not a date."));
        QCOMPARE(sightings(), before);
    }

    void exportWritesTheFilteredView()
    {
        QTemporaryDir dir;
        m_chosen = dir.filePath(QStringLiteral("upload.csv"));
        appState().sightingQuery = SqlQuery(kBaseQuery + QStringLiteral("WHERE Country = ?1 Order by Date ASC"), {QStringLiteral("Canada")});
        trigger("mnuExportEbird");
        QCOMPARE(m_prompts->texts(),
                 QStringList{QStringLiteral("Wrote the sightings of the current view (3) to upload.csv in eBird's record format.")});
        QFile file(m_chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("American Robin,,,X,,Point Pelee,,,05/10/1996,"));

        // Without a filter every sighting with a bird and a date goes out.
        m_prompts->clear();
        m_folder->exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Site, Country) VALUES (9, NULL, 'Backyard', 'USA')"));
        appState().sightingQuery = SqlQuery(kBaseQuery + kDefaultOrder);
        trigger("mnuExportEbird");
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("Wrote every sighting (13) to upload.csv in eBird's record format. "
                                                                "1 sighting without a date is left out: eBird takes none without one.")});
    }

    void exportShowsProgressAndCancelWritesNoFile()
    {
        QTemporaryDir dir;
        m_chosen = dir.filePath(QStringLiteral("upload.csv"));
        appState().sightingQuery = SqlQuery(kBaseQuery + kDefaultOrder);
        CancelOnShow cancel(QStringLiteral("prgExport"));
        trigger("mnuExportEbird");
        QVERIFY(cancel.pressed);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("The export was cancelled; no file was written.")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestEbirdTransfer)
#include "tst_ebirdtransfer.moc"

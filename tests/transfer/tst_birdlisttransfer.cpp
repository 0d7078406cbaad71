// "Update Bird List..." through the real main window, on an edited copy of the starter
// list: the plan first and Cancel writing nothing, then a backup, the new names, and the
// window for the dropped birds with sightings: one kept, one split by moving a picked
// sighting to one daughter species and the rest to the other.
#include "testsupport.h"

#include "app/frmmain.h"
#include "app/windows.h"
#include "common/filechooser.h"
#include "exchange/backup.h"
#include "exchange/csvtable.h"
#include "transfer/frmdroppedbirds.h"
#include "transfer/frmimportplan.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Puts quotes around every field and doubles the quotes inside, so commas and quotes in a field
// survive: the fields a and b"c become "a","b""c" and a line feed.
QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    // Takes each field by value because replace() changes the string in place, and the caller's
    // list is const.
    for (QString f : fields)
        quoted.append(QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace

// One object serves all the tests, so init() rebuilds the database, the list file and the window
// before each one, and cleanup() takes them down. A test queues its answers to the dialogs first
// and then calls trigger(), as the dialogs run inside that call.
class TestBirdListTransfer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<FrmMain> m_main;
    QTemporaryDir m_dir;
    QString m_list;
    QString m_planText;
    // Texts of the dropped birds' rows, copied while that window is open so the test can check
    // them after it has closed.
    QStringList m_droppedShown;

    // The first 24 species of the starter list as birds 1..24 with their facts; the copy
    // of the list renames bird 2, drops bird 11 and splits bird 15 in two.
    void prepare()
    {
        const CsvTable table = CsvTable::read(qEnvironmentVariable("SORVI_STARTER_DIR") + QStringLiteral("/avilist-v2025.csv"));
        const QStringList header = table.header();
        // From here on, row index i belongs to Bird_ID i + 1: index 1 is bird 2, index 10 is bird
        // 11, index 14 is bird 15.
        QList<QStringList> rows = table.rows().mid(0, 24);
        const auto col = [&](const char* name) { return int(header.indexOf(QString::fromLatin1(name))); };
        // Multiplying by ten leaves gaps in the order: neighbours 7 and 8 become 70 and 80, so a
        // new species can go in at 71 without sharing a number.
        for (QStringList& row : rows)
            row[col("Sequence")] = QString::number(row.at(col("Sequence")).toLongLong() * 10);
        for (int i = 0; i < rows.size(); ++i) {
            m_folder->exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark) VALUES (?1, ?2, ?3, '')"),
                           {i + 1, rows[i].at(col("English_name_AviList")), rows[i].at(col("Sequence")).toLongLong()});
            m_folder->exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, AvibaseID) VALUES (?1, ?2, ?3)"),
                           {i + 1, rows[i].at(col("Scientific_name")), rows[i].at(col("AvibaseID"))});
        }
        const QStringList dates{"2020-05-01", "2021-06-01", "2022-07-01"};
        for (const QString& date : dates)
            m_folder->exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Site, Country) VALUES (15, ?1, 'Manu', 'Peru')"),
                           {date});
        // Two sightings for the bird that will be dropped and kept; with the three above, the
        // database holds five.
        for (int i = 0; i < 2; ++i)
            m_folder->exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (11, '2019-01-01', 'Peru')"));

        // The edits start only after the rows went into the database, which therefore keeps the
        // old names. The scientific name and AvibaseID of this row stay as stored; just the
        // English name differs.
        rows[1][col("English_name_AviList")] = QStringLiteral("Renamed Tinamou");
        // Both daughters start as copies of bird 15's row, so every column not set below is
        // inherited from it. Name, scientific name and AvibaseID are all replaced, so neither row
        // still carries bird 15's own.
        QStringList north = rows.at(14), south = rows.at(14);
        north[col("Scientific_name")] = QStringLiteral("Splitus primus");
        north[col("English_name_AviList")] = QStringLiteral("Northern Split");
        north[col("AvibaseID")] = QStringLiteral("avibase-00000001");
        south[col("Scientific_name")] = QStringLiteral("Splitus secundus");
        south[col("English_name_AviList")] = QStringLiteral("Southern Split");
        south[col("AvibaseID")] = QStringLiteral("avibase-00000002");
        south[col("Sequence")] = QString::number(north.at(col("Sequence")).toLongLong() + 1);
        rows[14] = north;
        rows.insert(15, south);
        // Removing comes last: done earlier, it would shift bird 15 from index 14 to 13 and the
        // two lines above would hit the wrong row. The list ends with 24 rows again, 24 + 1 - 1.
        rows.removeAt(10);

        m_list = m_dir.filePath(QStringLiteral("AviList-next.csv"));
        QFile file(m_list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csvLine(header).toUtf8());
        for (const QStringList& row : rows)
            file.write(csvLine(row).toUtf8());
    }
    void trigger()
    {
        auto* a = m_main->findChild<QAction*>(QStringLiteral("mnuUpdateBirdList"));
        QVERIFY(a);
        a->trigger();
    }
    // Runs act on the modal dialog of type T once it shows.
    template <typename T>
    void whenShown(std::function<void(T*)> act, int tries = 50)
    {
        // A zero timer also fires in the event loop of a modal dialog, which is how act gets to
        // run while trigger() is still waiting for that dialog.
        QTimer::singleShot(0, this, [this, act, tries] {
            // The cast lets several waits be pending at once: one for the dropped birds passes
            // over the plan dialog and looks again, using up one of its tries.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                act(dialog);
                return;
            }
            QVERIFY2(tries > 0, "dialog not shown");
            whenShown<T>(act, tries - 1);
        });
    }
    void answerPlan(const char* button)
    {
        whenShown<FrmImportPlan>([this, button](FrmImportPlan* plan) {
            // The text is read before the click, since the click ends the dialog.
            m_planText = plan->findChild<QPlainTextEdit*>(QStringLiteral("txtPlan"))->toPlainText();
            QTest::mouseClick(plan->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
    }
    // Static, so that lambdas which capture nothing can call it too.
    static void click(QWidget* dialog, const char* name)
    {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Counts by bird name through an inner join, so the result is 0 both for a bird without
    // sightings and for a name that is not in the list.
    int sightingsOf(const QString& name) const
    {
        return m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings JOIN RegionData USING (Bird_ID) WHERE Name = ?1"),
                               {name});
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>(TestAppFolder::Data::Empty);
        m_prompts = std::make_unique<RecordingPrompter>();
        prepare();
        // m_list is read when the chooser is called, not here; whatever file is asked for, the
        // answer is the edited list.
        setFileChooser([this](FileChoice, const QString&, const QString&, QWidget*) { return m_list; });
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_droppedShown.clear();
    }
    void cleanup()
    {
        // The window goes first, while the database folder, the prompter and the chooser it may
        // use still exist.
        m_main.reset();
        setFileChooser({});
        m_prompts.reset();
        m_folder.reset();
    }

    void cancelOnThePlanWritesNothing()
    {
        const QStringList before = m_folder->column(QStringLiteral("SELECT Name FROM RegionData ORDER BY Bird_ID"));
        answerPlan("cmdCancel");
        trigger();
        // Shows that a plan was really worked out; without this the checks below would also pass
        // if nothing had run. The line feed keeps "Renamed: 1" from matching 10 or 12.
        QVERIFY2(m_planText.contains(QStringLiteral("Renamed: 1\n")), qPrintable(m_planText));
        QCOMPARE(m_folder->column(QStringLiteral("SELECT Name FROM RegionData ORDER BY Bird_ID")), before);
        QVERIFY(Backups::list(m_folder->databasePath()).isEmpty());
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    void updateThenKeepOneAndSplitAnother()
    {
        const QString lumped = m_folder->scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 11")).toString();
        const QString split = m_folder->scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 15")).toString();
        // Both answers are queued before trigger(), which returns only when the dialogs are done.
        answerPlan("cmdImport");
        whenShown<FrmDroppedBirds>([this](FrmDroppedBirds* dropped) {
            auto* list = dropped->findChild<QListWidget*>(QStringLiteral("lstDropped"));
            auto* target = dropped->findChild<QComboBox*>(QStringLiteral("cboTarget"));
            for (int i = 0; i < list->count(); ++i)
                m_droppedShown << list->item(i)->text();
            // The lumped bird is kept as it is.
            list->setCurrentRow(0);
            // No row is selected after this click: the kept bird leaves the list, and the steps
            // below count on the split bird being the current one.
            click(dropped, "cmdKeep");
            // The split one: its first sighting to one daughter, the rest to the other.
            target->setCurrentText(QStringLiteral("Northern Split"));
            // Queued before the click on cmdMoveSelected, because that click opens the picking
            // window and does not return until it closes.
            whenShown<FrmMoveSightings>([](FrmMoveSightings* pick) {
                auto* sightings = pick->findChild<QTreeWidget*>(QStringLiteral("twSightings"));
                QCOMPARE(sightings->topLevelItemCount(), 3);
                QCOMPARE(sightings->topLevelItem(0)->text(1), QStringLiteral("Manu"));
                sightings->topLevelItem(0)->setSelected(true);
                click(pick, "cmdMove");
            });
            click(dropped, "cmdMoveSelected");
            // The split bird stays listed while it has sightings left: 3 - 1 = 2.
            QCOMPARE(list->count(), 1);
            QVERIFY(list->item(0)->text().contains(QStringLiteral("2 sighting")));
            target->setCurrentText(QStringLiteral("Southern Split"));
            click(dropped, "cmdMoveAll");
            // With the last sighting moved, no bird is left to decide on and the window closes by
            // itself.
            QVERIFY(!dropped->isVisible());
        });
        trigger();
        // Also guards the indexing below: if the window never came up, the list is empty and the
        // test stops here.
        QCOMPARE(m_droppedShown.size(), 2);
        QVERIFY2(m_droppedShown[0].startsWith(lumped + QStringLiteral(" (")), qPrintable(m_droppedShown[0]));
        QVERIFY(m_droppedShown[0].endsWith(QStringLiteral("2 sighting(s)")));
        QVERIFY(m_droppedShown[1].startsWith(split + QStringLiteral(" (")));

        QCOMPARE(m_folder->scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 2")).toString(),
                 QStringLiteral("Renamed Tinamou"));
        QCOMPARE(sightingsOf(lumped), 2);
        QCOMPARE(sightingsOf(split), 0);
        QCOMPARE(sightingsOf(QStringLiteral("Northern Split")), 1);
        QCOMPARE(sightingsOf(QStringLiteral("Southern Split")), 2);
        // The counts alone would not tell which sighting moved; the date shows it was the one
        // picked in the top row.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings JOIN RegionData USING (Bird_ID) "
                                                "WHERE Name = 'Northern Split' AND Date = '2020-05-01'")),
                 1);
        // Dropped birds stay in the list while anything referred to them.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID IN (11, 15)")), 2);
        const QList<Backups::Copy> copies = Backups::list(m_folder->databasePath());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].reason, QStringLiteral("birdlist"));
        // Five is 3 + 2, all the sightings from prepare(). The single copy also shows that moving
        // sightings afterwards made no further backup.
        QCOMPARE(copies[0].sightings, 5);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file included next is
// required because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestBirdListTransfer)
#include "tst_birdlisttransfer.moc"

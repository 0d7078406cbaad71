// Printing a checklist: the settings handed to the report engine and the rows it selects,
// the "Checklist Unavailable" messages, and failures that leave the window as it was.
#include "checklistwindow.h"
#include "reportsink.h"

#include <QFile>

// Each test presses Print in a real window and then examines the runs the sink has recorded. A
// refused print must leave no run behind, so the number of runs is checked along with the message.
class TestChecklistPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
    // Keeps each run's settings together with the rows its selection picked, so tests can compare
    // both the formula and its effect.
    std::unique_ptr<RecordingReportSink> m_sink;

    // The bird names among a run's rows, in report order.
    QStringList birdNames(const ReportRun& run) const
    {
        // The names are read from the table at the time of the call, so the helper needs no fixed
        // list and works whatever column a report puts the name in.
        const QStringList all = m_folder->column(QStringLiteral("SELECT Name FROM RegionData"));
        QStringList names;
        for (const QVariantList& row : run.rows) {
            // Takes the first cell that equals a bird's name and then leaves the row, so a row
            // gives one name at most. A row without a match adds nothing, which shows up as a
            // shorter list.
            for (const QVariant& v : row) {
                if (all.contains(v.toString())) {
                    names.append(v.toString());
                    break;
                }
            }
        }
        return names;
    }

private slots:
    // Builds everything anew for each data row, so the counts of runs and prompts start from zero.
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>();
        m_prompter = std::make_unique<RecordingPrompter>();
        m_sink = std::make_unique<RecordingReportSink>();
    }
    // Takes the three down in the reverse of the order in which init made them.
    void cleanup()
    {
        m_sink.reset();
        m_prompter.reset();
        m_folder.reset();
    }

    // One row for each kind of region, plus a name with an apostrophe. The birds are listed in
    // SortOrder, the order the report must have.
    void settings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("birds");
        QTest::newRow("country") << 0 << QStringLiteral("New Zealand")
            << QStringLiteral("'Checklist For New Zealand'") << QStringLiteral("NZL")
            << QStringList{QStringLiteral("North Island Brown Kiwi"), QStringLiteral("Tui")};
        // The heading is a quoted string in a formula, so the apostrophe is doubled: Côte d'Ivoire
        // becomes 'Checklist For Côte d''Ivoire'. Left single, it would end the string early.
        QTest::newRow("apostrophe") << 0 << QStringLiteral("Côte d'Ivoire")
            << QStringLiteral("'Checklist For Côte d''Ivoire'") << QStringLiteral("CIV")
            << QStringList{QStringLiteral("Rüppell's Vulture")};
        QTest::newRow("state") << 1 << QStringLiteral("Ontario")
            << QStringLiteral("'Checklist For Ontario'") << QStringLiteral("ONT")
            << QStringList{QStringLiteral("Common Loon"), QStringLiteral("Pied-billed Grebe"),
                           QStringLiteral("Killdeer"), QStringLiteral("Snow Bunting")};
        QTest::newRow("county") << 2 << QStringLiteral("Kings")
            << QStringLiteral("'Checklist For Kings'") << QStringLiteral("KINGS")
            << QStringList{QStringLiteral("Great Blue Heron"), QStringLiteral("Blue Jay"),
                           QStringLiteral("American Robin")};
    }
    // Print takes the region in the box now, not the checklist OK opened.
    void settings()
    {
        QFETCH(int, kind);
        QFETCH(QString, region);
        QFETCH(QString, heading);
        QFETCH(QString, code);
        QFETCH(QStringList, birds);
        ChecklistWindow w;
        // Opens a checklist that is in none of the data rows, so a print that used the open one
        // would fail on the heading, the code and the birds.
        w.open(QStringLiteral("US/Canada"));
        if (kind != 0)
            w.chooseKind(kind);
        w.chooseRegion(region);
        w.click("cmdPrint");

        // Compares the texts rather than a count, so that an unexpected message appears in the
        // failure output.
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(m_sink->runs.size(), 1);
        const ReportRun& run = m_sink->runs.first();
        QCOMPARE(run.reportFileName, m_folder->folder() + QStringLiteral("check.rpt"));
        QCOMPARE(run.formulas.value(0), QStringLiteral("strTitle = ") + heading);
        // The title is plain text, not a formula, so here the region's name keeps its single
        // apostrophe.
        QCOMPARE(run.windowTitle, QStringLiteral("Checklist for ") + region);
        QCOMPARE(run.selectionFormula, QStringLiteral("{RegionData.%1} >= 'A'").arg(code));
        QCOMPARE(run.sortFields.value(0), QStringLiteral("+{RegionData.SortOrder}"));
        // Sorting is by SortOrder alone; further sort fields, where present, must be blank.
        for (int i = 1; i < run.sortFields.size(); ++i)
            QCOMPARE(run.sortFields.at(i), QString());
        QCOMPARE(birdNames(run), birds);
        // Printing another region must not open it: the label still names US/Canada.
        QCOMPARE(w.regionLabel(), QStringLiteral("US/Canada"));
    }

    // The same test as the window's status: a lower-case letter is recorded, "" is not.
    void selectionFollowsRecordedTest()
    {
        // One value on each side of the limit: 'x' is at or above 'A' with case ignored and brings
        // Common Loon in, while '1' is below it and keeps bird 2 out.
        m_folder->exec(QStringLiteral("UPDATE RegionData SET NZL = 'x' WHERE Bird_ID = 1"));
        m_folder->exec(QStringLiteral("UPDATE RegionData SET NZL = '1' WHERE Bird_ID = 2"));
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        w.click("cmdPrint");
        QCOMPARE(m_sink->runs.size(), 1);
        QCOMPARE(birdNames(m_sink->runs.first()),
                 (QStringList{QStringLiteral("Common Loon"), QStringLiteral("North Island Brown Kiwi"),
                              QStringLiteral("Tui")}));
    }

    // A checklist without birds is not an error. The report still runs with the usual selection
    // and simply gets no rows.
    void emptyChecklistHasNoRows()
    {
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        m_prompter->answers = {PromptAnswer::Ok};
        w.click("cmdDeleteAll");
        w.click("cmdPrint");
        QCOMPARE(m_sink->runs.size(), 1);
        QCOMPARE(m_sink->runs.first().selectionFormula, QStringLiteral("{RegionData.NZL} >= 'A'"));
        QVERIFY(m_sink->runs.first().rows.isEmpty());
    }

    // Despite its name, emptyTable holds an UPDATE that gives the regions of one kind a
    // placeholder code. The rows stay, but the region box lists none of them.
    void unavailable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("emptyTable");
        QTest::addColumn<QString>("text");
        QTest::newRow("country") << 0 << QStringLiteral("UPDATE Countries SET countryID = 'XXX'")
            << QStringLiteral("A checklist does not exist for this Country. Can not prepare report.");
        QTest::newRow("state") << 1 << QStringLiteral("UPDATE States SET StateCode = 'XX'")
            << QStringLiteral("A checklist does not exist for this State. Can not prepare report.");
        QTest::newRow("county") << 2 << QStringLiteral("UPDATE Counties SET countyID = 'XXX'")
            << QStringLiteral("A checklist does not exist for this County. Can not prepare report.");
    }
    void unavailable()
    {
        QFETCH(int, kind);
        QFETCH(QString, emptyTable);
        QFETCH(QString, text);
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        m_folder->exec(emptyTable);
        // The box was filled before the codes changed. Choosing another kind and coming back makes
        // it read the table again, and only then is it empty.
        w.chooseKind(kind == 0 ? 1 : 0);
        w.chooseKind(kind);
        QCOMPARE(w.regions()->count(), 0);
        w.click("cmdPrint");
        QCOMPARE(m_sink->runs.size(), 0);
        QCOMPARE(m_prompter->prompts.size(), 1);
        const RecordingPrompter::Prompt& shown = m_prompter->prompts.first();
        QCOMPARE(shown.title, QStringLiteral("Checklist Unavailable"));
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.icon, PromptIcon::Information);
        QCOMPARE(shown.buttons, PromptButtons::Ok);
    }

    // The second code closes the field's brace and adds a condition of its own. Put into the
    // selection formula unchecked, it would select birds that are not on the checklist.
    void badCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("statement in code") << QStringLiteral("NAM; DROP TABLE RegionData");
        QTest::newRow("formula in code") << QStringLiteral("NAM} >= 'A' OR {RegionData.Name");
        QTest::newRow("no such column") << QStringLiteral("ABC");
    }
    // A bad code reaches neither the formula nor the report object's settings.
    void badCode()
    {
        QFETCH(QString, code);
        m_folder->exec(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES ('Atlantis', ?)"),
                       {code});
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        // A good print comes first, so the count of 1 run below shows that the second attempt
        // added none.
        w.click("cmdPrint");
        w.chooseRegion(QStringLiteral("Atlantis"));
        w.click("cmdPrint");
        QCOMPARE(m_sink->runs.size(), 1);
        // The single message belongs to Atlantis, as the New Zealand print raises none.
        QCOMPARE(m_prompter->prompts.size(), 1);
        QVERIFY2(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 3125 - ")),
                 qPrintable(m_prompter->prompts.first().text));
        QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 12);
        QCOMPARE(w.regionLabel(), QStringLiteral("New Zealand"));
    }

    void missingTemplate()
    {
        // The file must exist to begin with, or the test would prove nothing, so the result of the
        // removal is checked too.
        QVERIFY(QFile::remove(m_folder->folder() + QStringLiteral("check.rpt")));
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        w.click("cmdPrint");
        QCOMPARE(m_sink->runs.size(), 0);
        QCOMPARE(m_prompter->prompts.size(), 1);
        QVERIFY2(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 20507 - ")),
                 qPrintable(m_prompter->prompts.first().text));
        // The button stays enabled, so printing can be tried again once the template is back.
        QVERIFY(w.button("cmdPrint")->isEnabled());
    }
};

// Needs the .moc include below, as the class is declared in this source file.
QTEST_MAIN(TestChecklistPrint)
#include "tst_checklistprint.moc"

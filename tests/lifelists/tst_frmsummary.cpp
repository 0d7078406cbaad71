// The summary life list window: its controls, the marking and report settings of every
// row of its table, no selection left over from an earlier run, and failures.

#include "lifelists/frmsummary.h"

#include "lifewindowtest.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QApplication>

using Ids = QList<int>;

namespace {

// The ids come back in ascending order, so a result can be compared with a plain list written from
// low to high. The marks are read through sightingsWithMarks() and not from the Mark column of
// Sightings alone, because a mark can also be held outside that column.
Ids markedSightings(const TestAppFolder& app)
{
    Ids ids;
    for (const QString& id : app.column(QStringLiteral("SELECT Sighting_ID FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T' ORDER BY Sighting_ID")))
        ids << id.toInt();
    return ids;
}

// Marks left by an earlier detailed life list.
const Ids kEarlierMarks{3, 6, 13};

} // namespace

// Every test builds its own TestAppFolder, so marks set or rows deleted in one test do not reach
// the next. The recorders for prompts and reports are declared before the window and therefore
// outlive it. Qt Test runs a slot ending in _data first and then the slot of the same name once
// for each row.
class TestFrmSummary : public QObject {
    Q_OBJECT

private slots:
    void controls();
    void countryListRoom();
    void arrowKeysGiveTheListTheFocus();
    void showWithoutRegion_data();
    void showWithoutRegion();
    void summaries_data();
    void summaries();
    void noSelectionLeftFromAnEarlierRun();
    void enterInYearBoxSkipsTheCheck();
};

void TestFrmSummary::arrowKeysGiveTheListTheFocus()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmSummary w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // World, USA/Canada, then Country.
    option(w, "optRegion", 0)->setFocus(Qt::TabFocusReason);
    // The focused widget is looked up again for each key, since the first key press moves the
    // focus to another button and the second must go to that one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    auto* list = control<QListWidget>(w, "lstRegion");
    // The focus may reach the list only after pending events have run, so this polls instead of
    // comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // The option indexes do not follow the order on screen: USA/Canada is index 3 but sits between
    // World (0) and Country (1), so two steps down from World end at index 1.
    QVERIFY(option(w, "optRegion", 1)->isChecked());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Canada"));
    QCOMPARE(prompts.texts(), QStringList{});
}

void TestFrmSummary::showWithoutRegion_data()
{
    // The kind is the index of the optRegion button: 0 World, 1 Country, 2 State/Province, 3
    // USA/Canada, 4 County/District.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("year");   // null: life summary
    QTest::addColumn<QString>("text");
    const QString noCounty = QStringLiteral("Choose a county/district from the list, then press Show. The list is "
                                            "empty: add one with Entries > County/District List first.");
    QTest::newRow("no counties, life") << 4 << true << QString() << noCounty;
    QTest::newRow("no counties, year") << 4 << true << "2001" << noCounty;
    // Here the list does have entries and only the selection is missing, so the text must leave
    // out the hint about adding one.
    QTest::newRow("state deselected, year") << 2 << false << "2001"
                                            << "Choose a state/province from the list, then press Show.";
}

// Show with no region chosen says so, gives the list the focus and changes nothing.
void TestFrmSummary::showWithoutRegion()
{
    QFETCH(int, kind);
    QFETCH(bool, emptyList);
    QFETCH(QString, year);
    QFETCH(QString, text);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    if (emptyList)
        app.exec(QStringLiteral("DELETE FROM Counties"));
    // These are the ids in kEarlierMarks. Finding them unchanged at the end shows that the refused
    // run stopped before it cleared or wrote a mark.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (3, 6, 13)"));
    FrmSummary w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Without a name the list still selects an entry of its own when it has any, so the state row
    // needs deselectRegion as well to arrive at no choice at all.
    chooseRegion(w, kind, {});
    if (!emptyList)
        deselectRegion(w);
    chooseYear(w, year);
    pressShow(w);

    // Comparing the whole list of titles also proves that there was exactly one prompt, which the
    // access to prompts[0] below relies on.
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("No Region Chosen")});
    QCOMPARE(prompts.texts(), QStringList{text});
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Information);
    QCOMPARE(reports.runs.size(), 0);
    QCOMPARE(markedSightings(app), kEarlierMarks);
    QCOMPARE(QApplication::focusWidget(), control<QListWidget>(w, "lstRegion"));
    QVERIFY(w.isVisible());
    QVERIFY(control<QPushButton>(w, "cmdShow")->isEnabled());
}

void TestFrmSummary::controls()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmSummary w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.objectName(), QStringLiteral("frmSummary"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Summary Lifelist"));
    QCOMPARE(withoutAccessKeys(option(w, "optType", 0)->text()), QStringLiteral("Life Summary"));
    QCOMPARE(withoutAccessKeys(option(w, "optType", 1)->text()), QStringLiteral("Summary For Year"));
    QCOMPARE(withoutAccessKeys(option(w, "optRegion", 4)->text()), QStringLiteral("County/Dist."));
    QVERIFY(option(w, "optRegion", 0)->isChecked());
    QVERIFY(option(w, "optType", 0)->isChecked());
    auto* list = control<QListWidget>(w, "lstRegion");
    auto* year = control<QLineEdit>(w, "txtDate");
    QVERIFY(!list->isEnabled());
    QVERIFY(!year->isEnabled());
    QCOMPARE(year->maxLength(), 4);

    chooseRegion(w, 1, {});
    QVERIFY(list->isEnabled());
    // The five countries of the fixture. USA/Canada has an option button of its own and must not
    // turn up here as a country.
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Canada"));
    QVERIFY(list->findItems(QStringLiteral("US/Canada"), Qt::MatchExactly).isEmpty());
    // USA/Canada needs no name, so the list is emptied as well as disabled and no country from the
    // previous choice stays behind in it.
    chooseRegion(w, 3, {});
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->count(), 0);

    clickOption(option(w, "optType", 1));
    QVERIFY(year->isEnabled());
    year->setFocus();
    QTRY_VERIFY(year->hasFocus());
    QTest::keyClicks(year, QStringLiteral("999"));
    // Moving the focus away is what starts the check of the year. The prompt is already recorded
    // when setFocus returns, while the return of the focus to the box is waited for.
    option(w, "optType", 0)->setFocus();
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Incorrect Year")});
    QTRY_VERIFY(year->hasFocus());
    // After the backspace the four typed digits end as 9999 whether it removed one digit or a
    // selected text: with 99 left over, the limit of four characters drops the surplus keys.
    QTest::keyClick(year, Qt::Key_Backspace);
    QTest::keyClicks(year, QStringLiteral("9999"));
    QCOMPARE(year->text(), QStringLiteral("9999"));
    // A usable year lets the focus go without a second prompt. Moving the focus does not choose
    // the option, so the click below is still needed to disable the box, and the typed year is
    // kept even then.
    option(w, "optType", 0)->setFocus();
    QCOMPARE(prompts.prompts.size(), 1);
    clickOption(option(w, "optType", 0));
    QVERIFY(!year->isEnabled());
    QCOMPARE(year->text(), QStringLiteral("9999"));
}

void TestFrmSummary::summaries_data()
{
    // A null name stands for a region without one and a null year for a life summary. The marked
    // column holds the complete set expected after the run, so kEarlierMarks there means that the
    // run left the marks alone.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    QTest::addColumn<Ids>("marked");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("birds");
    using L = QStringList;
    // Life summaries other than USA/Canada write no mark.
    QTest::newRow("world life") << 0 << QString() << QString() << kEarlierMarks << "Summary1.rpt" << ""
                                << "World Summary" << "strTitle = 'World Life List'"
                                // One row per country and bird.
                                << L{"Common Loon", "Pied-billed Grebe", "Great Blue Heron", "Bald Eagle", "Killdeer",
                                     "Rüppell's Vulture", "Blue Jay", "American Robin", "American Robin",
                                     "North Island Brown Kiwi", "Tui"};
    // A year summary replaces the old marks and passes no selection formula. Five sightings are
    // marked but only four birds are listed, as sightings 10 and 11 are both of the heron.
    QTest::newRow("world year") << 0 << QString() << "2001" << Ids{8, 9, 10, 11, 12} << "Summary4.rpt" << ""
                                << "World Yearly Summary" << "strTitle = 'Sighting List for World in 2001'"
                                << L{"Great Blue Heron", "Killdeer", "Rüppell's Vulture", "American Robin"};
    QTest::newRow("country life") << 1 << "Peru" << QString() << kEarlierMarks << "Summary3.rpt"
                                  << "{Summary4.Country} = 'Peru'" << "Country Life Summary"
                                  << "strTitle = 'Life List for Peru'" << L{"Pied-billed Grebe"};
    // The apostrophe has to be doubled in the selection and in the title formula, because both put
    // the name inside a quoted string: d'Ivoire becomes d''Ivoire. A single one would end the
    // string early.
    QTest::newRow("country life, apostrophe") << 1 << "Côte d'Ivoire" << QString() << kEarlierMarks << "Summary3.rpt"
                                              << "{Summary4.Country} = 'Côte d''Ivoire'" << "Country Life Summary"
                                              << "strTitle = 'Life List for Côte d''Ivoire'" << L{"Rüppell's Vulture"};
    QTest::newRow("country year") << 1 << "USA" << "2001" << Ids{9, 10, 11} << "Summary6.rpt" << ""
                                  << "Country Yearly Summary" << "strTitle = 'Sighting List for USA in 2001'"
                                  << L{"Great Blue Heron", "American Robin"};
    // With nothing to mark, the earlier marks 3, 6 and 13 must still go, and the report is run
    // with no rows instead of being refused.
    QTest::newRow("country year without sightings") << 1 << "Peru" << "2001" << Ids{} << "Summary6.rpt" << ""
                                                    << "Country Yearly Summary"
                                                    << "strTitle = 'Sighting List for Peru in 2001'" << L{};
    QTest::newRow("state life, apostrophe") << 2 << "Hawke's Bay" << QString() << kEarlierMarks << "Summary2.rpt"
                                            << "{Summary2.state} = 'Hawke''s Bay'" << "State/Province Life Summary"
                                            << "strTitle = 'Life List for Hawke''s Bay'"
                                            << L{"North Island Brown Kiwi", "Tui"};
    QTest::newRow("state year") << 2 << "New York" << "1995" << Ids{1, 2} << "Summary4.rpt" << ""
                                << "State/Province Year Summary" << "strTitle = 'Sighting List for New York in 1995'"
                                << L{"Blue Jay", "American Robin"};
    // Every sighting in USA or Canada, the one without a bird too.
    QTest::newRow("usa/canada life") << 3 << QString() << QString() << Ids{1, 2, 3, 4, 5, 9, 10, 11, 12, 14}
                                     << "Summary5.rpt" << "{Summary5.Mark} = 'T'" << "USA/Canada Life Summary"
                                     << "strTitle = 'Life List for USA/Canada'"
                                     << L{"Common Loon", "Great Blue Heron", "Bald Eagle", "Killdeer", "Blue Jay",
                                          "American Robin"};
    QTest::newRow("usa/canada year") << 3 << QString() << "2001" << Ids{9, 10, 11, 12} << "Summary6.rpt" << ""
                                     << "USA/Canada Yearly Summary"
                                     << "strTitle = 'Sighting List for USA/Canada in 2001'"
                                     << L{"Great Blue Heron", "Killdeer", "American Robin"};
    QTest::newRow("county life") << 4 << "Kings" << QString() << kEarlierMarks << "Summary7.rpt"
                                 << "{Summary6.District} = 'Kings'" << "County/District Life Summary"
                                 << "strTitle = 'Life List for Kings'"
                                 << L{"Great Blue Heron", "Blue Jay", "American Robin"};
    QTest::newRow("county year") << 4 << "Essex" << "1996" << Ids{3, 4} << "Summary4.rpt" << ""
                                 << "County/District Year Summary" << "strTitle = 'Sighting List for Essex in 1996'"
                                 << L{"Common Loon", "American Robin"};
}

void TestFrmSummary::summaries()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(Ids, marked);
    QFETCH(QString, templateName);
    QFETCH(QString, selection);
    QFETCH(QString, title);
    QFETCH(QString, formula);
    QFETCH(QStringList, birds);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (3, 6, 13)"));
    FrmSummary w;
    w.show();
    chooseRegion(w, kind, name);
    // A null year keeps the run a life summary, as in the life rows of the table.
    chooseYear(w, year);
    pressShow(w);

    QCOMPARE(prompts.texts(), QStringList{});
    QCOMPARE(markedSightings(app), marked);
    // A failed comparison leaves the test here, so runs[0] below is not reached when no report was
    // made.
    QCOMPARE(reports.runs.size(), 1);
    const ReportRun& run = reports.runs[0];
    QCOMPARE(run.reportFileName, app.folder() + templateName);
    QCOMPARE(run.selectionFormula, selection);
    QCOMPARE(run.windowTitle, title);
    // value(0) yields an empty string when no formula was set, so that case fails as a normal
    // comparison and does not read past the end.
    QCOMPARE(run.formulas.value(0), formula);
    // Four empty strings are expected: the window sets no sort order of its own.
    QCOMPARE(run.sortFields, QStringList(4));
    // The templates group the rows as they choose: compare the birds, not their order.
    QStringList shown = reportColumn(run, QStringLiteral("Bird"));
    // Sorting keeps duplicates, so the two robin rows of the world life summary must both be
    // present. The fetched list is a copy, and sorting it leaves the test table as it was.
    shown.sort();
    birds.sort();
    QCOMPARE(shown, birds);
    QVERIFY(w.isVisible());
    QVERIFY(control<QPushButton>(w, "cmdShow")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestFrmSummary::noSelectionLeftFromAnEarlierRun()
{
    TestAppFolder app;
    RecordingReportSink reports;
    FrmSummary w;
    w.show();
    // Both runs use the same window, since only then could the formula of the first reach the
    // second.
    chooseRegion(w, 1, QStringLiteral("Peru"));
    pressShow(w);
    chooseRegion(w, 0, {});
    chooseYear(w, QStringLiteral("2001"));
    pressShow(w);
    QCOMPARE(reports.runs.size(), 2);
    QCOMPARE(reports.runs[0].selectionFormula, QStringLiteral("{Summary4.Country} = 'Peru'"));
    QCOMPARE(reports.runs[1].selectionFormula, QString());
    // The rows are a second proof: the fixture has no sighting in Peru in 2001, so a Peru filter
    // still in force would leave this list empty.
    QStringList shown = reportColumn(reports.runs[1], QStringLiteral("Bird"));
    shown.sort();
    QCOMPARE(shown, (QStringList{"American Robin", "Great Blue Heron", "Killdeer", "Rüppell's Vulture"}));
}

void TestFrmSummary::enterInYearBoxSkipsTheCheck()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 7"));
    FrmSummary w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* year = control<QLineEdit>(w, "txtDate");
    clickOption(option(w, "optType", 1));
    year->setFocus();
    QTRY_VERIFY(year->hasFocus());
    // One letter is no year and would be refused on leaving the box, as 999 is in controls().
    // Return starts the report with the focus still in the box, so the bad year gets as far as the
    // run itself.
    QTest::keyClicks(year, QStringLiteral("x"));
    QTest::keyClick(year, Qt::Key_Return);
    QCOMPARE(reports.runs.size(), 0);
    // A single prompt with this title shows that no Incorrect Year message came first.
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Report Error")});
    QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Error  3464 - Data type mismatch in criteria expression.")});
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Critical);
    // Unlike the missing region, which keeps the window open, this failure closes it. The wait
    // cursor must be gone by then too.
    QVERIFY(!w.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    // The year is rejected before any clearing, so the earlier mark survives.
    QCOMPARE(markedSightings(app), Ids{7});
}

void TestFrmSummary::countryListRoom()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmSummary w;
    verifyCountryListRoom(w);
}

// The widgets need a QApplication, which this macro creates. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestFrmSummary)
#include "tst_frmsummary.moc"

// The detailed life list window: its controls and their enabling rules, the year check,
// Show for first sightings and for unsighted checklist birds, and failures.

#include "common/appstate.h"
#include "lifelists/frmlife.h"
#include "lifelists/frmsummary.h"

#include "lifewindowtest.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>

using Ids = QList<int>;

namespace {

// Ids come in ascending order, so a test can compare them directly with a literal list. The rows
// are read through sightingsWithMarks(), not from Sightings by name.
Ids markedSightings(const TestAppFolder& app)
{
    Ids ids;
    for (const QString& id : app.column(QStringLiteral("SELECT Sighting_ID FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T' ORDER BY Sighting_ID")))
        ids << id.toInt();
    return ids;
}

// The flag is 'F' for checklist birds not seen and 'T' for those seen, as the unsighted run leaves
// them in RegionData. Ids are returned as text in Bird_ID order.
QStringList birdsMarked(const TestAppFolder& app, const QString& flag)
{
    return app.column(QStringLiteral("SELECT Bird_ID FROM RegionData WHERE Mark = ?1 ORDER BY Bird_ID"), {flag});
}

QStringList listed(QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Records, when a report runs, what the window looks like at that moment.
class WatchingSink : public RecordingReportSink {
public:
    // Called before the base class records the run, so the run in progress is not yet in runs at
    // that moment. It may stay empty; then the sink only records.
    std::function<void()> onRun;
    void reportRan(const ReportRun& run) override
    {
        if (onRun)
            onRun();
        RecordingReportSink::reportRan(run);
    }
};

} // namespace

// Each test builds its own TestAppFolder first, then the recorders it needs, then the window.
// Locals are destroyed in reverse order, so the window goes before the data and the recorders it
// works with. The expected ids in the data tables refer to the 14 sightings of the default test
// data.
class TestFrmLife : public QObject {
    Q_OBJECT

private slots:
    void initialState();
    void countryListRoom();
    void regionOptionsFillTheList();
    void arrowKeysGiveTheListTheFocus_data();
    void arrowKeysGiveTheListTheFocus();
    void worldSwitchesBackToFirstSightings();
    void listTypeAndView();
    void yearCheck_data();
    void yearCheck();
    void firstSightings_data();
    void firstSightings();
    void undatedSightingsAgreeWithSummary_data();
    void undatedSightingsAgreeWithSummary();
    void showWithoutRegion_data();
    void showWithoutRegion();
    void sortKeys_data();
    void sortKeys();
    void buttonsAndPointerDuringRun();
    void enterInYearBoxSkipsTheCheck();
    void failureClosesTheWindow();
    void failureClosesItsMdiFrame();
    void unsighted_data();
    void unsighted();
    void checklistUnavailable_data();
    void checklistUnavailable();
    void readOnlyFileTurnsShowOff_data();
    void readOnlyFileTurnsShowOff();
};

// The window is never shown here: enabling and checked state can be read without it, while
// visibility and focus could not.
void TestFrmLife::initialState()
{
    TestAppFolder app;
    FrmLife w;
    QCOMPARE(w.objectName(), QStringLiteral("frmLife"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Detailed Lifelist"));
    // The option indexes do not follow the order on screen: index 3 is USA/Canada, which stands
    // second, right after World. The other tests pass these same indexes to chooseRegion.
    const QStringList regions = {"World", "Country", "State/Prov", "USA/Canada", "County/Dist."};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(withoutAccessKeys(option(w, "optRegion", i)->text()), regions[i]);
    QCOMPARE(withoutAccessKeys(option(w, "optType", 0)->text()), QStringLiteral("Life List"));
    QCOMPARE(withoutAccessKeys(option(w, "optType", 1)->text()), QStringLiteral("Year List"));
    // The sort indexes run against the order in which they are checked here: 2 is checklist order,
    // 1 is date and 0 is name.
    QCOMPARE(withoutAccessKeys(option(w, "optSort", 2)->text()), QStringLiteral("Checklist Order"));
    QCOMPARE(withoutAccessKeys(option(w, "optSort", 1)->text()), QStringLiteral("By Date"));
    QCOMPARE(withoutAccessKeys(option(w, "optSort", 0)->text()), QStringLiteral("By Name"));
    QCOMPARE(withoutAccessKeys(option(w, "optView", 0)->text()), QStringLiteral("Show First Sighting"));
    QCOMPARE(withoutAccessKeys(option(w, "optView", 1)->text()), QStringLiteral("Show Unsighted Birds"));
    QCOMPARE(control<QPushButton>(w, "cmdShow")->text(), QStringLiteral("&Show"));
    QCOMPARE(control<QPushButton>(w, "cmdCancel")->text(), QStringLiteral("&Cancel"));

    // The window starts as a world life list in checklist order. World has no region list, so the
    // list is empty and disabled, and the unsighted view cannot be chosen.
    QVERIFY(option(w, "optRegion", 0)->isChecked());
    auto* list = control<QListWidget>(w, "lstRegion");
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->count(), 0);
    QVERIFY(option(w, "optType", 0)->isChecked());
    auto* year = control<QLineEdit>(w, "txtDate");
    QVERIFY(!year->isEnabled());
    QVERIFY(year->text().isEmpty());
    QCOMPARE(year->maxLength(), 4);
    QVERIFY(option(w, "optSort", 2)->isChecked());
    QVERIFY(option(w, "optView", 0)->isChecked());
    QVERIFY(!option(w, "optView", 1)->isEnabled());
}

void TestFrmLife::regionOptionsFillTheList()
{
    TestAppFolder app;
    FrmLife w;
    // hasFocus() is true only in the active window, so the window must be shown and activated
    // before the focus is checked.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* list = control<QListWidget>(w, "lstRegion");

    // An empty name makes chooseRegion click the option only, so what the list then shows as
    // chosen is the window's own doing.
    chooseRegion(w, 1, {});
    QVERIFY(list->isEnabled());
    // Every country but the USA/Canada region itself, alphabetically, the first chosen.
    QCOMPARE(listed(list), (QStringList{"Canada", "Côte d'Ivoire", "New Zealand", "Peru", "USA"}));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Canada"));
    QVERIFY(list->currentItem()->isSelected());
    // The macro polls, which allows the focus to arrive after the click itself has been handled.
    QTRY_VERIFY(list->hasFocus());
    QVERIFY(option(w, "optView", 1)->isEnabled());

    chooseRegion(w, 2, {});
    QCOMPARE(listed(list), (QStringList{"Hawke's Bay", "Illinois", "New York", "Ontario"}));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Hawke's Bay"));
    chooseRegion(w, 4, {});
    QCOMPARE(listed(list), (QStringList{"Cook", "Essex", "Kings"}));

    // USA/Canada has no list but an unsighted view.
    chooseRegion(w, 3, {});
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->count(), 0);
    QVERIFY(option(w, "optView", 1)->isEnabled());

    // The list is read again at every click.
    app.exec(QStringLiteral("INSERT INTO Counties (County, countyID) VALUES ('Albany', 'XXX')"));
    // USA/Canada is still the chosen option, so the new county shows nowhere until the county
    // option is clicked again. Albany then comes first by the alphabet.
    QCOMPARE(listed(list), QStringList{});
    chooseRegion(w, 4, {});
    QCOMPARE(listed(list), (QStringList{"Albany", "Cook", "Essex", "Kings"}));
}

// The number of Down presses is counted from World: two pass over USA/Canada and land on Country.
void TestFrmLife::arrowKeysGiveTheListTheFocus_data()
{
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("first");
    // The options stand World, USA/Canada, Country, State/Prov, County/Dist.
    QTest::newRow("country") << 2 << "Canada";
    QTest::newRow("state") << 3 << "Hawke's Bay";
    QTest::newRow("county") << 4 << "Cook";
}

// Choosing a region by keyboard must end with the focus in the list, just as a click does, but
// only once the keys have stopped.
void TestFrmLife::arrowKeysGiveTheListTheFocus()
{
    QFETCH(int, downs);
    QFETCH(QString, first);
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmLife w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The window must be active before this, or focusWidget() in the loop below would not return
    // the option.
    option(w, "optRegion", 0)->setFocus(Qt::TabFocusReason);
    // Each key goes to whatever has the focus at that moment. With three presses the selection
    // passes Country on its way to State/Prov; if the list took the focus right there, the third
    // key would move inside the list and State/Prov would never be reached.
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    auto* list = control<QListWidget>(w, "lstRegion");
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentItem()->text(), first);
    QCOMPARE(prompts.texts(), QStringList{});
}

// The order of the clicks matters: the unsighted view is disabled while World is chosen, and once
// it is chosen it disables the sort options. So the region comes first, then the sort, then the
// view.
void TestFrmLife::worldSwitchesBackToFirstSightings()
{
    TestAppFolder app;
    FrmLife w;
    w.show();
    chooseRegion(w, 1, {});
    clickOption(option(w, "optSort", 1));
    clickOption(option(w, "optView", 1));
    QVERIFY(option(w, "optView", 1)->isChecked());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!option(w, "optSort", i)->isEnabled());

    // World offers no unsighted view, so choosing it has to move the view back to first sightings,
    // which in turn enables the sort options again.
    chooseRegion(w, 0, {});
    QVERIFY(option(w, "optView", 0)->isChecked());
    QVERIFY(!option(w, "optView", 1)->isEnabled());
    QVERIFY(!control<QListWidget>(w, "lstRegion")->isEnabled());
    QCOMPARE(control<QListWidget>(w, "lstRegion")->count(), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(option(w, "optSort", i)->isEnabled());
    // The sort chosen before stays chosen.
    QVERIFY(option(w, "optSort", 1)->isChecked());
}

// Going back to the life list disables the year box but keeps its text, so a user who switches
// back does not have to type the year again.
void TestFrmLife::listTypeAndView()
{
    TestAppFolder app;
    FrmLife w;
    w.show();
    auto* year = control<QLineEdit>(w, "txtDate");
    clickOption(option(w, "optType", 1));
    QVERIFY(year->isEnabled());
    year->setText(QStringLiteral("2001"));
    clickOption(option(w, "optType", 0));
    QVERIFY(!year->isEnabled());
    QCOMPARE(year->text(), QStringLiteral("2001"));

    // USA/Canada allows the unsighted view without a choice in the list.
    chooseRegion(w, 3, {});
    clickOption(option(w, "optView", 1));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!option(w, "optSort", i)->isEnabled());
    // The sort options are disabled but not reset: checklist order, the starting choice, stays
    // checked.
    QVERIFY(option(w, "optSort", 2)->isChecked());
    clickOption(option(w, "optView", 0));
    for (int i = 0; i < 3; ++i)
        QVERIFY(option(w, "optSort", i)->isEnabled());
}

// A year passes from 1000 to 9999. The text 19961 passes because the box takes four characters, so
// the check sees 1996; 999 and 0 are numbers but too small.
void TestFrmLife::yearCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");
    QTest::newRow("1000") << QStringLiteral("1000") << true;
    QTest::newRow("9999") << QStringLiteral("9999") << true;
    QTest::newRow("1996 and more typed") << QStringLiteral("19961") << true;
    QTest::newRow("999") << QStringLiteral("999") << false;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letters") << QStringLiteral("abcd") << false;
}

// The check runs when the focus leaves the year box. An accepted year lets the focus go on to the
// sort option; a refused one shows a single prompt and brings the focus back with the text
// unchanged.
void TestFrmLife::yearCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmLife w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* year = control<QLineEdit>(w, "txtDate");
    clickOption(option(w, "optType", 1));
    year->setFocus();
    QTRY_VERIFY(year->hasFocus());
    // Typing key by key makes the box apply its length limit, which the next comparison relies on.
    // For the empty case nothing is typed.
    QTest::keyClicks(year, typed);
    QCOMPARE(year->text(), typed.left(4));

    // Moving the focus is what triggers the check. RecordingPrompter notes the prompt, so its
    // contents can be examined afterwards.
    option(w, "optSort", 0)->setFocus();
    if (passes) {
        QVERIFY(prompts.prompts.isEmpty());
        QTRY_VERIFY(option(w, "optSort", 0)->hasFocus());
        return;
    }
    QCOMPARE(prompts.prompts.size(), 1);
    QCOMPARE(prompts.prompts[0].title, QStringLiteral("Incorrect Year"));
    QCOMPARE(prompts.prompts[0].text, QStringLiteral("You must enter a valid year ( eg. 1996)"));
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Information);
    QCOMPARE(prompts.prompts[0].buttons, PromptButtons::Ok);
    // Polls, since the focus may come back to the year box only after the prompt has been dealt
    // with.
    QTRY_VERIFY(year->hasFocus());
    QCOMPARE(year->text(), typed.left(4));
}

// The year must be a null string for a life list, because chooseYear tests isNull(): an empty but
// non-null string would choose the year list. The marked ids and the listed birds describe the
// same result, once by sighting and once by bird.
void TestFrmLife::firstSightings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");   // null: life list
    QTest::addColumn<Ids>("marked");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("birds");   // in checklist order

    // World, USA/Canada and county reports select by the mark alone; country and state reports add
    // their region to the selection.
    const QString markedRows = QStringLiteral("{AllSightings.Mark} = 'T'");
    // World life: the heron (3) seen twice on its first day shows once; bird 0 never.
    QTest::newRow("world life") << 0 << QString() << QString() << Ids{1, 2, 4, 5, 6, 7, 8, 10, 12, 13}
                                << "World.rpt" << "World Life List" << "strTitle = 'World Life List'" << markedRows
                                << QStringList{"Common Loon", "Pied-billed Grebe", "Great Blue Heron", "Bald Eagle",
                                               "Killdeer", "Rüppell's Vulture", "Blue Jay", "American Robin",
                                               "North Island Brown Kiwi", "Tui"};
    // The robin, first seen in 1995, is in 2001 at its first sighting of that year.
    QTest::newRow("world year") << 0 << QString() << "2001" << Ids{8, 9, 10, 12} << "World.rpt" << "World Year List"
                                << "strTitle = 'Sighting List for World in 2001'" << markedRows
                                << QStringList{"Great Blue Heron", "Killdeer", "Rüppell's Vulture", "American Robin"};
    // Fewer sightings than for the world, because only the USA and Canada count: the vulture, the
    // grebe and the two New Zealand birds drop out.
    QTest::newRow("usa/canada life") << 3 << QString() << QString() << Ids{1, 2, 4, 5, 10, 12} << "Nam.rpt"
                                     << "North American Life List" << "strTitle = 'Life List for USA/Canada'"
                                     << markedRows
                                     << QStringList{"Common Loon", "Great Blue Heron", "Bald Eagle", "Killdeer",
                                                    "Blue Jay", "American Robin"};
    QTest::newRow("usa/canada year") << 3 << QString() << "2001" << Ids{9, 10, 12} << "Nam.rpt"
                                     << "North American Year List"
                                     << "strTitle = 'Sighting List for USA/Canada in 2001'" << markedRows
                                     << QStringList{"Great Blue Heron", "Killdeer", "American Robin"};
    // The apostrophe is doubled wherever the name stands inside a quoted formula string, in the
    // title formula as well as in the selection; the name chosen in the list has a single one.
    QTest::newRow("country life, apostrophe") << 1 << "Côte d'Ivoire" << QString() << Ids{8} << "Country.rpt"
                                              << "Country Life List" << "countryName = 'Life List for Côte d''Ivoire'"
                                              << "{AllSightings.Mark} = 'T' And {AllSightings.Country} = 'Côte d''Ivoire'"
                                              << QStringList{"Rüppell's Vulture"};
    // Sighting 12, the killdeer, is in the USA/Canada list for 2001 but not here: it was made in
    // Canada.
    QTest::newRow("country year") << 1 << "USA" << "2001" << Ids{9, 10} << "Country.rpt" << "Country Year List"
                                  << "countryName = 'Sighting List for USA in 2001'"
                                  << "{AllSightings.Mark} = 'T' And {AllSightings.Country} = 'USA'"
                                  << QStringList{"Great Blue Heron", "American Robin"};
    // No sighting qualifies, yet the report still runs, with a title and no rows.
    QTest::newRow("country without sightings in the year")
        << 1 << "Peru" << "2001" << Ids{} << "Country.rpt" << "Country Year List"
        << "countryName = 'Sighting List for Peru in 2001'"
        << "{AllSightings.Mark} = 'T' And {AllSightings.Country} = 'Peru'" << QStringList{};
    QTest::newRow("state life, apostrophe") << 2 << "Hawke's Bay" << QString() << Ids{6, 7} << "State.rpt"
                                            << "State/Province Life List" << "State Name = 'Life List for Hawke''s Bay'"
                                            << "{AllSightings.Mark} = 'T' And {AllSightings.State} = 'Hawke''s Bay'"
                                            << QStringList{"North Island Brown Kiwi", "Tui"};
    // The same two sightings as for the USA in 2001, since both were made in New York.
    QTest::newRow("state year") << 2 << "New York" << "2001" << Ids{9, 10} << "State.rpt" << "State/Province Year List"
                                << "State Name = 'Sighting List for New York in 2001'"
                                << "{AllSightings.Mark} = 'T' And {AllSightings.State} = 'New York'"
                                << QStringList{"Great Blue Heron", "American Robin"};
    // Sightings 1 and 2 are the jay and the robin of 1995, and 10 is the heron of 2001. The row
    // for 1995 below therefore lacks the heron.
    QTest::newRow("county life") << 4 << "Kings" << QString() << Ids{1, 2, 10} << "County.rpt"
                                 << "County/District Life List" << "strTitle = 'Life List for Kings'" << markedRows
                                 << QStringList{"Great Blue Heron", "Blue Jay", "American Robin"};
    QTest::newRow("county year") << 4 << "Kings" << "1995" << Ids{1, 2} << "County.rpt" << "County/District Year List"
                                 << "strTitle = 'Sighting List for Kings in 1995'" << markedRows
                                 << QStringList{"Blue Jay", "American Robin"};
    QTest::newRow("county without sightings in the year")
        << 4 << "Cook" << "2001" << Ids{} << "County.rpt" << "County/District Year List"
        << "strTitle = 'Sighting List for Cook in 2001'" << markedRows << QStringList{};
}

void TestFrmLife::firstSightings()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(Ids, marked);
    QFETCH(QString, templateName);
    QFETCH(QString, title);
    QFETCH(QString, formula);
    QFETCH(QString, selection);
    QFETCH(QStringList, birds);
    TestAppFolder app;
    RecordingPrompter prompts;
    // The sightings given a stale mark next, 3, 11 and 14, are expected in no row of the table, so
    // a run that did not clear old marks first would fail the comparison of ids.
    RecordingReportSink reports;
    // Marks of an earlier run, here and in a summary.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (3, 11, 14)"));
    FrmLife w;
    w.show();
    // The region is set before the year, and the sort is left at its starting choice, which is why
    // every row expects the SortOrder key.
    chooseRegion(w, kind, name);
    chooseYear(w, year);
    pressShow(w);

    QCOMPARE(prompts.texts(), QStringList{});
    QCOMPARE(markedSightings(app), marked);
    // All sightings without a mark must hold an empty string. For the world life list that is 14 -
    // 10 = 4.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = ''")), 14 - int(marked.size()));
    QCOMPARE(reports.runs.size(), 1);
    const ReportRun& run = reports.runs[0];
    // The folder is joined to the template name without a separator, so folder() must end with
    // one.
    QCOMPARE(run.reportFileName, app.folder() + templateName);
    QCOMPARE(run.windowTitle, title);
    // value(0) gives an empty string when there is no formula, so a missing one fails the
    // comparison without reading past the end of the list.
    QCOMPARE(run.formulas.value(0), formula);
    QCOMPARE(run.selectionFormula, selection);
    QCOMPARE(run.sortFields.value(0), QStringLiteral("+{AllSightings.SortOrder}"));
    QCOMPARE(reportColumn(run, QStringLiteral("Bird")), birds);
    QVERIFY(w.isVisible());
}

void TestFrmLife::undatedSightingsAgreeWithSummary_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("county") << 4 << "Kings";
    QTest::newRow("state") << 2 << "New York";
}

// The life list and the life summary of a region show each bird's first date alike: an
// undated sighting is first only for a bird that has no dated one.
void TestFrmLife::undatedSightingsAgreeWithSummary()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    // An undated robin (first seen on 2 April 1995) and the only sighting of the woodpecker.
    app.exec(QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, District, State, Country) VALUES "
                            "(15, 9, NULL, 'Kings', 'New York', 'USA'), (16, 7, NULL, 'Kings', 'New York', 'USA')"));
    // The life list runs first and the summary second, over the same data and region; the order
    // decides which recorded run is which further down.
    FrmLife life;
    life.show();
    chooseRegion(life, kind, name);
    pressShow(life);
    FrmSummary summary;
    summary.show();
    chooseRegion(summary, kind, name);
    pressShow(summary);
    QCOMPARE(prompts.texts(), QStringList{});
    QCOMPARE(reports.runs.size(), 2);

    // Returns "?" when the bird is not listed exactly once. An empty result therefore means a
    // listed bird without a date, which is what the woodpecker needs, and cannot be mistaken for a
    // missing bird.
    const auto dateOf = [](const ReportRun& run, const QString& dateHeading, const QString& bird) {
        const QStringList birds = reportColumn(run, QStringLiteral("Bird"));
        return birds.count(bird) == 1 ? reportColumn(run, dateHeading).value(birds.indexOf(bird)) : QStringLiteral("?");
    };
    const ReportRun& lifeRun = reports.runs[0];
    const ReportRun& summaryRun = reports.runs[1];
    const QString robin = QStringLiteral("American Robin");
    const QString woodpecker = QStringLiteral("Downy Woodpecker");
    // Only the beginning is compared, so a time after the date does not matter. The check comes
    // before the comparison of the two reports, which would also hold if both showed the same
    // wrong date.
    QVERIFY(dateOf(lifeRun, QStringLiteral("Date"), robin).startsWith(QStringLiteral("1995-04-02")));
    QCOMPARE(dateOf(lifeRun, QStringLiteral("Date"), robin), dateOf(summaryRun, QStringLiteral("First Seen"), robin));
    // The two reports name the date column differently: Date in the life list, First Seen in the
    // summary.
    QCOMPARE(dateOf(lifeRun, QStringLiteral("Date"), woodpecker), QString());
    QCOMPARE(dateOf(summaryRun, QStringLiteral("First Seen"), woodpecker), QString());
    // Sighting 16 is the woodpecker's only one and is marked although undated; 15 is passed over
    // because the robin has a dated sighting. The marks are read after both reports have run.
    QVERIFY(markedSightings(app).contains(16));
    QVERIFY(!markedSightings(app).contains(15));
}

// There are two ways to have no region chosen: the list has no entries, or its chosen entry was
// deselected. Only the first adds the advice on how to fill the list. Both are tried with either
// view.
void TestFrmLife::showWithoutRegion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("text");
    const QString noCounty = QStringLiteral("Choose a county/district from the list, then press Show. The list is "
                                            "empty: add one with Entries > County/District List first.");
    QTest::newRow("no counties, first sightings") << 4 << true << 0 << noCounty;
    QTest::newRow("no counties, unsighted") << 4 << true << 1 << noCounty;
    QTest::newRow("country deselected") << 1 << false << 0
                                        << "Choose a country from the list, then press Show.";
    QTest::newRow("state deselected, unsighted") << 2 << false << 1
                                                 << "Choose a state/province from the list, then press Show.";
}

// Show with no region chosen says so, gives the list the focus and changes nothing.
void TestFrmLife::showWithoutRegion()
{
    QFETCH(int, kind);
    QFETCH(bool, emptyList);
    QFETCH(int, view);
    QFETCH(QString, text);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    if (emptyList)
        app.exec(QStringLiteral("DELETE FROM Counties"));
    // Marks planted on two sightings and one bird, so that the checks below can tell a refused run
    // from one that cleared or rewrote them.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (3, 13)"));
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'F' WHERE Bird_ID = 4"));
    FrmLife w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    chooseRegion(w, kind, {});
    // An empty county list has no current item to click on, so only the filled lists need the
    // deselection.
    if (!emptyList)
        deselectRegion(w);
    // Clicked after the region, since the unsighted view is not enabled for World. For view 0,
    // already checked, the click changes nothing.
    clickOption(option(w, "optView", view));
    pressShow(w);

    // Exactly one prompt and no report: the choice is checked before anything is written, so the
    // planted marks are still there.
    QCOMPARE(prompts.prompts.size(), 1);
    QCOMPARE(prompts.prompts[0].title, QStringLiteral("No Region Chosen"));
    QCOMPARE(prompts.prompts[0].text, text);
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Information);
    QCOMPARE(reports.runs.size(), 0);
    QCOMPARE(markedSightings(app), (Ids{3, 13}));
    QCOMPARE(birdsMarked(app, QStringLiteral("F")), QStringList{QStringLiteral("4")});
    // The focus goes to the list even when it is empty.
    QCOMPARE(QApplication::focusWidget(), control<QListWidget>(w, "lstRegion"));
    QVERIFY(w.isVisible());
    QVERIFY(control<QPushButton>(w, "cmdShow")->isEnabled());
}

// An empty first bird stands for a tie: by date, the robin and the jay share the first day, and
// their order is left open. Killdeer comes last by date, Tui both by name and in checklist order.
void TestFrmLife::sortKeys_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("firstBird");
    QTest::addColumn<QString>("lastBird");
    QTest::newRow("by name") << 0 << "+{AllSightings.Name}" << "American Robin" << "Tui";
    QTest::newRow("by date") << 1 << "+{AllSightings.Date}" << "" << "Killdeer";
    QTest::newRow("checklist order") << 2 << "+{AllSightings.SortOrder}" << "Common Loon" << "Tui";
}

// Runs the world life list twice and looks at the second run only. (sort + 1) % 3 picks a
// different sort for the first run: 0 gives 1, 1 gives 2 and 2 gives 0.
void TestFrmLife::sortKeys()
{
    QFETCH(int, sort);
    QFETCH(QString, key);
    QFETCH(QString, firstBird);
    QFETCH(QString, lastBird);
    TestAppFolder app;
    RecordingReportSink reports;
    FrmLife w;
    w.show();
    // Another sort first: each run replaces the key.
    QTest::mouseClick(option(w, "optSort", (sort + 1) % 3), Qt::LeftButton);
    pressShow(w);
    clickOption(option(w, "optSort", sort));
    pressShow(w);
    QCOMPARE(reports.runs.size(), 2);
    QCOMPARE(reports.runs[1].sortFields.value(0), key);
    const QStringList birds = reportColumn(reports.runs[1], QStringLiteral("Bird"));
    // Ten birds, as many as the world life list holds; sorting must not lose or repeat one.
    QCOMPARE(birds.size(), 10);
    // The first two birds were both first seen on 1995-04-02.
    if (firstBird.isEmpty())
        QVERIFY(birds.mid(0, 2).contains(QStringLiteral("American Robin")) && birds.mid(0, 2).contains(QStringLiteral("Blue Jay")));
    else
        QCOMPARE(birds.first(), firstBird);
    QCOMPARE(birds.last(), lastBird);
}

// The state during a run can only be seen from inside it, so the sink calls back at the moment the
// report is recorded. After pressShow() returns, the same controls must be usable again.
void TestFrmLife::buttonsAndPointerDuringRun()
{
    TestAppFolder app;
    WatchingSink reports;
    FrmLife w;
    w.show();
    auto* show = control<QPushButton>(w, "cmdShow");
    auto* cancel = control<QPushButton>(w, "cmdCancel");
    // Each flag starts with the opposite of what is expected, so a callback that never fires makes
    // the test fail.
    bool showEnabled = true;
    bool cancelEnabled = true;
    bool busy = false;
    bool marksWritten = false;
    reports.onRun = [&] {
        showEnabled = show->isEnabled();
        cancelEnabled = cancel->isEnabled();
        busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The world life list marks ten sightings. Finding them already here shows that the marks
        // are written before the report runs.
        marksWritten = markedSightings(app).size() == 10;
    };
    pressShow(w);
    QCOMPARE(reports.runs.size(), 1);
    QVERIFY(!showEnabled);
    QVERIFY(!cancelEnabled);
    QVERIFY(busy);
    QVERIFY(marksWritten);
    QVERIFY(show->isEnabled());
    QVERIFY(cancel->isEnabled());
    // The wait cursor has to be taken off again, or it would stay over the whole application.
    QVERIFY(!QApplication::overrideCursor());
}

// Return and Enter press Show while the focus stays in the year box, so the check that runs on
// leaving the box does not take place and the text goes to the report command as typed.
void TestFrmLife::enterInYearBoxSkipsTheCheck()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    FrmLife w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* year = control<QLineEdit>(w, "txtDate");
    chooseYear(w, QString());
    clickOption(option(w, "optType", 1));
    year->setFocus();
    QTRY_VERIFY(year->hasFocus());

    // A year the check would refuse, read as a date: 96 is 1996.
    QTest::keyClicks(year, QStringLiteral("96"));
    QTest::keyClick(year, Qt::Key_Return);
    QCOMPARE(prompts.prompts.size(), 0);
    QCOMPARE(reports.runs.size(), 1);
    // The title repeats the text as typed, 96, although the sightings are chosen for 1996.
    QCOMPARE(reports.runs[0].formulas.value(0), QStringLiteral("strTitle = 'Sighting List for World in 96'"));
    // Sighting 3 is the first of its bird in 1996 but not in its life, so it is missing from the
    // world life list.
    QCOMPARE(markedSightings(app), (Ids{3, 4}));

    // A text that makes no date ends the command and closes the window.
    year->clear();
    QTest::keyClicks(year, QStringLiteral("ab"));
    // The keypad Enter is used this time, the main Return key before, so both keys are covered.
    QTest::keyClick(year, Qt::Key_Enter);
    // The count is still that of the first run: the failing command made no report. The single
    // prompt is the report error, not the year check.
    QCOMPARE(reports.runs.size(), 1);
    QCOMPARE(prompts.prompts.size(), 1);
    QCOMPARE(prompts.prompts[0].title, QStringLiteral("Report Error"));
    QCOMPARE(prompts.prompts[0].text, QStringLiteral("Error  3464 - Data type mismatch in criteria expression."));
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Critical);
    QCOMPARE(prompts.prompts[0].buttons, PromptButtons::Ok);
    QVERIFY(!w.isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

// A missing report template makes the command fail halfway: the error is shown, the window closes
// and the cursor is restored.
void TestFrmLife::failureClosesTheWindow()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    // remove() returns false if the template was not there, so the test cannot pass on a folder
    // that never had the file.
    QVERIFY(QFile::remove(app.folder() + QStringLiteral("Country.rpt")));
    FrmLife w;
    w.show();
    chooseRegion(w, 1, QStringLiteral("Canada"));
    pressShow(w);
    QCOMPARE(reports.runs.size(), 0);
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Report Error")});
    QVERIFY2(prompts.texts()[0].startsWith(QStringLiteral("Error  20507 - ")), qPrintable(prompts.texts()[0]));
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Critical);
    QVERIFY(!w.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    // The marks written before the failure stay until the next run.
    QCOMPARE(markedSightings(app), (Ids{3, 4, 12}));
}

// Inside an MDI area the window sits in a frame of its own. A failure must take the frame away
// too, not leave it standing empty.
void TestFrmLife::failureClosesItsMdiFrame()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    QVERIFY(QFile::remove(app.folder() + QStringLiteral("World.rpt")));
    QMdiArea area;
    // The area takes the window over through its frame and deletes both, so there is no delete
    // here.
    auto* w = new FrmLife;
    QMdiSubWindow* frame = area.addSubWindow(w);
    // Fixed size: the frame offers no maximise button.
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(frame->windowFlags() & Qt::WindowCloseButtonHint);
    area.show();
    frame->show();
    pressShow(*w);
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Report Error")});
    QVERIFY(!frame->isVisible());
}

// Only birds on the region's checklist get a flag: 'F' if not seen there in the period, 'T' if
// seen. The two lists together are the checklist, and birds holds the names of the 'F' ones in the
// order expected in the report.
void TestFrmLife::unsighted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QStringList>("unsighted");   // RegionData.Mark 'F'
    QTest::addColumn<QStringList>("sighted");     // RegionData.Mark 'T'
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("birds");
    using L = QStringList;
    // NAM holds 1-5, 7-9, 12; the grebe (2) is seen only in Peru.
    QTest::newRow("usa/canada life") << 3 << QString() << QString() << L{"2", "7", "12"}
                                     << L{"1", "3", "4", "5", "8", "9"} << "strTitle = 'Not Sighted in USA/Canada'"
                                     << L{"Pied-billed Grebe", "Downy Woodpecker", "Snow Bunting"};
    // The nine birds are split differently for one year: only heron, killdeer and robin (3, 5, 9)
    // were seen in 2001, so the other six are unsighted.
    QTest::newRow("usa/canada year") << 3 << QString() << "2001" << L{"1", "2", "4", "7", "8", "12"}
                                     << L{"3", "5", "9"} << "strTitle = 'Not Sighted in USA/Canada in 2001'"
                                     << L{"Common Loon", "Pied-billed Grebe", "Bald Eagle", "Downy Woodpecker",
                                          "Blue Jay", "Snow Bunting"};
    // The robin is seen in Ontario but is not on its checklist: nothing changes for it.
    QTest::newRow("state, seen off the checklist") << 2 << "Ontario" << QString() << L{"2", "12"} << L{"1", "5"}
                                                   << "strTitle = 'Not Sighted in Ontario'"
                                                   << L{"Pied-billed Grebe", "Snow Bunting"};
    // With every bird of the checklist seen, the report still runs and has no rows.
    QTest::newRow("country, apostrophe") << 1 << "Côte d'Ivoire" << QString() << L{} << L{"6"}
                                         << "strTitle = 'Not Sighted in Côte d''Ivoire'" << L{};
    // Both birds were seen in New Zealand, but a sighting in another year does not count for a
    // year list.
    QTest::newRow("country, seen in other years") << 1 << "New Zealand" << "2001" << L{"10", "11"} << L{}
                                                  << "strTitle = 'Not Sighted in New Zealand in 2001'"
                                                  << L{"North Island Brown Kiwi", "Tui"};
    // The heron was seen in Kings only in 2001, so for 1995 it is unsighted.
    QTest::newRow("county year") << 4 << "Kings" << "1995" << L{"3"} << L{"8", "9"}
                                 << "strTitle = 'Not Sighted in Kings in 1995'" << L{"Great Blue Heron"};
}

void TestFrmLife::unsighted()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(QStringList, unsighted);
    QFETCH(QStringList, sighted);
    QFETCH(QString, formula);
    QFETCH(QStringList, birds);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    // Flags of an earlier run on birds 6, 10 and 11. Where these are not on the chosen checklist,
    // they must be gone after the run.
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'F' WHERE Bird_ID IN (6, 10, 11)"));
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID = 5"));
    FrmLife w;
    w.show();
    // Sorting by name is chosen so that the first run sets a sort key. The unsighted run must not
    // carry it over, which the empty sort field further down checks.
    clickOption(option(w, "optSort", 0));
    // A first-sighting run first: the unsighted run uses the other report object.
    pressShow(w);
    // Region before view, because the unsighted view is disabled while World, used by the first
    // run, is still chosen.
    chooseRegion(w, kind, name);
    chooseYear(w, year);
    clickOption(option(w, "optView", 1));
    pressShow(w);

    QCOMPARE(prompts.texts(), QStringList{});
    QCOMPARE(birdsMarked(app, QStringLiteral("F")), unsighted);
    QCOMPARE(birdsMarked(app, QStringLiteral("T")), sighted);
    QCOMPARE(reports.runs.size(), 2);
    const ReportRun& run = reports.runs[1];
    // One template serves every kind of region; only the title formula tells them apart.
    QCOMPARE(run.reportFileName, app.folder() + QStringLiteral("Missing.rpt"));
    QCOMPARE(run.selectionFormula, QStringLiteral("{RegionData.Mark} = 'F'"));
    QCOMPARE(run.windowTitle, QStringLiteral("Unsighted Checklist Birds"));
    QCOMPARE(run.formulas.value(0), formula);
    QCOMPARE(run.sortFields.value(0), QString());
    QCOMPARE(reportColumn(run, QStringLiteral("Bird")), birds);
    QVERIFY(w.isVisible());
    QVERIFY(control<QPushButton>(w, "cmdShow")->isEnabled());
}

// Regions that the lists offer but that have no checklist. Having sightings is not enough: Hawke's
// Bay has two. The text names the kind of region, not the region itself.
void TestFrmLife::checklistUnavailable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("country") << 1 << "Peru" << "A checklist does not exist for this Country. Can not prepare report.";
    QTest::newRow("state, apostrophe") << 2 << "Hawke's Bay"
                                       << "A checklist does not exist for this State. Can not prepare report.";
    QTest::newRow("county") << 4 << "Essex" << "A checklist does not exist for this County. Can not prepare report.";
}

void TestFrmLife::checklistUnavailable()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, text);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    // A flag on one bird, to show later that the refused run did not clear RegionData.
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'T' WHERE Bird_ID = 4"));
    FrmLife w;
    w.show();
    chooseRegion(w, kind, name);
    clickOption(option(w, "optView", 1));
    pressShow(w);
    // A missing checklist is reported as information, not as an error, and unlike a failure it
    // leaves the window open for another choice.
    QCOMPARE(prompts.prompts.size(), 1);
    QCOMPARE(prompts.prompts[0].title, QStringLiteral("Checklist Unavailable"));
    QCOMPARE(prompts.prompts[0].text, text);
    QCOMPARE(prompts.prompts[0].icon, PromptIcon::Information);
    QCOMPARE(reports.runs.size(), 0);
    // Nothing marked or cleared; the window stays usable.
    QCOMPARE(birdsMarked(app, QStringLiteral("T")), QStringList{QStringLiteral("4")});
    QVERIFY(w.isVisible());
    QVERIFY(control<QPushButton>(w, "cmdShow")->isEnabled());
    QVERIFY(control<QPushButton>(w, "cmdCancel")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    // A region with a checklist works from the same window.
    chooseRegion(w, 3, {});
    // The unsighted view is wanted here too: USA/Canada has a checklist, so this run is the first
    // one recorded.
    clickOption(option(w, "optView", 1));
    pressShow(w);
    QCOMPARE(reports.runs.size(), 1);

    // Esc closes the window.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestFrmLife::countryListRoom()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmLife w;
    verifyCountryListRoom(w);
}

void TestFrmLife::readOnlyFileTurnsShowOff_data()
{
    QTest::addColumn<bool>("summary");
    QTest::newRow("detailed life list and unsighted birds") << false;
    QTest::newRow("summary") << true;
}

// Every list writes its marks before the report: on a file opened read-only none runs,
// and the window says why.
void TestFrmLife::readOnlyFileTurnsShowOff()
{
    QFETCH(bool, summary);
    TestAppFolder app;
    RecordingPrompter prompts;
    RecordingReportSink reports;
    // Reopened before the window is built, so the window meets a read-only file from the start.
    app.reopenReadOnly();
    // Held as a plain QWidget so that either window fits; the controls are found by object name,
    // which needs no more than that.
    std::unique_ptr<QWidget> window;
    if (summary)
        window = std::make_unique<FrmSummary>();
    else
        window = std::make_unique<FrmLife>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString why = QStringLiteral("The database is open read-only: life lists write their marks.");
    auto* show = control<QPushButton>(*window, QStringLiteral("cmdShow"));
    QVERIFY(!show->isEnabled());
    QCOMPARE(show->toolTip(), why);
    auto* status = control<QLabel>(*window, QStringLiteral("lblReadOnly"));
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), why);
    // The label takes room of its own, so this makes sure that the Show button has not been pushed
    // out at the bottom.
    QVERIFY(show->geometry().bottom() < window->height());

    // Enter, which presses Show, runs nothing either.
    QTest::keyClick(window.get(), Qt::Key_Return);
    // No prompt either: the label already gives the reason, so a key press stays without effect.
    QCOMPARE(prompts.texts(), QStringList{});
    QCOMPARE(reports.runs.size(), 0);
}

// The macro supplies main() with the application object, which has to exist before any widget is
// created.
QTEST_MAIN(TestFrmLife)
#include "tst_frmlife.moc"

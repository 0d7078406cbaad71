// Region and site lists: close checks, the pick-list refill, the site list's empty state.
#include "regionlisttesting.h"

#include "common/appstate.h"
#include "testsupport.h"

#include <QTableView>

namespace {

// Builds the log expected from the fake sighting window: one "clear", then one "add" for each name
// in the given order. For list 2 and the name Cook that is "clear 2", "add 2 Cook". The comparison
// is by text, so this wording must stay in step with FakePickLists.
QStringList adds(int list, const QStringList& names)
{
    QStringList calls{QStringLiteral("clear %1").arg(list)};
    for (const QString& name : names)
        calls << QStringLiteral("add %1 %2").arg(list).arg(name);
    return calls;
}

}  // namespace

// Each function ending in _data fills the table for the test of the same name, which then runs
// once per row. The pick lists are refilled only when two things hold together, the
// sightingFormOpen flag and a target that is not null, so most tests here set both before closing.
class TestRegionClose : public QObject {
    Q_OBJECT
private slots:
    void refillOnClose_data();
    void refillOnClose();
    void noRefillWithoutSightingWindow();
    void closeRightAfterAddIsRefused_data();
    void closeRightAfterAddIsRefused();
    void firstRowWithoutNameRefusesClose();
    void emptyRegionListCloses();
    void emptyRegionListState_data();
    void emptyRegionListState();
    void siteListEmptyState();
    void deletingLastSiteEntersEmptyState();
};

// Each row gives a list and the complete log that closing it must leave behind, so a missing,
// extra or misplaced name fails the comparison.
void TestRegionClose::refillOnClose_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("country leaves out US/Canada")
        << RegionList::Country
        << adds(int(PickList::Country), {QStringLiteral("Canada"), QStringLiteral("Côte d'Ivoire"),
                                         QStringLiteral("New Zealand"), QStringLiteral("Peru"),
                                         QStringLiteral("USA")});
    QTest::newRow("state") << RegionList::State
                           << adds(int(PickList::State), {QStringLiteral("Hawke's Bay"), QStringLiteral("Illinois"),
                                                          QStringLiteral("New York"), QStringLiteral("Ontario")});
    // These names are not in ascending order, unlike those of the other three lists. A refill that
    // sorted them would fail here.
    QTest::newRow("county in view order")
        << RegionList::County
        << adds(int(PickList::County), {QStringLiteral("Kings"), QStringLiteral("Essex"), QStringLiteral("Cook")});
    QTest::newRow("site") << RegionList::Site
                          << adds(int(PickList::Site), {QStringLiteral("Miranda"), QStringLiteral("O'Hare Woods"),
                                                        QStringLiteral("Point Pelee"), QStringLiteral("Prospect Park")});
}

// Closes an untouched window with the sighting window marked as open. The refill must happen
// although nothing was edited, and without any message.
void TestRegionClose::refillOnClose()
{
    QFETCH(RegionList, list);
    QFETCH(QStringList, calls);
    TestAppFolder app;
    RecordingPrompter prompter;
    FakePickLists sighting;
    appState().sightingFormOpen = true;
    FrmRegionList w(list);
    // The window is given a function that returns the target, not the target itself. The lambda
    // refers to sighting, which is declared before the window and so outlives it.
    w.setPickListTarget([&sighting] { return &sighting; });
    QVERIFY(w.close());
    QCOMPARE(sighting.calls, calls);
    QCOMPARE(prompter.prompts.size(), 0);
}

// Takes away one condition at a time: first the flag is off while a target exists, then the flag
// is on while the target is null. Closing must succeed in both cases.
void TestRegionClose::noRefillWithoutSightingWindow()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FakePickLists sighting;
    {
        appState().sightingFormOpen = false;
        FrmRegionList w(RegionList::Country);
        w.setPickListTarget([&sighting] { return &sighting; });
        QVERIFY(w.close());
    }
    {
        // The flag alone is not enough: no window, nothing to fill.
        appState().sightingFormOpen = true;
        FrmRegionList w(RegionList::Site);
        // The window has to test the pointer it gets back before filling anything; without that
        // test this close would go through a null pointer.
        w.setPickListTarget([] { return nullptr; });
        QVERIFY(w.close());
    }
    QCOMPARE(sighting.calls, QStringList{});
    QCOMPARE(prompter.prompts.size(), 0);
}

// The stored column is a query that counts the renamed row together with the code Add gave it: XXX
// for countries and counties, XX for states. Sites have no code to check. The list number is kept
// as an int because it goes into the text of the expected "add" entry.
void TestRegionClose::closeRightAfterAddIsRefused_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("pickList");
    QTest::newRow("country") << RegionList::Country << "You must enter a Country name."
                             << "SELECT COUNT(*) FROM Countries WHERE Country = 'Atlantis' AND countryID = 'XXX'"
                             << int(PickList::Country);
    QTest::newRow("state") << RegionList::State << "You must enter a State or Province name."
                           << "SELECT COUNT(*) FROM States WHERE StateName = 'Atlantis' AND StateCode = 'XX'"
                           << int(PickList::State);
    QTest::newRow("county") << RegionList::County << "You must enter a County or District name."
                            << "SELECT COUNT(*) FROM Counties WHERE County = 'Atlantis' AND countyID = 'XXX'"
                            << int(PickList::County);
    QTest::newRow("site") << RegionList::Site << "You must enter a Site name."
                          << "SELECT COUNT(*) FROM Sites WHERE Site = 'Atlantis'" << int(PickList::Site);
}

// Add puts a row with a blank name into the table at once, so closing straight afterwards would
// leave it there. The close is refused with the list's own message, and goes through once the
// field holds a name.
void TestRegionClose::closeRightAfterAddIsRefused()
{
    QFETCH(RegionList, list);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(int, pickList);
    TestAppFolder app;
    RecordingPrompter prompter;
    FakePickLists sighting;
    appState().sightingFormOpen = true;
    FrmRegionList w(list);
    w.setPickListTarget([&sighting] { return &sighting; });
    click(w, "cmdAdd");
    QVERIFY(!w.close());
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Missing Name")});
    QCOMPARE(prompter.texts(), QStringList{text});
    // A refused close must leave the pick lists alone, down to the first "clear".
    QCOMPARE(sighting.calls, QStringList{});

    // Named, it closes; the view writes the name as it leaves the row.
    nameField(w)->setText(QStringLiteral("Atlantis"));
    QVERIFY(w.close());
    // Exactly one row, with its code still as Add stored it: closing writes the new name without a
    // click on Update.
    QCOMPARE(app.count(stored), 1);
    // The new name is in the refill, so the row has to be written before the names are read for
    // the pick list. Only this entry is looked for; the full order is covered by refillOnClose.
    QVERIFY(sighting.calls.contains(QStringLiteral("add %1 Atlantis").arg(pickList)));
}

// The window stands on Ontario, which has a name, so a check of the current row alone would let it
// close. The refusal must come from the blank row and bring that row into view.
void TestRegionClose::firstRowWithoutNameRefusesClose()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    // Runs before the window opens so that its view loads the blank name. The doubled quote is
    // SQL's way of writing the apostrophe in Hawke's Bay.
    app.exec(QStringLiteral("UPDATE States SET StateName = '  ' WHERE StateName = 'Hawke''s Bay'"));
    FrmRegionList w(RegionList::State);
    goToRow(w, QStringLiteral("StateName"), QStringLiteral("Ontario"));
    QVERIFY(!w.close());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("You must enter a State or Province name.")});
    // Blanks count as a missing name, but the field shows them as stored, both of them, not
    // trimmed.
    QCOMPARE(nameField(w)->text(), QStringLiteral("  "));
}

// With no rows there is no name to ask for, so the window closes. The pick list is not even
// cleared, which differs from the site list: that one still sends its "clear".
void TestRegionClose::emptyRegionListCloses()
{
    TestAppFolder app(TestAppFolder::Data::Empty);
    RecordingPrompter prompter;
    FakePickLists sighting;
    appState().sightingFormOpen = true;
    FrmRegionList w(RegionList::County);
    w.setPickListTarget([&sighting] { return &sighting; });
    QVERIFY(w.close());
    QCOMPARE(prompter.prompts.size(), 0);
    QCOMPARE(sighting.calls, QStringList{});
}

// Only the three lists with a code. The site list also disables its name field and grid when
// empty, so it has a test of its own.
void TestRegionClose::emptyRegionListState_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::newRow("country") << RegionList::Country;
    QTest::newRow("state") << RegionList::State;
    QTest::newRow("county") << RegionList::County;
}

// No rows: nothing to delete, restore or update, and Close asks for no name.
void TestRegionClose::emptyRegionListState()
{
    QFETCH(RegionList, list);
    TestAppFolder app(TestAppFolder::Data::Empty);
    RecordingPrompter prompter;
    FrmRegionList w(list);
    showActive(w);
    QVERIFY(button(w, "cmdAdd")->isEnabled());
    QVERIFY(!button(w, "cmdDelete")->isEnabled());
    QVERIFY(!button(w, "cmdRestore")->isEnabled());
    QVERIFY(!button(w, "cmdUpdate")->isEnabled());
    // Close is pressed while the focus is in the name field, so a check made on leaving the field
    // would have its chance to show a message.
    nameField(w)->setFocus();
    click(w, "cmdClose");
    // Retries, because the window may be hidden only after further events have been handled.
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(prompter.texts(), QStringList());
}

// An empty site list leaves only Add to work with: the name field and the grid are disabled along
// with the other buttons.
void TestRegionClose::siteListEmptyState()
{
    TestAppFolder app(TestAppFolder::Data::Empty);
    RecordingPrompter prompter;
    FakePickLists sighting;
    appState().sightingFormOpen = true;
    FrmRegionList w(RegionList::Site);
    w.setPickListTarget([&sighting] { return &sighting; });
    QVERIFY(button(w, "cmdAdd")->isEnabled());
    QVERIFY(!button(w, "cmdDelete")->isEnabled());
    QVERIFY(!button(w, "cmdRestore")->isEnabled());
    QVERIFY(!button(w, "cmdUpdate")->isEnabled());
    QVERIFY(!nameField(w)->isEnabled());
    QVERIFY(!w.findChild<QTableView*>(QStringLiteral("grid"))->isEnabled());
    QVERIFY(w.close());
    // One "clear" and no "add": the sighting window's site list is emptied to match.
    QCOMPARE(sighting.calls, QStringList{QStringLiteral("clear %1").arg(int(PickList::Site))});
    QCOMPARE(prompter.prompts.size(), 0);
}

// Deletes until no row is left. Each click needs Delete still enabled, so after each deletion but
// the last the window must stand on a row that can be deleted.
void TestRegionClose::deletingLastSiteEntersEmptyState()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(RegionList::Site);
    // The test data holds four sites; a fifth would leave the count below at 1.
    for (int i = 0; i < 4; ++i)
        click(w, "cmdDelete");
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM Sites")), 0);
    QVERIFY(!button(w, "cmdDelete")->isEnabled());
    QVERIFY(!button(w, "cmdUpdate")->isEnabled());
    QVERIFY(!nameField(w)->isEnabled());

    // Add leaves the empty state for Adding.
    click(w, "cmdAdd");
    QVERIFY(nameField(w)->isEnabled());
    QVERIFY(button(w, "cmdUpdate")->isEnabled());
    // Add stays off until the new row has been dealt with, so a second blank row cannot be
    // started.
    QVERIFY(!button(w, "cmdAdd")->isEnabled());
    // The new row is already stored, with a single blank as its name, before Update is pressed.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE Site = ' '")), 1);
    QCOMPARE(prompter.prompts.size(), 0);
}

QTEST_MAIN(TestRegionClose)
#include "tst_regionclose.moc"

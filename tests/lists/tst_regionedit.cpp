// Region and site lists: Add, the duplicate test of Update, Delete rules, the US/Canada guards.
#include "regionlisttesting.h"

#include "testsupport.h"

#include <QLabel>

// One window class serves four lists, so most tests take the list as a data column and run the
// same steps on each. What was stored is mostly read back with SQL, which keeps a wrong write from
// hiding behind a field that looks right.
class TestRegionEdit : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsDifferences_data();
    void opensWithItsDifferences();
    void addStoresPlaceholder_data();
    void addStoresPlaceholder();
    void duplicateTestIsExact_data();
    void duplicateTestIsExact();
    void deleteRules_data();
    void deleteRules();
    void northAmericaNameCheck();
    void northAmericaRecordGuard();
    void renameToAnotherRowsNameIsRefusedOnLeaving_data();
    void renameToAnotherRowsNameIsRefusedOnLeaving();
    void listSortsAccentsWithTheirLetter_data();
    void listSortsAccentsWithTheirLetter();
};

// 32767 is the length QLineEdit allows by default, so only the site list sets a limit, 25
// characters. The first row also pins the order of each list: the county list opens on Kings,
// ahead of Essex and Cook.
void TestRegionEdit::opensWithItsDifferences_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("gridCaption");
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("country") << RegionList::Country << "frmCountry" << "Country List Entry Form"
                             << "Edit Name" << "Country List" << "Canada" << 32767;
    QTest::newRow("state") << RegionList::State << "frmState" << "State/Province List Entry Form"
                           << "Edit Name" << "State/Province List" << "Hawke's Bay" << 32767;
    QTest::newRow("county") << RegionList::County << "frmCounty" << "County/District List Entry Form"
                            << "Edit Name" << "County/District List" << "Kings" << 32767;
    QTest::newRow("site") << RegionList::Site << "frmSite" << "Site List Entry Form"
                          << "Edit Site Name" << "Site List" << "Miranda" << 25;
}

void TestRegionEdit::opensWithItsDifferences()
{
    QFETCH(RegionList, list);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, gridCaption);
    QFETCH(QString, firstRow);
    QFETCH(int, maxLength);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(list);
    QCOMPARE(w.objectName(), objectName);
    QCOMPARE(w.windowTitle(), caption);
    // The caption keeps its text; its access key (N, free of the buttons) takes the
    // focus to the name.
    auto* nameLabel = w.findChild<QLabel*>(QStringLiteral("lblName"));
    // The & that marks the access key is taken out before comparing, so the key can be marked
    // anywhere in the caption.
    QCOMPARE(nameLabel->text().remove(QLatin1Char('&')), label);
    QCOMPARE(QKeySequence::mnemonic(nameLabel->text()), QKeySequence(Qt::ALT | Qt::Key_N));
    // Qt passes a label's access key on to its buddy, so without this link Alt+N would do nothing.
    QCOMPARE(nameLabel->buddy(), nameField(w));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblGridCaption"))->text(), gridCaption);
    QCOMPARE(nameField(w)->text(), firstRow);
    QCOMPARE(nameField(w)->maxLength(), maxLength);
    // One comparison covers both cases: the code label must exist for countries, states and
    // counties, and must be absent for sites.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblCode")) != nullptr, list != RegionList::Site);
    QCOMPARE(button(w, "cmdAdd")->text(), QStringLiteral("Add"));
    // As the default button, Update is pressed by Enter in the name field; northAmericaRecordGuard
    // depends on that.
    QVERIFY(button(w, "cmdUpdate")->isDefault());
    QCOMPARE(prompter.prompts.size(), 0);
}

// Each query sorts by ID downwards, so its first value is the row added last. Name and code are
// joined with a bar so that one comparison checks both: a new country reads " |XXX". Sites have no
// code, so theirs ends at the bar and the same test fits all four lists.
void TestRegionEdit::addStoresPlaceholder_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QString>("newestRow");   // the newest row of the table, as name|code
    QTest::addColumn<QString>("code");
    QTest::newRow("country") << RegionList::Country
                             << "SELECT Country || '|' || countryID FROM Countries ORDER BY Country_ID DESC"
                             << "XXX";
    QTest::newRow("state") << RegionList::State
                           << "SELECT StateName || '|' || StateCode FROM States ORDER BY State_ID DESC"
                           << "XX";
    QTest::newRow("county") << RegionList::County
                            << "SELECT County || '|' || countyID FROM Counties ORDER BY County_ID DESC"
                            << "XXX";
    QTest::newRow("site") << RegionList::Site << "SELECT Site || '|' FROM Sites ORDER BY Site_ID DESC" << "";
}

// Follows a new row from Add to Update. Add stores it at once with a blank name and the
// placeholder code, and Update then changes the name and leaves the code alone.
void TestRegionEdit::addStoresPlaceholder()
{
    QFETCH(RegionList, list);
    QFETCH(QString, newestRow);
    QFETCH(QString, code);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(list);
    // The focus check below only works in an active window.
    showActive(w);
    click(w, "cmdAdd");
    // value(0) gives an empty string if the query returns no rows, so a missing row fails the
    // comparison instead of stopping the program.
    QCOMPARE(app.column(newestRow).value(0), QStringLiteral(" |") + code);
    QCOMPARE(nameField(w)->text(), QStringLiteral(" "));
    // The blank is selected so that typing replaces it. Unselected, it would stay in the field and
    // the name would be stored with an extra blank.
    QCOMPARE(nameField(w)->selectedText(), QStringLiteral(" "));
    QCOMPARE(QApplication::focusWidget(), nameField(w));
    QVERIFY(!button(w, "cmdAdd")->isEnabled());
    QVERIFY(!button(w, "cmdDelete")->isEnabled());
    QVERIFY(!button(w, "cmdRestore")->isEnabled());
    // While the new row waits for its name only Update is open of these four buttons; Add, Delete
    // and Restore come on again later or stay off, depending on the state after the update.
    QVERIFY(button(w, "cmdUpdate")->isEnabled());

    QTest::keyClicks(nameField(w), QStringLiteral("Zanzibar"));
    click(w, "cmdUpdate");
    // The newest row is still the same one, so Update has changed the added row rather than
    // inserted another.
    QCOMPARE(app.column(newestRow).value(0), QStringLiteral("Zanzibar|") + code);
    QVERIFY(button(w, "cmdAdd")->isEnabled());
    QVERIFY(button(w, "cmdDelete")->isEnabled());
    QCOMPARE(prompter.prompts.size(), 0);
}

// Blanks at either end are ignored when names are compared, but letter case is not: "Peru  "
// clashes with Peru while "PERU" does not. The current row is compared as well, so pressing Update
// on an unchanged Canada is also reported as a duplicate.
void TestRegionEdit::duplicateTestIsExact_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("trailing blanks") << "Peru  " << true;
    QTest::newRow("leading blanks") << " Peru" << true;
    QTest::newRow("other letter case") << "PERU" << false;
    QTest::newRow("unchanged current row") << "Canada" << true;
    QTest::newRow("new name") << "Chile" << false;
}

// The first country row is Canada (Country_ID 2); the test renames it.
void TestRegionEdit::duplicateTestIsExact()
{
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(RegionList::Country);
    nameField(w)->setText(typed);
    click(w, "cmdUpdate");
    // Read by ID, because the name is the very thing that changes.
    const QString stored = app.scalar(QStringLiteral("SELECT Country FROM Countries WHERE Country_ID = 2")).toString();
    if (duplicate) {
        QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Duplicate Name")});
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Duplicate name in list. Can not enter.")});
        // The refusal comes before the write, so the row keeps its old name.
        QCOMPARE(stored, QStringLiteral("Canada"));
    } else {
        QCOMPARE(prompter.prompts.size(), 0);
        // A name that is accepted is stored exactly as typed: "PERU" stays in capitals beside the
        // existing Peru.
        QCOMPARE(stored, typed);
    }
}

// Countries and counties can be deleted only with code XXX and states only with XX; the site needs
// no code. After a deletion the next row is shown, so Peru gives way to US/Canada. When the last
// row goes, the one before it is shown: Cook gives way to Essex. A refused deletion stays on its
// row.
void TestRegionEdit::deleteRules_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");   // empty: deleted
    QTest::addColumn<QString>("shownAfter");

    const QString withCode = QStringLiteral("This record cannot be deleted. It is linked to a "
                                            "checklist.You can only delete records with code XXX.");
    const QString stateText = QStringLiteral("This record cannot be deleted. It is linked to a checklist.");
    QTest::newRow("country XXX") << RegionList::Country << "Country" << "Peru" << "" << "US/Canada";
    QTest::newRow("country NAM") << RegionList::Country << "Country" << "US/Canada" << withCode << "US/Canada";
    QTest::newRow("country NZL") << RegionList::Country << "Country" << "New Zealand" << withCode << "New Zealand";
    QTest::newRow("state XX") << RegionList::State << "StateName" << "Illinois" << "" << "New York";
    QTest::newRow("state NY") << RegionList::State << "StateName" << "New York" << stateText << "New York";
    QTest::newRow("county XXX, last row") << RegionList::County << "County" << "Cook" << "" << "Essex";
    QTest::newRow("county KINGS") << RegionList::County << "County" << "Kings" << withCode << "Kings";
    QTest::newRow("site") << RegionList::Site << "Site" << "Point Pelee" << "" << "Prospect Park";
}

void TestRegionEdit::deleteRules()
{
    QFETCH(RegionList, list);
    QFETCH(QString, column);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QFETCH(QString, shownAfter);
    // Indexed by the value of the enum, so the order here must match that of RegionList: Country,
    // State, County, Site.
    static const char* const tables[] = {"Countries", "States", "Counties", "Sites"};
    // Table and column names cannot be bound as SQL parameters, so they are put into the text. The
    // name is bound through the ?, which keeps an apostrophe in it from ending a string.
    const QString countRows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                  .arg(QLatin1String(tables[int(list)]), column);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(list);
    // Delete acts on the current row, so the window has to stand on the named row first.
    goToRow(w, column, name);
    click(w, "cmdDelete");
    if (refusal.isEmpty()) {
        QCOMPARE(prompter.prompts.size(), 0);   // no question either
        QCOMPARE(app.count(countRows, {name}), 0);
    } else {
        QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Delete Not Allowed")});
        QCOMPARE(prompter.texts(), QStringList{refusal});
        // Counting the row again shows that the refusal kept it in the table, and not only on the
        // screen.
        QCOMPARE(app.count(countRows, {name}), 1);
    }
    QCOMPARE(nameField(w)->text(), shownAfter);
}

// This check runs when the focus leaves the name field, before anything is written. It shows its
// message and puts the text back to US/Canada. The guard that runs on writing has a different
// message and is tested in northAmericaRecordGuard.
void TestRegionEdit::northAmericaNameCheck()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(RegionList::Country);
    showActive(w);
    goToRow(w, QStringLiteral("Country"), QStringLiteral("US/Canada"));
    nameField(w)->setFocus();
    nameField(w)->setText(QStringLiteral("North America"));
    // Restore is only given the focus, not pressed, so the old text comes back through the check
    // and not through the button.
    button(w, "cmdRestore")->setFocus(Qt::TabFocusReason);
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Edit not Allowed")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("This region name must remain US/Canada.")});
    QCOMPARE(nameField(w)->text(), QStringLiteral("US/Canada"));

    // Another row may be renamed freely.
    prompter.clear();
    // The same steps on Peru give no message, so the rule belongs to the US/Canada row and not to
    // the field as such.
    goToRow(w, QStringLiteral("Country"), QStringLiteral("Peru"));
    nameField(w)->setFocus();
    nameField(w)->setText(QStringLiteral("Perú"));
    button(w, "cmdRestore")->setFocus(Qt::TabFocusReason);
    QCOMPARE(prompter.prompts.size(), 0);
}

// Covers two ways of writing a row without leaving the field first: pressing Enter, and moving to
// another row. The check on leaving the field has no say there, so a second guard has to stop the
// new name at the write.
void TestRegionEdit::northAmericaRecordGuard()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(RegionList::Country);
    showActive(w);
    goToRow(w, QStringLiteral("Country"), QStringLiteral("US/Canada"));
    nameField(w)->setFocus();

    // Enter presses Update while the focus stays in the field.
    nameField(w)->setText(QStringLiteral("Nearctic"));
    QTest::keyClick(nameField(w), Qt::Key_Return);
    // This text differs from the one shown on leaving the field, so it tells which of the two
    // checks stepped in.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("This region must remain North America.")});
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Edit not Allowed")});
    // Name and code are tested together, so a write that changed either one would bring the count
    // to 0.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country = 'US/Canada' AND countryID = 'NAM'")), 1);

    // Leaving the row: the move goes on with the stored name.
    prompter.clear();
    nameField(w)->setText(QStringLiteral("Nearctic"));
    goToRow(w, QStringLiteral("Country"), QStringLiteral("Peru"));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("This region must remain North America.")});
    // The rename is dropped but the move is not: the window ends up on Peru, the row that was
    // asked for.
    QCOMPARE(nameField(w)->text(), QStringLiteral("Peru"));
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country = 'US/Canada' AND countryID = 'NAM'")), 1);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country = 'Nearctic'")), 0);
}

// Table and column are given beside the list because the test counts names with one query text for
// all four tables.
void TestRegionEdit::renameToAnotherRowsNameIsRefusedOnLeaving_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("country") << RegionList::Country << "Countries" << "Country";
    QTest::newRow("state") << RegionList::State << "States" << "StateName";
    QTest::newRow("county") << RegionList::County << "Counties" << "County";
    QTest::newRow("site") << RegionList::Site << "Sites" << "Site";
}

// Update refuses a name another row has; moving to another row or closing, which write
// the edit too, refuse it the same way instead of storing the name twice.
void TestRegionEdit::renameToAnotherRowsNameIsRefusedOnLeaving()
{
    QFETCH(RegionList, list);
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmRegionList w(list);
    showActive(w);
    // The test moves through the record set behind the window, so the row is left without a click
    // on any button.
    RecordSet& rows = w.findChild<BoundView*>()->recordSet();
    const QString first = nameField(w)->text();
    // Both names come from the list itself, which lets one test serve all four lists. For
    // countries the first row, Canada, is given the name of the second, Côte d'Ivoire.
    const QString other = rows.valueAt(1, rows.columnIndex(column)).toString();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column);

    nameField(w)->setText(other);
    // Moving to the last row leaves the edited first row, and that is what tries to write it.
    rows.moveLast();
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Duplicate Name")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Duplicate name in list. Can not enter.")});
    // Two counts are needed: the other name must not be stored twice, and the first row must still
    // have its own name.
    QCOMPARE(app.count(count, {other}), 1);
    QCOMPARE(app.count(count, {first}), 1);

    // Closing leaves the row too; a name of its own is still written.
    prompter.clear();
    // The edit has to be made on the first row again, whose name is the one held in first.
    rows.moveFirst();
    nameField(w)->setText(other);
    // Unlike a missing name, a duplicate does not keep the window open: the message is shown, the
    // edit is dropped and the close goes on.
    QVERIFY(w.close());
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Duplicate Name")});
    QCOMPARE(app.count(count, {other}), 1);
    QCOMPARE(app.count(count, {first}), 1);
    // A new window is needed because the first one is closed. It opens on the first row, so
    // Atlantis replaces the name held in first.
    FrmRegionList again(list);
    nameField(again)->setText(QStringLiteral("Atlantis"));
    QVERIFY(again.close());
    QCOMPARE(app.count(count, {QStringLiteral("Atlantis")}), 1);
}

// Åland Islands is the telling row. By plain character codes Å comes after z, which would put it
// below zambia; sorted with its letter it comes first. The expected rows are those of the test
// data together with the four names the test inserts.
void TestRegionEdit::listSortsAccentsWithTheirLetter_data()
{
    QTest::addColumn<RegionList>("list");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("rows");   // the grid's rows, top to bottom
    QTest::newRow("country") << RegionList::Country << "Countries" << "Country"
                             << QStringList{QStringLiteral("Åland Islands"), "Canada", QStringLiteral("Côte d'Ivoire"),
                                            "New Zealand", "Peru", QStringLiteral("Réunion"), QStringLiteral("Türkiye"),
                                            "US/Canada", "USA", "zambia"};
    QTest::newRow("site") << RegionList::Site << "Sites" << "Site"
                          << QStringList{QStringLiteral("Åland Islands"), "Miranda", "O'Hare Woods", "Point Pelee",
                                         "Prospect Park", QStringLiteral("Réunion"), QStringLiteral("Türkiye"), "zambia"};
}

void TestRegionEdit::listSortsAccentsWithTheirLetter()
{
    QFETCH(RegionList, list);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QStringList, rows);
    TestAppFolder app;
    RecordingPrompter prompter;
    // Inserted in an order unlike the expected one, and before the window opens, so the order
    // shown has to come from the view. arg() replaces only the % markers, so the ?1 stays in the
    // text for the name to be bound to.
    for (const char* name : {"Türkiye", "Réunion", "Åland Islands", "zambia"})
        app.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?1)").arg(table, column), {QString::fromUtf8(name)});
    FrmRegionList w(list);
    showActive(w);
    RecordSet& rs = w.findChild<BoundView*>()->recordSet();
    QStringList shown;
    // Walks the rows in view order until eof. That leaves the record set past the last row, so the
    // test has to go to a row again before it can edit.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        shown << rs.value(column).toString();
    QCOMPARE(shown, rows);

    // The sorted view still writes its rows.
    goToRow(w, column, QStringLiteral("Réunion"));
    // The new name starts with L instead of R, so the row is edited in a way that also changes its
    // place in the sort order.
    nameField(w)->setText(QStringLiteral("La Réunion"));
    click(w, "cmdUpdate");
    // Exactly one row has the new name, so the update reached the table itself and not only the
    // sorted view.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'La Réunion'").arg(table, column)), 1);
    QCOMPARE(prompter.prompts.size(), 0);
}

QTEST_MAIN(TestRegionEdit)
#include "tst_regionedit.moc"

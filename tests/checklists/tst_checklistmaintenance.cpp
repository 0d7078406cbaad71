// Checklist maintenance through the real window: region lists, opening a checklist, the
// recorded test, Add, Remove, Delete All, and what a failed OK leaves alone.
#include "checklistwindow.h"
#include "common/appstate.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

// deleteAll compares the whole text, so rewording the question in the window means changing it
// here too.
const QString kDeleteAllText = QStringLiteral(
    "You are about to DELETE all entries for the current checklist. Do you wish to continue?");
// The countries in the order the region box must show them. Côte d'Ivoire comes first, so it is
// the entry at index 0 when the window opens. Tests that add a country, such as
// badCodeChangesNothing, do not compare against this list.
const QStringList kCountries{QStringLiteral("Côte d'Ivoire"), QStringLiteral("New Zealand"),
                             QStringLiteral("US/Canada")};

}  // namespace

// Each test makes its window as a local once init has built the data folder, drives it by clicks,
// keys and selections, then compares what it shows with what RegionData holds. The expected
// numbers rest on the folder's starting data: 12 birds, of which 9 are recorded under NAM, 6 under
// NY, 4 under ONT and 2 under NZL. Changing that data means changing the counts here.
class TestChecklistMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppFolder> m_folder;
    // Keeps the prompts and beeps the window raises and supplies the answers queued for them. A
    // test that expects no message checks that its list of prompts is empty.
    std::unique_ptr<RecordingPrompter> m_prompter;

    // Reads one RegionData cell straight from the database, past the window. The column name is
    // spliced into the statement because SQL binds values, not identifiers, so pass fixed names
    // only. NULL and '' both come back as an empty string, so comparing with QString() accepts
    // either.
    QString value(const char* column, int birdId) const
    {
        return m_folder
            ->scalar(QStringLiteral("SELECT %1 FROM RegionData WHERE Bird_ID = ?")
                         .arg(QString::fromLatin1(column)),
                     {birdId})
            .toString();
    }
    // Counts the birds on a checklist by the rule the window's status follows: text at or above
    // 'A'. NULL never satisfies a comparison in SQL, so it is not counted, and neither is ''.
    int recorded(const char* column) const
    {
        return m_folder->count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE %1 >= 'A'")
                                   .arg(QString::fromLatin1(column)));
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so a test may
    // rewrite tables without affecting the next one.
    void init()
    {
        m_folder = std::make_unique<TestAppFolder>();
        m_prompter = std::make_unique<RecordingPrompter>();
    }
    // The test's local window is already gone here, even when a failed check returned early.
    // Prompter and folder then go in the reverse of the order init made them.
    void cleanup()
    {
        m_prompter.reset();
        m_folder.reset();
    }

    // The state before the first OK: the birds are listed, but the list and the buttons that act
    // on a checklist stay disabled until one is opened.
    void opening()
    {
        ChecklistWindow w;
        QCOMPARE(w.window->objectName(), QStringLiteral("frmEditList"));
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Checklist Maintenance"));
        QCOMPARE(w.regionItems(), kCountries);
        QCOMPARE(w.regions()->currentIndex(), 0);
        QStringList birds;
        for (int i = 0; i < w.birds()->count(); ++i)
            birds.append(w.birds()->item(i)->text());
        // Compares the full list, order included: birds stand in SortOrder, not by name or key.
        QCOMPARE(birds, m_folder->column(QStringLiteral("SELECT Name FROM RegionData ORDER BY SortOrder")));
        QVERIFY(!w.birds()->isEnabled());
        for (const char* name : {"cmdAdd", "cmdDelete", "cmdDeleteAll", "cmdPrint"})
            QVERIFY2(!w.button(name)->isEnabled(), name);
        QVERIFY(w.button("cmdregion")->isEnabled());
        QVERIFY(w.control<QRadioButton>("optRegion_0")->isChecked());
        QCOMPARE(w.regionLabel(), QStringLiteral("Region"));
        // Blank rather than "No", because without an open checklist there is no column to read for
        // a bird.
        QCOMPARE(w.status(), QString());
        QVERIFY(m_prompter->prompts.isEmpty());

        w.click("cmdClose");
        QVERIFY(!w.window->isVisible());
    }

    // A file opened read-only: a checklist opens and prints, but no button changes it.
    void readOnlyFileTurnsWritingButtonsOff()
    {
        // Has to come before the window is built, so that the window works on the read-only
        // database from the start.
        m_folder->reopenReadOnly();
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        QVERIFY(m_prompter->prompts.isEmpty());
        QVERIFY(w.birds()->isEnabled());
        QVERIFY(w.button("cmdPrint")->isEnabled());
        // Print is not in this loop because it stays enabled, as checked just above. The tooltip
        // is compared too, since it is what tells the user why the others are off.
        for (const char* name : {"cmdAdd", "cmdDelete", "cmdDeleteAll", "cmdAddSeen"}) {
            QVERIFY2(!w.button(name)->isEnabled(), name);
            QCOMPARE(w.button(name)->toolTip(), QStringLiteral("The database is open read-only: checklists cannot be changed."));
        }
        // Choosing another bird keeps them off.
        w.selectRow(1);
        QVERIFY(!w.button("cmdAdd")->isEnabled());
    }

    // The expected order ignores case: "alberta" precedes "New York", while a sort by character
    // code would put it last, 'a' being 97 and 'O' 79. Quebec is missing from the states because
    // its code 'xx' counts as the placeholder XX.
    void regionKindsSkipPlaceholders_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("states") << 1
            << QStringList{QStringLiteral("alberta"), QStringLiteral("New York"),
                           QStringLiteral("Ontario")};
        QTest::newRow("counties") << 2 << QStringList{QStringLiteral("Kings")};
        QTest::newRow("countries again") << 0 << kCountries;
    }
    // The added alberta has the same code, ONT, as Ontario, and both must be listed: regions are
    // not merged by code.
    void regionKindsSkipPlaceholders()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        // A lower-case name sorts among the others; a lower-case placeholder is still one.
        m_folder->exec(QStringLiteral(
            "INSERT INTO States (StateName, StateCode) VALUES ('alberta', 'ONT'), ('Quebec', 'xx')"));
        ChecklistWindow w;
        // Kind 0 is already chosen when the window opens. Going through the states first makes the
        // box refill; otherwise the row would only look at the list from opening.
        if (kind == 0)
            w.chooseKind(1);
        w.chooseKind(kind);
        QCOMPARE(w.regionItems(), expected);
        QCOMPARE(w.regions()->currentIndex(), 0);
        QVERIFY(m_prompter->prompts.isEmpty());
    }

    // Down moves the check from the country button to the state button, and that change must
    // refill the region box and hand it the focus.
    void arrowKeysGiveTheRegionBoxTheFocus()
    {
        ChecklistWindow w;
        // focusWidget() gives a widget only while a window of the program is active, so the tests
        // that check focus wait for this first.
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.control<QRadioButton>("optRegion_0")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Retries instead of checking once, because the focus may move only after the event loop
        // has run.
        QTRY_COMPARE(QApplication::focusWidget(), w.regions());
        QVERIFY(w.control<QRadioButton>("optRegion_1")->isChecked());
        QCOMPARE(w.regionItems(), (QStringList{QStringLiteral("New York"), QStringLiteral("Ontario")}));
        QVERIFY(m_prompter->prompts.isEmpty());
    }

    // OK selects row 0 and reads its status without a click in the list, and moves the focus there
    // so that the arrow keys work at once.
    void okShowsFirstBird()
    {
        ChecklistWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.open(QStringLiteral("US/Canada"));
        QCOMPARE(QApplication::focusWidget(), w.birds());
        QCOMPARE(w.regionLabel(), QStringLiteral("US/Canada"));
        QCOMPARE(w.birds()->currentRow(), 0);
        QCOMPARE(w.status(), QStringLiteral("Yes"));   // Common Loon is on NAM
        QVERIFY(w.birds()->isEnabled());
        for (const char* name : {"cmdAdd", "cmdDelete", "cmdDeleteAll", "cmdPrint"})
            QVERIFY2(w.button(name)->isEnabled(), name);

        // A second OK replaces the checklist; the first row is read again.
        w.open(QStringLiteral("New Zealand"));
        QCOMPARE(w.regionLabel(), QStringLiteral("New Zealand"));
        QCOMPARE(w.birds()->currentRow(), 0);
        // The row is still 0, but Common Loon is not on NZL. A status left over from US/Canada
        // would still read "Yes".
        QCOMPARE(w.status(), QStringLiteral("No"));
        QVERIFY(m_prompter->prompts.isEmpty());
    }

    // By keyboard alone: Enter in the region box opens that checklist, as OK does; Enter
    // on a button presses it; Enter in the list changes nothing.
    void enterOpensTheChosenChecklist()
    {
        ChecklistWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        // Only picks the entry in the box. Nothing is opened until the Return key below, which is
        // the step under test.
        w.chooseRegion(QStringLiteral("New Zealand"));
        w.regions()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.regions(), Qt::Key_Return);
        QCOMPARE(w.regionLabel(), QStringLiteral("New Zealand"));
        QTRY_COMPARE(QApplication::focusWidget(), w.birds());

        w.selectBird(QStringLiteral("Killdeer"));
        // The selection and the status must both survive Return in the list. Killdeer is not on
        // NZL yet, so an accidental Add would show as "Yes".
        QTest::keyClick(w.birds(), Qt::Key_Return);
        QCOMPARE(w.birds()->currentItem()->text(), QStringLiteral("Killdeer"));
        QCOMPARE(w.status(), QStringLiteral("No"));
        w.button("cmdAdd")->setFocus(Qt::TabFocusReason);
        // The keypad's Enter is a different key code from the Return used above, so both keys are
        // covered.
        QTest::keyClick(w.button("cmdAdd"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w.status(), QStringLiteral("Yes"));
        QCOMPARE(value("NZL", 5), QStringLiteral("T"));
        QVERIFY(m_prompter->prompts.isEmpty());
    }

    // Each row is a value stored for bird 1 and the status it must give. The rule is a comparison,
    // not a check for 'T', so 'Rare' counts as recorded.
    void status_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("T") << QVariant(QStringLiteral("T")) << QStringLiteral("Yes");
        QTest::newRow("A") << QVariant(QStringLiteral("A")) << QStringLiteral("Yes");
        QTest::newRow("lower-case a") << QVariant(QStringLiteral("a")) << QStringLiteral("Yes");
        QTest::newRow("lower-case x") << QVariant(QStringLiteral("x")) << QStringLiteral("Yes");
        QTest::newRow("word") << QVariant(QStringLiteral("Rare")) << QStringLiteral("Yes");
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("No");
        QTest::newRow("null") << QVariant() << QStringLiteral("No");
        QTest::newRow("digit") << QVariant(QStringLiteral("1")) << QStringLiteral("No");
        // The nearest miss below the limit: '@' is character 64 and 'A' is 65.
        QTest::newRow("@ before A") << QVariant(QStringLiteral("@")) << QStringLiteral("No");
        // Between "Z" and "a": below "A" once case is set aside, as the database compares.
        QTest::newRow("[") << QVariant(QStringLiteral("[")) << QStringLiteral("No");
    }
    // The value is written before the window exists, so the window has no part in how it got
    // there.
    void status()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        m_folder->exec(QStringLiteral("UPDATE RegionData SET NZL = ? WHERE Bird_ID = 1"), {stored});
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        // Common Loon is already selected after opening, being row 0. Going to Tui and back forces
        // a new read, and the "Yes" in between means that a "No" afterwards cannot be a leftover.
        w.selectBird(QStringLiteral("Tui"));
        QCOMPARE(w.status(), QStringLiteral("Yes"));
        w.selectBird(QStringLiteral("Common Loon"));
        QCOMPARE(w.status(), expected);
        QVERIFY(m_prompter->prompts.isEmpty());
    }

    // Follows one bird through Add and Remove, checking the label, the stored cell and the
    // neighbouring cells after the change.
    void addAndRemove()
    {
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        w.selectBird(QStringLiteral("Killdeer"));
        QCOMPARE(w.status(), QStringLiteral("No"));
        w.click("cmdAdd");
        QCOMPARE(w.status(), QStringLiteral("Yes"));
        QCOMPARE(value("NZL", 5), QStringLiteral("T"));
        QCOMPARE(value("NAM", 5), QStringLiteral("T"));   // other checklists untouched
        // Bird 4 stands for the other rows: Add must write to the selected bird alone.
        QCOMPARE(value("NZL", 4), QString());

        // Leaving the bird and returning makes the window look the status up again, so this "Yes"
        // comes from the stored value and not from what the button put in the label.
        w.selectBird(QStringLiteral("Tui"));
        w.selectBird(QStringLiteral("Killdeer"));
        QCOMPARE(w.status(), QStringLiteral("Yes"));

        w.click("cmdDelete");
        QCOMPARE(w.status(), QStringLiteral("No"));
        QCOMPARE(value("NZL", 5), QString());
        w.selectBird(QStringLiteral("Tui"));
        w.selectBird(QStringLiteral("Killdeer"));
        QCOMPARE(w.status(), QStringLiteral("No"));
        // Back at the two birds NZL starts with, so neither button left an extra mark behind.
        QCOMPARE(recorded("NZL"), 2);
        QVERIFY(m_prompter->prompts.isEmpty());
    }

    // Runs the same steps with both answers. Cancel must leave the data, the status and the beep
    // count as they were.
    void deleteAll_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void deleteAll()
    {
        QFETCH(bool, ok);
        ChecklistWindow w;
        w.open(QStringLiteral("US/Canada"));
        w.selectBird(QStringLiteral("Blue Jay"));
        QCOMPARE(w.status(), QStringLiteral("Yes"));
        // Queued before the click, because the question is asked and answered while the click is
        // being handled.
        m_prompter->answers = {ok ? PromptAnswer::Ok : PromptAnswer::Cancel};
        w.click("cmdDeleteAll");

        QCOMPARE(m_prompter->prompts.size(), 1);
        const RecordingPrompter::Prompt& asked = m_prompter->prompts.first();
        QCOMPARE(asked.text, kDeleteAllText);
        QCOMPARE(asked.title, QStringLiteral("Delete All Checklist Entries"));
        QCOMPARE(asked.icon, PromptIcon::Question);
        QCOMPARE(asked.buttons, PromptButtons::OkCancel);

        // NAM starts with 9 recorded birds: OK takes that to 0, Cancel leaves 9.
        QCOMPARE(recorded("NAM"), ok ? 0 : 9);
        QCOMPARE(m_prompter->beeps, ok ? 1 : 0);
        // Blue Jay is still selected, so its status has to follow the deletion without a new
        // selection.
        QCOMPARE(w.status(), ok ? QStringLiteral("No") : QStringLiteral("Yes"));
        // Only the open checklist's column is cleared.
        QCOMPARE(recorded("NY"), 6);
        QCOMPARE(recorded("NZL"), 2);
        // The marks are emptied but the birds themselves stay, all 12 rows.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 12);

        w.selectBird(QStringLiteral("Common Loon"));
        QCOMPARE(w.status(), ok ? QStringLiteral("No") : QStringLiteral("Yes"));
        QCOMPARE(m_prompter->prompts.size(), 1);
    }

    // The seen column lists bird keys as text, because that is how column() returns them. They are
    // in numeric order to match the ORDER BY Bird_ID used in the check.
    void addEveryBirdSeenHere_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("seen");
        // US/Canada covers the sightings in either country; the bird without one is no bird.
        QTest::newRow("US/Canada") << 0 << "US/Canada" << "NAM" << QStringList{"1", "3", "4", "5", "8", "9"};
        QTest::newRow("country") << 0 << "New Zealand" << "NZL" << QStringList{"10", "11"};
        QTest::newRow("state") << 1 << "New York" << "NY" << QStringList{"3", "8", "9"};
        QTest::newRow("county") << 2 << "Kings" << "KINGS" << QStringList{"3", "8", "9"};
    }
    // Bird 12 is on the checklist without a sighting in the region, so its mark shows that the
    // button adds to the list and does not rebuild it.
    void addEveryBirdSeenHere()
    {
        QFETCH(int, kind);
        QFETCH(QString, region);
        QFETCH(QString, column);
        QFETCH(QStringList, seen);
        // An empty checklist but for one bird never seen there, which stays on it.
        m_folder->exec(QStringLiteral("UPDATE RegionData SET %1 = CASE Bird_ID WHEN 12 THEN 'T' ELSE '' END").arg(column));
        ChecklistWindow w;
        w.chooseKind(kind);
        w.open(region);
        w.selectBird(QStringLiteral("Blue Jay"));
        // Blue Jay is bird 8, whose mark was just emptied. It stays selected so that its status
        // can be compared after the click.
        QCOMPARE(w.status(), QStringLiteral("No"));
        w.click("cmdAddSeen");
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("%1 more birds with a sighting in %2 are on its checklist now.")
                                 .arg(seen.size())
                                 .arg(region)});
        // Appending 12 keeps the numeric order, since it is above the other keys. For New York the
        // message counts 3 birds, while the column then holds four: 3, 8, 9 and 12.
        QStringList expected = seen;
        expected << QStringLiteral("12");
        QCOMPARE(m_folder->column(QStringLiteral("SELECT Bird_ID FROM RegionData WHERE %1 >= 'A' ORDER BY Bird_ID").arg(column)),
                 expected);
        // The label must be refreshed for the selected bird: "Yes" where bird 8 was seen, and
        // still "No" for New Zealand, where only 10 and 11 were.
        QCOMPARE(w.status(), seen.contains(QStringLiteral("8")) ? QStringLiteral("Yes") : QStringLiteral("No"));
        // A second time finds nothing more to tick; one taken off comes back alone.
        m_prompter->clear();
        w.click("cmdAddSeen");
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Every bird with a sighting in %1 is on its checklist already.").arg(region)});
        // Takes one bird off behind the window's back, for New Zealand bird 10. The next click has
        // to find it from the database, and the message switches to the singular.
        m_folder->exec(QStringLiteral("UPDATE RegionData SET %1 = '' WHERE Bird_ID = ?").arg(column), {seen.first()});
        m_prompter->clear();
        w.click("cmdAddSeen");
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("1 more bird with a sighting in %1 is on its checklist now.").arg(region)});
    }

    // Choosing another kind only refills the region box. Until OK is pressed, the label and the
    // buttons belong to the checklist that is open.
    void kindChangeKeepsOpenChecklist()
    {
        ChecklistWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.open(QStringLiteral("New Zealand"));
        w.chooseKind(1);
        QTRY_COMPARE(QApplication::focusWidget(), w.regions());
        QCOMPARE(w.regionItems(), (QStringList{QStringLiteral("New York"), QStringLiteral("Ontario")}));
        QCOMPARE(w.regionLabel(), QStringLiteral("New Zealand"));
        for (const char* name : {"cmdAdd", "cmdDelete", "cmdDeleteAll", "cmdPrint"})
            QVERIFY2(w.button(name)->isEnabled(), name);

        w.selectBird(QStringLiteral("Pied-billed Grebe"));
        QCOMPARE(w.status(), QStringLiteral("No"));
        w.click("cmdAdd");
        // Add gives the focus back to the list, so the user can move on to the next bird by
        // keyboard.
        QCOMPARE(QApplication::focusWidget(), w.birds());
        QCOMPARE(value("NZL", 2), QStringLiteral("T"));
        // The box now offers New York first, so a write aimed at the box instead of the open
        // checklist would land in NY.
        QCOMPARE(value("NY", 2), QString());

        m_prompter->answers = {PromptAnswer::Ok};
        w.click("cmdDeleteAll");
        // Delete All follows the same rule: NZL is emptied, while the two states now in the box
        // keep their counts.
        QCOMPARE(recorded("NZL"), 0);
        QCOMPARE(recorded("NY"), 6);
        QCOMPARE(recorded("ONT"), 4);
    }

    // A name in another letter case is another bird: each entry ticks its own.
    void nameInAnotherCaseIsAnotherBird()
    {
        // The new bird sorts at 200, after Blue Jay at 80. A lookup that ignored case would
        // therefore find bird 8 first and tick the wrong one.
        m_folder->exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, NZL) VALUES (13, 'blue jay', 200, '')"));
        m_folder->exec(QStringLiteral("UPDATE RegionData SET NZL = '' WHERE Bird_ID = 8"));
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        w.selectBird(QStringLiteral("blue jay"));
        w.click("cmdAdd");
        QCOMPARE(value("NZL", 13), QStringLiteral("T"));
        QCOMPARE(value("NZL", 8), QString());
        w.selectBird(QStringLiteral("Blue Jay"));
        QCOMPARE(w.status(), QStringLiteral("No"));
    }

    // Blue Jay is bird 8 with sort order 80. An added bird 13 comes second at 200 and first at 5;
    // at 80 they tie, and the lower key wins.
    void duplicateNamesUseFirstInOrder_data()
    {
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<int>("firstId");
        QTest::addColumn<int>("otherId");
        QTest::newRow("new bird after") << 200 << 8 << 13;
        QTest::newRow("new bird before") << 5 << 13 << 8;
        QTest::newRow("same sort order") << 80 << 8 << 13;   // the older key first
    }
    void duplicateNamesUseFirstInOrder()
    {
        QFETCH(int, sortOrder);
        QFETCH(int, firstId);
        QFETCH(int, otherId);
        m_folder->exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, NZL) "
                                      "VALUES (13, 'Blue Jay', ?, '')"),
                       {sortOrder});
        // Marks the bird that must not be used. If the window read that one, the status would be
        // "Yes" where "No" is expected.
        m_folder->exec(QStringLiteral("UPDATE RegionData SET NZL = 'T' WHERE Bird_ID = ?"), {otherId});
        ChecklistWindow w;
        // These item pointers are used again after the checklist is opened, which holds only as
        // long as opening does not refill the bird list.
        const auto jays = w.birds()->findItems(QStringLiteral("Blue Jay"), Qt::MatchExactly);
        QCOMPARE(jays.size(), 2);
        w.open(QStringLiteral("New Zealand"));

        // Either list entry stands for the first Blue Jay in checklist order.
        for (QListWidgetItem* jay : jays) {
            w.selectRow(w.birds()->row(jay));
            QCOMPARE(w.status(), QStringLiteral("No"));
        }
        // The last jay is selected here and the first one is selected next. Seeing "Yes" there
        // shows that both entries lead to the same row.
        w.click("cmdAdd");
        QCOMPARE(value("NZL", firstId), QStringLiteral("T"));
        w.selectRow(w.birds()->row(jays.first()));
        QCOMPARE(w.status(), QStringLiteral("Yes"));
        w.click("cmdDelete");
        QCOMPARE(value("NZL", firstId), QString());
        QCOMPARE(value("NZL", otherId), QStringLiteral("T"));
    }

    // Codes that must not be used as a column. "Name" does exist in RegionData, so finding the
    // column is not enough: accepting it would let Add overwrite a bird's name.
    void badCodeChangesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("statement in code") << QStringLiteral("NAM; DROP TABLE RegionData");
        QTest::newRow("quote in code") << QStringLiteral("NAM\" = '' --");
        QTest::newRow("no such column") << QStringLiteral("ABC");
        QTest::newRow("bird name column") << QStringLiteral("Name");
        QTest::newRow("empty") << QString();
    }
    // Tries a bad code with nothing open and again with New Zealand open. Either way there is one
    // message and the window keeps the state it had.
    void badCodeChangesNothing()
    {
        QFETCH(QString, code);
        m_folder->exec(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES ('Atlantis', ?)"),
                       {code});
        ChecklistWindow w;

        // Before any checklist is open: nothing becomes enabled.
        w.open(QStringLiteral("Atlantis"));
        QCOMPARE(m_prompter->prompts.size(), 1);
        // Matches only the number at the start, with its leading space. The full text is printed
        // if the check fails.
        QVERIFY2(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 3125 - ")),
                 qPrintable(m_prompter->prompts.first().text));
        QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
        QCOMPARE(m_prompter->prompts.first().icon, PromptIcon::None);
        QVERIFY(!w.button("cmdAdd")->isEnabled());
        QVERIFY(!w.birds()->isEnabled());
        QCOMPARE(w.regionLabel(), QStringLiteral("Region"));

        // With one open: it stays open and in use.
        w.open(QStringLiteral("New Zealand"));
        w.selectBird(QStringLiteral("Killdeer"));
        // Drops the message from the first attempt, so that the count of 1 below belongs to the
        // second.
        m_prompter->clear();
        w.open(QStringLiteral("Atlantis"));
        QCOMPARE(m_prompter->prompts.size(), 1);
        QVERIFY(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 3125 - ")));
        QCOMPARE(w.regionLabel(), QStringLiteral("New Zealand"));
        QVERIFY(w.button("cmdAdd")->isEnabled());
        // Add must still write to NZL, which shows that the failed OK did not replace the column
        // in use.
        w.click("cmdAdd");
        QCOMPARE(value("NZL", 5), QStringLiteral("T"));
        QCOMPARE(value("Name", 5), QStringLiteral("Killdeer"));
        QCOMPARE(recorded("NAM"), 9);
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 12);
    }

    // With each state given the placeholder code, the region box is empty and OK has nothing to
    // open. The message names the kind chosen, and New Zealand stays open.
    void regionNotFound()
    {
        m_folder->exec(QStringLiteral("UPDATE States SET StateCode = 'XX'"));
        ChecklistWindow w;
        w.open(QStringLiteral("New Zealand"));
        w.chooseKind(1);
        QCOMPARE(w.regions()->count(), 0);
        w.click("cmdregion");
        QCOMPARE(m_prompter->prompts.size(), 1);
        const RecordingPrompter::Prompt& shown = m_prompter->prompts.first();
        QCOMPARE(shown.title, QStringLiteral("Checklist Unavailable"));
        QCOMPARE(shown.text,
                 QStringLiteral("A checklist does not exist for this State. Can not prepare report."));
        QCOMPARE(shown.icon, PromptIcon::Information);
        QCOMPARE(w.regionLabel(), QStringLiteral("New Zealand"));
        QVERIFY(w.button("cmdAdd")->isEnabled());
    }

    // The bird list is filled once; a bird deleted since has no row to show or write.
    void birdGoneSinceOpening()
    {
        // The order matters: the window fills its list first and the bird is deleted afterwards,
        // so Killdeer is still listed without a row behind it.
        ChecklistWindow w;
        m_folder->exec(QStringLiteral("DELETE FROM RegionData WHERE Bird_ID = 5"));
        w.open(QStringLiteral("US/Canada"));
        w.selectBird(QStringLiteral("Killdeer"));
        // Blank and not "No", since there is no row to answer for.
        QCOMPARE(w.status(), QString());
        w.click("cmdAdd");
        QCOMPARE(m_prompter->prompts.size(), 1);
        QVERIFY(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 3021 - ")));
        // Killdeer was one of the 9 on NAM, so 8 remain. Add must not have inserted a new row in
        // its place.
        QCOMPARE(recorded("NAM"), 8);
        w.selectBird(QStringLiteral("Snow Bunting"));
        QCOMPARE(w.status(), QStringLiteral("Yes"));
    }

    // 11,000 birds: the list fills, and a selection at the far end reads the right row.
    void manyBirds()
    {
        // Adds keys 13 to 11012, which is 11,000 birds on top of the 12. A sort order of 1000 + i
        // puts them at the end in key order, and the even keys are on NAM.
        m_folder->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 13 UNION ALL SELECT i + 1 FROM n WHERE i < 11012) "
            "INSERT INTO RegionData (Bird_ID, Name, SortOrder, NAM) "
            "SELECT i, 'Bird ' || i, 1000 + i, CASE WHEN i % 2 = 0 THEN 'T' ELSE '' END FROM n"));
        QElapsedTimer timer;
        timer.start();
        ChecklistWindow w;
        // restart() returns the time so far and begins again, so each figure covers one step.
        const qint64 opened = timer.restart();
        QCOMPARE(w.birds()->count(), 11012);
        w.open(QStringLiteral("US/Canada"));
        const qint64 ok = timer.restart();
        // Rows count from 0, so the last is 11011, holding bird 11012: an even key, hence "Yes".
        // The row before it holds an odd key, hence "No".
        w.selectRow(11011);
        const qint64 selected = timer.elapsed();
        QCOMPARE(w.status(), QStringLiteral("Yes"));   // Bird 11012
        w.selectRow(11010);
        QCOMPARE(w.status(), QStringLiteral("No"));    // Bird 11011
        w.click("cmdAdd");
        QCOMPARE(value("NAM", 11011), QStringLiteral("T"));
        QCOMPARE(value("NAM", 11010), QStringLiteral("T"));
        // The times are only logged. No limit is checked, so a slow machine does not fail the
        // test.
        qInfo("11,012 birds: open %lld ms, OK %lld ms, selection %lld ms", opened, ok, selected);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestChecklistMaintenance)
#include "tst_checklistmaintenance.moc"

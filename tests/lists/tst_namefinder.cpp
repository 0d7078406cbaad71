// The bird name finder: its list, Find First / Find Next, and GoTo into the names window.
#include "lists/frmfind2.h"
#include "lists/frmname.h"

#include "common/appstate.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Reads the ID back from the label the window shows, so the tests check which row is on view
// rather than what the database holds.
int currentID(FrmName& w) { return w.findChild<QLabel*>(QStringLiteral("lblID"))->text().toInt(); }

// Sends a real mouse click instead of calling a slot, so the button's own enabled state counts. A
// failed check ends only this helper: the test is marked as failed, but the caller's next lines
// still run.
void click(QWidget& w, const char* button)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(b && b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the whole text of the box before the click. The button name decides whether the word
// starts a search from the top (cmdFind) or carries on from the last match (cmdNext).
void search(FrmFind2& f, const QString& word, const char* button)
{
    f.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(word);
    click(f, button);
}

// Rows count from 0 while the birds' IDs in the test data count from 1, so the expected ID is one
// above the row: row 7 goes with ID 8.
int selectedRow(FrmFind2& f) { return f.findChild<QListWidget*>(QStringLiteral("lstName"))->currentRow(); }
bool nextEnabled(FrmFind2& f) { return f.findChild<QPushButton*>(QStringLiteral("cmdNext"))->isEnabled(); }

}  // namespace

// Qt Test runs the private slots, so a new test must be declared here to run. Each test builds its
// own folder, prompter and names window, in that order, so the folder outlives the windows and no
// state passes from one test to the next.
class TestNameFinder : public QObject {
    Q_OBJECT
private slots:
    void opensWithEveryNameInQueryOrder();
    void findFirstAndNext();
    void changedWordSearchesOnAfterLastMatch();
    void lastEntryMatchEndsAtOnce();
    void blankWordIsRefused();
    void goToTakesFirstOfSharedName();
    void goToTellsNamesApartByLetterCase();
    void enterInSearchBoxRunsGoTo();
    void doubleClickRunsGoTo();
    void cancelLeavesNamesWindow();
    void findButtonOpensModalFinder();
    void opensWithKeyboardInSearchBox();
    void readOnlyFileOnlyReads();
};

// The list follows the query and is not alphabetical: Common Loon is row 0, Pied-billed Grebe row
// 1 and Blue Jay row 7. The other tests rely on these positions.
void TestNameFinder::opensWithEveryNameInQueryOrder()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    QCOMPARE(f.objectName(), QStringLiteral("frmFind2"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Find  Bird"));
    auto* list = f.findChild<QListWidget*>(QStringLiteral("lstName"));
    QCOMPARE(list->count(), 12);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Common Loon"));
    QCOMPARE(list->item(5)->text(), QStringLiteral("Rüppell's Vulture"));
    QCOMPARE(list->item(11)->text(), QStringLiteral("Snow Bunting"));
    // A row is selected from the start, so GoTo has a target even when nothing has been searched.
    // Next stays off until a first match gives it a place to go on from.
    QCOMPARE(selectedRow(f), 0);
    QVERIFY(!nextEnabled(f));
    QVERIFY(f.findChild<QPushButton*>(QStringLiteral("cmdOK"))->isDefault());
    QCOMPARE(prompter.prompts.size(), 0);
}

// Walks one search from start to end: row 2, then row 7, then the closing message. The end keeps
// the last match selected and turns Next off, and Find First starts over from the top.
void TestNameFinder::findFirstAndNext()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    // No name contains the word with two blanks before it, so a match shows that the blanks round
    // it are dropped. The small b also has to match the capital in "Blue".
    search(f, QStringLiteral("  blue "), "cmdFind");
    QCOMPARE(selectedRow(f), 2);            // Great Blue Heron
    QVERIFY(nextEnabled(f));
    click(f, "cmdNext");
    QCOMPARE(selectedRow(f), 7);            // Blue Jay, other case
    click(f, "cmdNext");
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Search Complete")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Finished searching checklist.")});
    QCOMPARE(selectedRow(f), 7);
    QVERIFY(!nextEnabled(f));
    click(f, "cmdFind");                     // starts at the top again
    QCOMPARE(selectedRow(f), 2);
    // Still the one message from the end of the first search; starting over adds none.
    QCOMPARE(prompter.prompts.size(), 1);
}

// Next reads the word in the box at each click but keeps its place in the list. It does not wrap
// round: "loon" is in row 0, yet with the last match in row 1 the search is reported as complete.
void TestNameFinder::changedWordSearchesOnAfterLastMatch()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    search(f, QStringLiteral("E"), "cmdFind");
    // Row 0, "Common Loon", has no e in it, so the first match is row 1.
    QCOMPARE(selectedRow(f), 1);            // Pied-billed Grebe
    search(f, QStringLiteral("loon"), "cmdNext");  // Common Loon is before the last match
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Search Complete")});
    QCOMPARE(selectedRow(f), 1);
    // The finished search has turned Next off, and click() demands an enabled button. Find First
    // sets the place to row 1 again, from where "robin" is found further down in row 8.
    search(f, QStringLiteral("e"), "cmdFind");
    search(f, QStringLiteral("robin"), "cmdNext");
    QCOMPARE(selectedRow(f), 8);
}

// A match in the last of the 12 rows still leaves Next enabled, since click() would fail
// otherwise. The end is found only when Next is pressed, and the selection then stays on row 11.
void TestNameFinder::lastEntryMatchEndsAtOnce()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    search(f, QStringLiteral("bunting"), "cmdFind");
    QCOMPARE(selectedRow(f), 11);
    click(f, "cmdNext");
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Search Complete")});
    QCOMPARE(selectedRow(f), 11);
}

// A word of blanks counts as no word: the finder shows a message, puts the focus in the search box
// and leaves the selection alone.
void TestNameFinder::blankWordIsRefused()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    f.show();
    // QApplication::focusWidget() only reports a widget of the active window, so the focus check
    // below needs the finder shown and active.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    search(f, QStringLiteral("   "), "cmdFind");
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Missing Search Word")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Please enter a name to search.")});
    QCOMPARE(prompter.prompts[0].icon, PromptIcon::Information);
    QCOMPARE(QApplication::focusWidget(), f.findChild<QLineEdit*>(QStringLiteral("txtName")));
    QCOMPARE(selectedRow(f), 0);
}

// GoTo looks the bird up by its name, not by its row. With two birds called "Blue Jay", picking
// row 11 (ID 12) still lands on the first of them, ID 8.
void TestNameFinder::goToTakesFirstOfSharedName()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    // The rename comes before the windows are built, because the finder fills its list when it is
    // constructed.
    app.exec(QStringLiteral("UPDATE RegionData SET Name = 'Blue Jay' WHERE Bird_ID = 12"));
    FrmName names;
    FrmFind2 f(&names);
    f.findChild<QListWidget*>(QStringLiteral("lstName"))->setCurrentRow(11);  // the second "Blue Jay"
    click(f, "cmdOK");
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(currentID(names), 8);
}

// Two birds whose names differ only in letter case are two entries: each goes to its own.
void TestNameFinder::goToTellsNamesApartByLetterCase()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    app.exec(QStringLiteral("UPDATE RegionData SET Name = 'blue jay' WHERE Bird_ID = 12"));
    FrmName names;
    FrmFind2 f(&names);
    auto* list = f.findChild<QListWidget*>(QStringLiteral("lstName"));
    QCOMPARE(list->item(11)->text(), QStringLiteral("blue jay"));
    list->setCurrentRow(11);
    click(f, "cmdOK");
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // A lookup that ignored letter case would stop at "Blue Jay", ID 8. GoTo is therefore stricter
    // than the search, which does ignore case.
    QCOMPARE(currentID(names), 12);
    QVERIFY(prompter.prompts.isEmpty());
}

// cmdOK is the default button, so Return in the search box presses it. The search has selected the
// bird with ID 10, and the word typed afterwards must not change where GoTo lands.
void TestNameFinder::enterInSearchBoxRunsGoTo()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    search(f, QStringLiteral("kiwi"), "cmdFind");
    auto* box = f.findChild<QLineEdit*>(QStringLiteral("txtName"));
    box->setFocus();
    box->setText(QStringLiteral("tui"));     // Enter is GoTo, not a search
    QTest::keyClick(box, Qt::Key_Return);
    // A search would leave the dialog open; an accepted dialog hides itself.
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(currentID(names), 10);
}

void TestNameFinder::doubleClickRunsGoTo()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* list = f.findChild<QListWidget*>(QStringLiteral("lstName"));
    // The rectangle is in the coordinates of the viewport, so the clicks must go to the viewport
    // and not to the list widget. The single click comes first because an item view reports a
    // double click only on an item that is already pressed.
    const QRect rect = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(!f.isVisible());
    QCOMPARE(currentID(names), 4);
}

void TestNameFinder::cancelLeavesNamesWindow()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    // Moves off the opening row first and checks that it worked; otherwise the last comparison
    // could pass without proving anything.
    QVERIFY(names.moveToName(QStringLiteral("Killdeer")));
    FrmFind2 f(&names);
    // GoTo from row 9 would show ID 10. After Cancel the window must still be on Killdeer, ID 5,
    // so selecting a row alone moves nothing.
    f.findChild<QListWidget*>(QStringLiteral("lstName"))->setCurrentRow(9);
    click(f, "cmdCancel");
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(currentID(names), 5);
}

void TestNameFinder::findButtonOpensModalFinder()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    names.show();
    bool sawModal = false;
    // The click on Find does not return while the modal finder is open, so the steps inside it are
    // queued beforehand and run from the dialog's own event loop. The locals captured by reference
    // are still alive then.
    QTimer::singleShot(0, this, [&] {
        auto* f = qobject_cast<FrmFind2*>(QApplication::activeModalWidget());
        sawModal = f != nullptr;
        if (!f)
            return;
        search(*f, QStringLiteral("jay"), "cmdFind");
        // GoTo also closes the finder, which lets the click that opened it return.
        click(*f, "cmdOK");
    });
    click(names, "cmdFind");
    QVERIFY(sawModal);
    QCOMPARE(currentID(names), 8);
    QCOMPARE(prompter.prompts.size(), 0);
}

void TestNameFinder::opensWithKeyboardInSearchBox()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName names;
    FrmFind2 f(&names);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* box = f.findChild<QLineEdit*>(QStringLiteral("txtName"));
    // The focus can arrive a little after the window becomes active, so this comparison retries.
    QTRY_COMPARE(QApplication::focusWidget(), box);
    // The keys go to whichever widget has the focus, not straight to the box, so the text proves
    // where a user's typing lands. Typing alone does not search: "jay" is in row 7, but row 0
    // stays selected.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jay"));
    QCOMPARE(box->text(), QStringLiteral("jay"));
    QCOMPARE(selectedRow(f), 0);
}

// The finder only reads: on a file opened read-only it lists and goes to a bird; an edit
// the names window would write as GoTo leaves its row is refused, and nothing is written.
void TestNameFinder::readOnlyFileOnlyReads()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    // Kept for the end of the test, where the same file is opened again.
    const QString path = app.databasePath();
    app.reopenReadOnly();
    FrmName names;
    {
        FrmFind2 f(&names);
        QCOMPARE(f.findChild<QListWidget*>(QStringLiteral("lstName"))->count(), 12);
        search(f, QStringLiteral("snow"), "cmdFind");
        click(f, "cmdOK");
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }
    QCOMPARE(prompter.prompts.size(), 0);
    const int snowBunting = currentID(names);

    names.findChild<QLineEdit*>(QStringLiteral("txtFields_2"))->setText(QStringLiteral("Changed Name"));
    FrmFind2 f(&names);
    // The new finder stands on row 0, so GoTo has to leave the Snow Bunting row, and leaving it
    // tries to write the changed name.
    click(f, "cmdOK");
    QCOMPARE(prompter.prompts.size(), 1);
    // Only the start of the message is compared, leaving its wording free.
    QVERIFY2(prompter.prompts[0].text.startsWith(QStringLiteral(" 3027 - ")), qPrintable(prompter.prompts[0].text));
    QCOMPARE(currentID(names), snowBunting);
    // The file is closed and opened again before counting, so the result comes from what was
    // stored and not from the connection that refused the write.
    appState().appDatabase->close();
    appState().appDatabase = Database::open(path);
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM RegionData WHERE Name = 'Changed Name'")), 0);
}

// Supplies main() with a QApplication for the widgets. The moc file has to be included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNameFinder)
#include "tst_namefinder.moc"

// The bird names window: numbering of new birds, delete rules, field and close checks.
#include "lists/boundgrid.h"
#include "lists/frmname.h"

#include "data/boundview.h"
#include "common/appstate.h"
#include "data/recordset.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// The object name is the only link to the window's field, and the result is null when no such
// child exists.
QLineEdit* nameField(FrmName& w) { return w.findChild<QLineEdit*>(QStringLiteral("txtFields_2")); }
QLineEdit* orderField(FrmName& w) { return w.findChild<QLineEdit*>(QStringLiteral("txtFields_1")); }

// The check stands before the mouse click so that a wrong button name is reported and never
// dereferenced. It leaves this helper only; the test itself goes on to its next line.
void click(FrmName& w, const char* button)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The Bird_ID the window shows as current.
int currentID(FrmName& w)
{
    // A label without a number reads as 0, which no test here expects as a key.
    return w.findChild<QLabel*>(QStringLiteral("lblID"))->text().toInt();
}

// Focus and key tests need this first: QApplication::focusWidget() reports a widget only while one
// of the application's windows is active.
void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

}  // namespace

// Every test builds its own TestAppFolder and RecordingPrompter before the window, so no data or
// prompts carry over between tests. The order matters: the window opens its data while it is
// constructed, and as locals die in reverse it is gone before the folder and the prompter it uses.
// Slots ending in _data supply the rows for the slot of the same name without the suffix.
class TestBirdNames : public QObject {
    Q_OBJECT
private slots:
    void opensWithCaptionsAndFirstBird();
    void numberingFollowsMaxNumThenCounts();
    void numberNotReusedAfterDelete();
    void emptyRegionDataStartsAtOne();
    void overflowAddsNoRow();
    void deleteRefusedForBirdWithSightings();
    void deleteAsksFirst();
    void deletingLastRowShowsNewLastRow();
    void updateAllowsSameNameTwice();
    void fieldCheck_data();
    void fieldCheck();
    void closeRefusedAfterAddUntilNamed();
    void closeRefusedForBadOrder_data();
    void closeRefusedForBadOrder();
    void updateRefusesBadOrder_data();
    void updateRefusesBadOrder();
    void refusingCloseKeepsSubWindowOpen();
    void gridRowMovesView();
    void commandsWithoutViewReportFailure_data();
    void commandsWithoutViewReportFailure();
};

void TestBirdNames::opensWithCaptionsAndFirstBird()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    // Comparing the texts with an empty list, and not just their number, makes a failure print
    // what the window said.
    QCOMPARE(prompter.texts(), QStringList{});
    QCOMPARE(w.objectName(), QStringLiteral("frmName"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Bird Name  Entry Form"));
    QCOMPARE(nameField(w)->text(), QStringLiteral("Common Loon"));
    QCOMPARE(orderField(w)->text(), QStringLiteral("10"));
    QCOMPARE(orderField(w)->maxLength(), 10);
    QCOMPARE(currentID(w), 1);
    auto* grid = w.findChild<BoundGrid*>(QStringLiteral("grid"));
    QVERIFY(grid);
    QCOMPARE(grid->model()->rowCount(), 12);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bird Name"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Sort Order"));
    QCOMPARE(grid->model()->index(11, 0).data().toString(), QStringLiteral("Snow Bunting"));
    // Being the default button is what lets Return in a text field press Update;
    // updateRefusesBadOrder depends on it.
    QVERIFY(w.findChild<QPushButton*>(QStringLiteral("cmdUpdate"))->isDefault());
}

void TestBirdNames::numberingFollowsMaxNumThenCounts()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    // Moving the highest key from 12 to 250 leaves 12 rows, so the two ways to number part:
    // highest key plus one gives 251, row count plus one would give 13.
    app.exec(QStringLiteral("UPDATE RegionData SET Bird_ID = 250 WHERE Bird_ID = 12"));
    {
        FrmName w;
        click(w, "cmdAdd");
        QCOMPARE(currentID(w), 251);
        // Add stores a row at once, with a single blank as its name and 1 as its sort order. The
        // blank is a placeholder that the name check still treats as missing, as
        // closeRefusedAfterAddUntilNamed shows.
        QCOMPARE(app.scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 251")).toString(),
                 QStringLiteral(" "));
        QCOMPARE(app.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 251")).toInt(), 1);
        // While the new row waits for its name, the ways to leave it are shut: Add, Find and the
        // grid. Update opens Add again below.
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("cmdFind"))->isEnabled());
        QVERIFY(!w.findChild<BoundGrid*>(QStringLiteral("grid"))->isEnabled());

        nameField(w)->setText(QStringLiteral("Ivory Gull"));
        click(w, "cmdUpdate");
        QCOMPARE(app.scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 251")).toString(),
                 QStringLiteral("Ivory Gull"));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->isEnabled());

        // A higher key stored meanwhile is not seen: the window counts on by itself.
        app.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (400, 'Ross''s Gull', 5)"));
        click(w, "cmdAdd");
        QCOMPARE(currentID(w), 252);
        nameField(w)->setText(QStringLiteral("Sabine's Gull"));
        click(w, "cmdUpdate");
        QVERIFY(w.close());
    }
    // A new window reads the highest key afresh. With 400 stored behind the first window's back it
    // starts at 401, where the first one went from 251 to 252.
    FrmName reopened;
    click(reopened, "cmdAdd");
    QCOMPARE(currentID(reopened), 401);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID IN (251, 252, 401)")), 3);
    QCOMPARE(prompter.prompts.size(), 0);
}

void TestBirdNames::numberNotReusedAfterDelete()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    // With 250 as the highest stored key, the new bird gets 251. Deleting it makes 250 the highest
    // again, so a window that looked at the table each time would hand out 251 twice; the expected
    // 252 shows that it keeps its own count.
    app.exec(QStringLiteral("UPDATE RegionData SET Bird_ID = 250 WHERE Bird_ID = 12"));
    FrmName w;
    click(w, "cmdAdd");
    QCOMPARE(currentID(w), 251);
    nameField(w)->setText(QStringLiteral("Short-lived"));
    click(w, "cmdUpdate");
    click(w, "cmdDelete");
    // The prompter has no queued answer here, and the deletion still goes through: an unanswered
    // prompt counts as consent.
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Delete Name")});
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 251")), 0);
    click(w, "cmdAdd");
    QCOMPARE(currentID(w), 252);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 251")), 0);
}

void TestBirdNames::emptyRegionDataStartsAtOne()
{
    TestAppFolder app(TestAppFolder::Data::Empty);
    RecordingPrompter prompter;
    FrmName w;
    click(w, "cmdAdd");
    QCOMPARE(prompter.prompts.size(), 0);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 1);
    // This reads the key itself and not a number of rows: the query selects Bird_ID, and the
    // single row present must hold 1.
    QCOMPARE(app.count(QStringLiteral("SELECT Bird_ID FROM RegionData")), 1);
    QCOMPARE(currentID(w), 1);
}

void TestBirdNames::overflowAddsNoRow()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    // One below the last usable number. The first Add takes 32767 and must work without a prompt;
    // the second would need 32768 and has to fail.
    app.exec(QStringLiteral("UPDATE RegionData SET Bird_ID = 32766 WHERE Bird_ID = 12"));
    FrmName w;
    click(w, "cmdAdd");
    QCOMPARE(currentID(w), 32767);
    nameField(w)->setText(QStringLiteral("Last of all"));
    click(w, "cmdUpdate");
    QCOMPARE(prompter.prompts.size(), 0);

    click(w, "cmdAdd");
    // A failed command is shown as a number, a dash and a text, under the application's title.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral(" 6 - Overflow")});
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Sorvi")});
    // The 12 rows from the start plus the one that got 32767. The failed Add must leave no
    // half-made row, keep the Add button enabled and stay on the current bird.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 13);
    QVERIFY(w.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->isEnabled());
    QCOMPARE(currentID(w), 32767);
}

void TestBirdNames::deleteRefusedForBirdWithSightings()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    QVERIFY(w.moveToName(QStringLiteral("American Robin")));
    click(w, "cmdDelete");
    // One prompt in all: the refusal takes the place of the question whether to delete, so the
    // user is never asked about something that cannot be done.
    QCOMPARE(prompter.prompts.size(), 1);
    QCOMPARE(prompter.prompts[0].title, QStringLiteral("Cannot Delete Name"));
    QCOMPARE(prompter.prompts[0].text,
             QStringLiteral("This bird has sighting entries in the database. These must be deleted first."));
    QCOMPARE(prompter.prompts[0].icon, PromptIcon::Information);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 9")), 1);
    QCOMPARE(currentID(w), 9);
}

void TestBirdNames::deleteAsksFirst()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    QVERIFY(w.moveToName(QStringLiteral("Downy Woodpecker")));
    // One answer is queued and the first click uses it up. The second click further down finds
    // none, which counts as consent, so the same button first keeps bird 7 and then deletes it.
    prompter.answers = {PromptAnswer::Cancel};
    click(w, "cmdDelete");
    QCOMPARE(prompter.prompts.size(), 1);
    QCOMPARE(prompter.prompts[0].title, QStringLiteral("Delete Name"));
    QCOMPARE(prompter.prompts[0].text,
             QStringLiteral("You are about to delete the current name. Do you wish to continue?"));
    QCOMPARE(prompter.prompts[0].icon, PromptIcon::Question);
    QCOMPARE(prompter.prompts[0].buttons, PromptButtons::OkCancel);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 7")), 1);

    click(w, "cmdDelete");
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 7")), 0);
    // The window must show another bird once its row is gone, not the deleted one's leftovers.
    QCOMPARE(nameField(w)->text(), QStringLiteral("Blue Jay"));
}

void TestBirdNames::deletingLastRowShowsNewLastRow()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    QVERIFY(w.moveToName(QStringLiteral("Snow Bunting")));
    click(w, "cmdDelete");
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 12")), 0);
    // No row follows the last one, so the view has to step back: from bird 12 to bird 11.
    QCOMPARE(nameField(w)->text(), QStringLiteral("Tui"));
    QCOMPARE(currentID(w), 11);
}

void TestBirdNames::updateAllowsSameNameTwice()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    // The window opens on bird 1, so this gives it a name that another row already has. Names are
    // not unique keys, and two rows called Blue Jay are the expected result.
    nameField(w)->setText(QStringLiteral("Blue Jay"));
    // Blanks around the digits are allowed and do not reach the table: the stored value is 15.
    orderField(w)->setText(QStringLiteral(" 15 "));
    click(w, "cmdUpdate");
    QCOMPARE(prompter.prompts.size(), 0);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Name = 'Blue Jay'")), 2);
    QCOMPARE(app.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 1")).toInt(), 15);
}

// Each row gives the contents of both fields, the prompts expected in order, and the widget that
// has the focus at the end. An accepted pair lets the focus reach cmdRestore; a refused one sends
// it back to a field. All order texts fit the field's limit of 10 characters, so setText cuts none
// of them short.
void TestBirdNames::fieldCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("focusEndsIn");

    const QString missing = QStringLiteral("Missing Name");
    const QString invalid = QStringLiteral("Invalid Number");
    QTest::newRow("both fine, blanks around digits")
        << QStringLiteral("Loon") << QStringLiteral("  12  ") << QStringList{} << QStringLiteral("cmdRestore");
    QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("12") << QStringList{missing}
                                << QStringLiteral("txtFields_2");
    QTest::newRow("digits then a letter") << QStringLiteral("Loon") << QStringLiteral("12a")
                                          << QStringList{invalid} << QStringLiteral("txtFields_1");
    // Both checks report in one go, name before order, and the focus rests in the field reported
    // last.
    QTest::newRow("both wrong, name first") << QString() << QStringLiteral("x")
                                            << QStringList{missing, invalid} << QStringLiteral("txtFields_1");
    // Qt's text to double conversion accepts nan and inf as numbers, so a check built on its
    // success flag alone would let these rows through.
    QTest::newRow("nan") << QStringLiteral("Loon") << QStringLiteral("nan") << QStringList{invalid}
                         << QStringLiteral("txtFields_1");
    QTest::newRow("inf") << QStringLiteral("Loon") << QStringLiteral(" inf ") << QStringList{invalid}
                         << QStringLiteral("txtFields_1");
    QTest::newRow("-infinity") << QStringLiteral("Loon") << QStringLiteral("-infinity") << QStringList{invalid}
                               << QStringLiteral("txtFields_1");
    // The check asks for a number, not a whole one, so 12.5 passes.
    QTest::newRow("decimal") << QStringLiteral("Loon") << QStringLiteral("12.5") << QStringList{}
                             << QStringLiteral("cmdRestore");
}

void TestBirdNames::fieldCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, order);
    QFETCH(QStringList, titles);
    QFETCH(QString, focusEndsIn);

    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    showActive(w);
    // The focus starts in the name field and never enters the order field. A bad order is still
    // reported, so leaving the name field checks both.
    nameField(w)->setFocus();
    nameField(w)->setText(name);
    orderField(w)->setText(order);
    // The focus reason matters. Going to Restore by mouse or access key skips the checks, as
    // tst_listsfailedwrite.cpp shows; going there by Tab is an ordinary leaving of the field and
    // runs them.
    w.findChild<QPushButton*>(QStringLiteral("cmdRestore"))->setFocus(Qt::TabFocusReason);

    QCOMPARE(prompter.titles(), titles);
    if (titles.contains(QStringLiteral("Missing Name")))
        QVERIFY(prompter.texts().contains(QStringLiteral("You must enter a bird name.")));
    if (titles.contains(QStringLiteral("Invalid Number")))
        QVERIFY(prompter.texts().contains(QStringLiteral("You must enter a valid number.")));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focusEndsIn);
    // The refused texts are still in the fields. Putting the stored values back leaves no pending
    // edit when the window is destroyed.
    w.findChild<BoundView*>()->restoreFields();
}

void TestBirdNames::closeRefusedAfterAddUntilNamed()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    click(w, "cmdAdd");
    const int id = currentID(w);
    // The new row holds just the placeholder blank, so close() returns false. The window is never
    // shown in this test; QWidget::close() sends the close event all the same.
    QVERIFY(!w.close());
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Missing Name")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("You must enter a bird name.")});

    // The view writes the pending name as it closes.
    nameField(w)->setText(QStringLiteral("Great Auk"));
    QVERIFY(w.close());
    QCOMPARE(app.scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = ?"), {id}).toString(),
             QStringLiteral("Great Auk"));
}

void TestBirdNames::closeRefusedForBadOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("word") << QStringLiteral("ten");
    QTest::newRow("nan") << QStringLiteral("nan");
    QTest::newRow("inf") << QStringLiteral("inf");
}

// No field gets or loses the focus here, so the refusal comes from closing itself and not from the
// check on leaving a field. The stored 10 must survive.
void TestBirdNames::closeRefusedForBadOrder()
{
    QFETCH(QString, order);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    orderField(w)->setText(order);
    QVERIFY(!w.close());
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Invalid Number")});
    QCOMPARE(app.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 1")).toInt(), 10);
}

void TestBirdNames::updateRefusesBadOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("nan") << QStringLiteral("nan");
    QTest::newRow("inf") << QStringLiteral("inf");
    QTest::newRow("-inf") << QStringLiteral("-inf");
    QTest::newRow("word") << QStringLiteral("ten");
}

// Enter in the order field presses Update without leaving the field: nothing is written.
void TestBirdNames::updateRefusesBadOrder()
{
    QFETCH(QString, order);
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    showActive(w);
    // A valid name is changed along with the bad order. Update has to refuse the row as a whole,
    // so the old name is expected below as well as the old order.
    nameField(w)->setText(QStringLiteral("Great Northern Diver"));
    orderField(w)->setFocus();
    orderField(w)->setText(order);
    QTest::keyClick(orderField(w), Qt::Key_Return);

    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Invalid Number")});
    // The user is left in the field to mend, with the typed text still there.
    QCOMPARE(QApplication::focusWidget(), orderField(w));
    QCOMPARE(orderField(w)->text(), order);
    QCOMPARE(app.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 1")), QVariant(10));
    QCOMPARE(app.scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 1")).toString(),
             QStringLiteral("Common Loon"));

    // A number goes through.
    orderField(w)->setText(QStringLiteral("15"));
    QTest::keyClick(orderField(w), Qt::Key_Return);
    // Still the one prompt from the first try: the second Return is accepted silently and writes
    // 15.
    QCOMPARE(prompter.prompts.size(), 1);
    QCOMPARE(app.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 1")).toInt(), 15);
}

void TestBirdNames::refusingCloseKeepsSubWindowOpen()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    QMdiArea area;
    // Allocated with new because the area takes ownership of the window through its subwindow.
    auto* w = new FrmName;
    QMdiSubWindow* sub = area.addSubWindow(w);
    area.show();
    // The window has a fixed size, so its subwindow must not offer to maximize it.
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    click(*w, "cmdAdd");
    area.closeAllSubWindows();
    // closeAllSubWindows() returns nothing, so the refusal has to be read from the list and from
    // the subwindow still being visible.
    QCOMPARE(area.subWindowList().size(), 1);
    QVERIFY(sub->isVisible());
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Missing Name")});
}

void TestBirdNames::gridRowMovesView()
{
    TestAppFolder app;
    RecordingPrompter prompter;
    FrmName w;
    showActive(w);
    auto* grid = w.findChild<BoundGrid*>(QStringLiteral("grid"));
    // visualRect() gives viewport coordinates, and the viewport is also the widget that receives
    // an item view's mouse events. Index 2 is the third row, which is bird 3.
    const QRect cell = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(nameField(w)->text(), QStringLiteral("Great Blue Heron"));
    QCOMPARE(currentID(w), 3);
    // The click lands in the grid, but the focus has to end in the name field, ready for typing.
    QCOMPARE(QApplication::focusWidget(), nameField(w));

    // The grid follows the view when another part of the window moves it.
    QVERIFY(w.moveToName(QStringLiteral("Tui")));
    // Rows count from 0 and the keys here from 1, so Tui, bird 11, is at row 10.
    QCOMPARE(grid->currentIndex().row(), 10);
    QCOMPARE(prompter.prompts.size(), 0);
}

void TestBirdNames::commandsWithoutViewReportFailure_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Add") << "cmdAdd";
    QTest::newRow("Delete") << "cmdDelete";
    QTest::newRow("Update") << "cmdUpdate";
}

// A window whose view could not open reports each command's failure and stays open.
void TestBirdNames::commandsWithoutViewReportFailure()
{
    QFETCH(QString, button);
    TestAppFolder app;
    RecordingPrompter prompter;
    QTemporaryDir noDatabase;
    // The paths have to point to the empty folder before the window is constructed, as that is
    // when it tries to open its view. That failure is the first prompt; the command clicked
    // afterwards adds the second.
    setPaths(appState(), AppPaths::portable(noDatabase.path()));
    FrmName w;
    showActive(w);
    QCOMPARE(prompter.prompts.size(), 1);
    click(w, button.toLatin1().constData());
    QCOMPARE(prompter.prompts.size(), 2);
    QCOMPARE(prompter.prompts[1].text, QStringLiteral(" 3420 - Object invalid or no longer set."));
    QVERIFY(w.isVisible());
    // None of the commands may reach the real table, so all 12 birds are still there.
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM RegionData")), 12);
}

// Supplies main() with a QApplication. The moc file is included after it because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestBirdNames)
#include "tst_birdnames.moc"

// The bird-name chooser, opened from the sighting window's "?" button: its list, the
// search, Use (by the entry's own bird), Cancel and a failed write.
#include "common/appstate.h"
#include "common/datanavigator.h"
#include "sightings/frmfind.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// The rows from top to bottom as the user sees them, a divider included.
QStringList entries(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// The list's order for the untouched test data. Row n holds bird n + 1, so row 0 is bird 1 and row
// 8, American Robin, is bird 9; the tests below rely on this when they select a row and expect a
// Bird_ID.
const QStringList kNames{"Common Loon", "Pied-billed Grebe", "Great Blue Heron", "Bald Eagle", "Killdeer",
                         QStringLiteral("Rüppell's Vulture"), "Downy Woodpecker", "Blue Jay", "American Robin",
                         "North Island Brown Kiwi", "Tui", "Snow Bunting"};

}  // namespace

// Most tests change the data if they need to, call open() and showChooser(), and then work the
// chooser's own controls. The sighting window starts on sighting 12, which has bird 5, so that
// number in birdOfSighting12() means nothing was written. Messages land in the RecordingPrompter.
// The two MDI tests build their own FrmSight inside a QMdiArea instead of using m_window.
class TestChooser : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadedOnce();
    void extinctBirdsLast();
    void search_data();
    void search();
    void blankSearch();
    void useWritesTheEntrysBird_data();
    void useWritesTheEntrysBird();
    void doubleClickUses();
    void useWithoutSelection();
    void useOfDeletedBird();
    void useKeepsRememberedValues();
    void failedWrite();
    void useWithoutCurrentSighting();
    void keys();
    void enterFindsATypedWordFirst_data();
    void enterFindsATypedWordFirst();
    void mdiChild();
    void keyboardReturns_data();
    void keyboardReturns();

private:
    void open();
    FrmFind* showChooser();
    // Finds a control of the chooser by type and object name, null if there is none. It goes
    // through m_window->chooser(), so showChooser() has to come first.
    template <typename T>
    T* part(const QString& name) const
    {
        return m_window->chooser()->findChild<T*>(name);
    }
    QListWidget* list() const { return part<QListWidget>(QStringLiteral("lstName")); }
    void click(const QString& name) const { QTest::mouseClick(part<QPushButton>(name), Qt::LeftButton); }
    void searchFor(const QString& text) const;
    // Reads the database and not the window, so only a write that really happened counts.
    int birdOfSighting12() const
    {
        return m_folder->count(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE Sighting_ID = 12"));
    }

    // The window works on the data in the folder and reports to the prompter, so both have to
    // outlive it; cleanup() releases it first.
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<FrmSight> m_window;
};

// Makes no window yet: a test can still change the data before open() and have the chooser load
// the change.
void TestChooser::init()
{
    m_prompter = std::make_unique<RecordingPrompter>();
    m_folder = std::make_unique<TestAppFolder>();
}

void TestChooser::cleanup()
{
    m_window.reset();
    m_folder.reset();
    m_prompter.reset();
}

// Waits until the window is active, because focus and typed keys depend on it.
void TestChooser::open()
{
    m_window = std::make_unique<FrmSight>();
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Presses the "?" button as a user would, for the first opening and for later ones alike.
FrmFind* TestChooser::showChooser()
{
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdBtns_5")), Qt::LeftButton);
    return m_window->chooser();
}

// Types the text in place of what the box holds and presses Find First. Real key clicks are used,
// so the box sees the same edits as from a user.
void TestChooser::searchFor(const QString& text) const
{
    auto* name = part<QLineEdit>(QStringLiteral("txtName"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, text);
    // Typing nothing would leave the selected old text in place, so Delete removes it.
    if (text.isEmpty())
        QTest::keyClick(name, Qt::Key_Delete);
    click(QStringLiteral("cmdFind"));
}

void TestChooser::loadedOnce()
{
    open();
    FrmFind* chooser = showChooser();
    QVERIFY(chooser && chooser->isVisible());
    QCOMPARE(chooser->objectName(), QStringLiteral("frmFind"));
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Bird Names"));
    QCOMPARE(entries(list()), kNames);
    QCOMPARE(list()->currentRow(), 0);
    QVERIFY(list()->currentItem()->isSelected());
    // Find Next has nothing to continue until a search has found something.
    QVERIFY(!part<QPushButton>(QStringLiteral("cmdNext"))->isEnabled());

    searchFor(QStringLiteral("kiwi"));
    click(QStringLiteral("cmdCancel"));
    QVERIFY(!chooser->isVisible());
    // Cancel leaves the sighting with its old bird although another entry was selected.
    QCOMPARE(birdOfSighting12(), 5);
    // A bird added later is not listed; list, selection and search text stay.
    m_folder->exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (13, 'Kea', 5)"));
    // The same object comes back, which is why its list is still the one read at the first
    // opening.
    QCOMPARE(showChooser(), chooser);
    QVERIFY(chooser->isVisible());
    QCOMPARE(entries(list()), kNames);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("North Island Brown Kiwi"));
    QCOMPARE(part<QLineEdit>(QStringLiteral("txtName"))->text(), QStringLiteral("kiwi"));
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestChooser::extinctBirdsLast()
{
    // The sort order of 2 would put this bird near the top; being extinct has to outweigh it. The
    // rows are added before open() because the list is read only once.
    m_folder->exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (13, 'Huia', 2)"));
    m_folder->exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, Extinct) VALUES (13, 'Heteralocha acutirostris', 1)"));
    // World-list facts that say living, and a bird without any, keep their place.
    m_folder->exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, Extinct) VALUES (11, 'Prosthemadera novaeseelandiae', 0)"));
    open();
    showChooser();
    QCOMPARE(entries(list()), (kNames + QStringList{"--- Extinct ---", "Huia (extinct)"}));
    // The divider follows the 12 living birds at row 12, and the extinct bird is at row 13.
    QListWidgetItem* divider = list()->item(kNames.size());
    QVERIFY(!(divider->flags() & Qt::ItemIsSelectable));
    // The search skips the divider and finds the marked bird; Use writes it.
    searchFor(QStringLiteral("extinct"));
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("Huia (extinct)"));
    click(QStringLiteral("cmdOK"));
    QCOMPARE(birdOfSighting12(), 13);
}

// The matches are in list order, as Find First and then repeated Find Next must reach them.
void TestChooser::search_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("matches");
    QTest::newRow("lower case") << "o" << QStringList({"Common Loon", "Great Blue Heron", "Downy Woodpecker",
                                                         "American Robin", "North Island Brown Kiwi", "Snow Bunting"});
    QTest::newRow("upper case, blanks around") << "  BLUE " << QStringList({"Great Blue Heron", "Blue Jay"});
    QTest::newRow("inside a word") << "dee" << QStringList({"Killdeer"});
    QTest::newRow("no match") << "dodo" << QStringList();
}

void TestChooser::search()
{
    QFETCH(QString, word);
    QFETCH(QStringList, matches);
    open();
    showChooser();
    auto* next = part<QPushButton>(QStringLiteral("cmdNext"));
    searchFor(word);
    QStringList found;
    // Collects the selected entry and presses Find Next until the closing message appears. For
    // "blue" that is rows 2 and 7, then the message; for "dodo" the message comes at once and the
    // loop never runs. The size limit stops a search that goes round without end, after one entry
    // too many.
    while (m_prompter->prompts.isEmpty() && found.size() <= matches.size()) {
        found << list()->currentItem()->text();
        QVERIFY(list()->currentItem()->isSelected());
        QVERIFY(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
    }
    QCOMPARE(found, matches);
    QCOMPARE(m_prompter->texts(), QStringList({"Finished searching checklist."}));
    QCOMPARE(m_prompter->titles(), QStringList({"Search Complete"}));
    QCOMPARE(m_prompter->prompts.first().icon, PromptIcon::Information);
    // With the search finished there is nothing left to continue, until Find First starts a new
    // one.
    QVERIFY(!next->isEnabled());
    // Find First starts at the top again.
    if (!matches.isEmpty()) {
        click(QStringLiteral("cmdFind"));
        QCOMPARE(list()->currentItem()->text(), matches.first());
    }
}

void TestChooser::blankSearch()
{
    open();
    showChooser();
    // A real search first, so that there is a selection and an enabled Find Next for the blank one
    // to leave alone.
    searchFor(QStringLiteral("heron"));
    QCOMPARE(list()->currentRow(), 2);
    auto* name = part<QLineEdit>(QStringLiteral("txtName"));
    searchFor(QStringLiteral("   "));
    QCOMPARE(m_prompter->texts(), QStringList({"Please enter a name to search."}));
    QCOMPARE(m_prompter->titles(), QStringList({"Missing Search Word"}));
    QCOMPARE(m_prompter->prompts.first().icon, PromptIcon::Information);
    // After the message the keyboard is back in the search box, ready for a word.
    QCOMPARE(m_window->chooser()->focusWidget(), name);
    // Nothing was searched: selection and Find Next stay.
    QCOMPARE(list()->currentRow(), 2);
    QVERIFY(part<QPushButton>(QStringLiteral("cmdNext"))->isEnabled());
}

void TestChooser::useWritesTheEntrysBird_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bird");
    QTest::addColumn<QString>("shown");
    // Birds 7 and 8 share a name, bird 11 has blanks around its name.
    QTest::newRow("first of a shared name") << 6 << 7 << "Blue Jay";
    // Row 7 has to write bird 8. Looking the bird up by its name would give 7 for both rows.
    QTest::newRow("second of a shared name") << 7 << 8 << "Blue Jay";
    QTest::newRow("blanks around the name") << 10 << 11 << " Tui  ";
}

void TestChooser::useWritesTheEntrysBird()
{
    QFETCH(int, row);
    QFETCH(int, bird);
    QFETCH(QString, shown);
    // Bird 8 is already called Blue Jay, so this makes the shared name. Both updates come before
    // open(), while the list is not yet loaded.
    m_folder->exec(QStringLiteral("UPDATE RegionData SET Name = 'Blue Jay' WHERE Bird_ID = 7"));
    m_folder->exec(QStringLiteral("UPDATE RegionData SET Name = ' Tui  ' WHERE Bird_ID = 11"));
    open();
    showChooser();
    list()->setCurrentRow(row);
    click(QStringLiteral("cmdOK"));
    QCOMPARE(birdOfSighting12(), bird);
    // The sighting window shows the new bird's name exactly as stored, blanks included.
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("Label1_9"))->text(), shown);
    QVERIFY(!m_window->chooser()->isVisible());
    // The write must not move the window to another record: it stays on the last of the 13.
    QCOMPARE(m_window->findChild<DataNavigator*>(QStringLiteral("Data1"))->caption(),
             QStringLiteral("Record  13 of 13"));
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestChooser::doubleClickUses()
{
    open();
    showChooser();
    QListWidgetItem* robin = list()->item(8);
    // Positions are relative to the visible part of the list, so the row has to be scrolled into
    // view before its centre can be clicked.
    list()->scrollToItem(robin);
    const QPoint at = list()->visualItemRect(robin).center();
    QVERIFY(list()->viewport()->rect().contains(at));
    // The press of a double click, then the double click itself (QTest's own double
    // click does not reach item views reliably).
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, list()->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the result can be checked straight away.
    QApplication::sendEvent(list()->viewport(), &doubleClick);
    QCOMPARE(birdOfSighting12(), 9);
    QVERIFY(!m_window->chooser()->isVisible());
}

void TestChooser::useWithoutSelection()
{
    open();
    showChooser();
    // Clearing the selection leaves the current row as it is, so Use has to go by what is
    // selected, not by what is current.
    list()->clearSelection();
    click(QStringLiteral("cmdOK"));
    QCOMPARE(birdOfSighting12(), 5);
    QVERIFY(m_window->chooser()->isVisible());
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestChooser::useOfDeletedBird()
{
    open();
    showChooser();
    // Deleted after the list was loaded, so the entry can still be chosen although its bird is
    // gone.
    m_folder->exec(QStringLiteral("DELETE FROM RegionData WHERE Bird_ID = 9"));
    list()->setCurrentRow(8);
    click(QStringLiteral("cmdOK"));
    // A bird no longer in the database is no match: nothing written, still open.
    QCOMPARE(birdOfSighting12(), 5);
    QVERIFY(m_window->chooser()->isVisible());
}

void TestChooser::useKeepsRememberedValues()
{
    open();
    showChooser();
    list()->setCurrentRow(0);
    click(QStringLiteral("cmdOK"));
    QCOMPARE(birdOfSighting12(), 1);
    QVERIFY(!appState().birdUpdating);
    // The chooser's write did not count as leaving the sighting.
    auto* site = m_window->findChild<QComboBox*>(QStringLiteral("cmbSite"));
    site->setFocus();
    // Alt+F10 in the site box would bring back a remembered value. The box stays empty, as none
    // was remembered during Use.
    QTest::keyClick(site, Qt::Key_F10, Qt::AltModifier);
    QCOMPARE(site->currentText(), QString());
}

void TestChooser::failedWrite()
{
    open();
    showChooser();
    // The trigger makes any update of Sightings fail, and ABORT undoes what the statement had
    // begun.
    m_folder->exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON Sightings BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    list()->setCurrentRow(0);
    click(QStringLiteral("cmdOK"));
    QCOMPARE(m_prompter->prompts.size(), 1);
    QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
    // Only the form of the message is checked: a leading blank and " - " between its parts, as in
    // " 3021 - No current record."
    QVERIFY(m_prompter->prompts.first().text.startsWith(QLatin1Char(' ')));
    QVERIFY(m_prompter->prompts.first().text.contains(QStringLiteral(" - ")));
    // The flag has to be cleared on the failing path too, not only after a successful write.
    QVERIFY(!appState().birdUpdating);
    QVERIFY(m_window->chooser()->isVisible());
    QCOMPARE(birdOfSighting12(), 5);
    // Nothing half-done is left behind: the next Use writes.
    m_folder->exec(QStringLiteral("DROP TRIGGER refuse"));
    // Pressed again without choosing a row: the entry selected before the failure is still
    // selected.
    click(QStringLiteral("cmdOK"));
    QCOMPARE(birdOfSighting12(), 1);
    QCOMPARE(m_prompter->prompts.size(), 1);
}

void TestChooser::useWithoutCurrentSighting()
{
    open();
    showChooser();
    // The sighting was deleted meanwhile and no other row became current.
    m_window->view().recordSet().deleteCurrent();
    list()->setCurrentRow(0);
    click(QStringLiteral("cmdOK"));
    QCOMPARE(m_prompter->texts(), QStringList({" 3021 - No current record."}));
    QVERIFY(!appState().birdUpdating);
    QVERIFY(m_window->chooser()->isVisible());
    // Bird 1 has one sighting in the test data. A second would mean that Use had written to some
    // other row.
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Bird_ID = 1")), 1);
}

void TestChooser::keys()
{
    open();
    showChooser();
    // Enter in the search box presses Use, the default button.
    searchFor(QStringLiteral("eagle"));
    part<QLineEdit>(QStringLiteral("txtName"))->setFocus();
    QTest::keyClick(part<QLineEdit>(QStringLiteral("txtName")), Qt::Key_Return);
    QCOMPARE(birdOfSighting12(), 4);
    QVERIFY(!m_window->chooser()->isVisible());
    // Esc presses Cancel.
    showChooser();
    searchFor(QStringLiteral("kiwi"));
    // Kiwi is selected by now, but leaving with Esc must keep bird 4 from the Use before.
    QTest::keyClick(part<QLineEdit>(QStringLiteral("txtName")), Qt::Key_Escape);
    QVERIFY(!m_window->chooser()->isVisible());
    QCOMPARE(birdOfSighting12(), 4);
}

void TestChooser::enterFindsATypedWordFirst_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// Enter has two meanings, depending on whether the word in the box was already looked for. The
// test walks through typed, found and used, then a word without a match, then another word, and
// reads the database after each Enter.
void TestChooser::enterFindsATypedWordFirst()
{
    QFETCH(int, key);
    open();
    showChooser();
    auto* name = part<QLineEdit>(QStringLiteral("txtName"));
    name->setFocus();
    // A word typed and not yet looked for: Enter looks for it and writes nothing.
    QTest::keyClicks(name, QStringLiteral("robin"));
    QTest::keyClick(name, Qt::Key(key));
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("American Robin"));
    QVERIFY(m_window->chooser()->isVisible());
    QCOMPARE(birdOfSighting12(), 5);
    // The word found: Enter uses the bird found.
    QTest::keyClick(name, Qt::Key(key));
    QCOMPARE(birdOfSighting12(), 9);
    QVERIFY(!m_window->chooser()->isVisible());

    // A word with no match says so and still writes nothing; another word is looked for.
    showChooser();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("dodo"));
    QTest::keyClick(name, Qt::Key(key));
    QCOMPARE(m_prompter->texts(), QStringList({"Finished searching checklist."}));
    QCOMPARE(birdOfSighting12(), 9);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("kiwi"));
    QTest::keyClick(name, Qt::Key(key));
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("North Island Brown Kiwi"));
    // Kiwi is found but not yet used; it would take one more Enter to write it.
    QCOMPARE(birdOfSighting12(), 9);
}

void TestChooser::mdiChild()
{
    QMdiArea area;
    area.resize(1000, 700);
    // Handed to the area's sub-window, which then owns it, so the test does not delete it.
    auto* sight = new FrmSight;
    QMdiSubWindow* sightWindow = area.addSubWindow(sight);
    area.show();
    sightWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Both windows have a fixed border without a maximise button.
    QVERIFY(!(sightWindow->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(sightWindow->size(), sightWindow->sizeHint());
    QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_5")), Qt::LeftButton);
    FrmFind* chooser = sight->chooser();
    QVERIFY(chooser);
    // Inside an MDI area the chooser sits in a sub-window of its own, which is its parent. The
    // cast gives null if it was opened as a separate window.
    auto* chooserWindow = qobject_cast<QMdiSubWindow*>(chooser->parentWidget());
    QVERIFY(chooserWindow);
    QCOMPARE(chooserWindow->mdiArea(), &area);
    QVERIFY(chooserWindow->isVisible());
    QCOMPARE(area.activeSubWindow(), chooserWindow);
    QVERIFY(!(chooserWindow->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(chooser->size(), chooser->minimumSize());
    QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QVERIFY(!chooserWindow->isVisible());
    // Closing its window only hides it; it comes back loaded.
    QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_5")), Qt::LeftButton);
    QVERIFY(chooserWindow->isVisible());
    chooserWindow->close();
    QVERIFY(!chooser->isVisible());
    QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_5")), Qt::LeftButton);
    // Closing the frame keeps the chooser object, so the next opening shows the same one again.
    QCOMPARE(sight->chooser(), chooser);
    QVERIFY(chooser->isVisible());
    // Closing the sight window takes the chooser along.
    sightWindow->close();
    QVERIFY(!appState().sightingFormOpen);
    // The flag is cleared at once, but the sub-windows leave the area only when the event loop
    // runs, so this check keeps trying for a while.
    QTRY_VERIFY(area.subWindowList().isEmpty());
}

// The first column is the button that hides the chooser, empty for closing its frame. The second
// is the field that had the keyboard before, empty when the test sets none; then txtDate is
// expected to have it.
void TestChooser::keyboardReturns_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("field");
    QTest::newRow("Use") << QStringLiteral("cmdOK") << QStringLiteral("txtNote");
    QTest::newRow("Cancel") << QStringLiteral("cmdCancel") << QStringLiteral("cmbSite");
    QTest::newRow("frame closed") << QString() << QString();
}

// Hiding the chooser gives the keyboard back to the sighting window's field.
void TestChooser::keyboardReturns()
{
    QFETCH(QString, leave);
    QFETCH(QString, field);
    QMdiArea area;
    area.resize(1000, 700);
    auto* sight = new FrmSight;
    QMdiSubWindow* sightWindow = area.addSubWindow(sight);
    sightWindow->show();
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    if (!field.isEmpty()) {
        sight->findChild<QWidget*>(field)->setFocus();
        // The field must really hold the keyboard before the chooser opens, or there would be
        // nothing to return to.
        QTRY_VERIFY(sight->findChild<QWidget*>(field)->hasFocus());
    }
    QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_5")), Qt::LeftButton);
    auto* chooserWindow = qobject_cast<QMdiSubWindow*>(sight->chooser()->parentWidget());
    QCOMPARE(area.activeSubWindow(), chooserWindow);
    if (leave.isEmpty())
        chooserWindow->close();
    else
        QTest::mouseClick(sight->chooser()->findChild<QPushButton*>(leave), Qt::LeftButton);
    QVERIFY(!chooserWindow->isVisible());
    // Activation and focus may change only after some events have been handled, so both are waited
    // for instead of read once.
    QTRY_COMPARE(area.activeSubWindow(), sightWindow);
    QWidget* expected = sight->findChild<QWidget*>(field.isEmpty() ? QStringLiteral("txtDate") : field);
    QTRY_VERIFY(expected->hasFocus());
}

// Makes a QApplication, which the windows in these tests need.
QTEST_MAIN(TestChooser)
#include "tst_chooser.moc"

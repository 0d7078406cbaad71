// The sighting window itself: opening, pick lists, record counter, ditto key, date check,
// entry limits and the right-click menu, driven through its controls.
#include "common/appstate.h"
#include "common/childmnemonics.h"
#include "common/datanavigator.h"
#include "data/datetext.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Keeps the order of the box, which the pick list tests compare along with the texts.
QStringList entries(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// Object names of the seven entry fields, for checks that go over the whole form. This is not the
// Tab order, in which the note comes before the country.
const QStringList kFieldNames{QStringLiteral("txtDate"), QStringLiteral("cmbType"),
                              QStringLiteral("cmbSite"), QStringLiteral("cmbCounty"),
                              QStringLiteral("cmbState"), QStringLiteral("cmbCountry"),
                              QStringLiteral("txtNote")};

}  // namespace

// init() sets up just the prompter; each test makes its folder and window itself. Most call
// open(); those that must change the database first build both by hand, because the window fills
// its lists while it is being constructed. Controls are found by object name, stored values are
// read through m_folder, and messages through m_prompter.
class TestFrmSight : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensEmpty();
    void opensOnLatestSighting();
    void loadStopsAtAFailure();
    void closingWritesEditsAndClearsFlag();
    void pickLists();
    void refilledPickListKeepsFieldText();
    void pickListsSortAccentsWithTheirLetter();
    void captionsTakeTheFocusToTheirFields();
    void counterFollowsMoves();
    void ditto_data();
    void ditto();
    void dittoBeforeAnySightingWasLeft();
    void listChoiceIsUndone_data();
    void listChoiceIsUndone();
    void dateCheck_data();
    void dateCheck();
    void badDateAndAFailedWriteSayItOnce_data();
    void badDateAndAFailedWriteSayItOnce();
    void noteTakesThirtyCharacters();
    void longValuesShowTheirBeginning();
    void typingInMidTextStaysThere_data();
    void typingInMidTextStaysThere();
    void entrySelectionAndRestoreFields();
    void rightClickShowsItemsMenu();
    void rightClickWithBadDate_data();
    void rightClickWithBadDate();
    void keyboardStartsInDate();
    void keyboardMovesThroughSightings_data();
    void keyboardMovesThroughSightings();
    void itemsMenuByKeyboard_data();
    void itemsMenuByKeyboard();

private:
    void open(TestAppFolder::Data data = TestAppFolder::Data::Fixture);
    // Returns null when no child has both the name and the type. typingInMidTextStaysThere() uses
    // this to tell a pick list from a text box.
    template <typename T>
    T* child(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    // For steps that are the same for pick lists and text boxes, such as focus, keys and the
    // enabled state.
    QWidget* field(const QString& name) const { return child<QWidget>(name); }
    QString fieldText(const QString& name) const;
    // The navigation bar's caption, for example "Record  13 of 13", with two spaces after the
    // first word.
    QString counter() const { return child<DataNavigator>(QStringLiteral("Data1"))->caption(); }

    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<FrmSight> m_window;
};

// The prompter must exist before a window does: constructing FrmSight can already report a
// failure, as loadStopsAtAFailure() shows.
void TestFrmSight::init()
{
    m_prompter = std::make_unique<RecordingPrompter>();
}

// The window goes first, while its database and the prompter are still there. Pointers that a test
// left empty are simply skipped by reset().
void TestFrmSight::cleanup()
{
    m_window.reset();
    m_folder.reset();
    m_prompter.reset();
}

// Makes the window active and waits for it, because the tests that follow set the focus and press
// keys, and focus is only given in an active window.
void TestFrmSight::open(TestAppFolder::Data data)
{
    m_folder = std::make_unique<TestAppFolder>(data);
    m_window = std::make_unique<FrmSight>();
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Pick lists are tried first, and whatever is not one is taken for a text box. The name must
// therefore belong to an existing field of one of the two kinds.
QString TestFrmSight::fieldText(const QString& name) const
{
    if (auto* combo = qobject_cast<QComboBox*>(field(name)))
        return combo->currentText();
    return qobject_cast<QLineEdit*>(field(name))->text();
}

// Without sightings there is nothing to edit, so the fields are off, and of the seven buttons just
// Add, cmdBtns_0, can be pressed. An empty table is no error and gives no message.
void TestFrmSight::opensEmpty()
{
    open(TestAppFolder::Data::Empty);
    QVERIFY(appState().sightingFormOpen);
    for (const QString& name : kFieldNames)
        QVERIFY2(!field(name)->isEnabled(), qPrintable(name));
    QVERIFY(child<QPushButton>(QStringLiteral("cmdBtns_0"))->isEnabled());
    for (int i = 1; i <= 6; ++i)
        QVERIFY(!child<QPushButton>(QStringLiteral("cmdBtns_%1").arg(i))->isEnabled());
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFrmSight::opensOnLatestSighting()
{
    open();
    QCOMPARE(m_window->objectName(), QStringLiteral("frmSight"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Sighting Entry Form"));
    QVERIFY(appState().sightingFormOpen);
    // The view runs by date and the window opens on its last row, so the newest sighting comes up
    // as number 13 of 13.
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QStringLiteral("Killdeer"));
    // The expected text is made with formatDate(), the same helper for the application's date
    // texts, so this test does not fix the format itself.
    QCOMPARE(fieldText(QStringLiteral("txtDate")), formatDate(QDate(2001, 7, 4)));
    QCOMPARE(fieldText(QStringLiteral("cmbSite")), QStringLiteral("Point Pelee"));
    QCOMPARE(fieldText(QStringLiteral("cmbCounty")), QStringLiteral("Essex"));
    QCOMPARE(fieldText(QStringLiteral("cmbState")), QStringLiteral("Ontario"));
    QCOMPARE(fieldText(QStringLiteral("cmbCountry")), QStringLiteral("Canada"));
    for (const QString& name : kFieldNames)
        QVERIFY2(field(name)->isEnabled(), qPrintable(name));
    for (int i = 0; i <= 6; ++i)
        QVERIFY(child<QPushButton>(QStringLiteral("cmdBtns_%1").arg(i))->isEnabled());
    // The chooser is loaded only when first needed.
    QVERIFY(!m_window->chooser());
}

void TestFrmSight::loadStopsAtAFailure()
{
    m_folder = std::make_unique<TestAppFolder>();
    // The table is dropped before the window is constructed, so the filling of the county list
    // fails halfway through the load.
    m_folder->exec(QStringLiteral("DROP TABLE Counties"));
    m_window = std::make_unique<FrmSight>();
    // The window has not been shown, so the message comes from the constructor. There is just one:
    // the steps after the failure are not tried, and so cannot fail in turn.
    QCOMPARE(m_prompter->prompts.size(), 1);
    QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
    QVERIFY(m_prompter->prompts.first().text.startsWith(QLatin1Char(' ')));
    // Sites and states were filled before the failure; the view was not opened.
    QCOMPARE(child<QComboBox>(QStringLiteral("cmbSite"))->count(), 4);
    QCOMPARE(child<QComboBox>(QStringLiteral("cmbState"))->count(), 4);
    // Countries come after counties in the load, so their list is still empty.
    QCOMPARE(child<QComboBox>(QStringLiteral("cmbCountry"))->count(), 0);
    QVERIFY(!m_window->view().hasRecordSet());
    // The flag is set even though the load broke off, for the window does exist.
    QVERIFY(appState().sightingFormOpen);
}

void TestFrmSight::closingWritesEditsAndClearsFlag()
{
    open();
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("heard only"));
    // No button is pressed before this: closing alone writes the typed note.
    QVERIFY(m_window->close());
    QVERIFY(!appState().sightingFormOpen);
    // Asks the database, not the view, so an edit that was merely kept in memory would not pass.
    // The sighting shown as number 13 has the ID 12, because the counter gives the place in date
    // order and not the ID.
    QCOMPARE(m_folder->scalar(QStringLiteral("SELECT Note FROM Sightings WHERE Sighting_ID = 12")).toString(),
             QStringLiteral("heard only"));
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFrmSight::pickLists()
{
    open();
    // The types have an order of their own, while sites, states and countries are sorted by name.
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbType"))),
             QStringList({"Adult", "Male", "Female", "Immature"}));
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbSite"))),
             QStringList({"Miranda", "O'Hare Woods", "Point Pelee", "Prospect Park"}));
    // Counties keep the table's order.
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbCounty"))),
             QStringList({"Kings", "Essex", "Cook"}));
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbState"))),
             QStringList({"Hawke's Bay", "Illinois", "New York", "Ontario"}));
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbCountry"))),
             QStringList({"Canada", QStringLiteral("Côte d'Ivoire"), "New Zealand", "Peru", "USA"}));
}

void TestFrmSight::pickListsSortAccentsWithTheirLetter()
{
    m_folder = std::make_unique<TestAppFolder>();
    // The new countries are added out of order and before the window is constructed, which is when
    // the lists are read.
    for (const char* country : {"Türkiye", "Réunion", "Åland Islands", "zambia"})
        m_folder->exec(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES (?1, 'XXX')"),
                       {QString::fromUtf8(country)});
    // Two apostrophes inside an SQL text stand for one, so the stored name is "Île d'Oléron".
    m_folder->exec(QStringLiteral("INSERT INTO Sites (Site) VALUES ('Île d''Oléron')"));
    m_window = std::make_unique<FrmSight>();
    // By character code "Åland Islands" would come after "zambia", since Å lies beyond z. Here it
    // stands with the letter A, "Côte d'Ivoire" stays between Canada and New Zealand, and the
    // lower-case "zambia" still ends the list.
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbCountry"))),
             QStringList({QStringLiteral("Åland Islands"), "Canada", QStringLiteral("Côte d'Ivoire"), "New Zealand",
                          "Peru", QStringLiteral("Réunion"), QStringLiteral("Türkiye"), "USA", "zambia"}));
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbSite"))),
             QStringList({QStringLiteral("Île d'Oléron"), "Miranda", "O'Hare Woods", "Point Pelee", "Prospect Park"}));
}

void TestFrmSight::captionsTakeTheFocusToTheirFields()
{
    m_folder = std::make_unique<TestAppFolder>();
    ChildMnemonics mnemonics;
    // Installed on the application, the filter sees an Alt key before the focused widget and the
    // menu bar do. That is how the sighting window's captions can win over the menus of the main
    // window around it.
    qApp->installEventFilter(&mnemonics);
    QMainWindow main;
    QMenu* entries = main.menuBar()->addMenu(QStringLiteral("&Entries"));
    entries->addAction(QStringLiteral("&Sightings"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    // Belongs to the sub window it is put into, not to m_window, and goes away with the main
    // window.
    auto* sight = new FrmSight;
    area->addSubWindow(sight)->show();
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    // No two controls of the window share an access key.
    QStringList keys;
    // QAbstractButton takes in the push buttons and the tool buttons of the navigation bar. A text
    // without an ampersand has an empty mnemonic and is left out.
    for (const QAbstractButton* b : sight->findChildren<QAbstractButton*>())
        if (const QKeySequence key = QKeySequence::mnemonic(b->text()); !key.isEmpty())
            keys << key.toString();
    for (const QLabel* l : sight->findChildren<QLabel*>())
        if (const QKeySequence key = QKeySequence::mnemonic(l->text()); !key.isEmpty())
            keys << key.toString();
    // A set drops repeated keys, so the sizes are equal only if no key was listed twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

    const struct { Qt::Key key; const char* field; } presses[] = {
        {Qt::Key_T, "txtDate"}, {Qt::Key_Y, "cmbType"}, {Qt::Key_S, "cmbSite"}, {Qt::Key_C, "cmbCounty"},
        {Qt::Key_V, "cmbState"}, {Qt::Key_N, "txtNote"}, {Qt::Key_O, "cmbCountry"}};
    for (const auto& press : presses) {
        // Each key is sent to the control that the previous one focused, so both text boxes and
        // pick lists must let the Alt key through.
        QTest::keyClick(QApplication::focusWidget(), press.key, Qt::AltModifier);
        QWidget* field = sight->findChild<QWidget*>(QString::fromLatin1(press.field));
        QVERIFY2(field->hasFocus(), press.field);
    }
    // The captions' text is the window's: the access key only underlines a letter.
    QCOMPARE(sight->findChild<QLabel*>(QStringLiteral("lblDate"))->text().remove(QLatin1Char('&')),
             QStringLiteral("Date (mm/dd/yy)"));
    // The glyph-only button has a name a screen reader can say.
    QCOMPARE(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_5"))->accessibleName(),
             QStringLiteral("Choose the bird"));
    // The menu bar keeps the keys no control claims.
    QSignalSpy shown(entries, &QMenu::aboutToShow);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QCOMPARE(shown.count(), 1);
    // An open popup menu takes the keyboard and mouse for itself, so it is closed before the
    // window is.
    entries->close();
    // The filter is a local object, so it is taken off the application before this test ends.
    qApp->removeEventFilter(&mnemonics);
    QVERIFY(sight->close());
}

void TestFrmSight::refilledPickListKeepsFieldText()
{
    open();
    m_window->clearPickList(PickList::Site);
    for (const char* site : {"Zion", "arches", "Bryce"})
        m_window->addPickListEntry(PickList::Site, QLatin1String(site));
    m_window->clearPickList(PickList::County);
    for (const char* county : {"Zeta", "Alpha"})
        m_window->addPickListEntry(PickList::County, QLatin1String(county));
    // The entries come back sorted without regard to case: "arches" stands before "Bryce", though
    // a lower-case a has a higher code than any capital. Counties stay in the order in which they
    // were added.
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbSite"))), QStringList({"arches", "Bryce", "Zion"}));
    QCOMPARE(entries(child<QComboBox>(QStringLiteral("cmbCounty"))), QStringList({"Zeta", "Alpha"}));
    // The shown sighting is not changed by the refill.
    QCOMPARE(fieldText(QStringLiteral("cmbSite")), QStringLiteral("Point Pelee"));
    QCOMPARE(fieldText(QStringLiteral("cmbCounty")), QStringLiteral("Essex"));
    // Refilling a list must not count as an edit by the user, or a sighting nobody touched would
    // be taken as changed.
    QVERIFY(!m_window->view().fieldsChanged());
}

void TestFrmSight::counterFollowsMoves()
{
    open();
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navFirst")), Qt::LeftButton);
    QCOMPARE(counter(), QStringLiteral("Record  1 of 13"));
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navNext")), Qt::LeftButton);
    QCOMPARE(counter(), QStringLiteral("Record  2 of 13"));
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navLast")), Qt::LeftButton);
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
}

void TestFrmSight::ditto_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The expected texts are those of the newest sighting, which ditto() leaves before it recalls
    // them. Its type and note are typed by the test first.
    QTest::newRow("date") << "txtDate" << formatDate(QDate(2001, 7, 4));
    QTest::newRow("type") << "cmbType" << "Male";
    QTest::newRow("site") << "cmbSite" << "Point Pelee";
    QTest::newRow("county") << "cmbCounty" << "Essex";
    QTest::newRow("state") << "cmbState" << "Ontario";
    QTest::newRow("country") << "cmbCountry" << "Canada";
    QTest::newRow("note") << "txtNote" << "calling";
}

// Moving to another sighting makes the window remember the texts of the one left. The test types
// into number 13, steps back to number 12 and presses Alt+F10 in one field, which must then show
// what number 13 showed there.
void TestFrmSight::ditto()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    open();
    // Type and note are typed and not saved: the remembered texts are those shown.
    auto* type = child<QComboBox>(QStringLiteral("cmbType"));
    type->setFocus();
    QTest::keyClicks(type, QStringLiteral("Male"));
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("calling"));
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navPrevious")), Qt::LeftButton);
    QCOMPARE(counter(), QStringLiteral("Record  12 of 13"));
    // If number 12 had the same text already, the recall below would prove nothing.
    QVERIFY(fieldText(name) != expected);
    const QString before = fieldText(name);

    field(name)->setFocus();
    QTest::keyClick(field(name), Qt::Key_F10, Qt::AltModifier);
    QCOMPARE(fieldText(name), expected);
    // A recalled text is an unsaved edit like a typed one.
    QVERIFY(m_window->view().fieldsChanged());
    // Other keys with F10 are left alone.
    QTest::keyClick(field(name), Qt::Key_F10, Qt::ControlModifier);
    QCOMPARE(fieldText(name), expected);
    // Ctrl+Z takes a recall pressed by mistake back, as it takes back typing.
    QTest::keyClick(field(name), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fieldText(name), before);
}

void TestFrmSight::listChoiceIsUndone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");   // 0: the mouse wheel
    // Each row moves in a direction where there is another entry. Point Pelee has Prospect Park
    // below it, Essex has Kings above it, and Canada is the first country, so the wheel turns
    // down.
    QTest::newRow("site, Down") << "cmbSite" << int(Qt::Key_Down);
    QTest::newRow("county, Up") << "cmbCounty" << int(Qt::Key_Up);
    QTest::newRow("country, wheel") << "cmbCountry" << 0;
    QTest::newRow("type, Down") << "cmbType" << int(Qt::Key_Down);
}

// An arrow key or the wheel over a pick list chooses another entry; Ctrl+Z takes the
// choice back, as it takes back typing, and the edit can be written as any other.
void TestFrmSight::listChoiceIsUndone()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    open();
    auto* combo = child<QComboBox>(name);
    combo->setFocus();
    // The pick lists are editable, so the keyboard works in the line edit inside them. Waiting for
    // that one makes sure that the undo keys below have a target.
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    const QString before = combo->currentText();
    if (key) {
        QTest::keyClick(combo, Qt::Key(key));
    } else {
        // One notch of the wheel towards the user: Qt counts 120 units for a notch, and a negative
        // value moves down the list. The event is built by hand and sent straight to the box.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
    }
    const QString chosen = combo->currentText();
    // Guards the rest of the test: if the choice did not change, taking it back would look like a
    // success.
    QVERIFY2(chosen != before, qPrintable(chosen));
    QVERIFY(m_window->view().fieldsChanged());

    QTest::keyClick(combo->lineEdit(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(combo->currentText(), before);
    // Ctrl+Shift+Z is redo. It shows that the undo stepped back through the history instead of
    // just putting the old text in.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(combo->currentText(), chosen);
    QVERIFY(m_prompter->prompts.isEmpty());
}

// In a fresh window no sighting has been left, so the remembered texts are empty, and recalling
// one clears the field. The site, for example, goes from "Point Pelee" to nothing. This also shows
// that Shift held along with Alt still recalls.
void TestFrmSight::dittoBeforeAnySightingWasLeft()
{
    open();
    for (const QString& name : kFieldNames) {
        field(name)->setFocus();
        QTest::keyClick(field(name), Qt::Key_F10, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(fieldText(name), QString());
    }
}

void TestFrmSight::dateCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << "" << true;
    // Blanks alone count as no date, the same as an empty box.
    QTest::newRow("blanks") << "   " << true;
    QTest::newRow("impossible day") << "13/45/2001" << true;
    QTest::newRow("words") << "yesterday" << true;
    QTest::newRow("month/day/year") << "07/05/2001" << false;
    // Neither leading zeros nor a four-digit year is required.
    QTest::newRow("two-digit year") << "7/5/01" << false;
}

void TestFrmSight::dateCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    open();
    auto* date = child<QLineEdit>(QStringLiteral("txtDate"));
    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    // With the old date selected, the first key replaces it. The empty case types no key at all,
    // so Delete has to remove the selection.
    date->selectAll();
    QTest::keyClicks(date, text);
    if (text.isEmpty())
        QTest::keyClick(date, Qt::Key_Delete);
    // Leaving the field is what sets off the check.
    QTest::keyClick(date, Qt::Key_Tab);
    // For a refused date this waits until a message has come. For an accepted one it holds at
    // once, before a late message could appear, so the pending events are run next and the list is
    // looked at again.
    QTRY_VERIFY(refused == !m_prompter->prompts.isEmpty());
    QCoreApplication::processEvents();
    if (refused) {
        QCOMPARE(m_prompter->prompts.size(), 1);
        const RecordingPrompter::Prompt& prompt = m_prompter->prompts.first();
        QCOMPARE(prompt.text, QStringLiteral("A date in the proper format must be entered."));
        QCOMPARE(prompt.title, QStringLiteral("Improper Date"));
        QCOMPARE(prompt.icon, PromptIcon::Information);
        QCOMPARE(prompt.buttons, PromptButtons::Ok);
        // The user is sent back to the date box, and the focus may return a little later than the
        // message, hence the wait.
        QTRY_VERIFY(date->hasFocus());
    } else {
        QVERIFY(m_prompter->prompts.isEmpty());
        QVERIFY(!date->hasFocus());
    }
}

void TestFrmSight::badDateAndAFailedWriteSayItOnce_data()
{
    QTest::addColumn<QString>("button");   // empty: the window is closed
    QTest::newRow("Update") << "cmdBtns_6";
    QTest::newRow("Add") << "cmdBtns_0";
    QTest::newRow("Filter") << "cmdBtns_2";
    QTest::newRow("closing") << "";
}

// A bad date left for a button whose write then fails on it: one message, not the field's
// check stacked on the failure, and the keyboard back in the date box.
void TestFrmSight::badDateAndAFailedWriteSayItOnce()
{
    QFETCH(QString, button);
    open();
    const QString sightings = QStringLiteral("SELECT COUNT(*) FROM Sightings");
    // Counted before the attempt, to show at the end that no sighting was added, which matters
    // most for Add.
    const int before = m_folder->count(sightings);
    auto* date = child<QLineEdit>(QStringLiteral("txtDate"));
    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("13/45/26"));
    if (button.isEmpty()) {
        // The frame's close box takes the focus from the field, then closes.
        m_window->setFocus(Qt::MouseFocusReason);
        // close() returns false because the window refuses to go while the date cannot be written.
        QVERIFY(!m_window->close());
    } else {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    // Gives a second message that is put off until later the time to appear, so that the count
    // below really means one.
    QTest::qWait(50);
    QCOMPARE(m_prompter->prompts.size(), 1);
    // The one message is that of the failed write, which starts with a blank and a number, and not
    // the "Improper Date" text of the field's own check.
    QVERIFY2(m_prompter->texts().constFirst().startsWith(QStringLiteral(" 3464 - ")),
             qPrintable(m_prompter->texts().constFirst()));
    QTRY_VERIFY(date->hasFocus());
    // The bad text stays in the box for the user to mend, instead of being replaced by the stored
    // date.
    QCOMPARE(date->text(), QStringLiteral("13/45/26"));
    QCOMPARE(m_folder->count(sightings), before);
}

void TestFrmSight::noteTakesThirtyCharacters()
{
    open();
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    note->selectAll();
    QTest::keyClicks(note, QStringLiteral("a note of far more than thirty characters"));
    // Counting blanks, "a note of far more than thirty" has exactly 30 characters, so the box
    // stopped taking keys right after that word.
    QCOMPARE(note->text(), QStringLiteral("a note of far more than thirty"));
}

// An imported site such as "Gunderbooka ( -30.50057, 145.718155 )" is wider than its field:
// the field shows where the name starts, not its last characters.
void TestFrmSight::longValuesShowTheirBeginning()
{
    m_folder = std::make_unique<TestAppFolder>();
    // There is no WHERE, so the sighting reached later by the move has the long site as well.
    m_folder->exec(QStringLiteral("UPDATE Sightings SET Site = 'Gunderbooka Station track near the old woolshed ( -30.50057, "
                                  "145.718155 )', Note = 'seen well from the hide at dusk'"));
    const QString longName = QStringLiteral("Killdeer of the Pacific coast, the far northern breeding population");
    // Renames the bird of the newest sighting, the one the window opens on.
    m_folder->exec(QStringLiteral("UPDATE RegionData SET Name = ? WHERE Bird_ID = 5"), {longName});
    m_window = std::make_unique<FrmSight>();
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* site = child<QComboBox>(QStringLiteral("cmbSite"))->lineEdit();
    QVERIFY(site->text().startsWith(QStringLiteral("Gunderbooka")));
    // A line edit scrolls to keep its cursor in sight. With the cursor at 0 the start of a long
    // text shows; at the end of the text it would be the last characters.
    QCOMPARE(site->cursorPosition(), 0);
    QCOMPARE(child<QLineEdit>(QStringLiteral("txtNote"))->cursorPosition(), 0);
    // A bird's name wider than its label can still be read whole.
    auto* species = child<QLabel>(QStringLiteral("Label1_9"));
    QCOMPARE(species->text(), longName);
    // The tool tip carries the full name just when the label is too narrow for it; the shorter
    // "Great Blue Heron" below has none.
    QCOMPARE(species->toolTip(), longName);
    // And after a move to another sighting.
    QLineEdit* date = child<QLineEdit>(QStringLiteral("txtDate"));
    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    // Ctrl+PageUp goes to the previous sighting without taking the focus out of the date box.
    QTest::keyClick(date, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(counter(), QStringLiteral("Record  12 of 13"));
    QCOMPARE(site->cursorPosition(), 0);
    QCOMPARE(species->text(), QStringLiteral("Great Blue Heron"));
    QVERIFY(species->toolTip().isEmpty());
}

void TestFrmSight::typingInMidTextStaysThere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("column");
    QTest::newRow("text box") << "txtNote" << "Note";
    QTest::newRow("pick list") << "cmbSite" << "Site";
}

// A typo mended in the middle of a value: each key lands where the cursor is, and Ctrl+Z
// takes the typing back.
void TestFrmSight::typingInMidTextStaysThere()
{
    QFETCH(QString, name);
    QFETCH(QString, column);
    m_folder = std::make_unique<TestAppFolder>();
    // A column name cannot be bound as a parameter, so it is put into the statement. It comes from
    // the two rows above.
    m_folder->exec(QStringLiteral("UPDATE Sightings SET %1 = 'seen wel at dusk'").arg(column));
    m_window = std::make_unique<FrmSight>();
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Null for the note, which is no pick list. In that case the text box itself is used,
    // otherwise the line edit inside the list.
    auto* combo = child<QComboBox>(name);
    QLineEdit* edit = combo ? combo->lineEdit() : child<QLineEdit>(name);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Position 8 is right after "seen wel". Two keys are typed because a cursor that jumped away
    // after the first edit would put the second letter elsewhere: both must land there, giving
    // "welll" and position 10.
    edit->setCursorPosition(8);
    QTest::keyClicks(edit, QStringLiteral("ll"));
    QCOMPARE(edit->text(), QStringLiteral("seen welll at dusk"));
    QCOMPARE(edit->cursorPosition(), 10);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("seen well at dusk"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // Checks just that the undo changes the text, since how much typing one undo step takes back
    // is up to the line edit.
    QVERIFY(edit->text() != QStringLiteral("seen well at dusk"));
}

void TestFrmSight::entrySelectionAndRestoreFields()
{
    open();
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    // Four letters and three trailing blanks, to show how the selection treats blanks at the end.
    note->setText(QStringLiteral("pond   "));
    auto* state = child<QComboBox>(QStringLiteral("cmbState"));
    state->setFocus();
    QTRY_VERIFY(state->hasFocus());
    // Goes from the state to the note in Tab order, so the note is entered by keyboard as a user
    // would do it.
    QTest::keyClick(state, Qt::Key_Tab);
    QTRY_VERIFY(note->hasFocus());
    // The selection ends one place after the last letter: of the seven characters "pond" and one
    // blank are selected, five in all.
    QCOMPARE(note->selectedText(), QStringLiteral("pond "));
    QVERIFY(m_window->view().fieldsChanged());
    // Puts the stored values back. The note of this sighting is empty in the database, and
    // afterwards nothing counts as changed.
    m_window->restoreFields();
    QCOMPARE(note->text(), QString());
    QVERIFY(!m_window->view().fieldsChanged());
}

void TestFrmSight::rightClickShowsItemsMenu()
{
    open();
    QMenu items(QStringLiteral("Items"));
    items.addAction(QStringLiteral("&Restore Fields"));
    // Without a menu a right click does nothing.
    QTest::mouseClick(child<QWidget>(QStringLiteral("Frame1")), Qt::RightButton, {}, QPoint(5, 5));
    m_window->setItemsMenu(&items);
    QTest::mouseClick(child<QWidget>(QStringLiteral("Frame1")), Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(items.isVisible());
    // Closed after each check, so that the next wait for a visible menu cannot be met by the last
    // one.
    items.close();
    // The free area below the frame, beside the buttons.
    const QPoint free(m_window->width() - 2, m_window->height() - 2);
    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, free);
    QTRY_VERIFY(items.isVisible());
    items.close();
    // A left click shows nothing.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, free);
    QVERIFY(!items.isVisible());
    // A button, a pick list's arrow and the navigation bar are no free area.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("cmdBtns_0")), Qt::RightButton);
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navPrevious")), Qt::RightButton);
    auto* site = child<QComboBox>(QStringLiteral("cmbSite"));
    // Aims at the arrow, four pixels from the right edge, and not at the edit box, which is a
    // separate widget. The three clicks share one wait, since none of them may open the menu.
    QTest::mouseClick(site, Qt::RightButton, {}, QPoint(site->width() - 4, site->height() / 2));
    QTest::qWait(50);
    QVERIFY(!items.isVisible());
    // A disabled control leaves the click to the window.
    auto* type = child<QComboBox>(QStringLiteral("cmbType"));
    type->setEnabled(false);
    QTest::mouseClick(type, Qt::RightButton, {}, QPoint(type->width() - 4, type->height() / 2));
    QTRY_VERIFY(items.isVisible());
    items.close();
}

void TestFrmSight::rightClickWithBadDate_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("Frame1") << QStringLiteral("Frame1");
    // An empty name stands for the window itself, clicked near its lower right corner.
    QTest::newRow("free area") << QString();
}

// Inside the main window's area, where the MDI frame takes the focus on a click.
void TestFrmSight::rightClickWithBadDate()
{
    QFETCH(QString, target);
    m_folder = std::make_unique<TestAppFolder>();
    QMdiArea area;
    area.resize(1000, 700);
    // Handed over to the area, so m_window stays empty in this test and cleanup() has no window to
    // delete.
    auto* sight = new FrmSight;
    area.addSubWindow(sight)->show();
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    QMenu items(QStringLiteral("Items"));
    QAction* restore = items.addAction(QStringLiteral("&Restore Fields"));
    connect(restore, &QAction::triggered, sight, &FrmSight::restoreFields);
    sight->setItemsMenu(&items);

    auto* date = sight->findChild<QLineEdit*>(QStringLiteral("txtDate"));
    // Read before typing, to compare with what Restore Fields brings back.
    const QString stored = date->text();
    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("no date"));
    QWidget* where = target.isEmpty() ? static_cast<QWidget*>(sight) : sight->findChild<QWidget*>(target);
    const QPoint point = target.isEmpty() ? QPoint(sight->width() - 2, sight->height() - 2) : QPoint(5, 5);
    QTest::mouseClick(where, Qt::RightButton, {}, point);
    QTRY_VERIFY(items.isVisible());
    // Lets a check that was put off run while the bad date is still in the box. Opening the menu
    // must not bring up the date message, as the user may be on the way to Restore Fields.
    QCoreApplication::processEvents();
    QCOMPARE(m_prompter->texts(), QStringList());
    // Triggers the action directly. Through the connection above it calls restoreFields(), which
    // replaces the bad text.
    restore->trigger();
    items.close();
    QCOMPARE(date->text(), stored);
    // With the menu closed the focus may move again. By now the date is the stored one, so still
    // nothing is said.
    QCoreApplication::processEvents();
    QCOMPARE(m_prompter->texts(), QStringList());
}

void TestFrmSight::keyboardStartsInDate()
{
    open();
    // The main window focuses the first control of the chain that takes Tab.
    QWidget* first = m_window->nextInFocusChain();
    // Skips controls that do not take Tab or are disabled, as the main window does when it looks
    // for the first field.
    while (!(first->focusPolicy() & Qt::TabFocus) || !first->isEnabled())
        first = first->nextInFocusChain();
    QCOMPARE(first->objectName(), QStringLiteral("txtDate"));
    first->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // A pick list's edit box stands for its list.
        if (auto* combo = qobject_cast<QComboBox*>(focused->parentWidget()))
            focused = combo;
        order.append(focused->objectName());
    }
    QCOMPARE(order, QStringList({"cmbType", "cmbSite", "cmbCounty", "cmbState", "txtNote", "cmbCountry",
                                 "cmdBtns_5", "cmdBtns_0", "cmdBtns_1"}));
    // The navigation bar comes after the buttons.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Data1"));
    // Enter in the date box presses Update, not "?".
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    // Pressing "?" would have loaded the chooser, so its absence shows that Enter did not go
    // there.
    QVERIFY(!m_window->chooser());
}

void TestFrmSight::keyboardMovesThroughSightings_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QStringList>("counters");
    // The window opens on number 13, so Ctrl+Home comes first and each later key has somewhere to
    // go: 1, 2, 13, 12. Keys and counters are paired by position and must be of equal length.
    const QList<QKeyCombination> ctrlKeys{Qt::CTRL | Qt::Key_Home, Qt::CTRL | Qt::Key_PageDown,
                                          Qt::CTRL | Qt::Key_End, Qt::CTRL | Qt::Key_PageUp};
    const QStringList ctrlCounters{"Record  1 of 13", "Record  2 of 13", "Record  13 of 13", "Record  12 of 13"};
    QTest::newRow("in the date box") << "txtDate" << ctrlKeys << ctrlCounters;
    QTest::newRow("in the note box") << "txtNote" << ctrlKeys << ctrlCounters;
    QTest::newRow("in a pick list") << "cmbSite" << ctrlKeys << ctrlCounters;
    QTest::newRow("on a button") << "cmdBtns_6" << ctrlKeys << ctrlCounters;
    // On the bar itself the keys work without Ctrl. Right, PageDown and Down each go one forward,
    // from 1 to 4; after End, the keys Left, PageUp and Up each go one back, from 13 to 10.
    QTest::newRow("on the bar") << "Data1"
                                << QList<QKeyCombination>{Qt::Key_Home, Qt::Key_Right, Qt::Key_PageDown,
                                                          Qt::Key_Down, Qt::Key_End, Qt::Key_Left, Qt::Key_PageUp,
                                                          Qt::Key_Up}
                                << QStringList{"Record  1 of 13", "Record  2 of 13", "Record  3 of 13",
                                               "Record  4 of 13", "Record  13 of 13", "Record  12 of 13",
                                               "Record  11 of 13", "Record  10 of 13"};
}

void TestFrmSight::keyboardMovesThroughSightings()
{
    QFETCH(QString, focus);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QStringList, counters);
    open();
    QWidget* target = field(focus);
    target->setFocus(Qt::TabFocusReason);
    // A pick list passes its focus on to the line edit inside it, so a focused descendant counts
    // as well.
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < keys.size(); ++i) {
        // Sent to whatever has the focus now and not to the target, so a move that lost the focus
        // would show in the next step.
        QTest::keyClick(QApplication::focusWidget(), keys[i].key(), keys[i].keyboardModifiers());
        QCOMPARE(counter(), counters[i]);
        // The keys move only: no field took them as an edit.
        QVERIFY(!m_window->view().fieldsChanged());
    }
    QVERIFY(m_prompter->prompts.isEmpty());

    // The buttons say their keys and what they do.
    const QStringList names{"navFirst", "navPrevious", "navNext", "navLast"};
    const QStringList shortcuts{"Ctrl+Home", "Ctrl+PgUp", "Ctrl+PgDown", "Ctrl+End"};
    const QStringList spoken{"First record", "Previous record", "Next record", "Last record"};
    for (int i = 0; i < names.size(); ++i) {
        auto* button = child<QToolButton>(names[i]);
        // Looks for the key's name within the tool tip, which may say more than that.
        QVERIFY2(button->toolTip().contains(shortcuts[i]), qPrintable(button->toolTip()));
        QCOMPARE(button->accessibleName(), spoken[i]);
    }
}

void TestFrmSight::itemsMenuByKeyboard_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeyCombination>("key");
    // Both usual keys for a context menu are covered, tried from a text box, a pick list and the
    // navigation bar, since each of these handles keys in its own way.
    QTest::newRow("Shift+F10 in the note") << "txtNote" << (Qt::SHIFT | Qt::Key_F10);
    QTest::newRow("Menu key in a pick list") << "cmbCountry" << QKeyCombination(Qt::Key_Menu);
    QTest::newRow("Menu key on the bar") << "Data1" << QKeyCombination(Qt::Key_Menu);
}

void TestFrmSight::itemsMenuByKeyboard()
{
    QFETCH(QString, focus);
    QFETCH(QKeyCombination, key);
    open();
    QMenu items(QStringLiteral("Items"));
    items.addAction(QStringLiteral("&Restore Fields"));
    m_window->setItemsMenu(&items);
    QWidget* target = field(focus);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    // Sent to the widget that has the focus, which for the pick list is its line edit. That has a
    // context menu of its own, yet the Items menu must be the one that opens.
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QTRY_VERIFY(items.isVisible());
    items.close();
    // The note was empty at the start and still is, so the key was not taken as typing.
    QCOMPARE(fieldText(QStringLiteral("txtNote")), QString());
}

// Starts a QApplication and runs the test slots of the class. The moc file is included after it
// because the class with Q_OBJECT is defined here and not in a header.
QTEST_MAIN(TestFrmSight)
#include "tst_frmsight.moc"

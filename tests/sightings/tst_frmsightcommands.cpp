// The sighting window's seven buttons, clicked as the user would, checked in the
// database, the recorded prompts and the captured report runs.
#include "common/appstate.h"
#include "common/datanavigator.h"
#include "data/datetext.h"
#include "data/statement.h"
#include "reportsink.h"
#include "sightings/filterdialog.h"
#include "sightings/frmfind.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Object names of the entry fields. The txt names are line edits and the cmb names combo boxes, so
// loops over this list ask child() for a plain QWidget and cast where they need the text.
const QStringList kFieldNames{QStringLiteral("txtDate"), QStringLiteral("cmbType"),
                              QStringLiteral("cmbSite"), QStringLiteral("cmbCounty"),
                              QStringLiteral("cmbState"), QStringLiteral("cmbCountry"),
                              QStringLiteral("txtNote")};

// The order of the columns is what the tests index into through row(): 0 is Bird_ID, 1 is Date, 7
// is Note, 8 is Mark. The trailing space lets row() append its WHERE clause. A column added here
// also needs the loop bound in row() and the full lists compared in the tests changed.
const QString kSightingColumns = QStringLiteral(
    "SELECT Bird_ID, Date, Type, Site, District, State, Country, Note, Mark FROM Sightings ");

}  // namespace

// Each test opens a FrmSight over its own TestAppFolder, drives it with real mouse and key events,
// then compares three things: the stored rows, the prompts recorded by m_prompter and what the
// widgets show. With the fixture data the table holds 14 sightings but the view shows 13. The
// window opens on the last of them, sighting 12, a Killdeer of 2001-07-04, so tests that edit at
// once are editing that row. A newly added sighting gets ID 15.
class TestFrmSightCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addThenUse();
    void addThenCancel();
    void addInEmptyView();
    void deleteRow_data();
    void deleteRow();
    void deleteOnlyRow();
    void duplicateCopiesShownFields();
    void duplicateInEmptyViewDoesNothing();
    void updateByEnter_data();
    void updateByEnter();
    void failedWriteKeepsWindowUsable();
    void report();
    void filterMatchingNothing();
    void filterCancelShowsAll();
    void filterRefusedByEngine();
    void requeryWritesPendingEdits_data();
    void requeryWritesPendingEdits();
    void failedMoveKeepsTheEdit();
    void failedWriteRefusesClose();
    void chosenBirdShowsInFilteredView_data();
    void chosenBirdShowsInFilteredView();
    void chooseButton();

private:
    void open(TestAppFolder::Data data = TestAppFolder::Data::Fixture);
    template <typename T>
    T* child(const QString& name) const
    {
        // findChild gives null when either the object name or the type does not fit, and the
        // callers use the result directly. An object renamed in the window must be renamed here
        // too.
        return m_window->findChild<T*>(name);
    }
    // As the tests use them: 0 adds, 1 deletes, 2 filters, 3 reports, 4 duplicates and 5 opens the
    // bird chooser. Button 6 is only checked for being enabled or not.
    QPushButton* button(int index) const { return child<QPushButton>(QStringLiteral("cmdBtns_%1").arg(index)); }
    void click(int index) const { QTest::mouseClick(button(index), Qt::LeftButton); }
    QString counter() const { return child<DataNavigator>(QStringLiteral("Data1"))->caption(); }
    QStringList row(int sightingId) const;
    // The highest ID stands for the row just added, so this is read right after the click that
    // adds it.
    int newestSighting() const { return m_folder->count(QStringLiteral("SELECT MAX(Sighting_ID) FROM Sightings")); }
    bool onlyAddAndFilterEnabled() const { return onlyEnabled({0, 2}); }
    // True when every field is disabled and of the buttons only those given are enabled.
    bool onlyEnabled(const QList<int>& buttons) const;
    // Runs the filter dialog with row 0 set to field / function / criteria and presses Apply.
    void filterWith(int field, int function, const QString& criteria);

    // Members are destroyed in reverse order of declaration, so the window goes before the
    // prompter and folder it works with even where cleanup() has not released them.
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<FrmSight> m_window;
};

// Qt Test calls this before each test function and each of its data rows. The folder and window
// are left to open(), because the tests differ in the data they start from.
void TestFrmSightCommands::init()
{
    m_prompter = std::make_unique<RecordingPrompter>();
}

// Runs after a failed test too. The window goes first, so that whatever it does while being
// destroyed still finds the database and the prompter.
void TestFrmSightCommands::cleanup()
{
    m_window.reset();
    m_folder.reset();
    m_prompter.reset();
}

// An existing folder is kept and the data argument then has no effect. deleteOnlyRow() relies on
// this to fill its folder beforehand, and addThenCancel() to reopen the window over the same
// database.
void TestFrmSightCommands::open(TestAppFolder::Data data)
{
    if (!m_folder)
        m_folder = std::make_unique<TestAppFolder>(data);
    m_window = std::make_unique<FrmSight>();
    m_window->show();
    m_window->activateWindow();
    // Key clicks and the hasFocus() checks depend on keyboard focus, which a widget only has in
    // the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Reads the stored row directly from the database, so an edit still pending in the window does not
// show here. NULL becomes "<null>" to tell it from empty text, and an unknown ID gives an empty
// list, so callers that index the result need an existing sighting.
QStringList TestFrmSightCommands::row(int sightingId) const
{
    Statement statement(m_folder->db(), kSightingColumns + QStringLiteral("WHERE Sighting_ID = ?"), {sightingId});
    QStringList values;
    if (statement.next()) {
        for (int i = 0; i < 9; ++i) {
            const QVariant value = statement.value(i);
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
    }
    return values;
}

// Checks both ways: with {2}, an enabled button 0 fails the test just as a disabled button 2 does.
bool TestFrmSightCommands::onlyEnabled(const QList<int>& buttons) const
{
    for (const QString& name : kFieldNames) {
        if (child<QWidget>(name)->isEnabled())
            return false;
    }
    for (int i = 0; i <= 6; ++i) {
        if (button(i)->isEnabled() != buttons.contains(i))
            return false;
    }
    return true;
}

void TestFrmSightCommands::filterWith(int field, int function, const QString& criteria)
{
    bool applied = false;
    // The Filter click does not return while the modal dialog is open, so the work on the dialog
    // is queued first and runs inside the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<FilterDialog*>(QApplication::activeModalWidget());
        // Without a dialog, applied stays false and the check after the click fails.
        if (!dialog)
            return;
        dialog->cmbField[0]->setCurrentIndex(field);
        // An index of -1 leaves the combo box with no selection, which filterRefusedByEngine()
        // uses for a condition without a function.
        dialog->cmbOp[0]->setCurrentIndex(function);
        dialog->TxtVal[0]->setText(criteria);
        dialog->apply();
        applied = true;
        // Should apply() leave the dialog open, it is closed here. Otherwise the click below would
        // never return and the test run would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    click(2);
    QVERIFY(applied);
}

// Add stores the row at once, before a bird is chosen, and the chooser then fills in Bird_ID on
// that same row.
void TestFrmSightCommands::addThenUse()
{
    open();
    click(0);
    const int added = newestSighting();
    QCOMPARE(added, 15);
    // Bird_ID starts as 0 and the date as today in ISO form, while the other columns hold empty
    // text and not NULL, which row() would give as "<null>".
    QCOMPARE(row(added), QStringList({"0", isoDate(QDate::currentDate()), "", "", "", "", "", "", ""}));
    // The new row counts in the view although it has no bird yet: 13 shown before, 14 now. It
    // drops out only when the view is queried again, as addThenCancel() checks.
    QCOMPARE(counter(), QStringLiteral("Record  14 of 14"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("txtDate"))->text(), formatDate(QDate::currentDate()));

    FrmFind* chooser = m_window->chooser();
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("txtName"));
    name->setFocus();
    // Typing "jay" must find "Blue Jay", so the search matches inside a name and ignores case.
    QTest::keyClicks(name, QStringLiteral("jay"));
    QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("cmdFind")), Qt::LeftButton);
    QCOMPARE(chooser->findChild<QListWidget*>(QStringLiteral("lstName"))->currentItem()->text(),
             QStringLiteral("Blue Jay"));
    QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);

    // 8 is the Bird_ID of Blue Jay in the fixture. The choice is written straight to the table,
    // with no further step in the sighting window.
    QCOMPARE(row(added).first(), QStringLiteral("8"));
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QStringLiteral("Blue Jay"));
    QVERIFY(!chooser->isVisible());
    QVERIFY(!appState().birdUpdating);
    QCOMPARE(counter(), QStringLiteral("Record  14 of 14"));
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFrmSightCommands::addThenCancel()
{
    open();
    click(0);
    const int added = newestSighting();
    QTest::mouseClick(m_window->chooser()->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QVERIFY(!m_window->chooser()->isVisible());
    // The row stays without a bird and is gone from the next view.
    QCOMPARE(row(added).first(), QStringLiteral("0"));
    // No filter is set here; the call serves to run the query again, which leaves out the row
    // whose Bird_ID is 0.
    m_window->clearFilter();
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
    // The old window has to go before open(), which would otherwise build the new one while the
    // old still exists. The folder stays, so the second window reads a table that still holds the
    // birdless row.
    m_window.reset();
    open();
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
}

// Going from no rows to one has to enable every field and button, since an empty view has them
// disabled apart from Add.
void TestFrmSightCommands::addInEmptyView()
{
    open(TestAppFolder::Data::Empty);
    click(0);
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 1);
    QCOMPARE(counter(), QStringLiteral("Record  1 of 1"));
    for (const QString& name : kFieldNames)
        QVERIFY2(child<QWidget>(name)->isEnabled(), qPrintable(name));
    for (int i = 0; i <= 6; ++i)
        QVERIFY(button(i)->isEnabled());
    // chooser() is null until the chooser is first needed, hence the check before it is used.
    QVERIFY(m_window->chooser() && m_window->chooser()->isVisible());
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFrmSightCommands::deleteRow_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
}

void TestFrmSightCommands::deleteRow()
{
    QFETCH(bool, confirmed);
    open();
    // The prompt comes up and is answered during the click, so the answer has to be queued before
    // it.
    m_prompter->answers = {confirmed ? PromptAnswer::Ok : PromptAnswer::Cancel};
    click(1);
    QCOMPARE(m_prompter->prompts.size(), 1);
    const RecordingPrompter::Prompt& prompt = m_prompter->prompts.first();
    QCOMPARE(prompt.text, QStringLiteral("Do you really want to delete this record?"));
    QCOMPARE(prompt.title, QStringLiteral("Delete Record"));
    QCOMPARE(prompt.icon, PromptIcon::None);
    QCOMPARE(prompt.buttons, PromptButtons::OkCancel);
    // Sighting 12 is the row shown on opening. Looking it up by ID proves that this row was
    // deleted and not some other one.
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Sighting_ID = 12")),
             confirmed ? 0 : 1);
    if (confirmed) {
        // The new last row, one of the three sightings of 2001-03-15.
        QCOMPARE(counter(), QStringLiteral("Record  12 of 12"));
        QCOMPARE(child<QLineEdit>(QStringLiteral("txtDate"))->text(), formatDate(QDate(2001, 3, 15)));
    } else {
        QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
        QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QStringLiteral("Killdeer"));
    }
    QVERIFY(button(1)->isEnabled());
}

void TestFrmSightCommands::deleteOnlyRow()
{
    // The folder is made before open() so that the rows are there when the window first queries.
    // The sighting needs a bird that exists, because a sighting without one is left out of the
    // view.
    m_folder = std::make_unique<TestAppFolder>(TestAppFolder::Data::Empty);
    m_folder->exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (1, 'Tui', 10)"));
    m_folder->exec(QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date) VALUES (1, 1, '2020-01-01')"));
    open();
    QCOMPARE(counter(), QStringLiteral("Record  1 of 1"));
    // No answer is queued, yet the deletion goes through: the prompter's answer without a queue
    // lets it proceed.
    click(1);
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 0);
    QCOMPARE(counter(), QStringLiteral("Record  0 of 0"));
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QString());
    QCOMPARE(child<QLineEdit>(QStringLiteral("txtDate"))->text(), QString());
    QVERIFY(!button(2)->isEnabled());
    for (const QString& name : kFieldNames)
        QVERIFY2(!child<QWidget>(name)->isEnabled(), qPrintable(name));
    // Filter is disabled too, since the table itself is empty. When rows exist but a filter
    // matches none of them, Filter stays enabled, as filterMatchingNothing() checks.
    for (int i = 1; i <= 6; ++i)
        QVERIFY(!button(i)->isEnabled());
    QVERIFY(button(0)->isEnabled());
}

// The copy is made from what the fields show, not from the stored row: the note and type typed
// here are not saved before the click, yet both end up in the new sighting.
void TestFrmSightCommands::duplicateCopiesShownFields()
{
    open();
    // An unsaved edit in the note is copied as shown.
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("two calling"));
    auto* type = child<QComboBox>(QStringLiteral("cmbType"));
    type->setFocus();
    QTest::keyClicks(type, QStringLiteral("Adult"));
    click(4);
    const int copy = newestSighting();
    QCOMPARE(copy, 15);
    // The values follow kSightingColumns: 5 is the Killdeer's Bird_ID, the date and place are
    // those of sighting 12, and the final empty text is Mark.
    QCOMPARE(row(copy), QStringList({"5", "2001-07-04", "Adult", "Point Pelee", "Essex", "Ontario", "Canada",
                                     "two calling", ""}));
    QCOMPARE(counter(), QStringLiteral("Record  14 of 14"));
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QStringLiteral("Killdeer"));
    QVERIFY(m_window->chooser() && m_window->chooser()->isVisible());
    // Focus may arrive only after further events, so the check is repeated until it holds or times
    // out.
    QTRY_VERIFY(m_window->chooser()->findChild<QListWidget*>(QStringLiteral("lstName"))->hasFocus());
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFrmSightCommands::duplicateInEmptyViewDoesNothing()
{
    open(TestAppFolder::Data::Empty);
    // Disabled while empty; the command itself also refuses an empty view.
    QVERIFY(!button(4)->isEnabled());
    // A mouse click on a disabled button does nothing, so the button is enabled by hand to let the
    // click reach the command's own check for an empty view.
    button(4)->setEnabled(true);
    click(4);
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 0);
    // A null chooser shows that the command stopped before it got as far as asking for a bird.
    QVERIFY(!m_window->chooser());
}

void TestFrmSightCommands::updateByEnter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("column");
    QTest::newRow("text box") << "txtNote" << "Note";
    QTest::newRow("pick list") << "cmbSite" << "Site";
}

// Return writes the pending edit without leaving the record. The pick list case also guards
// against QComboBox's default of adding typed text to an editable list on Return.
void TestFrmSightCommands::updateByEnter()
{
    QFETCH(QString, name);
    QFETCH(QString, column);
    open();
    auto* field = child<QWidget>(name);
    field->setFocus();
    // For a combo box the focus may be in the line edit inside it, so a focused descendant counts
    // as well.
    QTRY_VERIFY(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
    // End moves the cursor behind the existing text, so the typed word is appended: the site
    // "Point Pelee" becomes "Point PeleeBog", while the empty note becomes just "Bog".
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("Bog"));
    QTest::keyClick(field, Qt::Key_Return);
    // A column name cannot be bound as an SQL parameter, so it is put into the text; it comes only
    // from the data rows above.
    QCOMPARE(m_folder->scalar(QStringLiteral("SELECT %1 FROM Sightings WHERE Sighting_ID = 12").arg(column)).toString(),
             column == QLatin1String("Note") ? QStringLiteral("Bog") : QStringLiteral("Point PeleeBog"));
    QVERIFY(!m_window->view().fieldsChanged());
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
    // Enter did not add the typed text to the pick list.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        QCOMPARE(combo->findText(QStringLiteral("Point PeleeBog")), -1);
}

// Month 13 and day 45 make no date, so the write fails with one prompt. Afterwards the stored date
// must be unchanged, the typed text still there, and the window able to write and add again.
void TestFrmSightCommands::failedWriteKeepsWindowUsable()
{
    open();
    auto* date = child<QLineEdit>(QStringLiteral("txtDate"));
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("13/45/2001"));
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(m_prompter->prompts.size(), 1);
    QVERIFY2(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 3464 - ")),
             qPrintable(m_prompter->prompts.first().text));
    QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
    QCOMPARE(m_prompter->prompts.first().icon, PromptIcon::None);
    QCOMPARE(row(12).at(1), QStringLiteral("2001-07-04"));
    // The text stays for correcting, and the next write goes through.
    QCOMPARE(date->text(), QStringLiteral("13/45/2001"));
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("07/05/2001"));
    QTest::keyClick(date, Qt::Key_Return);
    // Still one prompt, the one from the failed write: the corrected date was written without
    // another.
    QCOMPARE(m_prompter->prompts.size(), 1);
    QCOMPARE(row(12).at(1), QStringLiteral("2001-07-05"));
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
    // Other commands work again too.
    click(0);
    // The 14 stored sightings plus the one just added.
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 15);
    QCOMPARE(m_prompter->prompts.size(), 1);
}

void TestFrmSightCommands::report()
{
    // The sink has to exist before the first Report click so that the runs are recorded in it.
    RecordingReportSink sink;
    open();
    click(3);
    // The selection is read anew at each click. The first run, with no selection, takes all 13
    // shown sightings; the second takes the 3 from Canada.
    appState().reportSelection = QStringLiteral("{Sightings.Country} = 'Canada'");
    click(3);
    QCOMPARE(sink.runs.size(), 2);
    for (const ReportRun& run : sink.runs) {
        QCOMPARE(run.reportFileName, m_folder->folder() + QStringLiteral("sighting.rpt"));
        QCOMPARE(run.windowTitle, QStringLiteral("Sighting Report"));
    }
    QCOMPARE(sink.runs[0].selectionFormula, QString());
    QCOMPARE(sink.runs[0].rows.size(), 13);
    QCOMPARE(sink.runs[1].selectionFormula, QStringLiteral("{Sightings.Country} = 'Canada'"));
    QCOMPARE(sink.runs[1].rows.size(), 3);
    QVERIFY(m_prompter->prompts.isEmpty());

    // A missing template is reported; the window goes on.
    QFile::remove(m_folder->folder() + QStringLiteral("sighting.rpt"));
    click(3);
    // The run with the missing template never reaches the sink, so the count stays at the two
    // earlier runs.
    QCOMPARE(sink.runs.size(), 2);
    QCOMPARE(m_prompter->prompts.size(), 1);
    QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
    QVERIFY(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 20507 - ")));
}

void TestFrmSightCommands::filterMatchingNothing()
{
    open();
    filterWith(1, 0, QStringLiteral("Dodo"));
    // Add and Filter stay enabled because either can lead out of an empty result: one makes a row,
    // the other changes the condition.
    QVERIFY(onlyAddAndFilterEnabled());
    QCOMPARE(counter(), QStringLiteral("Record  0 of 0"));
    // Clearing the filter brings the sightings and the fields back.
    m_window->clearFilter();
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
    for (const QString& name : kFieldNames)
        QVERIFY2(child<QWidget>(name)->isEnabled(), qPrintable(name));
    for (int i = 0; i <= 6; ++i)
        QVERIFY(button(i)->isEnabled());
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QStringLiteral("Killdeer"));
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFrmSightCommands::filterCancelShowsAll()
{
    open();
    filterWith(1, 0, QStringLiteral("Killdeer"));
    QCOMPARE(counter(), QStringLiteral("Record  1 of 1"));
    // Queued before the click for the same reason as in filterWith(): the click blocks until the
    // dialog closes.
    QTimer::singleShot(0, this, [] {
        if (auto* dialog = qobject_cast<FilterDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    click(2);
    // Cancelling does not keep the earlier Killdeer filter. The view returns to the base query,
    // and with it to all 13 sightings.
    QCOMPARE(m_window->view().recordSource().text, appState().baseQuery);
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
}

void TestFrmSightCommands::filterRefusedByEngine()
{
    open();
    // A used row without a function: the engine refuses the query.
    filterWith(1, -1, QStringLiteral("Killdeer"));
    QCOMPARE(m_prompter->prompts.size(), 1);
    QCOMPARE(m_prompter->prompts.first().title, QStringLiteral("Sorvi"));
    // No rows: nothing of the old row shows, and only Filter can mend it.
    QVERIFY(onlyEnabled({2}));
    // An empty caption, unlike "Record  0 of 0", marks a query that failed as opposed to one that
    // found nothing. Add is disabled as well, because there is no view to add to.
    QCOMPARE(counter(), QString());
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(), QString());
    for (const QString& name : kFieldNames) {
        // The cast is null for the two line edits, which are then read through text() instead.
        auto* combo = qobject_cast<QComboBox*>(child<QWidget>(name));
        QCOMPARE(combo ? combo->currentText() : child<QLineEdit>(name)->text(), QString());
    }
    // Filtering again with a sound condition recovers, Add included.
    filterWith(1, 0, QStringLiteral("Killdeer"));
    QCOMPARE(counter(), QStringLiteral("Record  1 of 1"));
    QVERIFY(button(1)->isEnabled());
    // Add was disabled after the refused query, so a new sighting with ID 15 proves that it works
    // again. The prompt count stays at the one from the refusal.
    click(0);
    QCOMPARE(newestSighting(), 15);
    QCOMPARE(m_prompter->prompts.size(), 1);
}

// Three ways to query again, each with a write that succeeds and one that fails, make six rows,
// tagged for example "filter" and "filter, write fails".
void TestFrmSightCommands::requeryWritesPendingEdits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("badDate");
    for (const char* how : {"filter", "filter cancel", "clear filter"}) {
        QTest::addRow("%s", how) << how << false;
        QTest::addRow("%s, write fails", how) << how << true;
    }
}

// Querying again replaces the rows behind the fields, so a pending edit has to be written first.
// If that write fails, the command has to stop before it touches the view.
void TestFrmSightCommands::requeryWritesPendingEdits()
{
    QFETCH(QString, how);
    QFETCH(bool, badDate);
    open();
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("heard only"));
    auto* date = child<QLineEdit>(QStringLiteral("txtDate"));
    if (badDate)
        date->setText(QStringLiteral("7/40/01"));
    bool dialogShown = false;
    // No dialog appears for "clear filter" or after a failed write, and the timer may then fire
    // when this function has already returned. The lambda therefore leaves before it touches the
    // captured locals if no dialog is open.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<FilterDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogShown = true;
        if (how == QLatin1String("filter")) {
            dialog->cmbField[0]->setCurrentIndex(1);
            dialog->cmbOp[0]->setCurrentIndex(1);
            // The pattern matches Killdeer, so the edited sighting 12 also meets the new filter.
            dialog->TxtVal[0]->setText(QStringLiteral("*deer"));
            dialog->apply();
        } else {
            dialog->reject();
        }
    });
    if (how == QLatin1String("clear filter"))
        m_window->clearFilter();
    else
        click(2);

    if (!badDate) {
        // Read from the database, this shows that the note was stored before the view was queried
        // again, even when the dialog was then cancelled.
        QCOMPARE(row(12).at(7), QStringLiteral("heard only"));
        QCOMPARE(m_prompter->prompts.size(), 0);
        QCOMPARE(dialogShown, how != QLatin1String("clear filter"));
        return;
    }
    // The write failed: nothing re-queried, nothing written, the edit still there.
    QCOMPARE(m_prompter->prompts.size(), 1);
    QVERIFY2(m_prompter->prompts.first().text.startsWith(QStringLiteral(" 3464 - ")),
             qPrintable(m_prompter->prompts.first().text));
    // The write comes before the dialog, so after a failure the user is not asked for a filter
    // that could not be applied.
    QVERIFY(!dialogShown);
    QCOMPARE(row(12).at(7), QString());
    QCOMPARE(note->text(), QStringLiteral("heard only"));
    QCOMPARE(date->text(), QStringLiteral("7/40/01"));
    QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
    QVERIFY(m_window->view().fieldsChanged());
}

// Moving to another record writes the pending edit first, and a failed write cancels the move. The
// two ways out are to correct the value or to restore the fields.
void TestFrmSightCommands::failedMoveKeepsTheEdit()
{
    open();
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("heard only"));
    auto* date = child<QLineEdit>(QStringLiteral("txtDate"));
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("7/40/01"));
    auto* previous = child<QToolButton>(QStringLiteral("navPrevious"));
    // Every try to leave fails alike until the date is mended.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTest::mouseClick(previous, Qt::LeftButton);
        // Each failed attempt brings exactly one more prompt: the edit stays pending, so the
        // second click tries the write again and does not slip past it.
        QCOMPARE(m_prompter->prompts.size(), attempt);
        QVERIFY(m_prompter->prompts.last().text.startsWith(QStringLiteral(" 3464 - ")));
        QCOMPARE(counter(), QStringLiteral("Record  13 of 13"));
        QCOMPARE(note->text(), QStringLiteral("heard only"));
        QCOMPARE(row(12).at(7), QString());
    }
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("7/4/01"));
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(m_prompter->prompts.size(), 2);
    // One step back from the last record; the note and the corrected date went into sighting 12 on
    // the way.
    QCOMPARE(counter(), QStringLiteral("Record  12 of 13"));
    QCOMPARE(row(12).at(7), QStringLiteral("heard only"));
    QCOMPARE(row(12).at(1), QStringLiteral("2001-07-04"));

    // Restoring the fields is the other way out: the edit is dropped, the move goes on.
    date->selectAll();
    // This edits the record now shown, number 12 of 13, and no longer sighting 12.
    QTest::keyClicks(date, QStringLiteral("7/40/01"));
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(m_prompter->prompts.size(), 3);
    m_window->restoreFields();
    QTest::mouseClick(previous, Qt::LeftButton);
    // With the fields restored there is nothing to write, so the move brings no prompt and goes on
    // to record 11.
    QCOMPARE(m_prompter->prompts.size(), 3);
    QCOMPARE(counter(), QStringLiteral("Record  11 of 13"));
}

// Closing also writes the pending edit first, and close() returns false when that write fails, so
// the user does not lose the text.
void TestFrmSightCommands::failedWriteRefusesClose()
{
    open();
    auto* note = child<QLineEdit>(QStringLiteral("txtNote"));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("heard only"));
    auto* date = child<QLineEdit>(QStringLiteral("txtDate"));
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("7/40/01"));

    // The write fails: the window stays open with the edit, and says why.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    // The flag must follow the window itself: still set after the refused close, cleared once the
    // window has really closed.
    QVERIFY(appState().sightingFormOpen);
    QCOMPARE(m_prompter->prompts.size(), 1);
    QVERIFY(m_prompter->prompts.last().text.startsWith(QStringLiteral(" 3464 - ")));
    QCOMPARE(note->text(), QStringLiteral("heard only"));
    QCOMPARE(date->text(), QStringLiteral("7/40/01"));
    QCOMPARE(row(12).at(7), QString());

    // Mended, the edit is written as the window closes.
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("7/4/01"));
    QVERIFY(m_window->close());
    QVERIFY(!appState().sightingFormOpen);
    QCOMPARE(m_prompter->prompts.size(), 1);
    QCOMPARE(row(12).at(7), QStringLiteral("heard only"));
    QCOMPARE(row(12).at(1), QStringLiteral("2001-07-04"));
}

// The field index picks the column, 1 for the bird name and 3 for the site. Function 1 takes a
// pattern with *, and function 0 a plain value.
void TestFrmSightCommands::chosenBirdShowsInFilteredView_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("bird");
    // A bird the name filter does not take, into the shown sighting (11, the second heron).
    QTest::newRow("name filter, ?") << 1 << 1 << "*heron*" << false << "North Island Brown Kiwi";
    // A new sighting, without the filter's site, given a bird.
    QTest::newRow("site filter, Add") << 3 << 0 << "Miranda" << true << "Tui";
}

// Once the bird is chosen, the sighting no longer meets the filter in the first case and never met
// it in the second. The row must still show its new bird, both at once and after moving away and
// back.
void TestFrmSightCommands::chosenBirdShowsInFilteredView()
{
    QFETCH(int, field);
    QFETCH(int, function);
    QFETCH(QString, criteria);
    QFETCH(bool, add);
    QFETCH(QString, bird);
    open();
    filterWith(field, function, criteria);
    // Both filters leave two sightings, so there is another record to move to later.
    QCOMPARE(counter(), QStringLiteral("Record  2 of 2"));
    click(add ? 0 : 5);
    const int sighting = add ? newestSighting() : 11;
    auto* names = m_window->chooser()->findChild<QListWidget*>(QStringLiteral("lstName"));
    names->setCurrentItem(names->findItems(bird, Qt::MatchExactly).value(0));
    QTest::mouseClick(m_window->chooser()->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QCOMPARE(m_prompter->prompts.size(), 0);

    // The ID is looked up by name, so the data rows need to give only the bird's name.
    const int birdId = m_folder->count(QStringLiteral("SELECT Bird_ID FROM RegionData WHERE Name = ?"), {bird});
    QCOMPARE(row(sighting).first(), QString::number(birdId));
    auto* name = child<QLabel>(QStringLiteral("Label1_9"));
    QCOMPARE(name->text(), bird);
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navFirst")), Qt::LeftButton);
    // The label must change on the first record. Otherwise the final check could pass on text left
    // over from before the move.
    QVERIFY(name->text() != bird);
    QTest::mouseClick(child<QToolButton>(QStringLiteral("navLast")), Qt::LeftButton);
    QCOMPARE(name->text(), bird);
}

void TestFrmSightCommands::chooseButton()
{
    open();
    click(5);
    FrmFind* chooser = m_window->chooser();
    QVERIFY(chooser && chooser->isVisible());
    QTRY_VERIFY(chooser->findChild<QListWidget*>(QStringLiteral("lstName"))->hasFocus());
    // Escape hides the chooser without destroying it, so the pointer held here stays valid and can
    // be compared after the second click.
    QTest::keyClick(chooser->findChild<QListWidget*>(QStringLiteral("lstName")), Qt::Key_Escape);
    QVERIFY(!chooser->isVisible());
    // Shown again, it is the same chooser.
    click(5);
    QCOMPARE(m_window->chooser(), chooser);
    QVERIFY(chooser->isVisible());
    // Still the fixture's 14 sightings: opening the chooser from this button adds no row, unlike
    // Add and Duplicate.
    QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), 14);
}

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below for the slots to be found and run.
QTEST_MAIN(TestFrmSightCommands)
#include "tst_frmsightcommands.moc"

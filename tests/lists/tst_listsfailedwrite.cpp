// The list windows keep an edit that cannot be written: closing shows why and the window
// and the edit stay, until the user restores the fields.
#include "lists/boundgrid.h"
#include "lists/frmname.h"
#include "lists/frmregionlist.h"

#include "common/appstate.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// Lets one int column in the test data name either kind of window; openList compares with it
// before it casts to RegionList.
constexpr int kNames = -1;   // the bird name list; otherwise a RegionList

// The caller owns the result: it goes either to an MDI area, which takes it over, or into a
// unique_ptr.
QWidget* openList(int list)
{
    if (list == kNames)
        return new FrmName;
    return new FrmRegionList(RegionList(list));
}

}  // namespace

// The same tests run over both window classes, so everything that differs between them, such as
// field, table and message, comes from the data rows. Two of the _data slots just call another one
// and share its rows.
class TestListsFailedWrite : public QObject {
    Q_OBJECT
private slots:
    void closeKeepsEditThatCannotBeWritten_data();
    void closeKeepsEditThatCannotBeWritten();
    void readOnlyFileTakesNoEdit_data();
    void readOnlyFileTakesNoEdit();
    void gridClickAfterAFailedFieldCheckStaysOnTheRow_data();
    void gridClickAfterAFailedFieldCheckStaysOnTheRow();
    void restoreMendsAFieldItsCheckWouldRefuse_data();
    void restoreMendsAFieldItsCheckWouldRefuse();
};

// Table and column are pasted into the SQL of the test, so they must be names from the database.
// The string literals end up in QString columns because QtTest converts them.
void TestListsFailedWrite::closeKeepsEditThatCannotBeWritten_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("bird names") << kNames << "txtFields_2" << "RegionData" << "Name";
    QTest::newRow("countries") << int(RegionList::Country) << "txtName" << "Countries" << "Country";
    QTest::newRow("states") << int(RegionList::State) << "txtName" << "States" << "StateName";
    QTest::newRow("counties") << int(RegionList::County) << "txtName" << "Counties" << "County";
    QTest::newRow("sites") << int(RegionList::Site) << "txtName" << "Sites" << "Site";
}

void TestListsFailedWrite::closeKeepsEditThatCannotBeWritten()
{
    QFETCH(int, list);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestAppFolder app;
    RecordingPrompter prompter;
    QMdiArea area;
    QWidget* window = openList(list);
    area.addSubWindow(window);
    area.show();
    auto* name = window->findChild<QLineEdit*>(field);
    QVERIFY(name);
    const QString stored = name->text();
    // An empty stored name would make the comparison after Restore prove little.
    QVERIFY(!stored.isEmpty());
    // The trigger aborts updates of this one table and nothing else: reading still works, so the
    // window behaves normally until it tries to write.
    app.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));

    name->setText(QStringLiteral("Atlantis"));
    area.closeAllSubWindows();
    QCOMPARE(area.subWindowList().size(), 1);
    QCOMPARE(name->text(), QStringLiteral("Atlantis"));
    QCOMPARE(prompter.prompts.size(), 1);
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Sorvi")});
    // Only the form of the message is checked, number, dash, text, since the wording depends on
    // the database.
    QVERIFY2(prompter.texts().constFirst().contains(QStringLiteral(" - ")), qPrintable(prompter.texts().constFirst()));
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'Atlantis'").arg(table, column)), 0);

    // The edit given up, the window closes and nothing was written.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdRestore")), Qt::LeftButton);
    QCOMPARE(name->text(), stored);
    area.closeAllSubWindows();
    QCOMPARE(area.subWindowList().size(), 0);
    QCOMPARE(prompter.prompts.size(), 1);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'Atlantis'").arg(table, column)), 0);
}

void TestListsFailedWrite::readOnlyFileTakesNoEdit_data()
{
    // Called as a plain function, it adds its columns to the table of the test being prepared. The
    // table and column entries are simply not fetched there.
    closeKeepsEditThatCannotBeWritten_data();
}

// A file another Sorvi holds is opened read-only: nothing typed could be written, so the
// fields take no typing, and the window closes without a word.
void TestListsFailedWrite::readOnlyFileTakesNoEdit()
{
    QFETCH(int, list);
    QFETCH(QString, field);
    TestAppFolder app;
    RecordingPrompter prompter;
    // Taken before the switch to read-only, for reopening the same file at the end.
    const QString path = app.databasePath();
    app.reopenReadOnly();
    QMdiArea area;
    QWidget* window = openList(list);
    area.addSubWindow(window);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    auto* name = window->findChild<QLineEdit*>(field);
    QVERIFY(name);
    const QString stored = name->text();
    name->setFocus();
    // Real key events are needed here: setText() would change even a read-only line edit and prove
    // nothing. Backspace then checks that deleting is blocked too.
    QTest::keyClicks(name, QStringLiteral("Atlantis"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(name->text(), stored);
    area.closeAllSubWindows();
    QCOMPARE(area.subWindowList().size(), 0);
    QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(QLatin1Char('\n'))));
    // Puts an ordinary connection to the same file back in place, closing the read-only one before
    // the new one is opened.
    appState().appDatabase->close();
    appState().appDatabase = Database::open(path);
}

void TestListsFailedWrite::gridClickAfterAFailedFieldCheckStaysOnTheRow_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("table");
    // An SQL expression, not a value. For birds it joins both editable columns, so Common Loon
    // with order 10 reads as "Common Loon|10" and a stray write to either one shows.
    QTest::addColumn<QString>("stored");   // what the table holds of each row
    const QString bird = QStringLiteral("Name || '|' || SortOrder");
    QTest::newRow("bird order no number") << kNames << "txtFields_1" << "abc" << "You must enter a valid number."
                                          << "RegionData" << bird;
    QTest::newRow("bird name empty") << kNames << "txtFields_2" << "" << "You must enter a bird name."
                                     << "RegionData" << bird;
    QTest::newRow("country name empty") << int(RegionList::Country) << "txtName" << ""
                                        << "You must enter a Country name." << "Countries" << "Country";
    QTest::newRow("site name empty") << int(RegionList::Site) << "txtName" << "" << "You must enter a Site name."
                                     << "Sites" << "Site";
}

// A click on another row of the grid leaves the field first: its check says what is wrong
// once, and the window stays on the row, the grid with it, nothing written.
void TestListsFailedWrite::gridClickAfterAFailedFieldCheckStaysOnTheRow()
{
    QFETCH(int, list);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, table);
    QFETCH(QString, stored);
    TestAppFolder app;
    RecordingPrompter prompter;
    std::unique_ptr<QWidget> window(openList(list));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QString rows = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(stored, table);
    // The whole table is recorded, not just the current row, so an edit written to the wrong row
    // is noticed as well.
    const QStringList before = app.column(rows);
    auto* box = window->findChild<QLineEdit*>(field);
    auto* grid = window->findChild<BoundGrid*>(QStringLiteral("grid"));
    QVERIFY(box && grid);
    const int row = grid->currentIndex().row();
    box->setFocus();
    // Selecting first makes the typing replace the old text. An empty typed value sends no keys
    // and would leave the field as it was, which is why Delete is pressed for it.
    box->selectAll();
    QTest::keyClicks(box, typed);
    if (typed.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);

    // Two rows below the current one: from row 0 the click goes to row 2. The list must have that
    // many rows for the click to hit a cell.
    const QRect cell = grid->visualRect(grid->model()->index(row + 2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Runs the event loop for a moment, so that work queued by the click, a late prompt or row
    // change included, happens before the checks.
    QTest::qWait(50);
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(grid->currentIndex().row(), row);
    // Current row and selection are separate in Qt's item views. Both are checked, as the
    // highlight could otherwise sit on the clicked row while the window shows the old one.
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid->selectionModel()->selectedRows().constFirst().row(), row);
    QCOMPARE(box->text(), typed);
    QCOMPARE(app.column(rows), before);
}

void TestListsFailedWrite::restoreMendsAFieldItsCheckWouldRefuse_data()
{
    // Shares the rows that are known to fail the check. Only list, field and typed are fetched;
    // the expected message is not, as no prompt may appear.
    gridClickAfterAFailedFieldCheckStaysOnTheRow_data();
}

// Restore is the way out of a field its check refuses: going to it, by mouse or by its
// access key, is no leaving of the field that asks for a mend first.
void TestListsFailedWrite::restoreMendsAFieldItsCheckWouldRefuse()
{
    QFETCH(int, list);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    TestAppFolder app;
    RecordingPrompter prompter;
    std::unique_ptr<QWidget> window(openList(list));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* box = window->findChild<QLineEdit*>(field);
    auto* restore = window->findChild<QPushButton*>(QStringLiteral("cmdRestore"));
    QVERIFY(box && restore);
    const QString stored = box->text();
    // Both ways run on the same window. The mouse pass must have put the stored text back, so the
    // second pass starts from the same state, and the prompter must still be empty after it.
    for (bool byMouse : {true, false}) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        if (typed.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        if (byMouse) {
            QTest::mouseClick(restore, Qt::LeftButton);
        } else {
            // What an access key does to a button: the focus, then the click.
            restore->setFocus(Qt::ShortcutFocusReason);
            restore->click();
        }
        // Gives a field check that was put off until after the focus change time to show its
        // prompt, so that a late one fails the test too.
        QTest::qWait(20);
        QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(QLatin1Char('\n'))));
        QCOMPARE(box->text(), stored);
    }
}

QTEST_MAIN(TestListsFailedWrite)
#include "tst_listsfailedwrite.moc"

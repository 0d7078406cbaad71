// The sighting window on a file it may not write: opened read-only, or a row another
// program wrote after the window read it.
#include "common/appstate.h"
#include "common/datanavigator.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <sqlite3.h>

// Drives the sighting window through clicks, keys and wheel turns where its writes must not go
// through, then compares the fields, the record counter, the recorded prompts and the stored rows.
// Two tests reopen the file read-only; the other two change the row shown through a separate
// SQLite connection after the window has loaded it, so the window's copy is out of date when it
// tries to save. Each test builds its own folder, prompter and window in that order, and they are
// destroyed in reverse, the window first and the folder last.
class TstSightSafety : public QObject {
    Q_OBJECT
private slots:
    void readOnlyFileTurnsWritingCommandsOff();
    void readOnlyFileFieldsTakeNoEdit();
    void updateOfARowWrittenBehindTheWindowIsRefused();
    void leavingARowWrittenBehindTheWindowShowsTheStoredRow_data();
    void leavingARowWrittenBehindTheWindowShowsTheStoredRow();
};

namespace {

// The import command or the sqlite3 shell writes a row the window shows.
void writeBehindTheWindow(const QString& path, const char* sql)
{
    // A connection of its own, apart from the one the window uses, so the window gets no notice of
    // the write. With no transaction open, sqlite3_exec commits the statement at once, and the new
    // value is in the file before the caller goes on.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

} // namespace

// Checks the two lines of defence in turn: the buttons that write are disabled, and an edit that
// gets into a field all the same is refused when the window tries to store it.
void TstSightSafety::readOnlyFileTurnsWritingCommandsOff()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    // Taken before the reopening, because the end of the test opens the same file again by this
    // path.
    const QString path = app.databasePath();
    app.reopenReadOnly();
    FrmSight window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Add, Delete, Duplicate, Choose, Update off; Filter and Report still read.
    for (int i : {0, 1, 4, 5, 6})
        QVERIFY2(!window.findChild<QPushButton*>(QStringLiteral("cmdBtns_%1").arg(i))->isEnabled(), qPrintable(QString::number(i)));
    for (int i : {2, 3})
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("cmdBtns_%1").arg(i))->isEnabled());

    // An edit left by moving away is refused by the file, with a message, and not written.
    auto* note = window.findChild<QLineEdit*>(QStringLiteral("txtNote"));
    // setText changes the field from code even when it accepts no typing, so there is an edit to
    // refuse when the row is left.
    note->setText(QStringLiteral("not saved"));
    QTest::keyClick(note, Qt::Key_PageUp);
    window.close();
    // Searches all the messages joined together, so the test doesn't depend on how many prompts
    // the move and the closing raise between them.
    QVERIFY(prompts.texts().join(QLatin1Char('\n')).contains(QStringLiteral(" 3027 - ")));
    appState().appDatabase->close();
    appState().appDatabase = Database::open(path);
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM Sightings WHERE Note = 'not saved'")), 0);
}

void TstSightSafety::readOnlyFileFieldsTakeNoEdit()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    const QString path = app.databasePath();
    app.reopenReadOnly();
    FrmSight window;
    window.show();
    window.activateWindow();
    // A widget gets keyboard focus only while its window is active, so the setFocus calls below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* bar = window.findChild<DataNavigator*>(QStringLiteral("Data1"));
    auto* note = window.findChild<QLineEdit*>(QStringLiteral("txtNote"));
    auto* date = window.findChild<QLineEdit*>(QStringLiteral("txtDate"));
    auto* site = window.findChild<QComboBox*>(QStringLiteral("cmbSite"));
    auto* type = window.findChild<QComboBox*>(QStringLiteral("cmbType"));
    QTest::keyClick(note, Qt::Key_PageUp, Qt::ControlModifier);   // a sighting with a site and type
    // The four fields are joined into one string after the move, so the single comparison further
    // down covers them all.
    const QString shown = date->text() + site->currentText() + type->currentText() + note->text();

    // Typing, picking from a list by key or wheel, and the ditto key change nothing shown.
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("typed"));
    date->setFocus();
    QTest::keyClicks(date, QStringLiteral("5/3/26"));
    site->setFocus();
    QTest::keyClicks(site, QStringLiteral("Elsewhere"));
    QTest::keyClick(site, Qt::Key_F10, Qt::AltModifier);
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    QTest::keyClick(type, Qt::Key_Up);
    // An angle of -120 is one wheel notch towards the user: Qt counts in eighths of a degree, so
    // 120 / 8 = 15 degrees.
    QWheelEvent wheel(QPointF(5, 5), type->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(type, &wheel);
    QCOMPARE(date->text() + site->currentText() + type->currentText() + note->text(), shown);

    // So the window browses on and closes without a word.
    const QString counter = bar->caption();
    QTest::keyClick(type, Qt::Key_PageUp, Qt::ControlModifier);
    QVERIFY(bar->caption() != counter);
    QVERIFY(window.close());
    QVERIFY2(prompts.prompts.isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('\n'))));
    appState().appDatabase->close();
    appState().appDatabase = Database::open(path);
}

// Row 12 goes from no note to 'one' behind the window, which then tries to store 'two'. The update
// is refused and the field reloads 'one'; the second update starts from that stored value and goes
// through.
void TstSightSafety::updateOfARowWrittenBehindTheWindowIsRefused()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmSight window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* note = window.findChild<QLineEdit*>(QStringLiteral("txtNote"));
    QCOMPARE(note->text(), QString());   // the latest sighting, 12, has no note

    writeBehindTheWindow(app.databasePath(), "UPDATE Sightings SET Note = 'one' WHERE Sighting_ID = 12");

    note->setText(QStringLiteral("two"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdBtns_6")), Qt::LeftButton);
    // The size is checked before prompts[0] is read: a failed QCOMPARE returns from the test, so
    // an empty list is never indexed.
    QCOMPARE(prompts.prompts.size(), 1);
    QVERIFY2(prompts.prompts[0].text.startsWith(QStringLiteral(" 3197 - The record has been changed by another program")),
             qPrintable(prompts.prompts[0].text));
    QCOMPARE(note->text(), QStringLiteral("one"));
    QCOMPARE(app.scalar(QStringLiteral("SELECT Note FROM Sightings WHERE Sighting_ID = 12")).toString(), QStringLiteral("one"));

    // Now the window shows what is stored, an edit saves.
    prompts.clear();
    note->setText(QStringLiteral("one, then two"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdBtns_6")), Qt::LeftButton);
    QVERIFY(prompts.prompts.isEmpty());
    QCOMPARE(app.scalar(QStringLiteral("SELECT Note FROM Sightings WHERE Sighting_ID = 12")).toString(), QStringLiteral("one, then two"));
    window.close();
}

// Each value has a row in the data function and a case in the switch of the test; a new way of
// leaving needs both.
enum class Leaving { NavigationBar, Keyboard, Filter, ClearFilter, Closing };

void TstSightSafety::leavingARowWrittenBehindTheWindowShowsTheStoredRow_data()
{
    QTest::addColumn<Leaving>("leaving");
    QTest::newRow("navigation bar") << Leaving::NavigationBar;
    QTest::newRow("Ctrl+PageUp") << Leaving::Keyboard;
    QTest::newRow("Filter") << Leaving::Filter;
    QTest::newRow("Clear Filter") << Leaving::ClearFilter;
    QTest::newRow("closing") << Leaving::Closing;
}

// Runs once for each way of leaving, with a fresh folder and window each time. Every way must
// raise the same single 3197 message and keep the window on its row.
void TstSightSafety::leavingARowWrittenBehindTheWindowShowsTheStoredRow()
{
    QFETCH(Leaving, leaving);
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmSight window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* note = window.findChild<QLineEdit*>(QStringLiteral("txtNote"));
    auto* bar = window.findChild<DataNavigator*>(QStringLiteral("Data1"));
    // Kept from before the edit, to show afterwards that the refused move did not change the
    // record number.
    const QString counter = bar->caption();

    writeBehindTheWindow(app.databasePath(), "UPDATE Sightings SET Note = 'one' WHERE Sighting_ID = 12");
    note->setText(QStringLiteral("two"));
    switch (leaving) {
    case Leaving::NavigationBar:
        QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("navPrevious")), Qt::LeftButton);
        break;
    case Leaving::Keyboard:
        QTest::keyClick(note, Qt::Key_PageUp, Qt::ControlModifier);
        break;
    case Leaving::Filter:
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdBtns_2")), Qt::LeftButton);
        break;
    case Leaving::ClearFilter:
        window.clearFilter();
        break;
    case Leaving::Closing:
        window.close();
        break;
    }
    QCOMPARE(prompts.prompts.size(), 1);
    QVERIFY2(prompts.prompts[0].text.startsWith(QStringLiteral(" 3197 - The record has been changed by another program")),
             qPrintable(prompts.prompts[0].text));
    // The window stays on the row and shows it as stored; nothing of the edit is written.
    QVERIFY(window.isVisible());
    QCOMPARE(bar->caption(), counter);
    QCOMPARE(note->text(), QStringLiteral("one"));
    QCOMPARE(app.scalar(QStringLiteral("SELECT Note FROM Sightings WHERE Sighting_ID = 12")).toString(), QStringLiteral("one"));

    // With the stored row shown the window is left without a word.
    prompts.clear();
    // close() returns true only when the window accepts it. The field now matches the stored row,
    // so there is nothing left to save or refuse.
    QVERIFY(window.close());
    QVERIFY(prompts.prompts.isEmpty());
}

QTEST_MAIN(TstSightSafety)
#include "tst_sightsafety.moc"

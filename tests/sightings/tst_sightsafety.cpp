// The sighting window on a file it may not write: opened read-only, or a row another
// program wrote after the window read it.
#include "common/appstate.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <sqlite3.h>

class TstSightSafety : public QObject {
    Q_OBJECT
private slots:
    void readOnlyFileTurnsWritingCommandsOff();
    void updateOfARowWrittenBehindTheWindowIsRefused();
};

void TstSightSafety::readOnlyFileTurnsWritingCommandsOff()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    const QString path = app.databasePath();
    app.db().close();
    appState().appDatabase = Database::open(path, OpenMode::ReadOnly);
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
    note->setText(QStringLiteral("not saved"));
    QTest::keyClick(note, Qt::Key_PageUp);
    window.close();
    QVERIFY(prompts.texts().join(QLatin1Char('\n')).contains(QStringLiteral(" 3027 - ")));
    appState().appDatabase->close();
    appState().appDatabase = Database::open(path);
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM Sightings WHERE Note = 'not saved'")), 0);
}

void TstSightSafety::updateOfARowWrittenBehindTheWindowIsRefused()
{
    TestAppFolder app;
    RecordingPrompter prompts;
    FrmSight window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* note = window.findChild<QLineEdit*>(QStringLiteral("txtNote"));
    QCOMPARE(note->text(), QString());   // the latest sighting, 12, has no note

    // The import command or the sqlite3 shell writes the row the window shows.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(app.databasePath().toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "UPDATE Sightings SET Note = 'one' WHERE Sighting_ID = 12", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    note->setText(QStringLiteral("two"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdBtns_6")), Qt::LeftButton);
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

QTEST_MAIN(TstSightSafety)
#include "tst_sightsafety.moc"

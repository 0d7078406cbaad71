// The list windows keep an edit that cannot be written: closing shows why and the window
// and the edit stay, until the user restores the fields.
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

constexpr int kNames = -1;   // the bird name list; otherwise a RegionList

QWidget* openList(int list)
{
    if (list == kNames)
        return new FrmName;
    return new FrmRegionList(RegionList(list));
}

}  // namespace

class TestListsFailedWrite : public QObject {
    Q_OBJECT
private slots:
    void closeKeepsEditThatCannotBeWritten_data();
    void closeKeepsEditThatCannotBeWritten();
    void readOnlyFileTakesNoEdit_data();
    void readOnlyFileTakesNoEdit();
};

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
    QVERIFY(!stored.isEmpty());
    app.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));

    name->setText(QStringLiteral("Atlantis"));
    area.closeAllSubWindows();
    QCOMPARE(area.subWindowList().size(), 1);
    QCOMPARE(name->text(), QStringLiteral("Atlantis"));
    QCOMPARE(prompter.prompts.size(), 1);
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Sorvi")});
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
    const QString path = app.databasePath();
    app.db().close();
    appState().appDatabase = Database::open(path, OpenMode::ReadOnly);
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
    QTest::keyClicks(name, QStringLiteral("Atlantis"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(name->text(), stored);
    area.closeAllSubWindows();
    QCOMPARE(area.subWindowList().size(), 0);
    QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(QLatin1Char('\n'))));
    appState().appDatabase->close();
    appState().appDatabase = Database::open(path);
}

QTEST_MAIN(TestListsFailedWrite)
#include "tst_listsfailedwrite.moc"

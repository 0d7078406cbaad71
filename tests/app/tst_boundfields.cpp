// A field with an entry limit bound to a longer stored value, in each window that has
// one: the value shows whole, leaving it untouched writes nothing, and typing stays
// within the limit.
#include "data/boundview.h"
#include "data/recordset.h"
#include "lists/frmname.h"
#include "lists/frmregionlist.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Runs one data-driven check over three windows, with rows that name the window, its line edit,
// the table column behind it, the long stored value and the entry limit. The test writes the value
// to the database, opens the window on that record, optionally edits the field, closes the window
// and reads the column back. It then opens the window again to try the limit on an emptied field.
enum class Window { SiteList, Names, Sighting };

std::unique_ptr<QWidget> openWindow(Window which)
{
    switch (which) {
    case Window::SiteList: return std::make_unique<FrmRegionList>(RegionList::Site);
    case Window::Names: return std::make_unique<FrmName>();
    case Window::Sighting: return std::make_unique<FrmSight>();
    }
    return nullptr;
}

// FrmSight gives out its view itself; the other two windows are searched for a child BoundView, so
// they must have one.
RecordSet& rowsOf(QWidget* w)
{
    if (auto* sight = qobject_cast<FrmSight*>(w))
        return sight->view().recordSet();
    return w->findChild<BoundView*>()->recordSet();
}

}  // namespace

// Lets QVariant carry Window, which addColumn and QFETCH need; the macro has to stand at global
// scope, outside the namespace.
Q_DECLARE_METATYPE(Window)

class TestBoundFields : public QObject {
    Q_OBJECT
private slots:
    void longStoredValue_data();
    void longStoredValue();
};

void TestBoundFields::longStoredValue_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("shorten");

    // The three values are 34, 12 and 44 characters long, against limits of 25, 10 and 30.
    const QString site = QStringLiteral("Point Pelee National Park, Visitor");
    const QString order = QStringLiteral("50.123456789");
    const QString note = QStringLiteral("two birds calling from the far shore at dusk");
    for (bool shorten : {false, true}) {
        const char* how = shorten ? "shortened" : "untouched";
        QTest::addRow("site list, %s", how) << Window::SiteList << "txtName" << "Sites" << "Site"
                                            << "Site_ID = 2" << site << 25 << shorten;
        QTest::addRow("names order, %s", how) << Window::Names << "txtFields_1" << "RegionData" << "SortOrder"
                                              << "Bird_ID = 5" << order << 10 << shorten;
        QTest::addRow("sighting note, %s", how) << Window::Sighting << "txtNote" << "Sightings" << "Note"
                                                << "Sighting_ID = 12" << note << 30 << shorten;
    }
}

void TestBoundFields::longStoredValue()
{
    QFETCH(Window, window);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, where);
    QFETCH(QString, stored);
    QFETCH(int, limit);
    QFETCH(bool, shorten);
    TestAppFolder folder;
    RecordingPrompter prompter;
    const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, where);
    // Written before the window is made, so the window loads the long value. Table and column
    // names cannot be bound in SQL, so they go into the text.
    folder.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(table, column, where), {stored});
    QCOMPARE(folder.scalar(read).toString(), stored);

    std::unique_ptr<QWidget> w = openWindow(window);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    RecordSet& rows = rowsOf(w.get());
    rows.findFirst({column, CompareOp::Equal, stored});
    QVERIFY(!rows.noMatch());
    auto* edit = w->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    QCOMPARE(edit->text(), stored);

    QString expected = stored;
    if (shorten) {
        // A long value may be shortened; it never grows past what it was.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("77"));
        // Backspace takes the site from 34 to 33 characters, still over 25, so both typed sevens
        // are refused.
        expected.chop(1);
        QCOMPARE(edit->text(), expected);
    }
    QVERIFY(w->close());
    QCOMPARE(folder.scalar(read).toString(), expected);
    QCOMPARE(prompter.prompts.size(), 0);

    // A short value takes no more than the limit when typed.
    w = openWindow(window);
    // The first window is gone by now, so the edit and the record set are fetched afresh.
    edit = w->findChild<QLineEdit*>(field);
    RecordSet& again = rowsOf(w.get());
    again.findFirst({column, CompareOp::Equal, expected});
    QVERIFY(!again.noMatch());
    edit->clear();
    // Types as many sevens as the stored value was long: 34 for the site, of which 25 stay.
    QTest::keyClicks(edit, QString(stored.size(), QLatin1Char('7')));
    QCOMPARE(edit->text().size(), limit);
}

QTEST_MAIN(TestBoundFields)
#include "tst_boundfields.moc"

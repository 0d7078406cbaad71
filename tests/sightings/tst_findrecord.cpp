// Find Record through its window, on a bound view over the sighting view by date.
#include "common/appstate.h"
#include "data/boundview.h"
#include "sightings/findrecord.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// Reads the items by index, so comparing the result checks their order as well as their texts. A
// box without items gives an empty list.
QStringList entries(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

}  // namespace

// Qt Test runs init() before each test slot and cleanup() after it, so no test sees another's row,
// messages or window. A test sets up its condition through search() or the controls themselves,
// then reads the outcome in two places: current() for the row the view stands on, and m_prompter
// for what the user was told.
class TestFindRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void window();
    void childWindowOfTheMainArea();
    void firstThenNext();
    void firstFindsFromTheStart();
    void enterFindsFirst_data();
    void enterFindsFirst();
    void noMatchStaysPut_data();
    void noMatchStaysPut();
    void searchesOnlyTheView();
    void conditionCannotBeFormed_data();
    void conditionCannotBeFormed();
    void emptyOrClosedViewDoesNothing();
    void captionsOverTheirBoxesAndButtonsAlike();

private:
    // Chooses field, operator and criteria as the user would, then clicks the button.
    void search(const QString& field, const QString& op, const QString& value, QPushButton* button);
    // Gives "none" where the view has no current row.
    QString current() const;

    // Declared in the order they are built, because members are destroyed in reverse: the window
    // goes before the view it searches, and the view before the folder with its database.
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<BoundView> m_view;
    std::unique_ptr<FrmFindRecord> m_find;
};

// The folder must come first, since the view's database path is made from it. The prompter is in
// place before the view opens and before the window can report anything. The view is filled by
// refresh() before the window is shown.
void TestFindRecord::init()
{
    m_folder = std::make_unique<TestAppFolder>();
    m_prompter = std::make_unique<RecordingPrompter>();
    m_view = std::make_unique<BoundView>();
    m_view->setDatabaseName(m_folder->folder() + QStringLiteral("Master.mdb"));
    m_view->setRecordSource(kBaseQuery + kDefaultOrder);
    m_view->refresh();
    // The window is given a function, not a pointer, and the lambda reads m_view when it is
    // called. That also lets a test hand over a function that answers null, as the closed sighting
    // window does.
    m_find = std::make_unique<FrmFindRecord>([this] { return m_view.get(); });
    m_find->show();
}

// Reverse order of init(). The window's function reads m_view, so the window goes first; the view
// works on a database in the folder, so the folder goes last.
void TestFindRecord::cleanup()
{
    m_find.reset();
    m_view.reset();
    m_prompter.reset();
    m_folder.reset();
}

// A text that is not in the list makes findText() return -1, and setCurrentIndex(-1) leaves the
// box without a choice. Passing "" for field or op therefore means "nothing chosen", which
// conditionCannotBeFormed() relies on.
void TestFindRecord::search(const QString& field, const QString& op, const QString& value, QPushButton* button)
{
    m_find->Combo[0]->setCurrentIndex(m_find->Combo[0]->findText(field));
    m_find->Combo[1]->setCurrentIndex(m_find->Combo[1]->findText(op));
    // Typed keys are inserted into what the box already holds. Without the clear, a second search
    // in one test would look for "great*11/20/98" instead of "11/20/98".
    m_find->txtValue->clear();
    QTest::keyClicks(m_find->txtValue, value);
    QTest::mouseClick(button, Qt::LeftButton);
}

// "Name yyyy-MM-dd Site" of the view's current row (rows of one date may come in any order).
QString TestFindRecord::current() const
{
    RecordSet& rows = m_view->recordSet();
    if (!rows.hasCurrent())
        return QStringLiteral("none");
    // The date is formatted as ISO, so the expected texts do not depend on the date format of the
    // machine.
    return rows.value(QStringLiteral("Name")).toString() + QLatin1Char(' ')
           + rows.value(QStringLiteral("Date")).toDate().toString(Qt::ISODate) + QLatin1Char(' ')
           + rows.value(QStringLiteral("Site")).toString();
}

void TestFindRecord::window()
{
    QCOMPARE(m_find->objectName(), QStringLiteral("frmFindRecord"));
    QCOMPARE(m_find->windowTitle(), QStringLiteral("Find Record"));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(m_find->minimumSize(), m_find->maximumSize());
    QStringList labels;
    for (const QLabel* l : m_find->findChildren<QLabel*>())
        labels.append(withoutAccessKeys(l->text()));
    // Compares texts without access keys, so an ampersand may move to another letter without
    // breaking this. The order of the list is that of the labels among the window's children.
    QCOMPARE(labels, (QStringList{"Field", "Operator", "Criteria"}));
    auto* field = m_find->findChild<QComboBox*>(QStringLiteral("Combo_0"));
    auto* op = m_find->findChild<QComboBox*>(QStringLiteral("Combo_1"));
    QVERIFY(field && op);
    QCOMPARE(entries(field), (QStringList{"Name", "Date", "Site", "District", "State", "Country", "Note"}));
    QCOMPARE(entries(op), (QStringList{"=", "Like", ">", "<", ">=", "<=", "<>"}));
    // Nothing is chosen at the start. A search at this point has no field and no operator, the
    // case "nothing chosen" in conditionCannotBeFormed_data().
    QCOMPARE(field->currentIndex(), -1);
    QCOMPARE(op->currentIndex(), -1);
    QVERIFY(!field->isEditable() && !op->isEditable());
    QVERIFY(m_find->findChild<QLineEdit*>(QStringLiteral("txtValue")));
    QCOMPARE(m_find->findChild<QPushButton*>(QStringLiteral("cmdFirst"))->text(), QStringLiteral("&First"));
    QCOMPARE(m_find->findChild<QPushButton*>(QStringLiteral("cmdNext"))->text(), QStringLiteral("&Next"));
}

void TestFindRecord::childWindowOfTheMainArea()
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The sub window becomes the parent of the window that m_find holds, so for a while two owners
    // could delete it. The last step of this test ends that.
    QMdiSubWindow* sub = area.addSubWindow(m_find.get());
    sub->show();
    QCOMPARE(m_find->parentWidget(), sub);
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_find->minimumSize(), m_find->maximumSize());
    // Still searches from inside its frame.
    search(QStringLiteral("Name"), QStringLiteral("="), QStringLiteral("Tui"), m_find->cmdFirst);
    QCOMPARE(current(), QStringLiteral("Tui 1998-11-20 Miranda"));
    // Takes the window out of the frame before the local area is destroyed. Otherwise the area
    // would delete it along with its sub window, and m_find would delete it a second time in
    // cleanup().
    m_find->setParent(nullptr);
}

// The fixture has three American Robins in date order: 1995, 1996 and 2001. First finds the 1995
// one, two clicks on Next reach the other two, and a third click has nothing left to find.
void TestFindRecord::firstThenNext()
{
    int reposition = 0;
    connect(m_view.get(), &BoundView::reposition, this, [&] { ++reposition; });

    search(QStringLiteral("Name"), QStringLiteral("="), QStringLiteral("American Robin"), m_find->cmdFirst);
    QCOMPARE(current(), QStringLiteral("American Robin 1995-04-02 Prospect Park"));
    QTest::mouseClick(m_find->cmdNext, Qt::LeftButton);
    QCOMPARE(current(), QStringLiteral("American Robin 1996-05-10 Point Pelee"));
    QTest::mouseClick(m_find->cmdNext, Qt::LeftButton);
    const QString last = current();
    QCOMPARE(last, QStringLiteral("American Robin 2001-03-15 Prospect Park"));
    QVERIFY(m_prompter->prompts.isEmpty());
    // A lower bound, since the number of signals one search gives off is not what is tested here.
    QVERIFY(reposition >= 2);

    // Past the last match: the view stays on it and says so.
    QTest::mouseClick(m_find->cmdNext, Qt::LeftButton);
    QCOMPARE(current(), last);
    QCOMPARE(m_prompter->titles(), QStringList{"Find Record"});
    QCOMPARE(m_prompter->texts(), QStringList{"Finished Searching List."});
    // Indexing is possible because the comparisons above leave the test unless exactly one message
    // was recorded.
    QCOMPARE(m_prompter->prompts[0].icon, PromptIcon::Information);
    QCOMPARE(m_prompter->prompts[0].buttons, PromptButtons::Ok);
}

void TestFindRecord::firstFindsFromTheStart()
{
    // Starts on the last row, where a search going on from the current row would miss the earlier
    // matches.
    m_view->recordSet().moveLast();
    // The pattern is in lower case and still finds "Great Blue Heron", so Like ignores case; the
    // asterisk stands for the rest of the name.
    search(QStringLiteral("Name"), QStringLiteral("Like"), QStringLiteral("great*"), m_find->cmdFirst);
    QCOMPARE(current(), QStringLiteral("Great Blue Heron 2001-03-15 Prospect Park"));
    // Two herons share name, date and site, so current() gives the same text for both. Only the
    // position shows that Next went on to another row.
    const int first = m_view->recordSet().absolutePosition();
    QTest::mouseClick(m_find->cmdNext, Qt::LeftButton);
    QCOMPARE(current(), QStringLiteral("Great Blue Heron 2001-03-15 Prospect Park"));
    QVERIFY(m_view->recordSet().absolutePosition() > first);

    // First again: from the start, not from the current row. Dates compare as dates.
    search(QStringLiteral("Date"), QStringLiteral(">"), QStringLiteral("11/20/98"), m_find->cmdFirst);
    QCOMPARE(current(), QStringLiteral("Pied-billed Grebe 1999-08-08 Lago Titicaca"));
    QCOMPARE(m_view->recordSet().absolutePosition(), 7);
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFindRecord::enterFindsFirst_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    // Return and the keypad's Enter are different key codes in Qt, so each needs its own row.
    QTest::newRow("Return in the criteria box") << "txtValue" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in the criteria box") << "txtValue" << int(Qt::Key_Enter);
    QTest::newRow("Return in the operator list") << "Combo_1" << int(Qt::Key_Return);
}

void TestFindRecord::enterFindsFirst()
{
    QFETCH(QString, focus);
    QFETCH(int, key);

    // Keyboard focus is only given inside the active window, so the key presses below depend on
    // this wait.
    m_find->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_find.get()));
    m_view->recordSet().moveLast();
    m_find->Combo[0]->setCurrentIndex(m_find->Combo[0]->findText(QStringLiteral("Name")));
    m_find->Combo[1]->setCurrentIndex(m_find->Combo[1]->findText(QStringLiteral("=")));
    m_find->txtValue->setFocus();
    QTest::keyClicks(m_find->txtValue, QStringLiteral("American Robin"));
    auto* box = m_find->findChild<QWidget*>(focus);
    // The criteria are typed first and the focus moves afterwards, so that Enter can also be tried
    // from a control other than the criteria box.
    box->setFocus();
    QTest::keyClick(box, Qt::Key(key));
    QCOMPARE(current(), QStringLiteral("American Robin 1995-04-02 Prospect Park"));

    // Enter again is First again; on the focused Next button it steps on.
    QTest::keyClick(box, Qt::Key(key));
    QCOMPARE(current(), QStringLiteral("American Robin 1995-04-02 Prospect Park"));
    m_find->cmdNext->setFocus();
    QTest::keyClick(m_find->cmdNext, Qt::Key(key));
    QCOMPARE(current(), QStringLiteral("American Robin 1996-05-10 Point Pelee"));
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFindRecord::noMatchStaysPut_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");

    QTest::newRow("no such name") << "Name" << "=" << "Dodo";
    // Without an asterisk the pattern must fit the whole name, so "Robin" does not find "American
    // Robin".
    QTest::newRow("Like matches the whole text") << "Name" << "Like" << "Robin";
    QTest::newRow("date after every sighting") << "Date" << ">=" << "1/1/2002";
    // The apostrophe must be taken as part of the value. If it ended a quoted text in the
    // condition, the search would fail with an error instead of finding nothing.
    QTest::newRow("apostrophe in the value") << "Site" << "=" << "O'Hare";
}

void TestFindRecord::noMatchStaysPut()
{
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);

    // A row in the middle shows a wrong move either way: a failed search must go neither to the
    // start nor to the end.
    m_view->recordSet().setAbsolutePosition(5);
    const QString before = current();
    search(field, op, value, m_find->cmdFirst);
    QCOMPARE(current(), before);
    // First without a match has its own title and text; Next running past the last match says
    // "Finished Searching List." instead.
    QCOMPARE(m_prompter->titles(), QStringList{"Find Not Successful"});
    QCOMPARE(m_prompter->texts(), QStringList{"Cannot Find Matching Record."});
    QCOMPARE(m_prompter->prompts[0].icon, PromptIcon::Information);
}

void TestFindRecord::searchesOnlyTheView()
{
    // A filtered view: only Canada, newest first. The USA robins are never found.
    m_view->setRecordSource(SqlQuery(kBaseQuery + QStringLiteral("WHERE Country = ? ORDER BY Date DESC"), {"Canada"}));
    m_view->refresh();
    search(QStringLiteral("Site"), QStringLiteral("="), QStringLiteral("Point Pelee"), m_find->cmdFirst);
    QCOMPARE(current(), QStringLiteral("Killdeer 2001-07-04 Point Pelee"));
    // The condition is changed and Next is clicked straight away: Next uses what the boxes hold
    // now and goes on from the Killdeer's row. Newest first, the 1996 robin lies after the 2001
    // Killdeer.
    search(QStringLiteral("Name"), QStringLiteral("="), QStringLiteral("American Robin"), m_find->cmdNext);
    QCOMPARE(current(), QStringLiteral("American Robin 1996-05-10 Point Pelee"));
    QTest::mouseClick(m_find->cmdNext, Qt::LeftButton);
    QCOMPARE(current(), QStringLiteral("American Robin 1996-05-10 Point Pelee"));
    QCOMPARE(m_prompter->texts(), QStringList{"Finished Searching List."});
    // Searching moves the row and leaves the view's filter and its parameter as they were.
    QCOMPARE(m_view->recordSource().parameters, QVariantList{"Canada"});
}

void TestFindRecord::conditionCannotBeFormed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    const QString choose = QStringLiteral("Choose a field and an operator first.");
    QTest::newRow("nothing chosen") << "" << "" << "Tui" << choose;
    QTest::newRow("no operator") << "Name" << "" << "Tui" << choose;
    QTest::newRow("no field") << "" << "=" << "Tui" << choose;
    // Has the right form, but February has no 30th day, so the calendar must be checked and not
    // just the pattern.
    QTest::newRow("date that is no date") << "Date" << "=" << "02/30/97" << "Enter a date in the form mm/dd/yy.";
    QTest::newRow("empty date") << "Date" << ">" << "" << "Enter a date in the form mm/dd/yy.";
}

void TestFindRecord::conditionCannotBeFormed()
{
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, text);

    m_view->recordSet().setAbsolutePosition(4);
    const QString before = current();
    for (QPushButton* button : {m_find->cmdFirst, m_find->cmdNext}) {
        // Empties the record of messages, so that the lists compared below hold just the message
        // of this button.
        m_prompter->clear();
        search(field, op, value, button);
        QCOMPARE(current(), before);
        QCOMPARE(m_prompter->titles(), QStringList{"Find Record"});
        QCOMPARE(m_prompter->texts(), QStringList{text});
        QCOMPARE(m_prompter->prompts[0].icon, PromptIcon::Information);
    }
}

void TestFindRecord::emptyOrClosedViewDoesNothing()
{
    // The rows are deleted in the database behind the view's back, so refresh() is needed before
    // the view is empty too.
    m_folder->exec(QStringLiteral("DELETE FROM Sightings"));
    m_view->refresh();
    search(QStringLiteral("Name"), QStringLiteral("="), QStringLiteral("Tui"), m_find->cmdFirst);
    QTest::mouseClick(m_find->cmdNext, Qt::LeftButton);
    // Even a condition that cannot be formed says nothing on an empty view.
    m_find->Combo[0]->setCurrentIndex(-1);
    // On a view with rows this would ask for a field and an operator. The silence shows that the
    // empty view is noticed before the condition is looked at.
    QTest::mouseClick(m_find->cmdFirst, Qt::LeftButton);
    QVERIFY(m_prompter->prompts.isEmpty());

    // The sighting window closed: no view to search.
    FrmFindRecord orphan([] { return static_cast<BoundView*>(nullptr); });
    // A field without an operator is an incomplete condition, yet without a view not even that is
    // reported.
    orphan.Combo[0]->setCurrentIndex(0);
    QTest::mouseClick(orphan.cmdFirst, Qt::LeftButton);
    QTest::mouseClick(orphan.cmdNext, Qt::LeftButton);
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestFindRecord::captionsOverTheirBoxesAndButtonsAlike()
{
    m_find->show();
    // Positions are read only once the window is on screen, when its layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(m_find.get()));
    const QList<QPair<QString, QString>> pairs{{"lblField", "Combo_0"}, {"lblOperator", "Combo_1"},
                                               {"lblCriteria", "txtValue"}};
    for (const auto& [labelName, boxName] : pairs) {
        const QRect label = m_find->findChild<QLabel*>(labelName)->geometry();
        const QRect box = m_find->findChild<QWidget*>(boxName)->geometry();
        QCOMPARE(label.left(), box.left());
        // QRect::bottom() is the last pixel row inside the label, so a box that touches the label
        // has a gap of 1. A label from 10 with height 15 ends at 24; a box at 27 gives 3. Zero or
        // less would mean that they overlap.
        const int gap = box.top() - label.bottom();
        QVERIFY2(gap > 0 && gap <= 12, qPrintable(QStringLiteral("%1: %2 px").arg(labelName).arg(gap)));
    }
    QCOMPARE(m_find->cmdFirst->width(), m_find->cmdNext->width());
    // First stands under the operator list and Next under the criteria box, each with its left
    // edge in line.
    QCOMPARE(m_find->cmdFirst->x(), m_find->findChild<QWidget*>("Combo_1")->x());
    QCOMPARE(m_find->cmdNext->x(), m_find->txtValue->x());
}

// Creates the QApplication that widgets need and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFindRecord)
#include "tst_findrecord.moc"

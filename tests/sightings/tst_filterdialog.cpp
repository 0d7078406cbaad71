// The filter dialog through its controls: opening from the remembered state, Apply,
// Reset, Cancel, the refused date and the date check on leaving a criteria box.
#include "common/appstate.h"
#include "reports/reportobject.h"
#include "sightings/filterdialog.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The entries in list order, the empty one included, so a comparison also fixes their positions.
QStringList entries(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// All four slots, with empty ones as empty texts, so a gap stays visible.
QStringList sortKeys(const ReportObject& report)
{
    QStringList keys;
    for (int k = 0; k < 4; ++k)
        keys.append(report.sortField(k));
    return keys;
}

// The positions and texts the dialog's controls show, row by row.
QString controls(const FilterDialog& d)
{
    // Each row reads: join, field, function and 'criteria', then a slash, sort field and sort
    // direction. Row 0 has no join box, its pointer is null, and a 0 is printed in its place. A -1
    // means nothing is selected.
    QStringList parts;
    for (int r = 0; r < 4; ++r)
        parts.append(QStringLiteral("%1 %2 %3 '%4' / %5 %6")
                         .arg(d.cmbAnd[r] ? d.cmbAnd[r]->currentIndex() : 0)
                         .arg(d.cmbField[r]->currentIndex())
                         .arg(d.cmbOp[r]->currentIndex())
                         .arg(d.TxtVal[r]->text())
                         .arg(d.cmbSort[r]->currentIndex())
                         .arg(d.cmbOrder[r]->currentIndex()));
    return parts.join(QStringLiteral(" | "));
}

// Fills row 0 Name LIKE "*Robin", row 1 OR Site = "O'Hare Woods"; sort keys Date
// descending, (empty), Site.
void fillExample(FilterDialog& d)
{
    d.cmbField[0]->setCurrentIndex(1);
    d.cmbOp[0]->setCurrentIndex(1);
    d.TxtVal[0]->setText(QStringLiteral("*Robin"));
    d.cmbAnd[1]->setCurrentIndex(2);
    d.cmbField[1]->setCurrentIndex(3);
    d.cmbOp[1]->setCurrentIndex(0);
    d.TxtVal[1]->setText(QStringLiteral("O'Hare Woods"));
    d.cmbSort[0]->setCurrentIndex(2);
    d.cmbOrder[0]->setCurrentIndex(1);
    // Position 8 is the empty entry. It leaves a gap before key 2, which the query and the report
    // treat differently.
    d.cmbSort[1]->setCurrentIndex(8);
    d.cmbSort[2]->setCurrentIndex(3);
}

// In the starting state no function is selected (-1), key 0 is on "Name" and the other keys are on
// the empty entry 8.
const QString kStartControls = QStringLiteral(
    "0 0 -1 '' / 0 0 | 0 0 -1 '' / 8 0 | 0 0 -1 '' / 8 0 | 0 0 -1 '' / 8 0");
const QString kExampleControls = QStringLiteral(
    "0 1 1 '*Robin' / 2 1 | 2 3 0 'O'Hare Woods' / 8 0 | 0 0 -1 '' / 3 0 | 0 0 -1 '' / 8 0");

}  // namespace

// Drives FilterDialog through its public controls and checks what it leaves in the application
// state and the report. init() gives each test, and each row of a data table, a new folder and a
// new prompter, so prompts and beeps are counted from zero.
class TestFilterDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void window();
    void boxesShowTheirLongestEntry();
    void firstOpening();
    void applyBuildsAndRemembers();
    void resetThenCancelKeepsTheLastApply();
    void enterPressesApply();
    void refusedDate();
    void leavingADateCriteria_data();
    void leavingADateCriteria();

private:
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TestFilterDialog::init()
{
    m_folder = std::make_unique<TestAppFolder>();
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TestFilterDialog::cleanup()
{
    // Taken down in the reverse order of init().
    m_prompter.reset();
    m_folder.reset();
}

void TestFilterDialog::window()
{
    ReportObject report;
    FilterDialog d(report);
    QCOMPARE(d.objectName(), QStringLiteral("frmFilter"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Filter Sightings"));
    QVERIFY(d.isModal());
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));

    QStringList frames;
    for (const QGroupBox* g : d.findChildren<QGroupBox*>())
        frames.append(withoutAccessKeys(g->title()));
    QCOMPARE(frames, (QStringList{"Filter Expression", "Sort Order"}));
    QStringList labels;
    for (const QLabel* l : d.findChildren<QLabel*>())
        labels.append(withoutAccessKeys(l->text()));
    QCOMPARE(labels, (QStringList{"Field", "Function", "Criteria", "Field1", "Field2", "Field3", "Field4"}));

    // The first row has nothing before it to be joined to, so it has no join box. controls()
    // relies on that.
    QVERIFY(!d.findChild<QComboBox*>(QStringLiteral("cmbAnd_0")));
    for (int r = 0; r < 4; ++r) {
        const QString n = QString::number(r);
        if (r > 0)
            QCOMPARE(entries(d.findChild<QComboBox*>("cmbAnd_" + n)), (QStringList{"", "AND", "OR"}));
        QCOMPARE(entries(d.findChild<QComboBox*>("cmbField_" + n)),
                 (QStringList{"", "Name", "Date", "Site", "District", "State", "Country", "Note"}));
        auto* op = d.findChild<QComboBox*>("cmbOp_" + n);
        QCOMPARE(entries(op), (QStringList{"=", "LIKE", ">", ">=", "<", "<=", "<>"}));
        QVERIFY(op->font().bold());
        QCOMPARE(d.findChild<QLineEdit*>("TxtVal_" + n)->maxLength(), 30);
        QCOMPARE(entries(d.findChild<QComboBox*>("cmbOrder_" + n)), (QStringList{"Ascending", "Descending"}));
        // Key 0 must always name a field and lacks the empty entry, hence 8 entries against 9.
        QCOMPARE(d.findChild<QComboBox*>("cmbSort_" + n)->count(), r == 0 ? 8 : 9);
    }
    QCOMPARE(entries(d.cmbSort[1]), (QStringList{"Name", "Checklist Order", "Date", "Site", "County/District",
                                                  "State/Province", "Country", "Note", ""}));
    for (const QComboBox* box : d.findChildren<QComboBox*>())
        QVERIFY2(!box->isEditable(), qPrintable(box->objectName()));

    QCOMPARE(d.findChild<QPushButton*>("cmdApply")->text(), QStringLiteral("&Apply"));
    // The default button is the one that Enter presses; enterPressesApply() depends on it.
    QVERIFY(d.cmdApply->isDefault());
    QCOMPARE(d.findChild<QPushButton*>("cmdReset")->text(), QStringLiteral("&Reset"));
    QCOMPARE(d.findChild<QPushButton*>("cmdCancel")->text(), QStringLiteral("&Cancel"));
}

void TestFilterDialog::boxesShowTheirLongestEntry()
{
    ReportObject report;
    FilterDialog d(report);
    d.show();
    // The room inside a box is measured only after the window is on screen and its layout has been
    // done.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (QComboBox* box : d.findChildren<QComboBox*>()) {
        // Describes the box to the style as it would be drawn, to learn how wide the text area is
        // without the frame and arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
        for (const QString& entry : entries(box)) {
            const int needed = box->fontMetrics().horizontalAdvance(entry);
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 pixels, has %4")
                                                   .arg(box->objectName(), entry).arg(needed).arg(room)));
        }
    }
}

void TestFilterDialog::firstOpening()
{
    // A query left from earlier, so that the last check can see the constructor replace it.
    appState().sightingQuery = SqlQuery(appState().baseQuery + QStringLiteral("WHERE Name = ?"), {"Tui"});
    ReportObject report;
    FilterDialog d(report);
    QCOMPARE(controls(d), kStartControls);
    QCOMPARE(d.cmbSort[0]->currentText(), QStringLiteral("Name"));
    QCOMPARE(d.cmbOrder[0]->currentText(), QStringLiteral("Ascending"));
    // Opening alone puts the view back on the base query.
    QCOMPARE(appState().sightingQuery, SqlQuery(appState().baseQuery));
}

void TestFilterDialog::applyBuildsAndRemembers()
{
    ReportObject report;
    {
        // The inner block destroys the first dialog before another one is opened, as in real use.
        FilterDialog d(report);
        fillExample(d);
        QTest::mouseClick(d.cmdApply, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    const AppState& s = appState();
    // These checks must come before the next dialog is constructed, because opening one sets the
    // query back to the base query.
    QCOMPARE(s.sightingQuery.text, s.baseQuery + QStringLiteral("WHERE Name LIKE ? ESCAPE '\\' OR Site = ? ORDER BY Date DESC"));
    QCOMPARE(s.sightingQuery.parameters, (QVariantList{"%Robin", "O'Hare Woods"}));
    QCOMPARE(s.sortClause, QStringLiteral("ORDER BY Date DESC"));
    QCOMPARE(s.reportSelection, QStringLiteral("'Robin' IN {RegionData.Name} OR {Sightings.Site} = 'O''Hare Woods'"));
    // The query is ordered by Date alone, as key 1 is empty, but the report keeps Site in slot 2.
    QCOMPARE(sortKeys(report), (QStringList{"-{Sightings.Date}", "", "+{Sightings.Site}", ""}));
    QCOMPARE(s.filterJoin[1], qint16(2));
    QCOMPARE(s.filterField, (std::array<qint16, 4>{1, 3, 0, 0}));
    // The functions of the unused rows are stored as -1, so the next opening shows them without a
    // selection again.
    QCOMPARE(s.filterFunction, (std::array<qint16, 4>{1, 0, -1, -1}));
    QCOMPARE(s.sortField, (std::array<qint16, 4>{2, 8, 3, 8}));
    QCOMPARE(s.sortOrder, (std::array<qint16, 4>{1, 0, 0, 0}));
    QCOMPARE(s.filterCriteria[1], QStringLiteral("O'Hare Woods"));

    FilterDialog again(report);
    QCOMPARE(controls(again), kExampleControls);
    QCOMPARE(appState().sightingQuery, SqlQuery(appState().baseQuery));
}

void TestFilterDialog::resetThenCancelKeepsTheLastApply()
{
    ReportObject report;
    {
        FilterDialog d(report);
        fillExample(d);
        d.apply();
    }
    const QString selection = appState().reportSelection;
    const QString sortClause = appState().sortClause;
    {
        FilterDialog d(report);
        // Changed but not applied. It shows that Reset leaves directions alone and that Cancel
        // does not store them.
        d.cmbOrder[1]->setCurrentIndex(1);
        QTest::mouseClick(d.cmdReset, Qt::LeftButton);
        // Controls only: key 0 on "Date", keys 1 to 3 without selection, directions kept.
        QCOMPARE(controls(d), QStringLiteral(
            "0 0 -1 '' / 2 1 | 0 0 -1 '' / -1 1 | 0 0 -1 '' / -1 0 | 0 0 -1 '' / -1 0"));
        // Reset has changed the boxes, while the remembered positions are still those of the last
        // Apply.
        QCOMPARE(appState().sortField, (std::array<qint16, 4>{2, 8, 3, 8}));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }
    // The view shows everything unordered; the report keeps the last Apply.
    QCOMPARE(appState().sightingQuery, SqlQuery(appState().baseQuery));
    QCOMPARE(appState().reportSelection, selection);
    QCOMPARE(appState().sortClause, sortClause);
    QCOMPARE(sortKeys(report), (QStringList{"-{Sightings.Date}", "", "+{Sightings.Site}", ""}));

    FilterDialog again(report);
    QCOMPARE(controls(again), kExampleControls);

    // Applied after a Reset: the remembered positions are those of the reset controls.
    again.resetControls();
    again.apply();
    QCOMPARE(appState().sortField, (std::array<qint16, 4>{2, -1, -1, -1}));
    QCOMPARE(appState().reportSelection, QString());
    QCOMPARE(appState().sightingQuery, SqlQuery(appState().baseQuery + QStringLiteral("ORDER BY Date DESC")));
    // The stored -1 comes back as no selection; it is not turned into the empty entry 8 of a first
    // opening.
    FilterDialog afterReset(report);
    QCOMPARE(controls(afterReset), QStringLiteral(
        "0 0 -1 '' / 2 1 | 0 0 -1 '' / -1 0 | 0 0 -1 '' / -1 0 | 0 0 -1 '' / -1 0"));
}

void TestFilterDialog::enterPressesApply()
{
    ReportObject report;
    FilterDialog d(report);
    d.show();
    // Key events need an active window, otherwise the focus below would not reach the box.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.cmbField[0]->setCurrentIndex(7);
    d.cmbOp[0]->setCurrentIndex(0);
    d.TxtVal[0]->setFocus();
    QTest::keyClicks(d.TxtVal[0], QStringLiteral("pond"));
    QTest::keyClick(d.TxtVal[0], Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The dialog was shown with show(), so its closing can be read from its visibility.
    QVERIFY(!d.isVisible());
    QCOMPARE(appState().sightingQuery.parameters, QVariantList{"pond"});
    QCOMPARE(appState().reportSelection, QStringLiteral("{Sightings.Note} = 'pond'"));
}

void TestFilterDialog::refusedDate()
{
    ReportObject report;
    {
        // A first, valid Apply gives the refused one below something that it could overwrite.
        FilterDialog d(report);
        fillExample(d);
        d.apply();
    }
    const std::array<QString, 4> criteria = appState().filterCriteria;
    const QStringList keys = sortKeys(report);

    FilterDialog d(report);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.cmbAnd[2]->setCurrentIndex(1);
    d.cmbField[2]->setCurrentIndex(2);
    d.cmbOp[2]->setCurrentIndex(2);
    // A change that a refused Apply must not pass on: slot 3 of the report stays empty until the
    // corrected date is applied.
    d.cmbSort[3]->setCurrentIndex(0);
    // Typed, then Apply clicked: leaving the box for the button asks nothing more.
    d.TxtVal[2]->setFocus();
    QTest::keyClicks(d.TxtVal[2], QStringLiteral("02/30/1997"));
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    // Gives pending events their turn, so a second prompt from the box that lost the focus would
    // be counted below.
    QCoreApplication::processEvents();

    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(m_prompter->titles(), QStringList{"Improper Date"});
    QCOMPARE(m_prompter->texts(), QStringList{"You must enter a proper date."});
    QCOMPARE(m_prompter->prompts[0].icon, PromptIcon::Information);
    QCOMPARE(m_prompter->prompts[0].buttons, PromptButtons::Ok);
    QVERIFY(d.isVisible());
    // Rejected is also the value of a dialog that has not finished, so it is the visibility above
    // that shows it is still open.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(QApplication::focusWidget(), d.TxtVal[2]);
    // Only the selection and the order clause are emptied.
    QCOMPARE(appState().reportSelection, QString());
    QCOMPARE(appState().sortClause, QString());
    QCOMPARE(appState().sightingQuery, SqlQuery(appState().baseQuery));
    QCOMPARE(sortKeys(report), keys);
    QCOMPARE(appState().filterCriteria, criteria);
    QCOMPARE(appState().filterField, (std::array<qint16, 4>{1, 3, 0, 0}));

    // Corrected, the same dialog applies.
    d.TxtVal[2]->setText(QStringLiteral("02/28/1997"));
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The corrected date arrives as a QDate in third place, after the two texts, in the order of
    // the rows.
    QCOMPARE(appState().sightingQuery.parameters,
             (QVariantList{"%Robin", "O'Hare Woods", QDate(1997, 2, 28)}));
    QCOMPARE(report.sortField(3), QStringLiteral("+{RegionData.Name}"));
}

// The complaint depends on the field of the same row: an empty text is wrong for Date, while
// "12/45/99" passes for Name. The rows used differ, so that each of the four boxes is tried.
void TestFilterDialog::leavingADateCriteria_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complains");

    QTest::newRow("Date left empty") << 0 << 2 << "" << true;
    QTest::newRow("Date not a date") << 3 << 2 << "yesterday" << true;
    QTest::newRow("Date valid") << 1 << 2 << "4/4/97" << false;
    QTest::newRow("Name with any text") << 0 << 1 << "12/45/99" << false;
    QTest::newRow("no field") << 2 << 0 << "x" << false;
}

void TestFilterDialog::leavingADateCriteria()
{
    QFETCH(int, row);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, complains);

    ReportObject report;
    FilterDialog d(report);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.cmbField[row]->setCurrentIndex(field);
    d.TxtVal[row]->setFocus();
    // For an empty text no key is sent, and the box is simply entered and left.
    QTest::keyClicks(d.TxtVal[row], text);
    QTest::keyClick(d.TxtVal[row], Qt::Key_Tab);
    // Right after Tab the focus has moved on. In the complaining cases it is back in the box once
    // the pending events have run.
    QVERIFY(!d.TxtVal[row]->hasFocus());
    QCoreApplication::processEvents();

    if (complains) {
        QCOMPARE(m_prompter->titles(), QStringList{"Date Entry Error"});
        QCOMPARE(m_prompter->texts(), QStringList{"You must enter a date in the proper format."});
        QCOMPARE(m_prompter->prompts[0].icon, PromptIcon::Information);
        QCOMPARE(QApplication::focusWidget(), d.TxtVal[row]);
    } else {
        QVERIFY(m_prompter->prompts.isEmpty());
        QVERIFY(QApplication::focusWidget() != d.TxtVal[row]);
    }
    // Leaving a box shows a message without a beep, unlike a refused Apply, which beeps once.
    QCOMPARE(m_prompter->beeps, 0);
    QVERIFY(d.isVisible());
}

QTEST_MAIN(TestFilterDialog)
#include "tst_filterdialog.moc"

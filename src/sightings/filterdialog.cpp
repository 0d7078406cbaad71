/*
 * Shows the sighting filter form and turns what is chosen in it into a query, a report selection
 * and sort keys. The choices last between openings in the shared AppState: the constructor shows
 * them, and a successful apply() writes them back. inputs() takes one snapshot of the controls,
 * buildFilter() works on that snapshot, and its results are stored only after the report object
 * has taken its settings. Separately, an event filter on the criteria boxes checks dates as the
 * user leaves a box, before Apply is pressed.
 */
#include "filterdialog.h"

#include "common/appstate.h"
#include "common/busypointer.h"
#include "common/childwindow.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/datetext.h"
#include "data/errors.h"
#include "reports/reportobject.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kWidthTwips = 7800;
constexpr int kHeightTwips = 5400;
constexpr int kCriteriaMaxLength = 30;
// An index into kSortFirstFieldEntries, so it has to follow that list if its entries are
// reordered.
constexpr int kDateSortPosition = 2;

// Adding entries to an empty QComboBox selects entry 0. A list that is to start blank therefore
// needs a later setCurrentIndex(-1); here showRemembered() settles the index of each list after it
// is built.
QComboBox* pickList(const QString& name, const QStringList& entries, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->addItems(entries);
    return box;
}

QString indexed(const char* name, int i)
{
    // For example, indexed("cmbOp", 2) gives "cmbOp_2".
    return QLatin1String(name) + QLatin1Char('_') + QString::number(i);
}

QGroupBox* frame(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    // Only the caption is bold; the controls inside keep the normal font.
    box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    return box;
}

}  // namespace

FilterDialog::FilterDialog(ReportObject& sightingReport, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_report(sightingReport)
{
    BusyPointer busy;
    AppState& state = appState();
    // The earlier filter is dropped on opening, not on Apply, so cancelling does not bring it
    // back. The remembered control positions are left alone here.
    state.sightingQuery = SqlQuery(state.baseQuery);

    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("Filter Sightings"));
    setModal(true);

    // Created in tab order: conditions, sort keys, buttons.
    QWidget* conditions = buildConditions();
    QWidget* sortOrder = buildSortOrder();
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setDefault(true);
    cmdReset = new QPushButton(QStringLiteral("&Reset"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdReset);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(sortOrder);
    layout->addLayout(buttons);

    connect(cmdApply, &QPushButton::clicked, this, &FilterDialog::apply);
    connect(cmdReset, &QPushButton::clicked, this, &FilterDialog::resetControls);
    connect(cmdCancel, &QPushButton::clicked, this, &FilterDialog::reject);

    // Writes into the lists and boxes, so it has to come after both build functions have created
    // them.
    showRemembered();
    // The design's size, grown where the desktop's font needs it: every entry shows whole.
    setFixedSize(twipsToPixels(kWidthTwips, kHeightTwips).expandedTo(minimumSizeHint()));
    placeWindow(this, 0);
}

QWidget* FilterDialog::buildConditions()
{
    QGroupBox* box = frame(QStringLiteral("Filter E&xpression"), this);
    auto* grid = new QGridLayout(box);
    // The column headings lead to the first row; their keys are those the buttons (A, R,
    // C) leave free.
    auto* fieldHeading = new QLabel(QStringLiteral("&Field"), box);
    auto* functionHeading = new QLabel(QStringLiteral("F&unction"), box);
    auto* criteriaHeading = new QLabel(QStringLiteral("Cr&iteria"), box);
    grid->addWidget(fieldHeading, 0, 1);
    grid->addWidget(functionHeading, 0, 2);
    grid->addWidget(criteriaHeading, 0, 3);

    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < 4; ++r) {
        if (r > 0) {
            cmbAnd[r] = pickList(indexed("cmbAnd", r), kFilterJoinEntries, box);
            grid->addWidget(cmbAnd[r], r + 1, 0);
        }
        cmbField[r] = pickList(indexed("cmbField", r), kFilterFieldEntries, box);
        cmbOp[r] = pickList(indexed("cmbOp", r), kFilterFunctionEntries, box);
        cmbOp[r]->setFont(bold);
        TxtVal[r] = new QLineEdit(box);
        TxtVal[r]->setObjectName(indexed("TxtVal", r));
        // QLineEdit applies this limit to text set by code too, so a remembered criterion longer
        // than 30 characters would be shown cut.
        TxtVal[r]->setMaxLength(kCriteriaMaxLength);
        // Lets eventFilter() see the focus leave the box.
        TxtVal[r]->installEventFilter(this);
        // The headings name the first row only; a screen reader names every row.
        const QString row = QStringLiteral(" %1").arg(r + 1);
        if (cmbAnd[r])
            cmbAnd[r]->setAccessibleName(QStringLiteral("And/Or") + row);
        cmbField[r]->setAccessibleName(QStringLiteral("Field") + row);
        cmbOp[r]->setAccessibleName(QStringLiteral("Function") + row);
        TxtVal[r]->setAccessibleName(QStringLiteral("Criteria") + row);
        grid->addWidget(cmbField[r], r + 1, 1);
        grid->addWidget(cmbOp[r], r + 1, 2);
        grid->addWidget(TxtVal[r], r + 1, 3);
    }
    // Set after the loop because the controls of row 0 exist only then. The buddy is what lets a
    // heading's access key move the focus.
    fieldHeading->setBuddy(cmbField[0]);
    functionHeading->setBuddy(cmbOp[0]);
    criteriaHeading->setBuddy(TxtVal[0]);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* FilterDialog::buildSortOrder()
{
    QGroupBox* box = frame(QStringLiteral("S&ort Order"), this);
    auto* grid = new QGridLayout(box);
    for (int k = 0; k < 4; ++k) {
        // The ampersand lands before the digit: k = 0 gives "Field&1", shown as Field1 and reached
        // with Alt+1.
        auto* heading = new QLabel(QStringLiteral("Field&") + QString::number(k + 1), box);
        grid->addWidget(heading, 0, k);
        // The first key has its own entry list, so do not assume that one index means the same
        // field there as in the other three.
        cmbSort[k] = pickList(indexed("cmbSort", k),
                              k == 0 ? kSortFirstFieldEntries : kSortFieldEntries, box);
        heading->setBuddy(cmbSort[k]);
        cmbOrder[k] = pickList(indexed("cmbOrder", k), kSortDirectionEntries, box);
        cmbOrder[k]->setAccessibleName(QStringLiteral("Order of field %1").arg(k + 1));
        grid->addWidget(cmbSort[k], 1, k);
        grid->addWidget(cmbOrder[k], 2, k);
        grid->setColumnStretch(k, 1);
    }
    return box;
}

// One loop serves conditions and sort keys because there are four of each. The state holds list
// indexes, not texts, so reordering an entry list changes what a remembered value selects.
void FilterDialog::showRemembered()
{
    const AppState& state = appState();
    for (int r = 0; r < 4; ++r) {
        if (cmbAnd[r])
            cmbAnd[r]->setCurrentIndex(state.filterJoin[r]);
        cmbField[r]->setCurrentIndex(state.filterField[r]);
        cmbOp[r]->setCurrentIndex(state.filterFunction[r]);
        TxtVal[r]->setText(state.filterCriteria[r]);
        cmbSort[r]->setCurrentIndex(state.sortField[r]);
        cmbOrder[r]->setCurrentIndex(state.sortOrder[r]);
    }
}

// Changes the controls only. The remembered state is written by apply(), so Reset followed by
// Cancel leaves the remembered choices as they were.
void FilterDialog::resetControls()
{
    for (int r = 0; r < 4; ++r) {
        if (cmbAnd[r])
            cmbAnd[r]->setCurrentIndex(0);
        cmbField[r]->setCurrentIndex(0);
        // -1 leaves the list blank, with no function chosen, whereas 0 above selects the first
        // entry.
        cmbOp[r]->setCurrentIndex(-1);
        TxtVal[r]->clear();
        cmbSort[r]->setCurrentIndex(-1);
    }
    // Has to follow the loop, which has just blanked all four sort keys; the first key then always
    // has a field after a reset.
    cmbSort[0]->setCurrentIndex(kDateSortPosition);
}

// A blank list is reported as -1, and the criteria text is taken as typed, without trimming. Row 0
// has no join list, so its join is a fixed 0.
FilterInputs FilterDialog::inputs() const
{
    FilterInputs in;
    for (int r = 0; r < 4; ++r) {
        in.join[r] = cmbAnd[r] ? cmbAnd[r]->currentIndex() : 0;
        in.field[r] = cmbField[r]->currentIndex();
        in.function[r] = cmbOp[r]->currentIndex();
        in.criteria[r] = TxtVal[r]->text();
        in.sortField[r] = cmbSort[r]->currentIndex();
        in.sortOrder[r] = cmbOrder[r]->currentIndex();
    }
    return in;
}

// Stores the raw indexes that showRemembered() reads back. A blank list's -1 survives the
// narrowing to qint16, so it comes back blank.
void FilterDialog::remember(const FilterInputs& in)
{
    AppState& state = appState();
    for (int r = 0; r < 4; ++r) {
        if (r > 0)
            state.filterJoin[r] = qint16(in.join[r]);
        state.filterField[r] = qint16(in.field[r]);
        state.filterFunction[r] = qint16(in.function[r]);
        state.filterCriteria[r] = in.criteria[r];
        state.sortField[r] = qint16(in.sortField[r]);
        state.sortOrder[r] = qint16(in.sortOrder[r]);
    }
}

void FilterDialog::apply()
{
    BusyPointer busy;
    AppState& state = appState();
    // The old results go before the input is examined, so a refused or failed attempt leaves
    // AppState with the base query and empty clauses, not with the previous filter.
    state.sightingQuery = SqlQuery(state.baseQuery);
    state.reportSelection.clear();
    state.sortClause.clear();

    const FilterInputs in = inputs();
    const FilterResult result = buildFilter(state.baseQuery, in);
    if (result.refused()) {
        busy.restore();
        prompter().beep();
        showInformation(QStringLiteral("Improper Date"), QStringLiteral("You must enter a proper date."), this);
        TxtVal[result.refusedRow]->setFocus();
        return;
    }
    try {
        // The report calls come before the new results are stored. If one throws, AppState keeps
        // the cleared values from above, nothing is remembered and the dialog stays open.
        for (int k = 0; k < 4; ++k)
            m_report.setSortField(k, result.reportSortKeys[k]);
        setReportFilterText(m_report, result.description);
    } catch (const std::exception& e) {
        busy.restore();
        showFailure(e, this);
        return;
    }
    state.sortClause = result.sortClause;
    state.sightingQuery = result.query;
    state.reportSelection = result.selectionFormula;
    // Uses the same snapshot the query was built from, so the remembered controls match the filter
    // in force.
    remember(in);
    busy.restore();
    accept();
}

bool FilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed here. It still goes on to the base class and the box, so the
    // focus change runs its normal course.
    if (leavesControl(event)) {
        // The row is found by comparing pointers and captured by value. With the dialog as the
        // timer's context, a pending check is dropped if the dialog is destroyed first.
        for (int r = 0; r < 4; ++r) {
            if (watched == TxtVal[r])
                // After the focus change is done, so the box can take the focus back.
                QTimer::singleShot(0, this, [this, r] { checkDateEntry(r); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FilterDialog::checkDateEntry(int row)
{
    // A closed dialog, or focus already put back (a refused Apply), asks nothing more.
    if (!isVisible() || TxtVal[row]->hasFocus())
        return;
    // The field is recognised by its displayed text, so rewording the "Date" entry would switch
    // this check off.
    if (cmbField[row]->currentText() != QLatin1String("Date") || isDateText(TxtVal[row]->text()))
        return;
    showInformation(QStringLiteral("Date Entry Error"),
                    QStringLiteral("You must enter a date in the proper format."), this);
    TxtVal[row]->setFocus();
}

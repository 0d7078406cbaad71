#include "frmregionlist.h"

#include "boundgrid.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/childwindow.h"
#include "common/fieldbinding.h"
#include "common/fieldentry.h"
#include "common/namedbutton.h"
#include "common/pendingedits.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/boundview.h"
#include "data/errors.h"
#include "data/textfold.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// What sets the four lists apart; everything else is the same form.
struct RegionListTraits {
    const char* objectName;
    const char* caption;
    const char* savedQuery;
    const char* keyColumn;      // nullptr: the saved query's order stands (counties by entry)
    const char* table;          // for the duplicate test
    const char* nameColumn;
    const char* codeColumn;     // nullptr: the list has no codes
    const char* placeholder;
    const char* nameLabel;
    int maxLength;              // 0: no limit of its own
    const char* gridCaption;
    PickList pickList;
    const char* missingName;
    const char* deleteRefusal;
    bool protectsNorthAmerica;
    bool handlesEmpty;
};

namespace {

// "checklist.You" has no blank: the texts are as the users know them.
const RegionListTraits kLists[] = {
    {"frmCountry", "Country List Entry Form", "GetCountries", "Country_ID", "Countries", "Country",
     "countryID", "XXX", "Edit &Name", 0, "Country List", PickList::Country,
     "You must enter a Country name.",
     "This record cannot be deleted. It is linked to a checklist.You can only delete "
     "records with code XXX.",
     true, false},
    {"frmState", "State/Province List Entry Form", "GetStates", "State_ID", "States", "StateName",
     "StateCode", "XX", "Edit &Name", 0, "State/Province List", PickList::State,
     "You must enter a State or Province name.",
     "This record cannot be deleted. It is linked to a checklist.", false, false},
    {"frmCounty", "County/District List Entry Form", "GetCounties", nullptr, "Counties", "County",
     "countyID", "XXX", "Edit &Name", 0, "County/District List", PickList::County,
     "You must enter a County or District name.",
     "This record cannot be deleted. It is linked to a checklist.You can only delete "
     "records with code XXX.",
     false, false},
    {"frmSite", "Site List Entry Form", "GetSites", "Site_ID", "Sites", "Site", nullptr, nullptr,
     "Edit Site &Name", 25, "Site List", PickList::Site, "You must enter a Site name.",
     nullptr, false, true},
};

const QString kNorthAmericaCode = QStringLiteral("NAM");
const QString kNorthAmericaName = QStringLiteral("US/Canada");
const QString kEditNotAllowed = QStringLiteral("Edit not Allowed");

QString text(const char* latin1) { return QString::fromLatin1(latin1); }

// The saved query sorts by NOCASE, which knows only ASCII letters: the window sorts by
// SORVI_TEXT, so "Åland Islands" stands with the A's. Equal names keep their entry order.
QString recordSource(const RegionListTraits& traits)
{
    if (!traits.keyColumn)
        return text(traits.savedQuery);
    return QStringLiteral("SELECT * FROM ") + text(traits.savedQuery) + QStringLiteral(" ORDER BY ")
        + text(traits.nameColumn) + textCollation() + QStringLiteral(", ") + text(traits.keyColumn);
}

}  // namespace

FrmRegionList::FrmRegionList(RegionList list, QWidget* parent)
    : ListEntryWindow(parent), m_list(list), m_traits(kLists[static_cast<int>(list)])
{
    setObjectName(text(m_traits.objectName));
    setWindowTitle(text(m_traits.caption));
    placeOnFirstShow(this, 300);
    buildControls();
    setFixedSize(twipsToPixels(5400, 5700));
    openView();
}

FrmRegionList::~FrmRegionList() = default;

void FrmRegionList::setPickListTarget(std::function<PickListTarget*()> target)
{
    m_pickListTarget = std::move(target);
}

bool FrmRegionList::isRegion() const { return m_traits.codeColumn != nullptr; }

void FrmRegionList::buildControls()
{
    grid = new BoundGrid(*Data1, {text(m_traits.nameColumn)}, {}, this);
    grid->setObjectName(QStringLiteral("grid"));
    // The name check has just said the name is missing; the row is not left without one.
    grid->setLeaveCheck([this] { return !txtName->text().trimmed().isEmpty(); });
    auto* gridCaption = new QLabel(text(m_traits.gridCaption), this);
    gridCaption->setObjectName(QStringLiteral("lblGridCaption"));
    // Named for screen readers only: the grid hands the keyboard on to the name field.
    gridCaption->setBuddy(grid);
    gridCaption->setAlignment(Qt::AlignCenter);
    gridCaption->setFrameShape(QFrame::Panel);
    gridCaption->setFrameShadow(QFrame::Raised);

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    if (m_traits.maxLength > 0)
        txtName->setMaxLength(m_traits.maxLength);
    installFieldEntrySelection(txtName);
    txtName->installEventFilter(this);
    grid->setFocusTarget(txtName);
    auto* nameLabel = new QLabel(text(m_traits.nameLabel), this);
    nameLabel->setObjectName(QStringLiteral("lblName"));
    nameLabel->setBuddy(txtName);

    auto* fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(txtName, 1, 0);
    fields->setColumnStretch(0, 3);
    if (isRegion()) {
        auto* codeHeading = new QLabel(QStringLiteral("Code"), this);
        codeHeading->setAlignment(Qt::AlignCenter);
        lblCode = new QLabel(this);
        lblCode->setObjectName(QStringLiteral("lblCode"));
        lblCode->setAlignment(Qt::AlignCenter);
        lblCode->setFrameShape(QFrame::Box);
        fields->addWidget(codeHeading, 0, 1);
        fields->addWidget(lblCode, 1, 1);
        fields->setColumnStretch(1, 1);
    }

    cmdAdd = namedButton(QStringLiteral("cmdAdd"), QStringLiteral("Add"), this);
    cmdDelete = namedButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    cmdRestore = namedButton(QStringLiteral("cmdRestore"), QStringLiteral("&Restore"), this);
    setRestoreButton(cmdRestore);
    cmdUpdate = namedButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), this);
    cmdClose = namedButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    cmdUpdate->setDefault(true);
    new DialogButtons(this, cmdUpdate);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdDelete, cmdRestore, cmdUpdate, cmdClose})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->addWidget(gridCaption);
    layout->addWidget(grid, 1);
    layout->addSpacing(6);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &FrmRegionList::add);
    connect(cmdUpdate, &QPushButton::clicked, this, &FrmRegionList::update);
    connect(cmdDelete, &QPushButton::clicked, this, &FrmRegionList::deleteRow);
    connect(cmdRestore, &QPushButton::clicked, this, &FrmRegionList::restore);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(Data1, &BoundView::validate, this, &FrmRegionList::guardRecord);
}

void FrmRegionList::openView()
{
    Data1->setDatabaseName(appState().paths.databaseFile());
    Data1->setRecordSource(recordSource(m_traits));
    bindLineEdit(*Data1, text(m_traits.nameColumn), txtName);
    if (isRegion())
        bindLabel(*Data1, text(m_traits.codeColumn), lblCode);
    try {
        Data1->refresh();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    grid->followView();
    setState(hasRows() ? State::Browsing : State::Empty);
}

void FrmRegionList::setState(State state)
{
    m_state = state;
    cmdAdd->setEnabled(state != State::Adding);
    for (QWidget* w : {static_cast<QWidget*>(cmdDelete), static_cast<QWidget*>(cmdRestore),
                       static_cast<QWidget*>(grid)})
        w->setEnabled(state == State::Browsing);
    cmdUpdate->setEnabled(state != State::Empty);
    txtName->setEnabled(state != State::Empty);
    if (appDatabaseIsReadOnly()) {
        for (QPushButton* b : {cmdAdd, cmdDelete, cmdUpdate})
            b->setEnabled(false);
        // A name typed could never be written, and would keep the window from closing.
        txtName->setReadOnly(true);
    }
}

QString FrmRegionList::currentCode() const
{
    if (!isRegion() || !Data1->hasRecordSet() || !Data1->recordSet().hasCurrent())
        return {};
    return Data1->recordSet().value(text(m_traits.codeColumn)).toString();
}

bool FrmRegionList::renamesNorthAmerica() const
{
    return m_traits.protectsNorthAmerica && currentCode() == kNorthAmericaCode
        && txtName->text() != kNorthAmericaName;
}

void FrmRegionList::add()
{
    try {
        RecordSet& rs = Data1->recordSet();
        rs.addNew();
        if (isRegion())
            rs.setValue(text(m_traits.codeColumn), text(m_traits.placeholder));
        rs.setValue(text(m_traits.nameColumn), QStringLiteral(" "));
        rs.update();
        rs.setBookmark(rs.lastModified());
    } catch (const SorviError& e) {
        showFailure(e, this);
        return;
    }
    setState(State::Adding);
    txtName->setFocus(Qt::OtherFocusReason);
}

// Exact, in code: the table's text columns compare without regard to case, the test must
// not. Stored names as stored; the current row takes part.
bool FrmRegionList::isDuplicate(const QString& name) const
{
    auto rows = viewDatabase().openRecordSet(
        QStringLiteral("Select %1 From %2").arg(text(m_traits.nameColumn), text(m_traits.table)),
        RecordSetKind::Snapshot);
    for (int row = 0; row < rows->recordCount(); ++row) {
        if (rows->valueAt(row, 0).toString() == name)
            return true;
    }
    return false;
}

void FrmRegionList::update()
{
    try {
        if (isDuplicate(txtName->text().trimmed())) {
            showInformation(QStringLiteral("Duplicate Name"),
                            QStringLiteral("Duplicate name in list. Can not enter."), this);
            txtName->setFocus(Qt::OtherFocusReason);
            return;
        }
        saveCurrentRow();
    } catch (const SorviError& e) {
        showFailure(e, this);
        return;
    }
    grid->followView();
    setState(State::Browsing);
    txtName->setFocus(Qt::OtherFocusReason);
}

void FrmRegionList::deleteRow()
{
    try {
        if (isRegion() && currentCode() != text(m_traits.placeholder)) {
            showInformation(QStringLiteral("Delete Not Allowed"), text(m_traits.deleteRefusal),
                            this);
            txtName->setFocus(Qt::OtherFocusReason);
            return;
        }
        deleteCurrentRow();
    } catch (const SorviError& e) {
        showFailure(e, this);
        return;
    }
    if (!hasRows())
        setState(State::Empty);
    else
        txtName->setFocus(Qt::OtherFocusReason);
}

void FrmRegionList::restore()
{
    try {
        Data1->restoreFields();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    txtName->setFocus(Qt::OtherFocusReason);
}

// Leaving the name field.
void FrmRegionList::nameCheck()
{
    // Without a current row the field shows nothing to check.
    if (!Data1->hasRecordSet() || !Data1->recordSet().hasCurrent())
        return;
    m_checking = true;
    try {
        if (txtName->text().trimmed().isEmpty()) {
            showInformation(QStringLiteral("Missing Name"), text(m_traits.missingName), this);
            txtName->setFocus(Qt::OtherFocusReason);
        } else if (renamesNorthAmerica()) {
            showInformation(kEditNotAllowed, QStringLiteral("This region name must remain US/Canada."),
                            this);
            Data1->restoreFields();
        }
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    m_checking = false;
}

// Before the view leaves or writes the current row: the US/Canada row keeps its name,
// also when Enter pressed Update without the field being left. A rename to a name another
// row has is refused as Update refuses it, also when leaving the row or closing would write
// it; the move goes on with the stored name.
void FrmRegionList::guardRecord(RowAction action)
{
    if (renamesNorthAmerica()) {
        showInformation(kEditNotAllowed, QStringLiteral("This region must remain North America."),
                        this);
        Data1->restoreFields();
        return;
    }
    // Update checks for itself; a deleted row writes nothing.
    const bool leaving = action == RowAction::Move || action == RowAction::AddNew || action == RowAction::Close;
    if (leaving && renamesToAnotherRowsName()) {
        showInformation(QStringLiteral("Duplicate Name"),
                        QStringLiteral("Duplicate name in list. Can not enter."), this);
        Data1->restoreFields();
    }
}

bool FrmRegionList::renamesToAnotherRowsName() const
{
    if (!Data1->hasRecordSet() || !Data1->recordSet().hasCurrent())
        return false;
    const QString typed = txtName->text();
    try {
        if (typed == Data1->recordSet().value(text(m_traits.nameColumn)).toString())
            return false;
        return isDuplicate(typed.trimmed());
    } catch (const SorviError&) {
        // The write that follows meets the same fault and reports it.
        return false;
    }
}

bool FrmRegionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtName && leavesField(event))
        nameCheck();
    return QWidget::eventFilter(watched, event);
}

bool FrmRegionList::refuseMissingName()
{
    if (!txtName->text().trimmed().isEmpty())
        return false;
    showInformation(QStringLiteral("Missing Name"), text(m_traits.missingName), this);
    txtName->setFocus(Qt::OtherFocusReason);
    return true;
}

void FrmRegionList::refillPickList()
{
    PickListTarget* target = appState().sightingFormOpen && m_pickListTarget
                                 ? m_pickListTarget()
                                 : nullptr;
    if (!target)
        return;
    target->clearPickList(m_traits.pickList);
    if (!hasRows())
        return;
    RecordSet& rs = Data1->recordSet();
    const int column = rs.columnIndex(text(m_traits.nameColumn));
    for (int row = 0; row < rs.recordCount(); ++row) {
        const QString name = rs.valueAt(row, column).toString();
        // The sighting window never offers the USA/Canada region as a country.
        if (m_traits.protectsNorthAmerica && name == kNorthAmericaName)
            continue;
        target->addPickListEntry(m_traits.pickList, name);
    }
}

// True when the window may close. A region list that is Adding examines the added row,
// as the site list always does, so closing right after Add stores no blank region.
bool FrmRegionList::closeCheck()
{
    try {
        if (!hasRows()) {
            if (m_traits.handlesEmpty)
                refillPickList();
            return true;
        }
        if ((m_traits.handlesEmpty || m_state == State::Adding) && refuseMissingName())
            return false;
        // Moving to the first row writes the edit; one that cannot be written stays.
        if (!writePendingEdits(*Data1, this))
            return false;
        Data1->recordSet().moveFirst();
        if (!m_traits.handlesEmpty && refuseMissingName())
            return false;
        refillPickList();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    return true;
}

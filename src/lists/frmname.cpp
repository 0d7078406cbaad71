/*
 * Edits the RegionData names through one view, Data1, whose current row is shared by the grid and
 * the two bound fields. The constructor builds the controls, binds them and loads the rows, and
 * then sets the browsing state, an order needed because each step uses what the one before made.
 * Add writes a placeholder row straight away and holds back most other commands until Update has
 * saved it. The same tests for a blank name and an unreadable order run when a field is left, when
 * another grid row is chosen and when the window closes.
 */
#include "frmname.h"

#include "boundgrid.h"
#include "frmfind2.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/childwindow.h"
#include "common/fieldbinding.h"
#include "common/fieldentry.h"
#include "common/namedbutton.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/boundview.h"
#include "data/errors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rows that share a Sortorder come in no fixed order among themselves.
const QString kSource = QStringLiteral("Select * from regiondata Order by Sortorder");
const QString kMissingNameTitle = QStringLiteral("Missing Name");
const QString kMissingNameText = QStringLiteral("You must enter a bird name.");
const QString kInvalidNumberTitle = QStringLiteral("Invalid Number");
const QString kInvalidNumberText = QStringLiteral("You must enter a valid number.");

// The order field accepts any text that reads as a finite number once trimmed: "nan"
// and "inf" read as numbers too, but SQLite stores NaN as NULL.
bool readsAsNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

FrmName::FrmName(QWidget* parent) : ListEntryWindow(parent)
{
    setObjectName(QStringLiteral("frmName"));
    setWindowTitle(QStringLiteral("Bird Name  Entry Form"));
    placeOnFirstShow(this, 400);
    buildControls();
    setFixedSize(twipsToPixels(6600, 6300));
    openView();
    setState(State::Browsing);
}

FrmName::~FrmName() = default;

void FrmName::buildControls()
{
    grid = new BoundGrid(*Data1, {QStringLiteral("Name"), QStringLiteral("SortOrder")},
                         {QStringLiteral("Bird Name"), QStringLiteral("Sort Order")}, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Bird names"));
    // Column 0 stretches over what is left, so only the order column needs a width.
    grid->setColumnWidth(1, twipsToPixelsX(1300));
    // The field check has just said what is wrong; the row is not left with it.
    grid->setLeaveCheck([this] {
        // Keep these tests in step with fieldCheck(): a fault found only here would refuse the row
        // without a message.
        return !nameField()->text().trimmed().isEmpty() && readsAsNumber(orderField()->text());
    });

    txtFields[2] = new QLineEdit(this);
    txtFields[2]->setObjectName(QStringLiteral("txtFields_2"));
    txtFields[1] = new QLineEdit(this);
    txtFields[1]->setObjectName(QStringLiteral("txtFields_1"));
    txtFields[1]->setMaxLength(10);
    lblID = new QLabel(this);
    lblID->setObjectName(QStringLiteral("lblID"));
    // Kept out of sight; openView() binds it to the current row's Bird_ID.
    lblID->hide();
    grid->setFocusTarget(nameField());

    cmdAdd = namedButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), this);
    cmdDelete = namedButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    cmdRestore = namedButton(QStringLiteral("cmdRestore"), QStringLiteral("&Restore"), this);
    setRestoreButton(cmdRestore);
    cmdUpdate = namedButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), this);
    cmdFind = namedButton(QStringLiteral("cmdFind"), QStringLiteral("&Find"), this);
    cmdClose = namedButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    cmdUpdate->setDefault(true);
    new DialogButtons(this, cmdUpdate);

    auto* fields = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Edit &Name"), this);
    nameLabel->setBuddy(nameField());
    auto* orderLabel = new QLabel(QStringLiteral("&Order"), this);
    orderLabel->setBuddy(orderField());
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(orderLabel, 0, 1);
    fields->addWidget(nameField(), 1, 0);
    fields->addWidget(orderField(), 1, 1);
    fields->setColumnStretch(0, 4);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdDelete, cmdRestore, cmdUpdate, cmdFind, cmdClose})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(fields);
    layout->addWidget(lblID);
    layout->addLayout(buttons);

    for (QLineEdit* field : {nameField(), orderField()}) {
        installFieldEntrySelection(field);
        // Routes the field's events through eventFilter(), which is how leaving it starts
        // fieldCheck().
        field->installEventFilter(this);
    }
    connect(cmdAdd, &QPushButton::clicked, this, &FrmName::add);
    connect(cmdUpdate, &QPushButton::clicked, this, &FrmName::update);
    connect(cmdDelete, &QPushButton::clicked, this, &FrmName::deleteName);
    connect(cmdRestore, &QPushButton::clicked, this, &FrmName::restore);
    connect(cmdFind, &QPushButton::clicked, this, &FrmName::find);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

void FrmName::openView()
{
    Data1->setDatabaseName(appState().paths.databaseFile());
    Data1->setRecordSource(kSource);
    bindLineEdit(*Data1, QStringLiteral("Name"), nameField());
    bindLineEdit(*Data1, QStringLiteral("SortOrder"), orderField());
    bindLabel(*Data1, QStringLiteral("Bird_ID"), lblID);
    try {
        Data1->refresh();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    // Runs after a failed refresh() too: without a current row followView() just clears the
    // selection.
    grid->followView();
}

// Update and Close are not switched by the state: while a bird is being added the grid is
// disabled, so no other row can be chosen, and update() leads back to Browsing.
void FrmName::setState(State state)
{
    const bool browsing = state == State::Browsing;
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(cmdAdd), static_cast<QWidget*>(cmdDelete),
                       static_cast<QWidget*>(cmdRestore), static_cast<QWidget*>(cmdFind),
                       static_cast<QWidget*>(grid)})
        w->setEnabled(browsing);
    // Has to come after the loop, which would otherwise enable Add and Delete again in the
    // browsing state. Find and Restore keep what the loop gave them.
    if (appDatabaseIsReadOnly()) {
        for (QPushButton* b : {cmdAdd, cmdDelete, cmdUpdate})
            b->setEnabled(false);
        // An edit typed could never be written, and would keep the window from closing.
        for (QLineEdit* field : {nameField(), orderField()})
            field->setReadOnly(true);
    }
}

// Returns false only when no row has the name in any letter case.
bool FrmName::moveToName(const QString& name)
{
    RecordSet& rs = Data1->recordSet();
    const Condition sameName{QStringLiteral("Name"), CompareOp::Equal, name};
    rs.findFirst(sameName);
    if (rs.noMatch())
        return false;
    // The table compares names without regard to case: of "Blue Jay" and "blue jay" the
    // one spelt as asked is meant.
    const Bookmark first = rs.bookmark();
    // This comparison does regard case. Asked for "blue jay" with "Blue Jay" stored first, it
    // rejects that row, and findNext() goes on to the exact one.
    while (rs.value(QStringLiteral("Name")).toString() != name) {
        rs.findNext(sameName);
        if (rs.noMatch()) {
            // No exact spelling exists, so the first match stands: "BLUE JAY" lands on "Blue Jay".
            rs.setBookmark(first);
            break;
        }
    }
    return true;
}

// The next key of this window: maxNum + 1 on the first Add after opening, then one more
// each time. Throws ErrOverflow past the 16-bit range.
qint16 FrmName::nextBirdID()
{
    // Counted in 64 bits, so 32767 + 1 gives 32768 and reaches the range check instead of
    // wrapping.
    qlonglong next = qlonglong(m_lastBirdID) + 1;
    if (m_lastBirdID == 0) {
        // Read on the first Add only; later calls count on from m_lastBirdID.
        auto maxNum = viewDatabase().openRecordSet(QStringLiteral("maxNum"),
                                                       RecordSetKind::Snapshot);
        // An empty RegionData gives no number (NULL): the first bird is 1. Keys start at 1
        // so that 0 keeps meaning "nothing given out yet".
        const qlonglong last =
            maxNum->hasCurrent() ? maxNum->value(QStringLiteral("LastNum")).toLongLong() : 0;
        // A highest key of 811 gives 812; a negative one is lifted to 1.
        next = std::max<qlonglong>(last + 1, 1);
    }
    if (next > std::numeric_limits<qint16>::max())
        throw SorviError(ErrOverflow);
    // Remembered before the row is written, so an Add that fails afterwards skips its number. When
    // the range check throws, the old value stays.
    return m_lastBirdID = qint16(next);
}

// The new row is stored before the user types anything, and the fields then edit it like any other
// row. On a failure the window stays in its browsing state.
void FrmName::add()
{
    try {
        const qint16 id = nextBirdID();
        RecordSet& rs = Data1->recordSet();
        rs.addNew();
        rs.setValue(QStringLiteral("Bird_ID"), qlonglong(id));
        rs.setValue(QStringLiteral("SortOrder"), 1);
        // A single space trims to an empty text, so the checks on leaving the field and on closing
        // ask for a real name.
        rs.setValue(QStringLiteral("Name"), QStringLiteral(" "));
        rs.update();
        // The fields show the current row, so the new one has to become current before typing
        // starts.
        rs.setBookmark(rs.lastModified());
    } catch (const SorviError& e) {
        showFailure(e, this);
        return;
    }
    setState(State::Adding);
    nameField()->setFocus(Qt::OtherFocusReason);
}

void FrmName::update()
{
    // Enter presses Update without leaving the field: an order that is no number would
    // otherwise be written.
    if (hasRows() && !readsAsNumber(orderField()->text())) {
        showInformation(kInvalidNumberTitle, kInvalidNumberText, this);
        orderField()->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        saveCurrentRow();
    } catch (const SorviError& e) {
        // Returning here skips setState(), so a bird being added stays in the adding state and
        // Update can be tried again.
        showFailure(e, this);
        return;
    }
    // Redraws the grid with the saved text and selects the row again.
    grid->followView();
    setState(State::Browsing);
    nameField()->setFocus(Qt::OtherFocusReason);
}

// Sightings are looked up before the question is asked, so the user is never asked to confirm a
// deletion that would then be refused.
void FrmName::deleteName()
{
    try {
        RecordSet& rs = Data1->recordSet();
        const QVariant birdID = rs.value(QStringLiteral("Bird_ID"));
        // Distinct keeps the snapshot to one row per bird, however many sightings it has.
        auto sighted = viewDatabase().openRecordSet(
            QStringLiteral("Select Distinct Bird_ID From Sightings"), RecordSetKind::Snapshot);
        sighted->findFirst({QStringLiteral("Bird_ID"), CompareOp::Equal, birdID});
        if (!sighted->noMatch()) {
            showInformation(QStringLiteral("Cannot Delete Name"),
                            QStringLiteral("This bird has sighting entries in the database. "
                                           "These must be deleted first."),
                            this);
            return;
        }
        if (!confirm(QStringLiteral("Delete Name"),
                     QStringLiteral("You are about to delete the current name. "
                                    "Do you wish to continue?"),
                     PromptIcon::Question, this))
            return;
        deleteCurrentRow();
    } catch (const SorviError& e) {
        showFailure(e, this);
        return;
    }
    nameField()->setFocus(Qt::OtherFocusReason);
}

void FrmName::restore()
{
    try {
        Data1->restoreFields();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    // Reached after a failure as well, since the handler above does not return.
    nameField()->setFocus(Qt::OtherFocusReason);
}

void FrmName::find()
{
    // The finder moves this window itself through moveToName(), so the result of exec() is not
    // needed. As exec() blocks, the dialog is gone before this window can be.
    FrmFind2 finder(this, this);
    finder.exec();
}

// Leaving either field: both checks, in this order, the second whatever the first found.
void FrmName::fieldCheck()
{
    // Without rows there is nothing to correct, and empty fields would fail both checks.
    if (!hasRows())
        return;
    // Stays set while the messages are up and the focus is moved, since both cause focus events of
    // their own.
    m_checking = true;
    if (nameField()->text().trimmed().isEmpty()) {
        showInformation(kMissingNameTitle, kMissingNameText, this);
        nameField()->setFocus(Qt::OtherFocusReason);
    }
    // When both checks fail, two messages appear and the focus ends in the order field.
    if (!readsAsNumber(orderField()->text())) {
        showInformation(kInvalidNumberTitle, kInvalidNumberText, this);
        orderField()->setFocus(Qt::OtherFocusReason);
    }
    m_checking = false;
}

bool FrmName::eventFilter(QObject* watched, QEvent* event)
{
    if (leavesField(event))
        fieldCheck();
    // The event is passed on after the check, so the field still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

// The close check writes nothing; the view writes a pending edit as it closes.
bool FrmName::closeCheck()
{
    // An empty table must not keep the window open over its blank fields.
    if (!hasRows())
        return true;
    // Unlike fieldCheck(), this stops at the first fault, so one attempt to close shows one
    // message and leaves the focus on the field it names.
    if (nameField()->text().trimmed().isEmpty()) {
        showInformation(kMissingNameTitle, kMissingNameText, this);
        nameField()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!readsAsNumber(orderField()->text())) {
        showInformation(kInvalidNumberTitle, kInvalidNumberText, this);
        orderField()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

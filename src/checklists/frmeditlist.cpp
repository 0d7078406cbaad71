/*
 * Runs a window that edits one region's column of RegionData, bird by bird or in bulk. The
 * constructor builds the controls and loads the bird and region names; OK then looks up the
 * region's code and opens its column as a Checklist. From then on the current list row is mapped
 * through positionOfListRow to a record, which the status label shows and Add and Remove write.
 * The bulk commands update the table by SQL, past the open record set, so they reopen it
 * afterwards. Print takes its region from the region box, not from the open checklist.
 */
#include "frmeditlist.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/childwindow.h"
#include "common/namedbutton.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "data/regionnames.h"
#include "data/statement.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kDeleteAllTitle = QStringLiteral("Delete All Checklist Entries");
const QString kDeleteAllText = QStringLiteral(
    "You are about to DELETE all entries for the current checklist. Do you wish to continue?");
const QString kUnavailableTitle = QStringLiteral("Checklist Unavailable");

// The window's size in twips.
constexpr int kWidthTwips = 7200;
constexpr int kHeightTwips = 4800;

// Names compare as the database compares them: without regard to case.
QString nameKey(const QString& name)
{
    return name.toCaseFolded();
}

// Doubles each single quote so that the text can stand inside a quoted formula string: Cote
// d'Ivoire becomes 'Cote d''Ivoire'. Undoubled, the quote in the name would end the literal early.
QString quotedLiteral(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

}  // namespace

FrmEditList::FrmEditList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEditList"));
    setWindowTitle(QStringLiteral("Checklist Maintenance"));
    placeOnFirstShow(this, 500);
    setFixedFrame(this);
    buildControls();
    setFixedSize(twipsToPixels(kWidthTwips, kHeightTwips));
    // Both loads fill widgets, so they come after buildControls(). A SorviError is shown and not
    // passed on, so the window still comes up, with the lists that were not reached left empty.
    try {
        loadBirdNames();
        fillRegions(RegionKindId::Country);
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

// Defined here, where recordset.h is included: the header only forward-declares RecordSet, and the
// unique_ptr inside Checklist needs the complete type to delete it.
FrmEditList::~FrmEditList() = default;

bool FrmEditList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbRegion && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true ends the
        // event here; otherwise the combo box would handle the same key press as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cmdregion->isEnabled()) {
            cmdregion->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The widgets belong to their Qt parents, so the members are plain pointers that nothing here
// deletes. Signals are connected last, so setting the starting states runs no handler.
void FrmEditList::buildControls()
{
    auto* statusFrame = new QGroupBox(QStringLiteral("Status in"), this);
    lblRegion = new QLabel(QStringLiteral("Region"), statusFrame);
    lblRegion->setObjectName(QStringLiteral("lblRegion"));
    lblRegion->setAlignment(Qt::AlignCenter);
    QFont bold = lblRegion->font();
    bold.setBold(true);
    lblRegion->setFont(bold);
    auto* recorded = new QLabel(QStringLiteral("Recorded in Checklist"), statusFrame);
    recorded->setAlignment(Qt::AlignCenter);
    lblStat = new QLabel(statusFrame);
    lblStat->setObjectName(QStringLiteral("lblStat"));
    lblStat->setAlignment(Qt::AlignCenter);
    lblStat->setFrameShape(QFrame::Box);
    auto* statusLayout = new QVBoxLayout(statusFrame);
    statusLayout->addWidget(lblRegion);
    statusLayout->addWidget(recorded);
    statusLayout->addWidget(lblStat);

    lstName = new QListWidget(this);
    lstName->setObjectName(QStringLiteral("lstName"));
    lstName->setAccessibleName(QStringLiteral("Bird names"));
    lstName->setUniformItemSizes(true);   // keeps 11,000 names quick to lay out
    lstName->setEnabled(false);

    auto* regionFrame = new QGroupBox(QStringLiteral("Re&gion"), this);
    // Access keys are those the buttons (O, A, R, D, P, H, C) leave free; the status
    // frame holds nothing to go to, so it has none.
    auto* select = new QLabel(QStringLiteral("&Select a Checklist"), regionFrame);
    select->setFont(bold);
    cmbRegion = new QComboBox(regionFrame);
    cmbRegion->setObjectName(QStringLiteral("cmbRegion"));
    select->setBuddy(cmbRegion);
    auto* kinds = new QButtonGroup(this);
    const std::array<QString, 3> kindTexts{QStringLiteral("Cou&ntry"),
                                           QStringLiteral("S&tate/Province"),
                                           QStringLiteral("Count&y/District")};
    auto* kindLayout = new QVBoxLayout;
    // The button id is the loop index and also the RegionKindId value: optRegionClicked() and
    // selectedKind() cast it straight back. The texts must therefore keep the order of the enum, 0
    // for country, 1 for state, 2 for county.
    for (int i = 0; i < 3; ++i) {
        optRegion[i] = new QRadioButton(kindTexts[i], regionFrame);
        optRegion[i]->setObjectName(QStringLiteral("optRegion_%1").arg(i));
        kinds->addButton(optRegion[i], i);
        kindLayout->addWidget(optRegion[i]);
    }
    // idClicked comes only from a click, not from setChecked(), so the constructor has to fill in
    // the country names itself.
    optRegion[0]->setChecked(true);
    cmdregion = namedButton(QStringLiteral("cmdregion"), QStringLiteral("&OK"), regionFrame);
    cmdAdd = namedButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), regionFrame);
    cmdDelete = namedButton(QStringLiteral("cmdDelete"), QStringLiteral("&Remove"), regionFrame);
    auto* regionButtons = new QVBoxLayout;
    regionButtons->addWidget(cmdregion);
    regionButtons->addStretch();
    regionButtons->addWidget(cmdAdd);
    regionButtons->addWidget(cmdDelete);
    auto* kindRow = new QHBoxLayout;
    kindRow->addLayout(kindLayout);
    kindRow->addLayout(regionButtons);
    auto* regionLayout = new QVBoxLayout(regionFrame);
    regionLayout->addWidget(select);
    regionLayout->addWidget(cmbRegion);
    regionLayout->addLayout(kindRow);

    cmdDeleteAll = namedButton(QStringLiteral("cmdDeleteAll"), QStringLiteral("&Delete All"), this);
    cmdPrint = namedButton(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    cmdAddSeen = namedButton(QStringLiteral("cmdAddSeen"), QStringLiteral("Add Every Bird Seen &Here"), this);
    cmdClose = namedButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    // These stay off, like the bird list, until cmdregionClicked() has opened a checklist.
    for (QPushButton* b : {cmdAdd, cmdDelete, cmdDeleteAll, cmdAddSeen, cmdPrint})
        b->setEnabled(false);
    auto* bottomButtons = new QHBoxLayout;
    bottomButtons->addWidget(cmdDeleteAll);
    bottomButtons->addWidget(cmdPrint);
    bottomButtons->addWidget(cmdClose);

    auto* seenRow = new QHBoxLayout;
    seenRow->addStretch();
    seenRow->addWidget(cmdAddSeen);

    auto* left = new QVBoxLayout;
    left->addWidget(statusFrame);
    left->addWidget(lstName, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(regionFrame);
    right->addStretch();
    right->addLayout(seenRow);
    right->addLayout(bottomButtons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right, 1);

    connect(kinds, &QButtonGroup::idClicked, this, &FrmEditList::optRegionClicked);
    connect(cmdregion, &QPushButton::clicked, this, &FrmEditList::cmdregionClicked);
    // Enter on a focused button presses it; in the region box it opens the checklist
    // chosen there (eventFilter), as OK does. No button is the default: Enter in the list
    // of birds adds or removes nothing.
    new DialogButtons(this, nullptr);
    cmbRegion->installEventFilter(this);
    connect(lstName, &QListWidget::currentRowChanged, this, &FrmEditList::lstNameRowChanged);
    connect(cmdAdd, &QPushButton::clicked, this, &FrmEditList::cmdAddClicked);
    connect(cmdDelete, &QPushButton::clicked, this, &FrmEditList::cmdDeleteClicked);
    connect(cmdDeleteAll, &QPushButton::clicked, this, &FrmEditList::cmdDeleteAllClicked);
    connect(cmdAddSeen, &QPushButton::clicked, this, &FrmEditList::cmdAddSeenClicked);
    connect(cmdPrint, &QPushButton::clicked, this, &FrmEditList::cmdPrintClicked);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

void FrmEditList::closeEvent(QCloseEvent* event)
{
    // Closing a widget hides it without necessarily deleting it, so the record set is released
    // here and not left to the destructor. m_checklist is null again afterwards, which is why the
    // code that uses it tests it first.
    m_checklist.reset();
    event->accept();
}

void FrmEditList::loadBirdNames()
{
    // Sorted by Sortorder alone, so birds that tie may come out in another order than in
    // openChecklist(), which also sorts by Bird_ID. A list row number is therefore no record
    // position; go through positionOfListRow.
    auto rows = requireAppDatabase().openRecordSet(
        QStringLiteral("Select Name,Sortorder from RegionData ORDER BY Sortorder"),
        RecordSetKind::Snapshot);
    QStringList names;
    names.reserve(rows->recordCount());
    for (; !rows->eof(); rows->moveNext())
        names.append(rows->value(0).toString());
    lstName->addItems(names);
}

void FrmEditList::fillRegions(RegionKindId kind)
{
    // Read before the box is cleared, so a failed read leaves the earlier entries in place.
    const QStringList names = checklistRegionNames(requireAppDatabase(), regionTable(kind));
    cmbRegion->clear();
    cmbRegion->addItems(names);
    cmbRegion->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

RegionKindId FrmEditList::selectedKind() const
{
    for (int i = 0; i < 3; ++i) {
        if (optRegion[i]->isChecked())
            return static_cast<RegionKindId>(i);
    }
    // The button group is exclusive and buildControls() checks option 0, so the loop normally
    // returns; this covers the case of no checked option.
    return RegionKindId::Country;
}

void FrmEditList::optRegionClicked(int index)
{
    try {
        fillRegions(static_cast<RegionKindId>(index));
        // Queued: an option chosen by an arrow key takes the focus itself after its click.
        QTimer::singleShot(0, cmbRegion, [this] { cmbRegion->setFocus(Qt::OtherFocusReason); });
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

// Builds a new Checklist without touching m_checklist, so an exception at any step leaves the one
// already open as it was. kind and region keep their defaults; the caller must fill them in.
FrmEditList::Checklist FrmEditList::openChecklist(const QString& code) const
{
    Database& db = requireAppDatabase();
    Checklist list;
    list.code = code;
    // The column name becomes part of the SQL text, where a bound value cannot stand for it, so it
    // passes through checkedColumn() first.
    list.column = db.checkedColumn(QStringLiteral("RegionData"), code);
    // Bird_ID breaks SortOrder ties, so the snapshot of names below is in the set's order.
    const QString order = QStringLiteral(" FROM RegionData ORDER BY SortOrder, Bird_ID");
    // This is the set that writeSelectedBird() edits, hence a dynaset; the snapshot of names below
    // is only read.
    list.rows = db.openRecordSet(QStringLiteral("SELECT Name, SortOrder, ") + list.column + order,
                                 RecordSetKind::Dynaset);
    // list.column is in the form SQL needs, while the record set knows the field by its own name.
    // The field is looked up by the raw code and its name read back for value() and setValue().
    const int valueIndex = list.rows->columnIndex(code);
    if (valueIndex < 0)
        throw SorviError(ErrItemNotFound);
    list.valueColumn = list.rows->columnName(valueIndex);

    // Each name maps to its first row once here, so selecting a bird is a jump, not a
    // search. The names come from one snapshot read: reading them through the set would
    // fetch row by row.
    const auto names = db.openRecordSet(QStringLiteral("SELECT Name") + order,
                                        RecordSetKind::Snapshot);
    const int count = list.rows->recordCount();
    // Both queries share one ORDER BY, so with equal counts a position is taken to mean the same
    // bird in both. If the table changed in between, say 500 names against 501 rows, the names are
    // read through the set itself: slower, but tied to its own positions.
    const bool aligned = names->recordCount() == count;
    const int nameIndex = list.rows->columnIndex(QStringLiteral("Name"));
    // A name spelt exactly so is that bird; "blue jay" beside "Blue Jay" is another one.
    // Only a name found in no spelling of its own falls back to another letter case.
    QHash<QString, int> firstRow;
    QHash<QString, int> firstRowInAnyCase;
    firstRow.reserve(count);
    firstRowInAnyCase.reserve(count);
    for (int position = 0; position < count; ++position) {
        const QString name = (aligned ? names->valueAt(position, 0) : list.rows->valueAt(position, nameIndex)).toString();
        // QHash::insert() would replace an earlier entry, so the test keeps the first position:
        // for a name at positions 4 and 9, 4 stays.
        if (!firstRow.contains(name))
            firstRow.insert(name, position);
        if (!firstRowInAnyCase.contains(nameKey(name)))
            firstRowInAnyCase.insert(nameKey(name), position);
    }
    list.positionOfListRow.reserve(lstName->count());
    for (int row = 0; row < lstName->count(); ++row) {
        const QString name = lstName->item(row)->text();
        // With "Blue Jay" at 0 and "blue jay" at 1, the list name "blue jay" gives 1, "BLUE JAY"
        // falls back to 0, and a name found in neither table gives -1. One entry is added per list
        // row, so the index matches the row number.
        list.positionOfListRow.append(firstRow.value(name, firstRowInAnyCase.value(nameKey(name), -1)));
    }
    return list;
}

void FrmEditList::offWhenReadOnly()
{
    // A file opened read-only (another Sorvi writes it) takes no checklist change;
    // Print still reads.
    if (!appDatabaseIsReadOnly())
        return;
    for (QPushButton* b : {cmdAdd, cmdDelete, cmdDeleteAll, cmdAddSeen}) {
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("The database is open read-only: checklists cannot be changed."));
    }
}

void FrmEditList::cmdregionClicked()
{
    try {
        const RegionTable& kind = regionTable(selectedKind());
        const QString name = cmbRegion->currentText();
        const std::optional<QString> code = regionCode(requireAppDatabase(), kind, name);
        // Nothing has been changed yet, so a checklist opened earlier stays open with its label
        // and buttons.
        if (!code) {
            showInformation(kUnavailableTitle, kind.unavailableText, this);
            return;
        }
        m_checklist = std::make_unique<Checklist>(openChecklist(*code));
        // The checklist keeps its own kind and region, so a later change in the option buttons or
        // the region box does not redirect Remove, Delete All or the other editing commands until
        // OK is pressed again.
        m_checklist->kind = selectedKind();
        m_checklist->region = name;
        lblRegion->setText(name);
        for (QWidget* w : std::initializer_list<QWidget*>{cmdAdd, cmdDelete, cmdDeleteAll,
                                                          cmdAddSeen, cmdPrint, lstName})
            w->setEnabled(true);
        // Must follow the loop above, which has just enabled the writing buttons; run before it,
        // this would have no effect.
        offWhenReadOnly();
        if (lstName->count() > 0) {
            // setCurrentRow(0) signals only when the row changes. If row 0 is current already, the
            // handler is called directly, or the label would still show the bird's status in the
            // previous checklist.
            if (lstName->currentRow() == 0)
                lstNameRowChanged();
            else
                lstName->setCurrentRow(0);
        }
        lstName->setFocus();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

bool FrmEditList::moveToSelectedBird()
{
    // No open checklist, no selected row (-1) and a row beyond the map all end here, with the
    // record set left where it was.
    const int row = lstName->currentRow();
    if (!m_checklist || row < 0 || row >= m_checklist->positionOfListRow.size())
        return false;
    const int position = m_checklist->positionOfListRow[row];
    // Catches the -1 of an unmatched name. The map dates from the opening of the set, so the
    // position is also held against the present record count.
    if (position < 0 || position >= m_checklist->rows->recordCount())
        return false;
    m_checklist->rows->setAbsolutePosition(position);
    return true;
}

void FrmEditList::lstNameRowChanged()
{
    if (!m_checklist)
        return;
    try {
        if (!moveToSelectedBird()) {
            // A name missing from the checklist gets a blank status, since "No" would claim that
            // the bird has a row there.
            lblStat->clear();
            return;
        }
        const bool recorded = isRecorded(m_checklist->rows->value(m_checklist->valueColumn));
        lblStat->setText(recorded ? QStringLiteral("Yes") : QStringLiteral("No"));
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

void FrmEditList::writeSelectedBird(const QString& value)
{
    // A name that is no longer a bird must not write into whichever row was current.
    if (!moveToSelectedBird())
        throw SorviError(ErrNoCurrentRecord);
    RecordSet& rows = *m_checklist->rows;
    // A value can only be set between edit() and update(). If a step in between throws, the
    // pending edit is cancelled so that it cannot linger into the next command, and the exception
    // goes on to the button's handler, which shows it. Asking editMode() first keeps
    // cancelUpdate() to the case where an edit is still pending.
    rows.edit();
    try {
        rows.setValue(m_checklist->valueColumn, value);
        rows.update();
    } catch (...) {
        if (rows.editMode() != EditMode::None)
            rows.cancelUpdate();
        throw;
    }
}

void FrmEditList::cmdAddClicked()
{
    try {
        // "T" sorts after "A", so isRecorded() accepts it. A failed write throws past the next
        // line, so the label turns to Yes only once the value is stored.
        writeSelectedBird(QStringLiteral("T"));
        lblStat->setText(QStringLiteral("Yes"));
        lstName->setFocus();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

void FrmEditList::cmdDeleteClicked()
{
    try {
        // A value cleared this way no longer passes isRecorded(), so the label can say No without
        // reading the record again.
        writeSelectedBird(QString());
        lblStat->setText(QStringLiteral("No"));
        lstName->setFocus();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

void FrmEditList::cmdDeleteAllClicked()
{
    if (!m_checklist)
        return;
    if (!confirm(kDeleteAllTitle, kDeleteAllText, PromptIcon::Question, this))
        return;
    try {
        // There is no WHERE: the column is cleared in every row of RegionData, whether or not the
        // bird list shows that bird.
        requireAppDatabase().execute(QStringLiteral("UPDATE RegionData SET ") + m_checklist->column
                           + QStringLiteral(" = ''"));
        reopenChecklist();
        prompter().beep();
        lblStat->setText(QStringLiteral("No"));
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

void FrmEditList::reopenChecklist()
{
    // The open set may hold values read before an update: read the checklist again.
    auto list = std::make_unique<Checklist>(openChecklist(m_checklist->code));
    // openChecklist() leaves these two at their defaults, so they are copied before the old
    // checklist is replaced. Without them cmdAddSeenClicked() would search as for a country, with
    // no region name. The new set is not placed on the selected bird; moveToSelectedBird() does
    // that before each read or write.
    list->kind = m_checklist->kind;
    list->region = m_checklist->region;
    m_checklist = std::move(list);
}

namespace {

// The sightings of a checklist's region, as a condition with one bound value (or none).
// The US/Canada checklist (code NAM) covers the sightings in either country.
QString seenHereCondition(RegionKindId kind, const QString& code, QVariantList& values, const QString& region)
{
    // The result and values belong together: ?1 in the text is the region appended below, so the
    // caller passes in an empty list and binds it as it comes back. This branch appends nothing,
    // as its text has no marker. The kind is tested too, so a state or county with the same code
    // is still matched by its name.
    if (kind == RegionKindId::Country && code.compare(QLatin1String("NAM"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Country IN ('USA', 'Canada')");
    values << region;
    const RegionLevel level = kind == RegionKindId::Country ? RegionLevel::Country
                              : kind == RegionKindId::State ? RegionLevel::State
                                                            : RegionLevel::County;
    return sightingsColumn(level) + QStringLiteral(" = ?1");
}

QString addedSeenText(int ticked, const QString& region)
{
    if (ticked == 0)
        return QStringLiteral("Every bird with a sighting in %1 is on its checklist already.").arg(region);
    if (ticked == 1)
        return QStringLiteral("1 more bird with a sighting in %1 is on its checklist now.").arg(region);
    // The count goes in first: each arg() fills the lowest marker left, and a number cannot bring
    // in a new one, as a region name containing a percent sign and a digit could.
    return QStringLiteral("%1 more birds with a sighting in %2 are on its checklist now.").arg(ticked).arg(region);
}

} // namespace

void FrmEditList::cmdAddSeenClicked()
{
    if (!m_checklist)
        return;
    try {
        QVariantList values;
        const QString seen = seenHereCondition(m_checklist->kind, m_checklist->code, values, m_checklist->region);
        const QString& column = m_checklist->column;
        // Only birds not yet recorded are touched, so the count from run() covers new ticks alone.
        // COALESCE makes NULL comparable, and UPPER disregards case: NULL or '1' lies below 'A'
        // and is ticked, while 't' becomes 'T' and is left as it is. The column name is the
        // checked one; the region travels as a bound value.
        Statement tick(requireAppDatabase(),
                       QStringLiteral("UPDATE RegionData SET ") + column + QStringLiteral(" = 'T' WHERE COALESCE(UPPER(") +
                           column + QStringLiteral("), '') < 'A' AND Bird_ID IN (SELECT Bird_ID FROM Sightings WHERE ") +
                           seen + QStringLiteral(")"),
                       values);
        const int ticked = tick.run();
        reopenChecklist();
        // The selected row has not changed, so no signal will refresh the label; this call reads
        // the bird's status from the reopened set.
        lstNameRowChanged();
        showInformation(QStringLiteral("Add Every Bird Seen Here"), addedSeenText(ticked, m_checklist->region), this);
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

void FrmEditList::cmdPrintClicked()
{
    try {
        Database& db = requireAppDatabase();
        const RegionTable& kind = regionTable(selectedKind());
        const QString name = cmbRegion->currentText();
        const std::optional<QString> code = regionCode(db, kind, name);
        if (!code) {
            showInformation(kUnavailableTitle, kind.unavailableText, this);
            return;
        }
        // The code becomes a field name of the formula: only a real column gets there.
        db.checkedColumn(QStringLiteral("RegionData"), *code);
        m_report.setReportFileName(appState().paths.findFile(QStringLiteral("check.rpt")));
        m_report.setDatabase(appState().appDatabase);
        // For Ohio the formula reads strTitle = 'Checklist For Ohio'. The window title below is
        // plain text, so it takes the name without quoting.
        m_report.setFormula(0, QStringLiteral("strTitle = ")
                                   + quotedLiteral(QStringLiteral("Checklist For ") + name));
        m_report.setWindowTitle(QStringLiteral("Checklist for ") + name);
        // For a code OH the filter reads {RegionData.OH} >= 'A', which leaves out birds not
        // recorded. The raw code is used because the braces already delimit the field; the quoted
        // form from checkedColumn() is meant for SQL.
        m_report.setSelectionFormula(QStringLiteral("{RegionData.") + *code
                                     + QStringLiteral("} >= 'A'"));
        m_report.setSortField(0, QStringLiteral("+{RegionData.SortOrder}"));
        m_report.run();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

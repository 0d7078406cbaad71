/*
 * Lets the user settle sightings whose bird has gone from a new bird list, in one dialog for the
 * birds and a second for picking single sightings. m_birds and the rows of lstDropped run in
 * parallel, row n showing m_birds[n], and moved() changes both together. The two move buttons and
 * Keep act on the current row and end in moved(), which lowers the count left and drops the bird
 * at zero. moveSightings returns before the dialog's own state changes, so a failure there leaves
 * the list as it was.
 */
#include "frmdroppedbirds.h"

#include "common/prompter.h"
#include "data/database.h"
#include "data/datetext.h"
#include "data/errors.h"
#include "data/statement.h"

#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Birds No Longer in the List");

QString birdLine(const DroppedBird& bird)
{
    // %n takes the count and chooses the plural form. Both names go in with one arg() call, so a
    // percent sign in the first is not expanded by the second.
    return QObject::tr("%1 (%2): %n sighting(s)", nullptr, bird.sightings).arg(bird.name, bird.scientificName);
}

// A value that arrives as a QDate gets the program's date format. Any other type is shown as its
// own text, so an entry that is not held as a full date still appears.
QString dateText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return formatDate(value.toDate());
    return value.toString();
}

} // namespace

// birds is copied, because the counts in m_birds go down as sightings move. db is kept by
// reference and must outlive the dialog.
FrmDroppedBirds::FrmDroppedBirds(Database& db, const QList<DroppedBird>& birds, QWidget* parent)
    : QDialog(parent), m_db(db), m_birds(birds), lstDropped(new QListWidget(this)), cboTarget(new QComboBox(this)),
      cmdMoveAll(new QPushButton(tr("Move &All"), this)), cmdMoveSelected(new QPushButton(tr("Move &Selected..."), this)),
      cmdKeep(new QPushButton(tr("&Keep"), this)), cmdClose(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("frmDroppedBirds"));
    setWindowTitle(kTitle);
    lstDropped->setObjectName(QStringLiteral("lstDropped"));
    cboTarget->setObjectName(QStringLiteral("cboTarget"));
    cmdMoveAll->setObjectName(QStringLiteral("cmdMoveAll"));
    cmdMoveSelected->setObjectName(QStringLiteral("cmdMoveSelected"));
    cmdKeep->setObjectName(QStringLiteral("cmdKeep"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* lblDropped = new QLabel(tr("The new list no longer has these birds, but you have sightings of them. They stay "
                                     "in your bird list. For a split, move the sightings to the species they belong to now."),
                                  this);
    lblDropped->setWordWrap(true);
    lblDropped->setBuddy(lstDropped);
    for (const DroppedBird& bird : m_birds)
        lstDropped->addItem(birdLine(bird));
    cboTarget->setEditable(true);
    // Enter must not add the typed text as a new item, since such an item would carry no bird id.
    cboTarget->setInsertPolicy(QComboBox::NoInsert);
    // The completer exists only once setEditable(true) has given the box a line edit, so that call
    // has to come first. MatchContains lets "owl" offer "Barn Owl", where the default would match
    // only the start of a name.
    cboTarget->completer()->setFilterMode(Qt::MatchContains);
    cboTarget->completer()->setCompletionMode(QCompleter::PopupCompletion);
    fillTargets();
    auto* lblTarget = new QLabel(tr("Move &to:"), this);
    lblTarget->setBuddy(cboTarget);

    auto* target = new QHBoxLayout;
    target->addWidget(lblTarget);
    target->addWidget(cboTarget, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdMoveAll);
    buttons->addWidget(cmdMoveSelected);
    buttons->addWidget(cmdKeep);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDropped);
    layout->addWidget(lstDropped);
    layout->addLayout(target);
    layout->addLayout(buttons);
    resize(560, 380);

    connect(lstDropped, &QListWidget::currentRowChanged, this, &FrmDroppedBirds::showBird);
    connect(cmdMoveAll, &QPushButton::clicked, this, &FrmDroppedBirds::moveAll);
    connect(cmdMoveSelected, &QPushButton::clicked, this, &FrmDroppedBirds::moveSelected);
    connect(cmdKeep, &QPushButton::clicked, this, &FrmDroppedBirds::keep);
    // Close ends with Accepted, the same result as when moved() empties the list.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    // Placed after the connections, so that selecting the first bird already runs showBird.
    lstDropped->setCurrentRow(0);
}

// Offers the named birds of RegionData in list order, each with its Bird_ID as item data for
// targetBird(). The dropped birds are left out as targets. This runs once, from the constructor,
// so a bird settled later is not offered either.
void FrmDroppedBirds::fillTargets()
{
    QList<int> dropped;
    for (const DroppedBird& bird : m_birds)
        dropped << bird.birdId;
    Statement birds(m_db, QStringLiteral("SELECT Bird_ID, Name FROM RegionData WHERE Name IS NOT NULL ORDER BY SortOrder, Name"));
    while (birds.next()) {
        const int id = birds.value(0).toInt();
        if (!dropped.contains(id))
            cboTarget->addItem(birds.value(1).toString(), id);
    }
    // Adding the first item made it current. Clearing that leaves no target preselected, so
    // sightings cannot go to the first bird merely because nobody chose.
    cboTarget->setCurrentIndex(-1);
}

// Row -1 means no current bird, as after the last one is taken out.
void FrmDroppedBirds::showBird(int row)
{
    const bool any = row >= 0;
    cmdMoveAll->setEnabled(any);
    cmdMoveSelected->setEnabled(any);
    cmdKeep->setEnabled(any);
}

int FrmDroppedBirds::targetBird()
{
    // Looks up the text rather than using currentIndex, because what is typed can differ from the
    // item last chosen. MatchFixedString compares the whole text without regard to case: "barn
    // owl" finds "Barn Owl", while "barn" finds nothing.
    const int index = cboTarget->findText(cboTarget->currentText(), Qt::MatchFixedString);
    if (index < 0) {
        showInformation(kTitle, tr("Choose the bird the sightings belong to in 'Move to'."), this);
        cboTarget->setFocus();
        return 0;
    }
    return cboTarget->itemData(index).toInt();
}

void FrmDroppedBirds::moveAll()
{
    const int row = lstDropped->currentRow();
    // The target is asked for only when a bird is current, so no message about 'Move to' comes up
    // without one.
    const int to = row >= 0 ? targetBird() : 0;
    if (to == 0)
        return;
    try {
        // The returned number is what moved() subtracts. If moveSightings throws, moved() is not
        // entered and the row keeps its count.
        moved(moveSightings(m_db, m_birds[row].birdId, to));
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

void FrmDroppedBirds::moveSelected()
{
    const int row = lstDropped->currentRow();
    // Settled before the picker opens, because the picker's label names the target.
    const int to = row >= 0 ? targetBird() : 0;
    if (to == 0)
        return;
    try {
        FrmMoveSightings pick(m_db, m_birds[row], cboTarget->currentText(), this);
        // Accepting with nothing picked ends like a cancel, so moveSightings is not called with an
        // empty list. The call that names no sightings, in moveAll, is the one meant for all of
        // them.
        if (pick.exec() != QDialog::Accepted || pick.chosenSightings().isEmpty())
            return;
        moved(moveSightings(m_db, m_birds[row].birdId, to, pick.chosenSightings()));
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
}

// Writes nothing to the database. Passing the whole remaining count makes it zero, 5 - 5 = 0, so
// moved() takes the bird off the list.
void FrmDroppedBirds::keep()
{
    moved(m_birds.value(lstDropped->currentRow()).sightings);
}

// Finds the bird by the current row, so it must run before the selection changes. Of 12 sightings,
// moving 5 leaves the row showing 7; moving those 7 as well removes it.
void FrmDroppedBirds::moved(int count)
{
    const int row = lstDropped->currentRow();
    DroppedBird& bird = m_birds[row];
    bird.sightings -= count;
    if (bird.sightings > 0) {
        lstDropped->item(row)->setText(birdLine(bird));
        return;
    }
    // The reference bird is dead after this, so nothing below may use it.
    m_birds.removeAt(row);
    // takeItem hands the item over to the caller, hence the delete. It must be the same row as in
    // m_birds to keep the two in step.
    delete lstDropped->takeItem(row);
    if (m_birds.isEmpty())
        accept();
}

// db is used only while the rows are loaded; the dialog keeps no reference to it.
FrmMoveSightings::FrmMoveSightings(Database& db, const DroppedBird& bird, const QString& target, QWidget* parent)
    : QDialog(parent), twSightings(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frmMoveSightings"));
    setWindowTitle(tr("Move Sightings of %1").arg(bird.name));
    twSightings->setObjectName(QStringLiteral("twSightings"));
    twSightings->setHeaderLabels({tr("Date"), tr("Site"), tr("Country")});
    twSightings->setRootIsDecorated(false);
    twSightings->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Statement sightings(db, QStringLiteral("SELECT Sighting_ID, Date, Site, Country FROM Sightings WHERE Bird_ID = ? "
                                           "ORDER BY Date, Sighting_ID"),
                        {bird.birdId});
    while (sightings.next()) {
        auto* item = new QTreeWidgetItem(twSightings, {dateText(sightings.value(1)), sightings.value(2).toString(),
                                                       sightings.value(3).toString()});
        // The id travels with the row because the visible text cannot identify a sighting: two may
        // share date, site and country.
        item->setData(0, Qt::UserRole, sightings.value(0).toLongLong());
    }
    twSightings->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* lblSightings = new QLabel(tr("&Sightings to give to %1:").arg(target), this);
    lblSightings->setBuddy(twSightings);
    auto* box = new QDialogButtonBox(this);
    QPushButton* cmdMove = box->addButton(tr("&Move"), QDialogButtonBox::AcceptRole);
    cmdMove->setObjectName(QStringLiteral("cmdMove"));
    box->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSightings);
    layout->addWidget(twSightings);
    layout->addWidget(box);
    resize(480, 360);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the tree's selection at the time of the call. That still works after exec() has returned,
// since the closed dialog keeps its widgets until it is destroyed.
QList<qlonglong> FrmMoveSightings::chosenSightings() const
{
    QList<qlonglong> ids;
    for (const QTreeWidgetItem* item : twSightings->selectedItems())
        ids << item->data(0, Qt::UserRole).toLongLong();
    return ids;
}

/*
 * Lets the user pick a bird from a list, directly or by part of its name, and writes its Bird_ID
 * into the current row of the sighting view. The list is filled once during construction; search()
 * moves the selection through it, and useName() writes the selected entry and hides the window.
 * The last search word and position are kept as members, so Find Next can continue, and the key
 * filter compares the typed word with the last one to decide what Enter does. While the row is
 * being written, a flag in the shared AppState is raised.
 */
#include "frmfind.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/childwindow.h"
#include "common/fieldentry.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/boundview.h"
#include "data/errors.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// birdUpdating is true exactly while the chooser writes, also when the write throws.
class BirdUpdating {
public:
    // Guards do not nest: the destructor sets the flag to false instead of restoring its earlier
    // value, so an inner guard would lower it while an outer one is still in scope.
    BirdUpdating() { appState().birdUpdating = true; }
    ~BirdUpdating() { appState().birdUpdating = false; }
    // The destructor of a copy would lower the flag while the original still needs it.
    BirdUpdating(const BirdUpdating&) = delete;
    BirdUpdating& operator=(const BirdUpdating&) = delete;
};

QGroupBox* boldGroup(const QString& title, const QString& name, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    return group;
}

// Children of a bold group box would inherit the bold font.
template <typename W>
W* plainChild(W* widget, const QFont& font)
{
    // A font set on the widget itself wins over the inherited one. Returning the widget lets a
    // caller create it and set its font in one expression.
    widget->setFont(font);
    return widget;
}

} // namespace

FrmFind::FrmFind(BoundView& sightView, QWidget* parent)
    : QWidget(parent), m_sightView(sightView)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Bird Names"));
    placeOnFirstShow(this, 0);
    buildControls();
    // The minimum size hint comes from the layout, so the controls must be built first. The fixed
    // size also sets minimumSize(), which sizeHint() returns.
    setFixedSize(twipsToPixels(5985, 2565).expandedTo(minimumSizeHint()));
    loadNames();
}

void FrmFind::buildControls()
{
    // Copied from the window, not from the bold groups, and given to each child placed inside
    // them.
    QFont plain = font();
    plain.setBold(false);

    QGroupBox* chooseFrame = boldGroup(QStringLiteral("Ch&oose Name"), QStringLiteral("Frame1"), this);
    lstName = plainChild(new QListWidget(chooseFrame), plain);
    lstName->setObjectName(QStringLiteral("lstName"));
    lstName->setAccessibleName(QStringLiteral("Choose Name"));
    lstName->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* chooseLayout = new QVBoxLayout(chooseFrame);
    chooseLayout->setContentsMargins(twipsToPixelsX(120), twipsToPixelsY(60), twipsToPixelsX(120),
                                     twipsToPixelsY(120));
    chooseLayout->addWidget(lstName);

    QGroupBox* searchFrame = boldGroup(QStringLiteral("Name &Search"), QStringLiteral("Frame2"), this);
    auto* prompt = plainChild(new QLabel(QStringLiteral("Enter &Partial Name"), searchFrame), plain);
    prompt->setObjectName(QStringLiteral("Label1"));
    txtName = plainChild(new QLineEdit(searchFrame), plain);
    txtName->setObjectName(QStringLiteral("txtName"));
    prompt->setBuddy(txtName);
    cmdFind = plainChild(new QPushButton(QStringLiteral("&Find First"), searchFrame), plain);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdNext = plainChild(new QPushButton(QStringLiteral("Find &Next"), searchFrame), plain);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    // There is no match to continue from yet; search() enables the button when it finds one.
    cmdNext->setEnabled(false);
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addWidget(cmdFind);
    searchButtons->addWidget(cmdNext);
    auto* searchLayout = new QVBoxLayout(searchFrame);
    searchLayout->setContentsMargins(twipsToPixelsX(180), twipsToPixelsY(60), twipsToPixelsX(180),
                                     twipsToPixelsY(120));
    searchLayout->addWidget(prompt);
    searchLayout->addWidget(txtName);
    searchLayout->addStretch(1);
    searchLayout->addLayout(searchButtons);
    searchLayout->addStretch(1);

    cmdOK = new QPushButton(QStringLiteral("&Use"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    new DialogButtons(this, cmdOK, cmdCancel);

    // Frame widths and the buttons' places as the window's design gives them, in twips.
    auto* frames = new QHBoxLayout;
    // As stretch factors the twips act as proportions: 2955 to 2595 gives the list frame about 53
    // percent of the shared width.
    frames->addWidget(chooseFrame, 2955);
    frames->addWidget(searchFrame, 2595);
    auto* buttons = new QHBoxLayout;
    // The three stretches divide the width the buttons leave over. Of 3555 parts, 1800 lie left of
    // Use, so about half the spare width goes there.
    buttons->addStretch(1800);
    buttons->addWidget(cmdOK);
    buttons->addStretch(465);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1290);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twipsToPixelsX(120), twipsToPixelsY(60), twipsToPixelsX(150),
                               twipsToPixelsY(60));
    layout->setSpacing(twipsToPixelsY(90));
    layout->addLayout(frames, 1);
    layout->addLayout(buttons);

    installFieldEntrySelection(txtName);
    // Qt runs the filter installed last first, so eventFilter() sees a key before any filter added
    // to the box earlier.
    txtName->installEventFilter(this);
    connect(cmdFind, &QPushButton::clicked, this, &FrmFind::findFirst);
    connect(cmdNext, &QPushButton::clicked, this, &FrmFind::findNext);
    connect(cmdOK, &QPushButton::clicked, this, &FrmFind::useName);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmFind::cancel);
    // The signal's item is not passed on; useName() reads the list's current entry itself.
    connect(lstName, &QListWidget::itemDoubleClicked, this, &FrmFind::useName);
}

void FrmFind::loadNames()
{
    try {
        // Extinct birds stay pickable, but after a divider and marked, so that no one
        // picks them by accident; a bird without world-list facts is not extinct.
        auto names = requireAppDatabase().openRecordSet(
            QStringLiteral("SELECT RegionData.Name, RegionData.Bird_ID, COALESCE(Taxa.Extinct, 0) AS Extinct "
                           "FROM RegionData LEFT JOIN Taxa ON Taxa.Bird_ID = RegionData.Bird_ID "
                           "ORDER BY COALESCE(Taxa.Extinct, 0), RegionData.SortOrder"),
            RecordSetKind::Snapshot);
        bool divided = false;
        // The query sorts extinct birds last, so the first one met marks the place for the single
        // divider. Without that order, living birds could end up below it.
        for (; !names->eof(); names->moveNext()) {
            const bool extinct = names->value(QStringLiteral("Extinct")).toInt() != 0;
            if (extinct && !divided) {
                // The divider gets no Bird_ID, which is how search() tells it from a bird.
                auto* divider = new QListWidgetItem(tr("--- Extinct ---"), lstName);
                divider->setFlags(Qt::NoItemFlags);
                divided = true;
            }
            const QString name = names->value(QStringLiteral("Name")).toString();
            auto* item = new QListWidgetItem(extinct ? tr("%1 (extinct)").arg(name) : name, lstName);
            item->setData(Qt::UserRole, names->value(QStringLiteral("Bird_ID")));
        }
        names->close();
    } catch (const std::exception& e) {
        showFailure(e, this);
    }
    // Runs after a failed read too, so a partly filled list still gets a current entry.
    if (lstName->count() > 0)
        lstName->setCurrentRow(0);
}

void FrmFind::present()
{
    show();
    // Inside an MDI area the parent is the subwindow that frames this widget. dismiss() hides that
    // frame, so it has to be shown again along with the widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->show();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        raise();
        activateWindow();
    }
}

void FrmFind::dismiss()
{
    // Hiding only the inner widget would leave its empty frame on screen. Nothing is destroyed, so
    // present() can bring the same window back.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    else
        hide();
}

void FrmFind::focusNameList()
{
    lstName->setFocus();
}

bool FrmFind::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a word typed and not yet looked for finds it: the default button would
    // write whichever bird happened to be selected. Once looked for, Enter uses the bird.
    if (watched == txtName && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Trimmed as search() trims it; otherwise a trailing blank would make a word already
        // looked for seem new.
        const QString word = txtName->text().trimmed();
        // The keypad's Enter carries KeypadModifier, so that one is ignored, while Enter with Ctrl
        // or Shift is passed on. After a search for "owl", Enter goes on to the default button;
        // changing the word to "owlet" makes it search again.
        if (enter && !(key->modifiers() & ~Qt::KeypadModifier) && !word.isEmpty() && word != m_searchWord) {
            findFirst();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmFind::findFirst()
{
    search(true);
}

void FrmFind::findNext()
{
    search(false);
}

void FrmFind::search(bool fromStart)
{
    // Read afresh on each call, so Find Next after an edit continues from the last match with the
    // new word.
    m_searchWord = txtName->text().trimmed();
    if (m_searchWord.isEmpty()) {
        showInformation(QStringLiteral("Missing Search Word"),
                        QStringLiteral("Please enter a name to search."), this);
        txtName->setFocus();
        return;
    }
    // Stays off unless the loop below finds a match, so Find Next is available only right after a
    // hit.
    cmdNext->setEnabled(false);
    // m_searchIndex rests on the last match: after a hit in row 4, Find Next starts at row 5,
    // while Find First starts at row 0.
    m_searchIndex = fromStart ? 0 : m_searchIndex + 1;
    for (; m_searchIndex < lstName->count(); ++m_searchIndex) {
        const QListWidgetItem* item = lstName->item(m_searchIndex);
        // Entries without a Bird_ID, such as the divider, are passed over. The displayed text is
        // searched, so typing "extinct" finds the birds carrying that mark.
        if (item->data(Qt::UserRole).isValid() && item->text().contains(m_searchWord, Qt::CaseInsensitive)) {
            lstName->setCurrentRow(m_searchIndex);
            cmdNext->setEnabled(true);
            return;
        }
    }
    showInformation(QStringLiteral("Search Complete"),
                    QStringLiteral("Finished searching checklist."), this);
}

// Asks the database, not the list, which may be out of date. A failed query throws, and useName()
// catches it because it makes this call inside its try block.
bool FrmFind::birdExists(qlonglong birdId) const
{
    auto bird = requireAppDatabase().openRecordSet(
        QStringLiteral("SELECT Bird_ID FROM RegionData WHERE Bird_ID = ?"), RecordSetKind::Snapshot,
        {birdId});
    return bird->recordCount() > 0;
}

void FrmFind::useName()
{
    QListWidgetItem* item = lstName->currentItem();
    // In a list widget an entry can be current without being selected, so both are checked.
    if (!item || !item->isSelected())
        return;
    const qlonglong birdId = item->data(Qt::UserRole).toLongLong();
    try {
        // A bird deleted since the list was read is no match: nothing is written.
        if (!birdExists(birdId))
            return;
        RecordSet& sightings = m_sightView.recordSet();
        // The row has to be put into edit mode before the value is set, and update() then writes
        // it.
        sightings.edit();
        sightings.setValue(QStringLiteral("Bird_ID"), birdId);
        // Created just before update(), so the flag covers the write and not the preparation. If
        // update() throws, the flag is already down when the handler below runs.
        BirdUpdating updating;
        sightings.update();
    } catch (const std::exception& e) {
        // Drop the half-done edit so the sighting window stays usable.
        if (m_sightView.hasRecordSet() && m_sightView.recordSet().editMode() != EditMode::None)
            m_sightView.recordSet().cancelUpdate();
        showFailure(e, this);
        return;
    }
    // Reached only after a successful write; the early returns above leave the window open.
    dismiss();
}

void FrmFind::cancel()
{
    dismiss();
}

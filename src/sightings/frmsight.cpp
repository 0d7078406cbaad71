#include "frmsight.h"

#include "filterbuilder.h"
#include "filterdialog.h"
#include "frmfind.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/busypointer.h"
#include "common/childwindow.h"
#include "common/datanavigator.h"
#include "common/fixedcolours.h"
#include "common/fieldbinding.h"
#include "common/fieldentry.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/datetext.h"
#include "data/errors.h"
#include "data/textfold.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum Command { Add = 0, Delete = 1, Filter = 2, Report = 3, Duplicate = 4, Choose = 5, Update = 6 };

const QColor kBackground(0xC0, 0xC0, 0xC0);
const QColor kCaption(0x00, 0x00, 0x80);
const QColor kNameBackground(0xFF, 0xFF, 0xC0);

// A caption; with a field, its access key moves the focus there.
QLabel* caption(const QString& text, const QString& name, QWidget* parent, QWidget* field = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(field);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kCaption);
    label->setPalette(palette);
    return label;
}

QComboBox* pickBox(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed text stays as typed: no completion, and Enter adds nothing to the list.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(4);
    return combo;
}

// Index of the first entry that sorts after text (case ignored, accented letters with
// their letter), so equal entries keep the order in which they came.
int sortedPosition(const QComboBox* combo, const QString& text)
{
    int low = 0;
    int high = combo->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (compareText(combo->itemText(middle), text) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

FrmSight::FrmSight(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSight"));
    setWindowTitle(QStringLiteral("Sighting Entry Form"));
    placeOnFirstShow(this, 500);
    setFixedFrame(this);
    m_view.setObjectName(QStringLiteral("Data1"));
    buildControls();
    bindFields();
    load();
}

FrmSight::~FrmSight()
{
    finish();
    if (m_chooserWindow)
        delete m_chooserWindow.data();
    else
        delete m_chooser.data();
}

void FrmSight::buildControls()
{
    setFixedColours(this, kBackground);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    Frame1->setLayout(buildFrameGrid());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twipsToPixelsX(120), twipsToPixelsY(120), twipsToPixelsX(120),
                               twipsToPixelsY(120));
    layout->setSpacing(twipsToPixelsY(120));
    layout->addWidget(Frame1, 1);
    layout->addLayout(buildButtonRow());
    // The keyboard starts in the date box: "?" comes after the fields, before the buttons.
    setTabOrder(cmbCountry, cmdBtns[Choose]);

    setFixedSize(twipsToPixels(8445, 3045).expandedTo(minimumSizeHint()));
}

QLayout* FrmSight::buildFrameGrid()
{
    Label1_9 = new QLabel(Frame1);
    Label1_9->setObjectName(QStringLiteral("Label1_9"));
    Label1_9->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedColours(Label1_9, kNameBackground);
    Label1_9->setMinimumWidth(twipsToPixelsX(2235) / 2);

    cmdBtns[Choose] = new QPushButton(QStringLiteral("?"), Frame1);
    // A screen reader would say only "question mark".
    cmdBtns[Choose]->setAccessibleName(QStringLiteral("Choose the bird"));
    cmdBtns[Choose]->setToolTip(QStringLiteral("Choose the bird"));
    QFont bold = cmdBtns[Choose]->font();
    bold.setBold(true);
    cmdBtns[Choose]->setFont(bold);
    cmdBtns[Choose]->setFixedSize(twipsToPixels(315, 315).expandedTo(QSize(0, Label1_9->sizeHint().height())));

    txtDate = new QLineEdit(Frame1);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    cmbType = pickBox(QStringLiteral("cmbType"), Frame1);
    cmbSite = pickBox(QStringLiteral("cmbSite"), Frame1);
    cmbCounty = pickBox(QStringLiteral("cmbCounty"), Frame1);
    cmbState = pickBox(QStringLiteral("cmbState"), Frame1);
    txtNote = new QLineEdit(Frame1);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setMaxLength(30);
    cmbCountry = pickBox(QStringLiteral("cmbCountry"), Frame1);
    cmbType->addItems({QStringLiteral("Adult"), QStringLiteral("Male"), QStringLiteral("Female"),
                       QStringLiteral("Immature")});
    cmbType->setEditText(QString());
    Label1_9->setMinimumHeight(txtDate->sizeHint().height());
    // The desktop's font may be wider than the design's: a date and every type must show.
    txtDate->setMinimumWidth(txtDate->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000"))
                             + twipsToPixelsX(180));
    cmbType->setMinimumWidth(cmbType->fontMetrics().horizontalAdvance(QStringLiteral("Immature"))
                             + twipsToPixelsX(540));

    // Captions' access keys are those the buttons (A, D, F, R, P, U) and the menu bar
    // (E, H) leave free. Columns as the window's design places them: caption, name (and
    // the wide lists), "?", a gap, caption, date, "Type", type; stretch in twips of the design.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(twipsToPixelsX(180), twipsToPixelsY(150), twipsToPixelsX(240),
                             twipsToPixelsY(150));
    grid->setHorizontalSpacing(twipsToPixelsX(60));
    grid->addWidget(caption(QStringLiteral("Species"), QStringLiteral("lblSpecies"), Frame1), 0, 0);
    grid->addWidget(Label1_9, 0, 1);
    grid->addWidget(cmdBtns[Choose], 0, 2);
    grid->addWidget(caption(QStringLiteral("Da&te (mm/dd/yy)"), QStringLiteral("lblDate"), Frame1, txtDate), 0, 4);
    grid->addWidget(txtDate, 0, 5);
    grid->addWidget(caption(QStringLiteral("T&ype"), QStringLiteral("lblType"), Frame1, cmbType), 0, 6);
    grid->addWidget(cmbType, 0, 7);
    grid->addWidget(caption(QStringLiteral("&Site"), QStringLiteral("lblSite"), Frame1, cmbSite), 1, 0);
    grid->addWidget(cmbSite, 1, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("&County/District"), QStringLiteral("lblCounty"), Frame1, cmbCounty), 1, 4);
    grid->addWidget(cmbCounty, 1, 5, 1, 3);
    grid->addWidget(caption(QStringLiteral("State/Pro&v"), QStringLiteral("lblState"), Frame1, cmbState), 2, 0);
    grid->addWidget(cmbState, 2, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("&Notes"), QStringLiteral("lblNotes"), Frame1, txtNote), 2, 4);
    grid->addWidget(txtNote, 2, 5, 1, 3);
    grid->addWidget(caption(QStringLiteral("C&ountry"), QStringLiteral("lblCountry"), Frame1, cmbCountry), 3, 0);
    grid->addWidget(cmbCountry, 3, 1, 1, 2);
    grid->setColumnMinimumWidth(3, twipsToPixelsX(200));
    grid->setColumnStretch(1, 2235);
    grid->setColumnStretch(3, 345);
    grid->setColumnStretch(5, 915);
    grid->setColumnStretch(7, 1155);
    for (int row = 0; row < 4; ++row)
        grid->setRowStretch(row, 1);
    return grid;
}

QLayout* FrmSight::buildButtonRow()
{
    const std::array<QString, 7> captions{
        QStringLiteral("&Add"), QStringLiteral("&Delete"), QStringLiteral("&Filter"),
        QStringLiteral("&Report"), QStringLiteral("Du&plicate"), QString(), QStringLiteral("&Update")};
    auto* row = new QHBoxLayout;
    row->setSpacing(twipsToPixelsX(140));
    for (int index : {Add, Delete, Update, Duplicate, Filter, Report}) {
        auto* button = new QPushButton(captions[index], this);
        const int twips = index == Duplicate ? 855 : 700;
        // The style's wide minimum would push the row out of the window; the text decides.
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        button->setMinimumWidth(std::max(twipsToPixelsX(twips), textWidth + twipsToPixelsX(150)));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(button, twips);
        cmdBtns[index] = button;
    }
    cmdBtns[Update]->setDefault(true);
    new DialogButtons(this, cmdBtns[Update]);
    for (int index = 0; index < int(cmdBtns.size()); ++index) {
        cmdBtns[index]->setObjectName(QStringLiteral("cmdBtns_%1").arg(index));
        connect(cmdBtns[index], &QPushButton::clicked, this, [this, index] { cmdBtns_Click(index); });
    }

    Data1Bar = new DataNavigator(m_view, this);
    Data1Bar->setObjectName(QStringLiteral("Data1"));
    Data1Bar->addShortcutsTo(this);
    // The Items menu by keyboard, where a right click would show it.
    for (const QKeySequence& keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &FrmSight::showItemsMenuAtFocus);
    }
    row->addSpacing(twipsToPixelsX(140));
    // Room for the buttons and a counter of four-digit numbers.
    int barWidth = fontMetrics().horizontalAdvance(QStringLiteral("Record  0000 of 0000")) + twipsToPixelsX(240);
    for (const QWidget* step : Data1Bar->findChildren<QToolButton*>())
        barWidth += step->sizeHint().width();
    Data1Bar->setMinimumWidth(std::max(twipsToPixelsX(3015), barWidth));
    row->addWidget(Data1Bar, 3015);
    return row;
}

void FrmSight::bindFields()
{
    bindLabel(m_view, QStringLiteral("Name"), Label1_9);
    bindLineEdit(m_view, QStringLiteral("Date"), txtDate);
    bindComboBox(m_view, QStringLiteral("Type"), cmbType);
    bindComboBox(m_view, QStringLiteral("Site"), cmbSite);
    bindComboBox(m_view, QStringLiteral("District"), cmbCounty);
    bindComboBox(m_view, QStringLiteral("State"), cmbState);
    bindLineEdit(m_view, QStringLiteral("Note"), txtNote);
    bindComboBox(m_view, QStringLiteral("Country"), cmbCountry);

    connect(&m_view, &BoundView::reposition, this, &FrmSight::updateCounter);
    connect(&m_view, &BoundView::countKnown, this, &FrmSight::updateCounter);
    connect(&m_view, &BoundView::validate, this, [this](RowAction) {
        if (appState().birdUpdating || !m_view.hasRecordSet() || m_view.recordSet().isEmpty())
            return;
        rememberFields();
    });

    for (QWidget* field : std::initializer_list<QWidget*>{txtDate, cmbType, cmbSite, cmbCounty,
                                                          cmbState, cmbCountry, txtNote}) {
        field->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(field)) {
            combo->lineEdit()->installEventFilter(this);
            connect(combo, &QComboBox::activated, this, [this, combo] { makeChoiceUndoable(combo); });
        }
    }
    installFieldEntrySelection(txtDate);
    installFieldEntrySelection(txtNote);

    // The bird's name comes from the names list, which another window may have changed
    // meanwhile: it is read again whenever the keyboard comes back into this window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (m_finished || !m_view.hasRecordSet() || !now || !isAncestorOf(now) || (old && isAncestorOf(old)))
            return;
        try {
            m_view.showReadOnlyFields();
        } catch (const std::exception&) {
            // No message here: it would take the focus and come back to this. The name
            // stays as it was, and the next command on the row says what is wrong.
        }
    });
}

void FrmSight::load()
{
    BusyPointer busy;
    appState().sightingFormOpen = true;
    try {
        fillPickLists();

        m_view.setDatabaseName(appState().paths.databaseFile());
        m_view.setRecordSource(SqlQuery(kBaseQuery + kDefaultOrder));
        m_view.refresh();
        if (m_view.recordSet().isEmpty()) {
            disableEntry();
            offWhenReadOnly();
            return;
        }
        offWhenReadOnly();
        m_view.recordSet().moveLast();
        // Moving there left the first row, which the user never saw: nothing is remembered.
        m_remembered.fill(QString());
        updateCounter();
    } catch (const std::exception& e) {
        busy.restore();
        showFailure(e, this);
    }
}

void FrmSight::fillPickLists()
{
    fillPickList(PickList::Site, QStringLiteral("Sites"), QStringLiteral("Site"));
    fillPickList(PickList::State, QStringLiteral("States"), QStringLiteral("StateName"));
    fillPickList(PickList::County, QStringLiteral("Counties"), QStringLiteral("County"));
    fillPickList(PickList::Country, QStringLiteral("Countries"), QStringLiteral("Country"));
}

void FrmSight::fillPickList(PickList list, const QString& table, const QString& column)
{
    auto rows = requireAppDatabase().openRecordSet(table, RecordSetKind::Snapshot);
    for (; !rows->eof(); rows->moveNext()) {
        const QString text = rows->value(column).toString();
        // "US/Canada" is the North American region, not a country of sightings.
        if (list == PickList::Country && text == QLatin1String("US/Canada"))
            continue;
        addPickListEntry(list, text);
    }
    rows->close();
}

QComboBox* FrmSight::pickList(PickList list) const
{
    switch (list) {
    case PickList::Site: return cmbSite;
    case PickList::County: return cmbCounty;
    case PickList::State: return cmbState;
    case PickList::Country: return cmbCountry;
    }
    return nullptr;
}

void FrmSight::clearPickList(PickList list)
{
    QComboBox* combo = pickList(list);
    const QString shown = combo->currentText();
    combo->clear();
    combo->setEditText(shown);
}

void FrmSight::addPickListEntry(PickList list, const QString& text)
{
    QComboBox* combo = pickList(list);
    const QString shown = combo->currentText();
    const int at = list == PickList::County ? combo->count() : sortedPosition(combo, text);
    combo->insertItem(at, text);
    // The first entry of an empty list would replace the field's text.
    if (combo->currentText() != shown)
        combo->setEditText(shown);
}

void FrmSight::setItemsMenu(QMenu* menu)
{
    m_itemsMenu = menu;
}

void FrmSight::disableEntry()
{
    for (QWidget* field : std::initializer_list<QWidget*>{txtDate, cmbType, cmbSite, cmbCounty,
                                                          cmbState, cmbCountry, txtNote})
        field->setEnabled(false);
    for (int index = Delete; index <= Update; ++index)
        cmdBtns[index]->setEnabled(false);
}

void FrmSight::enableEntry()
{
    for (QWidget* field : std::initializer_list<QWidget*>{txtDate, cmbType, cmbSite, cmbCounty,
                                                          cmbState, cmbCountry, txtNote})
        field->setEnabled(true);
    for (int index = Delete; index <= Update; ++index)
        cmdBtns[index]->setEnabled(true);
    offWhenReadOnly();
}

void FrmSight::offWhenReadOnly()
{
    // A file opened read-only (another Sorvi writes it) takes no new or changed sighting.
    if (!readOnlyFile())
        return;
    for (int index : {Add, Delete, Duplicate, Choose, Update})
        cmdBtns[index]->setEnabled(false);
    // Nor an edit in the fields: one typed could never be written, and it would hold the
    // window on its sighting and keep it (and the program) from closing.
    txtDate->setReadOnly(true);
    txtNote->setReadOnly(true);
    for (QComboBox* combo : {cmbType, cmbSite, cmbCounty, cmbState, cmbCountry})
        combo->lineEdit()->setReadOnly(true);
}

bool FrmSight::readOnlyFile() const
{
    return m_view.database() && m_view.database()->isReadOnly();
}

bool FrmSight::picksFromList(QObject* watched, QEvent* event) const
{
    const int field = fieldOf(watched);
    if (field < 0 || field == Date || field == Note)
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The list's button; a click in its text box only places the cursor.
        return qobject_cast<QComboBox*>(watched) != nullptr;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

void FrmSight::restoreFields()
{
    try {
        m_view.restoreFields();
    } catch (const std::exception& e) {
        showFailure(e, this);
    }
}

void FrmSight::clearFilter()
{
    try {
        // Leaving the sighting writes its edits first; a failed write stops here.
        m_view.writeFields();
        ::clearFilter(m_view, m_report);
        showRequeriedRows();
        updateCounter();
    } catch (const std::exception& e) {
        afterFailedRequery();
        showFailure(e, this);
    }
}

void FrmSight::showChangedSightings()
{
    try {
        for (PickList list : {PickList::Site, PickList::State, PickList::County, PickList::Country})
            clearPickList(list);
        fillPickLists();
        m_view.refresh();
        showRequeriedRows();
        updateCounter();
    } catch (const SorviError& e) {
        afterFailedRequery();
        showFailure(e, this);
    }
}

void FrmSight::showSightingQuery()
{
    try {
        // Leaving the sighting writes its edits first; a failed write stops here.
        m_view.writeFields();
        requery();
        updateCounter();
    } catch (const std::exception& e) {
        afterFailedRequery();
        showFailure(e, this);
    }
}

void FrmSight::cmdBtns_Click(int index)
{
    try {
        switch (index) {
        case Add: addSighting(); break;
        case Delete: deleteSighting(); break;
        case Filter: filterSightings(); break;
        case Report: runReport(); break;
        case Duplicate: duplicateSighting(); break;
        case Choose: showChooserOnList(); break;
        case Update: updateSighting(); break;
        }
        updateCounter();
    } catch (const std::exception& e) {
        dropPendingEdit();
        afterFailedRequery();
        // Written behind the window's back: show what is stored, not the stale screen.
        const auto* known = dynamic_cast<const SorviError*>(&e);
        if (known && known->number() == ErrDataChanged && m_view.hasRecordSet())
            m_view.restoreFields();
        showCommandFailure(e);
    }
}

void FrmSight::addSighting()
{
    RecordSet& sightings = m_view.recordSet();
    if (!sightings.isEmpty())
        rememberFields();
    sightings.addNew();
    sightings.setValue(QStringLiteral("Date"), QDate::currentDate());
    for (const char* column : {"Site", "District", "State", "Type", "Note", "Country", "Mark"})
        sightings.setValue(QLatin1String(column), QStringLiteral(""));
    sightings.update();
    sightings.setBookmark(sightings.lastModified());
    if (!cmdBtns[Delete]->isEnabled())
        enableEntry();
    txtDate->setFocus();
    showChooser();
}

void FrmSight::deleteSighting()
{
    if (!confirm(QStringLiteral("Delete Record"), QStringLiteral("Do you really want to delete this record?"),
                 PromptIcon::None, this))
        return;
    RecordSet& sightings = m_view.recordSet();
    sightings.deleteCurrent();
    sightings.moveNext();
    if (sightings.eof()) {
        sightings.movePrevious();
        if (sightings.bof())
            disableEntry();
    }
}

void FrmSight::updateSighting()
{
    RecordSet& sightings = m_view.recordSet();
    sightings.edit();
    sightings.update();
}

void FrmSight::duplicateSighting()
{
    RecordSet& sightings = m_view.recordSet();
    if (sightings.isEmpty())
        return;
    const QVariant bird = sightings.value(QStringLiteral("Bird_ID"));
    // Leaving the shown row copies its fields, unsaved edits included, into the
    // remembered values.
    sightings.addNew();
    sightings.setValue(QStringLiteral("Bird_ID"), bird);
    sightings.setValue(QStringLiteral("Date"), m_remembered[Date]);
    sightings.setValue(QStringLiteral("Site"), m_remembered[Site]);
    sightings.setValue(QStringLiteral("District"), m_remembered[County]);
    sightings.setValue(QStringLiteral("State"), m_remembered[State]);
    sightings.setValue(QStringLiteral("Type"), m_remembered[Type]);
    sightings.setValue(QStringLiteral("Note"), m_remembered[Note]);
    sightings.setValue(QStringLiteral("Country"), m_remembered[Country]);
    sightings.setValue(QStringLiteral("Mark"), QStringLiteral(""));
    sightings.update();
    sightings.setBookmark(sightings.lastModified());
    showChooserOnList();
}

void FrmSight::filterSightings()
{
    // The re-query leaves the sighting: its edits are written before the dialog opens.
    m_view.writeFields();
    {
        FilterDialog dialog(m_report, this);
        dialog.exec();
    }
    requery();
}

void FrmSight::requery()
{
    m_view.setRecordSource(appState().sightingQuery);
    m_view.refresh();
    showRequeriedRows();
}

void FrmSight::showRequeriedRows()
{
    RecordSet& sightings = m_view.recordSet();
    if (sightings.isEmpty()) {
        disableEntry();
        cmdBtns[Filter]->setEnabled(true);
        return;
    }
    if (!cmdBtns[Delete]->isEnabled())
        enableEntry();
    cmdBtns[Add]->setEnabled(true);
    sightings.moveLast();
}

void FrmSight::afterFailedRequery()
{
    // A query the engine refused leaves no record set and no row to show: only Filter
    // (or Clear Filter) can mend it, and Add would have nowhere to add.
    if (m_view.hasRecordSet())
        return;
    disableEntry();
    cmdBtns[Add]->setEnabled(false);
    cmdBtns[Filter]->setEnabled(true);
    m_recordNumber = 0;
    m_view.setCaption(QString());
}

void FrmSight::runReport()
{
    m_report.setReportFileName(appState().paths.findFile(QStringLiteral("sighting.rpt")));
    m_report.setDatabase(appState().appDatabase);
    m_report.setSelectionFormula(appState().reportSelection);
    m_report.setWindowTitle(QStringLiteral("Sighting Report"));
    m_report.run();
}

void FrmSight::showChooserOnList()
{
    showChooser();
    m_chooser->focusNameList();
}

void FrmSight::showChooser()
{
    if (!m_chooser) {
        if (QMdiArea* area = mdiArea()) {
            m_chooser = new FrmFind(m_view);
            m_chooserWindow = area->addSubWindow(m_chooser, Qt::SubWindow | kFixedFrameHints);
            // Closing its window only hides the chooser: it is loaded once.
            m_chooserWindow->setAttribute(Qt::WA_DeleteOnClose, false);
            m_chooserWindow->adjustSize();
        } else {
            m_chooser = new FrmFind(m_view, this);
            m_chooser->setWindowFlags(Qt::Window | kFixedFrameHints);
        }
        QWidget* frame = m_chooserWindow ? static_cast<QWidget*>(m_chooserWindow) : m_chooser.data();
        frame->installEventFilter(this);
    }
    m_chooser->present();
}

void FrmSight::returnFromChooser()
{
    if (m_finished || !isVisible() || (m_chooser && m_chooser->isVisible()))
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        activateWindow();
    QWidget* field = m_lastField && m_lastField->isEnabled() ? m_lastField.data() : txtDate;
    field->setFocus(Qt::OtherFocusReason);
}

QMdiArea* FrmSight::mdiArea() const
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub ? sub->mdiArea() : nullptr;
}

void FrmSight::dropPendingEdit()
{
    if (m_view.hasRecordSet() && m_view.recordSet().editMode() != EditMode::None)
        m_view.recordSet().cancelUpdate();
}

void FrmSight::updateCounter()
{
    if (!m_view.hasRecordSet())
        return;
    RecordSet& sightings = m_view.recordSet();
    if (!sightings.recordCountKnown()) {
        // Opened on the last sighting while the others are still being read.
        m_view.setCaption(QStringLiteral("Last record (counting...)"));
        return;
    }
    m_recordNumber = sightings.absolutePosition() + 1;
    // The number is written with a blank for its sign, as "Record  7 of 12".
    m_view.setCaption(QStringLiteral("Record  ") + QString::number(m_recordNumber)
                      + QStringLiteral(" of ") + QString::number(sightings.recordCount()));
}

void FrmSight::rememberFields()
{
    for (int field = 0; field < FieldCount; ++field)
        m_remembered[field] = fieldText(Field(field));
}

QString FrmSight::fieldText(Field field) const
{
    switch (field) {
    case Date: return txtDate->text();
    case Type: return cmbType->currentText();
    case Site: return cmbSite->currentText();
    case County: return cmbCounty->currentText();
    case State: return cmbState->currentText();
    case Country: return cmbCountry->currentText();
    case Note: return txtNote->text();
    case FieldCount: break;
    }
    return QString();
}

void FrmSight::recallFieldText(Field field, const QString& text)
{
    QLineEdit* edit = nullptr;
    switch (field) {
    case Date: edit = txtDate; break;
    case Type: edit = cmbType->lineEdit(); break;
    case Site: edit = cmbSite->lineEdit(); break;
    case County: edit = cmbCounty->lineEdit(); break;
    case State: edit = cmbState->lineEdit(); break;
    case Country: edit = cmbCountry->lineEdit(); break;
    case Note: edit = txtNote; break;
    case FieldCount: return;
    }
    // Put in as typing puts it, so that Ctrl+Z takes it back.
    edit->selectAll();
    edit->insert(text);
}

void FrmSight::makeChoiceUndoable(QComboBox* combo)
{
    // The list put its entry in with setText, which keeps no undo step: put it in again
    // over the text it replaced, as typing would.
    QLineEdit* edit = combo->lineEdit();
    const QString chosen = edit->text();
    if (chosen == m_textBeforeChoice)
        return;
    const QSignalBlocker quiet(combo);
    edit->setText(m_textBeforeChoice);
    edit->selectAll();
    edit->insert(chosen);
}

int FrmSight::fieldOf(QObject* watched) const
{
    const std::array<QObject*, FieldCount> fields{txtDate, cmbType, cmbSite, cmbCounty,
                                                  cmbState, cmbCountry, txtNote};
    for (int field = 0; field < FieldCount; ++field) {
        auto* combo = qobject_cast<QComboBox*>(fields[field]);
        if (watched == fields[field] || (combo && watched == combo->lineEdit()))
            return field;
    }
    return -1;
}

bool FrmSight::eventFilter(QObject* watched, QEvent* event)
{
    if (picksFromList(watched, event)) {
        if (readOnlyFile())
            return true;
        m_textBeforeChoice = fieldText(Field(fieldOf(watched)));
    }
    if (event->type() == QEvent::FocusOut && fieldOf(watched) >= 0) {
        // The field the chooser gets the keyboard back into; a pick list's edit box
        // stands for its list.
        auto* combo = qobject_cast<QComboBox*>(watched->parent());
        m_lastField = combo ? combo : static_cast<QWidget*>(watched);
    }
    if (event->type() == QEvent::ShortcutOverride && fieldOf(watched) >= 0) {
        // Ctrl+Home and Ctrl+End go to the first and last sighting also from a field:
        // in a one-line box Home and End move the cursor the same way.
        const QKeyCombination key = static_cast<QKeyEvent*>(event)->keyCombination();
        if (key == (Qt::CTRL | Qt::Key_Home) || key == (Qt::CTRL | Qt::Key_End))
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int field = fieldOf(watched);
        // The ditto key: Alt+F10 recalls the field's text of the sighting last left.
        if (field >= 0 && key->key() == Qt::Key_F10 && (key->modifiers() & Qt::AltModifier)) {
            if (!readOnlyFile())
                recallFieldText(Field(field), m_remembered[field]);
            return true;
        }
    } else if (watched == txtDate && leavesControl(event) && !rightClickOutsideFields()) {
        // After the focus change, so the check's message box does not fight it.
        m_dateCheckQueued = true;
        QMetaObject::invokeMethod(this, &FrmSight::checkDate, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && m_chooser
               && (watched == m_chooserWindow || watched == m_chooser)) {
        // Queued: the MDI area settles its own active window first.
        QMetaObject::invokeMethod(this, &FrmSight::returnFromChooser, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool FrmSight::rightClickOutsideFields() const
{
    // A right click on the free area or Frame1 opens the Items menu (Restore Fields
    // drops a bad date); the MDI frame taking the focus for it is no leaving of the box.
    if (!(QGuiApplication::mouseButtons() & Qt::RightButton))
        return false;
    QWidget* next = QApplication::focusWidget();
    return !next || !isAncestorOf(next);
}

void FrmSight::checkDate()
{
    if (!m_dateCheckQueued)
        return;
    m_dateCheckQueued = false;
    if (!isVisible() || !txtDate->isEnabled() || isDateText(txtDate->text()))
        return;
    showInformation(QStringLiteral("Improper Date"),
                    QStringLiteral("A date in the proper format must be entered."), this);
    txtDate->setFocus();
}

void FrmSight::showCommandFailure(const std::exception& error)
{
    const bool dateLeft = m_dateCheckQueued;
    m_dateCheckQueued = false;
    showFailure(error, this);
    if (dateLeft && isVisible() && txtDate->isEnabled())
        txtDate->setFocus();
}

void FrmSight::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases over Frame1 and its captions come here too: they do not take the mouse.
    if (event->button() == Qt::RightButton && m_itemsMenu && overFreeArea(event->position().toPoint())) {
        m_itemsMenu->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FrmSight::showItemsMenuAtFocus()
{
    if (!m_itemsMenu)
        return;
    QWidget* focused = QApplication::focusWidget();
    const QWidget* anchor = focused && isAncestorOf(focused) ? focused : this;
    m_itemsMenu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

bool FrmSight::overFreeArea(const QPoint& pos) const
{
    for (const QWidget* w = childAt(pos); w && w != this; w = w->parentWidget()) {
        if (w == Frame1)
            return true;
        // Buttons, pick lists and the navigation bar pass a right click on to the window;
        // captions and disabled controls are part of its area.
        if (w->isEnabled() && !qobject_cast<const QLabel*>(w))
            return false;
    }
    return true;
}

void FrmSight::closeEvent(QCloseEvent* event)
{
    // An edit that cannot be written keeps the window open, as a failed move keeps the
    // row: the user mends it or restores the fields.
    if (!m_finished) {
        try {
            m_view.writeFields();
        } catch (const std::exception& e) {
            showCommandFailure(e);
            event->ignore();
            return;
        }
    }
    finish();
    QWidget::closeEvent(event);
}

void FrmSight::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_chooser)
        m_chooser->dismiss();
    try {
        m_view.close();
    } catch (const std::exception& e) {
        showFailure(e, this);
    }
    appState().sightingFormOpen = false;
}

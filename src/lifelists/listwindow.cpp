/*
 * Supplies the pieces the life-list windows are assembled from and the behaviour behind them. The
 * frame builders create the controls and return them through reference parameters, with each
 * button's group id equal to its index, so a clicked id can be cast straight to a RegionKind. A
 * region click goes through offerRegionList(), which refills the list; on Show,
 * refuseWithoutRegion(), chosenRegion() and chosenYearText() read the choices back. ShowRun
 * brackets the run itself, and YearCheck watches the year box independently of it.
 */
#include "listwindow.h"

#include "common/appdatabase.h"
#include "common/childwindow.h"
#include "common/prompter.h"
#include "common/yearcheck.h"
#include "data/errors.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// With both buttons disabled, neither a second run nor a cancel can be started from them while the
// first is under way.
ShowRun::ShowRun(QPushButton* show, QPushButton* cancel)
    : m_show(show), m_cancel(cancel)
{
    m_show->setEnabled(false);
    m_cancel->setEnabled(false);
}

ShowRun::~ShowRun()
{
    restore();
}

// May run twice, once by hand and once from the destructor. It enables both buttons whatever their
// state was before, so a ShowRun should start only when both are enabled.
void ShowRun::restore()
{
    m_busy.restore();
    m_show->setEnabled(true);
    m_cancel->setEnabled(true);
}

// The box is the parent and deletes the check with itself, so callers need not keep the pointer.
YearCheck::YearCheck(QLineEdit* box)
    : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

// The message box itself takes the focus away, which could start the check again from within;
// m_checking blocks that until the focus is back in the box. The event is passed on in either
// case, so the box still handles its own loss of focus.
bool YearCheck::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden box is one whose window is closing: that is no leaving of it either.
    if (watched == m_box && leavesControl(event) && !m_checking && m_box->isVisible()
        && !yearCheckPasses(m_box->text())) {
        m_checking = true;
        showInformation(QStringLiteral("Incorrect Year"), QStringLiteral("You must enter a valid year ( eg. 1996)"),
                        m_box->window());
        m_box->setFocus(Qt::OtherFocusReason);
        m_checking = false;
    }
    return QObject::eventFilter(watched, event);
}

// The list is emptied before the names are read, so if reading throws, it stays empty rather than
// showing names of another kind.
void fillRegionList(QListWidget* list, RegionKind kind)
{
    list->clear();
    list->addItems(regionNames(requireAppDatabase(), kind));
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// World needs no condition and USA/Canada stands for two fixed countries, so neither takes a name
// from the user.
bool hasRegionList(RegionKind kind)
{
    return kind != RegionKind::World && kind != RegionKind::UsaCanada;
}

// The button is created without a parent; the layout it is added to gives it one. The index
// becomes its id in the group, the value that checkedId() and idClicked deliver.
QRadioButton* optionButton(const QString& name, int index, const QString& caption, QButtonGroup* group)
{
    auto* button = new QRadioButton(caption);
    button->setObjectName(name + QStringLiteral("_") + QString::number(index));
    group->addButton(button, index);
    return button;
}

QGroupBox* regionFrame(QButtonGroup* group, std::array<QRadioButton*, 5>& options, QListWidget*& list)
{
    auto* frame = new QGroupBox(QStringLiteral("Re&gion"));
    frame->setObjectName(QStringLiteral("fraRegion"));
    // The region options' keys are the statistics window's too; with the list types' (L, Y),
    // the sorts' and views' (K, A, M, I, B) and the buttons' (S, C) each window's own; the
    // frames' (G, P, T, W) take the focus to their checked option. Tab goes on from the
    // option to the list.
    auto* optionColumn = new QVBoxLayout;
    // This array sets the shown order only. Position in options and group id both come from the
    // RegionKind value, so rows can be rearranged here without changing what an id means, as long
    // as the five values stay within 0 to 4.
    const std::array<std::pair<RegionKind, QString>, 5> regions = {{
        {RegionKind::World, QStringLiteral("W&orld")},
        {RegionKind::UsaCanada, QStringLiteral("&USA/Canada")},
        {RegionKind::Country, QStringLiteral("Cou&ntry")},
        {RegionKind::State, QStringLiteral("State/Pro&v")},
        {RegionKind::County, QStringLiteral("County/&Dist.")},
    }};
    for (const auto& [kind, caption] : regions) {
        const int index = static_cast<int>(kind);
        options[index] = optionButton(QStringLiteral("optRegion"), index, caption, group);
        optionColumn->addWidget(options[index]);
    }
    optionColumn->addStretch();
    list = new QListWidget;
    list->setObjectName(QStringLiteral("lstRegion"));
    list->setAccessibleName(QStringLiteral("Region"));
    // Room for a country name of some length beside its scroll bar.
    list->setMinimumWidth(list->fontMetrics().horizontalAdvance(QStringLiteral("United Arab Emirates"))
                          + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * list->frameWidth() + 8);
    auto* layout = new QHBoxLayout(frame);
    layout->addLayout(optionColumn);
    layout->addWidget(list, 1);
    return frame;
}

QGroupBox* listTypeFrame(QWidget* window, const QString& lifeCaption, const QString& yearCaption,
                         std::array<QRadioButton*, 2>& options, QLineEdit*& yearBox)
{
    auto* group = new QButtonGroup(window);
    auto* frame = new QGroupBox(QStringLiteral("List Ty&pe"));
    frame->setObjectName(QStringLiteral("fraType"));
    options[0] = optionButton(QStringLiteral("optType"), 0, lifeCaption, group);
    options[1] = optionButton(QStringLiteral("optType"), 1, yearCaption, group);
    yearBox = new QLineEdit;
    yearBox->setObjectName(QStringLiteral("txtDate"));
    yearBox->setAccessibleName(QStringLiteral("Year"));
    // Limits the length only, so letters can still be typed; the text is judged later, by
    // YearCheck and by listYear().
    yearBox->setMaxLength(4);
    yearBox->setFixedWidth(yearBox->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    auto* layout = new QGridLayout(frame);
    layout->addWidget(options[0], 0, 0);
    layout->addWidget(options[1], 1, 0);
    layout->addWidget(yearBox, 1, 1);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);

    // Set by hand to match each other, because idClicked, which switches the box later, is not
    // emitted by setChecked().
    options[0]->setChecked(true);
    yearBox->setEnabled(false);
    new YearCheck(yearBox);
    QObject::connect(group, &QButtonGroup::idClicked, yearBox, [yearBox](int index) { yearBox->setEnabled(index == 1); });
    return frame;
}

QBoxLayout* showButtonRow(QWidget* window, QPushButton*& show, QPushButton*& cancel)
{
    show = new QPushButton(QStringLiteral("&Show"));
    show->setObjectName(QStringLiteral("cmdShow"));
    show->setDefault(true);
    cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Needs both buttons to exist already.
    new DialogButtons(window, show, cancel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(show);
    row->addWidget(cancel);
    row->addStretch();
    auto* rows = new QVBoxLayout;
    if (appDatabaseIsReadOnly()) {
        // Every list is a report over the marks Show writes first: none can run.
        const QString why = QStringLiteral("The database is open read-only: life lists write their marks.");
        show->setEnabled(false);
        show->setToolTip(why);
        auto* status = new QLabel(why);
        status->setObjectName(QStringLiteral("lblReadOnly"));
        status->setWordWrap(true);
        rows->addWidget(status);
    }
    rows->addLayout(row);
    return rows;
}

void offerRegionList(QListWidget* list, RegionKind kind, QWidget* window)
{
    list->clear();
    // If reading the names fails below, the list stays enabled but empty, and
    // refuseWithoutRegion() then stops Show.
    list->setEnabled(hasRegionList(kind));
    if (!hasRegionList(kind))
        return;
    try {
        fillRegionList(list, kind);
    } catch (const SorviError& e) {
        showFailure(e, window);
        return;
    }
    // Queued: an option chosen by an arrow key takes the focus itself after its click.
    QTimer::singleShot(0, list, [list] {
        if (list->isEnabled())
            list->setFocus(Qt::OtherFocusReason);
    });
}

// Tells two cases apart: names are there but none is selected, or the list has no names at all,
// where the message adds the menu command that creates one.
bool refuseWithoutRegion(QListWidget* list, RegionKind kind, QWidget* window)
{
    if (!hasRegionList(kind) || !chosenRegion(list).isEmpty())
        return false;
    QString what;
    QString listCommand;
    switch (kind) {
    case RegionKind::State:
        what = QStringLiteral("state/province");
        listCommand = QStringLiteral("State/Province List");
        break;
    case RegionKind::County:
        what = QStringLiteral("county/district");
        listCommand = QStringLiteral("County/District List");
        break;
    // Only Country gets here, since the kinds without a list have already returned.
    default:
        what = QStringLiteral("country");
        listCommand = QStringLiteral("Country List");
        break;
    }
    QString text = QStringLiteral("Choose a %1 from the list, then press Show.").arg(what);
    if (list->count() == 0)
        text += QStringLiteral(" The list is empty: add one with Entries > %1 first.").arg(listCommand);
    showInformation(QStringLiteral("No Region Chosen"), text, window);
    list->setFocus(Qt::OtherFocusReason);
    return true;
}

// An empty box with the year option chosen gives an empty string, not nullopt, so it still counts
// as a year list. The text is returned as typed, with no check.
std::optional<QString> chosenYearText(const QRadioButton* yearOption, const QLineEdit* box)
{
    if (!yearOption->isChecked())
        return std::nullopt;
    return box->text();
}

QString chosenRegion(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // Qt keeps the current item and the selection apart: an item can stay current after it is
    // deselected, and then it does not count as chosen.
    return item && item->isSelected() ? item->text() : QString();
}

void closeListWindow(QWidget* window)
{
    // Inside an MDI area the parent is the subwindow that frames this widget, so that is what must
    // close. With another parent, or none, the cast gives null and the window closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

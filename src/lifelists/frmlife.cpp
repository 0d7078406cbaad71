/*
 * Lets the user choose a region, a life or year list, a sort order and a view, then prepares and
 * runs one of two reports. Both paths first write marks to the database and then run a report
 * built for the same region and year, so the marking must come before the run. Button ids double
 * as indexes and enum values: the region id is cast to RegionKind and the sort id picks the sort
 * key. The option slots keep impossible combinations, such as unsighted birds of the world, from
 * being chosen.
 */
#include "frmlife.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/childwindow.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "listreports.h"
#include "listwindow.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The default stands for Country. The world does not get here, because choosing it switches the
// view back to first sightings.
QString unavailableText(RegionKind kind)
{
    switch (kind) {
    case RegionKind::State:
        return QStringLiteral("A checklist does not exist for this State. Can not prepare report.");
    case RegionKind::County:
        return QStringLiteral("A checklist does not exist for this County. Can not prepare report.");
    default:
        return QStringLiteral("A checklist does not exist for this Country. Can not prepare report.");
    }
}

} // namespace

FrmLife::FrmLife(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLife"));
    setWindowTitle(QStringLiteral("Detailed Lifelist"));
    placeOnFirstShow(this, 600);
    setFixedFrame(this);
    setFixedSize(twipsToPixels(6150, 4080));

    m_regions = new QButtonGroup(this);
    QGroupBox* regions = regionFrame(m_regions, optRegion, lstRegion);

    QGroupBox* typeFrame =
        listTypeFrame(this, QStringLiteral("&Life List"), QStringLiteral("&Year List"), optType, txtDate);

    m_sorts = new QButtonGroup(this);
    auto* sortFrame = new QGroupBox(QStringLiteral("Sor&t"));
    sortFrame->setObjectName(QStringLiteral("fraSort"));
    auto* sortLayout = new QVBoxLayout(sortFrame);
    // Shown in the order 2, 1, 0, but each button keeps its own number, which sortIndex() later
    // reads back from the group.
    optSort[2] = optionButton(QStringLiteral("optSort"), 2, QStringLiteral("Chec&klist Order"), m_sorts);
    optSort[1] = optionButton(QStringLiteral("optSort"), 1, QStringLiteral("By D&ate"), m_sorts);
    optSort[0] = optionButton(QStringLiteral("optSort"), 0, QStringLiteral("By Na&me"), m_sorts);
    for (int index : {2, 1, 0})
        sortLayout->addWidget(optSort[index]);

    auto* views = new QButtonGroup(this);
    auto* viewFrame = new QGroupBox(QStringLiteral("Vie&w"));
    viewFrame->setObjectName(QStringLiteral("fraView"));
    auto* viewLayout = new QVBoxLayout(viewFrame);
    optView[0] = optionButton(QStringLiteral("optView"), 0, QStringLiteral("Show F&irst Sighting"), views);
    optView[1] = optionButton(QStringLiteral("optView"), 1, QStringLiteral("Show Unsighted &Birds"), views);
    viewLayout->addWidget(optView[0]);
    viewLayout->addWidget(optView[1]);

    auto* left = new QVBoxLayout;
    left->addWidget(regions, 1);
    left->addWidget(typeFrame);
    auto* right = new QVBoxLayout;
    right->addWidget(sortFrame);
    right->addWidget(viewFrame);
    right->addStretch();
    auto* frames = new QHBoxLayout;
    frames->addLayout(left, 1);
    frames->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->addLayout(frames, 1);
    main->addLayout(showButtonRow(this, cmdShow, cmdCancel));

    // Checking a button from code does not emit idClicked, so the slots do not run; the disabled
    // list and the disabled unsighted view are therefore set here by hand.
    optRegion[0]->setChecked(true);
    lstRegion->setEnabled(false);
    optSort[2]->setChecked(true);
    optView[0]->setChecked(true);
    optView[1]->setEnabled(false);

    // The design's size, grown where the desktop's font needs more for the frames and buttons.
    setFixedSize(size().expandedTo(minimumSizeHint()));

    connect(m_regions, &QButtonGroup::idClicked, this, &FrmLife::optRegionClicked);
    connect(views, &QButtonGroup::idClicked, this, &FrmLife::optViewClicked);
    // F1 tells about the list the window is set to show.
    connect(optView[1], &QRadioButton::toggled, this, [this](bool unsighted) {
        // Follows toggled rather than a click, so it also updates when optRegionClicked() changes
        // the view from code.
        setProperty("helpTopic", unsighted ? QStringLiteral("unsighted.html") : QString());
    });
    connect(cmdShow, &QPushButton::clicked, this, &FrmLife::cmdShowClicked);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { closeListWindow(this); });
}

void FrmLife::optRegionClicked(int index)
{
    const auto kind = static_cast<RegionKind>(index);
    // The world has no checklist, so no unsighted birds.
    optView[1]->setEnabled(kind != RegionKind::World);
    if (kind == RegionKind::World) {
        // setChecked() does not emit idClicked, so the slot is called directly; without it the
        // sort buttons would stay disabled after a switch from the unsighted view.
        optView[0]->setChecked(true);
        optViewClicked(0);
    }
    offerRegionList(lstRegion, kind, this);
}

void FrmLife::optViewClicked(int index)
{
    // The sort choice is used only by the first-sighting report, so view 1 disables all three
    // buttons. Their checked state is kept for when view 0 returns.
    for (QRadioButton* sort : optSort)
        sort->setEnabled(index == 0);
}

void FrmLife::cmdShowClicked()
{
    // Comes before ShowRun, so a refusal leaves the window open with nothing started.
    if (refuseWithoutRegion(lstRegion, regionKind(), this))
        return;
    ShowRun run(cmdShow, cmdCancel);
    try {
        if (optView[1]->isChecked())
            showUnsighted(run);
        else
            showFirstSighting();
    } catch (const SorviError& e) {
        // Restored before the message opens. After a failure the window closes, unlike a missing
        // checklist, which leaves it open for another choice.
        run.restore();
        showReportFailure(e, this);
        closeListWindow(this);
    }
}

void FrmLife::showFirstSighting()
{
    Database& db = requireAppDatabase();
    const RegionChoice region = choice();
    // Replaces the marks for this region and year; it has to precede run(), as does the sort key
    // set below.
    replaceFirstSightingMarks(db, region);
    // Set on each run, because the report object is a member and would otherwise keep the sort of
    // the run before.
    m_firstSightingReport.setSortField(0, firstSightingSortKey(sortIndex()));
    applyReport(m_firstSightingReport, firstSightingReport(region.kind, region.name, yearText()));
    m_firstSightingReport.run();
}

void FrmLife::showUnsighted(ShowRun& run)
{
    Database& db = requireAppDatabase();
    const RegionKind kind = regionKind();
    const QString name = chosenRegion(lstRegion);
    // No value means the region has no checklist. This is checked before any mark is touched, so
    // the old marks survive the early return.
    const std::optional<QString> code = checklistCode(db, kind, name);
    if (!code) {
        run.restore();
        showInformation(QStringLiteral("Checklist Unavailable"), unavailableText(kind), this);
        return;
    }
    const RegionChoice region = choice();
    // Old marks are cleared first; otherwise birds marked for an earlier region would remain among
    // those of this one. An exception here skips the report and reaches the handler in
    // cmdShowClicked().
    runMarking(db, [&] {
        clearChecklistMarks(db);
        markChecklistBirds(db, *code, region);
    });
    applyReport(m_unsightedReport, unsightedReport(kind, name, yearText()));
    m_unsightedReport.run();
}

RegionKind FrmLife::regionKind() const
{
    // Needs a checked button, as checkedId() is -1 without one; the constructor checks the first,
    // and clicks in the exclusive group only move the choice.
    return static_cast<RegionKind>(m_regions->checkedId());
}

std::optional<QString> FrmLife::yearText() const
{
    return chosenYearText(optType[1], txtDate);
}

// Gathers the choice for the marking functions. The name stays at its default for a kind without a
// region list, and the year stays unset without a year text. The reports take the year as text
// from yearText(), while the marking gets it converted by listYear().
RegionChoice FrmLife::choice() const
{
    RegionChoice region;
    region.kind = regionKind();
    if (hasRegionList(region.kind))
        region.name = chosenRegion(lstRegion);
    if (const auto year = yearText())
        region.year = listYear(*year);
    return region;
}

int FrmLife::sortIndex() const
{
    return m_sorts->checkedId();
}

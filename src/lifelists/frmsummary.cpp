/*
 * Builds the summary window from the shared list-window frames and turns its choices into one
 * report run. Show first checks that a region is chosen where one is needed, then reads the region
 * and year, rewrites the sighting marks if the report depends on them, and only then applies the
 * settings and runs the report. The marks must be written before the run, because the report
 * selects on them.
 */
#include "frmsummary.h"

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

FrmSummary::FrmSummary(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSummary"));
    setWindowTitle(QStringLiteral("Summary Lifelist"));
    placeOnFirstShow(this, 500);
    setFixedFrame(this);
    setFixedSize(twipsToPixels(6795, 2610));

    m_regions = new QButtonGroup(this);
    QGroupBox* regions = regionFrame(m_regions, optRegion, lstRegion);

    QGroupBox* typeFrame = listTypeFrame(this, QStringLiteral("&Life Summary"), QStringLiteral("Summary For &Year"),
                                         optType, txtDate);

    auto* frames = new QHBoxLayout;
    frames->addWidget(regions, 1);
    frames->addWidget(typeFrame);
    auto* main = new QVBoxLayout(this);
    main->addLayout(frames, 1);
    main->addLayout(showButtonRow(this, cmdShow, cmdCancel));

    // setChecked() emits no idClicked, so optRegionClicked() does not run here and the list has to
    // be disabled by hand.
    optRegion[0]->setChecked(true);
    lstRegion->setEnabled(false);

    // The design's size, grown where the desktop's font needs more for the frames and buttons.
    setFixedSize(size().expandedTo(minimumSizeHint()));

    connect(m_regions, &QButtonGroup::idClicked, this, &FrmSummary::optRegionClicked);
    connect(cmdShow, &QPushButton::clicked, this, &FrmSummary::cmdShowClicked);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { closeListWindow(this); });
}

void FrmSummary::optRegionClicked(int index)
{
    offerRegionList(lstRegion, static_cast<RegionKind>(index), this);
}

void FrmSummary::cmdShowClicked()
{
    // Tested before ShowRun exists, so the message appears with the normal pointer and no mark has
    // been touched.
    if (refuseWithoutRegion(lstRegion, static_cast<RegionKind>(m_regions->checkedId()), this))
        return;
    ShowRun run(cmdShow, cmdCancel);
    try {
        showSummary();
    } catch (const SorviError& e) {
        // Called early so the message does not appear under the busy pointer; the destructor calls
        // it again on the way out.
        run.restore();
        showReportFailure(e, this);
        closeListWindow(this);
    }
}

void FrmSummary::showSummary()
{
    Database& db = requireAppDatabase();
    RegionChoice region;
    region.kind = static_cast<RegionKind>(m_regions->checkedId());
    if (hasRegionList(region.kind))
        region.name = chosenRegion(lstRegion);
    const std::optional<QString> year = yearText();
    // A year list makes this true for any region, so its year is parsed here, and a year that does
    // not parse throws before the marks change. A life summary of a country skips the block: its
    // report selects by name instead.
    if (summaryMarks(region.kind, year.has_value())) {
        if (year)
            region.year = listYear(*year);
        replaceRegionSightingMarks(db, region);
    }
    applyReport(m_report, summaryReport(region.kind, region.name, year));
    m_report.run();
}

std::optional<QString> FrmSummary::yearText() const
{
    return chosenYearText(optType[1], txtDate);
}

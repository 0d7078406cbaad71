/*
 * Turns a region kind, a region name and an optional year into the texts that configure a report:
 * template, record selection, title formula and window title. The three builder functions only
 * compose strings, and applyReport() hands the result to the report object. Many selections test a
 * Mark column rather than the region or year itself, so the marks must already have been written
 * for the same choice when the report runs. summaryMarks() tells the summary window when that step
 * is needed.
 */
#include "listreports.h"

#include "common/appstate.h"
#include "reports/formula.h"
#include "reports/reportobject.h"

namespace {

// Builds a formula such as strTitle = 'World Life List'. The text goes through formulaLiteral(),
// so a quote in a region name cannot end the literal early.
QString assign(const QString& field, const QString& text)
{
    return field + QStringLiteral(" = ") + formulaLiteral(text);
}

// "Life List for Peru" or "Sighting List for Peru in 1996".
QString heading(const QString& region, const std::optional<QString>& yearText)
{
    if (yearText)
        return QStringLiteral("Sighting List for ") + region + QStringLiteral(" in ") + *yearText;
    return QStringLiteral("Life List for ") + region;
}

// For AllSightings and T this gives {AllSightings.Mark} = 'T'.
QString marked(const QString& table, const QString& flag)
{
    return QStringLiteral("{") + table + QStringLiteral(".Mark} = ") + formulaLiteral(flag);
}

// For AllSightings.Country and Peru this gives {AllSightings.Country} = 'Peru'.
QString fieldIs(const QString& field, const QString& name)
{
    return QStringLiteral("{") + field + QStringLiteral("} = ") + formulaLiteral(name);
}

} // namespace

// The year appears only in the titles, never in the selection: which sightings count for the year
// is settled by the marks. Country and State also filter by name, while World, USA/Canada and
// County rely on the marks alone.
ListReport firstSightingReport(RegionKind kind, const QString& name, const std::optional<QString>& yearText)
{
    const bool year = yearText.has_value();
    const QString title = QStringLiteral("strTitle");
    const QString markedRows = marked(QStringLiteral("AllSightings"), QStringLiteral("T"));
    switch (kind) {
    case RegionKind::World:
        return {QStringLiteral("World.rpt"), markedRows,
                assign(title, year ? QStringLiteral("Sighting List for World in ") + *yearText
                                   : QStringLiteral("World Life List")),
                year ? QStringLiteral("World Year List") : QStringLiteral("World Life List")};
    case RegionKind::Country:
        // Country.rpt takes its heading in the formula countryName and State.rpt in "State Name",
        // where the other templates use strTitle. With name Peru and year 1996 the heading is
        // "Sighting List for Peru in 1996".
        return {QStringLiteral("Country.rpt"),
                markedRows + QStringLiteral(" And ") + fieldIs(QStringLiteral("AllSightings.Country"), name),
                assign(QStringLiteral("countryName"), heading(name, yearText)),
                year ? QStringLiteral("Country Year List") : QStringLiteral("Country Life List")};
    case RegionKind::State:
        return {QStringLiteral("State.rpt"),
                markedRows + QStringLiteral(" And ") + fieldIs(QStringLiteral("AllSightings.State"), name),
                assign(QStringLiteral("State Name"), heading(name, yearText)),
                year ? QStringLiteral("State/Province Year List") : QStringLiteral("State/Province Life List")};
    case RegionKind::UsaCanada:
        return {QStringLiteral("Nam.rpt"), markedRows,
                assign(title, heading(QStringLiteral("USA/Canada"), yearText)),
                year ? QStringLiteral("North American Year List") : QStringLiteral("North American Life List")};
    case RegionKind::County:
        return {QStringLiteral("County.rpt"), markedRows, assign(title, heading(name, yearText)),
                year ? QStringLiteral("County/District Year List") : QStringLiteral("County/District Life List")};
    }
    // Reached only for a value outside the listed kinds; the settings are then all empty, with no
    // template name.
    return {};
}

// Selects the checklist rows marked F, the value markChecklistBirds() leaves on birds of the list
// that have no sighting in the choice. Peru with 1996 gives the title "Not Sighted in Peru in
// 1996".
ListReport unsightedReport(RegionKind kind, const QString& name, const std::optional<QString>& yearText)
{
    const QString region = kind == RegionKind::UsaCanada ? QStringLiteral("USA/Canada") : name;
    QString text = QStringLiteral("Not Sighted in ") + region;
    if (yearText)
        text += QStringLiteral(" in ") + *yearText;
    return {QStringLiteral("Missing.rpt"), marked(QStringLiteral("RegionData"), QStringLiteral("F")),
            assign(QStringLiteral("strTitle"), text), QStringLiteral("Unsighted Checklist Birds")};
}

ListReport summaryReport(RegionKind kind, const QString& name, const std::optional<QString>& yearText)
{
    const QString title = QStringLiteral("strTitle");
    // The year summaries have an empty selection, so neither region nor year is filtered here;
    // both are carried by the marks. Templates are shared between kinds (Summary4.rpt serves
    // World, State and County), and only the titles differ.
    if (yearText) {
        switch (kind) {
        case RegionKind::World:
            return {QStringLiteral("Summary4.rpt"), QString(),
                    assign(title, QStringLiteral("Sighting List for World in ") + *yearText),
                    QStringLiteral("World Yearly Summary")};
        case RegionKind::Country:
            return {QStringLiteral("Summary6.rpt"), QString(), assign(title, heading(name, yearText)),
                    QStringLiteral("Country Yearly Summary")};
        case RegionKind::State:
            return {QStringLiteral("Summary4.rpt"), QString(), assign(title, heading(name, yearText)),
                    QStringLiteral("State/Province Year Summary")};
        case RegionKind::UsaCanada:
            return {QStringLiteral("Summary6.rpt"), QString(),
                    assign(title, heading(QStringLiteral("USA/Canada"), yearText)),
                    QStringLiteral("USA/Canada Yearly Summary")};
        case RegionKind::County:
            return {QStringLiteral("Summary4.rpt"), QString(), assign(title, heading(name, yearText)),
                    QStringLiteral("County/District Year Summary")};
        }
        return {};
    }
    // Life summaries filter by name and need no marks, except USA/Canada, which selects on Mark.
    // World has neither a name filter nor marks.
    switch (kind) {
    case RegionKind::World:
        return {QStringLiteral("Summary1.rpt"), QString(), assign(title, QStringLiteral("World Life List")),
                QStringLiteral("World Summary")};
    case RegionKind::Country:
        // The number in the selection field belongs to the data the template reads, not to the
        // template's file name: Summary3.rpt is filtered on Summary4.Country, and Summary7.rpt on
        // Summary6.District.
        return {QStringLiteral("Summary3.rpt"), fieldIs(QStringLiteral("Summary4.Country"), name),
                assign(title, heading(name, yearText)), QStringLiteral("Country Life Summary")};
    case RegionKind::State:
        return {QStringLiteral("Summary2.rpt"), fieldIs(QStringLiteral("Summary2.state"), name),
                assign(title, heading(name, yearText)), QStringLiteral("State/Province Life Summary")};
    case RegionKind::UsaCanada:
        return {QStringLiteral("Summary5.rpt"), marked(QStringLiteral("Summary5"), QStringLiteral("T")),
                assign(title, heading(QStringLiteral("USA/Canada"), yearText)),
                QStringLiteral("USA/Canada Life Summary")};
    case RegionKind::County:
        return {QStringLiteral("Summary7.rpt"), fieldIs(QStringLiteral("Summary6.District"), name),
                assign(title, heading(name, yearText)), QStringLiteral("County/District Life Summary")};
    }
    return {};
}

// Must stay in step with summaryReport(): a report that depends on marks but gives false here
// would show those of an earlier run. Country without a year gives false, Country with a year
// true.
bool summaryMarks(RegionKind kind, bool yearList)
{
    return yearList || kind == RegionKind::UsaCanada;
}

QString firstSightingSortKey(int sortIndex)
{
    switch (sortIndex) {
    case 0: return QStringLiteral("+{AllSightings.Name}");
    case 1: return QStringLiteral("+{AllSightings.Date}");
    // Also taken for an index outside 0 to 2, such as the -1 a button group returns when nothing
    // is checked.
    default: return QStringLiteral("+{AllSightings.SortOrder}");
    }
}

void applyReport(ReportObject& report, const ListReport& settings)
{
    report.setReportFileName(appState().paths.findFile(settings.templateName));
    report.setDatabase(appState().appDatabase);
    // Set even when empty: after a run for one country, a World summary on the same object would
    // otherwise keep the country filter.
    report.setSelectionFormula(settings.selection);
    // Each builder supplies exactly one formula, so index 0 is overwritten on every run and no
    // other index needs clearing.
    report.setFormula(0, settings.formula);
    report.setWindowTitle(settings.windowTitle);
}

/*
 * Collects the settings of one report and, on run(), copies them into a ReportSettings, lets
 * prepareReport() turn them into data and passes the result to the installed sink or to a new
 * preview window. Setters only store text, so a malformed formula does not fail before the run.
 */
#include "reportobject.h"

#include "reportdata.h"
#include "reportpreview.h"

#include "data/errors.h"

namespace {
// Shared by every ReportObject and not owned: the sink must outlive its installation.
ReportSink* installedSink = nullptr;
}

void setReportSink(ReportSink* sink)
{
    installedSink = sink;
}

void ReportObject::setFormula(int index, const QString& assignment)
{
    if (index < 0)
        throw SorviError(ErrReportFormula, QStringLiteral("Error in formula: there is no formula value %1.").arg(index));
    // Indices may come in any order: setting 2 on an empty list first appends "" for 0, 1 and 2.
    while (m_formulas.size() <= index)
        m_formulas.append(QString());
    m_formulas[index] = assignment;
}

QString ReportObject::formula(int index) const
{
    // An index out of range, negative too, gives "".
    return m_formulas.value(index);
}

void ReportObject::setSortField(int index, const QString& key)
{
    if (index < 0 || index >= int(m_sortFields.size()))
        throw SorviError(ErrReportFormula, QStringLiteral("Error in formula: there is no sort key %1 (0 to 3).").arg(index));
    m_sortFields[size_t(index)] = key;
}

QString ReportObject::sortField(int index) const
{
    return index >= 0 && index < int(m_sortFields.size()) ? m_sortFields[size_t(index)] : QString();
}

void ReportObject::run()
{
    ReportSettings settings;
    settings.reportFileName = m_reportFileName;
    settings.selectionFormula = m_selectionFormula;
    settings.formulas = m_formulas;
    settings.sortFields = m_sortFields;
    settings.windowTitle = m_windowTitle;
    const std::shared_ptr<ReportData> report = prepareReport(settings, m_database);

    if (installedSink) {
        ReportRun run;
        run.reportFileName = m_reportFileName;
        run.selectionFormula = m_selectionFormula;
        run.formulas = m_formulas;
        run.sortFields = QStringList(m_sortFields.begin(), m_sortFields.end());
        run.windowTitle = m_windowTitle;
        run.columns = report->headings();
        for (int r = 0; r < report->rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < report->tmpl.columns.size(); ++c)
                row.append(report->cellValue(r, c));
            run.rows.append(row);
        }
        installedSink->reportRan(run);
        return;
    }
    // No pointer is kept: the preview deletes itself when closed and shares the report's data, so
    // it may outlive this object.
    auto* preview = new ReportPreview(report);
    preview->show();
    preview->raise();
    preview->activateWindow();
}

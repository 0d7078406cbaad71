#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <memory>

class Database;

// One report object of a window: each setting stays until it is set again or the object
// is destroyed. run() renders the template with these settings in a preview window of
// its own (or hands the run to the installed ReportSink). Failures - a missing or
// malformed template, a rejected formula, a database error - are thrown as SorviError.
class ReportObject {
public:
    // The template's path; its data come from the database set, else from Master.mdb in
    // the template's folder.
    void setReportFileName(const QString& path) { m_reportFileName = path; }
    // A record-selection formula; "" means: the template's own selection.
    void setSelectionFormula(const QString& formula) { m_selectionFormula = formula; }
    // "strTitle = 'Life List for Peru'": a text formula field of the template.
    void setFormula(int index, const QString& assignment);
    // "+{Table.Field}" or "-{Table.Field}"; "" removes the key. While no key is set, the
    // template's own order applies.
    void setSortField(int index, const QString& key);
    void setWindowTitle(const QString& title) { m_windowTitle = title; }
    // The database the report reads; unset (the default), Master.mdb in the template's
    // folder, opened shared.
    void setDatabase(std::shared_ptr<Database> db) { m_database = std::move(db); }

    QString reportFileName() const { return m_reportFileName; }
    QString selectionFormula() const { return m_selectionFormula; }
    QString formula(int index) const;
    QString sortField(int index) const;
    QString windowTitle() const { return m_windowTitle; }

    // Needs a template file; throws SorviError (numbers in data/errors.h, 20507-20600).
    void run();

private:
    QString m_reportFileName;
    QString m_selectionFormula;
    QStringList m_formulas;
    std::array<QString, 4> m_sortFields;
    QString m_windowTitle;
    std::shared_ptr<Database> m_database;
};

// What one run asked for and what the engine selected, in report order.
struct ReportRun {
    QString reportFileName;
    QString selectionFormula;   // as set ("" when none)
    QStringList formulas;
    QStringList sortFields;     // keys 0 to 3 as set
    QString windowTitle;
    QStringList columns;        // the template's column headings
    QList<QVariantList> rows;   // the rows selected and ordered
};

// Tests install a sink: run() then selects and orders the rows as usual and hands them
// over instead of opening a preview window.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void reportRan(const ReportRun& run) = 0;
};
// nullptr restores the preview window.
void setReportSink(ReportSink* sink);

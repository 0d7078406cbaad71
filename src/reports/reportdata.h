#pragma once

#include "reporttemplate.h"

#include "data/statement.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>

class Database;

// What a report object hands the engine.
struct ReportSettings {
    QString reportFileName;
    QString selectionFormula;          // "" : the template's own
    QStringList formulas;              // "name = 'literal'", any number
    std::array<QString, 4> sortFields; // "" removes a key; all "" : the template's order
    QString windowTitle;
};

// A template with its rows selected and ordered: everything the painter, the CSV writer
// and the test sink need. Values are kept per field the template reads ("slots").
struct ReportData {
    ReportTemplate tmpl;
    QStringList formulaValues;   // one per template formula field
    QString title;               // page header lines, formula fields filled in
    QString subtitle;
    QString footer;
    QString windowTitle;
    ColumnValues values;         // per slot, a value for each selected row, in report order
    QList<int> columnSlot;       // per column; -1 for numbers and boxes
    QList<int> groupSlot;        // per group
    QList<int> totalSlot;        // per total; -1 counts rows
    QList<int> groupNumber;      // per row: its number inside the innermost group
    QList<int> rowBreak;         // per row: see breakLevel()
    QList<QHash<int, QString>> groupSpelling;   // per group level: first row -> value shown

    QStringList headings() const;
    int rowCount() const { return values.rowCount(); }
    // The value of column c in row r, as the sink sees it (numbers as qlonglong).
    QVariant cellValue(int r, int c) const;
    // The same as the page shows it.
    QString cellText(int r, int c) const;
    // The count a total line shows; a distinct count leaves empty values out.
    qlonglong totalCount(int total) const;
    // The 0-based group level at which row r starts new groups; groups.size() when none.
    // Group values compare as the database compares text: without regard to case.
    int breakLevel(int r) const { return rowBreak.at(r); }
    // The value of group level g in the group that starts at row first, in the spelling
    // most of its rows have (the first of them on a tie); an empty value shows the group's
    // "empty" text.
    QString groupValue(int g, int first) const;
};

// Loads the template, opens its database (db, or Master.mdb in the template's folder),
// checks every setting and selects the rows. Throws SorviError: 20507 missing template,
// 20525 malformed template, 20515 rejected formula or sort key, 20530 unknown table,
// field or formula field, 20599 database failure.
std::shared_ptr<ReportData> prepareReport(const ReportSettings& settings, std::shared_ptr<Database> db = {});

// A date as reports print it in a locale: "4 Apr 1997" where the locale is English, the
// locale's short form with a four-digit year elsewhere ("04.04.1997").
QString reportDate(const QDate& date, const QLocale& locale);

// Displays a value of a column's format: dates as the template says, the rest as text.
QString displayText(const QVariant& value, const TemplateColumn& column);

#pragma once

#include "formula.h"

#include <QList>
#include <QString>
#include <QStringList>

// One *.rpt file: a JSON document described in resources/reports/README.md.

struct TemplateJoin {
    QString table;
    QString on;   // a formula over fields of the joined tables
    bool left = false;   // rows without a match stay, with empty fields of this table
};

struct TemplateColumn {
    enum class Value { Field, ReportNumber, GroupNumber, Box, Line };   // Line: room to write
    enum class Format { Text, Date, Number };
    QString heading;
    Value value = Value::Field;
    FieldRef field;          // for Value::Field
    Format format = Format::Text;
    QString dateFormat;      // Qt date format for Format::Date; "": the user's locale (reportDate)
    double width = 10;       // share of the line's width
    Qt::Alignment align = Qt::AlignLeft;
};

struct TemplateGroup {
    FieldRef field;
    QString heading;  // the group field's CSV column; the field's name when unset
    QString header;   // "{value}" is the group's value
    QString footer;   // "{count}" rows in the group, "{value}"
    QString empty = QStringLiteral("(none)");   // what "{value}" shows for an empty value
    bool sorted = true;   // rows sorted by the field first; else a group is a run of rows in report order
};

struct TemplateTotal {
    QString text;        // "{count}"
    bool distinct = false;
    FieldRef field;      // counted without repeats when distinct
};

struct TemplateFormulaField {
    QString name;
    QString defaultText;
};

struct ReportTemplate {
    QString fileName;        // for messages
    QString table;           // the data source: a table or view ...
    QList<TemplateJoin> joins;   // ... joined with these
    QString selection;       // default selection formula
    QStringList order;       // default sort keys
    QList<TemplateFormulaField> formulas;
    QString title;           // page header line; "{@name}" is a formula field's value
    QString subtitle;
    QString footer;          // left of the page number
    bool landscape = false;
    int across = 1;          // page columns side by side, the rows flowing down each in turn
    QList<TemplateColumn> columns;
    QList<TemplateGroup> groups;
    QList<TemplateTotal> totals;

    QStringList tables() const;   // the source table and the joined ones
    int formulaIndex(const QString& name) const;   // -1 when unknown (no case)
};

// Reads a template. Throws SorviError 20507 when the file is missing or unreadable and
// 20525 (with line and column where JSON is malformed) when it is no valid template.
ReportTemplate loadReportTemplate(const QString& path);
// The same from text; fileName only names it in messages.
ReportTemplate parseReportTemplate(const QByteArray& json, const QString& fileName);

// A header or footer text with "{@name}" replaced by the formula values; throws 20525
// naming an unknown formula field.
QString expandFormulaText(const QString& text, const ReportTemplate& t, const QStringList& values);

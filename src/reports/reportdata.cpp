#include "reportdata.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/sqltext.h"
#include "data/statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// The tables a template reads and their columns, names matched without case.
class SourceTables {
public:
    SourceTables(Database& db, const ReportTemplate& t)
    {
        for (const QString& name : t.tables()) {
            if (!db.hasTable(name))
                throw SorviError(ErrReportField, QStringLiteral("Unknown table or field: the report template %1 reads \"%2\", which the database does not have.")
                                                     .arg(t.fileName, name));
            Table table;
            table.name = name;
            for (const QString& c : db.columnNames(name))
                table.columns.insert(c.toLower(), c);
            m_tables.insert(name.toLower(), table);
        }
    }

    // "Table"."Field" for a field of the source; 20530 with the reference's position.
    QString resolve(const FieldRef& f) const
    {
        const auto table = m_tables.constFind(f.table.toLower());
        if (table == m_tables.constEnd())
            throw SorviError(ErrReportField, QStringLiteral("Unknown table or field at position %1: %2 (this report reads %3).")
                                                 .arg(f.position).arg(f.text(), tableList()));
        const auto column = table->columns.constFind(f.field.toLower());
        if (column == table->columns.constEnd())
            throw SorviError(ErrReportField, QStringLiteral("Unknown table or field at position %1: %2.").arg(f.position).arg(f.text()));
        return quoteIdentifier(table->name) + QLatin1Char('.') + quoteIdentifier(*column);
    }

private:
    QString tableList() const
    {
        QStringList names;
        for (const Table& t : m_tables)
            names.append(t.name);
        names.sort();
        return names.join(QStringLiteral(", "));
    }

    struct Table {
        QString name;
        QHash<QString, QString> columns;
    };
    QHash<QString, Table> m_tables;
};

// Field expressions of the SELECT list, each once.
class SelectList {
public:
    int add(const QString& expression)
    {
        const int at = int(m_list.indexOf(expression));
        if (at >= 0)
            return at;
        m_list.append(expression);
        return int(m_list.size()) - 1;
    }
    QStringList list() const { return m_list; }

private:
    QStringList m_list;
};

// Template texts are checked with the template's name; a bad one is a template error.
template <typename F>
auto inTemplate(const ReportTemplate& t, const QString& what, F f)
{
    try {
        return f();
    } catch (const SorviError& e) {
        if (e.number() != ErrReportFormula)
            throw;
        throw SorviError(ErrReportTemplate, QStringLiteral("Error in report template %1, %2: %3").arg(t.fileName, what, e.text()));
    }
}

std::shared_ptr<Database> openDatabase(const ReportSettings& s)
{
    const QString path = QFileInfo(s.reportFileName).absoluteDir().filePath(QStringLiteral("Master.mdb"));
    try {
        return Database::open(path);
    } catch (const SorviError& e) {
        throw SorviError(ErrReportDatabase, QStringLiteral("The report could not open %1: %2").arg(path, e.message().trimmed()));
    }
}

QString fromClause(const ReportTemplate& t, const SourceTables& tables, QVariantList& params)
{
    QString from = quoteIdentifier(t.table);
    for (const TemplateJoin& j : t.joins) {
        const auto on = inTemplate(t, QStringLiteral("join of %1").arg(j.table), [&] { return parseFormula(j.on); });
        if (!on)
            throw SorviError(ErrReportTemplate, QStringLiteral("Error in report template %1: the join of %2 has no condition.").arg(t.fileName, j.table));
        const SqlQuery cond = compileFormula(*on, [&](const FieldRef& f) { return tables.resolve(f); });
        from += QStringLiteral(" INNER JOIN ") + quoteIdentifier(j.table) + QStringLiteral(" ON ") + cond.text;
        params += cond.parameters;
    }
    return from;
}

} // namespace

QStringList ReportData::headings() const
{
    QStringList out;
    for (const TemplateColumn& c : tmpl.columns)
        out.append(c.heading);
    return out;
}

QVariant ReportData::cellValue(int r, int c) const
{
    const TemplateColumn& col = tmpl.columns.at(c);
    switch (col.value) {
    case TemplateColumn::Value::ReportNumber:
        return qlonglong(r + 1);
    case TemplateColumn::Value::GroupNumber:
        return qlonglong(groupNumber.at(r));
    case TemplateColumn::Value::Box:
    case TemplateColumn::Value::Line:
        return QString();
    case TemplateColumn::Value::Field:
        break;
    }
    return rows.at(r).at(columnSlot.at(c));
}

QString ReportData::cellText(int r, int c) const
{
    return displayText(cellValue(r, c), tmpl.columns.at(c));
}

qlonglong ReportData::totalCount(int total) const
{
    const int slot = totalSlot.at(total);
    if (slot < 0)
        return rows.size();
    QSet<QString> seen;
    for (const QVariantList& row : rows)
        seen.insert(row.at(slot).toString().toLower());
    return seen.size();
}

int ReportData::breakLevel(int r) const
{
    if (r == 0)
        return 0;
    for (int g = 0; g < groupSlot.size(); ++g) {
        const int slot = groupSlot.at(g);
        if (rows.at(r).at(slot) != rows.at(r - 1).at(slot))
            return g;
    }
    return int(groupSlot.size());
}

QString displayText(const QVariant& value, const TemplateColumn& column)
{
    if (column.format == TemplateColumn::Format::Date) {
        QDate d = value.toDate();
        if (!d.isValid() && value.typeId() == QMetaType::QString)
            d = QDate::fromString(value.toString(), Qt::ISODate);
        if (d.isValid())
            return QLocale::c().toString(d, column.dateFormat);
    }
    if (value.typeId() == QMetaType::Double) {
        const double v = value.toDouble();
        if (v == qlonglong(v))
            return QString::number(qlonglong(v));
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

std::shared_ptr<ReportData> prepareReport(const ReportSettings& s, std::shared_ptr<Database> db)
{
    auto report = std::make_shared<ReportData>();
    ReportData& r = *report;
    r.tmpl = loadReportTemplate(s.reportFileName);
    const ReportTemplate& t = r.tmpl;
    r.windowTitle = s.windowTitle;

    // Formula values: the template's defaults, then what was set.
    for (const TemplateFormulaField& f : t.formulas)
        r.formulaValues.append(f.defaultText);
    for (const QString& assignment : s.formulas) {
        if (assignment.trimmed().isEmpty())
            continue;
        const FormulaAssignment a = parseFormulaAssignment(assignment);
        const int index = t.formulaIndex(a.name);
        if (index < 0)
            throw SorviError(ErrReportField, QStringLiteral("Unknown formula field \"%1\" in report template %2.").arg(a.name, t.fileName));
        r.formulaValues[index] = a.value;
    }
    r.title = expandFormulaText(t.title, t, r.formulaValues);
    r.subtitle = expandFormulaText(t.subtitle, t, r.formulaValues);
    r.footer = expandFormulaText(t.footer, t, r.formulaValues);

    // Settings are checked before the database is touched.
    const bool ownSelection = !s.selectionFormula.trimmed().isEmpty();
    const auto selection = ownSelection ? parseFormula(s.selectionFormula)
                                        : inTemplate(t, QStringLiteral("selection"), [&] { return parseFormula(t.selection); });
    QList<SortKey> keys;
    for (const QString& k : s.sortFields)
        if (!k.trimmed().isEmpty())
            keys.append(parseSortKey(k));
    if (keys.isEmpty())
        for (const QString& k : t.order)
            keys.append(inTemplate(t, QStringLiteral("order"), [&] { return parseSortKey(k); }));

    if (!db)
        db = openDatabase(s);
    const SourceTables tables(*db, t);
    const auto resolve = [&](const FieldRef& f) { return tables.resolve(f); };

    SelectList fields;
    for (const TemplateColumn& c : t.columns)
        r.columnSlot.append(c.value == TemplateColumn::Value::Field ? fields.add(resolve(c.field)) : -1);
    for (const TemplateGroup& g : t.groups)
        r.groupSlot.append(fields.add(resolve(g.field)));
    for (const TemplateTotal& total : t.totals)
        r.totalSlot.append(total.distinct ? fields.add(resolve(total.field)) : -1);
    if (fields.list().isEmpty())
        fields.add(QStringLiteral("NULL"));

    QVariantList params;
    QString sql = QStringLiteral("SELECT ") + fields.list().join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                + fromClause(t, tables, params);
    if (selection) {
        const SqlQuery where = compileFormula(*selection, resolve);
        sql += QStringLiteral(" WHERE ") + where.text;
        params += where.parameters;
    }
    QStringList order;
    for (const TemplateGroup& g : t.groups)
        order.append(resolve(g.field));
    for (const SortKey& k : keys)
        order.append(resolve(k.field) + (k.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    try {
        Statement st(*db, sql, params);
        const int n = st.columnCount();
        while (st.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(st.value(i));
            r.rows.append(std::move(row));
        }
    } catch (const SorviError& e) {
        throw SorviError(ErrReportDatabase, QStringLiteral("The report could not read the database: %1").arg(e.message().trimmed()));
    }

    int number = 0;
    for (int i = 0; i < r.rowCount(); ++i) {
        number = r.breakLevel(i) < r.groupSlot.size() ? 1 : number + 1;
        r.groupNumber.append(number);
    }
    return report;
}

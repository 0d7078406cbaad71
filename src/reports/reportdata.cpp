/*
 * Turns report settings and a template into rows that are ready to show. prepareReport checks the
 * template and the settings, resolves their field names against the database, builds one
 * ReportQuery and passes it to readReportRows. Each column, group and distinct total keeps a slot,
 * its place in the SELECT list, through which the values are found later. Group breaks, group
 * spellings and row numbers are then worked out from the rows in that order, each from the one
 * before or from the rows. The ReportData methods and displayText answer from these results
 * without going back to the database.
 */
#include "reportdata.h"

#include "reportrows.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/regionsummaries.h"
#include "data/sqltext.h"
#include "data/statement.h"
#include "data/textfold.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// The tables a template reads and their columns, names matched without case.
class SourceTables {
public:
    // Reads the columns of all the template's tables at once, so that a missing table is reported
    // before any SQL is built from the template.
    SourceTables(Database& db, const ReportTemplate& t)
    {
        for (const QString& name : t.tables()) {
            if (!db.hasTable(name))
                throw SorviError(ErrReportField, QStringLiteral("Unknown table or field: the report template %1 reads \"%2\", which the database does not have.")
                                                     .arg(t.fileName, name));
            Table table;
            table.name = name;
            Statement info(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {name});
            while (info.next()) {
                const QString column = info.value(0).toString();
                // The key is folded for lookup and the value keeps the declared spelling, which
                // goes into the SQL and into names().
                table.columns.insert(column.toLower(), column);
                if (isTextType(info.value(1).toString()))
                    table.textColumns.insert(column.toLower());
            }
            m_tables.insert(name.toLower(), table);
        }
    }

    // "Table"."Field" for a field of the source; 20530 with the reference's position.
    QString resolve(const FieldRef& f) const
    {
        // An unknown table is told apart from an unknown field: only the first message lists the
        // tables that the report could have meant.
        const auto table = m_tables.constFind(f.table.toLower());
        if (table == m_tables.constEnd())
            throw SorviError(ErrReportField, QStringLiteral("Unknown table or field at position %1: %2 (this report reads %3).")
                                                 .arg(f.position).arg(f.text(), tableList()));
        const auto column = table->columns.constFind(f.field.toLower());
        if (column == table->columns.constEnd())
            throw SorviError(ErrReportField, QStringLiteral("Unknown table or field at position %1: %2.").arg(f.position).arg(f.text()));
        return quoteIdentifier(table->name) + QLatin1Char('.') + quoteIdentifier(*column);
    }

    // The field as an ORDER BY term: text sorts as SORVI_TEXT ("Émeu" among the E's).
    QString sortTerm(const FieldRef& f) const
    {
        // resolve() comes first because it throws for an unknown field, while isText() would just
        // answer false.
        const QString column = resolve(f);
        return isText(f) ? column + textCollation() : column;
    }

    // An unknown table or field counts as not text and does not throw, since value() falls back to
    // an empty Table.
    bool isText(const FieldRef& f) const
    {
        return m_tables.value(f.table.toLower()).textColumns.contains(f.field.toLower());
    }

    // The table's and the field's names as the database spells them (after resolve()).
    std::pair<QString, QString> names(const FieldRef& f) const
    {
        // Both iterators are used unchecked, so the field must have passed resolve() before. In
        // prepareReport the first order term has, through sortTerm().
        const Table& table = *m_tables.constFind(f.table.toLower());
        return {table.name, *table.columns.constFind(f.field.toLower())};
    }

private:
    QString tableList() const
    {
        QStringList names;
        for (const Table& t : m_tables)
            names.append(t.name);
        // The hash has no fixed order; sorting keeps the message the same from run to run.
        names.sort();
        return names.join(QStringLiteral(", "));
    }

    // Declared text, or an expression without a type (a view's MIN(Site), say); dates and
    // numbers keep the engine's order and their indexes.
    static bool isTextType(const QString& type)
    {
        // A part of the type is enough: VARCHAR(40) is text through CHAR, while DATETIME and
        // INTEGER match nothing.
        const QString t = type.toUpper();
        return t.isEmpty() || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CHAR"))
            || t.contains(QLatin1String("CLOB"));
    }

    struct Table {
        QString name;
        QHash<QString, QString> columns;
        QSet<QString> textColumns;   // lower case
    };
    QHash<QString, Table> m_tables;
};

// Field expressions of the SELECT list, each once.
class SelectList {
public:
    // Returns the expression's slot, adding it only when new: A, B, A give 0, 1, 0. As resolve()
    // spells a field one way, references that differ only in case share a slot. The match is on
    // the exact text, so expressions must come from there.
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
    // Only formula errors are renamed. An error with another number passes through unchanged, so
    // its cause is not hidden behind the template.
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
    // The database is looked for in the report file's own directory; a relative report path is
    // first made absolute from the current directory.
    const QString path = QFileInfo(s.reportFileName).absoluteDir().filePath(QStringLiteral("Master.mdb"));
    try {
        return Database::open(path);
    } catch (const SorviError& e) {
        throw SorviError(ErrReportDatabase, QStringLiteral("The report could not open %1: %2").arg(path, e.message().trimmed()));
    }
}

// The joins after the template's first table ("" none).
QString joinClause(const ReportTemplate& t, const SourceTables& tables, QVariantList& params)
{
    // Joins keep the template's order, and each condition's parameters are appended to params in
    // step with its text, so that the placeholders and the values stay paired.
    QStringList joins;
    for (const TemplateJoin& j : t.joins) {
        const auto on = inTemplate(t, QStringLiteral("join of %1").arg(j.table), [&] { return parseFormula(j.on); });
        if (!on)
            throw SorviError(ErrReportTemplate, QStringLiteral("Error in report template %1: the join of %2 has no condition.").arg(t.fileName, j.table));
        const SqlQuery cond = compileFormula(*on, [&](const FieldRef& f) { return tables.resolve(f); });
        joins.append((j.left ? QStringLiteral("LEFT JOIN ") : QStringLiteral("INNER JOIN ")) + quoteIdentifier(j.table) + QStringLiteral(" ON ") + cond.text);
        params += cond.parameters;
    }
    return joins.join(QLatin1Char(' '));
}

bool isRegionField(const FieldRef& f, const RegionSummary& summary)
{
    return f.table.compare(summary.view, Qt::CaseInsensitive) == 0 && f.field.compare(summary.region, Qt::CaseInsensitive) == 0;
}

// Whether the formula names no field but the summary's region.
bool onRegionAlone(const FormulaNode& n, const RegionSummary& summary)
{
    // A comparison is the leaf of the recursion. One that names no field at all passes too, as its
    // result cannot differ between the rows of a region.
    if (n.kind == FormulaNode::Kind::Compare || n.kind == FormulaNode::Kind::Contains) {
        for (const FormulaOperand* o : {&n.lhs, &n.rhs})
            if (o->kind == FormulaOperand::Kind::Field && !isRegionField(o->field, summary))
                return false;
        return true;
    }
    // Any other node passes only if all its terms do, so an OR of a region test and a test on
    // another field is refused as a whole.
    return std::all_of(n.terms.begin(), n.terms.end(), [&](const auto& term) { return onRegionAlone(*term, summary); });
}

// The terms after the first as RegionOrderTerms: each on a column of the summary (table)
// that is not text, whose values the engine compares as stored. Nothing for any other.
std::optional<QList<RegionOrderTerm>> laterRegionOrder(const QList<SortKey>& terms, const SourceTables& tables, const QString& table)
{
    // An empty list and no list differ: with the region as the only order term the result is an
    // empty list, meaning nothing more to sort by, while nullopt means that a later term does not
    // qualify.
    QList<RegionOrderTerm> later;
    for (qsizetype i = 1; i < terms.size(); ++i) {
        const SortKey& k = terms.at(i);
        // Text is refused because it is ordered with the collation that sortTerm() adds, not as
        // stored.
        if (tables.isText(k.field) || k.field.table.compare(table, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        later.append({tables.resolve(k.field), k.descending});
    }
    return later;
}

// The region source of a summary, with the selection's terms (those it ANDs) that name
// the region alone moved into the grouping as well. Every sighting of a group has the
// same region in the eyes of NOCASE, and the formula's conditions on a text compare it
// as NOCASE or without regard to case at all, so such a term holds for a group exactly
// when it holds for its sightings.
RegionSource regionSource(const RegionSummary& summary, const FormulaNode* selection)
{
    RegionSource source;
    source.summary = summary;
    // Without a selection the source has neither condition nor parameters, and the grouping takes
    // in every row.
    if (!selection)
        return source;
    // Only the outermost AND is split; an AND nested deeper stays part of its term. Of "region is
    // North AND count above 5" just the first term moves into the grouping, while prepareReport
    // still puts the whole selection into the WHERE.
    std::vector<const FormulaNode*> terms;
    if (selection->kind == FormulaNode::Kind::And)
        for (const auto& term : selection->terms)
            terms.push_back(term.get());
    else
        terms.push_back(selection);
    const QString grouped = groupedRegionColumn(summary);
    QStringList conditions;
    for (const FormulaNode* term : terms) {
        if (!onRegionAlone(*term, summary))
            continue;
        // Every field may compile to the grouped column because onRegionAlone() has let through
        // only terms whose fields are the region. Without that check another field would silently
        // be compared as the region.
        const SqlQuery condition = compileFormula(*term, [&](const FieldRef&) { return grouped; });
        conditions.append(condition.text);
        source.parameters += condition.parameters;
    }
    source.condition = conditions.join(QStringLiteral(" AND "));
    return source;
}

// Two group values are one group when they are equal without regard to case; NULL and
// the empty text are one group too.
bool sameGroup(const QVariant& a, const QVariant& b)
{
    // The plain comparison spares most equal values the folding. After it NULL and the empty text
    // meet, since toString() makes both empty.
    if (a == b)
        return true;
    const QString ta = a.toString(), tb = b.toString();
    return ta == tb || foldText(ta) == foldText(tb);
}

// For each row, the outermost group level that changes from the row before, or the number of
// groups when none does; the first row gets 0. With two groups, the rows (North, A), (North, B),
// (South, B), (South, b) give 0, 1, 0, 2.
QList<int> groupBreaks(const ColumnValues& values, const QList<int>& groupSlot)
{
    QList<int> breaks;
    breaks.reserve(values.rowCount());
    for (int r = 0; r < values.rowCount(); ++r) {
        int level = 0;
        if (r > 0) {
            while (level < groupSlot.size()) {
                const int slot = groupSlot.at(level);
                // An equal index means the same value, so the texts are compared only when the
                // indexes differ, and even then they may be one group in two spellings.
                if (values.valueIndex(r, slot) != values.valueIndex(r - 1, slot)
                    && !sameGroup(values.value(r, slot), values.value(r - 1, slot)))
                    break;
                ++level;
            }
        }
        breaks.append(level);
    }
    return breaks;
}

// Per group level, the spelling that most rows of each group have, by its first row.
QList<QHash<int, QString>> groupSpellings(const ColumnValues& values, const QList<int>& groupSlot,
                                          const QList<int>& breaks)
{
    QList<QHash<int, QString>> spellings(groupSlot.size());
    const int rows = values.rowCount();
    for (int g = 0; g < groupSlot.size(); ++g) {
        QHash<QString, int> counts;
        QString best;
        int start = 0;
        // The loop runs one step past the last row, so that the last group is stored as well.
        for (int r = 0; r <= rows; ++r) {
            // A break at an outer level ends the inner groups too, hence "at most g" rather than
            // "equal to g".
            if (r == rows || (r > 0 && breaks.at(r) <= g)) {
                spellings[g].insert(start, best);
                counts.clear();
                start = r;
            }
            if (r == rows)
                break;
            const QString value = values.value(r, groupSlot.at(g)).toString();
            const int n = ++counts[value];
            // On a tie the spelling that got there first stays: north, North gives north, and a
            // further North makes it 2 against 1 and wins. The group's first row always sets the
            // spelling, so none is carried over from the group before.
            if (n > counts.value(best) || r == start)
                best = value;
        }
    }
    return spellings;
}

} // namespace

QStringList ReportData::headings() const
{
    QStringList out;
    for (const TemplateColumn& c : tmpl.columns)
        out.append(c.heading);
    return out;
}

// The report number runs from 1 through all rows, while the group number was worked out by
// prepareReport and starts again with each group.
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
    // Only field columns reach this line. The others have slot -1, so their cases must return
    // above.
    return values.value(r, columnSlot.at(c));
}

QString ReportData::cellText(int r, int c) const
{
    return displayText(cellValue(r, c), tmpl.columns.at(c));
}

qlonglong ReportData::totalCount(int total) const
{
    // A total that is not distinct has slot -1 and counts rows. A distinct one ignores case and
    // leaves out NULL and empty values: Oak, oak, NULL count as 1.
    const int slot = totalSlot.at(total);
    if (slot < 0)
        return rowCount();
    // Every distinct value is some row's, so counting them counts the rows' values.
    QSet<QString> seen;
    for (const QVariant& v : values.distinctValues(slot)) {
        const QString value = v.toString();
        if (!value.isEmpty())
            seen.insert(foldText(value));
    }
    return seen.size();
}

// The spelling is stored under the group's first row, so first must be that row at level g. Any
// other row finds nothing and would show the template's text for an empty group.
QString ReportData::groupValue(int g, int first) const
{
    const QString value = groupSpelling.at(g).value(first);
    return value.isEmpty() ? tmpl.groups.at(g).empty : value;
}

QString reportDate(const QDate& date, const QLocale& locale)
{
    // English locales share the C locale's form, so the day, short month name and full year look
    // the same for all of them.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return QLocale::c().toString(date, QStringLiteral("d MMM yyyy"));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is widened, dd.MM.yy to dd.MM.yyyy. The test comes first because the
    // replacement would also double a year that already has four digits.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

QString displayText(const QVariant& value, const TemplateColumn& column)
{
    if (column.format == TemplateColumn::Format::Date) {
        // A value that cannot be read as a date falls through to the rules below and is shown as
        // it is, not left blank.
        QDate d = value.toDate();
        if (!d.isValid() && value.typeId() == QMetaType::QString)
            d = QDate::fromString(value.toString(), Qt::ISODate);
        if (d.isValid())
            return column.dateFormat.isEmpty() ? reportDate(d, QLocale::system()) : QLocale::c().toString(d, column.dateFormat);
    }
    if (value.typeId() == QMetaType::Double) {
        const double v = value.toDouble();
        // A whole number stored as a double loses its fraction: 12.0 shows as 12, and 12.5 goes on
        // to the general conversion.
        if (v == qlonglong(v))
            return QString::number(qlonglong(v));
    }
    // Reached by a date in a column without the date format, or by an invalid one, which gives
    // empty text.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

std::shared_ptr<ReportData> prepareReport(const ReportSettings& s, std::shared_ptr<Database> db)
{
    auto report = std::make_shared<ReportData>();
    ReportData& r = *report;
    r.tmpl = loadReportTemplate(s.reportFileName);
    // t refers into the report itself, so r.tmpl must not be replaced after this line.
    const ReportTemplate& t = r.tmpl;
    r.windowTitle = s.windowTitle;

    // Formula values: the template's defaults, then what was set.
    for (const TemplateFormulaField& f : t.formulas)
        r.formulaValues.append(f.defaultText);
    // Assignments apply in turn, so the last one for a name wins. They must all be in place before
    // the title, subtitle and footer are expanded.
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
    // The caller's selection replaces the template's and is not combined with it. Errors in it
    // keep their formula number, while errors in the template's own become template errors.
    const auto selection = ownSelection ? parseFormula(s.selectionFormula)
                                        : inTemplate(t, QStringLiteral("selection"), [&] { return parseFormula(t.selection); });
    QList<SortKey> keys;
    for (const QString& k : s.sortFields)
        if (!k.trimmed().isEmpty())
            keys.append(parseSortKey(k));
    // The template's order counts only when the settings name no sort field; blank entries do not
    // count as one.
    if (keys.isEmpty())
        for (const QString& k : t.order)
            keys.append(inTemplate(t, QStringLiteral("order"), [&] { return parseSortKey(k); }));

    // A database handed in by the caller is used as it is, and the one beside the report is opened
    // only without it.
    if (!db)
        db = openDatabase(s);
    const SourceTables tables(*db, t);
    const auto resolve = [&](const FieldRef& f) { return tables.resolve(f); };

    SelectList fields;
    for (const TemplateColumn& c : t.columns)
        r.columnSlot.append(c.value == TemplateColumn::Value::Field ? fields.add(resolve(c.field)) : -1);
    // Groups and distinct totals need their values even when no column shows them, so they get
    // slots too.
    for (const TemplateGroup& g : t.groups)
        r.groupSlot.append(fields.add(resolve(g.field)));
    for (const TemplateTotal& total : t.totals)
        r.totalSlot.append(total.distinct ? fields.add(resolve(total.field)) : -1);
    // A report of numbers, boxes and lines alone selects no field, yet its rows must still be
    // counted; NULL gives each row something to return.
    if (fields.list().isEmpty())
        fields.add(QStringLiteral("NULL"));

    ReportQuery query;
    query.fields = fields.list().join(QStringLiteral(", "));
    const std::optional<RegionSummary> summary = findRegionSummary(t.table);
    if (summary)
        query.region = regionSource(*summary, selection.get());
    // Parameters are bound by position: those of the joins must be added before those of the
    // WHERE, as the joins stand first in the statement. The region's own stay in query.region.
    const QString joins = joinClause(t, tables, query.parameters);
    // With a summary the region source takes the table's place, so from holds the joins alone and
    // is empty when there are none. The test for laterOrder below relies on that.
    query.from = summary ? joins : joins.isEmpty() ? quoteIdentifier(t.table) : quoteIdentifier(t.table) + QLatin1Char(' ') + joins;
    if (selection) {
        const SqlQuery where = compileFormula(*selection, resolve);
        query.where = where.text;
        query.parameters += where.parameters;
    }
    QList<SortKey> terms;   // the order's, most important first
    // Sorted groups come before the sort keys, which keeps the rows of a group together. A group
    // that is not sorted adds no term and breaks wherever its value changes in the order of the
    // others.
    for (const TemplateGroup& g : t.groups) {
        if (g.sorted) {
            query.order.append(tables.sortTerm(g.field));
            terms.append(SortKey{g.field, false});
        }
    }
    for (const SortKey& k : keys) {
        query.order.append(tables.sortTerm(k.field) + (k.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
        terms.append(k);
    }
    const std::optional<SortKey> first = terms.isEmpty() ? std::nullopt : std::optional<SortKey>(terms.first());
    // Region order needs the region as the first term, ascending and as text, because that is the
    // order the summary is asked to deliver.
    if (summary && first && !first->descending && tables.isText(first->field) && isRegionField(first->field, *summary)) {
        query.region->inRegionOrder = true;
        // Later terms are passed on only without joins, when all the rows come from the summary
        // itself.
        if (query.from.isEmpty())
            query.region->laterOrder = laterRegionOrder(terms, tables, t.table);
    }
    // Only a first term that is not text is named here, as text is ordered by a collation of its
    // own.
    if (first && !tables.isText(first->field)) {
        std::tie(query.firstTable, query.firstColumn) = tables.names(first->field);
        query.firstDescending = first->descending;
    }

    try {
        r.values = readReportRows(*db, query);
    } catch (const SorviError& e) {
        throw SorviError(ErrReportDatabase, QStringLiteral("The report could not read the database: %1").arg(e.message().trimmed()));
    }

    r.rowBreak = groupBreaks(r.values, r.groupSlot);
    r.groupSpelling = groupSpellings(r.values, r.groupSlot, r.rowBreak);
    int number = 0;
    for (int i = 0; i < r.rowCount(); ++i) {
        // A break level below the number of groups starts a group at some level. With two groups,
        // the levels 0, 2, 1, 2 number the rows 1, 2, 1, 2. Without groups the test never holds,
        // and the numbers run through the report.
        number = r.breakLevel(i) < r.groupSlot.size() ? 1 : number + 1;
        r.groupNumber.append(number);
    }
    return report;
}

/*
 * Turns the filter dialog's list positions into a parameterised SQL query, a report selection
 * formula, sort keys and a description in words, and can put view and report back to the
 * unfiltered state. buildFilter() first picks the rows that count, then parses their dates, and
 * only then builds the SQL and the formula side by side. The helpers translate one row or sort key
 * at a time; sqlCondition() also adds to the shared parameter list, so rows must be handled in the
 * order of their placeholders.
 */
#include "filterbuilder.h"

#include "common/appstate.h"
#include "data/boundview.h"
#include "data/datetext.h"
#include "data/sqltext.h"
#include "data/textfold.h"
#include "reports/reportobject.h"

#include <QDate>
#include <QHash>

const QStringList kFilterJoinEntries{QString(), QStringLiteral("AND"), QStringLiteral("OR")};
// Apart from the empty one, these entries are used as SQL column names as they stand, so a new
// wording here changes the query as well as the dialog.
const QStringList kFilterFieldEntries{QString(),
                                      QStringLiteral("Name"),
                                      QStringLiteral("Date"),
                                      QStringLiteral("Site"),
                                      QStringLiteral("District"),
                                      QStringLiteral("State"),
                                      QStringLiteral("Country"),
                                      QStringLiteral("Note")};
const QStringList kFilterFunctionEntries{QStringLiteral("="), QStringLiteral("LIKE"),
                                         QStringLiteral(">"), QStringLiteral(">="),
                                         QStringLiteral("<"), QStringLiteral("<="),
                                         QStringLiteral("<>")};
const QStringList kSortFirstFieldEntries{QStringLiteral("Name"),
                                         QStringLiteral("Checklist Order"),
                                         QStringLiteral("Date"),
                                         QStringLiteral("Site"),
                                         QStringLiteral("County/District"),
                                         QStringLiteral("State/Province"),
                                         QStringLiteral("Country"),
                                         QStringLiteral("Note")};
// Must follow kSortFirstFieldEntries, since globals in one file are initialised in order of
// definition. The empty entry lands at position 8, the default of keys 1 to 3 in FilterInputs.
const QStringList kSortFieldEntries = kSortFirstFieldEntries + QStringList{QString()};
const QStringList kSortDirectionEntries{QStringLiteral("Ascending"), QStringLiteral("Descending")};

namespace {

const QString kDate = QStringLiteral("Date");
const QString kLike = QStringLiteral("LIKE");

struct Row {
    QString join;
    QString field;
    QString function;
    QString criteria;
};

Row rowAt(const FilterInputs& in, int r)
{
    // value() gives an empty string for a position out of range, so -1 reads as nothing selected.
    return {r == 0 ? QString() : kFilterJoinEntries.value(in.join[r]),
            kFilterFieldEntries.value(in.field[r]), kFilterFunctionEntries.value(in.function[r]),
            in.criteria[r]};
}

// The rows that take part: row 0 when its field is set, then rows up to the first empty join.
QList<int> usedRows(const FilterInputs& in)
{
    QList<int> rows;
    if (rowAt(in, 0).field.isEmpty())
        return rows;
    rows.append(0);
    // With joins AND, empty, OR in rows 1 to 3 only rows 0 and 1 count: the gap at row 2 also cuts
    // off row 3.
    for (int r = 1; r < 4 && !rowAt(in, r).join.isEmpty(); ++r)
        rows.append(r);
    return rows;
}

// A row without a field names no column; it then gives only its function word and no
// value, so the engine rejects the statement instead of testing a bare parameter. Texts
// compare without regard to case for every letter (data/textfold.h); a date as a date.
QString sqlCondition(const Row& row, const QVariant& value, QVariantList& parameters)
{
    if (row.field.isEmpty())
        return row.function;
    // buildFilter() passes a QDate for Date rows and a string for the others, so the type of the
    // value picks the branch.
    if (value.typeId() != QMetaType::QString) {
        parameters.append(value);
        if (row.function == kLike)
            return row.field + likeOperator();
        return row.field + QLatin1Char(' ') + row.function + QStringLiteral(" ?");
    }
    const QString text = value.toString();
    if (row.function == kLike)
        return textLike(row.field, likePattern(text), parameters);
    if (row.function == QLatin1String("="))
        return textEquals(row.field, text, parameters);
    if (row.function == QLatin1String("<>"))
        return textNotEquals(row.field, text, parameters);
    // The value is still bound, since the text keeps its placeholder: the number of parameters has
    // to match that of the question marks.
    if (row.function.isEmpty()) {
        parameters.append(value);
        return row.field + QStringLiteral("  ?");
    }
    return textOrdered(row.field, row.function, text, parameters);
}

QString formulaLiteral(const QString& text)
{
    QString inner = text;
    // A quote inside would end the literal early, so it is doubled: Bird's becomes 'Bird''s'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString formulaField(const QString& field)
{
    if (field == QLatin1String("Name"))
        return QStringLiteral("{RegionData.Name}");
    if (field == kDate)
        return QStringLiteral("{Sightings.date}");
    return QStringLiteral("{Sightings.") + field + QLatin1Char('}');
}

QString formulaDate(const QDate& date)
{
    // Numbers are padded with zeros: 5 January 2020 gives Date(2020,01,05), whatever the user's
    // locale.
    return QStringLiteral("Date(%1,%2,%3)")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString formulaCondition(const Row& row, const QDate& date)
{
    // Uses the parsed date, not the typed text, so formula and query test the same day.
    if (row.field == kDate)
        return formulaField(row.field) + QLatin1Char(' ') + row.function + QLatin1Char(' ')
               + formulaDate(date);
    QString value = row.criteria.trimmed();
    value.remove(QLatin1Char('*'));
    value.remove(QLatin1Char('?'));
    // The operands change places: Name LIKE *owl* becomes 'owl' IN {RegionData.Name}, with the
    // wildcards already removed.
    if (row.function == kLike)
        return formulaLiteral(value) + QStringLiteral(" IN ") + formulaField(row.field);
    return formulaField(row.field) + QLatin1Char(' ') + row.function + QLatin1Char(' ')
           + formulaLiteral(value);
}

struct SortColumn {
    QString sql;
    QString report;
};

// Gives a sort entry's two spellings, one for ORDER BY and one for the report's sort key. Entries
// with a slash are shortened to their column, so County/District gives District and
// {Sightings.District}; entries not named here serve as column names unchanged.
SortColumn sortColumn(const QString& entry)
{
    if (entry == QLatin1String("Name"))
        return {entry, QStringLiteral("{RegionData.Name}")};
    if (entry == QLatin1String("Checklist Order"))
        return {QStringLiteral("Sightings.BIRD_ID"), QStringLiteral("{Sightings.Bird_ID}")};
    QString column = entry;
    if (entry == QLatin1String("County/District"))
        column = QStringLiteral("District");
    else if (entry == QLatin1String("State/Province"))
        column = QStringLiteral("State");
    return {column, QStringLiteral("{Sightings.") + column + QLatin1Char('}')};
}

QString sortEntry(const FilterInputs& in, int key)
{
    // Both lists agree at positions 0 to 7. Only position 8 differs, and for key 0 it lies past
    // the end, which also reads as empty.
    const QStringList& entries = key == 0 ? kSortFirstFieldEntries : kSortFieldEntries;
    return entries.value(in.sortField[key]);
}

bool descending(const FilterInputs& in, int key) { return in.sortOrder[key] == 1; }

// A row in words: "Country = Peru", "Date ≥ 01/01/2020", "Name contains owl".
QString rowWords(const Row& row, const QDate& date)
{
    static const QHash<QString, QString> words{{kLike, QStringLiteral("contains")},
                                               {QStringLiteral(">="), QStringLiteral("\u2265")},
                                               {QStringLiteral("<="), QStringLiteral("\u2264")},
                                               {QStringLiteral("<>"), QStringLiteral("\u2260")}};
    // The date is invalid for rows of other fields, so it is read only for a Date row.
    QString value = row.field == kDate ? formatDate(date) : row.criteria.trimmed();
    if (row.function == kLike) {
        value.remove(QLatin1Char('*'));
        value.remove(QLatin1Char('?'));
    }
    return row.field + QLatin1Char(' ') + words.value(row.function, row.function) + QLatin1Char(' ') + value;
}

// "by Country, Date descending"; empty when no key is set.
QString sortWords(const FilterInputs& in)
{
    QStringList keys;
    // Empty keys are passed over, not taken as the end, so the words name the same keys as the
    // report's sort keys.
    for (int k = 0; k < 4; ++k) {
        const QString entry = sortEntry(in, k);
        if (!entry.isEmpty())
            keys.append(descending(in, k) ? entry + QStringLiteral(" descending") : entry);
    }
    return keys.isEmpty() ? QString() : QStringLiteral("by ") + keys.join(QStringLiteral(", "));
}

QString describe(const FilterInputs& in, const QList<int>& rows, const std::array<QDate, 4>& dates)
{
    QString words;
    for (int r : rows) {
        const Row row = rowAt(in, r);
        if (r > 0)
            words += QLatin1Char(' ') + row.join.toLower() + QLatin1Char(' ');
        words += rowWords(row, dates[r]);
    }
    if (words.isEmpty())
        words = QStringLiteral("All sightings");
    const QString sort = sortWords(in);
    return sort.isEmpty() ? words : words + QStringLiteral(", ") + sort;
}

}  // namespace

FilterResult buildFilter(const QString& baseQuery, const FilterInputs& inputs)
{
    FilterResult result;
    const QList<int> rows = usedRows(inputs);

    // Dates are read first: a row that holds no date refuses the whole build.
    std::array<QDate, 4> dates;
    for (int r : rows) {
        const Row row = rowAt(inputs, r);
        if (row.field != kDate)
            continue;
        const auto date = parseDateText(row.criteria);
        if (!date) {
            // Leaves the query, formula and sort keys at their defaults, so callers must test
            // refused() first.
            result.refusedRow = r;
            return result;
        }
        dates[r] = *date;
    }

    QString filter;
    QString formula;
    QVariantList parameters;
    for (int r : rows) {
        const Row row = rowAt(inputs, r);
        const QVariant value = row.field == kDate ? QVariant(dates[r]) : QVariant(row.criteria);
        const QString condition = sqlCondition(row, value, parameters);
        if (r == 0) {
            filter = QStringLiteral("WHERE ") + condition;
            formula = formulaCondition(row, dates[r]);
        } else {
            // No brackets are added, so SQL's own precedence holds: A OR B AND C is read as A OR
            // (B AND C).
            filter += QLatin1Char(' ') + row.join + QLatin1Char(' ') + condition;
            formula += QLatin1Char(' ') + row.join + QLatin1Char(' ') + formulaCondition(row, dates[r]);
        }
    }
    // Separates the last condition from ORDER BY. baseQuery gets no such blank, so it must bring
    // its own separator before WHERE or ORDER BY.
    if (!filter.isEmpty())
        filter += QLatin1Char(' ');

    QStringList order;
    for (int k = 0; k < 4; ++k) {
        const QString entry = sortEntry(inputs, k);
        // Stops at the first empty key: Date, empty, Site gives ORDER BY Date ASC alone, while the
        // report below gets keys 0 and 2.
        if (entry.isEmpty())
            break;
        order.append(sortColumn(entry).sql + (descending(inputs, k) ? QStringLiteral(" DESC")
                                                                     : QStringLiteral(" ASC")));
    }
    if (!order.isEmpty())
        result.sortClause = QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "));

    // The report keeps every key, also one after an empty key.
    for (int k = 0; k < 4; ++k) {
        const QString entry = sortEntry(inputs, k);
        if (!entry.isEmpty())
            result.reportSortKeys[k] = (descending(inputs, k) ? QStringLiteral("-")
                                                              : QStringLiteral("+"))
                                       + sortColumn(entry).report;
    }

    result.query = SqlQuery(baseQuery + filter + result.sortClause, parameters);
    result.selectionFormula = formula;
    result.description = describe(inputs, rows, dates);
    return result;
}

QString unfilteredDescription()
{
    return QStringLiteral("All sightings, by Date");
}

void setReportFilterText(ReportObject& report, const QString& description)
{
    // The description may hold quotes taken from the criteria, so it goes in as an escaped
    // literal.
    report.setFormula(1, QStringLiteral("strFilter = ") + formulaLiteral(description));
}

void clearFilter(BoundView& view, ReportObject& report)
{
    AppState& state = appState();
    // Stored before the view is touched: if the view throws, the unfiltered query stays in the
    // state, while the report and reportSelection keep their old values.
    state.sightingQuery = SqlQuery(state.baseQuery + kDefaultOrder);
    view.setRecordSource(state.sightingQuery);
    view.refresh();
    report.setSortField(0, QStringLiteral("+{Sightings.Date}"));
    setReportFilterText(report, unfilteredDescription());
    if (!view.recordSet().isEmpty())
        view.recordSet().moveLast();
    state.reportSelection.clear();
}

#pragma once

#include "data/sqlquery.h"

#include <QString>
#include <QStringList>
#include <array>

class BoundView;
class ReportObject;

// The filter dialog's lists. The dialog remembers list positions, so the order of every
// list is part of the remembered state's meaning.
extern const QStringList kFilterJoinEntries;      // "", "AND", "OR"
extern const QStringList kFilterFieldEntries;     // "", "Name", "Date", ... "Note"
extern const QStringList kFilterFunctionEntries;  // "=", "LIKE", ">", ">=", "<", "<=", "<>"
extern const QStringList kSortFieldEntries;       // "Name" ... "Note", "" (keys 1 to 3)
extern const QStringList kSortFirstFieldEntries;  // the same without the empty entry (key 0)
extern const QStringList kSortDirectionEntries;   // "Ascending", "Descending"

// What the filter dialog's controls hold, as list positions (-1: nothing selected, read
// as the empty entry). join[0] is unused: row 0 has no join box.
struct FilterInputs {
    std::array<int, 4> join{0, 0, 0, 0};
    std::array<int, 4> field{0, 0, 0, 0};
    std::array<int, 4> function{-1, -1, -1, -1};
    std::array<QString, 4> criteria;
    std::array<int, 4> sortField{0, 8, 8, 8};
    std::array<int, 4> sortOrder{0, 0, 0, 0};
};

// What Apply builds from the inputs. When refusedRow >= 0 that row's field is "Date" and
// its criteria is no date: nothing else is built.
struct FilterResult {
    int refusedRow = -1;
    SqlQuery query;                      // base query + filter clause + sortClause
    QString sortClause;                  // "ORDER BY Date ASC, Site DESC"
    QString selectionFormula;            // the sighting report's selection; "" for all
    std::array<QString, 4> reportSortKeys;  // "+{Sightings.Date}", "" for an empty key
    QString description;                 // "Country = Peru and Date ≥ 01/01/2020, by Date"

    bool refused() const { return refusedRow >= 0; }
};

// Builds the sighting view's query, its ordering clause, the report's selection formula
// and its four sort keys. Every criteria value is a bound parameter of the query; in the
// formula it is a quoted literal. A used row without a function, or with a join but no
// field, is built as it stands: the engine rejects the query and the report engine the
// formula. Pure: needs no database.
FilterResult buildFilter(const QString& baseQuery, const FilterInputs& inputs);

// What the sighting report prints under its heading while no filter is set.
QString unfilteredDescription();
// Hands the words to the sighting report (its formula field strFilter, formula 1).
void setReportFilterText(ReportObject& report, const QString& description);

// Clear Filter: sightingQuery = baseQuery + " Order by Date ASC", the view re-queried
// with it and moved to its last row (when it has rows), report sort key 0 by date
// ascending, reportSelection "", the report's filter words those of no filter. The remembered filter and sortClause stay. Failures of
// the view propagate as SorviError.
void clearFilter(BoundView& view, ReportObject& report);

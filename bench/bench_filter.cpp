// Filter Apply: the filter builder's query for the dialog's rows, then the sighting view
// run again with it and its first row shown.
#include "benchcontext.h"
#include "measures.h"

#include "common/appstate.h"
#include "data/boundview.h"
#include "sightings/filterbuilder.h"

#include <optional>

namespace {

// Fills only the first condition row and the first sort field; the rest stays as FilterInputs sets
// it. indexOf gives -1 for a text that is not in its list, so the arguments must be spelled
// exactly as the entries are.
FilterInputs oneCondition(const QString& field, const QString& function, const QString& criteria,
                          const QString& sortField)
{
    FilterInputs in;
    in.field[0] = int(kFilterFieldEntries.indexOf(field));
    in.function[0] = int(kFilterFunctionEntries.indexOf(function));
    in.criteria[0] = criteria;
    in.sortField[0] = int(kSortFirstFieldEntries.indexOf(sortField));
    return in;
}

void apply(BenchContext& ctx, const QString& key, const FilterInputs& inputs)
{
    std::optional<BoundView> view;
    QString shown;
    int rows = 0;
    const double ms = ctx.medianMs(
        [&] {
            const FilterResult result = buildFilter(kBaseQuery, inputs);
            view->setRecordSource(result.query);
            view->refresh();
            RecordSet& rs = view->recordSet();
            // Two fields are read inside the timed part, so fetching the row counts as well as
            // running the query, and so does the row count below.
            shown = rs.value(QStringLiteral("Name")).toString() + rs.value(QStringLiteral("Date")).toString();
            rows = rs.recordCount();
        },
        [&] {
            // Untimed, before each run: the timed part dereferences view, which is empty until
            // emplace(), and a new view keeps one run from starting with the last one's rows.
            view.reset();
            view.emplace();
            view->setDatabaseName(ctx.databasePath);
        });
    ctx.recordMs(key, ms, QStringLiteral("[%1 rows]").arg(rows));
}

} // namespace

void benchFilterApply(BenchContext& ctx)
{
    apply(ctx, QStringLiteral("filter.country"),
          oneCondition(QStringLiteral("Country"), QStringLiteral("="), QStringLiteral("Peru"), QStringLiteral("Date")));
    apply(ctx, QStringLiteral("filter.date"),
          oneCondition(QStringLiteral("Date"), QStringLiteral(">="), QStringLiteral("01/01/2024"), QStringLiteral("Date")));
}

// The sighting window's commands after it opened: Find Record, filters sorted by two
// fields or picking a large country, and a statistics bar's sightings, each timed from the
// click to the row shown.
#include "benchcontext.h"
#include "measures.h"

#include "common/appstate.h"
#include "common/datanavigator.h"
#include "data/boundview.h"
#include "data/database.h"
#include "data/sqlquery.h"
#include "data/statement.h"
#include "sightings/filterbuilder.h"
#include "sightings/findrecord.h"
#include "sightings/frmsight.h"
#include "stats/statistics.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

QString mostSightedName(Database& db)
{
    Statement top(db, QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = "
                                     "(SELECT Bird_ID FROM Sightings GROUP BY Bird_ID ORDER BY count(*) DESC LIMIT 1)"));
    return top.next() ? top.value(0).toString() : QString();
}

struct Window {
    std::unique_ptr<FrmSight> sight;
    std::unique_ptr<FrmFindRecord> find;
    Window()
    {
        sight = std::make_unique<FrmSight>();
        sight->show();
        FrmSight* s = sight.get();
        find = std::make_unique<FrmFindRecord>([s] { return &s->view(); });
        find->show();
        QCoreApplication::processEvents();
        // The count read behind the last row: waited for, untimed.
        s->view().recordSet().recordCount();
    }
    void setFind(const QString& field, const QString& op, const QString& value)
    {
        find->Combo[0]->setCurrentIndex(find->Combo[0]->findText(field));
        find->Combo[1]->setCurrentIndex(find->Combo[1]->findText(op));
        find->txtValue->setText(value);
    }
    void click(QPushButton* button)
    {
        button->click();
        QCoreApplication::processEvents();
    }
    QString counter() const { return sight->findChild<DataNavigator*>()->caption(); }
};

FilterInputs conditions(const QList<std::array<QString, 4>>& rows, const QStringList& sort)
{
    FilterInputs in;
    for (int i = 0; i < rows.size(); ++i) {
        in.join[i] = int(kFilterJoinEntries.indexOf(rows[i][0]));
        in.field[i] = int(kFilterFieldEntries.indexOf(rows[i][1]));
        in.function[i] = int(kFilterFunctionEntries.indexOf(rows[i][2]));
        in.criteria[i] = rows[i][3];
    }
    for (int i = 0; i < sort.size(); ++i)
        in.sortField[i] = int((i == 0 ? kSortFirstFieldEntries : kSortFieldEntries).indexOf(sort[i]));
    return in;
}

} // namespace

void benchSightingCommands(BenchContext& ctx)
{
    AppState& state = appState();
    const QString bird = mostSightedName(*ctx.db);

    std::unique_ptr<Window> w;
    const auto fresh = [&] { w.reset(); w = std::make_unique<Window>(); };
    const auto timeFind = [&](const QString& key, const QString& field, const QString& op, const QString& value,
                              bool next) {
        const double ms = ctx.medianMs(
            [&] { w->click(next ? w->find->cmdNext : w->find->cmdFirst); },
            [&] {
                fresh();
                w->setFind(field, op, value);
                if (next)
                    w->click(w->find->cmdFirst);
            });
        ctx.recordMs(key, ms, w->counter());
    };
    // A note no sighting has reads every row; Next after a match starts from that row.
    timeFind(QStringLiteral("cmd.find.note.none"), QStringLiteral("Note"), QStringLiteral("="), QStringLiteral("no such note"), false);
    timeFind(QStringLiteral("cmd.find.note.next"), QStringLiteral("Note"), QStringLiteral("="), QStringLiteral("seen 5"), true);
    timeFind(QStringLiteral("cmd.find.name.next"), QStringLiteral("Name"), QStringLiteral("="), bird, true);

    const auto timeFilter = [&](const QString& key, const FilterInputs& inputs) {
        const double ms = ctx.medianMs(
            [&] {
                const FilterResult result = buildFilter(kBaseQuery, inputs);
                state.sightingQuery = result.query;
                w->sight->showSightingQuery();
                QCoreApplication::processEvents();
            },
            fresh);
        ctx.recordMs(key, ms, w->counter());
    };
    // Orders no index gives: the engine sorts the whole set before its last row shows.
    timeFilter(QStringLiteral("cmd.filter.two"),
               conditions({{"", "Country", "=", "USA"}, {"AND", "Date", ">=", "01/01/2020"}}, {"Site", "Date"}));
    timeFilter(QStringLiteral("cmd.filter.sortname"), conditions({}, {"Name", "Date"}));
    timeFilter(QStringLiteral("cmd.filter.sortcountry"), conditions({}, {"Country", "Site"}));
    const auto timeDrill = [&](const QString& key, const std::function<Drill()>& drill) {
        const double ms = ctx.medianMs(
            [&] {
                state.sightingQuery = drillQuery(kBaseQuery, drill());
                w->sight->showSightingQuery();
                QCoreApplication::processEvents();
            },
            fresh);
        ctx.recordMs(key, ms, w->counter());
    };
    // A country with two sightings in five: the engine reads them by the Country index and
    // sorts them by date before the last one shows.
    timeDrill(QStringLiteral("cmd.drill.usa"), [] { return placeDrill(StatsRegion(), QStringLiteral("Country"), QStringLiteral("USA")); });
    timeFilter(QStringLiteral("cmd.filter.usa"), conditions({{"", "Country", "=", "USA"}}, {"Date"}));
    w.reset();
    state.sightingQuery = SqlQuery(kBaseQuery + kDefaultOrder);
}

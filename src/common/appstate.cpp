/*
 * Builds the shared state on first use and hands out the same object by reference, so what one
 * caller assigns the next one reads.
 */
#include "appstate.h"

AppState& appState()
{
    static AppState state;
    return state;
}

void setPaths(AppState& state, const AppPaths& paths)
{
    state.paths = paths;
    state.appFolder = paths.dataFolder();
}

void setStartValues(AppState& state)
{
    for (int row = 1; row <= 3; ++row)
        state.filterJoin[row] = 0;
    for (int row = 0; row <= 3; ++row) {
        state.filterField[row] = 0;
        state.filterFunction[row] = -1;
        state.sortField[row] = 8;
        state.sortOrder[row] = 0;
        state.filterCriteria[row] = QString();
    }
    // Sort key 0's list has no empty entry at 8: it starts at "Name".
    state.sortField[0] = 0;

    state.baseQuery = kBaseQuery;
    // baseQuery must be set before this, since sightingQuery is built from it.
    state.sightingQuery = SqlQuery(state.baseQuery);
    state.sortClause = QString();
}

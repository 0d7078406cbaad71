#pragma once

#include "data/apppaths.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/sqlquery.h"

#include <QString>
#include <array>
#include <memory>

// The one process-wide record that every window reads and assigns directly.
struct AppState {
    AppPaths paths;                           // where the database, templates and help are
    QString appFolder;                        // paths.dataFolder(): the portable program folder
                                              // or the user's data folder, with "/" at the end
    std::shared_ptr<Database> appDatabase;    // null when start-up could not open it
    std::shared_ptr<DatabaseLock> databaseLock;   // held while appDatabase is open for writing
    QString baseQuery;
    SqlQuery sightingQuery;                   // the sighting view's whole query, values bound
    QString sortClause;
    QString reportSelection;
    bool sightingFormOpen = false;
    bool birdUpdating = false;

    // Filter dialog memory: list positions (filterJoin uses rows 1 to 3).
    std::array<qint16, 4> filterJoin{};
    std::array<qint16, 4> filterField{};
    std::array<qint16, 4> filterFunction{};
    std::array<qint16, 4> sortField{};
    std::array<qint16, 4> sortOrder{};
    std::array<QString, 4> filterCriteria;

    int splashInterval = 3000;                // ms; tests set 0
};

AppState& appState();

// Inline, so that the statistics module, which carries its own copy of this library,
// initialises the program's one copy once rather than again.
// The fixed start of every sighting-view query (one blank at its end).
inline const QString kBaseQuery = QStringLiteral(
    "SELECT Name,Sortorder,Sightings.Bird_ID, Date, Type, Site, District, State,Country, Note, "
    "Sightings.Mark FROM Regiondata INNER JOIN sightings ON RegionData.Bird_ID = Sightings.Bird_ID ");
// " Order by Date ASC": the sighting view's default order.
inline const QString kDefaultOrder = QStringLiteral(" Order by Date ASC");

// Gives the filter memory and the query values their start values (start-up steps 3
// and 5); paths, appFolder, appDatabase and the flags are left alone.
void setStartValues(AppState& state);

// Gives state its paths, and appFolder with them.
void setPaths(AppState& state, const AppPaths& paths);

#include "appdatabase.h"

#include "appstate.h"
#include "data/errors.h"

Database& requireAppDatabase()
{
    const std::shared_ptr<Database>& db = appState().appDatabase;
    if (!db || !db->isOpen())
        throw SorviError(ErrNotOpen);
    return *db;
}

bool appDatabaseIsReadOnly()
{
    const std::shared_ptr<Database>& db = appState().appDatabase;
    return db && db->isOpen() && db->isReadOnly();
}

#pragma once

class Database;

// The program's database, appState().appDatabase. Throws SorviError 3420 when start-up
// could not open one, or it has been closed since.
Database& requireAppDatabase();

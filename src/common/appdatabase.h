#pragma once

class Database;

// The program's database, appState().appDatabase. Throws SorviError 3420 when start-up
// could not open one, or it has been closed since.
Database& requireAppDatabase();

// True when the program's database is open read-only (another Sorvi writes it): windows
// turn their writing commands off.
bool appDatabaseIsReadOnly();

#pragma once

#include <QString>

class Database;

// The program's database, appState().appDatabase. Throws SorviError 3420 when start-up
// could not open one, or it has been closed since.
Database& requireAppDatabase();

// True when the program's database is open read-only (another Sorvi writes it): windows
// turn their writing commands off.
bool appDatabaseIsReadOnly();

// Why a command that would change the read-only database is refused, in a sentence naming
// the file: another Sorvi writes it (then use that one, as useThere says), or the file itself
// cannot be written (no write permission at all, a read-only disk or share).
QString readOnlyRefusal(const QString& useThere);

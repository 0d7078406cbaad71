#pragma once

#include <QByteArray>

class Database;

// The schema's versions. PRAGMA user_version numbers them: resources/schema.sql is
// version 1 (files made before versioning say 0 and count as 1), and each upgrade script
// adds what a later feature needs without changing what an earlier column means.
namespace Schema {

// The version this program creates and upgrades to.
int latestVersion();

// Every statement of a new database, ending with its version stamp; for sqlite3_exec.
QByteArray creationScript();

enum class Standing {
    Current,   // nothing to do
    Older,     // upgrade() brings it up to date
    Newer,     // from a later Sorvi: leave it untouched
    Foreign,   // not Sorvi's: one of its six tables is missing
};
Standing standing(Database& db);

// The file's version, 0 read as 1.
int fileVersion(Database& db);

// Brings an older file to latestVersion() in one transaction: every step or none.
// Throws SorviError (the engine's failure; 3343 for a newer or foreign file). Take the
// backup before calling it.
void upgrade(Database& db);

} // namespace Schema

#pragma once

#include "oldtables.h"

#include <QString>
#include <QStringList>

// Reads Microsoft Access (Jet 3, Jet 4, ACE) files through mdbtools' commands
// (mdb-tables, mdb-schema, mdb-export). Running them as separate processes keeps a
// damaged file from taking the program down with it. Failures are thrown as SorviError:
// 3343 not an Access file, 3049 truncated or damaged, 3031 protected by a password
// (unless the right one is given), 3051 mdbtools missing.
namespace AccessReader {

enum class Format { Jet3, Jet4, Ace };

struct FileFacts {
    Format format = Format::Jet4;
    bool hasPassword = false;
};

// What the file's header says; reads nothing else.
FileFacts inspect(const QString& path);

// Whether password is the file's database password (always true for a file without one).
bool passwordMatches(const QString& path, const QString& password);

// The names of the file's user tables.
QStringList tableNames(const QString& path, const QString& password = QString());

// Every column and row of the named tables (names matched without regard to case;
// a name the file lacks is left out).
OldDatabase readTables(const QString& path, const QStringList& names, const QString& password = QString());

} // namespace AccessReader

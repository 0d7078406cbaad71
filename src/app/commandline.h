#pragma once

#include "data/apppaths.h"

#include <QStringList>

// What sorvi's command line asks of this run.
struct StartOptions {
    AppPaths paths;       // portable or installed, with --db FILE as the database
    bool check = false;   // --check: look the files over, say what was found, and end
};

// Read before any application object exists: true only for a line that starts the
// windows. --help, --version, --check and a line with a fault start none, so that their
// text needs no display.
bool wantsWindows(int argc, char* argv[]);

// arguments as QCoreApplication::arguments(); programFolder the program's own folder.
// --help and --version print on stdout and end the program with status 0; a line it
// cannot use prints why and the usage on stderr and ends it with status 2. Qt's own
// window options (-platform NAME, -style NAME, ...) are left to the application object.
StartOptions parseCommandLine(const QStringList& arguments, const QString& programFolder);

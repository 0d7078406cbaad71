#pragma once

#include "data/apppaths.h"

#include <QStringList>

// What sorvi's command line asks of this run.
struct StartOptions {
    AppPaths paths;       // portable or installed, with --db FILE as the database
    bool check = false;   // --check: look the files over, say what was found, and end
};

// False when argv asks for --help, --version or --check: those run without a display.
bool wantsWindows(int argc, char* argv[]);

// arguments as QCoreApplication::arguments(); programFolder the program's own folder.
// --help and --version print and end the program; a line it cannot use says why and ends
// it with status 2.
StartOptions parseCommandLine(const QStringList& arguments, const QString& programFolder);

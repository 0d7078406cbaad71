#pragma once

class AppPaths;
class QTextStream;

// sorvi --check: the file steps of start-up without a window. Makes the user's database on
// the first run (as start-up does), opens it, and finds the help file, every report template
// and the print module, loading each. Writes one line per file to out and each problem to err.
// Returns the exit status: 0 when everything was found, 1 otherwise.
int checkStartUp(const AppPaths& paths, QTextStream& out, QTextStream& err);

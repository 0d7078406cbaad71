#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>
#include <vector>

// A part of the program kept in a library of its own, loaded at its first use and kept
// for the rest of the run, so the libraries only it needs stay out of every start.
struct ProgramModule {
    QString file;
    std::vector<QFunctionPointer> functions;   // in the order of the names asked for
};

// The module file in folder (relative to the program's folder: the build lays out the
// installed folders, for the programs and the tests alike) and its functions by name.
// Throws SorviError "<feature> is not available: ...": missingError naming the missing
// file, loadError with the loader's reason.
ProgramModule loadProgramModule(const QString& folder, const QString& fileName, const QStringList& functionNames,
                                const QString& feature, int missingError, int loadError);

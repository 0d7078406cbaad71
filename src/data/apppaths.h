#pragma once

#include <QString>

// Where Sorvi's files are: the database, and the folders searched for report templates and
// the help file. No widget: the command-line tools ask it too.
//
// Portable: one folder holds everything (a program folder with a writable Master.mdb, such
// as the build's bin folder or a test's folder). Installed: the database is Master.mdb in
// the user's data folder; templates and help are looked up there first, so an edited copy
// wins, then in the installed share folder, which also holds the starter database.
class AppPaths {
public:
    AppPaths() = default;
    static AppPaths portable(const QString& folder);
    static AppPaths installed(const QString& dataFolder, const QString& shareFolder);
    // What a program in programFolder uses: portable when that folder holds a writable
    // Master.mdb, else installed with userDataFolder() and the share folder installed
    // beside the program.
    static AppPaths forProgram(const QString& programFolder);
    // ~/.local/share/Sorvi (the XDG data home's "Sorvi"), whatever the program's name.
    static QString userDataFolder();

    bool isPortable() const { return m_shareFolder.isEmpty(); }
    // With "/" at the end: the portable folder, or the user's data folder.
    QString dataFolder() const { return m_dataFolder; }
    // Installed only, with "/" at the end; empty when portable.
    QString shareFolder() const { return m_shareFolder; }

    // Master.mdb in dataFolder, unless another file was given for this run.
    QString databaseFile() const;
    // Another database for this run (--db); made absolute. Empty returns to the default.
    void setDatabaseFile(const QString& path);
    bool usesOwnDatabase() const { return m_databaseFile.isEmpty(); }

    // A template or the help file by name: the first of dataFolder and shareFolder that
    // holds it, else dataFolder + name (the place a "missing file" message names).
    QString findFile(const QString& name) const;
    // The starter database. Installed: the file a new user's database is copied from.
    // Portable: Starter.mdb in the folder when the build put one there, else empty.
    QString starterDatabaseFile() const;

private:
    QString m_dataFolder;
    QString m_shareFolder;
    QString m_databaseFile;
};

// Installed mode's first start: copies the starter database to paths.databaseFile(), making
// its folder; the copy gets a temporary name and is renamed when complete, so no half file
// is ever taken for a database. Returns true when it made the file, false when there was
// nothing to do (portable, another database given, or the file is there). Throws SorviError:
// 3024 the starter database is missing, 3051 the folder or the copy cannot be written.
bool createUserDatabase(const AppPaths& paths);

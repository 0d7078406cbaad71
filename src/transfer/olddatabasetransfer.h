#pragma once

#include "recordchange.h"

#include "exchange/oldconversion.h"

#include <QObject>
#include <QString>
#include <functional>

class Database;
class QWidget;

// Reads the six tables of an old file; password is empty unless the user gave one.
// Throws SorviError (ErrPassword when the file needs another password).
using OldFileReader = std::function<OldDatabase(const QString& path, const QString& password)>;

// How the program reads an old file: through mdbtools, unless a test installed another
// reader (an empty one restores mdbtools).
const OldFileReader& oldFileReader();
void setOldFileReader(OldFileReader read);

// The file's tables into old, asking for its password (dlgPassword, titled title) while
// the reader wants one; false when the user gave up. Throws the reader's other failures.
bool readOldFile(const OldFileReader& read, const QString& path, const QString& title, OldDatabase& old,
                 QWidget* parent);

// "Import Old Database...": an old Master.mdb's records replace those of appDatabase.
// The plan is shown first; an open database with sightings asks once more; a backup is
// made, then one transaction under a progress bar whose Cancel writes nothing. A file
// that cannot be brought over is named with its problem and changes nothing.
class OldDatabaseTransfer : public QObject {
    Q_OBJECT
public:
    explicit OldDatabaseTransfer(WindowsClosedRunner runClosed, QObject* parent = nullptr);

    void importOldDatabase(QWidget* parent);
    void importFile(const QString& path, QWidget* parent);

private:
    WindowsClosedRunner m_runClosed;
};

// Runs a conversion, given its progress callback, under a progress bar (prgConvert) whose
// Cancel makes the callback return false; work returns false when it was cancelled.
bool runConversion(const QString& title, QWidget* parent, const std::function<bool(const ConversionProgress&)>& work);

#pragma once

#include <QString>
#include <memory>

class Database;
class QWidget;

// Opens the program's database for start-up and after a restore, so that a birder's
// records are never put at risk by the opening itself:
// - another Sorvi holding the lock file: asks whether to open the file read-only;
// - a damaged, unreadable or missing file: offers to restore the newest backup, naming
//   where the file is (the damaged file is kept beside it);
// - an older schema: a backup, then the upgrade in one transaction;
// - an old Access Master.mdb: offers to convert it in place (the original kept beside the
//   new file) and says where both are; the file is read through oldFileReader();
// - a newer Sorvi's file or another program's: one message, the file left untouched;
// - at most once a day, a backup, made behind the windows (DailyBackup).
// Each problem is one message (parent's prompter). Returns the open database, or null
// when there is none to work on; appState().databaseLock holds the lock of a writable one.
std::shared_ptr<Database> openAppDatabase(const QString& path, QWidget* parent);

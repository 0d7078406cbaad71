/*
 * Turns a path into an open database ready for work, or null. openAppDatabase takes the lock first
 * and then tries the file; when that throws, the error number picks one of the offer helpers,
 * which opens a database by another route or returns null once the birder has refused or been
 * told. A database from any of these routes then goes through checkSchema, so a restored backup or
 * a converted file meets the same schema rules as one opened directly. A writable one also gets
 * today's copy started and its world facts filled in. The lock goes into appState() as the last
 * step.
 */
#include "databasestart.h"

#include "dailybackup.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"
#include "exchange/accessreader.h"
#include "exchange/backup.h"
#include "exchange/oldconversion.h"
#include "exchange/worldfacts.h"
#include "transfer/olddatabasetransfer.h"

#include <QDir>
#include <QLocale>

namespace {

// For messages: paths shown to the birder get the platform's own separators, while the calls that
// open files take the path as it came.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void tell(const QString& text, QWidget* parent)
{
    prompter().ask(text, kProgramName, PromptIcon::Critical, PromptButtons::Ok, parent);
}

// An answer other than OK counts as a refusal, so the callers go ahead just on an explicit yes.
bool ask(const QString& text, QWidget* parent)
{
    return prompter().ask(text, kProgramName, PromptIcon::Question, PromptButtons::OkCancel, parent) == PromptAnswer::Ok;
}

// The errors for which a backup is worth offering; a missing file counts too, since a restore can
// put one there. ErrUnrecognizedFormat is among them, so a caller that knows another cure for such
// a file has to test for that first.
bool isUnusableFile(int number)
{
    return number == ErrCorrupt || number == ErrUnrecognizedFormat || number == ErrCannotOpen || number == ErrDiskIO ||
           number == ErrFileNotFound;
}

// The lock for path: the one held already (a reopening after a restore), else a new one.
std::shared_ptr<DatabaseLock> lockFor(const QString& path)
{
    // A reference, but the return below copies the pointer: the caller can clear
    // appState().databaseLock and still hold the lock. The path is compared because the lock held
    // may belong to a different file from the one now being opened.
    const std::shared_ptr<DatabaseLock>& held = appState().databaseLock;
    if (held && held->isLocked() && held->lockPath() == DatabaseLock::lockPathFor(path))
        return held;
    return std::make_shared<DatabaseLock>(path);
}

// A file that cannot be opened: the newest backup, if the birder wants it.
std::shared_ptr<Database> offerNewestBackup(const QString& path, const SorviError& failure, QWidget* parent)
{
    // The list has to come newest first, since first() below supplies the copy that the question
    // calls the newest.
    const QList<Backups::Copy> copies = Backups::list(path);
    if (copies.isEmpty()) {
        showFailure(failure, parent);
        return nullptr;
    }
    const Backups::Copy& newest = copies.first();
    const QString question =
        QStringLiteral("Sorvi cannot open its database:\n%1\n\nThe file is '%2'.\n\nRestore the newest backup, made %3 "
                       "with %4 sightings? The file that is there now is kept beside it.")
            .arg(failure.message(), native(path), QLocale().toString(newest.made, QLocale::ShortFormat))
            .arg(newest.sightings);
    if (!ask(question, parent))
        return nullptr;
    // A failed restore, or a backup that will not open, ends here with its own message; no older
    // copy is tried. The schema is left to openAppDatabase, whose check brings a backup from an
    // earlier Sorvi up to date.
    try {
        Backups::restoreFile(newest.path, path);
        return Database::open(path);
    } catch (const SorviError& e) {
        showFailure(e, parent);
        return nullptr;
    }
}

bool isAccessFile(const QString& path)
{
    // Recognition by trying: an exception from inspect() is taken as the answer no and is not
    // shown.
    try {
        AccessReader::inspect(path);
        return true;
    } catch (const SorviError&) {
        return false;
    }
}

// An Access Master.mdb: converted in place if the birder wants it, then opened.
std::shared_ptr<Database> offerConversion(const QString& path, QWidget* parent)
{
    const QString question =
        QStringLiteral("'%1' is a Microsoft Access database from the older bird-listing program.\n\nSorvi can convert "
                       "it: its records go into a new Sorvi database under the same name, and the Access file is kept "
                       "unchanged beside it.\n\nConvert it?")
            .arg(native(path));
    if (!ask(question, parent))
        return nullptr;
    try {
        OldDatabase old;
        // Reading comes before converting and fills old; a false result ends the offer without a
        // further message from here.
        if (!readOldFile(oldFileReader(), path, kProgramName, old, parent))
            return nullptr;
        QString original;
        const bool done = runConversion(kProgramName, parent, [&](const ConversionProgress& progress) {
            // The reader passed on ignores its path and hands back the records already in old, so
            // the Access file need not be read a second time. An empty result becomes false and
            // leads to the message about cancelling; otherwise original names the kept Access file
            // for the closing message.
            original = convertOldFileInPlace(path, [&old](const QString&) { return old; },
                                             appState().paths.starterDatabaseFile(), progress);
            return !original.isEmpty();
        });
        if (!done) {
            tell(QStringLiteral("The conversion was cancelled; '%1' is unchanged. Sorvi starts without data.")
                     .arg(native(path)),
                 parent);
            return nullptr;
        }
        std::shared_ptr<Database> db = Database::open(path);
        prompter().ask(QStringLiteral("Your records are converted.\n\nSorvi's database: '%1'\nThe Access original, "
                                      "unchanged: '%2'")
                           .arg(native(path), native(original)),
                       kProgramName, PromptIcon::Information, PromptButtons::Ok, parent);
        return db;
    } catch (const SorviError& e) {
        tell(QStringLiteral("'%1' could not be converted:\n%2\n\nThe file is unchanged. Sorvi starts without data.")
                 .arg(native(path), e.message()),
             parent);
        return nullptr;
    }
}

// Brings the file to this Sorvi's schema, or says why it is left alone. False: not usable.
bool checkSchema(Database& db, QWidget* parent)
{
    const QString file = native(db.path());
    switch (Schema::standing(db)) {
    case Schema::Standing::Current:
        return true;
    case Schema::Standing::Older:
        // An upgrade would have to write, so a read-only file is used with its older schema as it
        // is.
        if (db.isReadOnly())
            return true;
        try {
            // Both calls share one try block and keep this order: if the backup throws, the
            // upgrade is not begun.
            Backups::beforeChange(db, QStringLiteral("upgrade"));
            Schema::upgrade(db);
        } catch (const SorviError& e) {
            tell(QStringLiteral("'%1' comes from an earlier Sorvi and could not be brought up to date:\n%2\n\n"
                                "The file is unchanged. Sorvi starts without data.")
                     .arg(file, e.message()),
                 parent);
            return false;
        }
        return true;
    case Schema::Standing::Newer:
        tell(QStringLiteral("'%1' was written by a newer Sorvi (schema version %2; this Sorvi knows up to %3).\n\n"
                            "Sorvi leaves the file untouched and starts without data.")
                 .arg(file)
                 .arg(Schema::fileVersion(db))
                 .arg(Schema::latestVersion()),
             parent);
        return false;
    case Schema::Standing::Foreign:
        tell(QStringLiteral("'%1' is a database made by another program: it has none of Sorvi's bird tables.\n\n"
                            "Sorvi leaves the file untouched and starts without data.")
                 .arg(file),
             parent);
        return false;
    }
    // A standing that matches none of the cases counts as not usable.
    return false;
}

// A file that cannot be written (a backup, a read-only share) opens for browsing, its
// writing commands refused as in a file another Sorvi holds.
std::shared_ptr<Database> offerReadOnly(const QString& path, std::shared_ptr<DatabaseLock>& lock, QWidget* parent)
{
    if (!ask(QStringLiteral("'%1' is read-only: a backup, say, or a file on a read-only share.\n\n"
                            "Open it read-only to browse and print reports? Commands that change it will be refused.")
                 .arg(native(path)),
             parent))
        return nullptr;
    // The caller's own pointer, passed by reference: clearing it here means that no lock is
    // recorded in appState() for a file opened just for reading.
    lock.reset();
    try {
        return Database::open(path, OpenMode::ReadOnly);
    } catch (const SorviError& e) {
        showFailure(e, parent);
        return nullptr;
    }
}

} // namespace

std::shared_ptr<Database> openAppDatabase(const QString& path, QWidget* parent)
{
    std::shared_ptr<DatabaseLock> lock = lockFor(path);
    // Held again only once the file is open for writing.
    appState().databaseLock.reset();
    OpenMode mode = OpenMode::ReadWrite;
    // There are three outcomes. The lock is ours, and both branches are skipped; it is not ours
    // but no other Sorvi has it, and the opening goes on without one; or another Sorvi has it, and
    // the second branch asks.
    if (!lock->tryLock() && !lock->heldByAnother()) {
        // No lock file can be written there (a missing or read-only folder): opening the
        // database says what is wrong.
        lock.reset();
    } else if (!lock->isLocked()) {
        const QString holder = lock->holder();
        const QString question =
            QStringLiteral("'%1' is open already in another Sorvi%2.\n\nTwo programs writing one file overwrite each "
                           "other's changes. Open it read-only?")
                .arg(native(path), holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
        if (!ask(question, parent))
            return nullptr;
        mode = OpenMode::ReadOnly;
        lock.reset();
    }

    std::shared_ptr<Database> db;
    try {
        db = Database::open(path, mode);
    } catch (const SorviError& e) {
        // The order of the tests matters. ErrUnrecognizedFormat also satisfies isUnusableFile, so
        // an Access file has to be recognised before that test, or its owner would be offered a
        // backup instead of a conversion. After a choice of read-only none of the offers apply,
        // and the failure is just shown.
        if (mode == OpenMode::ReadWrite && e.number() == ErrReadOnly)
            db = offerReadOnly(path, lock, parent);
        else if (mode == OpenMode::ReadWrite && e.number() == ErrUnrecognizedFormat && isAccessFile(path))
            db = offerConversion(path, parent);
        else if (mode == OpenMode::ReadWrite && isUnusableFile(e.number()))
            db = offerNewestBackup(path, e, parent);
        else
            showFailure(e, parent);
        if (!db)
            return nullptr;
    }

    try {
        if (!checkSchema(*db, parent)) {
            db->close();
            return nullptr;
        }
    } catch (const SorviError& e) {
        // checkSchema deals with a failed upgrade itself; this is for an error in finding out how
        // the file stands. Both ways out close the database before giving it up.
        showFailure(e, parent);
        db->close();
        return nullptr;
    }

    if (!db->isReadOnly()) {
        DailyBackup::instance().start(*db, parent);
        // A failure here costs the added names and codes but not the session: after the message
        // the database is returned all the same.
        try {
            fillWorldFacts(*db, appState().paths.starterDatabaseFile());
        } catch (const SorviError& e) {
            tell(QStringLiteral("The world list's scientific names and region codes could not be added to '%1':\n%2\n\n"
                                "Your records are unchanged; an eBird import may not recognise every bird and region.")
                     .arg(native(db->path()), e.message()),
                 parent);
        }
    }
    // Null after either read-only route, as both clear it. The early returns come before this line
    // and so record no lock.
    appState().databaseLock = lock;
    return db;
}

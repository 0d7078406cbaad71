// sorvi-import: brings records into a Sorvi database and takes them out, without a window.
// Each job is one option; the first given runs.
#include "exchange/accessreader.h"
#include "exchange/backup.h"
#include "exchange/ebirdexport.h"
#include "exchange/ebirdfile.h"
#include "exchange/ebirdimport.h"
#include "exchange/exchangeerror.h"
#include "exchange/oldconversion.h"
#include "exchange/worldfacts.h"
#include "exchange/worldlistupdate.h"

#include "data/apppaths.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {

// Adds no line break of its own, unlike printError, so each caller ends its text with one. The
// plan text from planEbirdImport goes out exactly as it was built.
void print(const QString& text)
{
    // The temporary byte array lives until the whole statement ends, so the pointer stays valid
    // for fputs. The text is written as it is and not used as a format, so a percent sign in a
    // file name does no harm.
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void printError(const QString& message)
{
    std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
}

// Holds the option objects themselves, so main registers and queries the same ones and no option
// name is spelled twice. An option with a value name (FILE, CSV, OUT) takes an argument; the
// others are plain switches. None has a default, so value() gives an empty string when the option
// is absent.
struct Options {
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("The Sorvi database (Master.mdb)."), QStringLiteral("FILE")};
    QCommandLineOption ebird{QStringLiteral("ebird"), QStringLiteral("Import an eBird \"Download My Data\" CSV."),
                             QStringLiteral("CSV")};
    QCommandLineOption exportEbird{QStringLiteral("export-ebird"),
                                   QStringLiteral("Write every sighting in eBird's record format for upload."),
                                   QStringLiteral("OUT")};
    QCommandLineOption undoImport{QStringLiteral("undo-last-import"),
                                  QStringLiteral("Remove the sightings and list entries of the last eBird import.")};
    QCommandLineOption access{QStringLiteral("access"),
                              QStringLiteral("Replace every record with those of an old Access Master.mdb."),
                              QStringLiteral("OLD.mdb")};
    QCommandLineOption password{QStringLiteral("password"), QStringLiteral("The old file's database password."),
                                QStringLiteral("P")};
    // Read only by importAccess, where it lifts the refusal to overwrite a database with
    // sightings.
    QCommandLineOption replace{QStringLiteral("replace"),
                               QStringLiteral("With --access: replace a database that holds sightings.")};
    QCommandLineOption taxonomy{QStringLiteral("taxonomy"),
                                QStringLiteral("Update the bird list from a newer AviList CSV."),
                                QStringLiteral("AVILIST.csv")};
    QCommandLineOption dryRun{QStringLiteral("dry-run"), QStringLiteral("Print what an import would do; write nothing.")};
};

// Exit statuses, as --help lists them.
constexpr int kDone = 0;
// Scripts can depend on these numbers, and kDescription repeats them for --help, so a change here
// needs the same change there.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kWouldReplace = 3;

const QString kDescription = QStringLiteral(
    "Brings records into a Sorvi database and takes them out. The eBird jobs work on your own\n"
    "database, the one Sorvi opens, unless --db names another; before Sorvi's first start an\n"
    "eBird import makes that database from the starter lists, as the first start does.\n"
    "Imports print their plan first; --dry-run stops there. Before writing, a backup copy of the\n"
    "database is made in the backups folder beside it.\n\n"
    "A job that writes takes the database's lock, as Sorvi does, and fails while Sorvi (or\n"
    "another import) has the database open for changes; --dry-run and --export-ebird only\n"
    "read it and run at any time.\n\n"
    "Exit status: 0 done (or dry run), 1 failed with nothing changed (the database in use\n"
    "included), 2 wrong options, 3 --access without --replace on a database that holds\n"
    "sightings (nothing changed).");

// Joins with line breaks and adds one at the end: "a" and "b" come out as two complete lines, and
// an empty list as one blank line.
void printLines(const QStringList& lines)
{
    print(lines.join(u'\n') + u'\n');
}

// COUNT(*) gives one row even for an empty table, so 0 normally comes from the query itself.
// importAccess calls this twice: before the change to decide whether it may replace, and
// afterwards to report the result.
int sightingCount(Database& db)
{
    Statement count(db, QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    return count.next() ? count.value(0).toInt() : 0;
}

// Runs from harmless to final: read the old file, plan, print, check, back up, convert. Each early
// return comes before the backup, so up to that point the Sorvi database has only been read.
int importAccess(Database& db, const QString& old, const QString& password, bool replace, bool dryRun)
{
    // The same tables feed both the plan and convertOldDatabase, so what is converted is what the
    // printed plan was made from. The password is empty when --password was not given.
    const OldDatabase tables = AccessReader::readTables(old, oldTableNames(), password);
    const ConversionPlan plan = planConversion(tables);
    printLines(plan.describe());
    if (!plan.canConvert()) {
        printError(QStringLiteral("%1 holds no records Sorvi can bring over; nothing changed.").arg(old));
        return kFailed;
    }
    // Stands before the sightings check, so a dry run on a filled database ends with 0 and not
    // with kWouldReplace.
    if (dryRun) {
        print(QStringLiteral("Dry run: nothing written.\n"));
        return kDone;
    }
    // With 12 sightings held and no --replace, the job stops with status 3; with none held, it
    // goes ahead without --replace, whatever else the database contains.
    const int held = sightingCount(db);
    if (held > 0 && !replace) {
        printError(QStringLiteral("%1 holds %2 sightings; the import would replace everything in it. "
                                  "Give --replace to do so. Nothing changed.")
                       .arg(db.path())
                       .arg(held));
        return kWouldReplace;
    }
    // The backup is made while the message is being put together, so this line is more than
    // output. If it throws, convertOldDatabase is never reached and the records stay as they were.
    print(QStringLiteral("Backup: %1\n").arg(Backups::beforeChange(db, QStringLiteral("import"))));
    convertOldDatabase(tables, db);
    // Counts the whole table after the conversion. That equals the imported number only because
    // the job replaces the records and does not add to them.
    print(QStringLiteral("Imported %1: %2 sightings.\n").arg(old).arg(sightingCount(db)));
    return kDone;
}

// Entries and plan are made once, then handed unchanged to applyWorldListUpdate, so the update
// follows the plan the user has just seen. The backup must stay between the dry-run return and
// that call.
int updateTaxonomy(Database& db, const QString& csv, bool dryRun)
{
    const QList<WorldListEntry> entries = readWorldList(csv);
    const WorldListPlan plan = planWorldListUpdate(db, entries);
    printLines(plan.describe());
    if (dryRun) {
        print(QStringLiteral("Dry run: nothing written.\n"));
        return kDone;
    }
    print(QStringLiteral("Backup: %1\n").arg(Backups::beforeChange(db, QStringLiteral("birdlist"))));
    applyWorldListUpdate(db, entries, plan);
    print(QStringLiteral("Bird list updated from %1.\n").arg(csv));
    // Looks at the plan, which still lists the dropped birds after the update. The hint appears
    // only if at least one of them has sightings; dropped birds that were never seen need no
    // action from the user.
    if (std::any_of(plan.dropped.begin(), plan.dropped.end(), [](const DroppedBird& d) { return d.sightings > 0; }))
        print(QStringLiteral("The birds no longer in the list keep their sightings; Sorvi's Update Bird List "
                             "window moves them to another bird.\n"));
    return kDone;
}

// The plan matches birds and regions as the program's would: an older file first gets
// this Sorvi's tables (after a backup, as the program takes one) and the world list's
// facts; a dry run, on a file opened read-only, borrows the facts for its plan.
int importEbird(Database& db, const AppPaths& paths, const QString& csv, bool dryRun)
{
    // Read before the database is touched, so an exception over the CSV leaves no upgrade or added
    // facts behind. Not const, because planEbirdImport takes it over by move.
    EbirdFile file = readEbirdFile(csv);
    if (dryRun) {
        // Planning needs the current tables, and an upgrade would be a write, so a dry run has to
        // give up here.
        if (Schema::standing(db) == Schema::Standing::Older) {
            printError(QStringLiteral("sorvi-import: '%1' comes from an earlier Sorvi; a dry run writes nothing, so "
                                      "it cannot plan on it. Open it in Sorvi once, or import without --dry-run.")
                           .arg(QDir::toNativeSeparators(db.path())));
            return kFailed;
        }
        lendWorldFacts(db, paths.starterDatabaseFile());
    } else {
        if (Schema::standing(db) == Schema::Standing::Older) {
            // The copy must exist before the upgrade changes the tables. Its path is not printed;
            // the "Backup:" line further down names the one runEbirdImport makes.
            Backups::beforeChange(db, QStringLiteral("upgrade"));
            Schema::upgrade(db);
        }
        fillWorldFacts(db, paths.starterDatabaseFile());
    }
    // Comes after the upgrade and the world facts because the matching relies on both. The file
    // has been moved from once this line has run and must not be used below it.
    const ImportPlan plan = planEbirdImport(db, std::move(file));
    print(plan.description());
    if (dryRun) {
        print(QStringLiteral("Dry run: nothing written.\n"));
        return 0;
    }
    // Both parts must be empty to stop here: a CSV with no new sightings but two new list entries
    // still goes on to be imported.
    if (plan.sightings.isEmpty() && plan.newEntries() == 0) {
        print(QStringLiteral("Nothing new to import: nothing written.\n"));
        return kDone;
    }
    // Takes its own backup and returns the path, so this job makes no call to
    // Backups::beforeChange at this point as the Access and bird list jobs do.
    const ImportResult result = runEbirdImport(db, plan);
    print(QStringLiteral("Backup: %1\n").arg(result.backup));
    print(QStringLiteral("Imported %1 sightings; %2 list entries added.\n").arg(result.sightings).arg(result.entries));
    return kDone;
}

// With 120 dated sightings and 3 undated ones, the first line reports 120 and a second one reports
// the 3 left out. Without undated ones the second line is not printed. Leaving some out is not a
// failure: the status is still 0.
int exportEbird(Database& db, const QString& out)
{
    const EbirdExport written = exportEbirdRecords(db, out);
    print(QStringLiteral("Wrote %1 sightings to %2.\n").arg(written.written).arg(out));
    if (written.undated > 0)
        print(QStringLiteral("Left out %1 sightings without a date: eBird takes none without one.\n").arg(written.undated));
    return kDone;
}

// Has no plan to show first: undoLastEbirdImport does the work in one call, and its result
// supplies the backup path, the file name and the counts printed afterwards.
int undoImport(Database& db)
{
    const UndoResult undone = undoLastEbirdImport(db);
    print(QStringLiteral("Backup: %1\n").arg(undone.backup));
    print(QStringLiteral("Removed the import of %1: %2 sightings, %3 list entries.\n")
              .arg(undone.fileName).arg(undone.sightings).arg(undone.entries));
    return kDone;
}

// Why a job that writes does not run while another program holds the lock.
QString lockHeldMessage(const QString& path, const QString& holder)
{
    // Both values go in with a single arg call, so a "%2" inside the path is not taken for a
    // placeholder. A holder "office-pc" adds " (office-pc)" after "import"; an unknown holder adds
    // nothing.
    return QStringLiteral("sorvi-import: '%1' is open for changes in Sorvi or another import%2. Close it there, or "
                          "let that import finish, and run this again. Nothing changed.")
        .arg(path, holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvi-import"));
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    Options o;
    parser.addOptions({o.db, o.ebird, o.exportEbird, o.undoImport, o.access, o.password, o.replace, o.taxonomy, o.dryRun});
    // parse() only reports a bad line, whereas process() would end the program with its own
    // status, 1, instead of kUsage.
    if (!parser.parse(app.arguments())) {
        printError(QStringLiteral("sorvi-import: ") + parser.errorText());
        printError(parser.helpText());
        return kUsage;
    }
    // Must come before the job check: --help alone counts as no job and would otherwise end as a
    // usage error.
    parser.process(app);   // the line parses: only --help is left to it

    // Counts the jobs asked for, and anything but one is refused: --ebird with --taxonomy makes 2,
    // --dry-run alone makes 0.
    const int jobs = int(parser.isSet(o.ebird)) + int(parser.isSet(o.exportEbird)) + int(parser.isSet(o.undoImport)) +
                     int(parser.isSet(o.access)) + int(parser.isSet(o.taxonomy));
    // The eBird jobs work on the user's own database unless told another.
    const bool ebirdJob = parser.isSet(o.ebird) || parser.isSet(o.exportEbird) || parser.isSet(o.undoImport);
    // The second half keeps --access and --taxonomy from falling back to the user's own database
    // when --db was forgotten.
    if (jobs != 1 || (!ebirdJob && !parser.isSet(o.db))) {
        printError(QStringLiteral("sorvi-import: give one of --ebird, --export-ebird, --undo-last-import (your own "
                                  "database unless --db FILE), or --db FILE and one of --access, --taxonomy."));
        printError(parser.helpText());
        return kUsage;
    }
    // Each path through this block returns a status itself. An ExchangeError or SorviError prints
    // its message and falls through to the kFailed at the end; other exception types are not
    // caught here.
    try {
        AppPaths paths = AppPaths::forProgram(QCoreApplication::applicationDirPath());
        if (parser.isSet(o.db))
            paths.setDatabaseFile(parser.value(o.db));
        const QString path = paths.databaseFile();
        // The tests below run left to right, so createUserDatabase is called only for an eBird
        // import that is not a dry run. Other jobs, dry runs and a failed creation all end in the
        // same message.
        if (paths.usesOwnDatabase() && !QFileInfo::exists(path)) {
            // An import may be a new user's first step: it makes the database as Sorvi's
            // first start does. Anything else has nothing to work on yet.
            if (!parser.isSet(o.ebird) || parser.isSet(o.dryRun) || !createUserDatabase(paths)) {
                printError(QStringLiteral("sorvi-import: there is no Sorvi database at '%1' yet. Sorvi makes it at its "
                                          "first start, and so does an eBird import without --dry-run. Nothing changed.")
                               .arg(QDir::toNativeSeparators(path)));
                return kFailed;
            }
            print(QStringLiteral("Made your Sorvi database '%1' from the starter lists, as Sorvi's first start does.\n")
                      .arg(QDir::toNativeSeparators(path)));
        }
        // A dry run and an export only read: like sorvi-report they open the file read-only
        // and need no lock.
        const bool writes = parser.isSet(o.undoImport) || (!parser.isSet(o.exportEbird) && !parser.isSet(o.dryRun));
        // Creating the object does not take the lock; tryLock does, and only for a job that
        // writes. Declared before db, it is destroyed after it, so the lock object outlasts the
        // open database.
        DatabaseLock lock(path);
        // A folder where no lock file can be written leaves the open to say what is wrong.
        if (writes && !lock.tryLock() && lock.heldByAnother()) {
            printError(lockHeldMessage(path, lock.holder()));
            return kFailed;
        }
        const auto db = Database::open(path, writes ? OpenMode::ReadWrite : OpenMode::ReadOnly);
        // Exactly one job is set by now, so the order of these tests does not matter.
        if (parser.isSet(o.ebird))
            return importEbird(*db, paths, parser.value(o.ebird), parser.isSet(o.dryRun));
        if (parser.isSet(o.exportEbird))
            return exportEbird(*db, parser.value(o.exportEbird));
        if (parser.isSet(o.access))
            return importAccess(*db, parser.value(o.access), parser.value(o.password), parser.isSet(o.replace),
                                parser.isSet(o.dryRun));
        if (parser.isSet(o.taxonomy))
            return updateTaxonomy(*db, parser.value(o.taxonomy), parser.isSet(o.dryRun));
        // The only job left once the other four have been ruled out.
        return undoImport(*db);
    } catch (const ExchangeError& e) {
        printError(e.message());
    } catch (const SorviError& e) {
        printError(e.message());
    }
    // Reached only from the two handlers above.
    return kFailed;
}

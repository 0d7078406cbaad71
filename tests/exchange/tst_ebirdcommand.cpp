// sorvi-import's eBird jobs as a script runs them: --dry-run prints the plan and writes nothing,
// an import and an export through it, a bad file named on stderr with exit code 1, and the
// jobs that write refused while Sorvi holds the database's lock.
#include "ebirdtesting.h"

#include "data/schema.h"

#include "data/databaselock.h"
#include "exchange/backup.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the command as a process of its own, waits up to a minute for it, and returns its exit code
// with both output streams kept apart, so a test can require that one of them is empty. The
// program and the environment can be replaced to try an installed copy with a data folder of its
// own.
Run sorviImport(const QStringList& arguments, const QString& program = qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-import"),
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// Each test prepares a database, runs the command on it as a separate process, and then reads the
// result through its own connection or a new one. Output texts are compared word for word in many
// places, so a change to a message in the command needs a change here. The figure 142 is the
// number of sightings the fixture download adds to a database that has none of them yet.
class TestEbirdCommand : public QObject {
    Q_OBJECT
private slots:
    void dryRunThenImportThenExport()
    {
        TestAppFolder f;
        prepareEbirdDatabase(f.db());
        // The test database has sightings of its own, so later counts are compared with this one.
        const int before = f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
        const QStringList db{QStringLiteral("--db"), f.databasePath()};

        Run dry = sorviImport(db + QStringList{QStringLiteral("--ebird"), ebirdFixture(), QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY(dry.out.contains(QStringLiteral("New sightings: 142\n")));
        QVERIFY(dry.out.contains(QStringLiteral("Dry run: nothing written.")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before);

        Run real = sorviImport(db + QStringList{QStringLiteral("--ebird"), ebirdFixture()});
        QCOMPARE(real.exitCode, 0);
        const QList<Backups::Copy> copies = Backups::list(f.databasePath());
        // Exactly one copy: the import made it, and the dry run before it made none.
        QCOMPARE(copies.size(), 1);
        // Only the end is compared, because the plan is printed before these two lines.
        QVERIFY(real.out.endsWith(QStringLiteral("Backup: %1\nImported 142 sightings; 29 list entries added.\n")
                                      .arg(copies[0].path)));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before + 142);
        QVERIFY(!QFile::exists(f.databasePath() + QStringLiteral(".lock")));   // Sorvi can start on it now

        QTemporaryDir dir;
        const QString upload = dir.filePath(QStringLiteral("upload.csv"));
        // Takes the date from two sightings, so that the export has something to leave out.
        f.exec(QStringLiteral("UPDATE Sightings SET Date = NULL WHERE Sighting_ID IN (1, 2)"));
        Run out = sorviImport(db + QStringList{QStringLiteral("--export-ebird"), upload});
        QCOMPARE(out.exitCode, 0);
        // The table holds before + 142 sightings. Three fewer are written, of which the second
        // line of the output reports the two without a date.
        QCOMPARE(out.out, QStringLiteral("Wrote %1 sightings to %2.\nLeft out 2 sightings without a date: eBird takes none "
                                         "without one.\n").arg(before - 3 + 142).arg(upload));
    }

    // The same download run again (a script does it weekly) writes nothing, so Undo still
    // takes away the import that brought the records.
    void sameDownloadAgainLeavesUndoAlone()
    {
        TestAppFolder f;
        prepareEbirdDatabase(f.db());
        const int before = f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
        const QStringList import{QStringLiteral("--db"), f.databasePath(), QStringLiteral("--ebird"), ebirdFixture()};
        QCOMPARE(sorviImport(import).exitCode, 0);
        const int backups = int(Backups::list(f.databasePath()).size());

        Run again = sorviImport(import);
        QCOMPARE(again.exitCode, 0);
        // All 142 are recognised as already there, so none is added twice.
        QVERIFY(again.out.contains(QStringLiteral("Already imported: 142\n")));
        QVERIFY2(again.out.endsWith(QStringLiteral("Nothing new to import: nothing written.\n")), qPrintable(again.out));
        // A second run recorded as an import of nothing would be the last one, and Undo would then
        // take back that and leave the 142 sightings in place.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM EbirdImports")), 1);
        // With nothing to write no copy is made either, so a weekly script does not push older
        // copies out.
        QCOMPARE(Backups::list(f.databasePath()).size(), backups);

        Run undo = sorviImport({QStringLiteral("--db"), f.databasePath(), QStringLiteral("--undo-last-import")});
        QCOMPARE(undo.exitCode, 0);
        QVERIFY2(undo.out.contains(QStringLiteral(": 142 sightings, ")), qPrintable(undo.out));
        // The list is newest first, so the front is the copy that Undo made before it deleted
        // anything.
        const Backups::Copy newest = Backups::list(f.databasePath()).front();
        QCOMPARE(newest.reason, QStringLiteral("undo"));
        QVERIFY(undo.out.startsWith(QStringLiteral("Backup: %1\n").arg(newest.path)));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before);
    }

    // A new user's first step may be the eBird history, before Sorvi ever started: the
    // installed command's import makes the user's database from the starter lists, as the
    // first start does; a dry run or an export says there is none yet and makes nothing.
    void importBeforeTheFirstStart()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("bin"))));
        // The layout of an installed program: the command in bin, the starter database in
        // share/sorvi beside it. No --db is given in this test, so the command has to find both
        // the starter file and the user's database by itself.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("share/sorvi"))));
        const QString program = root.filePath(QStringLiteral("bin/sorvi-import"));
        // QFile::copy takes the permissions along, so the copy can be run.
        QVERIFY(QFile::copy(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-import"), program));
        QVERIFY(QFile::copy(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/Starter.mdb"),
                            root.filePath(QStringLiteral("share/sorvi/Starter.mdb"))));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Moves the user's data folder into the temporary one. Without this the command would work
        // on the real database of whoever runs the test.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        const QString database = root.filePath(QStringLiteral("data/Sorvi/Master.mdb"));

        // The two jobs that only read. Each must fail with the same message and leave no database
        // behind, or the second round would find the one made by the first.
        for (const QStringList& reads : {QStringList{QStringLiteral("--ebird"), ebirdFixture(), QStringLiteral("--dry-run")},
                                         QStringList{QStringLiteral("--export-ebird"), root.filePath(QStringLiteral("up.csv"))}}) {
            const Run run = sorviImport(reads, program, environment);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, QStringLiteral("sorvi-import: there is no Sorvi database at '%1' yet. Sorvi makes it at its first "
                                             "start, and so does an eBird import without --dry-run. Nothing changed.\n")
                                  .arg(database));
            QVERIFY(!QFile::exists(database));
        }

        const Run import = sorviImport({QStringLiteral("--ebird"), ebirdFixture()}, program, environment);
        QVERIFY2(import.exitCode == 0, qPrintable(import.err));
        QVERIFY(import.out.startsWith(QStringLiteral("Made your Sorvi database '%1' from the starter lists").arg(database)));
        QVERIFY(import.out.contains(QStringLiteral("\nNew sightings: 142\n")));
        const auto db = Database::open(database, OpenMode::ReadOnly);
        Statement count(*db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Sightings), (SELECT COUNT(*) FROM RegionData)"));
        QVERIFY(count.next());
        // Exactly the fixture's number: the starter lists bring birds but no sightings.
        QCOMPARE(count.value(0).toInt(), 142);
        QVERIFY(count.value(1).toInt() > 10000);   // the world list came with it
    }

    // A file upgraded from before the world list's facts were kept: the command fills them
    // from the starter database beside it, as the program does, but a dry run only plans.
    void fileWithoutWorldFacts()
    {
        TestAppFolder f;
        addWorldBirds(f.db());
        // Leaves the birds without their taxa, as in a file from before those facts were kept.
        f.exec(QStringLiteral("DELETE FROM Taxa"));
        const QStringList db{QStringLiteral("--db"), f.databasePath()};
        // One number over the three tables that an import may fill, so a single comparison shows
        // whether the dry run added rows to any of them.
        const QString written = QStringLiteral("SELECT (SELECT COUNT(*) FROM Taxa) + (SELECT COUNT(*) FROM IsoRegions) + "
                                               "(SELECT COUNT(*) FROM Sightings)");
        const int before = f.count(written);

        Run dry = sorviImport(db + QStringList{QStringLiteral("--ebird"), ebirdFixture(), QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        // The plan must already have the region names, although the dry run may not store them in
        // the file.
        QVERIFY(!dry.out.contains(QStringLiteral("Region codes without a name")));
        QCOMPARE(f.count(written), before);

        Run real = sorviImport(db + QStringList{QStringLiteral("--ebird"), ebirdFixture()});
        QCOMPARE(real.exitCode, 0);
        // Everything the dry run printed before its closing remark. The real import must begin
        // with the same text, so what the user was shown is what is done.
        const QString plan = dry.out.left(dry.out.indexOf(QStringLiteral("Dry run:")));
        QVERIFY(real.out.startsWith(plan));
        // The state has its full name and not the code AU-NSW, so the region names were filled in
        // before the sightings were imported.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM States WHERE StateName = 'New South Wales'")), 1);
        QVERIFY(f.count(QStringLiteral("SELECT COUNT(*) FROM Taxa")) > 0);
    }

    void badFileFails()
    {
        TestAppFolder f;
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("notes.csv"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name,Date\nBlue Jay,2020-05-01\n");
        file.close();
        Run run = sorviImport({QStringLiteral("--db"), f.databasePath(), QStringLiteral("--ebird"), bad});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.startsWith(QStringLiteral("notes.csv, line 1: this is not an eBird download")));
        // The message names the file without its folder, and nothing goes to the standard output.
        QVERIFY(run.out.isEmpty());

        // A database but no job: wrong usage has exit code 2, apart from the 1 of a job that
        // failed.
        Run usage = sorviImport({QStringLiteral("--db"), f.databasePath()});
        QCOMPARE(usage.exitCode, 2);

        // A dry run cannot bring an older file up to date: it says so and writes nothing.
        f.db().close();
        const QString older = dir.filePath(QStringLiteral("older.mdb"));
        buildOlderTestDatabase(older, 1);
        Run dry = sorviImport({QStringLiteral("--db"), older, QStringLiteral("--ebird"), ebirdFixture(),
                               QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 1);
        QVERIFY2(dry.err.contains(QStringLiteral("comes from an earlier Sorvi")), qPrintable(dry.err));
        // Still version 1, so the file was not upgraded on the way to the refusal.
        QCOMPARE(Schema::fileVersion(*Database::open(older, OpenMode::ReadOnly)), 1);
    }

    // An export only reads: a file from an earlier Sorvi is exported as it is, or, older
    // than its eBird tables, named and left alone.
    void exportReadsAnOlderFile_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("exports");
        // Taken from the newest version, so the row stays one step back when the schema grows.
        QTest::newRow("one version back") << Schema::latestVersion() - 1 << true;
        QTest::newRow("before the eBird tables") << 1 << false;
    }
    void exportReadsAnOlderFile()
    {
        QFETCH(int, version);
        QFETCH(bool, exports);
        QTemporaryDir dir;
        const QString older = dir.filePath(QStringLiteral("older.mdb"));
        buildOlderTestDatabase(older, version);
        int birdSightings = 0;
        {
            const auto db = Database::open(older, OpenMode::ReadOnly);
            // The export is expected to cover only sightings whose bird is in RegionData, so the
            // count is joined in the same way.
            Statement count(*db, QStringLiteral("SELECT COUNT(*) FROM Sightings s JOIN RegionData r USING (Bird_ID)"));
            QVERIFY(count.next());
            birdSightings = count.value(0).toInt();
        }
        const QString upload = dir.filePath(QStringLiteral("upload.csv"));
        Run run = sorviImport({QStringLiteral("--db"), older, QStringLiteral("--export-ebird"), upload});
        if (exports) {
            QCOMPARE(run.exitCode, 0);
            // The whole output is compared: a line about sightings left out would make it fail.
            QCOMPARE(run.out, QStringLiteral("Wrote %1 sightings to %2.\n").arg(birdSightings).arg(upload));
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("comes from an earlier Sorvi")), qPrintable(run.err));
            // A refused export must not leave an empty or half-written file to upload.
            QVERIFY(!QFile::exists(upload));
        }
        // The export must not upgrade the file, whether it succeeds or refuses.
        QCOMPARE(Schema::fileVersion(*Database::open(older, OpenMode::ReadOnly)), version);
    }

    void writesWaitForSorvisLock_data()
    {
        QTest::addColumn<QStringList>("job");
        QTest::addColumn<bool>("writes");
        const QString list = qEnvironmentVariable("SORVI_STARTER_DIR") + QStringLiteral("/avilist-v2025.csv");
        QTest::newRow("import") << QStringList{QStringLiteral("--ebird"), ebirdFixture()} << true;
        QTest::newRow("undo") << QStringList{QStringLiteral("--undo-last-import")} << true;
        QTest::newRow("bird list") << QStringList{QStringLiteral("--taxonomy"), list} << true;
        QTest::newRow("dry run") << QStringList{QStringLiteral("--ebird"), ebirdFixture(), QStringLiteral("--dry-run")}
                                 << false;
        // Only a placeholder: the test puts the path in its own folder here, which does not exist
        // yet when the rows are made.
        QTest::newRow("export") << QStringList{QStringLiteral("--export-ebird"), QStringLiteral("upload.csv")} << false;
    }

    // The lock is Sorvi's own, held here as a running Sorvi holds it.
    void writesWaitForSorvisLock()
    {
        QFETCH(QStringList, job);
        QFETCH(bool, writes);
        TestAppFolder f;
        prepareEbirdDatabase(f.db());
        const int before = f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
        const QStringList db{QStringLiteral("--db"), f.databasePath()};
        // Changes only the export row, as the other jobs do not contain this name. The file then
        // lands in the test's folder and not in the directory the test was started from.
        job.replaceInStrings(QStringLiteral("upload.csv"), f.folder() + QStringLiteral("upload.csv"));

        // Held until the end of the test, so the command meets the lock for its whole run.
        DatabaseLock sorvi(f.databasePath());
        QVERIFY(sorvi.tryLock());
        Run held = sorviImport(db + job);
        if (writes) {
            QCOMPARE(held.exitCode, 1);
            QVERIFY2(held.err.contains(QStringLiteral("is open for changes in Sorvi or another import (")), qPrintable(held.err));
            QVERIFY(held.err.contains(QStringLiteral("Nothing changed.")));
            // Refused before any plan is printed, so a script cannot take the output for a
            // finished job.
            QVERIFY(held.out.isEmpty());
            // The lock is asked for before the backup, so a refused job adds no copy.
            QVERIFY(Backups::list(f.databasePath()).isEmpty());
        } else {
            // The dry run and the export only read, so a running Sorvi must not stop them.
            QVERIFY2(held.exitCode == 0, qPrintable(held.err));
        }
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before);
    }

    // The same file reached through a link is the same file: Sorvi's lock keeps it out too.
    void linkToALockedFileWaits()
    {
        TestAppFolder f;
        prepareEbirdDatabase(f.db());
        const int before = f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
        // The lock file is named after the database, with .lock added. Named after the link it
        // would be link.mdb.lock, a different file, and the two programs would not notice each
        // other; the link has to be followed first.
        const QString link = f.folder() + QStringLiteral("link.mdb");
        QVERIFY(QFile::link(f.databasePath(), link));

        DatabaseLock sorvi(f.databasePath());
        QVERIFY(sorvi.tryLock());
        const Run held = sorviImport({QStringLiteral("--db"), link, QStringLiteral("--ebird"), ebirdFixture()});
        QCOMPARE(held.exitCode, 1);
        QVERIFY2(held.err.contains(QStringLiteral("is open for changes in Sorvi or another import (")), qPrintable(held.err));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before);
    }
};

// Runs without a graphical application object, so the test needs no display.
QTEST_GUILESS_MAIN(TestEbirdCommand)
#include "tst_ebirdcommand.moc"

/*
 * Makes, lists, prunes and restores copies of a throwaway database through Backups and checks what
 * is left on disk. The usual course is to count the sightings, make a copy, change or delete rows
 * in the live database, and then open the copy read-only and compare its count. The rule for which
 * copies stay is tried on bare times first and then on real files. Failures are compared by error
 * number, and after them the tests look for leftovers and for harm to the earlier copy.
 */
#include "filesizelimit.h"
#include "testsupport.h"

#include "data/errors.h"
#include "data/statement.h"
#include "exchange/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <sqlite3.h>

namespace {

// The text names no time zone, so the result is local time, like the QDateTime values built from a
// date and a time in the retention rows. The two can therefore be compared directly.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Returns 0 if the action throws nothing, so an action that should have failed but went through
// does not match ErrBackup.
int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SorviError& e) {
        return e.number();
    }
    return 0;
}

// Opens the file on a connection of its own, so the count comes from the copy and not from the
// live database.
int sightingsIn(const QString& path)
{
    const auto db = Database::open(path, OpenMode::ReadOnly);
    Statement count(*db, QStringLiteral("SELECT count(*) FROM Sightings"));
    count.next();
    const int n = count.value(0).toInt();
    db->close();
    return n;
}

} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void retention_data();
    void retention();
    void copiesAreNamedListedAndPruned();
    void dailyAtMostOnceADay();
    void failedBackupKeepsThePreviousCopy();
    void fullDiskIsNamedAndLeavesNothing();
    void stoppedCopiesAreRemoved_data();
    void stoppedCopiesAreRemoved();
    void copyHoldsWhatTheWriteAheadLogHolds_data();
    void copyHoldsWhatTheWriteAheadLogHolds();
    void progressReachesTheEndOrStops();
    void restoreRoundTrip();
    void restoreRefusesAFileThatIsNotSorvis();
    void damagedFileIsReplacedAndKeptAside_data();
    void damagedFileIsReplacedAndKeptAside();
};

void TstBackup::retention_data()
{
    QTest::addColumn<QList<QDateTime>>("made");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<QDateTime>>("kept");

    QList<QDateTime> daily;   // one a day through December
    for (int day = 1; day <= 31; ++day)
        daily << QDateTime(QDate(2026, 12, day), QTime(9, 0));
    // The copies go in oldest first but are expected back newest first. daily[0] is 1 December, so
    // this list runs from the 4th down to the 1st.
    const QList<QDateTime> four = {daily[3], daily[2], daily[1], daily[0]};
    QTest::newRow("fewer than ten: all") << daily.mid(0, 4) << at("2026-12-05T10:00:00") << four;
    // Index 21 is 22 December, which leaves the ten days up to the 31st.
    QList<QDateTime> newest = daily.mid(21);
    std::reverse(newest.begin(), newest.end());
    QTest::newRow("a month of days: the newest ten") << daily << at("2026-12-31T10:00:00") << newest;

    // Monthly copies over two years and a half: the newest ten, and the newest of each
    // month back to the same month last year.
    QList<QDateTime> monthly;
    // Two copies a month, on the 1st and the 20th, from July 2024 (i = 0) to December 2026 (i =
    // 29): sixty in all.
    for (int i = 0; i < 30; ++i)
        monthly << QDateTime(QDate(2024, 7, 1).addMonths(i), QTime(8, 0)) << QDateTime(QDate(2024, 7, 20).addMonths(i), QTime(8, 0));
    QList<QDateTime> kept;
    // i = 29 is December 2026 and i = 18 is January 2026, and each of these twelve months keeps
    // its copy of the 20th. The newest ten are both copies of August to December (i = 25 to 29),
    // so only those months keep the 1st as well: 12 + 5 = 17 copies.
    for (int i = 29; i >= 18; --i) {
        kept << QDateTime(QDate(2024, 7, 20).addMonths(i), QTime(8, 0));
        if (i >= 25)
            kept << QDateTime(QDate(2024, 7, 1).addMonths(i), QTime(8, 0));
    }
    std::sort(kept.begin(), kept.end(), std::greater<>());
    QTest::newRow("monthly for a year") << monthly << at("2026-12-25T10:00:00") << kept;

    // Here the input is newest first, unlike the rows above, so the result may not depend on the
    // order given. Both added copies are more than a year old with ten newer ones before them, and
    // neither is expected back.
    QTest::newRow("older than a year, beyond ten: gone")
        << (QList<QDateTime>(newest) << at("2025-12-01T08:00:00") << at("2025-11-30T08:00:00"))
        << at("2026-12-31T10:00:00") << newest;
}

void TstBackup::retention()
{
    QFETCH(QList<QDateTime>, made);
    QFETCH(QDateTime, now);
    QFETCH(QList<QDateTime>, kept);
    // The rule gets its times and the present moment as arguments, so neither files nor the real
    // clock play a part.
    QCOMPARE(Backups::toKeep(made, now), kept);
}

void TstBackup::copiesAreNamedListedAndPruned()
{
    TestAppFolder app;
    const int sightings = app.count(QStringLiteral("SELECT count(*) FROM Sightings"));
    // A copy from last year beyond the rule, and a stranger's file that is no copy.
    QDir().mkpath(Backups::folder(app.databasePath()));
    const QString old = Backups::folder(app.databasePath()) + QStringLiteral("/Master-20200101-120000-daily.mdb");
    const QString stranger = Backups::folder(app.databasePath()) + QStringLiteral("/notes.txt");
    for (const QString& path : {old, stranger}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QString first = Backups::beforeChange(app.db(), QStringLiteral("Import!"));
    // The reason becomes part of the file name in lower case and without the exclamation mark:
    // "Import!" gives "import".
    QVERIFY2(QFileInfo(first).fileName().contains(QRegularExpression(QStringLiteral("^Master-\\d{8}-\\d{6}-import\\.mdb$"))),
             qPrintable(first));
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(app.databasePath()).absolutePath() + QStringLiteral("/backups"));
    QCOMPARE(sightingsIn(first), sightings);

    // With the first copy and the one dated 2020 this makes thirteen. Ten stay, all from this
    // loop, so the first copy and the one from 2020 must both be gone.
    for (int i = 0; i < 11; ++i)
        Backups::beforeChange(app.db(), QStringLiteral("upgrade"));
    const QList<Backups::Copy> copies = Backups::list(app.databasePath());
    QCOMPARE(copies.size(), 10);
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(!QFileInfo::exists(first));
    // Pruning may only delete files that are named like copies, so the user's own files in the
    // folder stay.
    QVERIFY(QFileInfo::exists(stranger));
    for (const Backups::Copy& copy : copies) {
        QCOMPARE(copy.reason, QStringLiteral("upgrade"));
        QCOMPARE(copy.sightings, sightings);
        QCOMPARE(copy.size, QFileInfo(app.databasePath()).size());
        // A minute of slack between the time read from the copy and the clock now.
        QVERIFY(qAbs(copy.made.secsTo(QDateTime::currentDateTime())) < 60);
    }
    // Newest first; names of one second stay apart.
    QVERIFY(copies.first().made >= copies.last().made);
    QVERIFY(copies[0].path != copies[1].path);
}

void TstBackup::dailyAtMostOnceADay()
{
    TestAppFolder app;
    const QDateTime monday = at("2026-12-21T08:00:00");
    // Names of the day that are no finished copy of this database are not its copy.
    const QString dir = Backups::folder(app.databasePath()) + u'/';
    QVERIFY(QDir().mkpath(dir));
    // One is a copy of another database and the other an unfinished copy. If either counted as the
    // copy of the 21st, the call below would make none.
    for (const char* name : {"Other-20261221-070000-daily.mdb", "Master-20261221-070000-daily.mdb.part"}) {
        QFile file(dir + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString made = Backups::daily(app.db(), monday);
    QVERIFY(QFileInfo::exists(made));
    QVERIFY(made.endsWith(QStringLiteral("Master-20261221-080000-daily.mdb")));
    // 18:00 on the same day: no copy is due, and the empty path says so.
    QCOMPARE(Backups::daily(app.db(), monday.addSecs(3600 * 10)), QString());
    QVERIFY(!Backups::daily(app.db(), monday.addDays(1)).isEmpty());
    QCOMPARE(Backups::list(app.databasePath()).size(), 2);
}

void TstBackup::failedBackupKeepsThePreviousCopy()
{
    TestAppFolder app;
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("mine.mdb"));
    Backups::backUpTo(app.db(), target);
    const int before = sightingsIn(target);
    const QByteArray good = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // From here on a new copy would differ from the old one, so a target that was overwritten
    // would show in the bytes and in the count.
    app.exec(QStringLiteral("DELETE FROM Sightings"));

    // Something in the way of the temporary file: the copy cannot be written.
    QVERIFY(QDir().mkpath(target + QStringLiteral(".part/busy")));
    QCOMPARE(errorOf([&] { Backups::backUpTo(app.db(), target); }), int(ErrBackup));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), good);
    QCOMPARE(sightingsIn(target), before);

    // Nor is the database itself a backup target.
    QCOMPARE(errorOf([&] { Backups::backUpTo(app.db(), app.databasePath()); }), int(ErrBackup));
    // The sightings were deleted above, so a count of them would prove nothing. That the table is
    // still there shows the database was not overwritten.
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Sightings'")), 1);
}

// A disk that fills halfway through (a file-size limit stands in for it): the message says
// so, and neither the copy nor its temporary file is left.
void TstBackup::fullDiskIsNamedAndLeavesNothing()
{
    TestAppFolder app;
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("mine.mdb"));
    // The database must be larger than the limit, or the copy would fit and nothing would fail.
    QVERIFY(QFileInfo(app.databasePath()).size() > 16384);
    QString message;
    {
        // The limit lives only inside these braces, so the checks after them run without it. If
        // nothing is thrown, the message stays empty and the comparison fails.
        const FileSizeLimit fullDisk(16384);
        QVERIFY(fullDisk.isSet());
        try {
            Backups::backUpTo(app.db(), target);
        } catch (const SorviError& e) {
            message = e.message();
        }
    }
    // EFBIG is the system's error for a file grown past its size limit; a disk that is really full
    // reports another one.
    QCOMPARE(message, QStringLiteral(" 20700 - The backup to '%1' failed: %2.").arg(QDir::toNativeSeparators(target),
                                                                                   QString::fromLocal8Bit(strerror(EFBIG))));
    // Hidden files are listed too, so a leftover with a leading dot would not go unnoticed.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TstBackup::stoppedCopiesAreRemoved_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("next backup") << false;
    QTest::newRow("next start, no copy due") << true;
}

// What a copy killed halfway leaves, beside a copy being written now, a good copy and
// another database's leftover in the same folder.
void TstBackup::stoppedCopiesAreRemoved()
{
    QFETCH(bool, atStart);
    TestAppFolder app;
    // Today's copy is made first, so the daily call further down finds none due. It must clear the
    // leftovers all the same.
    const QString good = Backups::daily(app.db());
    const QByteArray goodBytes = [&] { QFile f(good); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QString dir = Backups::folder(app.databasePath()) + QLatin1Char('/');
    const QString stopped = dir + QStringLiteral("Master-20261220-080000-daily.mdb.part");
    const QString stoppedJournal = dir + QStringLiteral("Master-20261220-090000-2-import.mdb.part-journal");
    const QString running = dir + QStringLiteral("Master-20261221-080000-import.mdb.part");
    const QString otherDatabase = dir + QStringLiteral("Other-20261220-080000-daily.mdb.part");
    // Only age tells a stopped copy from a running one: three of the files are set back an hour,
    // and the running one keeps its fresh time.
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& path : {stopped, stoppedJournal, running, otherDatabase}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a copy");
        // The bytes must be written out before the time is set; a write left for the closing of
        // the file would make it new again.
        file.flush();
        if (path != running)
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    if (atStart)
        QCOMPARE(Backups::daily(app.db()), QString());
    else
        QVERIFY(QFileInfo::exists(Backups::beforeChange(app.db(), QStringLiteral("import"))));
    QVERIFY(!QFileInfo::exists(stopped));
    QVERIFY(!QFileInfo::exists(stoppedJournal));
    // Another process may still be writing this one, so it must stay.
    QVERIFY(QFileInfo::exists(running));
    QVERIFY(QFileInfo::exists(otherDatabase));
    QFile kept(good);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), goodBytes);
    // The daily call adds nothing to the one good copy; the backup before a change adds a second.
    QCOMPARE(Backups::list(app.databasePath()).size(), atStart ? 1 : 2);
}

void TstBackup::copyHoldsWhatTheWriteAheadLogHolds_data()
{
    QTest::addColumn<bool>("daily");
    QTest::newRow("a copy to a chosen file") << false;
    QTest::newRow("today's copy, on a connection of its own") << true;
}

void TstBackup::copyHoldsWhatTheWriteAheadLogHolds()
{
    QFETCH(bool, daily);
    TestAppFolder app;
    const int sightings = app.count(QStringLiteral("SELECT count(*) FROM Sightings"));
    // Committed rows that are still only in the log, not in the file.
    QCOMPARE(sqlite3_exec(app.db().handle(), "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;", nullptr, nullptr, nullptr),
             SQLITE_OK);
    app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date) VALUES (1, '2026-12-21')"));
    QTemporaryDir out;
    QString target = out.filePath(QStringLiteral("mine.mdb"));
    if (daily)
        target = Backups::daily(app.db());
    else
        Backups::backUpTo(app.db(), target);
    QCOMPARE(sightingsIn(target), sightings + 1);
}

void TstBackup::progressReachesTheEndOrStops()
{
    TestAppFolder app;
    const int sightings = app.count(QStringLiteral("SELECT count(*) FROM Sightings"));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("mine.mdb"));
    QList<qint64> done;
    qint64 size = 0;
    // The callback gets the bytes done and the total, and its answer decides whether the copy goes
    // on: true here, false in the second half of the test.
    Backups::backUpTo(app.db(), target, [&](qint64 bytes, qint64 total) {
        done << bytes;
        size = total;
        return true;
    });
    QVERIFY(!done.isEmpty());
    QCOMPARE(size, QFileInfo(app.databasePath()).size());
    // The last report must reach the total, or a progress bar would stop short of its end.
    QCOMPARE(done.last(), size);
    QCOMPARE(sightingsIn(target), sightings);

    app.exec(QStringLiteral("DELETE FROM Sightings"));
    QCOMPARE(errorOf([&] { Backups::backUpTo(app.db(), target, [](qint64, qint64) { return false; }); }), int(ErrBackup));
    // The live database has no sightings now, so the old count shows that the stopped copy did not
    // replace the finished one.
    QCOMPARE(sightingsIn(target), sightings);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.mdb")});
}

void TstBackup::restoreRoundTrip()
{
    TestAppFolder app;
    const int sightings = app.count(QStringLiteral("SELECT count(*) FROM Sightings"));
    QVERIFY(sightings > 0);
    const QString copy = Backups::beforeChange(app.db(), QStringLiteral("test"));
    app.exec(QStringLiteral("DELETE FROM Sightings"));
    // The chosen copy is the oldest that is kept: the copy made before the restore must
    // not push it out before it is read.
    for (int i = 0; i < 9; ++i)
        Backups::beforeChange(app.db(), QStringLiteral("import"));
    // Nine copies after the chosen one make ten, the number kept. The copy that restore makes
    // first is the eleventh and pushes the oldest out, which is the very file to be restored.
    QCOMPARE(Backups::list(app.databasePath()).last().path, copy);
    // A change in a second table, made after the chosen copy, shows whether the whole database
    // goes back and not only the sightings.
    app.exec(QStringLiteral("UPDATE RegionData SET Name = 'Changed' WHERE Bird_ID = (SELECT MIN(Bird_ID) FROM RegionData)"));

    const QString safety = Backups::restore(app.db(), copy);
    // Read through the connection that was open before the restore, which must see the restored
    // rows at once.
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM Sightings")), sightings);
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM RegionData WHERE Name = 'Changed'")), 0);
    // What the file held before the restore is a copy of its own.
    QVERIFY(safety.endsWith(QStringLiteral("-restore.mdb")));
    // The sightings were deleted before the restore, so the safety copy must hold none.
    QCOMPARE(sightingsIn(safety), 0);
    QCOMPARE(Backups::list(app.databasePath()).size(), 10);
    QCOMPARE(Backups::list(app.databasePath()).first().path, safety);
}

void TstBackup::restoreRefusesAFileThatIsNotSorvis()
{
    TestAppFolder app;
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.db"));
    sqlite3* raw = nullptr;
    // A sound SQLite database without Sorvi's tables, so it must be refused for what it holds and
    // not because it cannot be read.
    sqlite3_open(other.toUtf8().constData(), &raw);
    sqlite3_exec(raw, "CREATE TABLE Notes (x); INSERT INTO Notes VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const int sightings = app.count(QStringLiteral("SELECT count(*) FROM Sightings"));

    QCOMPARE(errorOf([&] { Backups::restore(app.db(), other); }), int(ErrBackup));
    QCOMPARE(app.count(QStringLiteral("SELECT count(*) FROM Sightings")), sightings);
    // The refusal comes before the safety copy, so a wrong choice leaves no copy behind and pushes
    // no good one out.
    QVERIFY(Backups::list(app.databasePath()).isEmpty());
}

void TstBackup::damagedFileIsReplacedAndKeptAside_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the file") << false;
    // Kept in a synced folder, say: the records go into the file the link names, and the
    // link stays.
    QTest::newRow("through a link") << true;
}

void TstBackup::damagedFileIsReplacedAndKeptAside()
{
    QFETCH(bool, throughLink);
    TestAppFolder app;
    const int sightings = app.count(QStringLiteral("SELECT count(*) FROM Sightings"));
    const QString copy = Backups::beforeChange(app.db(), QStringLiteral("daily"));
    const QString real = app.databasePath();
    // The connection has to let go of the file before its content is replaced underneath it.
    app.db().close();
    {
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // These bytes have no SQLite header, so the file can no longer be opened as a database.
        file.write(QByteArray(4096, 'x'));
    }
    QString path = real;
    if (throughLink) {
        path = QFileInfo(real).absolutePath() + QStringLiteral("/Linked.mdb");
        QVERIFY(QFile::link(real, path));
    }

    // Works on two paths and not on a connection, since a damaged file cannot give one.
    const QString kept = Backups::restoreFile(copy, path);
    QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
    // The damaged file is set aside under the name of the real file, even when the restore went
    // through the link.
    QVERIFY(kept.startsWith(real + QStringLiteral(".damaged-")));
    QFile damaged(kept);
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    QCOMPARE(damaged.readAll(), QByteArray(4096, 'x'));
    QCOMPARE(sightingsIn(real), sightings);
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"

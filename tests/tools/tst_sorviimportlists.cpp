// sorvi-import's old-database and bird-list jobs, run as the built program: the plan
// printed, --dry-run writing nothing, a backup before a write, bad input changing nothing,
// and the exit statuses --help lists.
#include "testsupport.h"

#include "data/statement.h"
#include "exchange/backup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString mdb(const char* name)
{
    return qEnvironmentVariable("SORVI_FIXTURES_DIR") + QStringLiteral("/mdb/") + QString::fromLatin1(name);
}

} // namespace

// Each test starts the tool as a child process and judges it by exit status, output and the files
// it leaves. The programs and the input files are found through SORVI_ environment variables,
// which must be set before the run.
class TestSorviImport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_db;
    QString m_out;
    QString m_err;

    // Returns -1 when the tool cannot start, crashes or takes longer than two minutes, so such a
    // run matches none of the statuses 0, 1 and 2 expected below. m_out and m_err are replaced
    // only when the process has finished.
    int run(const QStringList& args)
    {
        QProcess p;
        p.start(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-import"), args);
        if (!p.waitForFinished(120000))
            return -1;
        m_out = QString::fromLocal8Bit(p.readAllStandardOutput());
        m_err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    // Runs before every test function and every data row. m_dir is shared by them all, so the
    // backups of the previous run must go too, or the checks on the number of copies would count
    // them.
    void init()
    {
        m_db = m_dir.filePath(QStringLiteral("Master.mdb"));
        QFile::remove(m_db);
        QDir(Backups::folder(m_db)).removeRecursively();
        buildTestDatabase(m_db, TestAppFolder::Data::Fixture);
    }

    void helpListsTheJobsAndExitStatuses()
    {
        QCOMPARE(run({"--help"}), 0);
        for (const char* option : {"--access <OLD.mdb>", "--password <P>", "--replace", "--taxonomy <AVILIST.csv>"})
            QVERIFY2(m_out.contains(QString::fromLatin1(option)), option);
        QVERIFY(m_out.contains(QStringLiteral("Exit status: 0 done")));
        // Asking for two jobs at once is a usage error, status 2 like an unknown option, while a
        // job refused because of its input gives 1.
        QCOMPARE(run({"--db", m_db, "--access", mdb("jackcess_testV1997.mdb"), "--taxonomy", "x.csv"}), 2);
        QCOMPARE(run({"--bogus"}), 2);
        QVERIFY2(m_err.startsWith(QStringLiteral("sorvi-import: Unknown option 'bogus'.")), qPrintable(m_err));
    }

    void badAccessFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::newRow("without the tables") << mdb("jackcess_testV1997.mdb")
                                            << "Tables missing: RegionData, Sightings, Sites, States, Counties, Countries";
        QTest::newRow("password, none given") << mdb("mdbreader_password_V2000_with-password.mdb") << "password";
        // The data function runs before init() sets m_db for the row, so the empty name tells the
        // test to pass the database itself: an SQLite file, whatever its .mdb ending says.
        QTest::newRow("not an Access file") << QString() << "is not a Microsoft Access database";
    }
    void badAccessFilesChangeNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, says);
        const QByteArray before = fileBytes(m_db);
        QCOMPARE(run({"--db", m_db, "--access", file.isEmpty() ? m_db : file}), 1);
        const QString said = m_out + m_err;
        QVERIFY2(said.contains(says), qPrintable(said));
        QCOMPARE(fileBytes(m_db), before);
        QVERIFY(Backups::list(m_db).isEmpty());
    }

    void taxonomyDryRunThenUpdate()
    {
        const QString list = qEnvironmentVariable("SORVI_STARTER_DIR") + QStringLiteral("/avilist-v2025.csv");
        QByteArray before = fileBytes(m_db);
        // The dry run comes first, on the same file as the real one, so the bytes can be compared
        // before anything is meant to change.
        QCOMPARE(run({"--db", m_db, "--taxonomy", list, "--dry-run"}), 0);
        QVERIFY2(m_out.contains(QStringLiteral("Birds matched: ")), qPrintable(m_out + m_err));
        QVERIFY(m_out.contains(QStringLiteral("New species: ")));
        QVERIFY(m_out.endsWith(QStringLiteral("Dry run: nothing written.\n")));
        QCOMPARE(fileBytes(m_db), before);

        QCOMPARE(run({"--db", m_db, "--taxonomy", list}), 0);
        QVERIFY2(m_out.contains(QStringLiteral("Bird list updated from")), qPrintable(m_out + m_err));
        const QList<Backups::Copy> copies = Backups::list(m_db);
        // Exactly one copy shows that the real run made a backup and also that the dry run before
        // it made none.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].reason, QStringLiteral("birdlist"));
        QVERIFY(m_out.contains(copies[0].path));
        const auto db = Database::open(m_db, OpenMode::ReadOnly);
        Statement birds(*db, QStringLiteral("SELECT COUNT(*) FROM RegionData"));
        QVERIFY(birds.next());
        QVERIFY(birds.value(0).toInt() > 10000);   // the list's new species were added
        db->close();

        // The database stands in as a file that is no bird list, to check that bad input gives
        // status 1 and a message on the error stream.
        QCOMPARE(run({"--db", m_db, "--taxonomy", m_db}), 1);
        QVERIFY(!m_err.isEmpty());
    }
};

QTEST_MAIN(TestSorviImport)
#include "tst_sorviimportlists.moc"

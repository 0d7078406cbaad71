// Where the files are: portable or installed mode, the look-up order of templates and
// help, --db, and the user's database made from the starter database.
#include "testsupport.h"

#include "data/apppaths.h"
#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the folders above the file as needed. A failed or short write ends the whole run, since
// the tests would otherwise judge paths whose files are not there.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT
private:
    // One temporary folder serves the whole test object and holds every path that at() builds.
    QTemporaryDir m_root;
    QString at(const QString& relative) const { return m_root.filePath(relative); }

private slots:
    // Qt Test calls this before each test and each data row, so files from one row cannot decide
    // the mode or look-up of the next.
    void init()
    {
        // This removes the root folder itself as well, which is why it is made again straight
        // after.
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(m_root.path());
        // Keeps installed mode out of the real home folder: the per-user data path is taken from
        // this variable, so the expected paths below start with home/.local/share.
        qputenv("XDG_DATA_HOME", at(QStringLiteral("home/.local/share")).toUtf8());
    }

    // Portable mode needs both things at once: a file called Master.mdb in the program folder, and
    // the right to write to it.
    void modeOfProgramFolder_data()
    {
        QTest::addColumn<QString>("database");   // what the program folder holds
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("portable");
        QTest::newRow("writable Master.mdb") << QStringLiteral("Master.mdb") << true << true;
        QTest::newRow("read-only Master.mdb") << QStringLiteral("Master.mdb") << false << false;
        QTest::newRow("no database") << QString() << true << false;
        QTest::newRow("another file name") << QStringLiteral("Other.mdb") << true << false;
    }
    void modeOfProgramFolder()
    {
        QFETCH(QString, database);
        QFETCH(bool, writable);
        QFETCH(bool, portable);
        const QString program = at(QStringLiteral("prefix/bin"));
        QDir().mkpath(program);
        if (!database.isEmpty()) {
            writeFile(program + u'/' + database, "x");
            if (!writable) {
                QFile::setPermissions(program + u'/' + database, QFile::ReadOwner);
                // Permission bits do not stop a user such as root, for whom the read-only case
                // cannot be set up.
                if (QFileInfo(program + u'/' + database).isWritable())
                    QSKIP("running as a user who can write read-only files");
            }
        }
        // The database is in place by now, because the mode depends on what the program folder
        // holds.
        const AppPaths paths = AppPaths::forProgram(program);
        QCOMPARE(paths.isPortable(), portable);
        if (portable) {
            QCOMPARE(paths.dataFolder(), program + u'/');
            QCOMPARE(paths.databaseFile(), program + QStringLiteral("/Master.mdb"));
            QVERIFY(paths.starterDatabaseFile().isEmpty());
            // The build's program folder holds a starter database beside the programs.
            writeFile(program + QStringLiteral("/Starter.mdb"), "x");
            // The same object gave an empty path a moment ago, so portable mode looks for the
            // starter file on each call instead of remembering the answer.
            QCOMPARE(paths.starterDatabaseFile(), program + QStringLiteral("/Starter.mdb"));
        } else {
            // The user's folder, and the share folder installed beside the program.
            QCOMPARE(paths.dataFolder(), at(QStringLiteral("home/.local/share/Sorvi/")));
            QCOMPARE(paths.databaseFile(), at(QStringLiteral("home/.local/share/Sorvi/Master.mdb")));
            // The share folder is found relative to the program: from prefix/bin up one level and
            // down to share/sorvi.
            QCOMPARE(paths.shareFolder(), at(QStringLiteral("prefix/share/sorvi/")));
            // No such file was written, yet its path is returned; installed mode names the starter
            // database whether or not it exists.
            QCOMPARE(paths.starterDatabaseFile(), at(QStringLiteral("prefix/share/sorvi/Starter.mdb")));
        }
    }

    // The data folder comes first, then the share folder. If neither has the file, the path in the
    // data folder is returned, so the caller always gets a name.
    void lookupOrder_data()
    {
        QTest::addColumn<bool>("inData");
        QTest::addColumn<bool>("inShare");
        QTest::addColumn<QString>("found");
        QTest::newRow("only installed") << false << true << QStringLiteral("share/");
        QTest::newRow("edited copy wins") << true << true << QStringLiteral("data/");
        QTest::newRow("only the user's") << true << false << QStringLiteral("data/");
        QTest::newRow("nowhere: the user's folder is named") << false << false << QStringLiteral("data/");
    }
    void lookupOrder()
    {
        QFETCH(bool, inData);
        QFETCH(bool, inShare);
        QFETCH(QString, found);
        const AppPaths paths = AppPaths::installed(at(QStringLiteral("data")), at(QStringLiteral("share")));
        if (inData)
            writeFile(at(QStringLiteral("data/World.rpt")), "{}");
        if (inShare)
            writeFile(at(QStringLiteral("share/World.rpt")), "{}");
        QCOMPARE(paths.findFile(QStringLiteral("World.rpt")), at(found + QStringLiteral("World.rpt")));

        // Portable mode looks in its one folder only.
        const AppPaths portable = AppPaths::portable(at(QStringLiteral("share")));
        // The file does not exist here either; the one folder's path is still returned.
        QCOMPARE(portable.findFile(QStringLiteral("Sorvi.hlp")), at(QStringLiteral("share/Sorvi.hlp")));
    }

    void otherDatabaseForThisRun()
    {
        AppPaths paths = AppPaths::installed(at(QStringLiteral("data")), at(QStringLiteral("share")));
        QVERIFY(paths.usesOwnDatabase());
        const QString before = QDir::currentPath();
        // A relative name is resolved against the current folder at the time of the call.
        // Switching back before the path is read shows that it was stored as an absolute one.
        QDir::setCurrent(m_root.path());
        paths.setDatabaseFile(QStringLiteral("trip/Birds.sqlite"));
        QDir::setCurrent(before);
        QCOMPARE(paths.databaseFile(), at(QStringLiteral("trip/Birds.sqlite")));
        QVERIFY(!paths.usesOwnDatabase());
        // Templates and help are still looked up as before.
        QCOMPARE(paths.findFile(QStringLiteral("check.rpt")), at(QStringLiteral("data/check.rpt")));
        // An empty name drops the override and brings back the database in the data folder.
        paths.setDatabaseFile(QString());
        QCOMPARE(paths.databaseFile(), at(QStringLiteral("data/Master.mdb")));
    }

    void userDatabaseFromStarter()
    {
        const AppPaths paths = AppPaths::installed(at(QStringLiteral("home/Sorvi")), at(QStringLiteral("share")));
        QDir().mkpath(paths.shareFolder());
        buildTestDatabase(paths.starterDatabaseFile(), TestAppFolder::Data::Fixture);
        // The starter file is made read-only, as an installed one may be. A plain file copy would
        // carry these permissions over, so the user's copy has to be made writable separately.
        QFile::setPermissions(paths.starterDatabaseFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(createUserDatabase(paths));
        QCOMPARE(readFile(paths.databaseFile()), readFile(paths.starterDatabaseFile()));
        QVERIFY(QFileInfo(paths.databaseFile()).isWritable());
        // Nothing but the database may remain, so any temporary file used while copying must be
        // gone.
        QCOMPARE(QDir(paths.dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Master.mdb")});

        // A second start keeps the user's records.
        writeFile(paths.databaseFile(), "the user's records");
        // False means that nothing was created. The existing file has content unlike the
        // starter's, so overwriting it would show in the next check.
        QVERIFY(!createUserDatabase(paths));
        QCOMPARE(readFile(paths.databaseFile()), QByteArray("the user's records"));
    }

    // Two cases create nothing: portable mode, and a run with another database chosen. For the
    // second the starter file is there to be copied, so its absence cannot be the reason.
    void nothingToCreate()
    {
        const QString starter = at(QStringLiteral("share/Starter.mdb"));
        writeFile(starter, "starter");
        QVERIFY(!createUserDatabase(AppPaths::portable(at(QStringLiteral("portable")))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("portable/Master.mdb"))));

        AppPaths other = AppPaths::installed(at(QStringLiteral("data")), at(QStringLiteral("share")));
        other.setDatabaseFile(at(QStringLiteral("elsewhere.mdb")));
        QVERIFY(!createUserDatabase(other));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("elsewhere.mdb"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("data/Master.mdb"))));
    }

    void missingStarterLeavesNothing()
    {
        const AppPaths paths = AppPaths::installed(at(QStringLiteral("data")), at(QStringLiteral("share")));
        try {
            createUserDatabase(paths);
            QFAIL("no error without a starter database");
        } catch (const SorviError& e) {
            QCOMPARE(e.number(), int(ErrFileNotFound));
            // The message has to name the missing file, not just carry the error number.
            QVERIFY(e.text().contains(paths.starterDatabaseFile()));
        }
        // A failed attempt must not leave an empty database, which the next start would take for
        // the user's own.
        QVERIFY(!QFileInfo::exists(paths.databaseFile()));
    }

    void unwritableDataFolder()
    {
        // The data folder lies inside the locked one and does not exist yet, so creating it is the
        // step that fails.
        const AppPaths paths = AppPaths::installed(at(QStringLiteral("locked/Sorvi")), at(QStringLiteral("share")));
        writeFile(paths.starterDatabaseFile(), "starter");
        QDir().mkpath(at(QStringLiteral("locked")));
        // The execute bit stays, so the folder can still be entered and looked into while nothing
        // can be created in it.
        QFile::setPermissions(at(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(at(QStringLiteral("locked"))).isWritable())
            QSKIP("the folder stays writable for this user (root)");
        QVERIFY_THROWS_EXCEPTION(SorviError, createUserDatabase(paths));
        // Write access is given back so that the folder can be deleted during clean-up.
        QFile::setPermissions(at(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!QFileInfo::exists(paths.dataFolder()));
    }
};

// Only files and paths are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"

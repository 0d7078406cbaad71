// The installed program: cmake --install into a temporary prefix, then the installed
// sorvi and sorvi-report run with a fresh HOME. They find their templates and help in
// the share folder and make the user's database from the starter database.
#include "data/database.h"
#include "data/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one run of an installed program left. A status of -1 stands for a program that did not end
// normally, so it cannot be taken for an exit code of 0.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

} // namespace

// QTest runs the slots in the order they are declared, and the tests rely on it. The first start
// needs an empty home, the middle ones use the database it made, and the last ones delete
// installed modules for good.
class TstInstall : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_root;
    QString prefix() const { return m_root.filePath(QStringLiteral("prefix")); }
    QString share() const { return prefix() + QStringLiteral("/share/sorvi/"); }
    // Must agree with the XDG_DATA_HOME that run() and windowsStart() set, since it is where the
    // program is expected to put its files.
    QString data() const { return m_root.filePath(QStringLiteral("home/.local/share/Sorvi/")); }

    // Starts a program from the installed bin folder and waits for it to end, up to 60 seconds;
    // after that qFatal stops the whole test program. HOME and XDG_DATA_HOME are both replaced,
    // which keeps the runs away from the real user's records.
    Result run(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("home/.local/share")));
        p.setProcessEnvironment(env);
        // Started from the temporary folder, so a file found through a relative path cannot come
        // from the source or build folder.
        p.setWorkingDirectory(m_root.path());
        p.start(prefix() + QStringLiteral("/bin/") + program, args);
        if (!p.waitForFinished(60000))
            qFatal("%s did not finish", qPrintable(program));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Picks the output lines that begin with a label and returns what follows it: with "Help: ",
    // the line "Help: /a/Sorvi.hlp" gives "/a/Sorvi.hlp". No match gives an empty list, which the
    // missing module test relies on.
    QStringList lines(const Result& r, const QString& start) const
    {
        QStringList found;
        for (const QString& line : r.out.split(u'\n'))
            if (line.startsWith(start))
                found << line.mid(start.size());
        return found;
    }

private slots:
    void initTestCase()
    {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(SORVI_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(SORVI_BUILD_DIR), QStringLiteral("--prefix"), prefix()});
        QVERIFY(install.waitForFinished(120000));
        // Output and errors were merged, so a failed install shows its whole log here.
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void installedFiles_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"bin/sorvi", "bin/sorvi-report", "bin/sorvi-import", "share/sorvi/Sorvi.hlp", "share/sorvi/Starter.mdb",
                              "share/sorvi/World.rpt", "share/sorvi/sighting.rpt", "share/sorvi/check.rpt",
                              "share/applications/sorvi.desktop", "share/icons/hicolor/scalable/apps/sorvi.svg",
                              "share/metainfo/sorvi.metainfo.xml", "share/doc/sorvi/copyright",
                              "share/doc/sorvi/changelog.gz", "share/doc/sorvi/SOURCES.md"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void installedFiles()
    {
        QFETCH(QString, file);
        QVERIFY2(QFileInfo(prefix() + u'/' + file).isFile(), qPrintable(file));
    }

    // Run first: the home folder is still empty.
    void firstStartMakesTheDataFolder()
    {
        // Guards the order of the tests: were the folder there already, the run below would not be
        // a first start.
        QVERIFY(!QFileInfo::exists(data()));
        const Result r = run(QStringLiteral("sorvi"), {QStringLiteral("--check")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("installed")));
        // The first start says where the records are and where their backups go.
        QVERIFY2(r.out.contains(QStringLiteral("keeps your records in %1Master.mdb").arg(data())), qPrintable(r.out));
        QVERIFY2(r.out.contains(data() + QStringLiteral("backups")), qPrintable(r.out));
        QCOMPARE(lines(r, QStringLiteral("Database: ")), QStringList{data() + QStringLiteral("Master.mdb")});
        QCOMPARE(lines(r, QStringLiteral("Help: ")), QStringList{share() + QStringLiteral("Sorvi.hlp")});
        const QStringList templates = lines(r, QStringLiteral("Template: "));
        QVERIFY(templates.contains(share() + QStringLiteral("World.rpt")));
        // As many templates are reported as the share folder holds, so a template added to the
        // install but not found by the program fails here.
        QCOMPARE(templates.size(), QDir(share()).entryList({QStringLiteral("*.rpt")}).size());
        // Printing is loaded on first use, from the installed library folder.
        const QStringList printing = lines(r, QStringLiteral("Printing: "));
        QCOMPARE(printing.size(), 1);
        QVERIFY2(printing[0].startsWith(prefix() + u'/') && QFileInfo(printing[0]).isFile(), qPrintable(printing[0]));

        // The user's own copy of the starter birds.
        const auto db = Database::open(data() + QStringLiteral("Master.mdb"));
        Statement birds(*db, QStringLiteral("SELECT count(*) FROM RegionData"));
        QVERIFY(birds.next());
        // An empty database with the right tables would pass the checks above; more than 1000
        // birds shows that the starter's contents came along.
        QVERIFY(birds.value(0).toInt() > 1000);
        db->close();

        // The second start finds it and makes nothing new.
        const Result again = run(QStringLiteral("sorvi"), {QStringLiteral("--check")});
        QCOMPARE(again.status, 0);
        QVERIFY(!again.out.contains(QStringLiteral("keeps your records")));
    }

    void editedTemplateWins()
    {
        // A template of the same name in the user's folder must replace the installed one in the
        // list, not stand beside it.
        QVERIFY(QFile::copy(share() + QStringLiteral("World.rpt"), data() + QStringLiteral("World.rpt")));
        const Result r = run(QStringLiteral("sorvi"), {QStringLiteral("--check")});
        QCOMPARE(r.status, 0);
        const QStringList templates = lines(r, QStringLiteral("Template: "));
        QVERIFY(templates.contains(data() + QStringLiteral("World.rpt")));
        QVERIFY(!templates.contains(share() + QStringLiteral("World.rpt")));
        // Taken away again so that the report test below runs on the installed template.
        QVERIFY(QFile::remove(data() + QStringLiteral("World.rpt")));
    }

    void reportCommandFindsTheUserDatabase()
    {
        const QString csv = m_root.filePath(QStringLiteral("world.csv"));
        // No database is named, so the command has to find the one the first start made under the
        // test's HOME.
        const Result r = run(QStringLiteral("sorvi-report"), {QStringLiteral("World.rpt"), QStringLiteral("--csv"), csv});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The three bytes at the start are the UTF-8 byte order mark, which must come before the
        // first column heading.
        QVERIFY(file.readLine().startsWith("\xEF\xBB\xBFNo.,Bird,Scientific Name,Date"));
    }

    // The window program itself starts on the installed files and keeps running.
    void windowsStart()
    {
        QProcess p;
        // The environment is set up again here because run() waits for the program to end, and
        // this one is meant to stay open.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("home/.local/share")));
        // Qt's offscreen platform draws without a display, so the test also runs where there is no
        // screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(prefix() + QStringLiteral("/bin/sorvi"), QStringList());
        QVERIFY(p.waitForStarted());
        // Here a timeout is the success: waitForFinished returns false if the program is still
        // running after 4 seconds. If it ended sooner, its error output is shown.
        QVERIFY2(!p.waitForFinished(4000), p.readAllStandardError().constData());
        p.terminate();
        // After the request to terminate it must be gone within 10 seconds; how it ended is not
        // checked.
        QVERIFY(p.waitForFinished(10000));
    }

    void badDatabaseOption()
    {
        // Nothing creates none.mdb, so the check has to fail with the error number on its error
        // output instead of falling back to the user's database.
        const Result r = run(QStringLiteral("sorvi"), {QStringLiteral("--check"), QStringLiteral("--db"), m_root.filePath(QStringLiteral("none.mdb"))});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains(QStringLiteral("3024")));
    }

    // Run last: they take the modules away. The check names what is missing.
    void missingModuleIsNamed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("print") << "Printing: " << "20600 - Printing is not available";
        QTest::newRow("statistics") << "Statistics: " << "3024 - The statistics window is not available";
    }
    void missingModuleIsNamed()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        // The exit status is ignored on purpose: in the second row the printing module is already
        // gone, so this check fails too but still has to print the line for the module asked
        // about.
        const QStringList module = lines(run(QStringLiteral("sorvi"), {QStringLiteral("--check")}), line);
        QCOMPARE(module.size(), 1);
        // Both paths are resolved through links first. This makes sure that the file removed next
        // lies inside the temporary prefix and not in the build folder.
        QVERIFY(QFileInfo(module[0]).canonicalFilePath().startsWith(QFileInfo(prefix()).canonicalFilePath()));
        QVERIFY(QFile::remove(module[0]));
        const Result r = run(QStringLiteral("sorvi"), {QStringLiteral("--check")});
        QCOMPARE(r.status, 1);
        // The missing module must lose its line in the normal output as well as gain an error, so
        // a check that still printed a path would fail.
        QVERIFY(lines(r, line).isEmpty());
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstInstall)
#include "tst_install.moc"

// sorvi's command line needs no display for what it prints: the usage after a fault,
// --help and --version. The program runs with no display and no usable platform.
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Runs the built program as a child process and judges it from outside, by exit status, output
// streams and the lock file beside the database. Each environment starts from withoutDisplay(), so
// the display and platform of the session running the tests don't decide the outcome. The output
// test goes through run(), which waits for the end; the others hold the QProcess themselves
// because they need a database, a program that is still running, or a signal. Those build a new
// database in a temporary folder for each row, while one home folder serves all rows.
struct Result {
    int status = -1;   // -1: the program crashed (Qt's platform abort)
    QString out;
    QString err;
};

// An empty platform leaves QT_QPA_PLATFORM unset, so Qt chooses for itself. The variable is
// removed first because test runs often set it to offscreen, which would let windows start where
// these tests want them to fail.
QProcessEnvironment withoutDisplay(const QString& platform, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Both variables are needed: XDG_DATA_HOME wins over HOME where it is set, so one inherited
    // from the session would still lead to the user's real data.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    return env;
}

// SORVI_BIN_DIR must be set by whoever starts the test; without it the path becomes /sorvi.
QString program() { return qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi"); }

}  // namespace

class TstAppCommandLine : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    Result run(const QStringList& args, const QString& platform)
    {
        QProcess p;
        p.setProcessEnvironment(withoutDisplay(platform, m_home.path()));
        p.start(program(), args);
        // This is also false when the program could not be started, so a wrong path ends here too.
        // qFatal is used because QVERIFY returns without a value and cannot stand in a function
        // that returns a Result.
        if (!p.waitForFinished(30000))
            qFatal("sorvi %s did not finish", qPrintable(args.join(u' ')));
        // An exit code means something only after a normal exit. A crash becomes -1, which no
        // expected status in the table equals.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }

private slots:
    void printsWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform");   // empty: QT_QPA_PLATFORM unset
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");        // expected in stdout; empty: stdout stays empty
        QTest::addColumn<QString>("err");        // expected in stderr; empty: stderr stays empty
        const QString usage = QStringLiteral("Usage: ");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << QString() << 2 << QString()
                                        << QStringLiteral("sorvi: Unknown option 'bogus'.");
        // xcb cannot start without DISPLAY, so the message can appear only if the fault is found
        // before Qt starts its platform.
        QTest::newRow("unknown option, platform that cannot start")
            << QStringList{QStringLiteral("--bogus")} << QStringLiteral("xcb") << 2 << QString()
            << QStringLiteral("sorvi: Unknown option 'bogus'.");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("Master.mdb")} << QString() << 2 << QString()
                                        << QStringLiteral("sorvi: unexpected argument Master.mdb");
        QTest::newRow("--db without its file") << QStringList{QStringLiteral("--db")} << QStringLiteral("xcb") << 2
                                               << QString() << QStringLiteral("sorvi: Missing value after '--db'.");
        // The value xcb after -platform must not count as a stray argument: the fault named has to
        // be --bogus.
        QTest::newRow("fault beside Qt's own option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--bogus")} << QString() << 2
            << QString() << QStringLiteral("sorvi: Unknown option 'bogus'.");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QString() << 0
                              << QStringLiteral("--db <FILE>") << QString();
        QTest::newRow("help, platform that cannot start")
            << QStringList{QStringLiteral("-h")} << QStringLiteral("xcb") << 0 << QStringLiteral("--check") << QString();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringLiteral("xcb") << 0
                                 << QStringLiteral("Sorvi ") << QString();
    }
    void printsWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Result r = run(args, platform);
        QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
        // Every string contains the empty string, so an expected empty stream needs an exact
        // comparison.
        if (out.isEmpty())
            QCOMPARE(r.out, QString());
        else
            QVERIFY2(r.out.contains(out), qPrintable(r.out));
        if (err.isEmpty()) {
            QCOMPARE(r.err, QString());
        } else {
            // The fault must come first, so a Qt warning printed ahead of it fails the row.
            QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
            // After the fault, the usage: what the line may hold.
            QVERIFY2(r.err.contains(QStringLiteral("Usage: ")) && r.err.contains(QStringLiteral("--db <FILE>")),
                     qPrintable(r.err));
        }
    }

    // With nowhere to show a window the program says why in one line and ends with 1,
    // rather than in Qt's abort.
    void noDisplayEndsWithAReason_data()
    {
        QTest::addColumn<QString>("display");   // empty: DISPLAY unset
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display set") << QString() << "sorvi: there is no display to open a window on";
        // This row relies on no X server listening as display 87 on the test machine.
        QTest::newRow("display that does not answer") << QStringLiteral(":87") << "sorvi: no display answers";
    }
    void noDisplayEndsWithAReason()
    {
        QFETCH(QString, display);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Master.mdb"));
        buildTestDatabase(db, TestAppFolder::Data::Fixture);
        QProcessEnvironment env = withoutDisplay(QString(), m_home.path());
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program(), {QStringLiteral("--db"), db});
        // A program that did open a window would keep running and fail here after 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
        // Only the last line is held to the reason, because Qt may print lines of its own when a
        // display does not answer. With no display set, the check below asks for the reason alone.
        QVERIFY2(!lines.isEmpty() && lines.last().startsWith(reason), qPrintable(err));
        QVERIFY(lines.last().endsWith(QStringLiteral("start it in a desktop session (sorvi-report and sorvi-import need none).")));
        if (display.isEmpty())
            QCOMPARE(lines.size(), 1);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        // The failed start must not leave a lock behind beside the database.
        QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
    }

    // Qt's own window options still reach Qt: -platform starts the windows.
    void qtOptionStartsTheWindows()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Master.mdb"));
        buildTestDatabase(db, TestAppFolder::Data::Fixture);
        QProcess p;
        p.setProcessEnvironment(withoutDisplay(QString(), m_home.path()));
        // The platform comes from the command line alone; the environment names none.
        p.start(program(), {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--db"), db});
        QVERIFY(p.waitForStarted());
        // Here a timeout is the success: still running after three seconds means the start did not
        // fail. If the program ended early, its error output becomes the failure message.
        QVERIFY2(!p.waitForFinished(3000), p.readAllStandardError().constData());
        p.terminate();
        // Waiting for the end keeps the temporary folder from being removed under a running
        // program.
        QVERIFY(p.waitForFinished(10000));
    }

    // A logout, a shutdown or Ctrl+C ends the program as File > Exit does: its lock goes.
    void signalsEndItCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalsEndItCleanly()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Master.mdb"));
        buildTestDatabase(db, TestAppFolder::Data::Fixture);
        QProcess p;
        p.setProcessEnvironment(withoutDisplay(QStringLiteral("offscreen"), m_home.path()));
        p.start(program(), {QStringLiteral("--db"), db});
        QVERIFY(p.waitForStarted());
        // The lock shows that the program has got as far as its database. A signal sent right
        // after the start could arrive before the program handles signals, and would then simply
        // kill it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(db + QStringLiteral(".lock")), 20000);
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(20000));
        // A process killed by an unhandled signal is reported as CrashExit, so this tells a
        // handled signal from a fatal one.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(db + QStringLiteral(".lock")));
    }
};

// The test itself runs on a QCoreApplication, so it needs no display either.
QTEST_GUILESS_MAIN(TstAppCommandLine)
#include "tst_appcommandline.moc"

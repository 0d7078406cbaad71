// sorvi-import's eBird jobs as a script runs them: --dry-run prints the plan and writes nothing,
// an import and an export through it, a bad file named on stderr with exit code 1.
#include "ebirdtesting.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run sorviImport(const QStringList& arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-import"), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestEbirdCommand : public QObject {
    Q_OBJECT
private slots:
    void dryRunThenImportThenExport()
    {
        TestAppFolder f;
        prepareEbirdDatabase(f.db());
        const int before = f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
        const QStringList db{QStringLiteral("--db"), f.databasePath()};

        Run dry = sorviImport(db + QStringList{QStringLiteral("--ebird"), ebirdFixture(), QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY(dry.out.contains(QStringLiteral("New sightings: 142\n")));
        QVERIFY(dry.out.contains(QStringLiteral("Dry run: nothing written.")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before);

        Run real = sorviImport(db + QStringList{QStringLiteral("--ebird"), ebirdFixture()});
        QCOMPARE(real.exitCode, 0);
        QVERIFY(real.out.endsWith(QStringLiteral("Imported 142 sightings; 29 list entries added.\n")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), before + 142);

        QTemporaryDir dir;
        const QString upload = dir.filePath(QStringLiteral("upload.csv"));
        Run out = sorviImport(db + QStringList{QStringLiteral("--export-ebird"), upload});
        QCOMPARE(out.exitCode, 0);
        QCOMPARE(out.out, QStringLiteral("Wrote %1 sightings to %2.\n").arg(before - 1 + 142).arg(upload));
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
        QVERIFY(run.out.isEmpty());

        Run usage = sorviImport({QStringLiteral("--db"), f.databasePath()});
        QCOMPARE(usage.exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestEbirdCommand)
#include "tst_ebirdcommand.moc"

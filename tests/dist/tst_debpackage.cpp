// The Debian package: cpack makes it from this build in a temporary folder. It holds
// the copyright file with every starter list's credits, the changelog and the manual
// pages, and lintian finds no error or warning in it, nor a program built without hardening.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TstDebPackage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_deb;

    // Runs program to its end; its standard output and error together.
    static QString run(const QString& program, const QStringList& args, int* status)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(240000))
            qFatal("%s did not finish", qPrintable(program));
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromLocal8Bit(p.readAll());
    }
    QString unpacked(const QString& path) const { return m_dir.filePath(QStringLiteral("root/") + path); }

private slots:
    void initTestCase()
    {
        int status = -1;
        const QString out = run(QStringLiteral(SORVI_CPACK_COMMAND),
                                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_dir.path(),
                                 QStringLiteral("--config"), QStringLiteral(SORVI_BUILD_DIR "/CPackConfig.cmake")},
                                &status);
        QVERIFY2(status == 0, qPrintable(out));
        const QStringList debs = QDir(m_dir.path()).entryList({QStringLiteral("sorvi_*.deb")});
        QCOMPARE(debs.size(), 1);
        m_deb = m_dir.filePath(debs.constFirst());
        const QString unpack = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, unpacked(QString())}, &status);
        QVERIFY2(status == 0, qPrintable(unpack));
    }

    void holdsItsDocuments_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"usr/share/doc/sorvi/copyright", "usr/share/doc/sorvi/changelog.gz",
                              "usr/share/doc/sorvi/SOURCES.md", "usr/share/man/man1/sorvi.1.gz",
                              "usr/share/man/man1/sorvi-report.1.gz", "usr/share/man/man1/sorvi-import.1.gz"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void holdsItsDocuments()
    {
        QFETCH(QString, file);
        QVERIFY2(QFileInfo(unpacked(file)).isFile(), qPrintable(file));
        QVERIFY(QFileInfo(unpacked(file)).size() > 0);
    }

    // A starter list added to data/ without its credits and licence fails here.
    void copyrightCreditsEveryStarterList()
    {
        QFile file(unpacked(QStringLiteral("usr/share/doc/sorvi/copyright")));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString copyright = QString::fromUtf8(file.readAll());
        QVERIFY(copyright.startsWith(QStringLiteral("Format: ")));
        const QStringList lists = QDir(QStringLiteral(SORVI_SOURCE_DIR "/data")).entryList({QStringLiteral("*.csv")});
        QVERIFY(!lists.isEmpty());
        for (const QString& list : lists) {
            const QRegularExpression paragraph(QStringLiteral("^Files: data/%1\\nCopyright: .+\\nLicense: \\S+")
                                                   .arg(QRegularExpression::escape(list)),
                                               QRegularExpression::MultilineOption);
            QVERIFY2(paragraph.match(copyright).hasMatch(), qPrintable(list));
        }
    }

    // lintian only notes a program built without the usual hardening (bind-now, fortified
    // calls, stack protection, PIE), so that note fails here too.
    void lintianFindsNoFault()
    {
        int status = -1;
        const QString out = run(QStringLiteral("lintian"),
                                {QStringLiteral("--display-info"), QStringLiteral("--fail-on"),
                                 QStringLiteral("error,warning"), m_deb},
                                &status);
        QVERIFY2(status == 0, qPrintable(out));
        QVERIFY2(!out.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)),
                 qPrintable(out));
        QVERIFY2(!out.contains(QRegularExpression(QStringLiteral("^I: .*: hardening-"), QRegularExpression::MultilineOption)),
                 qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TstDebPackage)
#include "tst_debpackage.moc"

// Installed mode through the real main window: the first start makes the user's database
// from the starter database and says where it is; reports take their templates from the
// share folder (an edited copy in the user's folder wins) and read the user's database;
// help comes from the share folder; --db opens another file and makes nothing.
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/help.h"
#include "app/helpviewer.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "data/statement.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

int sightingCount(const QString& file)
{
    const auto db = Database::open(file);
    // As the sighting view counts them: the sightings of listed birds.
    Statement count(*db, QStringLiteral("SELECT count(*) FROM Sightings INNER JOIN RegionData USING (Bird_ID)"));
    return count.next() ? count.value(0).toInt() : -1;
}

} // namespace

class TstInstalled : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<RecordingPrompter> m_prompts;
    QPointer<FrmMain> m_main;

    QString share() const { return m_root->filePath(QStringLiteral("usr/share/sorvi")) + u'/'; }
    QString data() const { return m_root->filePath(QStringLiteral("home/.local/share/Sorvi")) + u'/'; }
    AppPaths installed() const { return AppPaths::installed(data(), share()); }

    // Starts as main() does, with the real windows, and waits for the main window.
    void start(const AppPaths& paths)
    {
        QPointer<FrmSplash> splash = startUp(paths, [this] {
            m_main = new FrmMain(makeAppWindows());
            return m_main.data();
        });
        QTRY_VERIFY(!splash);
        QVERIFY(m_main);
    }
    void trigger(const char* name) { m_main->findChild<QAction*>(QString::fromLatin1(name))->trigger(); }
    QPushButton* button(const char* window, const char* name) const
    {
        QWidget* w = m_main->findChild<QWidget*>(QString::fromLatin1(window));
        return w ? w->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(share()));
        const QDir templates(qEnvironmentVariable("SORVI_SOURCE_DIR") + QStringLiteral("/resources/reports"));
        for (const QString& name : templates.entryList({QStringLiteral("*.rpt")}, QDir::Files))
            QVERIFY(QFile::copy(templates.filePath(name), share() + name));
        QVERIFY(QFile::copy(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/Sorvi.hlp"), share() + QStringLiteral("Sorvi.hlp")));
        buildTestDatabase(share() + QStringLiteral("Starter.mdb"), TestAppFolder::Data::Fixture);
        appState() = AppState();
        appState().splashInterval = 0;
        m_prompts = std::make_unique<RecordingPrompter>();
    }
    void cleanup()
    {
        closeHelp();
        if (m_main)
            m_main->close();
        delete m_main;
        m_prompts.reset();
        appState() = AppState();
        m_root.reset();
    }

    void firstStartMakesTheUserDatabase()
    {
        start(installed());
        const QString file = data() + QStringLiteral("Master.mdb");
        QCOMPARE(m_prompts->texts(), QStringList{newDatabaseText(file)});
        QCOMPARE(m_prompts->prompts[0].icon, PromptIcon::Information);
        QVERIFY(appState().appDatabase);
        QCOMPARE(appState().appDatabase->path(), QFileInfo(file).canonicalFilePath());
        QCOMPARE(appState().appFolder, data());
        // Changes go to the user's copy; the starter keeps its records.
        appState().appDatabase->execute(QStringLiteral("DELETE FROM Sightings"));
        QVERIFY(sightingCount(share() + QStringLiteral("Starter.mdb")) > 0);

        // The next start finds the file and says nothing.
        m_main->close();
        delete m_main;
        m_prompts->clear();
        start(installed());
        QVERIFY(m_prompts->prompts.isEmpty());
        QCOMPARE(appState().appDatabase->path(), QFileInfo(file).canonicalFilePath());
    }

    void reportsReadTheUserDatabase()
    {
        start(installed());
        RecordingReportSink reports;
        // The user's records differ from the starter's from now on.
        appState().appDatabase->execute(QStringLiteral("DELETE FROM Sightings WHERE Country = 'Canada'"));
        const int sightings = sightingCount(data() + QStringLiteral("Master.mdb"));
        QVERIFY(sightings > 0);
        QVERIFY(sightings < sightingCount(share() + QStringLiteral("Starter.mdb")));

        trigger("mnuSight");
        QTest::mouseClick(button("frmSight", "cmdBtns_3"), Qt::LeftButton);
        trigger("mnuLife");
        QTest::mouseClick(button("frmLife", "cmdShow"), Qt::LeftButton);
        QCOMPARE(m_prompts->texts().mid(1), QStringList());
        QCOMPARE(reports.runs.size(), 2);
        QCOMPARE(reports.runs[0].reportFileName, share() + QStringLiteral("sighting.rpt"));
        QCOMPARE(reports.runs[0].rows.size(), sightings);
        QCOMPARE(reports.runs[1].reportFileName, share() + QStringLiteral("World.rpt"));
        QVERIFY(!reports.runs[1].rows.isEmpty());

        // A template the user edited in the data folder wins from the next run on.
        QVERIFY(QFile::copy(share() + QStringLiteral("World.rpt"), data() + QStringLiteral("World.rpt")));
        QTest::mouseClick(button("frmLife", "cmdShow"), Qt::LeftButton);
        QCOMPARE(reports.runs.size(), 3);
        QCOMPARE(reports.runs[2].reportFileName, data() + QStringLiteral("World.rpt"));
    }

    void helpFromTheShareFolder()
    {
        start(installed());
        trigger("mnuContents");
        QTRY_VERIFY(helpViewer());
        QVERIFY(helpViewer()->isFileOpen());
        QCOMPARE(m_prompts->prompts.size(), 1);   // only the new database's message
    }

    void otherDatabaseMakesNothing()
    {
        const QString other = m_root->filePath(QStringLiteral("trip.mdb"));
        buildTestDatabase(other, TestAppFolder::Data::Empty);
        AppPaths paths = installed();
        paths.setDatabaseFile(other);
        start(paths);
        QVERIFY(m_prompts->prompts.isEmpty());
        QCOMPARE(appState().appDatabase->path(), QFileInfo(other).canonicalFilePath());
        QVERIFY(!QFileInfo::exists(data()));
        // The windows bind to the file given.
        trigger("mnuNames");
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    void missingStarterOneMessage()
    {
        QVERIFY(QFile::remove(share() + QStringLiteral("Starter.mdb")));
        start(installed());
        QCOMPARE(m_prompts->prompts.size(), 1);
        QCOMPARE(m_prompts->prompts[0].text.left(8), QStringLiteral(" 3024 - "));
        QVERIFY(m_prompts->prompts[0].text.contains(share() + QStringLiteral("Starter.mdb")));
        QVERIFY(!appState().appDatabase);
        QVERIFY(!QFileInfo::exists(data() + QStringLiteral("Master.mdb")));
    }
};

QTEST_MAIN(TstInstalled)
#include "tst_installed.moc"

/*
 * Drives the program's help routine against a copy of the built help file and checks either the
 * message box it raises or the viewer it opens. Before each test, init() makes a temporary program
 * folder, points the application's paths at it, installs a recording prompter and sets the help
 * file name. After each one, cleanup() closes the viewer and waits for it to go before it removes
 * the folder. The tests reach the viewer through helpViewer(), which is null when none is open.
 * That viewer and the help file name are global, so each test must leave both as it found them.
 */
#include "app/help.h"
#include "app/helpviewer.h"
#include "common/appstate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// With SORVI_BIN_DIR unset the result is just "/Sorvi.hlp", so whoever runs the test has to set
// the variable or the copy in init() has nothing to work on.
QString builtHelpFile()
{
    return qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/Sorvi.hlp");
}

} // namespace

class TstHelp : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_folder;   // the program folder; help needs no database
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<QWidget> m_owner;

    // Ends in a slash, so a file name can be appended directly.
    QString folder() const { return m_folder->path() + QLatin1Char('/'); }

private slots:
    void init()
    {
        // A fresh folder for each test lets missingFileShownByTheViewer() delete its copy without
        // touching the built file or disturbing other tests.
        m_folder = std::make_unique<QTemporaryDir>();
        setPaths(appState(), AppPaths::portable(folder()));
        QVERIFY(QFile::copy(builtHelpFile(), folder() + QStringLiteral("Sorvi.hlp")));
        m_prompts = std::make_unique<RecordingPrompter>();
        m_owner = std::make_unique<QWidget>();
        m_owner->show();
        setHelpFileName(QStringLiteral("Sorvi.hlp"));
    }
    void cleanup()
    {
        closeHelp();
        // The viewer may be deleted only once the event loop runs, so this keeps processing events
        // until helpViewer() is null. The owner widget and the folder with the help file must not
        // go before it.
        QTRY_VERIFY(!helpViewer());
        m_owner.reset();
        m_prompts.reset();
        m_folder.reset();
        // messages() sets empty and blank names, and the name is global, so it is put back here as
        // well as in init().
        setHelpFileName(QStringLiteral("Sorvi.hlp"));
    }

    void messages_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");   // empty: the viewer takes it
        const QString none = QStringLiteral("No Help File Available");
        const QString invalid = QStringLiteral("Invalid Help Command Value");
        // Commands 1 and 5 are invalid when a file is named, as the next group shows, yet here
        // they must give the file name message. This pins the order of the checks: first the name,
        // then the command. A name of blanks counts as no name.
        for (int command : {2, 3, 4, 261, 1, 5}) {
            QTest::addRow("no file name, %d", command) << QString() << command << none;
            QTest::addRow("blank file name, %d", command) << QStringLiteral("   ") << command << none;
        }
        // Takes in both neighbours of the accepted 261, zero, a negative number and the largest
        // 16-bit value. All of them fit in qint16, so the cast in messages() changes none.
        for (int command : {0, 1, 5, 257, 260, 262, -1, 32767})
            QTest::addRow("invalid %d", command) << QStringLiteral("Sorvi.hlp") << command << invalid;
        for (int command : {3, 4, 261, 2})
            QTest::addRow("carried out %d", command) << QStringLiteral("Sorvi.hlp") << command << QString();
    }
    void messages()
    {
        QFETCH(QString, fileName);
        QFETCH(int, command);
        QFETCH(QString, message);
        setHelpFileName(fileName);
        help(m_owner.get(), qint16(command));
        if (message.isEmpty()) {
            QVERIFY(m_prompts->prompts.isEmpty());
            return;
        }
        // Comparing the whole list also proves there was exactly one prompt. QCOMPARE leaves the
        // test when it fails, so prompts[0] exists in the lines below.
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(m_prompts->prompts[0].title, QStringLiteral("Sorvi"));
        QCOMPARE(m_prompts->prompts[0].icon, PromptIcon::None);
        QCOMPARE(m_prompts->prompts[0].buttons, PromptButtons::Ok);
        QVERIFY(!helpViewer());
    }

    // One session in which each step starts from the state the last one left, so the order of the
    // commands matters.
    void commandsDriveTheViewer()
    {
        help(m_owner.get(), kHelpContents);
        // A QPointer becomes null when the viewer is deleted; the wait after the quit command
        // depends on that.
        QPointer<HelpViewer> viewer = helpViewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->isFileOpen());
        QCOMPARE(viewer->currentTopic(), QStringLiteral("contents.html"));
        // Kept so that the list can be compared with its full length after a search has shortened
        // it.
        const int contents = viewer->lstTopics->count();
        QVERIFY(contents > 10);
        QCOMPARE(viewer->lstTopics->item(0)->text(), QStringLiteral("Contents"));
        QVERIFY(viewer->txtTopic->toPlainText().contains(QStringLiteral("Bird Listing Database")));

        help(m_owner.get(), kHelpHelpOnHelp);
        QCOMPARE(helpViewer(), viewer.data());   // one viewer
        QCOMPARE(viewer->currentTopic(), QStringLiteral("helponhelp.html"));

        help(m_owner.get(), kHelpPartialKey);
        QCOMPARE(viewer->currentTopic(), QStringLiteral("search.html"));
        QVERIFY(viewer->txtSearch->text().isEmpty());

        // The search box finds topics by their words.
        QTest::keyClicks(viewer->txtSearch, "f10");
        QTest::keyClick(viewer->txtSearch, Qt::Key_Return);
        QCOMPARE(viewer->lstTopics->count(), 1);
        QCOMPARE(viewer->lstTopics->item(0)->text(), QStringLiteral("Entering sightings"));
        // A search also shows its first hit, with no click on the list.
        QCOMPARE(viewer->currentTopic(), QStringLiteral("sighting.html"));

        // An empty search box lists the contents again; clicking a topic shows it.
        viewer->txtSearch->clear();
        QCOMPARE(viewer->lstTopics->count(), contents);
        // Choosing the row in code stands in for the click. The sighting topic is still showing at
        // this point, so the change to the last entry's topic can be seen.
        viewer->lstTopics->setCurrentRow(viewer->lstTopics->count() - 1);
        QCOMPARE(viewer->currentTopic(), QStringLiteral("helponhelp.html"));

        help(m_owner.get(), kHelpQuit);
        QTRY_VERIFY(!viewer);
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    void closesFromTheKeyboard_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }
    void closesFromTheKeyboard()
    {
        QFETCH(QKeySequence, key);
        help(m_owner.get(), kHelpContents);
        QPointer<HelpViewer> viewer = helpViewer();
        QVERIFY(viewer);
        // Key shortcuts only work in an active window, so the test waits for activation before it
        // sends the key.
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        // With the focus in the search box, the key has to close the viewer even though a line
        // edit gets it first.
        viewer->txtSearch->setFocus();
        QTest::keySequence(viewer->txtSearch, key);
        QTRY_VERIFY(!viewer);
        QVERIFY(m_prompts->prompts.isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("expected");   // a topic that must be among the results
        QTest::addColumn<bool>("found");
        QTest::newRow("backup") << "backup" << "backups.html" << true;
        QTest::newRow("capitals ignored") << "MASTER.MDB" << "data.html" << true;
        QTest::newRow("two words") << "year list" << "lifelist.html" << true;
        QTest::newRow("words apart") << "backup sightings" << "backups.html" << true;
        QTest::newRow("checklist") << "delete all" << "checklists.html" << true;
        QTest::newRow("filter") << "criteria" << "filter.html" << true;
        QTest::newRow("ebird") << "ebird download" << "ebird.html" << true;
        QTest::newRow("nothing") << "zzqx" << "" << false;
        // search() finds nothing for blanks. Listing the contents again, as
        // commandsDriveTheViewer() expects, is what the box does when it is cleared.
        QTest::newRow("empty") << "  " << "" << false;
    }
    void search()
    {
        QFETCH(QString, words);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        help(m_owner.get(), kHelpPartialKey);
        const QStringList result = helpViewer()->search(words);
        QCOMPARE(!result.isEmpty(), found);
        // The topic that answers comes first.
        if (found)
            QVERIFY2(result.first() == expected, qPrintable(result.join(u',')));
    }

    // Every topic of the contents exists and every link leads to a topic.
    void topicsAndLinksResolve()
    {
        help(m_owner.get(), kHelpContents);
        HelpViewer* viewer = helpViewer();
        QStringList files;
        // Each list entry shows a title and carries its topic's file name under Qt::UserRole.
        for (int i = 0; i < viewer->lstTopics->count(); ++i)
            files << viewer->lstTopics->item(i)->data(Qt::UserRole).toString();
        // These topics must be there; the list may hold others too, and the loop below checks
        // those as well.
        for (const char* name : {"contents.html", "sighting.html", "filter.html", "findrecord.html",
                                    "checklists.html", "birdnames.html", "regionlists.html",
                                    "lifelist.html", "unsighted.html", "summary.html", "statistics.html", "data.html",
                                    "search.html", "helponhelp.html"})
            QVERIFY2(files.contains(QString::fromLatin1(name)), name);
        // Capture 1 is the target alone: href="data.html" gives data.html.
        const QRegularExpression href(QStringLiteral("href=\"([^\"#]+)\""));
        for (const QString& file : files) {
            QFile topic(QStringLiteral(":/sorvihelp/") + file);
            QVERIFY2(topic.open(QIODevice::ReadOnly), qPrintable(file));
            const QString html = QString::fromUtf8(topic.readAll());
            QVERIFY2(html.contains(QStringLiteral("<h1>")), qPrintable(file));
            for (auto it = href.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                // The style sheet is the one target allowed that is not a listed topic, so a
                // matched link to an outside address would fail here.
                QVERIFY2(target == QLatin1String("style.css") || files.contains(target),
                         qPrintable(file + QStringLiteral(" -> ") + target));
            }
        }
    }

    // The viewer reports a file it cannot read itself; the routine shows nothing.
    void missingFileShownByTheViewer()
    {
        // Removed before the first help command, so the viewer meets the missing file as it opens.
        QVERIFY(QFile::remove(folder() + QStringLiteral("Sorvi.hlp")));
        help(m_owner.get(), kHelpContents);
        HelpViewer* viewer = helpViewer();
        QVERIFY(viewer);
        QVERIFY(!viewer->isFileOpen());
        QVERIFY(viewer->txtTopic->toPlainText().contains(QStringLiteral("Sorvi.hlp")));
        QVERIFY(m_prompts->prompts.isEmpty());
        // Search and help on help do nothing more than that.
        help(m_owner.get(), kHelpPartialKey);
        help(m_owner.get(), kHelpHelpOnHelp);
        QVERIFY(m_prompts->prompts.isEmpty());
        QCOMPARE(viewer->lstTopics->count(), 0);
    }
};

QTEST_MAIN(TstHelp)
#include "tst_help.moc"

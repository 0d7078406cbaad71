// A birder's day through the real main window: entering sightings with the chooser and
// the ditto key, life lists of them, a region list refilling the sighting window, a
// checklist and its unsighted birds, and an exit that a list window refuses.
#include "app/frmmain.h"
#include "app/windows.h"
#include "common/appstate.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Drives the main window through menu actions, clicks and keys, then checks the outcome in the
// controls, in the rows of the test database and in the report runs caught by the recording sink.
// init() builds a new folder, recorders and main window for each test, and cleanup() takes them
// down again. Windows are found by object name through the main window, and a lookup that finds
// none is how a test knows one has gone. The recorded prompts are checked after the main steps, so
// that an unexpected message is reported where it arises. The tests also read appState(), which
// they share with the program.
class TstBirderDay : public QObject {
    Q_OBJECT
private:
    // Declared in the order init() fills them, so that destruction, which runs backwards, also
    // removes the main window before the things it works with.
    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<RecordingReportSink> m_reports;
    std::unique_ptr<FrmMain> m_main;

    void trigger(const char* action)
    {
        auto* a = m_main->findChild<QAction*>(QString::fromLatin1(action));
        // A missing action ends the whole run, since every later step would fail for the same
        // reason.
        if (!a)
            qFatal("no menu entry %s", action);
        a->trigger();
    }
    // The open window with that objectName, wherever the main window holds it.
    QWidget* window(const char* name) const
    {
        // Null when no such window exists, which the tests use to wait for a closed window to be
        // deleted.
        return m_main->findChild<QWidget*>(QString::fromLatin1(name));
    }
    // A null w counts as a missing control, so a window that did not open ends the run with the
    // control's name rather than in a crash.
    template <class T> static T* control(QWidget* w, const QString& name)
    {
        T* found = w ? w->findChild<T*>(name) : nullptr;
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    static QPushButton* button(QWidget* w, const char* name)
    {
        return control<QPushButton>(w, QString::fromLatin1(name));
    }
    static void click(QWidget* w, const char* name) { QTest::mouseClick(button(w, name), Qt::LeftButton); }
    // Clicks an option button on its indicator.
    static void clickOption(QWidget* w, const char* name)
    {
        auto* option = control<QRadioButton>(w, QString::fromLatin1(name));
        // A radio button reacts only on its indicator and text, so a click in the middle of a wide
        // one may miss. Eight pixels from the left, at half height, falls on the indicator.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    }
    // Tabbing into a field selects its text, so typing replaces it.
    static void typeInto(QWidget* field, const QString& text)
    {
        // The reason matters: a line edit selects its text on focus by Tab but not on a plain
        // setFocus(), where the typed text would join the old.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, text);
    }
    static QLineEdit* editOf(QWidget* w, const char* combo)
    {
        // Works for editable combo boxes only; others have no line edit.
        return control<QComboBox>(w, QString::fromLatin1(combo))->lineEdit();
    }
    static void chooseListed(QListWidget* list, const QString& name)
    {
        const auto items = list->findItems(name, Qt::MatchExactly);
        // None or several matches both end the run, as the choice would not be certain.
        if (items.size() != 1)
            qFatal("%s not listed once", qPrintable(name));
        list->setCurrentItem(items.first());
    }
    // Gives one value per row in row order, so an index found in one column of a run fits its
    // other columns too.
    static QStringList column(const ReportRun& run, const QString& heading)
    {
        const int index = int(run.columns.indexOf(heading));
        if (index < 0)
            qFatal("no report column %s", qPrintable(heading));
        QStringList values;
        for (const QVariantList& row : run.rows)
            values << row.value(index).toString();
        return values;
    }
    QString promptLog() const { return m_prompts->texts().join(u'|'); }

    // Add in the open sighting window, then the chooser finds part and Use writes it.
    void addSightingOf(QWidget* sight, const char* part, const QString& bird)
    {
        click(sight, "cmdBtns_0");
        QWidget* chooser = window("frmFind");
        QVERIFY(chooser);
        QTRY_VERIFY(chooser->isVisible());
        auto* txtName = control<QLineEdit>(chooser, QStringLiteral("txtName"));
        typeInto(txtName, QString::fromLatin1(part));
        click(chooser, "cmdFind");
        // Checked before cmdOK, because the test selects nothing itself: the search must have made
        // the wanted bird the current entry.
        QCOMPARE(control<QListWidget>(chooser, QStringLiteral("lstName"))->currentItem()->text(), bird);
        click(chooser, "cmdOK");
        QTRY_VERIFY(!chooser->isVisible());
        QCOMPARE(control<QLabel>(sight, QStringLiteral("Label1_9"))->text(), bird);
    }

private slots:
    void init()
    {
        // The folder and recorders come before the main window, so they are ready for whatever it
        // does while it is built.
        m_folder = std::make_unique<TestAppFolder>();
        m_prompts = std::make_unique<RecordingPrompter>();
        m_reports = std::make_unique<RecordingReportSink>();
        m_main = std::make_unique<FrmMain>(makeAppWindows());
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        // The main window goes first, while the database folder and the recorders its windows may
        // still use exist.
        m_main.reset();
        m_reports.reset();
        m_prompts.reset();
        m_folder.reset();
    }

    // Two sightings entered, the second's site by the ditto key, then the world and a
    // country life list show them.
    void daysEntryAndLifeLists()
    {
        trigger("mnuSight");
        QWidget* sight = window("frmSight");
        QVERIFY(sight);
        // The window found by name must be the one the main window itself keeps for
        // AppWindow::Sight.
        QCOMPARE(sight, m_main->openWindow(AppWindow::Sight));

        addSightingOf(sight, "bunting", QStringLiteral("Snow Bunting"));
        typeInto(editOf(sight, "cmbSite"), QStringLiteral("Long Point"));
        typeInto(editOf(sight, "cmbCounty"), QStringLiteral("Norfolk"));
        typeInto(editOf(sight, "cmbState"), QStringLiteral("Ontario"));
        typeInto(editOf(sight, "cmbCountry"), QStringLiteral("Canada"));
        auto* txtNote = control<QLineEdit>(sight, QStringLiteral("txtNote"));
        typeInto(txtNote, QStringLiteral("flock of forty"));
        // Return in the note field writes the sighting; no button is clicked for it.
        QTest::keyClick(txtNote, Qt::Key_Return);
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));

        addSightingOf(sight, "robin", QStringLiteral("American Robin"));
        QLineEdit* site = editOf(sight, "cmbSite");
        QTest::mouseClick(site, Qt::LeftButton);
        // The new sighting starts with an empty site, so the text found after the ditto key can
        // only come from that key.
        QCOMPARE(site->text(), QString());
        // Alt+F10 repeats the previous sighting's value in this field only. County, state and
        // country stay empty, as the second row below shows.
        QTest::keyClick(site, Qt::Key_F10, Qt::AltModifier);
        QCOMPARE(site->text(), QStringLiteral("Long Point"));
        QTest::keyClick(site, Qt::Key_Return);
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));

        // The ID limit leaves just the two sightings entered here. In SQL, joining with NULL gives
        // NULL, so the expected 9|Long Point|||| also shows that the untouched columns hold empty
        // strings: bird 9, its site, then four empty values.
        const QString rows = QStringLiteral(
            "SELECT Bird_ID || '|' || Site || '|' || District || '|' || State || '|' || Country || '|' || Note"
            " FROM Sightings WHERE Sighting_ID > 14 ORDER BY Sighting_ID");
        QCOMPARE(m_folder->column(rows),
                 (QStringList{QStringLiteral("12|Long Point|Norfolk|Ontario|Canada|flock of forty"),
                              QStringLiteral("9|Long Point||||")}));
        // No date was typed, so the stored one is read back instead of comparing with today, which
        // could change at midnight during the test.
        const QString buntingDate = m_folder->scalar(
            QStringLiteral("SELECT Date FROM Sightings WHERE Bird_ID = 12")).toString();
        QVERIFY(!buntingDate.isEmpty());

        trigger("mnuLife");
        QWidget* life = window("frmLife");
        QVERIFY(life);
        click(life, "cmdShow");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        QCOMPARE(m_reports->runs.size(), 1);
        // A copy, because the next report appends to runs and may move its elements; a reference
        // taken here could then dangle.
        const ReportRun world = m_reports->runs[0];
        QCOMPARE(world.reportFileName, m_folder->folder() + QStringLiteral("World.rpt"));
        const QStringList birds = column(world, QStringLiteral("Bird"));
        // A life list names a species once, however many sightings it has.
        QCOMPARE(birds.count(QStringLiteral("Snow Bunting")), 1);
        QCOMPARE(birds.count(QStringLiteral("American Robin")), 1);
        const int bunting = int(birds.indexOf(QStringLiteral("Snow Bunting")));
        // Compared as dates, so a difference in how the report and the database write them does
        // not matter.
        QCOMPARE(QDate::fromString(column(world, QStringLiteral("Date")).at(bunting), Qt::ISODate),
                 QDate::fromString(buntingDate, Qt::ISODate));
        QCOMPARE(column(world, QStringLiteral("Site")).at(bunting), QStringLiteral("Long Point"));

        clickOption(life, "optRegion_1");
        chooseListed(control<QListWidget>(life, QStringLiteral("lstRegion")), QStringLiteral("Côte d'Ivoire"));
        click(life, "cmdShow");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        QCOMPARE(m_reports->runs.size(), 2);
        const ReportRun& country = m_reports->runs[1];
        QCOMPARE(country.reportFileName, m_folder->folder() + QStringLiteral("Country.rpt"));
        // The apostrophe is doubled because the name stands inside a quoted formula string:
        // d'Ivoire becomes d''Ivoire, where a single one would end the string early.
        QCOMPARE(country.formulas.value(0), QStringLiteral("countryName = 'Life List for Côte d''Ivoire'"));
        // The bunting and robin entered above must not appear: one has Canada as its country, the
        // other none.
        QCOMPARE(column(country, QStringLiteral("Bird")), QStringList{QStringLiteral("Rüppell's Vulture")});
    }

    // A site added through the Items menu's site list reaches the sighting window's pick
    // list when the list closes; without the sighting window, closing it touches nothing.
    void siteListRefillsSightingWindow()
    {
        trigger("mnuSight");
        QWidget* sight = window("frmSight");
        QVERIFY(sight);
        QMenu* items = m_main->itemsMenu();
        // Clicks four pixels in from the lower right corner, to hit the window itself rather than
        // a field with a context menu of its own.
        QTest::mouseClick(sight, Qt::RightButton, {}, QPoint(sight->width() - 4, sight->height() - 4));
        QTRY_VERIFY(items->isVisible());
        // S is pressed in the open menu, so the entry is chosen by its access key and not by its
        // action's name.
        QTest::keyClick(items, Qt::Key_S);
        QTRY_VERIFY(window("frmSite"));
        QWidget* sites = window("frmSite");
        QTRY_VERIFY(!items->isVisible());

        auto* pick = control<QComboBox>(sight, QStringLiteral("cmbSite"));
        const QString name = QStringLiteral("Hawk Mountain");
        // The name must be missing at first, or finding it later would prove nothing.
        QVERIFY(pick->findText(name) < 0);
        click(sites, "cmdAdd");
        typeInto(control<QLineEdit>(sites, QStringLiteral("txtName")), name);
        click(sites, "cmdUpdate");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE Site = ?"), {name}), 1);
        // The site is already in the database but not yet in the pick list, which shows that
        // closing the list, not Update, does the refill.
        QVERIFY(pick->findText(name) < 0);
        click(sites, "cmdClose");
        QTRY_VERIFY(!window("frmSite"));
        QVERIFY(pick->findText(name) >= 0);
        // Equal counts show that the refill replaced the old entries; appending to them would list
        // the earlier sites twice.
        QCOMPARE(pick->count(), m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites")));

        // The sighting window closed: the site list opens and closes on its own.
        QPointer<QMdiSubWindow> sightFrame = qobject_cast<QMdiSubWindow*>(sight->parentWidget());
        // Closes the frame in the MDI area that holds the window. The QPointer turns null by
        // itself if the frame is deleted.
        QVERIFY(sightFrame->close());
        QTRY_VERIFY(!window("frmSight"));
        QVERIFY(!appState().sightingFormOpen);
        trigger("mnuSites");
        sites = window("frmSite");
        QVERIFY(sites);
        click(sites, "cmdClose");
        QTRY_VERIFY(!window("frmSite"));
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        // Still five, Hawk Mountain included: opening and closing the list alone added no row.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites")), 5);
    }

    // A bird added to New Zealand's checklist is printed with it and, unseen there, is
    // listed as an unsighted checklist bird; the checklist birds seen there are not.
    void checklistAndUnsightedBirds()
    {
        trigger("mnuEditList");
        QWidget* edit = window("frmEditList");
        QVERIFY(edit);
        auto* regions = control<QComboBox>(edit, QStringLiteral("cmbRegion"));
        const int nz = regions->findText(QStringLiteral("New Zealand"));
        QVERIFY(nz >= 0);
        regions->setCurrentIndex(nz);
        // Setting the combo box only picks the region; this button loads its checklist, after
        // which the bird list must be enabled.
        click(edit, "cmdregion");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        auto* birds = control<QListWidget>(edit, QStringLiteral("lstName"));
        QVERIFY(birds->isEnabled());
        chooseListed(birds, QStringLiteral("Common Loon"));
        click(edit, "cmdAdd");
        // The region's column holds a value from 'A' upwards for each bird on its checklist. Empty
        // text sorts below 'A' and NULL matches no comparison, so birds off the list drop out.
        QCOMPARE(m_folder->column(QStringLiteral("SELECT Name FROM RegionData WHERE NZL >= 'A' ORDER BY SortOrder")),
                 (QStringList{QStringLiteral("Common Loon"), QStringLiteral("North Island Brown Kiwi"),
                              QStringLiteral("Tui")}));

        click(edit, "cmdPrint");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        QCOMPARE(m_reports->runs.size(), 1);
        // Copied for the same reason as in the life list test: a second report follows.
        const ReportRun check = m_reports->runs[0];
        QCOMPARE(check.reportFileName, m_folder->folder() + QStringLiteral("check.rpt"));
        QCOMPARE(check.windowTitle, QStringLiteral("Checklist for New Zealand"));
        QCOMPARE(check.formulas.value(0), QStringLiteral("strTitle = 'Checklist For New Zealand'"));
        // The same condition as in the query above, in the report's own syntax, so the printed
        // list and the table must agree.
        QCOMPARE(check.selectionFormula, QStringLiteral("{RegionData.NZL} >= 'A'"));
        QCOMPARE(column(check, QStringLiteral("Bird")),
                 (QStringList{QStringLiteral("Common Loon"), QStringLiteral("North Island Brown Kiwi"),
                              QStringLiteral("Tui")}));

        trigger("mnuLife");
        QWidget* life = window("frmLife");
        QVERIFY(life);
        clickOption(life, "optRegion_1");
        chooseListed(control<QListWidget>(life, QStringLiteral("lstRegion")), QStringLiteral("New Zealand"));
        auto* unsighted = control<QRadioButton>(life, QStringLiteral("optView_1"));
        // Checked before the click, because a disabled option would ignore it without a word.
        QVERIFY(unsighted->isEnabled());
        clickOption(life, "optView_1");
        QVERIFY(unsighted->isChecked());
        click(life, "cmdShow");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        QCOMPARE(m_reports->runs.size(), 2);
        const ReportRun& missing = m_reports->runs[1];
        QCOMPARE(missing.reportFileName, m_folder->folder() + QStringLiteral("Missing.rpt"));
        QCOMPARE(missing.windowTitle, QStringLiteral("Unsighted Checklist Birds"));
        // Of the three checklist birds, the kiwi and the Tui have been seen in New Zealand, which
        // leaves the loon.
        QCOMPARE(column(missing, QStringLiteral("Bird")), QStringList{QStringLiteral("Common Loon")});
    }

    // Exit stops at a site list whose new row has no name, and goes through once it has.
    void exitWaitsForANamedSite()
    {
        // The sighting window is open as well, so the exit has more to close than the window that
        // refuses.
        trigger("mnuSight");
        trigger("mnuSites");
        QWidget* sites = window("frmSite");
        QVERIFY(sites);
        click(sites, "cmdAdd");

        trigger("mnuExit");
        // Exactly one prompt: the refusal must not be repeated by other windows or by a second
        // attempt to close.
        QCOMPARE(m_prompts->titles(), QStringList{QStringLiteral("Missing Name")});
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("You must enter a Site name.")});
        QVERIFY(m_main->isVisible());
        QVERIFY(window("frmSite"));
        // A refused exit must leave the program usable, so the database has to stay open.
        QVERIFY(appState().appDatabase);
        auto* txtName = control<QLineEdit>(sites, QStringLiteral("txtName"));
        // Waits, as the focus may reach the field only after further events.
        QTRY_COMPARE(QApplication::focusWidget(), txtName);

        // Without this the first refusal would still be in the record and fail the check after the
        // second exit.
        m_prompts->clear();
        // Typed without setting the focus, so this relies on the refused exit having left the
        // cursor in the name field.
        QTest::keyClicks(txtName, "Cape May");
        // Update is never clicked: closing the list on exit has to write the pending row itself.
        trigger("mnuExit");
        QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(promptLog()));
        QVERIFY(!m_main->isVisible());
        // Closed windows may be deleted only once events run, so the area is given time to empty.
        QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(!appState().appDatabase);
        QVERIFY(!appState().sightingFormOpen);

        // Opened again to read what the exit left in the file.
        appState().appDatabase = Database::open(m_folder->databasePath());
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE Site = 'Cape May'")), 1);
        // Together with the count above: the refused exit left no nameless row, and the name was
        // written once.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE Site = ''")), 0);
    }
};

// Widgets need a full QApplication, which this macro creates, unlike the guiless one for the
// command line tests.
QTEST_MAIN(TstBirderDay)
#include "tst_birderday.moc"

// Every window the program opens, walked as a keyboard and screen-reader user meets it:
// no two controls of a window share an access key, each caption's and group box's key
// takes the focus to its field, and every glyph-only button and uncaptioned field has a name a screen
// reader can say.
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/frmrestore.h"
#include "app/helpviewer.h"
#include "app/windows.h"
#include "lists/frmfind2.h"
#include "lists/frmname.h"
#include "reports/reportobject.h"
#include "reports/reportpreview.h"
#include "sightings/filterdialog.h"
#include "sightings/frmfind.h"
#include "testsupport.h"
#include "transfer/frmdroppedbirds.h"
#include "transfer/frmimportplan.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <map>
#include <memory>

namespace {

bool inChildWindow(const QWidget* window)
{
    return qobject_cast<const QMdiSubWindow*>(window->parentWidget()) != nullptr;
}

// The widgets of type T in window, leaving out those of child windows it holds (the main
// window's task windows are walked on their own).
template <class T>
QList<T*> own(const QWidget* window)
{
    QList<T*> found;
    for (T* w : window->findChildren<T*>()) {
        const QWidget* up = w;
        while (up != window && !qobject_cast<const QMdiSubWindow*>(up))
            up = up->parentWidget();
        if (up == window)
            found << w;
    }
    return found;
}

QString describe(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), withoutAccessKeys(text));
}

// A control's claim on an access key; a native one (a tab, a frame) is left to Qt's
// shortcuts, which do not put a child window's keys before the menu bar's.
struct Claim {
    QString who;
    bool native = false;
};

// Each access key of window with the controls that claim it; a main window's menu bar
// claims its menus' keys (their entries are checked per menu).
std::map<int, QList<Claim>> accessKeys(QWidget* window)
{
    std::map<int, QList<Claim>> keys;
    const auto claim = [&](const QWidget* w, const QString& text, bool native = false) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            keys[key[0].toCombined()].append({describe(w, text), native});
    };
    for (const QAbstractButton* b : own<QAbstractButton>(window))
        claim(b, b->text());
    for (const QLabel* l : own<QLabel>(window))
        if (l->buddy())
            claim(l, l->text());
    for (const QGroupBox* g : own<QGroupBox>(window))
        claim(g, g->title(), true);
    for (const QTabBar* bar : own<QTabBar>(window))
        for (int t = 0; t < bar->count(); ++t)
            claim(bar, bar->tabText(t), true);
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (const QAction* a : main->menuBar()->actions())
            claim(main->menuBar(), a->text());
    return keys;
}

// Two controls of window with one key; in a child window also a tab or frame with a
// menu's key (buttons and captions win over the menu bar, those would be ambiguous).
QStringList keyClashes(QWidget* window)
{
    QStringList faults;
    for (const auto& [key, claims] : accessKeys(window)) {
        QStringList who;
        bool native = false;
        for (const Claim& c : claims) {
            who << c.who;
            native = native || c.native;
        }
        const QString line = QKeySequence(key).toString() + QStringLiteral(": ") + who.join(QStringLiteral(", "));
        if (claims.size() > 1)
            faults << line;
        const QKeyCombination combination = QKeyCombination::fromCombined(key);
        const bool menuKey = combination.keyboardModifiers() == Qt::AltModifier
            && QList<Qt::Key>{Qt::Key_F, Qt::Key_E, Qt::Key_R, Qt::Key_H}.contains(combination.key());
        if (native && menuKey && inChildWindow(window))
            faults << line + QStringLiteral(" against the menu bar");
    }
    return faults;
}

// Two entries of one menu with one key.
QStringList menuClashes(QWidget* window)
{
    QStringList faults;
    for (const QMenu* menu : own<QMenu>(window)) {
        std::map<int, QStringList> entries;
        for (const QAction* a : menu->actions())
            if (const QKeySequence key = QKeySequence::mnemonic(a->text()); !key.isEmpty())
                entries[key[0].toCombined()].append(withoutAccessKeys(a->text()));
        for (const auto& [key, who] : entries)
            if (who.size() > 1)
                faults << withoutAccessKeys(menu->title()) + QStringLiteral(" menu, ") + QKeySequence(key).toString()
                              + QStringLiteral(": ") + who.join(QStringLiteral(", "));
    }
    return faults;
}

// What a screen reader or the eye would miss: a caption showing its '&' because no field
// is its buddy, a glyph button without a name and a tip, a field nothing names.
QStringList namingFaults(QWidget* window)
{
    QStringList faults;
    QSet<const QWidget*> captioned;
    for (const QLabel* l : own<QLabel>(window)) {
        if (l->buddy())
            captioned << l->buddy();
        else if (l->textFormat() != Qt::RichText && !QKeySequence::mnemonic(l->text()).isEmpty())
            faults << describe(l, l->text()) + QStringLiteral(" has an access key but no field");
    }
    for (const QAbstractButton* b : own<QAbstractButton>(window)) {
        const QString shown = withoutAccessKeys(b->text());
        const bool glyphOnly = std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (b->isVisibleTo(window) && glyphOnly && (b->accessibleName().isEmpty() || b->toolTip().isEmpty()))
            faults << describe(b, b->text()) + QStringLiteral(" lacks an accessible name or a tip");
    }
    for (const QWidget* f : own<QWidget>(window)) {
        const bool field = qobject_cast<const QLineEdit*>(f) || qobject_cast<const QComboBox*>(f)
            || qobject_cast<const QAbstractItemView*>(f) || qobject_cast<const QAbstractSpinBox*>(f)
            || qobject_cast<const QPlainTextEdit*>(f) || qobject_cast<const QTextEdit*>(f);
        // A spin box's or combo box's own editor is named by its box.
        const bool inner = qobject_cast<const QAbstractSpinBox*>(f->parentWidget())
            || qobject_cast<const QComboBox*>(f->parentWidget());
        if (field && !inner && f->isVisibleTo(window) && (f->focusPolicy() & Qt::TabFocus) && !captioned.contains(f)
            && f->accessibleName().isEmpty())
            faults << f->objectName() + QStringLiteral(" has neither a caption nor an accessible name");
    }
    return faults;
}

// "caption>field" for every caption of window that names a field.
QStringList captions(QWidget* window)
{
    QStringList found;
    for (const QLabel* l : own<QLabel>(window))
        if (l->buddy())
            found << withoutAccessKeys(l->text()) + u'>' + l->buddy()->objectName();
    found.sort();
    return found;
}

// The focus somewhere in window outside field, so that a key taking it there shows.
void focusAwayFrom(QWidget* window, QWidget* field)
{
    for (QWidget* w : own<QWidget>(window)) {
        if (w != field && !field->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(window)
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::OtherFocusReason);
            if (QApplication::focusWidget() == w)
                return;
        }
    }
}

// Where a group box's key takes the focus: its checked option, else its first field, else
// nowhere (a box of read-only text has no key).
QWidget* firstFieldOf(QGroupBox* group)
{
    QWidget* first = nullptr;
    for (QWidget* w = group->nextInFocusChain(); w != group; w = w->nextInFocusChain()) {
        if (!group->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(group))
            continue;
        if (auto* option = qobject_cast<QRadioButton*>(w); option && option->isChecked())
            return option;
        if (!first)
            first = w;
    }
    return first;
}

} // namespace

class TestAccessKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowsKeysAndNames_data();
    void windowsKeysAndNames();
    void optionKeysLeadOnToTheirBoxes();

private:
    QWidget* open(const QString& which);

    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompts;
    std::unique_ptr<FrmMain> m_main;
    std::unique_ptr<ReportObject> m_report;
    std::unique_ptr<QWidget> m_dialog;
};

void TestAccessKeys::init()
{
    m_folder = std::make_unique<TestAppFolder>();
    m_prompts = std::make_unique<RecordingPrompter>();
    m_main = std::make_unique<FrmMain>(makeAppWindows());
    m_main->showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
}

void TestAccessKeys::cleanup()
{
    m_dialog.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ReportPreview*>(w))
            delete w;
    m_main.reset();
    m_report.reset();
    m_prompts.reset();
    m_folder.reset();
}

// The window named which, shown: a child window through the main window, a dialog made
// as the program makes it (top-level, not run modally, so that the test can drive it).
QWidget* TestAccessKeys::open(const QString& which)
{
    static const std::map<QString, AppWindow> children{
        {QStringLiteral("frmSight"), AppWindow::Sight},       {QStringLiteral("frmEditList"), AppWindow::EditList},
        {QStringLiteral("frmSite"), AppWindow::Sites},        {QStringLiteral("frmCounty"), AppWindow::Counties},
        {QStringLiteral("frmState"), AppWindow::States},      {QStringLiteral("frmCountry"), AppWindow::Countries},
        {QStringLiteral("frmName"), AppWindow::Names},        {QStringLiteral("frmLife"), AppWindow::Life},
        {QStringLiteral("frmSummary"), AppWindow::Summary},   {QStringLiteral("frmStats"), AppWindow::Stats},
        {QStringLiteral("frmFindRecord"), AppWindow::FindRecord}};
    if (const auto it = children.find(which); it != children.end())
        return m_main->showWindow(it->second);
    if (which == QLatin1String("frmMain"))
        return m_main.get();
    if (which == QLatin1String("frmFind")) {
        QWidget* sight = m_main->showWindow(AppWindow::Sight);
        QTest::mouseClick(sight->findChild<QPushButton*>(QStringLiteral("cmdBtns_5")), Qt::LeftButton);
        return m_main->findChild<FrmFind*>();
    }
    if (which == QLatin1String("frmReportPreview")) {
        m_report = std::make_unique<ReportObject>();
        m_report->setReportFileName(m_folder->folder() + QStringLiteral("World.rpt"));
        m_report->run();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<ReportPreview*>(w); preview && preview->isVisible())
                return preview;
        return nullptr;
    }
    const DroppedBird dropped{9, QStringLiteral("American Robin"), QStringLiteral("Turdus migratorius"), 2, false};
    if (which == QLatin1String("frmFilter")) {
        m_report = std::make_unique<ReportObject>();
        m_dialog = std::make_unique<FilterDialog>(*m_report);
    } else if (which == QLatin1String("frmFind2")) {
        m_dialog = std::make_unique<FrmFind2>(qobject_cast<FrmName*>(m_main->showWindow(AppWindow::Names)));
    } else if (which == QLatin1String("frmabout")) {
        m_dialog = std::make_unique<FrmAbout>();
    } else if (which == QLatin1String("frmHelp")) {
        m_dialog = std::make_unique<HelpViewer>();
    } else if (which == QLatin1String("frmRestore")) {
        m_dialog = std::make_unique<FrmRestore>(m_folder->databasePath(), QList<Backups::Copy>{});
    } else if (which == QLatin1String("frmImportPlan")) {
        m_dialog = std::make_unique<FrmImportPlan>(QStringLiteral("Import"), QStringList{QStringLiteral("2 sightings")}, true,
                                                   QStringLiteral("ebird.html"));
    } else if (which == QLatin1String("frmDroppedBirds")) {
        m_dialog = std::make_unique<FrmDroppedBirds>(m_folder->db(), QList<DroppedBird>{dropped});
    } else if (which == QLatin1String("frmMoveSightings")) {
        m_dialog = std::make_unique<FrmMoveSightings>(m_folder->db(), dropped, QStringLiteral("Rufous-backed Robin"));
    } else {
        return nullptr;
    }
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->show();
    return m_dialog.get();
}

void TestAccessKeys::windowsKeysAndNames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("expected");   // "caption>field", sorted
    QTest::newRow("main window") << "frmMain" << QStringList{};
    QTest::newRow("sighting") << "frmSight"
                              << QStringList{"Country>cmbCountry", "County/District>cmbCounty", "Date (mm/dd/yy)>txtDate",
                                             "Notes>txtNote", "Site>cmbSite", "State/Prov>cmbState", "Type>cmbType"};
    QTest::newRow("chooser") << "frmFind" << QStringList{"Enter Partial Name>txtName"};
    QTest::newRow("find record") << "frmFindRecord"
                                 << QStringList{"Criteria>txtValue", "Field>Combo_0", "Operator>Combo_1"};
    QTest::newRow("filter") << "frmFilter"
                            << QStringList{"Criteria>TxtVal_0", "Field1>cmbSort_0", "Field2>cmbSort_1", "Field3>cmbSort_2",
                                           "Field4>cmbSort_3", "Field>cmbField_0", "Function>cmbOp_0"};
    QTest::newRow("checklists") << "frmEditList" << QStringList{"Select a Checklist>cmbRegion"};
    QTest::newRow("sites") << "frmSite" << QStringList{"Edit Site Name>txtName", "Site List>grid"};
    QTest::newRow("counties") << "frmCounty" << QStringList{"County/District List>grid", "Edit Name>txtName"};
    QTest::newRow("states") << "frmState" << QStringList{"Edit Name>txtName", "State/Province List>grid"};
    QTest::newRow("countries") << "frmCountry" << QStringList{"Country List>grid", "Edit Name>txtName"};
    QTest::newRow("names") << "frmName" << QStringList{"Edit Name>txtFields_2", "Order>txtFields_1"};
    QTest::newRow("finder") << "frmFind2" << QStringList{"Enter Partial Name>txtName"};
    QTest::newRow("detailed") << "frmLife" << QStringList{};
    QTest::newRow("summary") << "frmSummary" << QStringList{};
    QTest::newRow("statistics") << "frmStats" << QStringList{};
    QTest::newRow("preview") << "frmReportPreview" << QStringList{};
    QTest::newRow("about") << "frmabout" << QStringList{};
    QTest::newRow("help") << "frmHelp" << QStringList{"Contents>lstTopics"};
    QTest::newRow("restore") << "frmRestore" << QStringList{};
    QTest::newRow("import plan") << "frmImportPlan"
                                 << QStringList{"Nothing has been written yet. Import these records?>txtPlan"};
    QTest::newRow("dropped birds") << "frmDroppedBirds"
                                   << QStringList{"Move to:>cboTarget",
                                                  "The new list no longer has these birds, but you have sightings of "
                                                  "them. They stay in your bird list. For a split, move the sightings "
                                                  "to the species they belong to now.>lstDropped"};
    QTest::newRow("move sightings") << "frmMoveSightings"
                                    << QStringList{"Sightings to give to Rufous-backed Robin:>twSightings"};
}

void TestAccessKeys::windowsKeysAndNames()
{
    QFETCH(QString, window);
    QFETCH(QStringList, expected);
    QWidget* w = open(window);
    QVERIFY(w);
    QCOMPARE(w->objectName(), window);
    QVERIFY(QTest::qWaitForWindowActive(w->window()));

    const QStringList faults = keyClashes(w) + menuClashes(w) + namingFaults(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(captions(w), expected);

    // Each caption with a key takes the focus to its field, from elsewhere in the window.
    for (QLabel* label : own<QLabel>(w)) {
        QWidget* field = label->buddy();
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        if (!field || key.isEmpty() || !label->isVisibleTo(w) || !field->isEnabled())
            continue;
        focusAwayFrom(w, field);
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), key[0].key(), key[0].keyboardModifiers());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && (focus == field || field->isAncestorOf(focus)),
                 qPrintable(QStringLiteral("%1 leads to %2").arg(describe(label, label->text()),
                                                                 focus ? focus->objectName() : QStringLiteral("nothing"))));
    }

    // Each group box with a field has a key; it takes the focus into the box, to the checked
    // option or first field (or back to the field the box last had).
    for (QGroupBox* group : own<QGroupBox>(w)) {
        const QKeySequence key = QKeySequence::mnemonic(group->title());
        QWidget* first = firstFieldOf(group);
        QVERIFY2(!first == key.isEmpty(), qPrintable(describe(group, group->title()) + (first ? QStringLiteral(" has no key")
                                                                                             : QStringLiteral(" has a key but no field"))));
        if (!first || !group->isVisibleTo(w))
            continue;
        focusAwayFrom(w, group);
        QWidget* last = group->focusWidget();
        QTest::keyClick(QApplication::focusWidget(), key[0].key(), key[0].keyboardModifiers());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && (focus == first || (last && focus == last)),
                 qPrintable(QStringLiteral("%1 leads to %2, not %3").arg(describe(group, group->title()),
                                                                        focus ? focus->objectName() : QStringLiteral("nothing"),
                                                                        first->objectName())));
    }
    QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(m_prompts->texts().join(u'\n')));
}

// The life list's options by their keys, then Tab on to the box the option offers.
void TestAccessKeys::optionKeysLeadOnToTheirBoxes()
{
    QWidget* life = open(QStringLiteral("frmLife"));
    QVERIFY(life);
    const auto option = [life](const char* name) { return life->findChild<QAbstractButton*>(QLatin1String(name)); };
    const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier); };
    QVERIFY(QApplication::focusWidget() && life->isAncestorOf(QApplication::focusWidget()));

    press(Qt::Key_N);
    QVERIFY(option("optRegion_1")->isChecked());
    QCOMPARE(QApplication::focusWidget(), option("optRegion_1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lstRegion"));
    QVERIFY(life->findChild<QWidget*>(QStringLiteral("lstRegion"))->isEnabled());

    press(Qt::Key_Y);
    QVERIFY(option("optType_1")->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtDate"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1995"));

    press(Qt::Key_A);
    QVERIFY(option("optSort_1")->isChecked());
    QVERIFY2(m_prompts->prompts.isEmpty(), qPrintable(m_prompts->texts().join(u'\n')));
}

QTEST_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"

/*
 * Checks how a BoundView keeps bound widgets, its record set and the database in step. Text typed
 * into a bound box reaches the database when the row is left, updated by the program or closed,
 * and validate is raised before that happens. Each test builds a Fixture with its own database,
 * acts through the record set, and compares the logged events and the stored values.
 */
#include "testsupport.h"

#include "common/appstate.h"
#include "common/fieldbinding.h"
#include "data/boundview.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// A view over the sighting join with its site and bird name bound, logging its events.
struct Fixture {
    // Declared first, so the database exists before the view opens it and is removed only after
    // the view is gone.
    TestAppFolder folder;
    BoundView view;
    QLineEdit site;
    QLabel name;
    QStringList log;

    Fixture()
    {
        view.setDatabaseName(folder.databasePath());
        view.setRecordSource(kBaseQuery + kDefaultOrder);
        bindLineEdit(view, QStringLiteral("Site"), &site);
        bindLabel(view, QStringLiteral("Name"), &name);
        QObject::connect(&view, &BoundView::validate, [this](RowAction a) { log << QStringLiteral("validate %1").arg(int(a)); });
        QObject::connect(&view, &BoundView::reposition, [this] { log << QStringLiteral("reposition"); });
        // Bindings come before this call so that the first row fills the widgets; the events it
        // raises are then cleared, and each test sees only its own.
        view.refresh();
        log.clear();
    }
    // Asks the database directly, so it tells what was written and not what the box shows.
    QString storedSite(int sighting) const
    {
        return folder.scalar(QStringLiteral("SELECT Site FROM Sightings WHERE Sighting_ID = ?"), {sighting}).toString();
    }
};

static QString validate(RowAction action)
{
    return QStringLiteral("validate %1").arg(int(action));
}

class TestBoundView : public QObject {
    Q_OBJECT
private slots:
    void refreshShowsFirstRow();
    void leavingWritesEditsAfterValidate();
    void programUpdateRaisesValidateAndTakesEdits();
    void deleteRaisesValidateWithoutWriting();
    void closeWritesPendingEdits();
    void restoreFieldsDropsEdits();
    void addNewKeepsProgramValues();
};

void TestBoundView::refreshShowsFirstRow()
{
    Fixture f;
    QCOMPARE(f.site.text(), QStringLiteral("Prospect Park"));
    QCOMPARE(f.name.text(), QStringLiteral("American Robin"));
    QCOMPARE(f.view.recordSet().absolutePosition(), 0);
}

void TestBoundView::leavingWritesEditsAfterValidate()
{
    Fixture f;
    QString siteAtValidate;
    // Reads the database from inside validate: finding the old site there proves that the write
    // comes afterwards.
    QObject::connect(&f.view, &BoundView::validate, [&] { siteAtValidate = f.storedSite(1); });
    f.site.setText(QStringLiteral("Jamaica Bay"));
    f.view.recordSet().moveNext();
    QCOMPARE(f.log, (QStringList{validate(RowAction::Move), QStringLiteral("reposition")}));
    QCOMPARE(siteAtValidate, QStringLiteral("Prospect Park"));
    QCOMPARE(f.storedSite(1), QStringLiteral("Jamaica Bay"));
    QCOMPARE(f.name.text(), QStringLiteral("Blue Jay"));
    // Moving again without edits writes nothing.
    f.view.recordSet().moveNext();
    // Sighting 2 keeps its own site, so the text typed for the first row was not carried along.
    QCOMPARE(f.storedSite(2), QStringLiteral("Prospect Park"));
}

void TestBoundView::programUpdateRaisesValidateAndTakesEdits()
{
    Fixture f;
    f.site.setText(QStringLiteral("Jamaica Bay"));
    RecordSet& rs = f.view.recordSet();
    rs.edit();
    // The program changes the bird while the box holds an unsaved site. One update stores both,
    // and the bound name follows the new Bird_ID through the join.
    rs.setValue(QStringLiteral("Bird_ID"), 4);
    rs.update();
    QCOMPARE(f.log, QStringList{validate(RowAction::Update)});
    QCOMPARE(f.storedSite(1), QStringLiteral("Jamaica Bay"));
    QCOMPARE(f.name.text(), QStringLiteral("Bald Eagle"));
}

void TestBoundView::deleteRaisesValidateWithoutWriting()
{
    Fixture f;
    f.view.recordSet().moveLast();
    // Drops the events of moveLast, leaving only those of the deletion.
    f.log.clear();
    f.site.setText(QStringLiteral("Elsewhere"));
    f.view.recordSet().deleteCurrent();
    QCOMPARE(f.log, QStringList{validate(RowAction::Delete)});
    QCOMPARE(f.folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Site = 'Elsewhere'")), 0);
    QCOMPARE(f.folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings WHERE Sighting_ID = 12")), 0);
}

void TestBoundView::closeWritesPendingEdits()
{
    Fixture f;
    f.site.setText(QStringLiteral("Jamaica Bay"));
    f.view.close();
    // Closing raises a single validate and no reposition, as there is no row to go to.
    QCOMPARE(f.log, QStringList{validate(RowAction::Close)});
    QCOMPARE(f.storedSite(1), QStringLiteral("Jamaica Bay"));
    QVERIFY(!f.view.hasRecordSet());
}

void TestBoundView::restoreFieldsDropsEdits()
{
    Fixture f;
    f.site.setText(QStringLiteral("Jamaica Bay"));
    QVERIFY(f.view.fieldsChanged());
    f.view.restoreFields();
    QCOMPARE(f.site.text(), QStringLiteral("Prospect Park"));
    // Leaving the row would write any pending edit, so the unchanged site shows that restoreFields
    // dropped it.
    f.view.recordSet().moveNext();
    QCOMPARE(f.storedSite(1), QStringLiteral("Prospect Park"));
}

void TestBoundView::addNewKeepsProgramValues()
{
    Fixture f;
    RecordSet& rs = f.view.recordSet();
    rs.addNew();
    rs.setValue(QStringLiteral("Date"), QDate(2003, 9, 1));
    rs.setValue(QStringLiteral("Site"), QStringLiteral("New Site"));
    rs.update();
    // Starting the new record and saving it each raise validate. The log is compared before the
    // bookmark move below.
    QCOMPARE(f.log, (QStringList{validate(RowAction::AddNew), validate(RowAction::Update)}));
    rs.setBookmark(rs.lastModified());
    QCOMPARE(f.site.text(), QStringLiteral("New Site"));
    // The values went into a new record, and the row shown before it was left alone.
    QCOMPARE(f.storedSite(1), QStringLiteral("Prospect Park"));
}

QTEST_MAIN(TestBoundView)
#include "tst_boundview.moc"

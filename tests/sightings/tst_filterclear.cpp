// Clear Filter: the view back on every sighting by date, the report unfiltered by date.
#include "common/appstate.h"
#include "data/boundview.h"
#include "data/errors.h"
#include "reports/reportobject.h"
#include "sightings/filterbuilder.h"
#include "testsupport.h"

#include <QDate>
#include <QtTest>

// Tests clearFilter() on a view with rows, on an empty one and on one that cannot be queried. Each
// test first puts a filtered state into the application state and the report, so that a value left
// alone can be told from one that was reset.
class TestFilterClear : public QObject {
    Q_OBJECT
private slots:
    void clearsAFilteredView();
    void emptyView();
    void failurePropagates();
};

namespace {

// The state a filtered Apply leaves behind.
void applyFilterState(ReportObject& report)
{
    // A reference, so the writes go to the shared state. The positions mean field 6 "Country",
    // function 0 "=", sort field 3 "Site" and direction 1 "Descending", in step with the query
    // text above them.
    AppState& s = appState();
    s.sightingQuery = SqlQuery(s.baseQuery + QStringLiteral("WHERE Country = ? ORDER BY Site DESC"), {"Canada"});
    s.sortClause = QStringLiteral("ORDER BY Site DESC");
    s.reportSelection = QStringLiteral("{Sightings.Country} = 'Canada'");
    s.filterField[0] = 6;
    s.filterFunction[0] = 0;
    s.filterCriteria[0] = QStringLiteral("Canada");
    s.sortField[0] = 3;
    s.sortOrder[0] = 1;
    report.setSortField(0, QStringLiteral("-{Sightings.Site}"));
    // A second key that no part of the query mentions. It is there to show that clearing replaces
    // key 0 alone.
    report.setSortField(1, QStringLiteral("+{Sightings.Note}"));
}

}  // namespace

void TestFilterClear::clearsAFilteredView()
{
    TestAppFolder folder;
    ReportObject report;
    applyFilterState(report);
    // A copy, not a reference; otherwise the later comparisons would hold the state against
    // itself.
    const AppState before = appState();

    BoundView view;
    view.setDatabaseName(folder.folder() + QStringLiteral("Master.mdb"));
    view.setRecordSource(appState().sightingQuery);
    view.refresh();
    QCOMPARE(view.recordSet().recordCount(), 3);

    clearFilter(view, report);

    // The comparison is exact, including the leading blank and the mixed case of "Order by".
    const SqlQuery all(appState().baseQuery + QStringLiteral(" Order by Date ASC"));
    QCOMPARE(appState().sightingQuery, all);
    QCOMPARE(view.recordSource(), all);
    QCOMPARE(view.recordSet().recordCount(), 13);
    // Positions count from 0, so 12 is the last of 13 rows: the view ends up on the newest
    // sighting, the Killdeer.
    QCOMPARE(view.recordSet().absolutePosition(), 12);
    QCOMPARE(view.recordSet().value(QStringLiteral("Date")).toDate(), QDate(2001, 7, 4));
    QCOMPARE(view.recordSet().value(QStringLiteral("Name")).toString(), QStringLiteral("Killdeer"));
    QCOMPARE(report.sortField(0), QStringLiteral("+{Sightings.Date}"));
    QCOMPARE(report.sortField(1), QStringLiteral("+{Sightings.Note}"));
    QCOMPARE(appState().reportSelection, QString());
    // The dialog's memory and the last order clause stay for the next opening.
    QCOMPARE(appState().sortClause, before.sortClause);
    QCOMPARE(appState().filterField, before.filterField);
    QCOMPARE(appState().filterCriteria, before.filterCriteria);
    QCOMPARE(appState().sortField, before.sortField);
    QCOMPARE(appState().sortOrder, before.sortOrder);
}

// Clearing moves to the last row, and here there is none. The call must still succeed, leave no
// current row and reset the report.
void TestFilterClear::emptyView()
{
    TestAppFolder folder(TestAppFolder::Data::Empty);
    ReportObject report;
    applyFilterState(report);

    BoundView view;
    view.setDatabaseName(folder.folder() + QStringLiteral("Master.mdb"));
    view.setRecordSource(appState().sightingQuery);
    view.refresh();

    clearFilter(view, report);
    QCOMPARE(view.recordSet().recordCount(), 0);
    QVERIFY(!view.recordSet().hasCurrent());
    QCOMPARE(report.sortField(0), QStringLiteral("+{Sightings.Date}"));
    QCOMPARE(appState().reportSelection, QString());
}

void TestFilterClear::failurePropagates()
{
    TestAppFolder folder;
    ReportObject report;
    applyFilterState(report);

    BoundView view;
    // Naming a file that does not exist raises nothing yet. The error comes when clearFilter()
    // queries the view.
    view.setDatabaseName(folder.folder() + QStringLiteral("Missing.mdb"));
    try {
        clearFilter(view, report);
        QFAIL("no error from a view without its database");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrFileNotFound));
    }
    // Stopped at the re-query: the report is untouched.
    QCOMPARE(report.sortField(0), QStringLiteral("-{Sightings.Site}"));
    QCOMPARE(appState().reportSelection, QStringLiteral("{Sightings.Country} = 'Canada'"));
}

QTEST_MAIN(TestFilterClear)
#include "tst_filterclear.moc"

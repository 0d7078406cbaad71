// Marks kept beside the sightings: every life list, summary and unsighted report selects
// the same rows as when the marks lived in the sightings' own rows, older files bring
// their marks along, and statements that write Sightings.Mark still decide the marks.

#include "lifelists/listreports.h"
#include "lifelists/marking.h"

#include "common/appstate.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"
#include "reports/formula.h"
#include "reports/reportobject.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The last version whose marks lived only in the sightings' rows.
constexpr int kInRowVersion = 4;

// Sightings the fixture lacks: undated ones, a mark another program left in another
// case, other text and NULL.
const QString kMoreSightings = QStringLiteral(
    "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, District, State, Country, Mark) VALUES "
    "(15, 9, NULL, 'Kings', 'New York', 'USA', 't'), (16, 7, NULL, 'Kings', 'New York', 'USA', NULL), "
    "(17, 4, NULL, 'Essex', 'Ontario', 'Canada', 'x'), (18, 12, '2001-06-01', '', '', 'Canada', 'T')");

// Chooses the settings, the marking and the in-row counterpart together: settingsOf,
// markAsTheWindowsDo and markInRows each switch on it, so a new kind needs a case in all three.
enum class Report { FirstSightings, Summary, Unsighted };

// One window's marking and the report after it, described once and then run on both files:
// markAsTheWindowsDo marks the current schema, markInRows the older one, and runReport reads
// either.
struct Step {
    // An empty inRow means that a summary writes no marks. It has to be empty just where
    // summaryMarks() is false for the choice, otherwise one file is marked anew and the other
    // keeps its old marks.
    Step(Report r, const RegionChoice& c, const QString& inRow = {}, int sort = 2)
        : report(r), choice(c), inRowMarks(inRow), sortIndex(sort)
    {
    }
    Report report;
    RegionChoice choice;
    // The summary's marks as they were written into the sightings' rows.
    QString inRowMarks;
    // Read for first-sighting lists alone; runReport turns it into a sort key through
    // firstSightingSortKey.
    int sortIndex;
};

// Without a year the choice stands for a life list, with one for a year list.
RegionChoice region(RegionKind kind, const QString& name = QString(), std::optional<int> year = std::nullopt)
{
    return RegionChoice{kind, name, year};
}

// The report functions take the year as text while the marking functions read the number in
// RegionChoice. Converting here keeps both on the same year: 2001 becomes "2001", and no year
// stays no value.
std::optional<QString> yearText(const RegionChoice& choice)
{
    return choice.year ? std::optional<QString>(QString::number(*choice.year)) : std::nullopt;
}

ListReport settingsOf(const Step& step)
{
    const RegionChoice& c = step.choice;
    switch (step.report) {
    case Report::FirstSightings: return firstSightingReport(c.kind, c.name, yearText(c));
    case Report::Summary: return summaryReport(c.kind, c.name, yearText(c));
    case Report::Unsighted: return unsightedReport(c.kind, c.name, yearText(c));
    }
    // Reached only by a value outside the three enumerators, as each case returns.
    return {};
}

// What the windows run before their report.
void markAsTheWindowsDo(Database& db, const Step& step)
{
    switch (step.report) {
    case Report::FirstSightings:
        replaceFirstSightingMarks(db, step.choice);
        break;
    case Report::Summary:
        // A summary that needs no marks leaves those of the step before in place. The reports test
        // relies on this, since it compares the marks after such a summary too.
        if (summaryMarks(step.choice.kind, step.choice.year.has_value()))
            replaceRegionSightingMarks(db, step.choice);
        break;
    case Report::Unsighted:
        // Old checklist marks are cleared before the new ones are set, within one runMarking call,
        // so that two unsighted reports in a row do not add up. The dereference needs a checklist
        // code for the region, so a step may only name a region that has one.
        runMarking(db, [&] {
            clearChecklistMarks(db);
            markChecklistBirds(db, *checklistCode(db, step.choice.kind, step.choice.name), step.choice);
        });
        break;
    }
}

// The same marks written into the sightings' rows of a file of the older schema.
void markInRows(Database& db, const Step& step)
{
    switch (step.report) {
    case Report::FirstSightings:
        // Every row is blanked first, the 't', 'x' and NULL of the extra sightings included, so
        // that nothing from an earlier step mixes with the marks of the walk.
        db.execute(QStringLiteral("UPDATE Sightings SET Mark = ''"));
        markFirstSightingsByWalk(db, step.choice);
        break;
    case Report::Summary:
        // With no statement the rows are not blanked either, which matches the window's side,
        // where the earlier marks stay as well.
        if (!step.inRowMarks.isEmpty()) {
            db.execute(QStringLiteral("UPDATE Sightings SET Mark = ''"));
            db.execute(step.inRowMarks);
        }
        break;
    case Report::Unsighted:
        // Checklist marking goes through the same calls on both files, so it has no separate
        // in-row form.
        markAsTheWindowsDo(db, step);
        break;
    }
}

ReportRun runReport(const std::shared_ptr<Database>& db, const Step& step)
{
    // Nothing hands the sink to the report, so it must exist before run() and live through it to
    // record the run.
    RecordingReportSink sink;
    ReportObject report;
    // The sort order is not part of the ListReport that settingsOf returns, so a first-sighting
    // list sets it on the report itself.
    if (step.report == Report::FirstSightings)
        report.setSortField(0, firstSightingSortKey(step.sortIndex));
    applyReport(report, settingsOf(step));
    report.setDatabase(db);
    report.run();
    // If nothing was recorded, value(0) gives an empty run instead of failing here; the caller's
    // check for rows then catches it.
    return sink.runs.value(0);
}

// Each row becomes one string, its values joined by a bar, so that whole results compare as lists.
// NULL is spelled out because toString() would make it look like empty text.
QStringList rowsOf(Database& db, const QString& sql)
{
    QStringList rows;
    Statement read(db, sql);
    while (read.next()) {
        QStringList values;
        for (int i = 0; i < read.columnCount(); ++i)
            values << (read.value(i).isNull() ? QStringLiteral("NULL") : read.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// What every report can read of the marks: the sightings with their marks, and the
// summary grouped by mark.
QStringList marksSeen(Database& db)
{
    // quote() keeps marks apart that look alike: '' reads as two quote marks, NULL as the bare
    // word, and 't' differs from 'T'. The binary collation in the second query puts 'T' before 't'
    // whatever the column's own collation, so both files list their groups in one order.
    return rowsOf(db, QStringLiteral("SELECT Sighting_ID, quote(Mark) FROM AllSightings ORDER BY Sighting_ID"))
           + rowsOf(db, QStringLiteral("SELECT quote(Mark), Bird_ID, FirstDate, FirstSite, Sightings FROM Summary5 "
                                       "ORDER BY Mark COLLATE BINARY, Bird_ID"));
}

// A file as the older schema made it, with the fixture and the extra sightings.
class InRowFile {
public:
    // The file must be built at the older version before it is opened, and the extra sightings go
    // in through that connection, so their marks land in the rows as that schema keeps them.
    InRowFile()
    {
        buildOlderTestDatabase(path(), kInRowVersion);
        db = Database::open(path());
        db->execute(kMoreSightings);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("Old.mdb")); }
    std::shared_ptr<Database> db;

private:
    // Each object has its own folder, so two of them in one test do not share a file although both
    // call it Old.mdb.
    QTemporaryDir m_dir;
};

} // namespace

// The tests use the older schema as their oracle: the same work is done on a current file and on
// an InRowFile, and what can be read of the marks must agree. The last test differs, as it checks
// the query plan on the current schema alone.
class TestSightingMarks : public QObject {
    Q_OBJECT

private slots:
    void reportsSelectTheInRowMarksRows();
    void upgradeMovesTheMarks();
    void statementsOnSightingsDecideTheMarks_data();
    void statementsOnSightingsDecideTheMarks();
    void markedRowsAreFoundFromTheMarks_data();
    void markedRowsAreFoundFromTheMarks();
};

// Both files go through one sequence without a reset between steps, so each step starts from the
// marks its predecessor left. Reordering or removing steps changes what the later ones prove.
void TestSightingMarks::reportsSelectTheInRowMarksRows()
{
    TestAppFolder app;
    app.exec(kMoreSightings);
    InRowFile old;
    // Were the older file already upgraded, the test would compare the new way of marking with
    // itself.
    QCOMPARE(Schema::fileVersion(*old.db), kInRowVersion);
    const std::shared_ptr<Database> current = appState().appDatabase;

    // The parentheses matter once within() adds a year: AND binds tighter than OR, so without them
    // the Canadian sightings of all years would be marked.
    const QString nam = QStringLiteral("(Country = 'Canada' or Country = 'USA')");
    const auto within = [](const QString& condition, int year) {
        // An empty condition and 1995 give WHERE Date BETWEEN '1995-01-01' AND '1995-12-31'. The
        // second arg() fills both places of the year. Undated sightings stay unmarked, because a
        // comparison with NULL is not true.
        return QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE %1 Date BETWEEN '%2-01-01' AND '%2-12-31'")
            .arg(condition.isEmpty() ? QString() : condition + QStringLiteral(" AND "))
            .arg(year);
    };
    // Each list after a different one, as a birder moves between the windows; a list
    // run twice; every kind of list, summary and unsighted report.
    const QList<Step> steps = {
        {Report::FirstSightings, region(RegionKind::World), {}, 0},
        {Report::Summary, region(RegionKind::UsaCanada), QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE ") + nam},
        {Report::Summary, region(RegionKind::UsaCanada), QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE ") + nam},
        {Report::FirstSightings, region(RegionKind::UsaCanada), {}, 1},
        {Report::FirstSightings, region(RegionKind::Country, QStringLiteral("USA"), 2001)},
        {Report::Summary, region(RegionKind::World, {}, 2001), within({}, 2001)},
        {Report::Summary, region(RegionKind::World, {}, 2001), within({}, 2001)},
        {Report::FirstSightings, region(RegionKind::UsaCanada, {}, 2001)},
        {Report::Summary, region(RegionKind::Country, QStringLiteral("USA"), 1995), within(QStringLiteral("Country = 'USA'"), 1995)},
        {Report::FirstSightings, region(RegionKind::State, QStringLiteral("New York"))},
        {Report::Summary, region(RegionKind::State, QStringLiteral("Hawke's Bay"), 1998),
         within(QStringLiteral("State = 'Hawke''s Bay'"), 1998)},
        {Report::FirstSightings, region(RegionKind::Country, QStringLiteral("Canada"))},
        {Report::Summary, region(RegionKind::UsaCanada, {}, 2001), within(nam, 2001)},
        {Report::FirstSightings, region(RegionKind::County, QStringLiteral("Kings"))},
        {Report::Summary, region(RegionKind::County, QStringLiteral("Kings"), 2001), within(QStringLiteral("District = 'Kings'"), 2001)},
        {Report::FirstSightings, region(RegionKind::World, {}, 2001)},
        {Report::Summary, region(RegionKind::World)},
        {Report::Summary, region(RegionKind::Country, QStringLiteral("Côte d'Ivoire"))},
        {Report::Summary, region(RegionKind::State, QStringLiteral("New York"))},
        {Report::Summary, region(RegionKind::County, QStringLiteral("Kings"))},
        {Report::Unsighted, region(RegionKind::UsaCanada)},
        {Report::Unsighted, region(RegionKind::State, QStringLiteral("Ontario"), 1996)},
        {Report::Summary, region(RegionKind::UsaCanada), QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE ") + nam},
        {Report::Summary, region(RegionKind::World, {}, 1995), within({}, 1995)},
        {Report::Summary, region(RegionKind::UsaCanada), QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE ") + nam},
        {Report::FirstSightings, region(RegionKind::County, QStringLiteral("Essex"), 1996)},
        {Report::FirstSightings, region(RegionKind::World)},
    };
    // Both files are marked before either report runs, and a failure names the step by its index
    // and window title.
    for (int i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const QByteArray what = "step " + QByteArray::number(i) + ": " + settingsOf(step).windowTitle.toUtf8();
        markAsTheWindowsDo(*current, step);
        markInRows(*old.db, step);
        const ReportRun now = runReport(current, step);
        const ReportRun before = runReport(old.db, step);
        // Two empty reports would be equal and prove nothing, so each step must be chosen to show
        // at least one row.
        QVERIFY2(!before.rows.isEmpty(), what.constData());
        QVERIFY2(now.rows == before.rows, what.constData());
        QCOMPARE(now.columns, before.columns);
        // Unsighted reports are judged by their rows and columns alone. For the others the marks
        // must agree as well, even after a summary that wrote none, where those of the step before
        // must still stand.
        if (step.report != Report::Unsighted)
            QVERIFY2(marksSeen(*current) == marksSeen(*old.db), what.constData());
    }
}

void TestSightingMarks::upgradeMovesTheMarks()
{
    InRowFile old;
    // Marks as the last run of an older Sorvi left them, and some of another program.
    old.db->execute(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Country = 'USA'"));
    // This has to follow the USA update, which would overwrite a NULL on a USA sighting. That
    // update also turns the NULL of sighting 16 into 'T', so it cannot serve as the NULL that has
    // to survive.
    old.db->execute(QStringLiteral("UPDATE Sightings SET Mark = NULL WHERE Sighting_ID = 6"));
    const QStringList before = marksSeen(*old.db);
    // The comparison with '' is not true for NULL, so sighting 6 is not counted as marked.
    const int marked = rowsOf(*old.db, QStringLiteral("SELECT 1 FROM Sightings WHERE Mark <> ''")).size();
    // The extra sightings 15 to 18 make four marked rows by themselves: 15 and 16 through the USA
    // update, 17 with 'x' and 18 with 'T'. More than four means that the fixture's own sightings
    // carry marks too.
    QVERIFY(marked > 4);

    QCOMPARE(int(Schema::standing(*old.db)), int(Schema::Standing::Older));
    Schema::upgrade(*old.db);
    QCOMPARE(Schema::fileVersion(*old.db), Schema::latestVersion());
    QCOMPARE(marksSeen(*old.db), before);
    // One row for each marked sighting; the NULL of sighting 6 gets none.
    QCOMPARE(rowsOf(*old.db, QStringLiteral("SELECT 1 FROM SightingMarks")).size(), marked);
    // The sightings' own rows keep no mark, and NULL stays NULL.
    QCOMPARE(rowsOf(*old.db, QStringLiteral("SELECT Sighting_ID, quote(Mark) FROM Sightings WHERE Mark IS NOT ''")),
             QStringList{QStringLiteral("6|NULL")});

    // The next run replaces the moved marks like any others.
    replaceFirstSightingMarks(*old.db, region(RegionKind::World));
    // A fresh older file that never held the USA marks gives the expected result, so any moved
    // mark that outlived the new run would show as a difference.
    InRowFile oracle;
    markInRows(*oracle.db, {Report::FirstSightings, region(RegionKind::World)});
    QCOMPARE(marksSeen(*old.db), marksSeen(*oracle.db));
}

// Each statement runs after the USA/Canada life summary has marked both files. In the older file a
// mark is a plain column of its row, and that behaviour is what the current schema has to
// reproduce.
void TestSightingMarks::statementsOnSightingsDecideTheMarks_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("clear every row") << QStringLiteral("Update Sightings SET Mark = ''");
    // The marks are read through the view: Sightings.Mark holds only what others wrote.
    QTest::newRow("clear the marked rows")
        << QStringLiteral("UPDATE Sightings SET Mark = '' WHERE Sighting_ID IN "
                          "(SELECT Sighting_ID FROM AllSightings WHERE Mark = 'T' AND Country = 'USA')");
    QTest::newRow("mark a region") << QStringLiteral("Update Sightings SET Mark = 'T' Where Country = 'Peru'");
    QTest::newRow("other text on marked rows") << QStringLiteral("UPDATE Sightings SET Mark = 'x' WHERE Country = 'USA'");
    // Writing a column other than Mark must leave the marks as they are.
    QTest::newRow("another column") << QStringLiteral("UPDATE Sightings SET Note = 'seen' WHERE Country = 'USA'");
    // Only key 2 comes back, and without a mark: the new sighting must not inherit the one its
    // predecessor had.
    QTest::newRow("delete, then the key again")
        << QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID IN (1, 2, 3); "
                          "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Country) VALUES (2, 5, '2003-01-01', 'USA')");
    // The mark has to follow the sighting from key 10 to key 40.
    QTest::newRow("a new key") << QStringLiteral("UPDATE Sightings SET Sighting_ID = 40 WHERE Sighting_ID = 10");
    QTest::newRow("a new key and mark")
        << QStringLiteral("UPDATE Sightings SET Sighting_ID = 41, Mark = 'x' WHERE Sighting_ID = 12");
    // The mark written with each new row counts, not the one its country has: 30 stays blank
    // although the USA is marked, and 31 keeps 'x' with its country in another case. 34 tests a
    // NULL country.
    QTest::newRow("added in a marked country")
        << QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Country, Mark) VALUES "
                          "(30, 5, '2003-01-01', 'USA', ''), (31, 6, '2003-01-02', 'canada', 'x'), "
                          "(32, 7, '2003-01-03', 'Peru', 'x'), (34, 8, '2003-01-04', NULL, 'x')");
    QTest::newRow("added, then its mark written")
        << QStringLiteral("INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Country, Mark) VALUES "
                          "(33, 5, '2003-01-01', 'USA', ''); UPDATE Sightings SET Mark = 't' WHERE Sighting_ID = 33");
    // A mark in the row does not depend on the country once written, so sightings that leave the
    // USA or Canada keep theirs.
    QTest::newRow("out of a marked country") << QStringLiteral("UPDATE Sightings SET Country = 'Peru' WHERE Sighting_ID IN (3, 9)");
    // The reverse: sightings that arrive in the USA stay unmarked until the next summary runs.
    QTest::newRow("into a marked country")
        << QStringLiteral("UPDATE Sightings SET Country = 'USA' WHERE Country = 'Peru' OR Country IS NULL");
    // Canadian sightings go from 'T' to 'x' as they move. Those with a NULL country are left out,
    // since the comparison is not true for them.
    QTest::newRow("country and mark at once")
        << QStringLiteral("UPDATE Sightings SET Country = 'USA', Mark = 'x' WHERE Country <> 'USA'");
    QTest::newRow("a new key and country")
        << QStringLiteral("UPDATE Sightings SET Sighting_ID = 42, Country = 'New Zealand' WHERE Sighting_ID = 10");
    // With no key given, SQLite normally takes the highest one left plus one, which can be 18
    // again. The new sighting is blank and must stay so, although the old 18 was marked.
    QTest::newRow("the last sighting gone, its key given again")
        << QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = 18; "
                          "INSERT INTO Sightings (Bird_ID, Date, Country, Mark) VALUES (3, '2003-01-01', 'USA', '')");
    QTest::newRow("a marked sighting gone, its key again elsewhere")
        << QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID = 4; "
                          "INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Country) VALUES (4, 1, '2003-01-01', 'Canada')");
}

void TestSightingMarks::statementsOnSightingsDecideTheMarks()
{
    QFETCH(QString, statement);
    TestAppFolder app;
    app.exec(kMoreSightings);
    InRowFile old;
    // The USA/Canada life summary's marks, then a statement of the sqlite3 shell or a
    // template on both files.
    const Step summary{Report::Summary, region(RegionKind::UsaCanada),
                       QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Country = 'Canada' OR Country = 'USA'")};
    markAsTheWindowsDo(app.db(), summary);
    markInRows(*old.db, summary);
    // Both files must agree before the statement runs, or a later difference could not be blamed
    // on it.
    QCOMPARE(marksSeen(app.db()), marksSeen(*old.db));
    // The parts run one at a time, so a test statement must not hold a semicolon and a space
    // inside a text value.
    for (const QString& part : statement.split(QStringLiteral("; "))) {
        app.exec(part);
        old.db->execute(part);
    }
    // Compared after the last part only, so the states between the parts go unchecked.
    QCOMPARE(marksSeen(app.db()), marksSeen(*old.db));
    // Still the same after the next summary.
    markAsTheWindowsDo(app.db(), summary);
    markInRows(*old.db, summary);
    QCOMPARE(marksSeen(app.db()), marksSeen(*old.db));
}

void TestSightingMarks::markedRowsAreFoundFromTheMarks_data()
{
    QTest::addColumn<QString>("selection");
    QTest::newRow("life list") << QStringLiteral("{AllSightings.Mark} = 'T'");
    QTest::newRow("country life list") << QStringLiteral("{AllSightings.Mark} = 'T' And {AllSightings.Country} = 'USA'");
}

void TestSightingMarks::markedRowsAreFoundFromTheMarks()
{
    QFETCH(QString, selection);
    TestAppFolder app;
    // Gives the planner statistics on the fixture's tables, which it may weigh when it picks the
    // plan checked below.
    app.exec(QStringLiteral("ANALYZE"));
    const auto tree = parseFormula(selection);
    // Names quoted as the report engine writes them.
    const SqlQuery where = compileFormula(*tree, [](const FieldRef& f) -> QString {
        return QLatin1Char('"') + f.table + QStringLiteral("\".\"") + f.field + QLatin1Char('"');
    });
    // Only the plan is examined, not the rows. The condition and its bound values come from the
    // compiled formula, so a change in how formulas compile can change the plan as well.
    const QStringList plan = queryPlan(app.db(), {QStringLiteral("SELECT Name FROM AllSightings WHERE ") + where.text,
                                                  where.parameters});
    const QString text = plan.join(QLatin1Char('\n'));
    // The marked part starts from SightingMarks and finds each sighting by its key; the
    // rest reads an index of the sightings' own marks or of the region. A pass over all
    // sightings is made only for each country mark (none after a life list): the country
    // marks are the outer loop of their part.
    QVERIFY2(plan.contains(QStringLiteral("SCAN SightingMarks")), qPrintable(text));
    QVERIFY2(plan.contains(QStringLiteral("SEARCH Sightings USING INTEGER PRIMARY KEY (rowid=?)")), qPrintable(text));
    // Matches a scan of Sightings, over an index too, and a search by a range of keys, which can
    // read just as many rows. The lookup by one key, with rowid=?, is not matched. The space or
    // line end after the name keeps out longer names that start the same way.
    const QRegularExpression scan(
        QStringLiteral("^(SCAN Sightings( |$)|SEARCH Sightings USING INTEGER PRIMARY KEY \\(rowid<)"));
    const QRegularExpression countryMarks(QStringLiteral("^(SCAN|SEARCH) CountryMarks( |$)"));
    // Without this check, a plan that no longer touches CountryMarks and has no scan would pass
    // the loop below.
    QVERIFY2(!plan.filter(countryMarks).isEmpty(), qPrintable(text));
    for (int i = 0; i < plan.size(); ++i) {
        // A full pass is accepted only as the inner loop of a country mark, so the two lines
        // before it must be UNION ALL and then CountryMarks. The test i > 1 comes first because
        // plan[i - 2] needs two earlier lines.
        if (scan.match(plan[i]).hasMatch())
            QVERIFY2(i > 1 && countryMarks.match(plan[i - 1]).hasMatch() && plan[i - 2] == QStringLiteral("UNION ALL"),
                     qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestSightingMarks)
#include "tst_sightingmarks.moc"

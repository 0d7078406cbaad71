// Texts compare, group and sort without regard to case for every letter, in formulas,
// report groups and totals, and the filter conditions; the common conditions keep their
// indexes; and the file stays readable by SQLite without Sorvi's functions.
#include "reports/formula.h"
#include "reports/reportdata.h"

#include "data/errors.h"
#include "data/statement.h"
#include "data/textfold.h"
#include "testsupport.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// Builds the report from a template in the test's folder, through a Database opened on the same
// path as app.db(). Changes made with app.exec have to come before the call to be in the result.
// An empty selection leaves the rows unrestricted; sort takes one key such as
// "+{AllSightings.Name}" and fills the first sort slot.
std::shared_ptr<ReportData> prepared(const TestAppFolder& app, const QString& file, const QString& selection = {},
                                     const QString& sort = {})
{
    ReportSettings s;
    s.reportFileName = app.folder() + file;
    s.selectionFormula = selection;
    s.sortFields[0] = sort;
    return prepareReport(s, Database::open(app.databasePath()));
}

// "value: rows" for every group of the outermost level, as the report heads them.
QStringList outerGroups(const ReportData& d)
{
    QStringList out;
    int start = 0;
    // Runs one step past the last row, so the last group is closed too; the row count is tested
    // first, which keeps breakLevel from being asked about a row that does not exist. With 3 rows
    // and a break at row 2 the counts are 2 and 1. A report without rows gives an empty list.
    for (int r = 1; r <= d.rowCount(); ++r) {
        if (r == d.rowCount() || d.breakLevel(r) == 0) {
            // The heading comes from the group's first row, so where spellings differ in case the
            // first one is shown.
            out.append(QStringLiteral("%1: %2").arg(d.groupValue(0, start)).arg(r - start));
            start = r;
        }
    }
    return out;
}

// Gives -1 for a heading the report does not have.
int columnIndex(const ReportData& d, const QString& heading)
{
    return int(d.headings().indexOf(heading));
}

// The cells under one heading from top to bottom, in the report's own order, so a comparison
// checks sorting as well as content.
QStringList column(const ReportData& d, const QString& heading)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out.append(d.cellText(r, columnIndex(d, heading)));
    return out;
}

} // namespace

// Qt Test runs each private slot once, or once for each row of the slot with the same name and
// "_data". Each test makes its own TestAppFolder, so rows changed by one test do not reach the
// next. The report tests change the data first, then call prepared() and compare what column() or
// outerGroups() reads back.
class TestTextCompare : public QObject {
    Q_OBJECT
private slots:
    void sortingOrder_data();
    void sortingOrder();
    void formulaFindsEveryCase_data();
    void formulaFindsEveryCase();
    void worldSummaryCountsEveryBird();
    void groupsIgnoreCase_data();
    void groupsIgnoreCase();
    void reportSortsAccentsWithTheirLetter();
    void commonConditionsKeepTheirIndexes_data();
    void commonConditionsKeepTheirIndexes();
    void shellStillReadsAndWrites();
};

// The sign is what compareText(a, b) has to give: -1 when a comes first, 0 when both count as the
// same text, 1 when b comes first.
void TestTextCompare::sortingOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("ASCII case") << "ontario" << "ONTARIO" << 0;
    QTest::newRow("accented case") << "québec" << "QUÉBEC" << 0;
    // Letters are weighed before accents: emu against emeu differs at the third letter, and u
    // comes after e, so the result is 1 although the accent is on the other text.
    QTest::newRow("accent after its letter") << "Emu" << "Émeu" << 1;      // m < u at the first level
    // By code point É lies beyond F, so a plain binary comparison would give 1 here.
    QTest::newRow("accent before the next letter") << "Éire" << "Fiji" << -1;
    // The letters are the same, so the accent decides, and the plain letter goes first.
    QTest::newRow("accent is second level") << "Peru" << "Perú" << -1;
    QTest::newRow("ASCII order") << "Canada" << "Chile" << -1;
    QTest::newRow("prefix first") << "Kiwi" << "Kiwis" << -1;
    // The bytes CC 81 are the combining acute accent after a plain e. The literal is split behind
    // them because b, e and c are hex digits too and would be read as part of the escape.
    QTest::newRow("decomposed equals composed") << QString::fromUtf8("Que\xcc\x81" "bec") << "QUÉBEC" << 0;
}

void TestTextCompare::sortingOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // Reduces a comparison to -1, 0 or 1, so the test depends on the sign and not on the size of
    // the number.
    const auto signOf = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    QCOMPARE(signOf(compareText(a, b)), sign);
    // Swapping the texts must turn the sign round; a sort needs that to give a consistent order.
    QCOMPARE(signOf(compareText(b, a)), -sign);
    // The engine's collation agrees, UTF-8 fast path included.
    TestAppFolder app(TestAppFolder::Data::Empty);
    // A COLLATE behind the right operand governs the whole comparison in SQLite, so both tests use
    // SORVI_TEXT. The CASE turns the outcome into the same -1, 0 or 1 as the sign column.
    Statement st(app.db(), QStringLiteral("SELECT CASE WHEN ?1 = ?2 COLLATE SORVI_TEXT THEN 0 "
                                          "WHEN ?1 < ?2 COLLATE SORVI_TEXT THEN -1 ELSE 1 END"), {a, b});
    QVERIFY(st.next());
    QCOMPARE(st.value(0).toInt(), sign);
    // Folded texts are equal exactly where the comparison gives 0, so the fold drops case but
    // keeps accents: Peru and Perú must stay different.
    QCOMPARE(foldText(a) == foldText(b), sign == 0);
}

// The expected birds hold for the data after the two updates in formulaFindsEveryCase, which store
// one state in capitals and one site with an accented first letter. A doubled quote inside a
// formula's text stands for a single one.
void TestTextCompare::formulaFindsEveryCase_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("birds");
    const QStringList vulture{QStringLiteral("Rüppell's Vulture")};
    QTest::newRow("= upper case accent") << "{AllSightings.Country} = 'CÔTE D''IVOIRE'" << vulture;
    QTest::newRow("= stored upper, asked lower") << "{AllSightings.State} = 'québec'" << QStringList{"Tui"};
    // The vulture's row has this country in another case. If <> minded the case, the row would
    // pass the first condition and the list would not be empty.
    QTest::newRow("<> keeps the others out") << "{AllSightings.Country} <> 'CÔTE D''IVOIRE' AND 'Vulture' IN {AllSightings.Name}"
                                             << QStringList{};
    // IN looks for the left text anywhere inside the right one.
    QTest::newRow("IN upper case") << "'RÜPPELL' IN {AllSightings.Name}" << vulture;
    // The first half compares a field with itself and holds for the vulture's row, so a field is
    // accepted on the left of IN as well as a literal.
    QTest::newRow("IN of a field") << "{AllSightings.Country} IN {AllSightings.Country} AND 'ÜPP' IN {AllSightings.Name}" << vulture;
    QTest::newRow("accented first letter") << "{AllSightings.Site} = 'ÉTANG'" << QStringList{"Pied-billed Grebe"};
    QTest::newRow("ASCII still without case") << "{AllSightings.Country} = 'peru'" << QStringList{"Pied-billed Grebe"};
    // Étang has to fall between E and F. In byte order É comes after F, and the row would be
    // missed.
    QTest::newRow("ordered in sorting order") << "{AllSightings.Site} < 'F' AND {AllSightings.Site} >= 'E'"
                                              << QStringList{"Pied-billed Grebe"};
}

void TestTextCompare::formulaFindsEveryCase()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, birds);
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET State = 'QUÉBEC' WHERE Sighting_ID = 7"));
    app.exec(QStringLiteral("UPDATE Sightings SET Site = 'Étang' WHERE Sighting_ID = 13"));
    // Sorting by SortOrder fixes the order of the rows, since the birds are compared as a list.
    const auto d = prepared(app, QStringLiteral("World.rpt"), selection, QStringLiteral("+{AllSightings.SortOrder}"));
    QCOMPARE(column(*d, QStringLiteral("Bird")), birds);
}

void TestTextCompare::worldSummaryCountsEveryBird()
{
    TestAppFolder app;
    // Birds 7 and 12 are seen only where no country was written down.
    app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (7, '2003-01-01', ''), (12, '2003-01-02', NULL)"));
    const auto d = prepared(app, QStringLiteral("Summary1.rpt"));
    QCOMPARE(d->totalCount(0), 12);   // every bird with a sighting
    QCOMPARE(d->totalCount(1), 5);    // the five named countries; no country is not one
    QCOMPARE(outerGroups(*d).first(), QStringLiteral("(no country): 2"));
    // The prepared template still carries the {count} placeholder; the number itself is in
    // totalCount.
    QCOMPARE(d->tmpl.totals.at(0).text, QStringLiteral("World total: {count} species"));
}

// The change column may hold several statements, which the test splits at semicolons, so no text
// value in them may contain one.
void TestTextCompare::groupsIgnoreCase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("groups");
    // One Ontario row is rewritten in lower case and the selection asks in lower case too; all 3
    // rows must still form one group.
    QTest::newRow("state summary") << "Summary2.rpt" << "{Summary2.State} = 'ontario'"
                                   << "UPDATE Sightings SET State = 'ontario' WHERE Sighting_ID = 4"
                                   << QStringList{"Ontario: 3"};
    QTest::newRow("world summary") << "Summary1.rpt" << ""
                                   << "UPDATE Sightings SET Country = 'usa' WHERE Sighting_ID = 2"
                                   << QStringList{"Canada: 3", "Côte d'Ivoire: 1", "New Zealand: 2", "Peru: 1", "USA: 4"};
    // Two rows get the same state in different case, É against é included. They make one group of
    // 2 under the spelling of its first row.
    QTest::newRow("accented case") << "Summary2.rpt" << "'BAY' IN {Summary2.State}"
                                   << "UPDATE Sightings SET State = 'HAWKE''S BAY, QUÉBEC' WHERE Sighting_ID = 6;"
                                      "UPDATE Sightings SET State = 'Hawke''s Bay, Québec' WHERE Sighting_ID = 7"
                                   << QStringList{"HAWKE'S BAY, QUÉBEC: 2"};
    // The first statement has no WHERE and marks every sighting; the second then changes the case
    // of one country.
    QTest::newRow("first seen in") << "Summary4.rpt" << ""
                                   << "UPDATE Sightings SET Mark = 'T';"
                                      "UPDATE Sightings SET Country = 'usa' WHERE Sighting_ID = 2"
                                   << QStringList{"Canada: 2", "Côte d'Ivoire: 1", "New Zealand: 2", "Peru: 1", "USA: 4"};
}

void TestTextCompare::groupsIgnoreCase()
{
    QFETCH(QString, file);
    QFETCH(QString, selection);
    QFETCH(QString, change);
    QFETCH(QStringList, groups);
    TestAppFolder app;
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        app.exec(statement);
    const auto d = prepared(app, file, selection);
    QCOMPARE(outerGroups(*d), groups);
}

void TestTextCompare::reportSortsAccentsWithTheirLetter()
{
    TestAppFolder app;
    // In byte order "eagle, bald" would follow all the capitals and Émeu would come last; here
    // both belong between Common Loon and Great Blue Heron.
    app.exec(QStringLiteral("UPDATE RegionData SET Name = 'Émeu' WHERE Bird_ID = 5"));
    app.exec(QStringLiteral("UPDATE RegionData SET Name = 'eagle, bald' WHERE Bird_ID = 4"));
    const auto d = prepared(app, QStringLiteral("World.rpt"), QStringLiteral("{AllSightings.Date} >= Date(1990,1,1)"),
                            QStringLiteral("+{AllSightings.Name}"));
    QStringList names = column(*d, QStringLiteral("Bird"));
    // A bird has a row for each of its sightings in the range. Only the first of equal names is
    // kept, which leaves the order to be compared.
    names.removeDuplicates();
    QCOMPARE(names, (QStringList{"American Robin", "Blue Jay", "Common Loon", "eagle, bald", "Émeu", "Great Blue Heron",
                                 "North Island Brown Kiwi", "Pied-billed Grebe", "Rüppell's Vulture", "Tui"}));
}

// Each index is one the query plan has to name for that condition. The accented values matter
// because the index must still serve when the text is not plain ASCII.
void TestTextCompare::commonConditionsKeepTheirIndexes_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("index");
    QTest::newRow("country, ASCII") << "{Sightings.Country} = 'Peru'" << "Sightings_Country";
    QTest::newRow("country, accented") << "{Sightings.Country} = 'Perú'" << "Sightings_Country";
    QTest::newRow("country, accent inside") << "{Sightings.Country} = 'CÔTE D''IVOIRE'" << "Sightings_Country";
    QTest::newRow("state, accented") << "{Sightings.State} = 'Québec'" << "Sightings_State";
    QTest::newRow("marked rows") << "{Sightings.Mark} = 'T'" << "Sightings_Marked";
    QTest::newRow("date range") << "{Sightings.Date} >= Date(2001,1,1) AND {Sightings.Date} <= Date(2001,12,31)"
                                << "Sightings_Date";
}

void TestTextCompare::commonConditionsKeepTheirIndexes()
{
    QFETCH(QString, selection);
    QFETCH(QString, index);
    TestAppFolder app;
    // Fills the statistics SQLite's planner weighs when it chooses between an index and a full
    // scan.
    app.exec(QStringLiteral("ANALYZE"));
    const auto tree = parseFormula(selection);
    // Names quoted as the report engine writes them.
    const SqlQuery where = compileFormula(*tree, [](const FieldRef& f) -> QString {
        return QLatin1Char('"') + f.table + QStringLiteral("\".\"") + f.field + QLatin1Char('"');
    });
    // The compiled condition keeps its values apart from its text, so the parameters have to
    // travel along with it.
    const SqlQuery q(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE ") + where.text, where.parameters);
    const QString plan = queryPlan(app.db(), q).join(QLatin1Char('\n'));
    // "INDEX " followed by the name matches both USING INDEX and USING COVERING INDEX in the plan.
    // On failure the condition and the whole plan are printed.
    QVERIFY2(plan.contains(QStringLiteral("INDEX ") + index), qPrintable(where.text + QLatin1Char('\n') + plan));
}

void TestTextCompare::shellStillReadsAndWrites()
{
    TestAppFolder app;
    // Taken before the connection is closed, and kept in a variable so that constData() stays
    // valid for the open call.
    const QByteArray path = app.databasePath().toUtf8();
    app.db().close();
    // A plain connection, as the sqlite3 shell opens it: no Sorvi function or collation.
    sqlite3* db = nullptr;
    // Without the create flag a wrong path fails here instead of giving a new, empty database.
    QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    // SQLite refuses a statement that needs an unknown function or collation. The counts try the
    // views, and the two writes also try whatever indexes and triggers Sightings has.
    for (const char* sql : {"SELECT count(*) FROM AllSightings", "SELECT count(*) FROM Summary2",
                            "SELECT count(*) FROM Summary4", "SELECT count(*) FROM Summary5",
                            "SELECT count(*) FROM Summary6",
                            "INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (1, '2020-01-01', 'Québec')",
                            "UPDATE Sightings SET Mark = 'T' WHERE Country = 'Peru'"}) {
        // SQLite may leave no message behind; then the statement itself is shown.
        QVERIFY2(sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK, error ? error : sql);
    }
    sqlite3_close(db);
}

// Runs with a QCoreApplication, as no test here opens a window.
QTEST_GUILESS_MAIN(TestTextCompare)
#include "tst_textcompare.moc"

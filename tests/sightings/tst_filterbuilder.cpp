// The filter and sort builder: what it builds from the dialog's positions, and which
// sightings of the fixture the built query selects.
#include "common/appstate.h"
#include "data/boundview.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "reports/reportdata.h"
#include "reports/reportobject.h"
#include "reportsink.h"
#include "sightings/filterbuilder.h"
#include "testsupport.h"

#include <QDate>
#include <QtTest>

// Lets FilterInputs travel through the data tables: addColumn<FilterInputs>() and QFETCH pass the
// value by its metatype.
Q_DECLARE_METATYPE(FilterInputs)

namespace {

// One criteria row as texts. An empty join or field is itself a list entry, at position 0. An
// empty function is in no list, so inputs() turns it into -1.
struct RowText {
    QString join;
    QString field;
    QString function;  // "" or any text not in the list: nothing selected
    QString criteria;
};
// One sort key as texts. An empty field is a real entry for keys 1 to 3, at position 8, but the
// list of key 0 has no such entry and would give -1.
struct KeyText {
    QString field;  // "(none)": nothing selected
    QString direction = QStringLiteral("Ascending");
};

// Inputs as the dialog would hold them, given by the texts its lists show.
FilterInputs inputs(const QList<RowText>& rows, const QList<KeyText>& keys = {{QStringLiteral("Name")}})
{
    // Rows and keys that the caller leaves out keep the defaults of FilterInputs. Callers pass at
    // most four of each.
    FilterInputs in;
    for (int r = 0; r < rows.size(); ++r) {
        // indexOf gives -1 for a text that is not in the list, which is how a box with nothing
        // selected is expressed. The row {"", "Name", "LIKE", "*Robin"} becomes join 0, field 1
        // and function 1 with the criteria as typed.
        in.join[r] = kFilterJoinEntries.indexOf(rows[r].join);
        in.field[r] = kFilterFieldEntries.indexOf(rows[r].field);
        in.function[r] = kFilterFunctionEntries.indexOf(rows[r].function);
        in.criteria[r] = rows[r].criteria;
    }
    for (int k = 0; k < keys.size(); ++k) {
        // Key 0 is looked up in its own list, which lacks the empty last entry. The other entries
        // have the same position in both lists, so "Site" is 3 for any key.
        in.sortField[k] = (k == 0 ? kSortFirstFieldEntries : kSortFieldEntries).indexOf(keys[k].field);
        in.sortOrder[k] = kSortDirectionEntries.indexOf(keys[k].direction);
    }
    return in;
}

using Keys = QStringList;

// "Name|yyyy-MM-dd|Site" of each row the query selects, in its order.
QStringList selected(Database& db, const SqlQuery& query)
{
    QStringList rows;
    auto set = db.openRecordSet(query, RecordSetKind::Snapshot);
    // An empty result gives an empty list. A sighting without a site still makes a row, one that
    // ends in a bare bar, and duplicates stay in, so the expected lists must repeat them.
    for (; !set->eof(); set->moveNext())
        rows.append(set->value(QStringLiteral("Name")).toString() + QLatin1Char('|')
                    + set->value(QStringLiteral("Date")).toDate().toString(Qt::ISODate)
                    + QLatin1Char('|') + set->value(QStringLiteral("Site")).toString());
    return rows;
}

// Runs "sighting.rpt" with the built selection and sort keys; throws what the engine throws.
QStringList reported(const TestAppFolder& folder, const FilterResult& result)
{
    // The sink is not passed to the report, yet its runs are read below, so it has to exist before
    // run() is called.
    RecordingReportSink sink;
    ReportObject report;
    report.setReportFileName(folder.folder() + QStringLiteral("sighting.rpt"));
    report.setSelectionFormula(result.selectionFormula);
    // Empty keys are set too, each in its own slot. A gap between two keys therefore reaches the
    // report as a gap.
    for (int k = 0; k < 4; ++k)
        report.setSortField(k, result.reportSortKeys[k]);
    report.run();
    QStringList rows;
    // Any count but one comes back as a text row. The comparison in the calling test then shows
    // the count, and first() is not called on an empty list.
    if (sink.runs.size() != 1)
        return {QStringLiteral("runs: ") + QString::number(sink.runs.size())};
    const ReportRun& run = sink.runs.first();
    // Columns are found by heading, so their order in the report does not matter. The bird is
    // under "Bird" here and under "Name" in the query. For a missing heading indexOf gives -1, and
    // row.value(-1) then yields an empty value.
    const int date = run.columns.indexOf(QStringLiteral("Date"));
    const int name = run.columns.indexOf(QStringLiteral("Bird"));
    const int site = run.columns.indexOf(QStringLiteral("Site"));
    for (const QVariantList& row : run.rows) {
        const QVariant d = row.value(date);
        // A date cell is written in ISO form to match selected(). A cell of another type keeps its
        // own text, so a wrong type shows up as a difference in the comparison.
        rows.append(row.value(name).toString() + QLatin1Char('|')
                    + (d.typeId() == QMetaType::QDate ? d.toDate().toString(Qt::ISODate) : d.toString())
                    + QLatin1Char('|') + row.value(site).toString());
    }
    return rows;
}

}  // namespace

// Tests buildFilter() on three levels: the texts it returns, the rows those texts select through
// the database, and the rows they select through the report. A slot with a "_data" partner runs
// once for each row of that table. Tests that open data make their own TestAppFolder, so no case
// sees what another one changed.
class TestFilterBuilder : public QObject {
    Q_OBJECT
private slots:
    void lists();
    void builds_data();
    void builds();
    void refusesDates_data();
    void refusesDates();
    void selectsSightings_data();
    void selectsSightings();
    void reportSelects_data();
    void reportSelects();
    void describes_data();
    void describes();
    void reportPrintsTheWords();
    void incompleteRowIsAnEngineError_data();
    void incompleteRowIsAnEngineError();
};

// Pins the lists behind the numeric positions. An entry put in the middle would shift those after
// it, and a stored 6 would no longer mean "Country".
void TestFilterBuilder::lists()
{
    // Remembered positions mean these entries in this order.
    QCOMPARE(kFilterJoinEntries, (QStringList{"", "AND", "OR"}));
    QCOMPARE(kFilterFieldEntries,
             (QStringList{"", "Name", "Date", "Site", "District", "State", "Country", "Note"}));
    QCOMPARE(kFilterFunctionEntries, (QStringList{"=", "LIKE", ">", ">=", "<", "<=", "<>"}));
    // The later keys get the same entries plus an empty one at the end. Placed last, it leaves the
    // shared positions equal for all four keys.
    const QStringList sortFields{"Name", "Checklist Order", "Date", "Site", "County/District",
                                 "State/Province", "Country", "Note"};
    QCOMPARE(kSortFirstFieldEntries, sortFields);
    QCOMPARE(kSortFieldEntries, sortFields + QStringList{""});
    QCOMPARE(kSortDirectionEntries, (QStringList{"Ascending", "Descending"}));
}

// Each case gives the same filter in two forms. In the query the criteria are bound as parameters
// and the text holds only question marks. In the report's formula they are written into the text
// as literals, so quoting, trimming and wildcards show up there.
void TestFilterBuilder::builds_data()
{
    QTest::addColumn<FilterInputs>("in");
    QTest::addColumn<QString>("clauses");  // what follows the base query
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("reportKeys");

    // After C++ unescaping the clause reads ESCAPE '\', a single backslash.
    const QString like = QStringLiteral(" LIKE ? ESCAPE '\\'");
    // A report key starts with its direction, "+" for ascending and "-" for descending. Unused
    // slots are empty texts, and there are always four.
    const Keys nameKey{"+{RegionData.Name}", "", "", ""};

    // Without a criteria row there is no WHERE at all, but the order clause is still written.
    QTest::newRow("start values") << inputs({}) << "ORDER BY Name ASC" << QVariantList{} << ""
                                  << nameKey;
    // Row 2 holds a bad date on purpose. If it were read the filter would be refused, so a built
    // query proves that an empty row 0 ends the work before any later date is checked.
    QTest::newRow("row 0 empty: rows 1 to 3 ignored")
        << inputs({{"", "", "", ""},
                   {"AND", "Site", "=", "Miranda"},
                   {"OR", "Date", "=", "not a date"},
                   {"AND", "Note", "LIKE", "*"}},
                  {{"Date", "Descending"}})
        << "ORDER BY Date DESC" << QVariantList{} << "" << Keys{"-{Sightings.Date}", "", "", ""};
    // The first empty join ends the chain. Row 2 has a join of its own, but that does not bring it
    // back after row 1 has stopped the reading.
    QTest::newRow("rows after an empty join ignored")
        << inputs({{"", "Name", "LIKE", "*Robin"},
                   {"", "Country", "=", "USA"},
                   {"AND", "Site", "=", "Prospect Park"}})
        << "WHERE Name" + like + " ORDER BY Name ASC" << QVariantList{"%Robin"}
        << "'Robin' IN {RegionData.Name}" << nameKey;
    // The two forms differ in meaning here. The query compares the whole text with "Robin", while
    // the formula swaps the operands and asks whether the field contains it. selectsSightings()
    // and reportSelects() show the different rows this gives.
    QTest::newRow("LIKE without wildcards")
        << inputs({{"", "Name", "LIKE", "Robin"}}) << "WHERE Name" + like + " ORDER BY Name ASC"
        << QVariantList{"Robin"} << "'Robin' IN {RegionData.Name}" << nameKey;
    // From " *rob " the query gets " %rob ", with only the star translated and both blanks kept.
    // The formula drops the star and then the outer blanks, which leaves 'rob'.
    QTest::newRow("formula value trimmed, pattern as typed")
        << inputs({{"", "Name", "LIKE", " *rob "}}) << "WHERE Name" + like + " ORDER BY Name ASC"
        << QVariantList{" %rob "} << "'rob' IN {RegionData.Name}" << nameKey;
    // Outside LIKE the star and question mark are ordinary characters for the query, so the
    // parameter stays as typed. The formula loses them under any function: "?a*b? " becomes 'ab'.
    QTest::newRow("wildcards removed anywhere from the formula value")
        << inputs({{"", "Note", "<>", "?a*b? "}}) << "WHERE Note <> ? ORDER BY Name ASC"
        << QVariantList{"?a*b? "} << "{Sightings.Note} <> 'ab'" << nameKey;
    // The typed text is parsed and bound as a QDate, so the database does not compare texts. The
    // two-digit year 97 is read as 1997, and the formula pads month and day to two digits. The
    // column is spelled with a small "d" in the formula and a capital in the sort key, and the
    // comparison is exact.
    QTest::newRow("date bound as a date")
        << inputs({{"", "Date", ">=", "4/4/97"}}) << "WHERE Date >= ? ORDER BY Name ASC"
        << QVariantList{QDate(1997, 4, 4)} << "{Sightings.date} >= Date(1997,04,04)" << nameKey;
    // For text fields LIKE turns into IN in the formula. For a date it stays LIKE, followed by a
    // date literal.
    QTest::newRow("LIKE on Date passes through")
        << inputs({{"", "Date", "LIKE", "12/25/2001"}}) << "WHERE Date" + like + " ORDER BY Name ASC"
        << QVariantList{QDate(2001, 12, 25)} << "{Sightings.date} LIKE Date(2001,12,25)" << nameKey;
    // Conditions are joined as they stand, without parentheses, so precedence is left to the
    // engines. Only the "<" on the text column State names a collation; the "=" conditions and the
    // date comparison do not.
    QTest::newRow("AND and OR in row order, no grouping")
        << inputs({{"", "Country", "=", "USA"},
                   {"OR", "Site", "=", "Miranda"},
                   {"AND", "Date", ">", "01/01/98"},
                   {"OR", "State", "<", "B"}})
        << "WHERE Country = ? OR Site = ? AND Date > ? OR State COLLATE SORVI_TEXT < ? ORDER BY Name ASC"
        << QVariantList{"USA", "Miranda", QDate(1998, 1, 1), "B"}
        << "{Sightings.Country} = 'USA' OR {Sightings.Site} = 'Miranda' AND {Sightings.date} > "
           "Date(1998,01,01) OR {Sightings.State} < 'B'"
        << nameKey;
    // The formula doubles an apostrophe because the value sits between quotes there. The bound
    // parameter must keep the single one, or O'Hare Woods would not be found.
    QTest::newRow("apostrophes")
        << inputs({{"", "Site", "=", "O'Hare Woods"}, {"OR", "State", "LIKE", "*Hawke's*"}})
        << "WHERE Site = ? OR State" + like + " ORDER BY Name ASC"
        << QVariantList{"O'Hare Woods", "%Hawke's%"}
        << "{Sightings.Site} = 'O''Hare Woods' OR 'Hawke''s' IN {Sightings.State}" << nameKey;
    // A typed "%" or "_" is escaped with a backslash before the star becomes "%", so "50%_*" is
    // bound as 50\%\_% and matches texts that begin with 50%_. The formula has no such wildcards
    // and needs no escapes.
    QTest::newRow("percent and underscore typed match only themselves")
        << inputs({{"", "Note", "LIKE", "50%_*"}}) << "WHERE Note" + like + " ORDER BY Name ASC"
        << QVariantList{"50\\%\\_%"} << "'50%_' IN {Sightings.Note}" << nameKey;
    // The query's order stops at the first empty key, so Site is missing from it. The report's
    // keys are filled slot by slot and keep Site in slot 2.
    QTest::newRow("sort keys Date, empty, Site")
        << inputs({}, {{"Date"}, {""}, {"Site"}}) << "ORDER BY Date ASC" << QVariantList{} << ""
        << Keys{"+{Sightings.Date}", "", "+{Sightings.Site}", ""};
    // "Checklist Order" is a label without a column of that name; both forms sort by the bird's
    // id. The query names the table as well, which the other sort columns do without.
    QTest::newRow("Checklist Order descending")
        << inputs({}, {{"Checklist Order", "Descending"}, {"Name"}})
        << "ORDER BY Sightings.BIRD_ID DESC, Name ASC" << QVariantList{} << ""
        << Keys{"-{Sightings.Bird_ID}", "+{RegionData.Name}", "", ""};
    // The labels with a slash stand for one column each: "County/District" sorts by District,
    // "State/Province" by State.
    QTest::newRow("region sort fields and all four keys")
        << inputs({}, {{"County/District"}, {"State/Province", "Descending"}, {"Country"}, {"Note", "Descending"}})
        << "ORDER BY District ASC, State DESC, Country ASC, Note DESC" << QVariantList{} << ""
        << Keys{"+{Sightings.District}", "-{Sightings.State}", "+{Sightings.Country}", "-{Sightings.Note}"};
    // "(none)" is in no list and gives -1. For keys 1 to 3 that has the same effect as the empty
    // entry at position 8.
    QTest::newRow("keys with nothing selected, as after Reset")
        << inputs({}, {{"Date"}, {"(none)"}, {"(none)"}, {"(none)"}}) << "ORDER BY Date ASC"
        << QVariantList{} << "" << Keys{"+{Sightings.Date}", "", "", ""};
    // Not refused here; the engines reject these (see incompleteRowIsAnEngineError).
    QTest::newRow("field without function")
        << inputs({{"", "Name", "", "Tui"}}) << "WHERE Name  ? ORDER BY Name ASC"
        << QVariantList{"Tui"} << "{RegionData.Name}  'Tui'" << nameKey;
    // With no field the query gets the join word alone and the "1" is not bound, so placeholders
    // and parameters still agree in number. The formula does write the nameless field and the
    // value.
    QTest::newRow("join without field or function")
        << inputs({{"", "Name", "=", "Tui"}, {"AND", "", "", "1"}})
        << "WHERE Name = ? AND  ORDER BY Name ASC" << QVariantList{"Tui"}
        << "{RegionData.Name} = 'Tui' AND {Sightings.}  '1'" << nameKey;
}

void TestFilterBuilder::builds()
{
    QFETCH(FilterInputs, in);
    QFETCH(QString, clauses);
    QFETCH(QVariantList, parameters);
    QFETCH(QString, formula);
    QFETCH(QStringList, reportKeys);

    const FilterResult result = buildFilter(kBaseQuery, in);
    QVERIFY(!result.refused());
    // The text is compared in full, base query included, so a missing or doubled blank fails as
    // well.
    QCOMPARE(result.query.text, kBaseQuery + clauses);
    QCOMPARE(result.query.parameters, parameters);
    // The separate sort clause has to be the very tail of the query text; together with the next
    // check this pins where it begins and ends.
    QVERIFY(result.query.text.endsWith(result.sortClause));
    QVERIFY(result.sortClause.startsWith(QStringLiteral("ORDER BY ")));
    QCOMPARE(result.selectionFormula, formula);
    QCOMPARE(QStringList(result.reportSortKeys.begin(), result.reportSortKeys.end()), reportKeys);
}

void TestFilterBuilder::refusesDates_data()
{
    QTest::addColumn<FilterInputs>("in");
    // The row number counts from 0, so row 0 is a valid answer and -1 stands for "not refused".
    QTest::addColumn<int>("refusedRow");

    QTest::newRow("row 0 empty date") << inputs({{"", "Date", "=", ""}}) << 0;
    QTest::newRow("row 0 impossible date") << inputs({{"", "Date", "=", "02/30/97"}}) << 0;
    // Rows 1 and 2 are both bad. The answer is 1, since the rows are checked from the top.
    QTest::newRow("first bad row reported")
        << inputs({{"", "Date", ">", "1/1/98"}, {"AND", "Date", "<", "soon"}, {"OR", "Date", "=", "x"}}) << 1;
    QTest::newRow("row 2 after a good row 1")
        << inputs({{"", "Name", "=", "Tui"}, {"OR", "Site", "=", "Miranda"}, {"AND", "Date", "=", "13/13/13"}}) << 2;
    // Row 1 has an empty join, so row 2 is not read and its date is not checked.
    QTest::newRow("bad date after an empty join is ignored")
        << inputs({{"", "Name", "=", "Tui"}, {"", "Site", "=", "x"}, {"AND", "Date", "=", "x"}}) << -1;
    // Row 0 does have a function selected. The empty field alone makes it count as an empty row.
    QTest::newRow("bad date when row 0 is empty is ignored")
        << inputs({{"", "", "=", ""}, {"AND", "Date", "=", "x"}}) << -1;
    QTest::newRow("date text on another field is no date check")
        << inputs({{"", "Note", "=", "not a date"}}) << -1;
}

void TestFilterBuilder::refusesDates()
{
    QFETCH(FilterInputs, in);
    QFETCH(int, refusedRow);

    const FilterResult result = buildFilter(kBaseQuery, in);
    QCOMPARE(result.refusedRow, refusedRow);
    // A refusal leaves no partial output: even the sort keys, which do not depend on the date,
    // come back empty.
    if (result.refused()) {
        QVERIFY(result.query.text.isEmpty());
        QVERIFY(result.sortClause.isEmpty());
        QVERIFY(result.selectionFormula.isEmpty());
        for (const QString& key : result.reportSortKeys)
            QVERIFY(key.isEmpty());
    } else {
        QVERIFY(!result.query.text.isEmpty());
    }
}

void TestFilterBuilder::selectsSightings_data()
{
    QTest::addColumn<FilterInputs>("in");
    QTest::addColumn<QStringList>("rows");

    const QString robin1 = QStringLiteral("American Robin|1995-04-02|Prospect Park");
    const QString robin2 = QStringLiteral("American Robin|1996-05-10|Point Pelee");
    const QString robin3 = QStringLiteral("American Robin|2001-03-15|Prospect Park");
    // The second key settles ties on the same day. Without it the order of the two birds seen at
    // Miranda on 1998-11-20 would be open.
    const QList<KeyText> byDate{{"Date"}, {"Checklist Order"}};

    QTest::newRow("LIKE matches the whole text") << inputs({{"", "Name", "LIKE", "Robin"}}) << QStringList{};
    // The pattern is in small letters and still finds "American Robin", so LIKE ignores case here.
    QTest::newRow("LIKE with a leading star")
        << inputs({{"", "Name", "LIKE", "*robin"}}, byDate) << QStringList{robin1, robin2, robin3};
    // The blank before the star is part of the pattern, so only a name that starts with a blank
    // could match.
    QTest::newRow("LIKE pattern as typed keeps its blanks")
        << inputs({{"", "Name", "LIKE", " *Robin"}}) << QStringList{};
    QTest::newRow("question mark is one character")
        << inputs({{"", "Name", "LIKE", "T?i"}}) << QStringList{"Tui|1998-11-20|Miranda"};
    QTest::newRow("apostrophe in a criteria")
        << inputs({{"", "Site", "=", "O'Hare Woods"}}) << QStringList{"Bald Eagle|1997-06-01|O'Hare Woods"};
    QTest::newRow("apostrophe in a pattern")
        << inputs({{"", "Country", "LIKE", "Côte d'*"}}) << QStringList{"Rüppell's Vulture|2001-02-14|"};
    // The bound is inclusive: the three sightings of 2001-03-15 are kept and then ordered by name.
    // The two equal heron rows are two sightings.
    QTest::newRow("dates compare as dates")
        << inputs({{"", "Date", ">=", "3/15/01"}}, {{"Date", "Descending"}, {"Name"}})
        << QStringList{"Killdeer|2001-07-04|Point Pelee", robin3,
                       "Great Blue Heron|2001-03-15|Prospect Park",
                       "Great Blue Heron|2001-03-15|Prospect Park"};
    // The date condition applies to Canada only. That keeps the Miranda birds of 1998 and drops
    // the Canadian sightings of 1996. If OR were taken first, only the Killdeer would be left.
    QTest::newRow("AND binds before OR")
        << inputs({{"", "Site", "=", "Miranda"}, {"OR", "Country", "=", "Canada"}, {"AND", "Date", ">", "1/1/2000"}},
                  byDate)
        << QStringList{"North Island Brown Kiwi|1998-11-20|Miranda", "Tui|1998-11-20|Miranda",
                       "Killdeer|2001-07-04|Point Pelee"};
    QTest::newRow("checklist order descending")
        << inputs({{"", "State", "=", "Hawke's Bay"}}, {{"Checklist Order", "Descending"}})
        << QStringList{"Tui|1998-11-20|Miranda", "North Island Brown Kiwi|1998-11-20|Miranda"};
    // The rows show no district, so the order is visible only through the sites. Names order the
    // rows inside one district. The condition on Note drops sightings without a note, which is why
    // just one of the three robins appears.
    QTest::newRow("County/District orders by District")
        << inputs({{"", "Note", "<>", ""}}, {{"County/District", "Descending"}, {"Name"}})
        << QStringList{"American Robin|1995-04-02|Prospect Park",
                       "Great Blue Heron|2001-03-15|Prospect Park",
                       "Great Blue Heron|2001-03-15|Prospect Park",
                       "Common Loon|1996-05-10|Point Pelee",
                       "North Island Brown Kiwi|1998-11-20|Miranda"};
}

void TestFilterBuilder::selectsSightings()
{
    QFETCH(FilterInputs, in);
    QFETCH(QStringList, rows);

    // The folder holds the fixture database and must outlive the query that runs on it.
    TestAppFolder folder;
    const FilterResult result = buildFilter(appState().baseQuery, in);
    QVERIFY(!result.refused());
    QCOMPARE(selected(folder.db(), result.query), rows);
}

void TestFilterBuilder::reportSelects_data()
{
    QTest::addColumn<FilterInputs>("in");
    QTest::addColumn<QStringList>("rows");

    const QString robin1 = QStringLiteral("American Robin|1995-04-02|Prospect Park");
    const QString robin2 = QStringLiteral("American Robin|1996-05-10|Point Pelee");
    const QString robin3 = QStringLiteral("American Robin|2001-03-15|Prospect Park");
    const QList<KeyText> byDate{{"Date"}, {"Checklist Order"}};

    // The view matches the whole text (nothing); the report keeps what contains it.
    QTest::newRow("LIKE without wildcards contains")
        << inputs({{"", "Name", "LIKE", "Robin"}}, byDate) << QStringList{robin1, robin2, robin3};
    // 'rob' is looked for anywhere in the name and without regard to case, so it finds all three
    // robins. The query built from the same row would demand a leading blank.
    QTest::newRow("trimmed value without its star")
        << inputs({{"", "Name", "LIKE", " *rob "}}, byDate) << QStringList{robin1, robin2, robin3};
    QTest::newRow("apostrophe in a literal")
        << inputs({{"", "Site", "=", "O'Hare Woods"}}) << QStringList{"Bald Eagle|1997-06-01|O'Hare Woods"};
    // The text starts inside a word, so only a real "contains" can find "Hawke's Bay". It also
    // takes the doubled apostrophe back to a single one.
    QTest::newRow("apostrophe in a contained text")
        << inputs({{"", "State", "LIKE", "*awke's*"}}, {{"Checklist Order", "Descending"}})
        << QStringList{"Tui|1998-11-20|Miranda", "North Island Brown Kiwi|1998-11-20|Miranda"};
    QTest::newRow("dates and AND before OR")
        << inputs({{"", "Site", "=", "Miranda"}, {"OR", "Country", "=", "Canada"}, {"AND", "Date", ">", "1/1/2000"}},
                  byDate)
        << QStringList{"North Island Brown Kiwi|1998-11-20|Miranda", "Tui|1998-11-20|Miranda",
                       "Killdeer|2001-07-04|Point Pelee"};
    // The report keeps key 2 after the empty key 1 (the view stops there).
    QTest::newRow("key after an empty key")
        << inputs({{"", "Date", "=", "3/15/2001"}}, {{"Country"}, {""}, {"Checklist Order"}})
        << QStringList{"Great Blue Heron|2001-03-15|Prospect Park", "Great Blue Heron|2001-03-15|Prospect Park",
                       robin3};
}

void TestFilterBuilder::reportSelects()
{
    QFETCH(FilterInputs, in);
    QFETCH(QStringList, rows);

    TestAppFolder folder;
    const FilterResult result = buildFilter(appState().baseQuery, in);
    QVERIFY(!result.refused());
    QCOMPARE(reported(folder, result), rows);
}

void TestFilterBuilder::describes_data()
{
    QTest::addColumn<FilterInputs>("in");
    QTest::addColumn<QString>("words");

    QTest::newRow("no filter") << inputs({}, {{"Date"}}) << "All sightings, by Date";
    // The date is printed in its parsed form, so "1/1/2020" reads 01/01/2020.
    QTest::newRow("country and date")
        << inputs({{"", "Country", "=", "Peru"}, {"AND", "Date", ">=", "1/1/2020"}}, {{"Date"}})
        << QStringLiteral("Country = Peru and Date \u2265 01/01/2020, by Date");
    // LIKE is worded as "contains", and its value loses stars and outer blanks as in the formula.
    // Only a descending key has its direction spelled out. Row 2 has an empty join and is left
    // out.
    QTest::newRow("contains, or, not equal, keys with directions")
        << inputs({{"", "Name", "LIKE", " *Owl* "}, {"OR", "Site", "<>", "O'Hare Woods"}, {"", "Note", "=", "ignored"}},
                  {{"Country"}, {"Date", "Descending"}})
        << QStringLiteral("Name contains Owl or Site \u2260 O'Hare Woods, by Country, Date descending");
    // The empty key 1 is skipped and Site still follows. The words therefore match the report's
    // order and not that of the query, which stops at the gap.
    QTest::newRow("rows after an empty first row ignored")
        << inputs({{"", "", "", ""}, {"AND", "Site", "=", "Miranda"}}, {{"Checklist Order"}, {""}, {"Site"}})
        << "All sightings, by Checklist Order, Site";
}

void TestFilterBuilder::describes()
{
    QFETCH(FilterInputs, in);
    QFETCH(QString, words);
    QCOMPARE(buildFilter(kBaseQuery, in).description, words);
}

// The words reach the report's heading, quotes and all; Clear Filter puts back those of
// no filter.
void TestFilterBuilder::reportPrintsTheWords()
{
    TestAppFolder folder;
    const FilterResult result = buildFilter(appState().baseQuery, inputs({{"", "Site", "=", "O'Hare Woods"}}, {{"Date"}}));
    ReportObject report;
    setReportFilterText(report, result.description);
    ReportSettings settings;
    settings.reportFileName = folder.folder() + QStringLiteral("sighting.rpt");
    // The words travel as report formulas. They are read back from the control and given to the
    // preparation step, so the quoting of the apostrophe is undone on the way to the subtitle.
    settings.formulas = {report.formula(0), report.formula(1)};
    QCOMPARE(prepareReport(settings)->subtitle, QStringLiteral("Site = O'Hare Woods, by Date"));

    BoundView view;
    // clearFilter() queries the view again, so even this test of words needs a view with a
    // database.
    view.setDatabaseName(folder.folder() + QStringLiteral("Master.mdb"));
    clearFilter(view, report);
    settings.formulas = {report.formula(0), report.formula(1)};
    QCOMPARE(prepareReport(settings)->subtitle, unfilteredDescription());
    settings.formulas.clear();
    QCOMPARE(prepareReport(settings)->subtitle, unfilteredDescription());   // the template's own words
}

// Each of these rows lacks a field or a function. buildFilter() lets them pass, and the error has
// to come from the engines.
void TestFilterBuilder::incompleteRowIsAnEngineError_data()
{
    QTest::addColumn<FilterInputs>("in");

    QTest::newRow("field without function") << inputs({{"", "Name", "", "Tui"}});
    QTest::newRow("date without function") << inputs({{"", "Date", "", "1/1/98"}});
    QTest::newRow("join without field") << inputs({{"", "Name", "=", "Tui"}, {"OR", "", "=", "x"}});
    QTest::newRow("join without field, LIKE") << inputs({{"", "Name", "=", "Tui"}, {"AND", "", "LIKE", "x"}});
    QTest::newRow("join without field or function")
        << inputs({{"", "Name", "=", "Tui"}, {"AND", "", "", "1"}});
}

void TestFilterBuilder::incompleteRowIsAnEngineError()
{
    QFETCH(FilterInputs, in);

    TestAppFolder folder;
    // Counted before the failures and compared at the end, to show that a rejected query leaves
    // the table as it was.
    const int sightings = folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    const FilterResult result = buildFilter(appState().baseQuery, in);
    QVERIFY(!result.refused());

    BoundView view;
    view.setDatabaseName(folder.folder() + QStringLiteral("Master.mdb"));
    // Setting the source stands outside the try block: it must not throw, since the query is
    // expected to run in refresh().
    view.setRecordSource(result.query);
    try {
        view.refresh();
        QFAIL("the engine accepted an incomplete condition");
    } catch (const SorviError& e) {
        QVERIFY(e.number() > 0);
        // The message begins with a blank, the number and a dash, so an error 7 would start with "
        // 7 - ".
        QVERIFY(e.message().startsWith(QLatin1Char(' ') + QString::number(e.number()) + QStringLiteral(" - ")));
    }
    // A failed refresh must leave the view without a record set.
    QVERIFY(!view.hasRecordSet());

    // The report engine rejects the same row in the selection formula.
    try {
        // The rows are of no interest here, only that run() throws inside reported().
        reported(folder, result);
        QFAIL("the report engine accepted an incomplete condition");
    } catch (const SorviError& e) {
        QVERIFY(e.number() > 0);
    }
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), sightings);
}

QTEST_MAIN(TestFilterBuilder)
#include "tst_filterbuilder.moc"

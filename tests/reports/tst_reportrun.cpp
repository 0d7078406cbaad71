// Report runs on the fixture, captured by the test sink: which rows a template's source,
// the selection formula and the sort keys select and in which order, the formula values,
// and the numbered errors of bad templates and settings.
#include "reports/reportobject.h"
#include "reports/reporttemplate.h"

#include "data/errors.h"
#include "reportsink.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// The first sighting of each bird, marked as the detailed life list marks them.
void markFirstSightings(const TestAppFolder& app)
{
    // Old marks go first, so that the next statement alone decides which sightings carry a 'T'.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = ''"));
    // The inner query keeps each bird's sightings on its earliest date, and MIN(Sighting_ID) per
    // Bird_ID then picks one where several share that date. The heron has two sightings on
    // 2001-03-15, and only the one with the lower Sighting_ID is marked. Bird_ID 0 is left out, as
    // it stands for no bird.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN "
                            "(SELECT MIN(Sighting_ID) FROM Sightings s WHERE Bird_ID <> 0 AND Date = "
                            "(SELECT MIN(Date) FROM Sightings t WHERE t.Bird_ID = s.Bird_ID) GROUP BY Bird_ID)"));
}

// Column `heading` of every captured row, as text.
QStringList columnOf(const ReportRun& run, const QString& heading)
{
    // The position of the heading serves as index into each row, so rows must be as wide as the
    // list of columns; everyTemplateRuns() checks that they are.
    const qsizetype c = run.columns.indexOf(heading);
    // A heading that is not there gives a list of one explaining text instead of an access at
    // index -1, so the caller's comparison fails and shows the headings there are.
    if (c < 0)
        return {QStringLiteral("(no column %1 in %2)").arg(heading, run.columns.join(QLatin1Char(',')))};
    QStringList out;
    // Dates are written in ISO form, so expected values can be plain text such as "2001-03-15".
    for (const QVariantList& row : run.rows)
        out.append(row.at(c).typeId() == QMetaType::QDate ? row.at(c).toDate().toString(Qt::ISODate) : row.at(c).toString());
    return out;
}

// Runs the report and gives the number of the SorviError it throws, or 0 if it succeeds. A
// successful run also reaches the sink. On success `text` keeps its old value, and exceptions of
// other types pass through to the caller.
int errorOf(ReportObject& report, QString* text = nullptr)
{
    try {
        report.run();
    } catch (const SorviError& e) {
        if (text)
            *text = e.text();
        return e.number();
    }
    return 0;
}

} // namespace

// Each test builds its own TestAppFolder, so the marks and columns it updates stay its own affair.
// Tests that run reports also declare a RecordingReportSink before the first run. Qt Test pairs a
// function with its _data() namesake and calls it once for each row added there.
class TestReportRun : public QObject {
    Q_OBJECT
private slots:
    void worldLifeList();
    void countryListAsTheWindowAsks();
    void sortKeysAndTheirRemoval();
    void settingsStayUntilSetAgain();
    void sightingReportFormula();
    void checklistOfAnyRegionColumn();
    void summaries_data();
    void summaries();
    void everyTemplateRuns_data();
    void everyTemplateRuns();
    void errors_data();
    void errors();
    void templateErrors_data();
    void templateErrors();
    void mutatedTemplatesNeverCrash();
    void explicitDatabase();
};

void TestReportRun::worldLifeList()
{
    TestAppFolder app;
    RecordingReportSink sink;
    // The marking has to come before the run, since the selection formula below lets only
    // sightings marked 'T' through.
    markFirstSightings(app);
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("World.rpt"));
    report.setSelectionFormula(QStringLiteral("{AllSightings.Mark} = 'T'"));
    report.setFormula(0, QStringLiteral("strTitle = 'World Life List'"));
    report.setSortField(0, QStringLiteral("+{AllSightings.SortOrder}"));
    report.setWindowTitle(QStringLiteral("World Life List"));
    report.run();

    QCOMPARE(sink.runs.size(), 1);
    const ReportRun& run = sink.runs.first();
    QCOMPARE(run.reportFileName, app.folder() + QStringLiteral("World.rpt"));
    QCOMPARE(run.selectionFormula, QStringLiteral("{AllSightings.Mark} = 'T'"));
    QCOMPARE(run.formulas, QStringList{QStringLiteral("strTitle = 'World Life List'")});
    // The run records all four sort slots by position, with empty strings for unset ones, while
    // `formulas` above holds only the one that was set.
    QCOMPARE(run.sortFields, (QStringList{QStringLiteral("+{AllSightings.SortOrder}"), QString(), QString(), QString()}));
    QCOMPARE(run.windowTitle, QStringLiteral("World Life List"));
    // Ten birds have sightings (7 and 12 none; sighting 14 has no bird), in checklist order.
    QCOMPARE(columnOf(run, QStringLiteral("Bird")),
             (QStringList{"Common Loon", "Pied-billed Grebe", "Great Blue Heron", "Bald Eagle", "Killdeer",
                          "Rüppell's Vulture", "Blue Jay", "American Robin", "North Island Brown Kiwi", "Tui"}));
    // The number counts the rows of this report and is no stored key: it has no gap although birds
    // 7 and 12 are missing.
    QCOMPARE(columnOf(run, QStringLiteral("No.")), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // The heron's two sightings on its first day give one row, at that day.
    QCOMPARE(columnOf(run, QStringLiteral("Date")).at(2), QStringLiteral("2001-03-15"));
    // Index 7 is the eighth row, the American Robin, which also has a later sighting in the
    // fixture; the marked one is the earliest.
    QCOMPARE(columnOf(run, QStringLiteral("Date")).at(7), QStringLiteral("1995-04-02"));
}

// One ReportObject is used for two templates in turn, with a refused run between them, to show
// that settings carry over and that an error does not spoil the object for the next run.
void TestReportRun::countryListAsTheWindowAsks()
{
    TestAppFolder app;
    RecordingReportSink sink;
    markFirstSightings(app);
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("Country.rpt"));
    // Inside a literal a doubled quote stands for one, so the field is compared with Côte
    // d'Ivoire.
    report.setSelectionFormula(QStringLiteral("{AllSightings.Mark} = 'T' AND {AllSightings.Country} = 'Côte d''Ivoire'"));
    // A formula setting is a name, an equals sign and a literal. The name must be one the template
    // has, and quotes in the literal are doubled as in a selection.
    report.setFormula(0, QStringLiteral("countryName = 'Life List for Côte d''Ivoire'"));
    report.setSortField(0, QStringLiteral("+{AllSightings.SortOrder}"));
    report.setWindowTitle(QStringLiteral("Country Life List"));
    report.run();
    QCOMPARE(sink.runs.size(), 1);
    QCOMPARE(columnOf(sink.runs.at(0), QStringLiteral("Bird")), QStringList{QStringLiteral("Rüppell's Vulture")});

    // The name is all the text before the equals sign, so it may hold a blank. This replaces the
    // setting in slot 0.
    report.setFormula(0, QStringLiteral("State Name = 'Life List for Ontario'"));
    QCOMPARE(errorOf(report), int(ErrReportField));   // Country.rpt has no "State Name"
    // State.rpt knows "State Name", so the setting refused a moment ago is now accepted unchanged.
    // The sort key from the country list also still applies.
    report.setReportFileName(app.folder() + QStringLiteral("State.rpt"));
    report.setSelectionFormula(QStringLiteral("{AllSightings.Mark} = 'T' And {AllSightings.State} = 'Ontario'"));
    report.run();
    // The refused run left nothing in the sink, so this second successful run is at index 1.
    QCOMPARE(columnOf(sink.runs.at(1), QStringLiteral("Bird")), (QStringList{"Common Loon", "Killdeer"}));
}

void TestReportRun::sortKeysAndTheirRemoval()
{
    TestAppFolder app;
    RecordingReportSink sink;
    markFirstSightings(app);
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("Nam.rpt"));
    // The brackets matter because And binds before Or: without them every Canadian sighting would
    // be selected, marked or not.
    report.setSelectionFormula(QStringLiteral("{AllSightings.Mark} = 'T' AND ({AllSightings.Country} = 'USA' OR {AllSightings.Country} = 'Canada')"));
    report.setSortField(0, QStringLiteral("+{AllSightings.Name}"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")),
             (QStringList{"American Robin", "Bald Eagle", "Blue Jay", "Common Loon", "Great Blue Heron", "Killdeer"}));

    // Slot 0 is overwritten and slot 1 becomes the second key, which decides between birds of the
    // same date.
    report.setSortField(0, QStringLiteral("-{AllSightings.Date}"));
    report.setSortField(1, QStringLiteral("-{AllSightings.Name}"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")),
             (QStringList{"Killdeer", "Great Blue Heron", "Bald Eagle", "Common Loon", "Blue Jay", "American Robin"}));

    // A key after an empty one still applies.
    report.setSortField(0, QString());
    // An empty text clears a slot. Slots 0 and 1 are now both unused, and the keys that follow sit
    // behind them.
    report.setSortField(1, QString());
    report.setSortField(2, QStringLiteral("+{AllSightings.Date}"));
    // Table and column names match in any case. With both keys turned from descending to
    // ascending, the expected list is the exact reverse of the one before.
    report.setSortField(3, QStringLiteral("+{allsightings.name}"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")),
             (QStringList{"American Robin", "Blue Jay", "Common Loon", "Bald Eagle", "Great Blue Heron", "Killdeer"}));

    // No key left: the template's own order (checklist order).
    report.setSortField(2, QString());
    report.setSortField(3, QString());
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")),
             (QStringList{"Common Loon", "Great Blue Heron", "Bald Eagle", "Killdeer", "Blue Jay", "American Robin"}));
    // Cleared slots are still recorded as four empty texts; the template's own order does not show
    // up among the sort fields.
    QCOMPARE(sink.runs.last().sortFields, (QStringList{QString(), QString(), QString(), QString()}));
}

// Two runs of one object differ only in the selection formula, so whatever else the second run
// shows must have been kept from the first.
void TestReportRun::settingsStayUntilSetAgain()
{
    TestAppFolder app;
    RecordingReportSink sink;
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("sighting.rpt"));
    report.setSelectionFormula(QStringLiteral("{Sightings.Country} = 'Peru'"));
    // Slot 0 stays empty, so this is the only key in force.
    report.setSortField(1, QStringLiteral("-{Sightings.Bird_ID}"));
    report.setFormula(0, QStringLiteral("strTitle = 'Peru'"));
    report.setWindowTitle(QStringLiteral("Sightings"));
    report.run();
    // An empty selection formula removes the restriction and touches no other setting.
    report.setSelectionFormula(QString());
    report.run();
    QCOMPARE(sink.runs.size(), 2);
    QCOMPARE(report.sortField(1), QStringLiteral("-{Sightings.Bird_ID}"));
    QCOMPARE(report.formula(0), QStringLiteral("strTitle = 'Peru'"));
    QCOMPARE(sink.runs.at(1).windowTitle, QStringLiteral("Sightings"));
    QCOMPARE(sink.runs.at(0).rows.size(), 1);
    // No selection: every sighting of the view (13; sighting 14 has no bird).
    QCOMPARE(sink.runs.at(1).rows.size(), 13);
    // Tui comes first because the descending Bird_ID key is still in force for the second run.
    QCOMPARE(columnOf(sink.runs.at(1), QStringLiteral("Bird")).first(), QStringLiteral("Tui"));
}

// Exercises the selection language on unmarked sightings: text search, dates, precedence, quotes
// and Not. The three sort keys are set once and order every run.
void TestReportRun::sightingReportFormula()
{
    TestAppFolder app;
    RecordingReportSink sink;
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("sighting.rpt"));
    report.setSortField(0, QStringLiteral("+{Sightings.Date}"));
    report.setSortField(1, QStringLiteral("-{Sightings.Bird_ID}"));
    // A sort key may name any table the template joins, here the bird names beside the sightings.
    report.setSortField(2, QStringLiteral("+{RegionData.Name}"));
    // IN looks for the text anywhere in the field and ignores case, so 'rob' finds American Robin.
    // The date bound drops that bird's sighting of 1995-04-02 and leaves the one of 2001-03-15.
    report.setSelectionFormula(QStringLiteral("'rob' IN {RegionData.Name} AND {Sightings.date} >= Date(1997,04,04)"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Date")), QStringList{QStringLiteral("2001-03-15")});

    // Every sighting gives a row here, so a bird can come up more than once. Rows run by date, and
    // within one date the higher Bird_ID comes first.
    report.setSelectionFormula(QStringLiteral("{Sightings.Site} = 'Prospect Park' OR {Sightings.Site} = 'O''Hare Woods' AND {Sightings.Date} < Date(1990,1,1)"));
    report.run();
    // And binds before Or: O'Hare Woods is dated 1997, so only Prospect Park is left.
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")),
             (QStringList{"American Robin", "Blue Jay", "American Robin", "Great Blue Heron", "Great Blue Heron"}));

    // Four quotes make a literal of one apostrophe: the outer two enclose it and the inner two
    // stand for one. Not applies to the whole comparison after it, so it selects notes that are
    // not empty.
    report.setSelectionFormula(QStringLiteral("'''' IN {Sightings.Site} OR Not {Sightings.Note} = ''"));
    report.run();
    QCOMPARE(sink.runs.last().rows.size(), 6);   // O'Hare Woods, and five sightings with a note

    // No note in the fixture holds a percent sign. If the text were passed on as a LIKE pattern,
    // this would select notes of every kind instead of none.
    report.setSelectionFormula(QStringLiteral("'%' IN {Sightings.Note}"));
    report.run();
    QCOMPARE(sink.runs.last().rows.size(), 0);   // % is no wildcard
}

void TestReportRun::checklistOfAnyRegionColumn()
{
    TestAppFolder app;
    RecordingReportSink sink;
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("check.rpt"));
    report.setFormula(0, QStringLiteral("strTitle = 'Checklist For New Zealand'"));
    report.setWindowTitle(QStringLiteral("Checklist for New Zealand"));
    // The column named in the formula decides which region is listed. An empty text sorts before
    // 'A', so the comparison keeps the birds that have some letter in that column.
    report.setSelectionFormula(QStringLiteral("{RegionData.NZL} >= 'A'"));
    report.setSortField(0, QStringLiteral("+{RegionData.SortOrder}"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")), (QStringList{"North Island Brown Kiwi", "Tui"}));

    // Bird 1, the Common Loon, has no entry for KINGS until now. It then heads the list, which
    // shows that the next run reads the table afresh.
    app.exec(QStringLiteral("UPDATE RegionData SET KINGS = 'X' WHERE Bird_ID = 1"));
    report.setSelectionFormula(QStringLiteral("{RegionData.KINGS} >= 'A'"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")),
             (QStringList{"Common Loon", "Great Blue Heron", "Blue Jay", "American Robin"}));

    report.setSelectionFormula(QStringLiteral("{RegionData.CIV} >= 'A'"));
    // A column that exists but is empty throughout gives a report without rows, not an error.
    app.exec(QStringLiteral("UPDATE RegionData SET CIV = ''"));
    report.run();
    QCOMPARE(sink.runs.last().rows.size(), 0);

    // Setting a formula with an unknown column raises nothing; the error comes from run(), which
    // is why only that is called through errorOf().
    report.setSelectionFormula(QStringLiteral("{RegionData.XXX} >= 'A'"));
    QCOMPARE(errorOf(report), int(ErrReportField));
}

// Each row gives a template, an SQL statement that sets marks (empty for none), a selection
// formula and the birds expected, in order. The table named in a selection belongs to the
// template's source and need not carry the number of the file: Summary3.rpt selects on Summary4.
void TestReportRun::summaries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("marking");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("birds");

    QTest::newRow("country life") << "Summary3.rpt" << "" << "{Summary4.Country} = 'Côte d''Ivoire'"
                                  << QStringList{"Rüppell's Vulture"};
    QTest::newRow("state life") << "Summary2.rpt" << "" << "{Summary2.state} = 'Hawke''s Bay'"
                                << QStringList{"North Island Brown Kiwi", "Tui"};
    QTest::newRow("county life") << "Summary7.rpt" << "" << "{Summary6.District} = 'Kings'"
                                 << QStringList{"Great Blue Heron", "Blue Jay", "American Robin"};
    // The marks narrow the sightings to the two countries, and the formula then asks for the
    // marked ones. The loon and the killdeer, seen in Ontario, come before the birds of the USA.
    QTest::newRow("USA/Canada life") << "Summary5.rpt"
                                     << "Update Sightings SET Mark = 'T' Where (Country = 'Canada' or Country = 'USA')    "
                                     << "{Summary5.Mark} = 'T'"
                                     // grouped by the country of the first sighting
                                     << QStringList{"Common Loon", "Killdeer",
                                                    "Great Blue Heron", "Bald Eagle", "Blue Jay", "American Robin"};
    // With no selection formula the year is set by the marks alone, so the template itself has to
    // keep to marked sightings.
    QTest::newRow("world year") << "Summary4.rpt"
                                << "UPDATE Sightings SET Mark = 'T' WHERE Date BETWEEN '2001-01-01' AND '2001-12-31'" << ""
                                << QStringList{"Killdeer", "Rüppell's Vulture", "Great Blue Heron", "American Robin"};
    QTest::newRow("country year") << "Summary6.rpt"
                                  << "UPDATE Sightings SET Mark = 'T' WHERE Country = 'USA' AND Date BETWEEN '1995-01-01' AND '1995-12-31'"
                                  << "" << QStringList{"Blue Jay", "American Robin"};
    // No sighting is marked here, so this list does not depend on marks. Checklist order starts
    // again with each group, and the American Robin stands in two of them, which makes eleven rows
    // for ten birds.
    QTest::newRow("world life") << "Summary1.rpt" << "" << ""
                                << QStringList{"Common Loon", "Killdeer", "American Robin", "Rüppell's Vulture",
                                               "North Island Brown Kiwi", "Tui", "Pied-billed Grebe",
                                               "Great Blue Heron", "Bald Eagle", "Blue Jay", "American Robin"};
}

void TestReportRun::summaries()
{
    QFETCH(QString, file);
    QFETCH(QString, marking);
    QFETCH(QString, selection);
    QFETCH(QStringList, birds);
    TestAppFolder app;
    RecordingReportSink sink;
    // Marks that come with the fixture would add birds to the templates that go by marks, so they
    // are cleared before the row's own marking.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = ''"));
    if (!marking.isEmpty())
        app.exec(marking);
    ReportObject report;
    report.setReportFileName(app.folder() + file);
    report.setSelectionFormula(selection);
    // run() throws for a formula name the template lacks, so this also shows that each of the
    // summary templates knows strTitle.
    report.setFormula(0, QStringLiteral("strTitle = 'Summary'"));
    report.run();
    QCOMPARE(columnOf(sink.runs.last(), QStringLiteral("Bird")), birds);
}

// These fifteen names are the templates of the application folder. mutatedTemplatesNeverCrash()
// counts the files there, so a new template needs a change in both places.
void TestReportRun::everyTemplateRuns_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name : {"sighting.rpt", "check.rpt", "World.rpt", "Country.rpt", "State.rpt", "Nam.rpt", "County.rpt",
                             "Missing.rpt", "Summary1.rpt", "Summary2.rpt", "Summary3.rpt", "Summary4.rpt",
                             "Summary5.rpt", "Summary6.rpt", "Summary7.rpt"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestReportRun::everyTemplateRuns()
{
    QFETCH(QString, file);
    TestAppFolder app;
    RecordingReportSink sink;
    // Some templates list only marked records, so both tables get marks that give them rows to
    // show.
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T'"));
    app.exec(QStringLiteral("UPDATE RegionData SET Mark = 'F' WHERE NAM >= 'A'"));
    ReportObject report;
    report.setReportFileName(app.folder() + file);
    // Nothing but the file name is set, so the template's own selection, order and formula values
    // have to be enough for a run.
    report.run();
    QCOMPARE(sink.runs.size(), 1);
    QVERIFY(!sink.runs.at(0).columns.isEmpty());
    QVERIFY2(!sink.runs.at(0).rows.isEmpty(), "the fixture fills every template");
    for (const QVariantList& row : sink.runs.at(0).rows)
        QCOMPARE(row.size(), sink.runs.at(0).columns.size());
}

// Each row spoils one setting and leaves the others empty, so the number and the text found in the
// message can only come from that one.
void TestReportRun::errors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("missing template") << "Nothing.rpt" << "" << "" << "" << int(ErrReportFile) << "Nothing.rpt";
    // The formula has 29 characters and positions count from 1, so 30 is the place just past the
    // end, where the operand after AND should begin.
    QTest::newRow("malformed formula") << "World.rpt" << "{AllSightings.Mark} = 'T' AND" << "" << ""
                                       << int(ErrReportFormula) << "Error in formula at position 30: expected a field reference";
    QTest::newRow("unknown field") << "World.rpt" << "{AllSightings.Colour} = 'T'" << "" << ""
                                   << int(ErrReportField) << "{AllSightings.Colour}";
    // Sightings is a table of the database, but World.rpt offers only AllSightings, so the
    // reference is refused at its opening brace.
    QTest::newRow("table the template lacks") << "World.rpt" << "{Sightings.Mark} = 'T'" << "" << ""
                                              << int(ErrReportField) << "position 1";
    // A key without its sign is a fault of form, while the next row, well formed but naming no
    // known column, is a fault of the field. The two have different numbers.
    QTest::newRow("bad sort key") << "World.rpt" << "" << "{AllSightings.Name}" << "" << int(ErrReportFormula) << "+ or -";
    QTest::newRow("unknown sort field") << "World.rpt" << "" << "+{AllSightings.Nom}" << "" << int(ErrReportField) << "{AllSightings.Nom}";
    QTest::newRow("unknown formula field") << "World.rpt" << "" << "" << "countryName = 'Peru'" << int(ErrReportField) << "countryName";
    // A value must be a quoted literal. "strTitle" fills positions 1 to 8, the equals sign is at
    // 10, and Peru begins at 12.
    QTest::newRow("formula value no literal") << "World.rpt" << "" << "" << "strTitle = Peru" << int(ErrReportFormula) << "position 12";
}

void TestReportRun::errors()
{
    QFETCH(QString, file);
    QFETCH(QString, selection);
    QFETCH(QString, sortKey);
    QFETCH(QString, formula);
    QFETCH(int, number);
    QFETCH(QString, text);
    TestAppFolder app;
    RecordingReportSink sink;
    ReportObject report;
    report.setReportFileName(app.folder() + file);
    report.setSelectionFormula(selection);
    // An empty sort key or formula counts as not set, so rows can leave these blank without
    // causing an error of their own.
    report.setSortField(0, sortKey);
    report.setFormula(0, formula);
    QString message;
    QCOMPARE(errorOf(report, &message), number);
    QVERIFY2(message.contains(text), qPrintable(message));
    // The error has to come before anything is handed to the sink, so that no half-made report is
    // ever shown.
    QVERIFY(sink.runs.isEmpty());
}

// A template that is wrong in itself gives ErrReportTemplate. One that is well formed but names a
// table or column the database lacks gives ErrReportField.
void TestReportRun::templateErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // The text breaks off being JSON at the word on its third line, and the message must lead the
    // reader there.
    QTest::newRow("not JSON") << QByteArray("{\n  \"source\": { \"table\": \"RegionData\" },\n  \"columns\": [ oops ]\n}")
                              << int(ErrReportTemplate) << "line 3, column";
    QTest::newRow("no source") << QByteArray(R"({"columns": [{"heading": "Bird", "field": "{RegionData.Name}"}]})")
                               << int(ErrReportTemplate) << "\"source\" is missing";
    QTest::newRow("no columns") << QByteArray(R"({"source": {"table": "RegionData"}})")
                                << int(ErrReportTemplate) << "\"columns\"";
    QTest::newRow("bad column field") << QByteArray(R"({"source": {"table": "RegionData"}, "columns": [{"field": "RegionData.Name"}]})")
                                      << int(ErrReportTemplate) << "column field";
    // The same kind of fault in a formula set on the ReportObject gives ErrReportFormula; inside a
    // template it counts against the template.
    QTest::newRow("bad default selection") << QByteArray(R"({"source": {"table": "RegionData"}, "selection": "{RegionData.Mark} =",
                                               "columns": [{"field": "{RegionData.Name}"}]})")
                                           << int(ErrReportTemplate) << "selection";
    QTest::newRow("unknown table") << QByteArray(R"({"source": {"table": "Birds"}, "columns": [{"field": "{Birds.Name}"}]})")
                                   << int(ErrReportField) << "\"Birds\"";
    QTest::newRow("unknown column") << QByteArray(R"({"source": {"table": "RegionData"}, "columns": [{"field": "{RegionData.Colour}"}]})")
                                    << int(ErrReportField) << "{RegionData.Colour}";
    // The title refers to a formula that the template does not declare, which is refused although
    // no setting mentions it.
    QTest::newRow("unknown heading formula") << QByteArray(R"({"source": {"table": "RegionData"}, "page": {"title": "{@strTitle}"},
                                                 "columns": [{"field": "{RegionData.Name}"}]})")
                                             << int(ErrReportTemplate) << "strTitle";
}

void TestReportRun::templateErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(int, number);
    QFETCH(QString, text);
    TestAppFolder app;
    RecordingReportSink sink;
    QFile f(app.folder() + QStringLiteral("Broken.rpt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
    // Closing writes out what is still buffered, so the report reads the whole template.
    f.close();
    ReportObject report;
    report.setReportFileName(f.fileName());
    QString message;
    QCOMPARE(errorOf(report, &message), number);
    QVERIFY2(message.contains(text), qPrintable(message));
    QVERIFY(sink.runs.isEmpty());
}

// Every template of the program, mutated at random: each gives a template or a
// numbered error.
void TestReportRun::mutatedTemplatesNeverCrash()
{
    // Only the template files are needed, since parsing works on the bytes alone and never asks
    // the database.
    TestAppFolder app(TestAppFolder::Data::Empty);
    QList<QByteArray> seeds;
    for (const QString& name : QDir(app.folder()).entryList({QStringLiteral("*.rpt")})) {
        QFile f(app.folder() + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        seeds.append(f.readAll());
    }
    QCOMPARE(seeds.size(), 15);
    // The characters are those that structure JSON and field references, so an insertion is likely
    // to disturb the syntax and not just a word.
    const QByteArray alphabet("{}[]\":,'@ .0a-+");
    // The fixed seed gives the same mutations every time, so a failure can be repeated.
    QRandomGenerator rng(20525);
    int loaded = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        // The templates take turns: 3000 rounds over 15 seeds change each one 200 times.
        QByteArray json = seeds.at(i % seeds.size());
        // One to four edits are made. Together they remove at most 12 bytes, so a template longer
        // than that never becomes empty, and bounded() below always has a range to draw from.
        for (int e = 1 + int(rng.bounded(4)); e > 0; --e) {
            const int at = int(rng.bounded(quint32(json.size())));
            // Either one to three bytes go or one comes in, at even odds. QByteArray::remove()
            // stops at the end of the data, so a cut near it needs no check.
            if (rng.bounded(2))
                json.remove(at, 1 + int(rng.bounded(3)));
            else
                json.insert(at, alphabet.at(int(rng.bounded(quint32(alphabet.size())))));
        }
        try {
            const ReportTemplate t = parseReportTemplate(json, QStringLiteral("fuzz.rpt"));
            // Whatever the parser accepts must have a source table and at least one column,
            // because the code that builds a report relies on both.
            QVERIFY(!t.columns.isEmpty());
            QVERIFY(!t.table.isEmpty());
            ++loaded;
        } catch (const SorviError& e) {
            // Parsing may refuse a text with this number only. Any other exception type is not
            // caught here and fails the test.
            QVERIFY2(e.number() == ErrReportTemplate, qPrintable(e.message()));
            ++refused;
        }
    }
    // Both outcomes have to occur, or the loop would have tried only one side of the parser.
    QVERIFY(loaded > 0);
    QVERIFY(refused > 0);
}

// The first run, with no database set, reads the application folder's own; the second reads the
// one it is given, with the template still taken from the folder.
void TestReportRun::explicitDatabase()
{
    TestAppFolder app;
    RecordingReportSink sink;
    // Locals are destroyed in reverse order, so this folder is removed only after the report that
    // was given a database inside it.
    QTemporaryDir other;
    const QString path = other.filePath(QStringLiteral("other.db"));
    // The empty database has the tables without sightings, so the second run succeeds with no rows
    // and cannot be mistaken for the first.
    buildTestDatabase(path, TestAppFolder::Data::Empty);
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("sighting.rpt"));
    report.run();
    report.setDatabase(Database::open(path));
    report.run();
    QCOMPARE(sink.runs.at(0).rows.size(), 13);
    QCOMPARE(sink.runs.at(1).rows.size(), 0);
}

// Supplies main(), which runs the private slots. The include after it is needed because a Q_OBJECT
// class defined in a .cpp file has its moc code compiled into that same file.
QTEST_MAIN(TestReportRun)
#include "tst_reportrun.moc"

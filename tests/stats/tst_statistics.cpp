// The statistics window's numbers: small fixtures against hand-counted answers, the
// agreement with the detailed life list's marks, and what each drill-down selects.

#include "stats/statistics.h"

#include "common/appstate.h"
#include "data/database.h"
#include "data/statement.h"
#include "lifelists/marking.h"
#include "reports/formula.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QTest>

// Lets a region travel through QVariant, which addColumn and QFETCH need. It has to stand outside
// any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(StatsRegion)

namespace {

// World and USA/Canada need no name, hence the empty default.
StatsRegion region(RegionKind kind, const QString& name = QString())
{
    return StatsRegion{kind, name};
}

// Sightings "bird date country state district" separated by ";", "-" for no date.
void addSightings(const TestAppFolder& app, const QString& rows)
{
    // Skipping empty parts lets an empty text stand for no sightings at all.
    for (const QString& row : rows.split(u';', Qt::SkipEmptyParts)) {
        // A single space separates the fields, so a name within a row cannot contain one; this is
        // why the data says New_York.
        const QStringList f = row.trimmed().split(u' ');
        // Bird and date must be present, while value() gives an empty string for places left off
        // the end. A dash is bound as NULL, not as a text.
        app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country, State, District) VALUES (?1, ?2, ?3, ?4, ?5)"),
                 {f[0].toInt(), f[1] == u"-" ? QVariant() : QVariant(f[1]), f.value(2), f.value(3), f.value(4)});
    }
}

// "2001:2/1" per year: species seen / new species.
QString yearsText(const StatsNumbers& n)
{
    // Years stay in the order they were given, so the text also shows whether they ascend and
    // whether empty years were filled in.
    QStringList out;
    for (const YearCount& y : n.years)
        out << QStringLiteral("%1:%2/%3").arg(y.year).arg(y.species).arg(y.newSpecies);
    return out.join(u',');
}

// "2001-05-01+1=1" per step: date, new species that day, life list after it.
QString growthText(const StatsNumbers& n)
{
    QStringList out;
    for (const LifeStep& s : n.growth)
        out << QStringLiteral("%1+%2=%3").arg(s.date.toString(Qt::ISODate)).arg(s.lifers).arg(s.total);
    return out.join(u',');
}

// "USA:2/3" per place: species / sightings.
QString placesText(const StatsNumbers& n)
{
    QStringList out;
    for (const PlaceCount& p : n.places)
        out << QStringLiteral("%1:%2/%3").arg(p.name).arg(p.species).arg(p.sightings);
    return out.join(u',');
}

// With a year, the life list looks at that year's sightings alone; without one, at all of them.
RegionChoice lifeListChoice(const StatsRegion& r, std::optional<int> year = std::nullopt)
{
    return RegionChoice{RegionKind(int(r.kind)), r.name, year};
}

// inYear limits only what is counted, not what is marked. A bird seen in 2001 and 2002 is marked
// by a list for 2002, but a full life list counted in 2002 leaves it out, since its mark stands in
// 2001. This writes to the marks, so compare stored marks before calling it.
int marksAfter(const TestAppFolder& app, const RegionChoice& choice, std::optional<int> inYear = std::nullopt)
{
    runMarking(app.db(), [&] {
        // Marks of an earlier run would be counted along with the new ones if they were not
        // cleared first.
        clearSightingMarks(app.db());
        markFirstSightings(app.db(), choice);
    });
    if (!inYear)
        return app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T'"));
    // Both ends of the year are included. An undated sighting has a NULL date, which BETWEEN never
    // accepts, so its mark is not counted in any year.
    return app.count(QStringLiteral("SELECT COUNT(*) FROM ") + sightingsWithMarks() + QStringLiteral(" WHERE Mark = 'T' AND Date BETWEEN ?1 AND ?2"),
                     {QDate(*inYear, 1, 1), QDate(*inYear, 12, 31)});
}

QStringList storedMarks(const TestAppFolder& app)
{
    // Reads from the same source as the counts above. quote() keeps a NULL mark apart from an
    // empty one.
    return app.column(QStringLiteral("SELECT Sighting_ID || ':' || quote(Mark) FROM ") + sightingsWithMarks() + QStringLiteral(" ORDER BY Sighting_ID"));
}

// The Sighting_IDs of the sighting view under a drill's query, and of the sighting
// report's source under its formula (compiled as the report engine does).
QList<qlonglong> viewRows(Database& db, const Drill& drill)
{
    // drillQuery() puts the drill's condition between the base query and the order, and the
    // complete statement is run.
    return sightingIdsOf(db, drillQuery(appState().baseQuery, drill));
}

QList<qlonglong> reportRows(Database& db, const Drill& drill)
{
    QString where;
    QVariantList params;
    // A formula that cannot be parsed leaves the condition out, so every sighting with a bird is
    // returned and the comparison with the expected rows fails visibly.
    if (const auto tree = parseFormula(drill.formula)) {
        // Each field of the formula becomes Table.Column, which fits the table names used in the
        // statement below. The values come back separately as parameters.
        const SqlQuery condition = compileFormula(*tree, [](const FieldRef& f) -> QString { return f.table + u'.' + f.field; });
        where = QStringLiteral(" WHERE ") + condition.text;
        params = condition.parameters;
    }
    QList<qlonglong> ids;
    // The inner join drops sightings without a known bird, such as number 14 of the fixture.
    // Sorting by the key makes the result comparable with a fixed list.
    Statement rows(db, QStringLiteral("SELECT Sightings.Sighting_ID FROM Sightings INNER JOIN RegionData "
                                      "ON Sightings.Bird_ID = RegionData.Bird_ID") + where + QStringLiteral(" ORDER BY 1"),
                   params);
    while (rows.next())
        ids << rows.value(0).toLongLong();
    return ids;
}

} // namespace

// There is no shared setup: each test opens its own folder, because some need the shared fixture
// and others an empty database.
class TestStatistics : public QObject {
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void fixtureNumbers();
    void agreesWithLifeListMarks_data();
    void agreesWithLifeListMarks();
    void drills_data();
    void drills();
    void longListOfSightingsDrills();
    void regionNamesBound();
};

void TestStatistics::numbers_data()
{
    QTest::addColumn<QString>("sightings");
    QTest::addColumn<StatsRegion>("where");
    QTest::addColumn<int>("lifeTotal");
    QTest::addColumn<QString>("growth");
    QTest::addColumn<QString>("years");
    QTest::addColumn<int>("sightingCount");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("places");
    QTest::addColumn<int>("undated");

    // Bird 1 has two sightings on its first day but is one new species. All four sightings count,
    // on two days, and in 2002 the bird is seen but no longer new, hence 1/0.
    QTest::newRow("ties on a first date") << "1 2001-05-01 USA; 1 2001-05-01 USA; 2 2001-05-01 USA; 1 2002-01-02 USA"
                                          << region(RegionKind::World) << 2 << "2001-05-01+2=2"
                                          << "2001:2/2,2002:1/0" << 4 << 2 << "USA:2/4" << 0;
    // Bird 1 is new on the last day of 2000 and seen again the day after. 2001 therefore has two
    // species but only one new one, bird 2.
    QTest::newRow("a year boundary") << "1 2000-12-31 Peru; 1 2001-01-01 Peru; 2 2001-01-01 Peru"
                                     << region(RegionKind::World) << 2 << "2000-12-31+1=1,2001-01-01+1=2"
                                     << "2000:1/1,2001:2/1" << 3 << 2 << "Peru:2/3" << 0;
    // 1999 and 2000 appear as 0/0, so the year axis has no gap, while the growth has steps only
    // where something was added.
    QTest::newRow("years without sightings count as none") << "1 1998-03-01 Peru; 2 2001-03-01 Peru"
                                                           << region(RegionKind::World) << 2
                                                           << "1998-03-01+1=1,2001-03-01+1=2"
                                                           << "1998:1/1,1999:0/0,2000:0/0,2001:1/1" << 2 << 2
                                                           << "Peru:2/2" << 0;
    // Bird 1 is seen in the USA and a year later in Peru, bird 2 in Peru only, bird 3 in Canada
    // only. The next four rows count the same sightings for different regions.
    const QString twoCountries = "1 2003-04-01 USA New_York; 2 2003-04-02 Peru; 1 2004-04-01 Peru; 3 2004-04-01 Canada Ontario";
    // The last two sightings share a date, so four sightings make three days. Places are sorted by
    // species, and those with equal counts by name: Canada before USA.
    QTest::newRow("a bird seen only in one region: world") << twoCountries << region(RegionKind::World) << 3
                                                           << "2003-04-01+1=1,2003-04-02+1=2,2004-04-01+1=3"
                                                           << "2003:2/2,2004:2/1" << 4 << 3
                                                           << "Peru:2/2,Canada:1/1,USA:1/1" << 0;
    // First sightings are counted within the region: bird 1 is new in Peru in 2004, although the
    // world list has had it since 2003. No state was given for Peru, so there are no places.
    QTest::newRow("a bird seen only in one region: Peru") << twoCountries << region(RegionKind::Country, "Peru") << 2
                                                          << "2003-04-02+1=1,2004-04-01+1=2" << "2003:1/1,2004:1/1"
                                                          << 2 << 2 << "" << 0;
    // The two countries are broken down by state, not by country. The Peruvian sightings fall out,
    // and with them bird 2.
    QTest::newRow("a bird seen only in one region: USA/Canada") << twoCountries << region(RegionKind::UsaCanada) << 2
                                                                << "2003-04-01+1=1,2004-04-01+1=2" << "2003:1/1,2004:1/1"
                                                                << 2 << 2 << "New_York:1/1,Ontario:1/1" << 0;
    QTest::newRow("a bird seen only in one region: a state") << twoCountries << region(RegionKind::State, "Ontario") << 1
                                                             << "2004-04-01+1=1" << "2004:1/1" << 1 << 1 << "" << 0;
    // Key 0 stands for no bird. Its sightings add no species, no day, no place and no year: the
    // years start in 2000, not 1990, and Peru is missing.
    QTest::newRow("Bird_ID 0 counts nowhere") << "0 1990-01-01 USA; 0 - USA; 5 2000-06-01 USA; 0 2000-06-02 Peru"
                                              << region(RegionKind::World) << 1 << "2000-06-01+1=1" << "2000:1/1"
                                              << 1 << 1 << "USA:1/1" << 0;
    // Bird 1 also has a dated sighting, so that one is its first. Bird 2 has none and counts once
    // as undated, which is why the life total is 2 while the growth ends at 1. The undated rows
    // still count as sightings and in their place.
    QTest::newRow("undated first only without a dated one") << "1 - Peru; 1 2005-05-05 Peru; 2 - Peru; 2 - Peru"
                                                            << region(RegionKind::World) << 2 << "2005-05-05+1=1"
                                                            << "2005:1/1" << 4 << 1 << "Peru:2/4" << 1;
    // "USA" and "usa" are added up to one place with two species.
    QTest::newRow("place names in other letter cases are one place") << "1 2001-01-01 USA; 2 2001-01-02 usa; 2 2001-01-03 Peru"
                                                                     << region(RegionKind::World) << 2
                                                                     << "2001-01-01+1=1,2001-01-02+1=2" << "2001:2/2"
                                                                     << 3 << 3 << "USA:2/2,Peru:1/1" << 0;
    // Nothing to count gives zeros and empty lists, not a single empty year.
    QTest::newRow("a region without sightings") << "1 2001-01-01 USA" << region(RegionKind::County, "Kings") << 0
                                                << "" << "" << 0 << 0 << "" << 0;
    QTest::newRow("no sightings at all") << "" << region(RegionKind::World) << 0 << "" << "" << 0 << 0 << "" << 0;
    // Only 0 means no bird. The negative keys and both ends of the 16-bit range are counted like
    // any other.
    QTest::newRow("negative bird keys are birds") << "-5 2001-01-01 USA; -32768 2001-01-01 USA; 32767 2002-01-01 USA"
                                                  << region(RegionKind::World) << 3 << "2001-01-01+2=2,2002-01-01+1=3"
                                                  << "2001:2/2,2002:1/1" << 3 << 2 << "USA:3/3" << 0;
}

void TestStatistics::numbers()
{
    QFETCH(QString, sightings);
    QFETCH(StatsRegion, where);
    // The empty database makes the row's own sightings the only ones, so every expected number can
    // be worked out from its text.
    TestAppFolder app(TestAppFolder::Data::Empty);
    addSightings(app, sightings);
    const StatsNumbers n = statsNumbers(app.db(), where);
    QTEST(n.lifeTotal, "lifeTotal");
    QTEST(growthText(n), "growth");
    QTEST(yearsText(n), "years");
    QTEST(n.sightings, "sightingCount");
    QTEST(n.days, "days");
    QTEST(placesText(n), "places");
    QTEST(n.undatedLifers, "undated");
}

void TestStatistics::fixtureNumbers()
{
    // The shared fixture, counted by hand: ten birds in 13 sightings with a bird; the
    // heron twice on 2001-03-15; sighting 14 has no bird.
    TestAppFolder app;
    const StatsNumbers world = statsNumbers(app.db(), region(RegionKind::World));
    QCOMPARE(world.lifeTotal, 10);
    QCOMPARE(world.sightings, 13);
    QCOMPARE(world.days, 8);
    QCOMPARE(world.first, QDate(1995, 4, 2));
    QCOMPARE(world.latest, QDate(2001, 7, 4));
    // The new species add up to the life total: 2 + 1 + 1 + 2 + 1 + 0 + 3 = 10. In 2001 five
    // sightings make only four species, as the heron counts once.
    QCOMPARE(yearsText(world), QStringLiteral("1995:2/2,1996:2/1,1997:1/1,1998:2/2,1999:1/1,2000:0/0,2001:4/3"));
    QCOMPARE(world.placeColumn, QStringLiteral("Country"));
    // The sightings add up to 13, but the species to 11, one more than the life total, because a
    // species seen in two countries counts in both.
    QCOMPARE(placesText(world), QStringLiteral("USA:4/6,Canada:3/3,New Zealand:2/2,Côte d'Ivoire:1/1,Peru:1/1"));

    // The places are always one level below the region: countries for the world, districts for a
    // state, sites for a county.
    const StatsNumbers hawkes = statsNumbers(app.db(), region(RegionKind::State, QStringLiteral("Hawke's Bay")));
    QCOMPARE(hawkes.lifeTotal, 2);
    QCOMPARE(hawkes.placeColumn, QStringLiteral("District"));
    QCOMPARE(placesText(hawkes), QString());   // their district is empty
    const StatsNumbers kings = statsNumbers(app.db(), region(RegionKind::County, QStringLiteral("Kings")));
    QCOMPARE(placesText(kings), QStringLiteral("Prospect Park:3/5"));
}

void TestStatistics::agreesWithLifeListMarks_data()
{
    QTest::addColumn<bool>("generated");
    QTest::newRow("fixture") << false;
    QTest::newRow("generated") << true;
}

void TestStatistics::agreesWithLifeListMarks()
{
    // The chart's life total and yearly counts against the detailed life list's marks:
    // the life list's count, each year list's count, and the life list's marks by year.
    QFETCH(bool, generated);
    TestAppFolder app;
    if (generated) {
        // The fixed seed gives the same sightings on every run, so a failure can be repeated.
        // Drawing the values in another order would produce other data.
        QRandomGenerator random(20261221);
        const QStringList countries = {"USA", "Canada", "usa", "Peru", "New Zealand", ""};
        const QStringList states = {"New York", "Hawke's Bay", ""};
        // One transaction for all 3,000 rows; otherwise SQLite would commit after every single
        // insert, which is far slower.
        Transaction transaction(app.db());
        for (int i = 0; i < 3000; ++i) {
            QVariant date;
            // About one sighting in forty stays undated. The others fall between the start of 1995
            // and late December 2006, so that birds are often seen again in later years.
            if (random.bounded(40) != 0)
                date = QDate(1995, 1, 1).addDays(random.bounded(12 * 365));
            // The keys run from -3 to 299 and so include 0, which is no bird. The countries mix
            // letter cases and include an empty name.
            app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country, State) VALUES (?1, ?2, ?3, ?4)"),
                     {int(random.bounded(-3, 300)), date, countries[random.bounded(countries.size())],
                      states[random.bounded(states.size())]});
        }
        transaction.commit();
    }
    for (const StatsRegion& r : {region(RegionKind::World), region(RegionKind::UsaCanada),
                                 region(RegionKind::Country, QStringLiteral("USA")),
                                 region(RegionKind::Country, QStringLiteral("Peru")),
                                 region(RegionKind::State, QStringLiteral("Hawke's Bay")),
                                 region(RegionKind::County, QStringLiteral("Kings"))}) {
        const QString which = r.name.isEmpty() ? QString::number(int(r.kind)) : r.name;
        // Marks of three kinds, T, NULL and x, so that any write to them shows. They are set anew
        // for every region because marksAfter() overwrites them.
        app.exec(QStringLiteral("UPDATE Sightings SET Mark = CASE Sighting_ID % 3 WHEN 0 THEN 'T' WHEN 1 THEN NULL ELSE 'x' END"));
        const QStringList marksBefore = storedMarks(app);
        const StatsNumbers n = statsNumbers(app.db(), r);
        // This has to be checked before the first call of marksAfter(), which changes the marks on
        // purpose.
        QVERIFY2(storedMarks(app) == marksBefore, qPrintable(which));
        QVERIFY2(n.lifeTotal == marksAfter(app, lifeListChoice(r)), qPrintable(which));
        for (const YearCount& y : n.years) {
            const QString at = which + u' ' + QString::number(y.year);
            // New species: the full life list is marked, and only the marks that fall in this year
            // are counted.
            QVERIFY2(y.newSpecies == marksAfter(app, lifeListChoice(r), y.year), qPrintable(at));
            // Species seen: the life list is restricted to this year, so each bird seen in it gets
            // one mark, new or not.
            QVERIFY2(y.species == marksAfter(app, lifeListChoice(r, y.year)), qPrintable(at));
            const QList<qlonglong> lifers = liferSightings(app.db(), r, y.year);
            QVERIFY2(lifers.size() == y.newSpecies, qPrintable(at));
            // The drill-down's sightings are the life list's own marked rows.
            marksAfter(app, lifeListChoice(r));
            // The life list was marked again just above because the year list had replaced its
            // marks; without that, every species of the year would be collected here, not only the
            // new ones.
            QList<qlonglong> marked;
            for (const QString& id : app.column(QStringLiteral("SELECT Sighting_ID FROM ") + sightingsWithMarks()
                                                    + QStringLiteral(" WHERE Mark = 'T' AND Date BETWEEN ?1 AND ?2 ORDER BY 1"),
                                                {QDate(y.year, 1, 1), QDate(y.year, 12, 31)}))
                marked << id.toLongLong();
            // The rows are compared in order too, so liferSightings() has to return ascending
            // keys.
            QVERIFY2(lifers == marked, qPrintable(at));
        }
    }
}

void TestStatistics::drills_data()
{
    QTest::addColumn<StatsRegion>("where");
    // The first word chooses the kind of drill; the rest are its arguments.
    QTest::addColumn<QString>("drill");   // "year 2001", "place State Ontario", "lifers 2001"
    QTest::addColumn<QList<qlonglong>>("rows");
    QTest::addColumn<QString>("formula");

    using Ids = QList<qlonglong>;
    QTest::newRow("a year of the world") << region(RegionKind::World) << "year 2001" << Ids{8, 9, 10, 11, 12}
                                         << "{Sightings.Date} >= Date(2001,01,01) And {Sightings.Date} <= Date(2001,12,31)";
    // And binds tighter than Or: without the brackets, sightings in the USA of any year would be
    // selected. Sighting 8 drops out, as it is in Côte d'Ivoire.
    QTest::newRow("a year of USA/Canada") << region(RegionKind::UsaCanada) << "year 2001" << Ids{9, 10, 11, 12}
                                          << "({Sightings.Country} = 'USA' Or {Sightings.Country} = 'Canada') And "
                                             "{Sightings.Date} >= Date(2001,01,01) And {Sightings.Date} <= Date(2001,12,31)";
    // An apostrophe in a name is doubled inside the formula's quotes; otherwise the text would end
    // after Hawke.
    QTest::newRow("a year of a state with an apostrophe") << region(RegionKind::State, "Hawke's Bay") << "year 1998"
                                                          << Ids{6, 7}
                                                          << "{Sightings.State} = 'Hawke''s Bay' And {Sightings.Date} >= "
                                                             "Date(1998,01,01) And {Sightings.Date} <= Date(1998,12,31)";
    QTest::newRow("a country of the world") << region(RegionKind::World) << "place Country Côte d'Ivoire" << Ids{8}
                                            << "{Sightings.Country} = 'Côte d''Ivoire'";
    // The region's own condition is kept beside that of the place, so a state of the same name in
    // another country is not selected.
    QTest::newRow("a state of a country") << region(RegionKind::Country, "Canada") << "place State Ontario"
                                          << Ids{3, 4, 12} << "{Sightings.Country} = 'Canada' And {Sightings.State} = 'Ontario'";
    // A county is stored in the District column, so the formula names that column.
    QTest::newRow("a site of a county") << region(RegionKind::County, "Kings") << "place Site Prospect Park"
                                        << Ids{1, 2, 9, 10, 11}
                                        << "{Sightings.District} = 'Kings' And {Sightings.Site} = 'Prospect Park'";
    // The heron's two sightings on its first day: the lower Sighting_ID is its first.
    QTest::newRow("a year's new species") << region(RegionKind::World) << "lifers 2001" << Ids{8, 10, 12}
                                          << "{Sightings.Sighting_ID} = '8' Or {Sightings.Sighting_ID} = '10' Or "
                                             "{Sightings.Sighting_ID} = '12'";
    // First sightings are those within the region, and 1996 has just one, so the formula has no
    // Or.
    QTest::newRow("a year's new species in USA/Canada") << region(RegionKind::UsaCanada) << "lifers 1996" << Ids{4}
                                                        << "{Sightings.Sighting_ID} = '4'";
}

void TestStatistics::drills()
{
    QFETCH(StatsRegion, where);
    QFETCH(QString, drill);
    QFETCH(QList<qlonglong>, rows);
    TestAppFolder app;
    const QStringList words = drill.split(u' ');
    Drill d;
    if (words[0] == u"year")
        d = yearDrill(where, words[1].toInt());
    else if (words[0] == u"place")
        d = placeDrill(where, words[1], words.mid(2).join(u' '));
    else
        d = sightingsDrill(liferSightings(app.db(), where, words[1].toInt()));
    // The comparison is made on the text as well as on the rows, since reports keep the formula as
    // their selection.
    QTEST(d.formula, "formula");
    // Every value is bound: no name of the fixture stands in the statement's text.
    for (const char* name : {"Hawke", "Ivoire", "Ontario", "Prospect", "Canada"})
        QVERIFY2(!d.condition.text.contains(QLatin1String(name)), qPrintable(d.condition.text));
    // The condition and the formula are two versions of one drill. The sighting window uses the
    // first and the reports the second, so both have to select the same rows.
    QCOMPARE(viewRows(app.db(), d), rows);
    QCOMPARE(reportRows(app.db(), d), rows);
    // The condition follows the base query directly and the default order closes the statement, so
    // a drill changes which rows are shown but not how they are sorted.
    QVERIFY(drillQuery(appState().baseQuery, d).text.startsWith(appState().baseQuery + QStringLiteral("WHERE ")));
    QVERIFY(drillQuery(appState().baseQuery, d).text.endsWith(kDefaultOrder));
}

void TestStatistics::longListOfSightingsDrills()
{
    // A first year of thousands of new species: SQLite refuses ORs nested past 1,000.
    TestAppFolder app(TestAppFolder::Data::Empty);
    Transaction transaction(app.db());
    for (int bird = 1; bird <= 3000; ++bird) {
        // The bird needs its own row in RegionData, because reportRows() joins the two tables and
        // would find nothing without it. ?1 is used twice, so the key is also the sort order.
        app.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (?1, ?2, ?1)"),
                 {bird, QStringLiteral("Bird %1").arg(bird)});
        app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (?1, '1990-05-01', 'Peru')"), {bird});
    }
    transaction.commit();
    // Each bird has one sighting and all are on the same day, so the drill has to carry 3,000
    // separate sighting keys.
    const Drill d = sightingsDrill(liferSightings(app.db(), region(RegionKind::World), 1990));
    QCOMPARE(viewRows(app.db(), d).size(), 3000);
    // The formula has to survive parsing and compiling at this length as well, not only the query
    // of the view.
    QCOMPARE(reportRows(app.db(), d).size(), 3000);
}

void TestStatistics::regionNamesBound()
{
    // A name that would end the statement's text selects only itself.
    TestAppFolder app;
    // Pasted into the statement, this name would close the string and the bracket and add a
    // condition that is true for every row. As a parameter it is only an odd country name.
    app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (4, '2010-01-01', ?1)"),
             {QStringLiteral("x') OR (1=1")});
    const StatsNumbers n = statsNumbers(app.db(), region(RegionKind::Country, QStringLiteral("x') OR (1=1")));
    // One species in one sighting: had the name been read as SQL, the fixture's other sightings
    // would be counted as well.
    QCOMPARE(n.lifeTotal, 1);
    QCOMPARE(n.sightings, 1);
    // The country just added is not in the list, so the names offered do not come from the
    // sightings.
    QCOMPARE(statsRegionNames(app.db(), RegionKind::Country),
             (QStringList{"Canada", "Côte d'Ivoire", "New Zealand", "Peru", "USA"}));
}

// Runs each private slot with the rows of its _data slot. The moc output follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"

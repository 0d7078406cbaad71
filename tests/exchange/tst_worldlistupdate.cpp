/*
 * Edits a copy of the first species of the starter world list, writes it as a CSV file and checks
 * what reading, planning and applying it do to a bird database. ListCopy holds the rows in memory;
 * loadStarterLike fills the database from them before they are edited, so row i stands for bird i
 * + 1 only at that point. The main test then calls readWorldList, planWorldListUpdate,
 * applyWorldListUpdate and moveSightings in that order, each working on the outcome of the one
 * before. The second test stops at the reader, which must refuse a damaged list.
 */
#include "testsupport.h"

#include "data/errors.h"
#include "exchange/csvtable.h"
#include "exchange/worldlistupdate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The folder comes from the SORVI_STARTER_DIR environment variable; when it is unset, the path
// starts at the root directory.
QString starterList()
{
    return qEnvironmentVariable("SORVI_STARTER_DIR") + QStringLiteral("/avilist-v2025.csv");
}

// Quotes every field and doubles the quotes inside it, so a"b is written as "a""b" and a comma in
// a field does not split it. The loop takes each field by value because replace() edits in place.
QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (QString f : fields)
        quoted.append(QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// The first species of the starter list, as rows to edit.
struct ListCopy {
    QStringList header;
    QList<QStringList> rows;
    // Gives -1 for a heading that is not there, and callers use the result as an index without a
    // check, so the column must exist when they ask.
    int col(const char* name) const { return int(header.indexOf(QString::fromLatin1(name))); }
    // The file is flushed and closed when the QFile leaves scope, so the returned path can be read
    // at once. It lasts as long as dir does.
    QString write(const QTemporaryDir& dir) const
    {
        const QString path = dir.filePath(QStringLiteral("AviList-next.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the edited list");
        file.write(csvLine(header).toUtf8());
        for (const QStringList& row : rows)
            file.write(csvLine(row).toUtf8());
        return path;
    }
};

// Multiplying each Sequence by ten turns 7 into 70, which leaves 71 to 79 free and keeps the
// order.
ListCopy firstSpecies(int count)
{
    const CsvTable table = CsvTable::read(starterList());
    ListCopy list{table.header(), table.rows().mid(0, count)};
    // Room between the numbers for the species the edits insert.
    for (QStringList& row : list.rows)
        row[list.col("Sequence")] = QString::number(row.at(list.col("Sequence")).toLongLong() * 10);
    return list;
}

// A database whose birds are those species as the starter database has them (Bird_ID
// 1, 2, ... in order, SortOrder the Sequence, their world-list facts), with a bird the
// user added, sightings on the birds that the edits drop, and one on a checklist.
void loadStarterLike(const TestAppFolder& folder, const ListCopy& list)
{
    for (int i = 0; i < list.rows.size(); ++i) {
        const QStringList& r = list.rows.at(i);
        folder.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark) VALUES (?1, ?2, ?3, '')"),
                    {i + 1, r.at(list.col("English_name_AviList")), r.at(list.col("Sequence")).toLongLong()});
        folder.exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, AvibaseID) VALUES (?1, ?2, ?3)"),
                    {i + 1, r.at(list.col("Scientific_name")), r.at(list.col("AvibaseID"))});
    }
    // Id 900 lies above the copied birds, so birds added by the update are numbered from 901.
    // SortOrder 5 equals none of the multiples of ten.
    folder.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark) VALUES (900, 'Backyard Mystery', 5, '')"));
    folder.exec(QStringLiteral("DELETE FROM Taxa WHERE Bird_ID = 20"));   // a file from before the facts were kept
    // Gives bird 17 a reason to be kept although it has no sighting.
    folder.exec(QStringLiteral("UPDATE RegionData SET NAM = 'T' WHERE Bird_ID = 17"));
    // A repeated id is a separate sighting: two for bird 11, three for 15 and one for 900, six in
    // all.
    for (int bird : {11, 11, 15, 15, 15, 900})
        folder.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country) VALUES (?1, '2020-05-01', 'Peru')"), {bird});
}

} // namespace

class TestWorldListUpdate : public QObject {
    Q_OBJECT
private slots:
    void renameReorderAddLumpSplit();
    void badListsChangeNothing_data();
    void badListsChangeNothing();
};

void TestWorldListUpdate::renameReorderAddLumpSplit()
{
    ListCopy list = firstSpecies(24);
    TestAppFolder folder(TestAppFolder::Data::Empty);
    loadStarterLike(folder, list);
    // Taken before the edits, to compare with the database afterwards: bird 2 must keep its
    // scientific name and bird 10 its English one.
    const QString renamedScientific = list.rows.at(1).at(list.col("Scientific_name"));
    const QString lumpedInto = list.rows.at(9).at(list.col("English_name_AviList"));

    const int seq = list.col("Sequence");
    list.rows[1][list.col("English_name_AviList")] = QStringLiteral("Renamed Tinamou");       // bird 2
    std::swap(list.rows[4], list.rows[5]);                                                   // birds 5 and 6
    // The rows have traded places; now their numbers trade back, so the Sequence still rises down
    // the file while bird 6 holds the lower number.
    std::swap(list.rows[4][seq], list.rows[5][seq]);
    // Bird 15's names and AvibaseID leave the list and two unknown sets take their place, so it
    // counts as dropped and both halves as new. The first half keeps the old number, the second
    // gets that number plus one.
    QStringList split1 = list.rows.at(14), split2 = list.rows.at(14);                          // bird 15 splits
    split1[list.col("Scientific_name")] = QStringLiteral("Splitus primus");
    split1[list.col("English_name_AviList")] = QStringLiteral("Northern Split");
    split1[list.col("AvibaseID")] = QStringLiteral("avibase-00000001");
    split2[list.col("Scientific_name")] = QStringLiteral("Splitus secundus");
    split2[list.col("English_name_AviList")] = QStringLiteral("Southern Split");
    split2[list.col("AvibaseID")] = QStringLiteral("avibase-00000002");
    split2[seq] = QString::number(list.rows.at(14).at(seq).toLongLong() + 1);
    // The second half must still come before the next species, because a Sequence that goes back
    // makes the reader refuse the list.
    QVERIFY(list.rows.at(15).at(seq).toLongLong() > split2.at(seq).toLongLong());
    list.rows[14] = split1;
    list.rows.insert(15, split2);
    // Row 7 lies before the row just inserted at 15, so its index still means bird 8.
    QStringList novel = list.rows.at(7);                                                      // a new species
    novel[list.col("Scientific_name")] = QStringLiteral("Novus avis");
    novel[list.col("English_name_AviList")] = QStringLiteral("Novel Bird");
    novel[list.col("AvibaseID")] = QStringLiteral("avibase-00000003");
    novel[seq] = QString::number(list.rows.at(7).at(seq).toLongLong() + 1);
    list.rows.insert(8, novel);
    // Dropped: bird 11 (lumped, has sightings), 13 (nothing refers to it), 17 (on a checklist).
    const auto dropBird = [&](int birdId) {
        // Searches by the scientific name in Taxa, because the inserts have shifted the rows and
        // an id no longer gives a position. This needs the bird's Taxa row, so it would not work
        // for bird 20.
        for (qsizetype i = 0; i < list.rows.size(); ++i) {
            if (list.rows.at(i).at(list.col("Scientific_name")) ==
                folder.scalar(QStringLiteral("SELECT ScientificName FROM Taxa WHERE Bird_ID = ?1"), {birdId}).toString()) {
                list.rows.removeAt(i);
                return;
            }
        }
        QFAIL("bird to drop not in the list");
    };
    dropBird(11);
    dropBird(13);
    dropBird(17);
    QTemporaryDir dir;
    const QList<WorldListEntry> entries = readWorldList(list.write(dir));

    const int sightings = folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    // Bird 2 is the rename, birds 5 and 6 are the two reordered, Novel Bird and the two halves are
    // the new entries, and bird 900 is the one added by hand. Rows that merely shifted because of
    // inserts and removals do not count as reordered.
    const WorldListPlan plan = planWorldListUpdate(folder.db(), entries);
    QCOMPARE(plan.renames.size(), 1);
    QCOMPARE(plan.renames.first().to, QStringLiteral("Renamed Tinamou"));
    QCOMPARE(plan.reordered, 2);
    QCOMPARE(plan.newEntries.size(), 3);
    QCOMPARE(plan.handAdded, 1);
    QStringList dropped;
    for (const DroppedBird& d : plan.dropped)
        dropped.append(QStringLiteral("%1:%2:%3").arg(d.birdId).arg(d.sightings).arg(d.kept() ? "kept" : "removed"));
    QCOMPARE(dropped, (QStringList{"11:2:kept", "13:0:removed", "15:3:kept", "17:0:kept"}));
    // Bird 17 has no sighting: the plan does not say it is kept with its sightings.
    QVERIFY2(plan.describe().contains(QStringLiteral("No longer in the list, kept for their sightings or a checklist: 3")),
             qPrintable(plan.describe().join(u'\n')));
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Taxa WHERE Bird_ID = 20")), 0);   // planning writes nothing

    applyWorldListUpdate(folder.db(), entries, plan);
    QCOMPARE(folder.scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 2")).toString(),
             QStringLiteral("Renamed Tinamou"));
    QCOMPARE(folder.scalar(QStringLiteral("SELECT ScientificName FROM Taxa WHERE Bird_ID = 2")).toString(), renamedScientific);
    QVERIFY(folder.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 6")).toLongLong() <
            folder.scalar(QStringLiteral("SELECT SortOrder FROM RegionData WHERE Bird_ID = 5")).toLongLong());
    // New ids follow the highest one in use, 900, in list order: Novel Bird stands ahead of the
    // two halves.
    QCOMPARE(folder.column(QStringLiteral("SELECT Bird_ID || ' ' || Name FROM RegionData WHERE Bird_ID > 900 ORDER BY Bird_ID")),
             (QStringList{"901 Novel Bird", "902 Northern Split", "903 Southern Split"}));
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID IN (11, 15, 17)")), 3);
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID = 13")), 0);
    // Name and SortOrder are joined into one text, so the final 5 is the unchanged order number.
    QCOMPARE(folder.scalar(QStringLiteral("SELECT Name || SortOrder FROM RegionData WHERE Bird_ID = 900")).toString(),
             QStringLiteral("Backyard Mystery5"));
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Taxa WHERE Bird_ID = 20")), 1);   // matched by name
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Sightings")), sightings);

    // The split's sightings go to its daughters, one by one or all at once; the lump's to the survivor.
    const qlonglong first = folder.scalar(QStringLiteral("SELECT MIN(Sighting_ID) FROM Sightings WHERE Bird_ID = 15")).toLongLong();
    // With a list of ids only those sightings move; without one, all that remain do. Of bird 15's
    // three, one goes to 902 and the other two to 903.
    QCOMPARE(moveSightings(folder.db(), 15, 902, {first}), 1);
    QCOMPARE(moveSightings(folder.db(), 15, 903), 2);
    QCOMPARE(moveSightings(folder.db(), 11, 10), 2);
    QCOMPARE(folder.column(QStringLiteral("SELECT Bird_ID FROM Sightings ORDER BY Sighting_ID")),
             (QStringList{"10", "10", "902", "903", "903", "900"}));
    QCOMPARE(folder.scalar(QStringLiteral("SELECT Name FROM RegionData WHERE Bird_ID = 10")).toString(), lumpedInto);
    // The update removed bird 13, so it cannot receive sightings.
    QVERIFY_THROWS_EXCEPTION(SorviError, moveSightings(folder.db(), 15, 13));
}

void TestWorldListUpdate::badListsChangeNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("sequence goes back") << "sequence";
    QTest::newRow("no scientific name column") << "column";
    QTest::newRow("a species without a name") << "name";
}

// No database is opened: the refusal has to come from readWorldList, before there is anything to
// plan or apply.
void TestWorldListUpdate::badListsChangeNothing()
{
    QFETCH(QString, edit);
    ListCopy list = firstSpecies(5);
    // The row before holds a larger number, so a 1 in the fourth row makes the Sequence fall.
    if (edit == QLatin1String("sequence"))
        list.rows[3][list.col("Sequence")] = QStringLiteral("1");
    else if (edit == QLatin1String("column"))
        list.header[list.col("Scientific_name")] = QStringLiteral("Latin");
    else
        list.rows[2][list.col("English_name_AviList")].clear();
    QTemporaryDir dir;
    // Reaching QFAIL means that the reader accepted the damage. The error text must name the file,
    // so that the user can tell which list was refused.
    try {
        readWorldList(list.write(dir));
        QFAIL("a bad list was read");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrUnrecognizedFormat));
        QVERIFY2(e.text().contains(QStringLiteral("AviList-next.csv")), qPrintable(e.text()));
    }
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestWorldListUpdate)
#include "tst_worldlistupdate.moc"

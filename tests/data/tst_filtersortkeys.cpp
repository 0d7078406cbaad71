// Keys sorted in memory come out exactly as the engine's ORDER BY gives them, ties broken
// by the key: collations, NULLs, storage classes and directions as the engine has them,
// from one read or from slices read apart.
#include "data/database.h"
#include "data/sortedkeyset.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Text of every kind the sighting window meets: case and accents, blanks at the end,
// numbers written as text, punctuation between the capitals and the small letters.
const QStringList kTexts = {QStringLiteral("'USA'"), QStringLiteral("'usa'"), QStringLiteral("'Usa'"), QStringLiteral("'Peru'"),
                            QStringLiteral("'Perú'"), QStringLiteral("'PERÚ'"), QStringLiteral("''"), QStringLiteral("NULL"),
                            QStringLiteral("'10'"), QStringLiteral("'9'"), QStringLiteral("'a '"), QStringLiteral("'a'"),
                            QStringLiteral("'a  '"), QStringLiteral("'Z_'"), QStringLiteral("'z['"), QStringLiteral("'_'"),
                            QStringLiteral("'Ærø'"), QStringLiteral("'ærø'"), QStringLiteral("'éire'"), QStringLiteral("'É'")};
// Every storage class, numbers equal across classes, integers past a double's precision.
const QStringList kValues = {QStringLiteral("NULL"), QStringLiteral("1"), QStringLiteral("1.0"), QStringLiteral("2.5"),
                             QStringLiteral("-3"), QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775806"),
                             QStringLiteral("9.3e18"), QStringLiteral("'1'"), QStringLiteral("'abc'"), QStringLiteral("'ABC'"),
                             QStringLiteral("x'00'"), QStringLiteral("x''"), QStringLiteral("''"), QStringLiteral("0.5")};

SortTerm::Collation collationOf(const QString& column)
{
    if (column == QLatin1String("n"))
        return SortTerm::Collation::NoCase;
    if (column == QLatin1String("r"))
        return SortTerm::Collation::RTrim;
    return SortTerm::Collation::Binary;
}

} // namespace

class TestFilterSortKeys : public QObject {
    Q_OBJECT
private slots:
    void sameOrderAsTheEngine_data();
    void sameOrderAsTheEngine();
};

void TestFilterSortKeys::sameOrderAsTheEngine_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("where");
    QTest::newRow("no case") << QStringLiteral("n") << QString();
    QTest::newRow("no case, descending") << QStringLiteral("n DESC") << QString();
    QTest::newRow("bytes, then no case") << QStringLiteral("b, n") << QString();
    QTest::newRow("blanks at the end, descending, then any class") << QStringLiteral("r DESC, v") << QString();
    QTest::newRow("any class") << QStringLiteral("v") << QString();
    QTest::newRow("mixed directions") << QStringLiteral("v DESC, n ASC") << QStringLiteral("WHERE id % 3 <> 0");
    QTest::newRow("three terms, descending last") << QStringLiteral("n, r, b DESC") << QString();
    QTest::newRow("a picked set") << QStringLiteral("b DESC") << QStringLiteral("WHERE n = 'usa' OR v IS NULL");
}

void TestFilterSortKeys::sameOrderAsTheEngine()
{
    QFETCH(QString, order);
    QFETCH(QString, where);
    TestAppFolder folder(TestAppFolder::Data::Empty);
    folder.exec(QStringLiteral("CREATE TABLE Sorts (id INTEGER PRIMARY KEY, b TEXT, n TEXT COLLATE NOCASE, r TEXT COLLATE RTRIM, v)"));
    QStringList rows;
    for (int i = 0; i < 3000; ++i) {
        // Ids out of the order of entry, so that the tie-break is seen.
        rows << QStringLiteral("(%1, %2, %3, %4, %5)")
                    .arg((i * 7919) % 3001 + 1)
                    .arg(kTexts[(i * 7) % kTexts.size()], kTexts[(i * 11) % kTexts.size()], kTexts[(i * 13) % kTexts.size()],
                         kValues[(i * 5) % kValues.size()]);
    }
    folder.exec(QStringLiteral("INSERT INTO Sorts VALUES ") + rows.join(QStringLiteral(", ")));

    std::vector<SortTerm> terms;
    QStringList columns;
    for (const QString& text : order.split(QStringLiteral(", "))) {
        const QStringList words = text.split(QLatin1Char(' '));
        SortTerm term;
        term.collation = collationOf(words[0]);
        term.descending = words.size() > 1 && words[1] == QLatin1String("DESC");
        terms.push_back(term);
        columns << words[0];
    }
    const bool tieDescending = terms.back().descending;
    std::vector<qint64> expected;
    Statement engine(folder.db(), QStringLiteral("SELECT id FROM Sorts ") + where + QStringLiteral(" ORDER BY ") + order +
                                      QStringLiteral(", id") + (tieDescending ? QStringLiteral(" DESC") : QString()));
    while (engine.next())
        expected.push_back(engine.value(0).toLongLong());
    QVERIFY(expected.size() > 100);

    Statement unsorted(folder.db(), QStringLiteral("SELECT id, ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Sorts ") + where);
    const std::optional<KeyRows> sorted = sortKeysInMemory(unsorted, 1, terms, 0, tieDescending);
    QVERIFY(sorted);
    QCOMPARE(sorted->rows, expected.size());
    QCOMPARE(sorted->keys, expected);

    // The same set read as slices side by side, each with values the others have too.
    std::vector<SortedKeysetPart> parts;
    for (int slice = 0; slice < 4; ++slice) {
        parts.emplace_back(1, terms.size());
        Statement part(folder.db(), QStringLiteral("SELECT id, ") + columns.join(QStringLiteral(", ")) +
                                        QStringLiteral(" FROM (SELECT * FROM Sorts ") + where +
                                        QStringLiteral(") WHERE id % 4 = ?"),
                       {slice});
        while (part.next())
            parts.back().add(part.handle());
    }
    const std::optional<KeyRows> joined = sortKeysInMemory(parts, terms, 0, tieDescending);
    QVERIFY(joined);
    QCOMPARE(joined->keys, expected);
}

QTEST_GUILESS_MAIN(TestFilterSortKeys)
#include "tst_filtersortkeys.moc"

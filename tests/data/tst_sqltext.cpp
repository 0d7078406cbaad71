// Taking the WHERE clause out of a query, as a dynaset does to find the joined rows of
// a row written out of its filter.
#include "data/sqltext.h"

#include <QtTest>

// Both functions share one name: QTest fills the table from the _data slot, then runs the other
// slot once per row. A row with taken false expects no result at all, so its text and kept columns
// stay empty.
class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    void withoutWhereClause_data();
    void withoutWhereClause();
};

void TestSqlText::withoutWhereClause_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("kept");
    const QString base = QStringLiteral("SELECT Name, Site FROM RegionData INNER JOIN Sightings ON RegionData.Bird_ID = Sightings.Bird_ID ");
    QTest::newRow("filter and order") << base + "WHERE Name LIKE ? AND Site = ? ORDER BY Date ASC"
                                      << QVariantList{"%heron%", "Miranda"} << true << base + "ORDER BY Date ASC"
                                      << QVariantList();
    // Two values are bound, but the first placeholder sits inside the clause and the second after
    // it. Cutting the clause must drop "Miranda" and keep 5, or LIMIT would receive the site's
    // name.
    QTest::newRow("values after the clause stay") << base + "WHERE Site = ? ORDER BY Date LIMIT ?"
                                                  << QVariantList{"Miranda", 5} << true << base + "ORDER BY Date LIMIT ?"
                                                  << QVariantList{5};
    // The clause runs to the last order by. The ORDER BY inside the quotes must not end it, nor
    // may the WHERE in the brackets count as its start, and the value 1 leaves with the subquery
    // that used it.
    QTest::newRow("keywords in texts and subqueries") << "SELECT a FROM t WHERE b = 'x ORDER BY' AND c IN (SELECT c FROM u WHERE d = ?) order by a"
                                                      << QVariantList{1} << true << "SELECT a FROM t order by a"
                                                      << QVariantList();
    QTest::newRow("no clause") << base + "ORDER BY Date" << QVariantList() << false << QString() << QVariantList();
    QTest::newRow("only in a subquery") << "SELECT a FROM (SELECT a FROM t WHERE b = 1)" << QVariantList() << false
                                        << QString() << QVariantList();
    QTest::newRow("compound") << "SELECT a FROM t WHERE b = 1 UNION SELECT a FROM u" << QVariantList() << false
                              << QString() << QVariantList();
    // A numbered placeholder names its value by position, not by order of appearance, and such a
    // query is expected to be declined.
    QTest::newRow("numbered parameter") << "SELECT a FROM t WHERE b = ?1" << QVariantList{1} << false << QString()
                                        << QVariantList();
}

void TestSqlText::withoutWhereClause()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, parameters);
    QFETCH(bool, taken);
    QFETCH(QString, text);
    QFETCH(QVariantList, kept);
    // The leading :: is needed because the member function of the same name hides the free one.
    const std::optional<SqlQuery> result = ::withoutWhereClause(sql, parameters);
    QCOMPARE(result.has_value(), taken);
    // An empty optional must not be dereferenced, so the declined rows end here.
    if (!taken)
        return;
    QCOMPARE(result->text, text);
    QCOMPARE(result->parameters, kept);
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"

// Slices of one statement read side by side on connections of their own.
#include "data/errors.h"
#include "data/parallelscan.h"

#include <QTemporaryDir>
#include <QtTest>
#include <mutex>
#include <sqlite3.h>

class TstParallelScan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachSliceReadsItsRowsWithTheTextFunctions();
    void aFailedSliceIsThrownAfterAllEnded();
    void noSharedStatisticsAfterARawStart();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TstParallelScan::initTestCase()
{
    // Birds 1..1000 named "Bird n", the even ones written in capitals.
    m_path = m_dir.filePath(QStringLiteral("scan.db"));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE Birds (Bird_ID INTEGER PRIMARY KEY, Name TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                              "INSERT INTO Birds SELECT i, CASE i % 2 WHEN 0 THEN 'BIRD ' ELSE 'Bird ' END || i FROM n",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
}

void TstParallelScan::eachSliceReadsItsRowsWithTheTextFunctions()
{
    // The statement's own parameter comes first, the slice's bounds after it.
    const SqlQuery query(QStringLiteral("SELECT Bird_ID, sorvi_fold(Name) FROM Birds "
                                        "WHERE Bird_ID % ?1 = 0 AND Bird_ID BETWEEN ?2 AND ?3"),
                         {QVariant(3)});
    const QList<ScanSlice> slices{{1, 250}, {251, 600}, {601, 1000}};
    std::vector<QList<int>> ids(slices.size());
    std::mutex namesLock;
    QStringList names;
    scanInSlices(m_path, query, slices, [&](int slice, const ScanRow& row) {
        const int id = row.integer(0);
        ids[slice] << id;
        const QString name = QString::fromUtf8(row.text(1), row.bytes(1));
        const std::lock_guard lock(namesLock);
        names << name;
    });
    for (int s = 0; s < slices.size(); ++s) {
        QVERIFY(!ids[s].isEmpty());
        for (int id : ids[s])
            QVERIFY(id % 3 == 0 && id >= slices[s].from && id <= slices[s].to);
    }
    QCOMPARE(int(ids[0].size() + ids[1].size() + ids[2].size()), 333);
    QCOMPARE(names.filter(QStringLiteral("bird ")).size(), 333);
}

void TstParallelScan::aFailedSliceIsThrownAfterAllEnded()
{
    int rows = 0;
    try {
        scanInSlices(m_path, SqlQuery(QStringLiteral("SELECT Nothing FROM Birds WHERE Bird_ID BETWEEN ?1 AND ?2")),
                     {{1, 500}, {501, 1000}}, [&](int, const ScanRow&) { ++rows; });
        QFAIL("no error");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrEngine));
        QVERIFY2(e.text().contains(QStringLiteral("Nothing")), qPrintable(e.text()));
    }
    QCOMPARE(rows, 0);
}

// initTestCase started the engine itself, before any connection of ours: the engine's
// memory statistics, one lock for every allocation of all slices, are off all the same.
void TstParallelScan::noSharedStatisticsAfterARawStart()
{
    sqlite3* db = nullptr;
    QCOMPARE(openScanConnection(m_path, &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM Birds", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_memory_used(), 0);
    sqlite3_close(db);
}

QTEST_MAIN(TstParallelScan)
#include "tst_parallelscan.moc"

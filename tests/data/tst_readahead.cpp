// Reading ahead finds the pages of one b-tree from the file itself, exactly those the engine
// counts as that tree's, and has them read from disk without the rest of the file.
#include "data/database.h"
#include "data/readahead.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QtTest>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The flag that treePages() and readTreesAhead() take. It is const and false, and the tests expect
// complete results with it.
const std::atomic<bool> kGoOn = false;

// Enough sightings, entered in one go, that the table's and its indexes' pages lie
// mixed along the file and each tree has interior levels.
void addSightings(const TestAppFolder& folder)
{
    // 7919 and 9000 have no common factor, so successive dates jump about: day 7919, then 6838,
    // then 5757. Entries of the date index therefore land all over its tree while the table grows
    // at its end.
    folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                               "INSERT INTO Sightings (Bird_ID, Date, Site, Note) SELECT 1 + i % 12, "
                               "date('1990-01-01', '+' || (i * 7919 % 9000) || ' days'), 'Site ' || (i % 50), 'note ' || i FROM n"));
}

// The pages of a tree as the engine's own statistics list them, in key order (by path
// from the root), and their kinds.
struct EnginePages {
    std::vector<qint64> interior;
    std::vector<qint64> leaves;
};

EnginePages enginePages(const TestAppFolder& folder, const QString& tree)
{
    EnginePages pages;
    // Needs an SQLite built with the dbstat table. Overflow pages are left out because treePages()
    // reports interior pages and leaves, and sorting by path puts the leaves in key order.
    Statement rows(folder.db(), QStringLiteral("SELECT pageno, pagetype FROM dbstat WHERE name = ?1 AND pagetype <> 'overflow' ORDER BY path"),
                   {tree});
    while (rows.next())
        (rows.value(1).toString() == u"leaf" ? pages.leaves : pages.interior).push_back(rows.value(0).toLongLong());
    return pages;
}

qint64 rootPage(const TestAppFolder& folder, const QString& tree)
{
    // Tables and indexes both have their root page in sqlite_master, so one query serves either
    // kind of tree.
    return folder.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?1"), {tree}).toLongLong();
}

// Which of the file's pages (of pageSize bytes) are in the system's page cache.
std::vector<bool> cachedPages(int fd, qint64 pageSize)
{
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Mapping the file does not read it, so the question does not change the answer. An empty
    // result means that the state could not be found out.
    void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return {};
    const qint64 systemPage = ::sysconf(_SC_PAGESIZE);
    // One byte for each system page, rounded up: 10000 bytes with pages of 4096 need 3.
    std::vector<unsigned char> resident(size_t((size + systemPage - 1) / systemPage));
    const bool known = ::mincore(map, size_t(size), resident.data()) == 0;
    ::munmap(map, size_t(size));
    std::vector<bool> cached;
    // Counts database pages from 0, while the engine numbers them from 1, so callers look up page
    // - 1. The two page sizes may differ: with 1024 and 4096, index 5 starts at byte 5120, in
    // system page 1. The lowest bit of its byte says whether it is resident.
    for (qint64 page = 0; known && page < size / pageSize; ++page)
        cached.push_back(resident[size_t(page * pageSize / systemPage)] & 1);
    return cached;
}

} // namespace

class TestReadAhead : public QObject {
    Q_OBJECT
private slots:
    void pagesOfATree_data();
    void pagesOfATree();
    void nothingFromWhatIsNoTree_data();
    void nothingFromWhatIsNoTree();
    void readsTheTreeAlone();
    void leavesInTheOrderReadersReachThem_data();
    void leavesInTheOrderReadersReachThem();
};

void TestReadAhead::pagesOfATree_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("interior");
    QTest::newRow("index with interior pages") << QStringLiteral("Sightings_Date") << true;
    QTest::newRow("table") << QStringLiteral("Sightings") << true;
    // A tree that fits on one page has a leaf as its root and no interior pages.
    QTest::newRow("one page") << QStringLiteral("Countries") << false;
}

void TestReadAhead::pagesOfATree()
{
    QFETCH(QString, tree);
    QFETCH(bool, interior);
    TestAppFolder folder;
    addSightings(folder);
    const EnginePages expected = enginePages(folder, tree);
    // Makes sure the data still gives the tree the shape its row promises, or the comparison would
    // prove less than it seems to.
    QCOMPARE(!expected.interior.empty(), interior);
    const int fd = ::open(QFile::encodeName(folder.databasePath()).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    const TreePages found = treePages(fd, rootPage(folder, tree), kGoOn);
    ::close(fd);
    // Leaves must match in order as well, since reading ahead follows key order. Interior pages
    // may come in another order, so they are compared as sets, and their number is checked below
    // because a set would hide a page listed twice.
    QVERIFY(found.leaves == expected.leaves);
    QCOMPARE(std::set<qint64>(found.interior.begin(), found.interior.end()),
             std::set<qint64>(expected.interior.begin(), expected.interior.end()));
    QCOMPARE(found.interior.size(), expected.interior.size());
}

void TestReadAhead::nothingFromWhatIsNoTree_data()
{
    // An SQL query that gives the page number to start from. The second column is the content of a
    // file to read in place of the database, or empty for the database itself.
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("an overflow page") << QStringLiteral("SELECT pageno FROM dbstat WHERE pagetype = 'overflow' LIMIT 1") << QByteArray();
    QTest::newRow("page 0") << QStringLiteral("SELECT 0") << QByteArray();
    QTest::newRow("past the end") << QStringLiteral("SELECT page_count + 1 FROM pragma_page_count") << QByteArray();
    QTest::newRow("not an SQLite file") << QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Sightings'")
                                        << QByteArray("Standard Jet DB").repeated(2000);
}

void TestReadAhead::nothingFromWhatIsNoTree()
{
    QFETCH(QString, root);
    QFETCH(QByteArray, file);
    TestAppFolder folder;
    // A note longer than a page runs on into overflow pages.
    folder.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Note) VALUES (1, ?1)"), {QString(20000, QLatin1Char('x'))});
    // Asked of the real database in every row. In the last row that number is then used on the
    // other file, whose 30000 bytes are no SQLite pages.
    const qint64 page = folder.scalar(root).toLongLong();
    QString path = folder.databasePath();
    if (!file.isEmpty()) {
        path += QStringLiteral(".other");
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(file);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    const TreePages found = treePages(fd, page, kGoOn);
    ::close(fd);
    QVERIFY(found.interior.empty());
    QVERIFY(found.leaves.empty());
}

void TestReadAhead::readsTheTreeAlone()
{
    TestAppFolder folder;
    addSightings(folder);
    const EnginePages engine = enginePages(folder, QStringLiteral("Sightings_Date"));
    std::set<qint64> tree(engine.leaves.begin(), engine.leaves.end());
    tree.insert(engine.interior.begin(), engine.interior.end());
    const qint64 pageSize = folder.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const QByteArray path = QFile::encodeName(folder.databasePath());
    const int fd = ::open(path.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // The checks and the skip below can return early, so the descriptor is closed by a guard.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // The file was synced before the cache was dropped because the system does not drop pages
    // still waiting to be written.
    std::vector<bool> cached = cachedPages(fd, pageSize);
    // Some file systems ignore the advice. With 1000 pages, more than 100 still cached means that
    // a later look could not tell what was read ahead.
    if (cached.empty() || std::count(cached.begin(), cached.end(), true) * 10 > qsizetype(cached.size()))
        QSKIP("the file system keeps the file in memory");

    // Walks the index for four readers going backwards, as the fields are used in the order tests
    // below.
    readTreesAhead(folder.databasePath(), TreeWalk{{rootPage(folder, QStringLiteral("Sightings_Date"))}, 4, true}, kGoOn);
    // The system reads in the background: the tree arrives soon, and nothing else is asked for.
    const auto treeCached = [&] {
        // Looks again on every poll, as the answer changes while the system reads.
        cached = cachedPages(fd, pageSize);
        return std::all_of(tree.begin(), tree.end(), [&](qint64 page) { return cached.at(size_t(page - 1)); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(treeCached(), 10000);
    // By now every page of the tree is cached, so what remains of the count is other pages. Fewer
    // than a quarter of those may be present, which leaves room for neighbours the system reads
    // along: with 800 others, fewer than 200.
    const auto others = std::count(cached.begin(), cached.end(), true) - qsizetype(tree.size());
    QVERIFY2(others * 4 < qsizetype(cached.size() - tree.size()), qPrintable(QStringLiteral("%1 of %2 other pages cached")
                                                                                  .arg(others).arg(cached.size() - tree.size())));
}

void TestReadAhead::leavesInTheOrderReadersReachThem_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QList<qint64>>("order");
    // Leaves 11..17 in key order.
    QTest::newRow("one reader") << 1 << false << QList<qint64>{11, 12, 13, 14, 15, 16, 17};
    QTest::newRow("one reader, backwards") << 1 << true << QList<qint64>{17, 16, 15, 14, 13, 12, 11};
    // Seven leaves for three readers make parts of three, rounded up: 11 to 13, 14 to 16, and 17
    // alone. The first leaf of each part comes first, then the second ones, then the third.
    QTest::newRow("three readers, the last part short") << 3 << false << QList<qint64>{11, 14, 17, 12, 15, 13, 16};
    // The parts are the same, but positions run from the third to the first. The short part has a
    // first position and no others, so 17 comes last, with 11 and 14.
    QTest::newRow("three readers, backwards") << 3 << true << QList<qint64>{13, 16, 12, 15, 11, 14, 17};
    // Parts cannot be smaller than one leaf, so the two spare readers add nothing and key order
    // remains.
    QTest::newRow("more readers than leaves") << 9 << false << QList<qint64>{11, 12, 13, 14, 15, 16, 17};
}

void TestReadAhead::leavesInTheOrderReadersReachThem()
{
    QFETCH(int, readers);
    QFETCH(bool, backwards);
    QFETCH(QList<qint64>, order);
    const std::vector<qint64> leaves{11, 12, 13, 14, 15, 16, 17};
    // The walk has no roots here: the order follows from the leaves, the number of readers and the
    // direction, so no file is needed.
    const std::vector<qint64> asked = inWalkOrder(leaves, TreeWalk{{}, readers, backwards});
    QCOMPARE(QList<qint64>(asked.begin(), asked.end()), order);
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"

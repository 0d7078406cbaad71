// sorvi-mkdb as the build runs it: the starter data it writes, that it never replaces an
// existing file, and what it makes without the starter folder.
#include "exchange/csvtable.h"
#include "data/database.h"
#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Read-only access to a built file, straight through SQLite.
class Reader {
public:
    explicit Reader(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Reader() { sqlite3_close(m_db); }

    // Column 0 of every row as text; one bound text parameter at most.
    QStringList column(const char* sql, const QString& param = QString()) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        const QByteArray p = param.toUtf8();
        if (!param.isNull())
            sqlite3_bind_text(stmt, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        QStringList out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        return out;
    }
    int count(const char* sql, const QString& param = QString()) const
    {
        return column(sql, param).value(0).toInt();
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

class TestStarterDb : public QObject {
    Q_OBJECT

private:
    // Runs sorvi-mkdb; returns its exit code, its messages in output.
    int runMkdb(const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(env("SORVI_BIN_DIR") + QStringLiteral("/sorvi-mkdb"), args);
        if (!p.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void csvFields_data();
    void csvFields();
    void starterData();
    void ifAbsentLeavesExistingFile();
    void withoutStarterFolder();
    void failedBuildLeavesNoFile();
};

void TestStarterDb::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("row");   // the one data row
    QTest::newRow("plain") << "a,b,c\n1,2,3\n" << QStringList{"1", "2", "3"};
    QTest::newRow("comma in quotes") << "a,b\n\"x, y\",z" << QStringList{"x, y", "z"};
    QTest::newRow("doubled quote") << "a,b\n\"say \"\"hi\"\"\",\n" << QStringList{"say \"hi\"", ""};
    QTest::newRow("line break in quotes") << "a,b\r\n\"one\r\ntwo\",3\r\n" << QStringList{"one\r\ntwo", "3"};
    QTest::newRow("empty fields") << "a,b,c\n,,\n" << QStringList{"", "", ""};
    QTest::newRow("bom, utf-8, blank line")
        << QString(QChar(0xFEFF)) + QStringLiteral("a,b\n\nR\u00fcppell's,M\u0101ori\n")
        << QStringList{QStringLiteral("R\u00fcppell's"), QStringLiteral("M\u0101ori")};
}

void TestStarterDb::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, row);
    const CsvTable table = CsvTable::parse(text);
    QCOMPARE(table.header().constFirst(), QStringLiteral("a"));
    QCOMPARE(table.rows().size(), 1);
    QCOMPARE(table.rows().constFirst(), row);
}

void TestStarterDb::starterData()
{
    const QString starter = env("SORVI_STARTER_DIR");
    if (!QFile::exists(starter + QStringLiteral("/avilist_v2025_species.csv")))
        QSKIP("no starter folder");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    QCOMPARE(runMkdb({QStringLiteral("--starter"), starter, path}), 0);

    const Reader db(path);
    // Every species, keyed 1..n in checklist order.
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData"), 11131);
    QCOMPARE(db.count("SELECT MIN(Bird_ID) FROM RegionData"), 1);
    QCOMPARE(db.count("SELECT MAX(Bird_ID) FROM RegionData"), 11131);
    QCOMPARE(db.count("SELECT COUNT(*) FROM (SELECT SortOrder, LAG(SortOrder) OVER (ORDER BY Bird_ID) AS prev "
                      "FROM RegionData) WHERE SortOrder <= prev"), 0);
    QCOMPARE(db.column("SELECT Name FROM RegionData WHERE Bird_ID = 2"), QStringList{"Common Ostrich"});
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE Mark <> '' OR NAM <> ''"), 0);
    // Names compare without case in SQL, so the exact UTF-8 text is checked here.
    QCOMPARE(db.column("SELECT Name FROM RegionData WHERE Name LIKE 'R%ppell''s Vulture'"),
             QStringList{QStringLiteral("R\u00fcppell's Vulture")});

    // The two shipped checklists, and nothing else on them.
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE NZL = 'T'"), 369);
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE PER = 'T'"), 1887);
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData WHERE NZL NOT IN ('', 'T') OR PER NOT IN ('', 'T')"), 0);
    QCOMPARE(db.column("SELECT Name FROM RegionData WHERE NZL = 'T' AND Name = 'Kea'"), QStringList{"Kea"});

    // Countries: exact names for the USA/Canada region and the coded rows.
    QCOMPARE(db.column("SELECT countryID FROM Countries WHERE Country = ?1 COLLATE BINARY", "USA"), QStringList{"XXX"});
    QCOMPARE(db.column("SELECT countryID FROM Countries WHERE Country = ?1 COLLATE BINARY", "Canada"), QStringList{"XXX"});
    QCOMPARE(db.column("SELECT Country FROM Countries WHERE countryID <> 'XXX' ORDER BY countryID COLLATE BINARY"),
             (QStringList{"US/Canada", "New Zealand", "Peru"}));
    QCOMPARE(db.count("SELECT COUNT(*) FROM Countries WHERE Country = 'United States'"), 0);
    QCOMPARE(db.column("SELECT Country FROM Countries WHERE Country LIKE 'Bol%' OR Country LIKE '%Korea'"),
             (QStringList{"Bolivia", "North Korea", "South Korea"}));
    QCOMPARE(db.count("SELECT COUNT(*) FROM Countries"), 250);

    // 50 states + DC and 10 provinces + 3 territories; US outlying areas are countries.
    QCOMPARE(db.count("SELECT COUNT(*) FROM States"), 64);
    QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateCode <> 'XX'"), 0);
    for (const char* name : {"District of Columbia", "Hawaii", "Quebec", "Yukon", "Nunavut"})
        QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateName = ?1", QString::fromLatin1(name)), 1);
    QCOMPARE(db.count("SELECT COUNT(*) FROM States WHERE StateName IN ('Puerto Rico', 'Guam')"), 0);
    QCOMPARE(db.count("SELECT (SELECT COUNT(*) FROM Counties) + (SELECT COUNT(*) FROM Sites) + "
                      "(SELECT COUNT(*) FROM Sightings)"), 0);

    // Sorvi itself opens the file and accepts every region code as a checklist column.
    const auto sorviDb = Database::open(path);
    for (const QString& code : db.column("SELECT countryID FROM Countries WHERE countryID <> 'XXX'"))
        QVERIFY(!sorviDb->checkedColumn(QStringLiteral("RegionData"), code).isEmpty());
    sorviDb->close();
}

void TestStarterDb::ifAbsentLeavesExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    const QByteArray userData("a user's database, not to be touched");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(userData);
    }
    QCOMPARE(runMkdb({QStringLiteral("--if-absent"), QStringLiteral("--starter"), env("SORVI_STARTER_DIR"), path}), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), userData);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Master.mdb"});
}

void TestStarterDb::withoutStarterFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    QString output;
    QCOMPARE(runMkdb({QStringLiteral("--if-absent"), QStringLiteral("--starter"), dir.filePath(QStringLiteral("missing")), path}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("empty bird list")), qPrintable(output));

    const Reader db(path);
    QCOMPARE(db.count("SELECT COUNT(*) FROM RegionData"), 0);
    // The codes still name existing checklist columns.
    QCOMPARE(db.count("SELECT COUNT(*) FROM pragma_table_info('RegionData') WHERE name IN ('NAM', 'NZL', 'PER')"), 3);
    QCOMPARE(db.column("SELECT countryID FROM Countries WHERE Country = 'US/Canada'"), QStringList{"NAM"});
    QCOMPARE(db.count("SELECT COUNT(*) FROM States"), 64);
}

void TestStarterDb::failedBuildLeavesNoFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Master.mdb"));
    QString output;
    QVERIFY(runMkdb({QStringLiteral("--iso-codes"), dir.filePath(QStringLiteral("missing")), path}, &output) != 0);
    QVERIFY2(output.contains(QStringLiteral("missing")), qPrintable(output));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestStarterDb)
#include "tst_starterdb.moc"

/*
 * Reads sample Access files through AccessReader and compares what comes back with the known
 * content of each: format, password flag, table names, column types and cell values. The samples
 * come from the folder named in SORVI_FIXTURES_DIR, while the bad files are written into a
 * temporary folder from bytes held in the data rows. Expected failures go through errorOf, which
 * turns a SorviError into its number so that it can be compared like a value.
 */
#include "exchange/accessreader.h"

#include "data/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const char* name)
{
    return qEnvironmentVariable("SORVI_FIXTURES_DIR") + QStringLiteral("/mdb/") + QString::fromLatin1(name);
}

// Gives 0 when nothing is thrown, so a read that wrongly succeeds fails the comparison with the
// expected error. Other exception types are not caught here.
int errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const SorviError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

class TestAccessReader : public QObject {
    Q_OBJECT
private slots:
    void tablesOfEachFormat_data();
    void tablesOfEachFormat();
    void valuesAsTheFileHoldsThem();
    void unicodeText();
    void password();
    void badFiles_data();
    void badFiles();
};

void TestAccessReader::tablesOfEachFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("Jet 3") << fixture("jackcess_testV1997.mdb") << int(AccessReader::Format::Jet3)
                           << QStringList{"Table1", "Table2", "Table3", "Table4"};
    QTest::newRow("Jet 4") << fixture("mdbreader_data_V2000_numeric.mdb") << int(AccessReader::Format::Jet4)
                           << QStringList{"test"};
    // A file without user tables must give an empty list, not an error.
    QTest::newRow("Jet 4, no user tables") << fixture("jackcess_emptyJet4.mdb") << int(AccessReader::Format::Jet4)
                                           << QStringList{};
}

void TestAccessReader::tablesOfEachFormat()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(QStringList, tables);
    const AccessReader::FileFacts facts = AccessReader::inspect(file);
    QCOMPARE(int(facts.format), format);
    QVERIFY(!facts.hasPassword);
    QCOMPARE(AccessReader::tableNames(file), tables);
}

void TestAccessReader::valuesAsTheFileHoldsThem()
{
    // Names are matched without regard to case; a table the file lacks is left out.
    const OldDatabase old = AccessReader::readTables(fixture("jackcess_testV1997.mdb"), {"TABLE1", "Missing"});
    QCOMPARE(old.tables.size(), 1);
    // The third spelling of one name: the file has Table1 and the request said TABLE1.
    const OldTable* table = old.table(QStringLiteral("table1"));
    QVERIFY(table);
    QCOMPARE(table->columns, (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    QCOMPARE(table->types.at(0), QStringLiteral("Text (50)"));
    QCOMPARE(table->types.at(6), QStringLiteral("DateTime"));
    QCOMPARE(table->rows.size(), 2);
    const QVariantList second = table->rows.at(1);
    // Column A is found by a lower-case name; the cells below go by position, so 3 is D, 5 is F
    // and 6 is G, the DateTime column.
    QCOMPARE(second.at(table->column(QStringLiteral("a"))).toString(), QStringLiteral("abcdefg"));
    QCOMPARE(second.at(3).toString(), QStringLiteral("222"));
    QCOMPARE(second.at(5).toString(), QStringLiteral("444.555"));
    // The cell must read with a space between date and time. A QDateTime in the QVariant would
    // turn into text with a T there.
    QCOMPARE(second.at(6).toString(), QStringLiteral("1974-09-21 00:00:00"));
}

void TestAccessReader::unicodeText()
{
    const OldDatabase old = AccessReader::readTables(fixture("jackcess_testUnicodeCompV2003.mdb"), {"Table"});
    QCOMPARE(old.tables.size(), 1);
    QStringList texts;
    for (const QVariantList& row : old.tables.first().rows)
        texts.append(row.at(1).toString());
    // The rows may come in any order; on failure all the texts read are printed.
    QVERIFY2(texts.contains(QStringLiteral("ääkkösiä")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(texts.contains(QStringLiteral("Мир")));
}

void TestAccessReader::password()
{
    const QString file = fixture("mdbreader_password_V2000_with-password.mdb");
    QVERIFY(AccessReader::inspect(file).hasPassword);
    QVERIFY(!AccessReader::passwordMatches(file, QStringLiteral("wrong")));
    // One letter short: a comparison that stopped at the end of the shorter text would accept it.
    QVERIFY(!AccessReader::passwordMatches(file, QStringLiteral("passwor")));
    QVERIFY(AccessReader::passwordMatches(file, QStringLiteral("password")));
    // No password and a wrong one must give the same error.
    QCOMPARE(errorOf([&] { AccessReader::tableNames(file); }), int(ErrPassword));
    QCOMPARE(errorOf([&] { AccessReader::tableNames(file, QStringLiteral("wrong")); }), int(ErrPassword));
    const OldDatabase old = AccessReader::readTables(file, {"Table1"}, QStringLiteral("password"));
    QCOMPARE(old.tables.size(), 1);
    QCOMPARE(old.tables.first().rows.first().at(1).toString(), QStringLiteral("One"));
}

void TestAccessReader::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("error");
    QFile source(fixture("jackcess_testV1997.mdb"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    // The length is given because the text has a zero byte inside, where a QByteArray made without
    // it would end. The 40 bytes are 39 characters and the literal's closing zero.
    QTest::newRow("not Access") << QByteArray("SQLite format 3\0 and the rest of a page", 40) << int(ErrUnrecognizedFormat);
    QTest::newRow("text file") << QByteArray("Bird,Date\nKea,2020-01-01\n") << int(ErrUnrecognizedFormat);
    QTest::newRow("truncated inside a page") << whole.left(6000) << int(ErrCorrupt);
    // 6144 is three whole Jet 3 pages of 2048 bytes; the 6000 above ends inside the third.
    QTest::newRow("truncated at a page") << whole.left(6144) << int(ErrCorrupt);
}

void TestAccessReader::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Old.mdb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed first, so that the buffered bytes are on disk when the reader opens the path.
    file.close();
    QCOMPARE(errorOf([&] { AccessReader::readTables(path, {"Table1"}); }), error);
}

QTEST_GUILESS_MAIN(TestAccessReader)
#include "tst_accessreader.moc"

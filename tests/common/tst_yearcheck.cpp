/*
 * Checks how a year is read from typed text and which years are accepted.
 */
#include "common/yearcheck.h"

#include <QTest>

class TstYearCheck : public QObject {
    Q_OBJECT
private slots:
    // The value comes from the number at the start of the text, after blanks and a sign, and is 0
    // if there is none. Only that value decides, from 1000 to 9999 inclusive: "2001x" reads as
    // 2001 and passes, while "19ab" reads as 19 and fails.
    void yearValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("plain year") << "1997" << 1997 << true;
        QTest::newRow("lowest") << "1000" << 1000 << true;
        QTest::newRow("highest") << "9999" << 9999 << true;
        QTest::newRow("below") << "999" << 999 << false;
        QTest::newRow("two digits") << "97" << 97 << false;
        QTest::newRow("trailing letters") << "19ab" << 19 << false;
        QTest::newRow("year then letters") << "2001x" << 2001 << true;
        QTest::newRow("letters first") << "x2001" << 0 << false;
        QTest::newRow("leading blanks") << "  2010" << 2010 << true;
        QTest::newRow("negative") << "-200" << -200 << false;
        QTest::newRow("sign alone") << "-" << 0 << false;
        QTest::newRow("zero") << "0000" << 0 << false;
    }
    void yearValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, passes);
        QCOMPARE(leadingYearValue(text), value);
        QCOMPARE(yearCheckPasses(text), passes);
    }
};

QTEST_MAIN(TstYearCheck)
#include "tst_yearcheck.moc"

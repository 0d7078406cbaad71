/*
 * Checks that requireAppDatabase returns the very database held in the shared application state,
 * not a copy, and throws ErrNotOpen when there is none to use.
 */
#include "common/appdatabase.h"
#include "common/appstate.h"
#include "data/errors.h"
#include "testsupport.h"

#include <QTest>

class TestAppDatabase : public QObject {
    Q_OBJECT
private slots:
    void givesTheOpenDatabase();
    void refusesWithoutOne();
};

void TestAppDatabase::givesTheOpenDatabase()
{
    TestAppFolder app;
    QCOMPARE(&requireAppDatabase(), appState().appDatabase.get());
}

void TestAppDatabase::refusesWithoutOne()
{
    TestAppFolder app;
    auto errorOf = [] {
        try {
            requireAppDatabase();
        } catch (const SorviError& e) {
            return e.number();
        }
        return 0;
    };
    // Closed and absent are separate cases, and both must give the same error; closing comes first
    // because reset() leaves nothing to close.
    appState().appDatabase->close();
    QCOMPARE(errorOf(), int(ErrNotOpen));
    appState().appDatabase.reset();
    QCOMPARE(errorOf(), int(ErrNotOpen));
}

QTEST_MAIN(TestAppDatabase)
#include "tst_appdatabase.moc"

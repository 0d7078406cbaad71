/*
 * Pins down the wording and look of the message boxes, the wait pointer's clean-up and the values
 * a session starts with. Message tests create a RecordingPrompter, which receives the prompts in
 * place of real boxes and replies from a prepared list, so nothing waits for a user. The pointer
 * test relies on QApplication's stack of override cursors being empty when it begins, and leaves
 * it empty again.
 */
#include "common/appstate.h"
#include "common/busypointer.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "testsupport.h"

#include <QApplication>
#include <QTest>

class TstMessages : public QObject {
    Q_OBJECT
private slots:
    // An error built with an empty text takes its wording from the catalogue; a given text is used
    // as it is. The blank before the number is not padding to a width: 6 and 3000 both get exactly
    // one.
    void failureTexts_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("report");
        QTest::newRow("catalogue text") << int(ErrNoCurrentRecord) << QString()
                                        << " 3021 - No current record."
                                        << "Error  3021 - No current record.";
        QTest::newRow("own text") << 3000 << "disk full" << " 3000 - disk full"
                                  << "Error  3000 - disk full";
        QTest::newRow("small number") << 6 << "Overflow" << " 6 - Overflow" << "Error  6 - Overflow";
    }
    void failureTexts()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(QString, standard);
        QFETCH(QString, report);
        const SorviError error(number, text);
        // The report wording is "Error " put before the standard one, whose own leading blank
        // stays, hence two blanks before the number.
        QCOMPARE(reportFailureText(error), report);

        RecordingPrompter rec;
        showFailure(error);
        showReportFailure(error);
        QCOMPARE(rec.prompts.size(), 2);
        QCOMPARE(rec.prompts[0].text, standard);
        QCOMPARE(rec.prompts[0].title, QStringLiteral("Sorvi"));
        QCOMPARE(rec.prompts[0].icon, PromptIcon::None);
        QCOMPARE(rec.prompts[0].buttons, PromptButtons::Ok);
        QCOMPARE(rec.prompts[1].text, report);
        QCOMPARE(rec.prompts[1].title, QStringLiteral("Report Error"));
        QCOMPARE(rec.prompts[1].icon, PromptIcon::Critical);
        QCOMPARE(rec.prompts[1].buttons, PromptButtons::Ok);
    }

    void informationAndConfirm()
    {
        RecordingPrompter rec;
        // One answer is used up per prompt, in order. The information box takes the first Ok, so
        // the first confirm gets Cancel and returns false, and the second gets Ok and returns
        // true.
        rec.answers = {PromptAnswer::Ok, PromptAnswer::Cancel, PromptAnswer::Ok};
        showInformation(QStringLiteral("Find"), QStringLiteral("No match"));
        QVERIFY(!confirm(QStringLiteral("Delete"), QStringLiteral("Sure?"), PromptIcon::Question));
        QVERIFY(confirm(QStringLiteral("Delete"), QStringLiteral("Sure?"), PromptIcon::Question));
        QCOMPARE(rec.prompts.size(), 3);
        QCOMPARE(rec.prompts[0].icon, PromptIcon::Information);
        QCOMPARE(rec.prompts[0].buttons, PromptButtons::Ok);
        QCOMPARE(rec.prompts[0].title, QStringLiteral("Find"));
        QCOMPARE(rec.prompts[1].buttons, PromptButtons::OkCancel);
        QCOMPARE(rec.prompts[1].icon, PromptIcon::Question);
        setPrompter(nullptr);
        // With the recorder taken out, prompter() must still return some other object, as it hands
        // out a reference.
        QVERIFY(&prompter() != &rec);
    }

    // Override cursors form a stack, so a BusyPointer may pop only the one entry it pushed,
    // whether through restore(), its destructor or an exception.
    void busyPointerRestoredOnce()
    {
        QVERIFY(!QApplication::overrideCursor());
        {
            BusyPointer busy;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            busy.restore();
            QVERIFY(!QApplication::overrideCursor());
        }
        // The destructor after restore() must not pop another command's pointer.
        QApplication::setOverrideCursor(Qt::CrossCursor);
        {
            BusyPointer busy;
            busy.restore();
        }
        // A second pop by the destructor would have taken the cross pointer away.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        // Takes the test's own pointer off, so that the last check sees only what the exception
        // path left behind.
        QApplication::restoreOverrideCursor();
        try {
            BusyPointer busy;
            // Unwinding destroys busy before the handler runs, and that alone has to bring the
            // pointer back.
            throw SorviError(ErrEngine, QStringLiteral("x"));
        } catch (const SorviError&) {
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void startValues()
    {
        AppState state;
        // Filled with values unlike the start values, so a field that the reset forgets shows up.
        state.filterFunction.fill(5);
        state.filterCriteria.fill(QStringLiteral("x"));
        state.sortClause = QStringLiteral(" Order by Name");
        state.sightingQuery = SqlQuery(QStringLiteral("SELECT 1"), {1});
        setStartValues(state);
        QCOMPARE(state.baseQuery, QStringLiteral(
            "SELECT Name,Sortorder,Sightings.Bird_ID, Date, Type, Site, District, State,Country, "
            "Note, Sightings.Mark FROM Regiondata INNER JOIN sightings ON RegionData.Bird_ID = "
            "Sightings.Bird_ID "));
        // The query equals the bare base query: the earlier parameter is gone and no sort order
        // has been added.
        QCOMPARE(state.sightingQuery, SqlQuery(state.baseQuery));
        QVERIFY(state.sortClause.isEmpty());
        QCOMPARE(kDefaultOrder, QStringLiteral(" Order by Date ASC"));
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(state.filterField[row], qint16(0));
            QCOMPARE(state.filterFunction[row], qint16(-1));
            QCOMPARE(state.sortOrder[row], qint16(0));
            // Only the first sort row starts at 0; the other three start at 8.
            QCOMPARE(state.sortField[row], qint16(row == 0 ? 0 : 8));
            QVERIFY(state.filterCriteria[row].isEmpty());
            if (row > 0)
                QCOMPARE(state.filterJoin[row], qint16(0));
        }
        // The open database and the folder are start-up's, not reset here.
        state.appFolder = QStringLiteral("/x/");
        setStartValues(state);
        QCOMPARE(state.appFolder, QStringLiteral("/x/"));
    }
};

QTEST_MAIN(TstMessages)
#include "tst_messages.moc"

// The application object's last resort: an exception that reaches the event loop is shown
// as the standard failure message, and the program goes on.
#include "app/sorviapplication.h"
#include "data/errors.h"
#include "testsupport.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

// Each data row gives one way for an exception to escape from a button click and the text it must
// show; the single test method runs once per row.
class TestSafetyNet : public QObject {
    Q_OBJECT
private slots:
    void escapingException_data();
    void escapingException();
};

void TestSafetyNet::escapingException_data()
{
    // Chooses whether the throw happens inside the click itself or in a later event-loop call.
    QTest::addColumn<bool>("queued");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("message");
    // The expected texts pair a number with a message: a SorviError keeps its own number, while
    // any other standard exception is shown under 51 with its what() text in brackets.
    QTest::newRow("click, record-set failure") << false << true << " 3021 - No current record.";
    QTest::newRow("click, other exception") << false << false << " 51 - Internal error (disk full)";
    QTest::newRow("queued call, record-set failure") << true << true << " 3021 - No current record.";
}

void TestSafetyNet::escapingException()
{
    QFETCH(bool, queued);
    QFETCH(bool, known);
    QFETCH(QString, message);
    QVERIFY(qobject_cast<SorviApplication*>(qApp));
    RecordingPrompter prompter;
    // Holds its flag by value, so the copy handed to the timer needs nothing from this scope.
    const auto fail = [known] {
        if (known)
            throw SorviError(ErrNoCurrentRecord);
        throw std::runtime_error("disk full");
    };
    QPushButton button(QStringLiteral("Go"));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&] {
        ++clicks;
        // Queued, the throw comes after the click handler has returned; otherwise it passes out
        // through the signal and the button's mouse event.
        if (queued)
            QTimer::singleShot(0, this, fail);
        else
            fail();
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The second round shows that the first exception stopped neither the event loop nor the
    // button. Exactly one new message is expected per click, and the retrying compare gives the
    // queued throw time to arrive.
    for (int time = 1; time <= 2; ++time) {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(prompter.prompts.size(), time);
        QCOMPARE(prompter.prompts.last().text, message);
        QCOMPARE(prompter.prompts.last().title, QStringLiteral("Sorvi"));
        QCOMPARE(prompter.prompts.last().icon, PromptIcon::None);
    }
    // Still running, and the button still answers.
    QCOMPARE(clicks, 2);
}

int main(int argc, char* argv[])
{
    // The application object under test has to be the running one, so main is written out instead
    // of using QTEST_MAIN, which would create a plain QApplication.
    SorviApplication app(argc, argv);
    TestSafetyNet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safetynet.moc"

// Every task window opens in a frame that fits it, with the keyboard inside it.
#include "app/frmmain.h"
#include "app/windows.h"
#include "testsupport.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

Q_DECLARE_METATYPE(AppWindow)

class TstChildFrames : public QObject {
    Q_OBJECT
private slots:
    void framesFitAndTakeFocus_data()
    {
        QTest::addColumn<AppWindow>("which");
        QTest::newRow("sighting") << AppWindow::Sight;
        QTest::newRow("checklists") << AppWindow::EditList;
        QTest::newRow("sites") << AppWindow::Sites;
        QTest::newRow("countries") << AppWindow::Countries;
        QTest::newRow("names") << AppWindow::Names;
        QTest::newRow("detailed") << AppWindow::Life;
        QTest::newRow("summary") << AppWindow::Summary;
    }
    void framesFitAndTakeFocus()
    {
        QFETCH(AppWindow, which);
        TestAppFolder folder;
        RecordingPrompter prompts;
        FrmMain main(makeAppWindows());
        main.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QWidget* window = main.showWindow(which);
        QVERIFY(window);
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(frame);
        const QMargins margins = frame->layout()->contentsMargins();
        QCOMPARE(frame->size(), window->size().grownBy(margins));
        QVERIFY2(window->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("no focus")));
        QVERIFY(prompts.prompts.isEmpty());
    }
};

QTEST_MAIN(TstChildFrames)
#include "tst_childframes.moc"

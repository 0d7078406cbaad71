// Every task window opens in a frame that fits it, with the keyboard inside it.
#include "app/frmmain.h"
#include "app/windows.h"
#include "testsupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

// Opens the task windows one at a time in a maximized main window and compares each with the
// QMdiSubWindow around it, then asks where the keyboard focus is. The declaration lets the test
// table carry AppWindow values.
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
        QTest::newRow("statistics") << AppWindow::Stats;
    }
    void framesFitAndTakeFocus()
    {
        QFETCH(AppWindow, which);
        TestAppFolder folder;
        RecordingPrompter prompts;
        FrmMain main(makeAppWindows());
        main.showMaximized();
        // Until a window of the application is active there is no focus widget, and the focus
        // check at the end would fail.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QWidget* window = main.showWindow(which);
        QVERIFY(window);
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(frame);
        // The whole window shows inside the frame's border and title bar, without bands.
        const QRect inside = frame->contentsRect();
        // The window is a child of the frame, so both rectangles are in the frame's coordinates
        // and compare directly.
        QVERIFY2(inside.contains(window->geometry()), qPrintable(QStringLiteral("window %1x%2 at %3,%4 in %5x%6 at %7,%8")
                     .arg(window->width()).arg(window->height()).arg(window->x()).arg(window->y())
                     .arg(inside.width()).arg(inside.height()).arg(inside.x()).arg(inside.y())));
        // A title bar makes the top margin larger than the bottom one.
        QVERIFY(frame->contentsMargins().top() > frame->contentsMargins().bottom());
        // The slack per axis may be 4 pixels: 604 around 600 passes, 605 fails.
        const QSize band = inside.size() - window->size();
        QVERIFY2(band.width() <= 4 && band.height() <= 4, qPrintable(QStringLiteral("%1x%2").arg(band.width()).arg(band.height())));
        // Focus must be on a widget inside the window; the window itself does not count as its own
        // ancestor.
        QVERIFY2(window->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("no focus")));
        QVERIFY(prompts.prompts.isEmpty());
    }
};

QTEST_MAIN(TstChildFrames)
#include "tst_childframes.moc"

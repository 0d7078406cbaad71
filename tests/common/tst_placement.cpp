/*
 * Checks where windows are put and how twips, 1440 to the inch, become pixels. placedRect is
 * tested as plain arithmetic on sizes; placeWindow is then tried on real widgets, once inside a
 * QMdiArea and once on the screen, with its offset given in twips.
 */
#include "common/placement.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QWidget>

class TstPlacement : public QObject {
    Q_OBJECT
private slots:
    void placedRect_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("centred") << QSize(1000, 800) << QSize(400, 200) << 0 << QPoint(300, 300);
        // The centred top is (800 - 200) / 2 = 300, and the offset is subtracted: 300 - 20 = 280.
        QTest::newRow("offset above centre") << QSize(1000, 800) << QSize(400, 200) << 20 << QPoint(300, 280);
        QTest::newRow("odd sizes round down") << QSize(1001, 801) << QSize(400, 200) << 0 << QPoint(300, 300);
        // A window that does not fit stays centred and sticks out on both sides: (300 - 500) / 2 =
        // -100 and (300 - 400) / 2 = -50.
        QTest::newRow("larger than screen") << QSize(300, 300) << QSize(500, 400) << 0 << QPoint(-100, -50);
    }
    void placedRect()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(int, offset);
        QFETCH(QPoint, topLeft);
        // The :: is needed because the test slot of the same name hides the free function inside
        // this class.
        const QRect r = ::placedRect(screen, window, offset);
        QCOMPARE(r.topLeft(), topLeft);
        QCOMPARE(r.size(), window);
    }

    void twipsFollowLogicalDpi()
    {
        const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
        QCOMPARE(twipsToPixelsX(1440), qRound(dpi));
        QCOMPARE(twipsToPixelsX(0), 0);
        // 7200 twips are 5 inches and 2880 are 2, each scaled by the DPI of its own axis.
        QCOMPARE(twipsToPixels(7200, 2880).width(), qRound(5 * dpi));
        QCOMPARE(twipsToPixels(7200, 2880).height(),
                 qRound(2 * QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    }

    void mdiChildCentresInArea()
    {
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto* child = new QWidget;
        child->resize(300, 200);
        QMdiSubWindow* sub = area.addSubWindow(child);
        sub->show();
        // The child is passed in, but its subwindow is what must move.
        placeWindow(child, 0);
        const QSize viewport = area.viewport()->size();
        QCOMPARE(sub->pos(), QPoint((viewport.width() - sub->width()) / 2,
                                    (viewport.height() - sub->height()) / 2));
        // An offset far larger than the room above is stopped at the top.
        placeWindow(child, 100000);
        QCOMPARE(sub->pos().y(), 0);
    }

    void topLevelCentresOnScreen()
    {
        QWidget w;
        w.resize(200, 100);
        placeWindow(&w, 1440);
        const QRect screen = w.screen()->geometry();
        // The offset of 1440 twips is one inch, so the window sits that many pixels above the
        // centre, but not above the screen's top edge.
        const int dpiY = twipsToPixelsY(1440);
        QCOMPARE(w.pos(), screen.topLeft() + QPoint((screen.width() - 200) / 2,
                                                    std::max(0, (screen.height() - 100) / 2 - dpiY)));
    }
};

QTEST_MAIN(TstPlacement)
#include "tst_placement.moc"

// How the windows look on the user's desktop: readable under a dark palette, pictures
// sharp at 200% scaling.
#include "app/frmabout.h"
#include "app/frmsplash.h"
#include "app/pictures.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QtTest>
#include <memory>

namespace {

// A palette of the kind dark desktop themes give: light text on dark grounds.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return p;
}

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a widget's text stands on: the nearest widget that paints its own ground.
QColor groundOf(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return {};
}

}  // namespace

class TestDesktopLook : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::setPalette(m_light); }
    void darkPaletteKeepsCaptionsReadable_data();
    void darkPaletteKeepsCaptionsReadable();
    void picturesHaveTheScreensPixels_data();
    void picturesHaveTheScreensPixels();

private:
    QPalette m_light = QApplication::palette();
};

void TestDesktopLook::darkPaletteKeepsCaptionsReadable_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("sighting window") << "frmSight";
    QTest::newRow("About") << "frmabout";
    QTest::newRow("splash") << "frmSplash";
}

void TestDesktopLook::darkPaletteKeepsCaptionsReadable()
{
    QFETCH(QString, window);
    TestAppFolder app;
    RecordingPrompter prompter;
    QApplication::setPalette(darkPalette());
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("frmSight"))
        w = std::make_unique<FrmSight>();
    else if (window == QLatin1String("frmabout"))
        w = std::make_unique<FrmAbout>();
    else
        w = std::make_unique<FrmSplash>([] { return nullptr; }, 60000);
    QCOMPARE(w->objectName(), window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The window itself, and every caption on it.
    QList<QWidget*> texts{w.get()};
    for (QLabel* label : w->findChildren<QLabel*>())
        texts << label;
    for (const QWidget* t : texts) {
        const QColor ink = t->palette().color(t->foregroundRole());
        const double ratio = contrast(ink, groundOf(t));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3, contrast %4")
                                              .arg(t->objectName(), ink.name(), groundOf(t).name())
                                              .arg(ratio)));
    }
    QVERIFY(prompter.prompts.isEmpty());
}

void TestDesktopLook::picturesHaveTheScreensPixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("100%") << 1.0;
    QTest::newRow("150%") << 1.5;
    QTest::newRow("200%") << 2.0;
}

void TestDesktopLook::picturesHaveTheScreensPixels()
{
    QFETCH(qreal, ratio);
    const QList<QPixmap> pictures = toolbarPictures(24, ratio);
    QCOMPARE(pictures.size(), 4);
    for (const QPixmap& pm : pictures) {
        QCOMPARE(pm.size(), QSize(24, 24) * ratio);
        QCOMPARE(pm.devicePixelRatio(), ratio);
        QCOMPARE(pm.deviceIndependentSize(), QSizeF(24, 24));
        // Drawn at full detail: the picture reaches its far corner region, not only the
        // top-left quarter a picture drawn for 100% would cover.
        const QImage image = pm.toImage();
        bool farHalf = false;
        for (int y = image.height() / 2; y < image.height() && !farHalf; ++y)
            for (int x = image.width() / 2; x < image.width() && !farHalf; ++x)
                farHalf = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(farHalf);
    }
    const QPixmap splash = splashPicture(QSize(470, 322), ratio);
    QCOMPARE(splash.size(), QSize(470, 322) * ratio);
    QCOMPARE(splash.devicePixelRatio(), ratio);

    // The icon is the scalable file: as many device pixels as asked for, at any ratio.
    const QPixmap icon = programIcon().pixmap(QSize(32, 32), ratio);
    QCOMPARE(icon.size(), QSize(32, 32) * ratio);
    QVERIFY(!icon.toImage().isNull());
    QVERIFY(qAlpha(icon.toImage().pixel(icon.width() / 2, icon.height() / 2)) > 0);
}

QTEST_MAIN(TestDesktopLook)
#include "tst_desktoplook.moc"

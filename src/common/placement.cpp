/*
 * Turns sizes in twips into pixels and positions a window centred in its area, raised by an
 * offset. placeWindow() finds the area, has placedRect() do the arithmetic in pixels and then
 * clamps the result. The conversions take the primary screen's DPI, whichever screen the window is
 * on.
 */
#include "placement.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440.0;

QScreen* screenOf(const QWidget* w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

int toPixels(int twips, double dpi)
{
    // Rounds to the nearest pixel: at 96 dpi, 1440 twips give 96 and 100 twips (6.67) give 7.
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

double dpiX()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double dpiY()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

} // namespace

int twipsToPixelsX(int twips)
{
    return toPixels(twips, dpiX());
}

int twipsToPixelsY(int twips)
{
    return toPixels(twips, dpiY());
}

QSize twipsToPixels(int widthTwips, int heightTwips)
{
    return QSize(twipsToPixelsX(widthTwips), twipsToPixelsY(heightTwips));
}

QRect placedRect(const QSize& screen, const QSize& window, int offsetPixels)
{
    // An 800x600 area, a 400x300 window and an offset of 20 give left 200 and top 130.
    const int left = (screen.width() - window.width()) / 2;
    const int top = (screen.height() - window.height()) / 2 - offsetPixels;
    return QRect(QPoint(left, top), window);
}

void placeWindow(QWidget* window, int offsetTwips)
{
    if (!window)
        return;
    // An MDI child is moved as its subwindow frame, inside the area's viewport.
    QWidget* moved = window;
    if (!qobject_cast<QMdiSubWindow*>(moved)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            moved = sub;
    }
    QSize area;
    QPoint origin;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(moved); sub && sub->mdiArea()) {
        area = sub->mdiArea()->viewport()->size();
    } else if (QScreen* s = screenOf(moved)) {
        area = s->geometry().size();
        origin = s->geometry().topLeft();
    }
    // The rectangle is relative to the area's own corner, so the clamp to 0 below must come before
    // origin is added; a second screen may start at negative coordinates.
    QRect r = placedRect(area, moved->size(), twipsToPixelsY(offsetTwips));
    // Never above the top (or off the left edge), where the title bar could not be reached.
    r.moveTo(std::max(0, r.left()), std::max(0, r.top()));
    moved->move(origin + r.topLeft());
}

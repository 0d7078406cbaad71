/*
 * Paints pictures in code with QPainter and wraps one compiled-in SVG as the program icon. The
 * toolbar pictures go through drawn(), which sets up a pixmap and hands its painter to a lambda
 * working on a 32-unit grid, while the splash lays out its layers as fractions of its own size.
 * The life book and the splash both call drawBird(), which leaves the painter as it found it. The
 * icon engine reads its SVG late and keeps what it has rendered. Since QPixmap is used throughout,
 * the GUI application object must exist before a picture is asked for.
 */
#include "pictures.h"

#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <memory>

namespace {

const QColor kInk(0x20, 0x3a, 0x5c);
const QColor kPaper(0xfb, 0xf8, 0xef);
const QColor kGreen(0x2e, 0x7d, 0x32);

// A transparent square of size device-independent pixels, with ratio device pixels to
// each, that draw paints on a 32-unit grid with a thin black pen: the painter draws in the
// small units, the pixmap keeps the screen's detail.
template <class Draw>
QPixmap drawn(int size, qreal ratio, Draw draw)
{
    // Size 16 at ratio 2 gives 32 x 32 device pixels. The painter still sees 16 units a side, and
    // the scale of 16 / 32 = 0.5 then makes 32 grid units span the picture.
    QPixmap pm(QSize(size, size) * ratio);
    // Set before the painter opens, so that the painter takes the ratio into its own transform.
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(Qt::black, 1));
    draw(p);
    return pm;
}

QPixmap binoculars(int size, qreal ratio)
{
    return drawn(size, ratio, [](QPainter& p) {
        // Later shapes cover earlier ones: the bridge (x 12 to 20) overlaps both barrels by one
        // unit to close the gap, and the lenses hide the barrels' lower ends.
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(5, 8, 8, 16), 3, 3);
        p.drawRoundedRect(QRectF(19, 8, 8, 16), 3, 3);
        p.drawRect(QRectF(12, 11, 8, 5));
        p.setBrush(QColor(0x9f, 0xd3, 0xf5));
        p.drawEllipse(QRectF(4, 20, 10, 9));
        p.drawEllipse(QRectF(18, 20, 10, 9));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6, 22, 3, 3));
        p.drawEllipse(QRectF(20, 22, 3, 3));
    });
}

QPixmap checklist(int size, qreal ratio)
{
    return drawn(size, ratio, [](QPainter& p) {
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 3, 20, 27));
        p.setBrush(QColor(0x8d, 0x6e, 0x63));
        p.drawRoundedRect(QRectF(11, 1, 10, 4), 1, 1);
        for (int row = 0; row < 4; ++row) {
            // The rows fall at y = 9, 14.5, 20 and 25.5, inside the sheet, which ends at 30.
            const double y = 9 + row * 5.5;
            p.setPen(QPen(kGreen, 2));
            // The third row (y = 20) stays unticked.
            if (row != 2)
                p.drawPolyline(QPolygonF({QPointF(8.5, y), QPointF(10, y + 1.8), QPointF(13, y - 1.8)}));
            p.setPen(QPen(Qt::gray, 1.2));
            p.drawLine(QPointF(15, y), QPointF(24, y));
        }
    });
}

QPixmap lifeBook(int size, qreal ratio)
{
    return drawn(size, ratio, [](QPainter& p) {
        p.setBrush(QColor(0x7b, 0x1f, 0x1f));
        p.drawRoundedRect(QRectF(5, 3, 22, 27), 2, 2);
        p.setBrush(kPaper);
        // The page edges lie flush with the cover's right side: x 24 to 27, where the cover ends.
        p.drawRect(QRectF(24, 5, 3, 23));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf0, 0xc0, 0x40));
        p.drawRect(QRectF(8, 3, 2, 27));
        drawBird(p, QRectF(11, 9, 12, 13), QColor(0xf0, 0xc0, 0x40));
    });
}

QPixmap barChart(int size, qreal ratio)
{
    return drawn(size, ratio, [](QPainter& p) {
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 3, 26, 26));
        const QColor bars[] = {kInk, kGreen, QColor(0xf0, 0xc0, 0x40), kInk};
        const double heights[] = {8, 14, 11, 19};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(bars[i]);
            // y grows downwards, so a bar's top is the baseline 26 less its height: the last bar,
            // 19 high, runs from 7 to 26. The left edges are 6, 11.5, 17 and 22.5.
            p.drawRect(QRectF(6 + i * 5.5, 26 - heights[i], 4, heights[i]));
        }
        p.setPen(QPen(QColor(0x7b, 0x1f, 0x1f), 1.6));
        p.drawPolyline(QPolygonF({QPointF(7, 15), QPointF(13, 10), QPointF(18, 12), QPointF(25, 5)}));
    });
}

// The desktop's own icon file, compiled in: drawn sharp at any size and scale. The file is
// read when a size is first asked for, not when the icon is made: a window system that
// shows no window icon never reads it (Qt's SVG icon engine reads the file as it is added).
class ProgramIconEngine : public QIconEngine {
public:
    // Mode and state are ignored, so a disabled or selected icon looks like the normal one.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        renderer().render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Width fills the high 32 bits and height the low ones, so 16 x 32 and 32 x 16 get
        // separate entries. A new size inserts a null pixmap, which is filled in place through the
        // reference; paint() must therefore leave the hash alone.
        QPixmap& pm = m_pixmaps[quint64(size.width()) << 32 | quint32(size.height())];
        if (pm.isNull()) {
            pm = QPixmap(size);
            pm.fill(Qt::transparent);
            QPainter painter(&pm);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        return pm;
    }

    // The unique_ptr member rules out copying, so a clone starts empty and loads and renders for
    // itself.
    QIconEngine* clone() const override { return new ProgramIconEngine; }

private:
    QSvgRenderer& renderer()
    {
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(QStringLiteral(":/icons/sorvi.svg"));
        return *m_renderer;
    }

    std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<quint64, QPixmap> m_pixmaps;   // by width and height
};

} // namespace

void drawBird(QPainter& p, const QRectF& r, const QColor& colour)
{
    // A small passerine perched facing left, drawn in a 100 x 100 box.
    p.save();
    // Move first, then scale, so that the box's origin lands on r's corner. For the life book's r
    // (11, 9, 12 x 13) the point (50, 50) goes to 11 + 6 = 17, 9 + 6.5 = 15.5. An r that is not
    // square stretches the bird, and pen widths scale along with it.
    p.translate(r.topLeft());
    p.scale(r.width() / 100.0, r.height() / 100.0);
    QPainterPath body;
    body.moveTo(22, 30);                       // forehead
    body.cubicTo(26, 14, 46, 12, 52, 26);      // crown and nape
    body.cubicTo(62, 40, 80, 44, 98, 66);      // back to tail tip
    body.lineTo(90, 72);
    body.cubicTo(78, 64, 70, 64, 64, 68);      // under the tail
    body.cubicTo(52, 80, 30, 78, 24, 60);      // belly and breast
    body.cubicTo(20, 50, 22, 42, 24, 38);      // throat
    body.lineTo(8, 36);                        // beak
    // Joins the beak's tip back to the forehead, making the beak's upper edge.
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(body);
    p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 76), QPointF(42, 90));  // legs
    p.drawLine(QPointF(54, 75), QPointF(54, 90));
    p.setPen(QPen(colour.darker(160), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 91), QPointF(80, 91));  // the perch
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(30, 28), 3, 3);          // eye
    p.restore();
}

QList<QPixmap> toolbarPictures(int size, qreal ratio)
{
    // The order is the contract with callers: the header's picture 1 is element 0 here.
    return {binoculars(size, ratio), checklist(size, ratio), lifeBook(size, ratio), barChart(size, ratio)};
}

QPixmap splashPicture(const QSize& size, qreal ratio)
{
    QPixmap pm(size * ratio);
    pm.setDevicePixelRatio(ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(size));

    // The sky goes first because it is opaque and covers the whole area; everything after it is
    // painted on top.
    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0, QColor(0xd8, 0xe8, 0xf2));
    sky.setColorAt(1, QColor(0xc0, 0xc0, 0xc0));
    p.fillRect(all, sky);
    // A low hill line and a setting sun behind the bird.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xd3, 0x8a));
    // Both radii come from the height, so the sun stays round whatever the picture's proportions.
    // At 400 x 300 its centre is (288, 126) and its radius 60.
    p.drawEllipse(QPointF(all.width() * 0.72, all.height() * 0.42), all.height() * 0.2, all.height() * 0.2);
    QPainterPath hill;
    hill.moveTo(0, all.height() * 0.78);
    hill.cubicTo(all.width() * 0.3, all.height() * 0.66, all.width() * 0.6, all.height() * 0.86,
                 all.width(), all.height() * 0.72);
    hill.lineTo(all.width(), all.height());
    hill.lineTo(0, all.height());
    hill.closeSubpath();
    p.setBrush(QColor(0x8f, 0xa8, 0x7a));
    p.drawPath(hill);
    const double b = all.height() * 0.42;
    // The bird shares the sun's centre line but sits slightly high: at 400 x 300, b is 126 and the
    // box runs from (225, 56.7) to (351, 182.7), above the hill line.
    drawBird(p, QRectF(all.width() * 0.72 - b / 2, all.height() * 0.42 - b * 0.55, b, b), kInk);

    QFont title(QStringLiteral("Times New Roman"));
    // Pixel sizes tie the text to the picture's height instead of the screen's font resolution.
    // The minimums matter for tiny pictures, where the whole-number division could reach 0, a size
    // QFont does not accept.
    title.setPixelSize(qMax(12, size.height() / 6));
    title.setBold(true);
    p.setFont(title);
    p.setPen(kInk);
    const QRectF left(all.width() * 0.07, all.height() * 0.16, all.width() * 0.55, all.height() * 0.3);
    // Bottom alignment here and top alignment for the subtitle keep the two lines together at the
    // shared edge, whatever the fonts' real heights.
    p.drawText(left, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Sorvi"));
    QFont sub(QStringLiteral("Times New Roman"));
    sub.setPixelSize(qMax(8, size.height() / 16));
    sub.setItalic(true);
    p.setFont(sub);
    p.drawText(QRectF(left.left(), left.bottom() + 4, left.width(), all.height() * 0.12),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Bird Listing Database"));
    QFont small;
    small.setPixelSize(qMax(7, size.height() / 28));
    p.setFont(small);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRectF(left.left(), all.height() * 0.86, all.width() * 0.86, all.height() * 0.1),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Version 1.01"));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    // The hill's brush is still set, as drawBird() restores it; without this the frame would fill
    // over the picture.
    p.setBrush(Qt::NoBrush);
    // Half a unit inwards puts the one-unit line wholly inside the edge instead of half outside
    // it.
    p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    return pm;
}

QIcon programIcon()
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ProgramIconEngine);
}

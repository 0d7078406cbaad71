#pragma once

#include <QPainter>
#include <functional>
#include <vector>

class QGlyphRun;

// What a report page is painted with: a painter, painted at once, or a record of the
// painting for a painter to replay later. A PDF export records its pages while another
// thread has Qt's PDF engine write and compress the ones recorded before.
class PageCanvas {
public:
    // Paints on painter as it goes.
    explicit PageCanvas(QPainter& painter);
    // Records, for a painter on device (of which only the resolution is asked here).
    explicit PageCanvas(const QPaintDevice* device);

    const QPaintDevice* device() const { return m_device; }
    int dpi() const { return m_device->logicalDpiY(); }

    void save();
    void restore();
    void setRenderHint(QPainter::RenderHint hint, bool on);
    void setPen(const QPen& pen);
    void fillRect(const QRectF& rect, const QColor& color);
    void drawLine(const QPointF& from, const QPointF& to);
    void drawRect(const QRectF& rect);
    void drawGlyphRun(const QGlyphRun& run);

    // Paints what was recorded.
    void replay(QPainter& painter) const;

private:
    using Op = std::function<void(QPainter&)>;
    void paint(Op op);

    QPainter* m_painter = nullptr;
    const QPaintDevice* m_device;
    std::vector<Op> m_recorded;
};

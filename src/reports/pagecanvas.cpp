/*
 * Wraps each drawing call in a function that takes a QPainter and passes it to paint(), which runs
 * it at once or, without a painter, stores it for replay() to run in the same order.
 */
#include "pagecanvas.h"

#include <QGlyphRun>

PageCanvas::PageCanvas(QPainter& painter) : m_painter(&painter), m_device(painter.device())
{
}

PageCanvas::PageCanvas(const QPaintDevice* device) : m_device(device)
{
}

void PageCanvas::paint(Op op)
{
    if (m_painter)
        op(*m_painter);
    else
        m_recorded.push_back(std::move(op));
}

void PageCanvas::save()
{
    paint([](QPainter& p) { p.save(); });
}

void PageCanvas::restore()
{
    paint([](QPainter& p) { p.restore(); });
}

void PageCanvas::setRenderHint(QPainter::RenderHint hint, bool on)
{
    paint([=](QPainter& p) { p.setRenderHint(hint, on); });
}

void PageCanvas::setPen(const QPen& pen)
{
    // The capture copies the pen, so a recorded call does not depend on the caller's object.
    paint([=](QPainter& p) { p.setPen(pen); });
}

void PageCanvas::fillRect(const QRectF& rect, const QColor& color)
{
    paint([=](QPainter& p) { p.fillRect(rect, color); });
}

void PageCanvas::drawLine(const QPointF& from, const QPointF& to)
{
    paint([=](QPainter& p) { p.drawLine(from, to); });
}

void PageCanvas::drawRect(const QRectF& rect)
{
    paint([=](QPainter& p) { p.drawRect(rect); });
}

void PageCanvas::drawGlyphRun(const QGlyphRun& run)
{
    paint([=](QPainter& p) { p.drawGlyphRun(QPointF(), run); });
}

void PageCanvas::replay(QPainter& painter) const
{
    // The record is kept, so it can be replayed again; a canvas that paints directly has none.
    for (const Op& op : m_recorded)
        op(painter);
}

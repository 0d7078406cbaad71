/*
 * Changes the frame's flags only while it is hidden, since setWindowFlags() would hide a visible
 * one.
 */
#include "fixedframe.h"

#include <QEvent>
#include <QMdiSubWindow>

void adoptFixedFrame(QWidget* window, QEvent* event)
{
    if (event->type() != QEvent::ParentChange)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()); frame && !frame->isVisible())
        frame->setWindowFlags(Qt::SubWindow | kFixedFrameHints);
}

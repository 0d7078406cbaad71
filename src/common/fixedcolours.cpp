/*
 * Changes two roles of the widget's palette and turns on background filling, without which a plain
 * child shows its parent's ground.
 */
#include "fixedcolours.h"

#include <QPalette>
#include <QWidget>

void setFixedColours(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

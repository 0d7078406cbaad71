#pragma once

#include <QColor>

class QWidget;

// Paints widget's background in a colour of its own and sets the text colour with it, so
// that captions on it stay readable whatever palette the desktop uses (a dark one gives
// light text). Children inherit both colours; controls with a ground of their own (edit
// boxes, buttons) keep the desktop's.
void setFixedColours(QWidget* widget, const QColor& background, const QColor& text = Qt::black);

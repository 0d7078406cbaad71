#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Twips (1/1440 inch) to pixels at the screen's logical DPI.
int twipsToPixelsX(int twips);
int twipsToPixelsY(int twips);
QSize twipsToPixels(int widthTwips, int heightTwips);

// The placement rule: left = (screen - window) / 2, top = (screen - window) / 2 - offset,
// all in pixels here. Pure, for tables of cases.
QRect placedRect(const QSize& screen, const QSize& window, int offsetPixels);

// Places a window on opening: centred in its parent area (the MDI area for child
// windows, else the screen), offsetTwips above the vertical centre, never above the top.
void placeWindow(QWidget* window, int offsetTwips);

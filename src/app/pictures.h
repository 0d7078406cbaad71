#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The program's own pictures, drawn rather than shipped as files.

// ImageList1: 1 binoculars (sightings), 2 checklist, 3 life-list book, 4 bar chart
// (statistics); size in device-independent pixels, drawn at ratio device pixels to each
// (the screen's devicePixelRatio, so that 200% scaling stays sharp).
QList<QPixmap> toolbarPictures(int size, qreal ratio);
// The splash picture, filling size, drawn at ratio as the toolbar pictures are.
QPixmap splashPicture(const QSize& size, qreal ratio);
// The program's icon: the desktop entry's SVG, scalable.
QIcon programIcon();
// A perched bird silhouette in colour within rect; used by the splash and the icon.
void drawBird(class QPainter& p, const QRectF& rect, const QColor& colour);

#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The program's own pictures, drawn rather than shipped as files.

// ImageList1: 1 binoculars (sightings), 2 checklist, 3 life-list book, 4 bar chart
// (statistics); size in pixels.
QList<QPixmap> toolbarPictures(int size);
// The splash picture, filling size.
QPixmap splashPicture(const QSize& size);
// The program's icon: the bird on a round light-blue ground.
QIcon programIcon();
// A perched bird silhouette in colour within rect; used by the splash and the icon.
void drawBird(class QPainter& p, const QRectF& rect, const QColor& colour);

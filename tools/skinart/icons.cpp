// The application icon, drawn at each size it is written in.

#include <QLinearGradient>

#include "art.h"

namespace nv::art {

// The application icon: a rounded dark tile with the lens mark and a play triangle.
QImage AppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(58, 58, 62));
    tile.setColorAt(1, QColor(22, 22, 24));
    p.setPen(QPen(QColor(10, 10, 10), 4));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(10, 10, 236, 236), 48, 48);
    p.setPen(QPen(kOrange, 22));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 78, 78);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    QPolygonF play;
    play << QPointF(104, 86) << QPointF(170, 128) << QPointF(104, 170);
    p.drawPolygon(play);
    return img;
}

}  // namespace nv::art

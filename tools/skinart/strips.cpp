// Strips: slider thumbs and channels, the scroll bar, the list's icons and the graph's pins.

#include <QLinearGradient>
#include <QRadialGradient>

#include "art.h"

namespace nv::art {

// Slider thumbs: four 8 x 14 images on magenta: disabled, normal, dragged, spare.
QImage ThumbStrip() {
    QImage img = NewImage(32, 14, kMagenta);
    QPainter p(&img);
    const QColor fills[4][2] = {{QColor(90, 90, 92), QColor(64, 64, 66)},
                                {QColor(250, 250, 250), QColor(190, 190, 194)},
                                {QColor(255, 214, 60), kOrange},
                                {QColor(200, 200, 200), QColor(150, 150, 150)}};
    for (int i = 0; i < 4; ++i) {
        const QRect r(i * 8 + 1, 1, 6, 12);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, fills[i][0]);
        g.setColorAt(1, fills[i][1]);
        p.fillRect(r, g);
        PixelRect(p, r, QColor(8, 8, 8));
        // Rounded look without blending into magenta: cut the corners.
        for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            img.setPixelColor(corner, kMagenta);
        }
        HLine(p, r.left() + 2, r.right() - 2, r.top() + 6, fills[i][1].darker(140));
    }
    return img;
}

// Channel strip: four bands of 14 rows (filled disabled, empty disabled, filled, empty), each a
// horizontal profile drawn over the colour of the panel it sits on.
QImage ChannelStrip(const QColor& under, const QColor& fill) {
    QImage img = NewImage(10, 56, under);
    QPainter p(&img);
    const QColor filled[4] = {QColor(86, 86, 88), QColor(14, 14, 14), fill, QColor(12, 12, 12)};
    for (int band = 0; band < 4; ++band) {
        const int y = band * 14;
        const QColor c = filled[band];
        const bool empty = band == 1 || band == 3;
        // A 4-pixel groove with a dark upper lip and a light lower lip.
        HLine(p, 0, 9, y + 4, QColor(6, 6, 6));
        for (int row = 5; row <= 8; ++row) {
            QColor rc = c;
            if (!empty && row == 5) rc = c.lighter(125);
            if (!empty && row == 8) rc = c.darker(125);
            if (empty && row == 5) rc = QColor(4, 4, 4);
            HLine(p, 0, 9, y + row, rc);
        }
        HLine(p, 0, 9, y + 9, under.lighter(150));
    }
    return img;
}

// Scroll-bar strip: 9 columns x 3 rows of 13 x 13 cells, stored with a palette.
QImage ScrollStrip() {
    const int c = 13;
    QImage img = NewImage(9 * c, 3 * c, QColor(16, 16, 16));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor track(16, 16, 16);
    for (int row = 0; row < 3; ++row) {
        const QColor face = row == 0   ? QColor(56, 56, 60)
                            : row == 1 ? QColor(78, 78, 82)
                                       : QColor(34, 34, 36);
        const QColor glyph = row == 0 ? QColor(170, 170, 174) : row == 1 ? kAmber : kOrange;
        for (int col = 0; col < 9; ++col) {
            const QRect cell(col * c, row * c, c, c);
            p.fillRect(cell, track);
            const bool vertical = col < 4;
            const int part = col % 4;
            if (col == 8) {  // corner
                p.fillRect(cell, QColor(26, 26, 28));
                continue;
            }
            if (part == 3) {  // track: a faint guide line along the bar
                p.setRenderHint(QPainter::Antialiasing, false);
                if (vertical) {
                    VLine(p, cell.center().x(), cell.top(), cell.bottom(), QColor(30, 30, 32));
                } else {
                    HLine(p, cell.left(), cell.right(), cell.center().y(), QColor(30, 30, 32));
                }
                p.setRenderHint(QPainter::Antialiasing, true);
                continue;
            }
            if (part == 2) {  // thumb: rounded at both ends along the bar, so it can be cut
                QRectF t = vertical ? QRectF(cell.left() + 2.5, cell.top() + 0.5, 8, 12)
                                    : QRectF(cell.left() + 0.5, cell.top() + 2.5, 12, 8);
                p.setPen(QPen(row == 2 ? kOrange : QColor(100, 100, 104), 1));
                p.setBrush(row == 2 ? QColor(120, 70, 30) : face.lighter(row == 1 ? 125 : 115));
                p.drawRoundedRect(t, 3, 3);
                continue;
            }
            QRectF f = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
            p.setPen(QPen(row == 2 ? kOrange : QColor(90, 90, 94), 1));
            p.setBrush(face);
            p.drawRoundedRect(f, 2, 2);
            const QPointF m = QRectF(cell).center();
            QPolygonF tri;
            const double a = 2.6;
            const bool first = part == 0;
            if (vertical) {
                const double dy = first ? -1.3 : 1.3;
                tri << QPointF(m.x() - a, m.y() - dy) << QPointF(m.x() + a, m.y() - dy)
                    << QPointF(m.x(), m.y() + dy * 1.2);
            } else {
                const double dx = first ? -1.3 : 1.3;
                tri << QPointF(m.x() - dx, m.y() - a) << QPointF(m.x() - dx, m.y() + a)
                    << QPointF(m.x() + dx * 1.2, m.y());
            }
            p.setPen(Qt::NoPen);
            p.setBrush(glyph);
            p.drawPolygon(tri);
        }
    }
    p.end();
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

// List icon strip: eight 16 x 20 images; odd images on (51,51,51), even on black; image index =
// odd row + 2 x playing + 4 x selected.
QImage ListIconStrip(const QColor& kind) {
    QImage img = NewImage(128, 20, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 8; ++i) {
        const QRect cell(i * 16, 0, 16, 20);
        p.fillRect(cell, (i & 1) ? QColor(51, 51, 51) : QColor(0, 0, 0));
        const bool playing = (i & 2) != 0;
        const bool selected = (i & 4) != 0;
        const QPointF m(cell.left() + 8, 10);
        if (selected) {
            p.setPen(QPen(kind.lighter(140), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(m, 6, 6);
        }
        p.setPen(Qt::NoPen);
        if (playing) {
            p.setBrush(kind.lighter(115));
            QPolygonF t;
            t << QPointF(m.x() - 3, m.y() - 4.5) << QPointF(m.x() + 4.5, m.y())
              << QPointF(m.x() - 3, m.y() + 4.5);
            p.drawPolygon(t);
        } else {
            QRadialGradient g(m - QPointF(1.2, 1.2), 4.5);
            g.setColorAt(0, kind.lighter(150));
            g.setColorAt(1, kind);
            p.setBrush(g);
            p.drawEllipse(m, 3.6, 3.6);
        }
    }
    return img;
}

// Graph pin: a stem with a head, 13 x 44 on magenta, and its mask.
void PinPictures(bool marked, QImage* normal, QImage* pressed, QImage* mask) {
    const QColor graphBack(41, 41, 41);
    auto draw = [&](QPainter& p, const QColor& head, const QColor& stem) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(6, 6, 1, 38), stem);
        if (marked) {
            QPolygonF flag;
            flag << QPointF(6, 1) << QPointF(12, 1) << QPointF(12, 10) << QPointF(9, 7.5)
                 << QPointF(6, 10);
            p.setPen(Qt::NoPen);
            p.setBrush(head);
            p.drawPolygon(flag);
            p.fillRect(QRect(6, 1, 1, 10), head);
        } else {
            p.fillRect(QRect(4, 2, 5, 5), head);
            p.fillRect(QRect(5, 3, 3, 3), graphBack);
        }
    };
    auto picture = [&](const QColor& head, const QColor& stem) {
        // Drawn over the graph's colour, then everything outside the mask set to magenta.
        QImage img = NewImage(13, 44, graphBack);
        QPainter p(&img);
        draw(p, head, stem);
        return img;
    };
    QImage m = NewImage(13, 44, Qt::white);
    {
        QPainter p(&m);
        draw(p, Qt::black, Qt::black);
    }
    *normal = picture(marked ? kAmber : QColor(140, 140, 140),
                      marked ? QColor(254, 198, 3, 255).darker(150) : QColor(80, 80, 80));
    *pressed = picture(kOrange, marked ? kOrange.darker(130) : QColor(150, 150, 150));
    for (QImage* img : {normal, pressed}) {
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 13; ++x) {
                if (m.pixelColor(x, y) == QColor(Qt::white)) img->setPixelColor(x, y, kMagenta);
            }
        }
    }
    *mask = m;
}

}  // namespace nv::art

// The shared drawing helpers.

#include "art.h"

#include <QFontMetrics>
#include <QLinearGradient>

namespace nv::art {

QFont ArtFont(double pixelSize, bool bold) {
    QFont f("Liberation Sans");
    f.setPixelSize(int(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage NewImage(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// A crisp one-pixel rectangle outline on pixel centres.
void PixelRect(QPainter& p, const QRect& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

namespace {

// A crisp one-pixel line, whatever the painter's antialiasing.
void PixelLine(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(c);
    p.drawLine(x0, y0, x1, y1);
    p.restore();
}

}  // namespace

void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
    PixelLine(p, x0, y, x1, y, c);
}

void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
    PixelLine(p, x, y0, x, y1, c);
}

void VerticalGradient(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// A recessed well: darker inside, shadow on top / left, light on bottom / right.
void Well(QPainter& p, const QRect& r, const QColor& inside) {
    p.fillRect(r, inside);
    HLine(p, r.left(), r.right(), r.top(), QColor(10, 10, 10));
    VLine(p, r.left(), r.top(), r.bottom(), QColor(12, 12, 12));
    HLine(p, r.left(), r.right(), r.bottom(), QColor(62, 62, 62));
    VLine(p, r.right(), r.top(), r.bottom(), QColor(54, 54, 54));
}

QPen GlyphPen(const QColor& c, double w) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Wordmark(QPainter& p, QPointF at, double size) {
    QFont bold = ArtFont(size, true);
    p.setFont(bold);
    QFontMetricsF fm(bold);
    p.setPen(Qt::white);
    p.drawText(at, "Nuvo");
    p.setPen(kAmber);
    p.drawText(at + QPointF(fm.horizontalAdvance("Nuvo"), 0), "Viewer");
}

}  // namespace nv::art

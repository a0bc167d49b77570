// The main window background and the gauge: the dial is drawn into the background, the needle
// pictures over it.

#include <QRadialGradient>
#include <QtMath>
#include <cmath>

#include "art.h"
#include "base/layout_table.h"
#include "skin/skin_pictures.h"

namespace nv::art {
namespace {

// Gauge geometry inside its 135 x 112 rectangle.
const QPointF kDialCentre(nv::kGaugePivotX, nv::kGaugePivotY);
constexpr double kDialRadius = nv::kGaugeDialRadius;
constexpr double kDialStartDeg = nv::kGaugeStartDegrees;
constexpr double kDialSweepDeg = nv::kGaugeSweepDegrees;
constexpr double kDialMax = nv::kGaugeMaxKmh;

double DialAngleRad(double kmh) {
    return qDegreesToRadians(nv::GaugeAngleDegrees(kmh));
}

QPointF DialPoint(double kmh, double r) {
    const double a = DialAngleRad(kmh);
    return kDialCentre + QPointF(r * std::cos(a), -r * std::sin(a));
}

void DrawDial(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    // Bezel.
    QRadialGradient face(kDialCentre, kDialRadius + 3);
    face.setColorAt(0, QColor(36, 36, 38));
    face.setColorAt(0.85, QColor(22, 22, 24));
    face.setColorAt(1, QColor(14, 14, 14));
    p.setPen(QPen(QColor(58, 58, 60), 1));
    p.setBrush(face);
    p.drawEllipse(kDialCentre, kDialRadius + 2.5, kDialRadius + 2.5);
    // The red zone from 180 km/h.
    p.setPen(QPen(QColor(200, 40, 30), 3.0, Qt::SolidLine, Qt::FlatCap));
    const double r = kDialRadius - 3;
    const QRectF arcRect(kDialCentre.x() - r, kDialCentre.y() - r, 2 * r, 2 * r);
    const double a0 = kDialStartDeg - (180.0 / kDialMax) * kDialSweepDeg;
    const double a1 = kDialStartDeg - kDialSweepDeg;
    p.drawArc(arcRect, int(a1 * 16), int((a0 - a1) * 16));
    // Ticks: minor every 10 km/h, major every 20.
    for (int v = 0; v <= 220; v += 10) {
        const bool major = v % 20 == 0;
        p.setPen(QPen(major ? QColor(220, 220, 220) : QColor(120, 120, 120), major ? 1.6 : 1.0,
                      Qt::SolidLine, Qt::FlatCap));
        p.drawLine(DialPoint(v, kDialRadius - 1), DialPoint(v, kDialRadius - (major ? 8 : 5)));
    }
    // Numbers every 40 km/h and at the end of the scale.
    QFont f = ArtFont(9, true);
    p.setFont(f);
    for (int v : {0, 40, 80, 120, 160, 200}) {
        const QPointF at = DialPoint(v, nv::kGaugeNumberRadius);
        p.setPen(v >= 180 ? QColor(235, 90, 70) : QColor(200, 200, 200));
        p.drawText(QRectF(at.x() - 12, at.y() - 6, 24, 12), Qt::AlignCenter, QString::number(v));
    }
}

// Needle image k, drawn at the gauge's own coordinates.
void DrawNeedle(QPainter& p, int k) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double a = qDegreesToRadians(nv::GaugeImageAngleDegrees(k));
    const QPointF dir(std::cos(a), -std::sin(a));
    const QPointF side(-dir.y(), dir.x());
    QPolygonF needle;
    needle << kDialCentre + dir * (kDialRadius - 6) << kDialCentre + side * 2.2 - dir * 2
           << kDialCentre - dir * 11 << kDialCentre - side * 2.2 - dir * 2;
    p.setPen(QPen(kOrange.darker(140), 0.8));
    p.setBrush(kOrange);
    p.drawPolygon(needle);
    // Hub.
    QRadialGradient hub(kDialCentre - QPointF(1.5, 1.5), 7);
    hub.setColorAt(0, QColor(120, 120, 124));
    hub.setColorAt(1, QColor(40, 40, 42));
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(hub);
    p.drawEllipse(kDialCentre, 5.5, 5.5);
}

const QRect kGaugeRect(851, 418, 135, 112);

}  // namespace

QImage MainBackground() {
    using nv::LayoutTable;
    auto rect = [](int entry) {
        const nv::LayoutRect r = LayoutTable(entry, 0);
        return QRect(r.x, r.y, r.width, r.height);
    };
    QImage img = NewImage(1024, 600, kWindowBase);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    VerticalGradient(p, QRect(0, 0, 1024, 600), QColor(26, 26, 27), QColor(16, 16, 17));

    // Top bar with the word mark; buttons sit on a flat band.
    VerticalGradient(p, QRect(0, 0, 1024, 36), kTopBarTop, kTopBarBottom);
    Well(p, QRect(332, 3, 684, 31), kTopBarFace);
    HLine(p, 0, 1023, 36, QColor(8, 8, 8));
    HLine(p, 0, 1023, 37, QColor(48, 48, 50));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Logo: a lens ring and the word mark.
    p.setPen(QPen(kOrange, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(22, 18), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(22, 18), 3.2, 3.2);
    Wordmark(p, QPointF(36, 24), 17);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Separators between the button groups.
    // Folder, map, capture | the clip | print, evidence, full screen | settings, about.
    for (int x : {451 + 57 - 2, 622 + 57 - 2, 790 + 57 + 1})
        VLine(p, x - 1, 9, 28, QColor(56, 56, 58));
    VLine(p, 960 - 1, 9, 28, QColor(56, 56, 58));

    // Video frame: the camera 1 picture area, with a quiet mark while nothing plays.
    const QRect video = rect(49);
    PixelRect(p, video.adjusted(-2, -2, 2, 2), QColor(8, 8, 8));
    PixelRect(p, video.adjusted(-1, -1, 1, 1), QColor(60, 60, 62));
    p.fillRect(video, Qt::black);
    {
        QRadialGradient glow(video.center(), 380);
        glow.setColorAt(0, QColor(24, 24, 26));
        glow.setColorAt(1, QColor(0, 0, 0));
        p.fillRect(video, glow);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF c = video.center();
        p.setPen(QPen(QColor(54, 54, 56), 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 34, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(44, 44, 46));
        QPolygonF play;
        play << c + QPointF(-10, -16) << c + QPointF(18, 0) << c + QPointF(-10, 16);
        p.drawPolygon(play);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    // Seek row: speed buttons and the seek bar on one panel.
    const QRect seekRow(8, 494, 804, 20);
    p.fillRect(seekRow, kSeekPanel);
    PixelRect(p, seekRow.adjusted(-1, -1, 1, 1), QColor(10, 10, 10));
    HLine(p, seekRow.left(), seekRow.right(), seekRow.top(), QColor(44, 44, 44));

    // Graph strip: the two captions at the left, the graph area with a quiet grid.
    const QRect graphRow(8, 518, 804, 48);
    p.fillRect(graphRow, QColor(22, 22, 22));
    PixelRect(p, graphRow.adjusted(-1, -1, 1, 1), QColor(10, 10, 10));
    p.fillRect(QRect(8, 524, 51, 38), kCaptionBlock);
    HLine(p, 8, 58, 543, QColor(52, 52, 52));
    // Legend swatches in the colours of the graph's two pens.
    p.fillRect(QRect(64, 532, 20, 2), QColor(140, 40, 10));
    p.fillRect(QRect(64, 552, 20, 2), QColor(60, 120, 40));
    const QRect graph = rect(33);
    p.fillRect(graph, QColor(41, 41, 41));
    for (int x = graph.left(); x <= graph.right(); x += 72) {
        VLine(p, x, graph.top(), graph.bottom(), QColor(50, 50, 50));
    }
    HLine(p, graph.left(), graph.right(), graph.center().y(), QColor(58, 58, 58));

    // Transport row: buttons, the position and file name plate, brightness and volume.
    const QRect transport(8, 569, 808, 26);
    p.fillRect(transport, kTransportPanel);
    PixelRect(p, transport.adjusted(-1, -1, 1, 1), QColor(10, 10, 10));
    HLine(p, transport.left(), transport.right(), transport.top(), QColor(54, 54, 54));
    Well(p, QRect(200, 570, 346, 22), kLabelPlate);
    p.setRenderHint(QPainter::Antialiasing, true);
    {
        // Sun beside the brightness slider.
        const QPointF c(566, 582);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 150, 150));
        p.drawEllipse(c, 2.8, 2.8);
        p.setPen(QPen(QColor(150, 150, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const QPointF d(std::cos(a), std::sin(a));
            p.drawLine(c + d * 4.6, c + d * 6.4);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // Right column: filter header, list frame, memo, gauge and trip panel.
    const QRect column(817, 38, 203, 560);
    p.fillRect(column, QColor(20, 20, 21));
    VLine(p, column.left() - 1, column.top(), column.bottom(), QColor(8, 8, 8));
    p.fillRect(QRect(818, 38, 202, 32), kFilterPanel);
    HLine(p, 818, 1019, 69, QColor(12, 12, 12));
    const QRect list = rect(30);
    PixelRect(p, list.adjusted(-1, -1, 1, 1), QColor(60, 60, 62));
    p.fillRect(list, Qt::black);
    {
        p.setRenderHint(QPainter::Antialiasing, true);
        FolderGlyph(p, QRectF(list.center().x() - 14, list.center().y() - 10, 28, 20),
                    QColor(52, 52, 54));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // Memo caption bar and the memo display.
    p.fillRect(QRect(820, 313, 196, 30), kMemoCaption);
    HLine(p, 820, 1015, 313, QColor(66, 66, 66));
    Well(p, QRect(822, 342, 192, 50), QColor(25, 25, 25));
    // Gauge and trip panel.
    const QRect gaugePanel(818, 396, 202, 200);
    p.fillRect(gaugePanel, kGaugePanel);
    HLine(p, 818, 1019, 396, QColor(52, 52, 52));
    HLine(p, 826, 1012, 545, QColor(44, 44, 44));
    p.translate(kGaugeRect.topLeft());
    DrawDial(p);
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Outer frame.
    PixelRect(p, QRect(0, 0, 1024, 600), QColor(70, 70, 72));
    return img;
}

// Needle image k over the dial (so its edges blend with the real background) with the mask.
void GaugePictures(const QImage& background, int k, QImage* picture, QImage* mask) {
    QImage over = background.copy(kGaugeRect);
    {
        QPainter p(&over);
        DrawNeedle(p, k);
    }
    // Coverage from a needle drawn alone, white on black.
    QImage cover(kGaugeRect.size(), QImage::Format_RGB32);
    cover.fill(Qt::black);
    {
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double a = qDegreesToRadians(nv::GaugeImageAngleDegrees(k));
        const QPointF dir(std::cos(a), -std::sin(a));
        const QPointF side(-dir.y(), dir.x());
        QPolygonF needle;
        needle << kDialCentre + dir * (kDialRadius - 6) << kDialCentre + side * 2.2 - dir * 2
               << kDialCentre - dir * 11 << kDialCentre - side * 2.2 - dir * 2;
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(Qt::white);
        p.drawPolygon(needle);
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(kDialCentre, 5.5, 5.5);
    }
    *picture = NewImage(kGaugeRect.width(), kGaugeRect.height(), kMagenta);
    *mask = NewImage(kGaugeRect.width(), kGaugeRect.height(), Qt::white);
    for (int y = 0; y < cover.height(); ++y) {
        for (int x = 0; x < cover.width(); ++x) {
            if (qRed(cover.pixel(x, y)) > 24) {
                picture->setPixel(x, y, over.pixel(x, y));
                mask->setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
}

}  // namespace nv::art

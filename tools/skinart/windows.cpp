// Icons of the message box and the backgrounds of the skinned windows.

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>

#include "art.h"

namespace nv::art {

// ---------------------------------------------------------------------------------------------
// Icons of the message box (56 x 46) on the dialog body.

QImage MessageIcon(int kind) {
    // Values of kind other than 0, 1 and 2 end in the default branch, so an unexpected number
    // gives the question mark. The base colour is the one DialogBackground uses for its body,
    // which lets the icon be pasted there as a plain rectangle.
    QImage img = NewImage(56, 46, kDialogBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(28, 23);
    switch (kind) {
        case 0: {  // car, seen from the side, with the dash camera's lens glint
            QPainterPath body;
            body.moveTo(6, 31);
            body.lineTo(6, 25);
            body.quadTo(7, 22, 12, 21);
            body.lineTo(17, 13);
            body.quadTo(19, 11, 23, 11);
            body.lineTo(35, 11);
            body.quadTo(38, 11, 40, 13);
            body.lineTo(46, 21);
            body.quadTo(50, 22, 50, 26);
            body.lineTo(50, 31);
            body.closeSubpath();
            // The gradient uses image coordinates, so its stops sit at the roof (y 11) and the
            // sill (y 31) and must move with the path.
            QLinearGradient g(0, 11, 0, 31);
            g.setColorAt(0, QColor(255, 140, 40));
            g.setColorAt(1, kOrange.darker(115));
            p.setPen(QPen(kOrange.darker(160), 1));
            p.setBrush(g);
            p.drawPath(body);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 36, 44));
            QPolygonF w1, w2;
            w1 << QPointF(19, 20) << QPointF(22.5, 14) << QPointF(27.5, 14) << QPointF(27.5, 20);
            w2 << QPointF(30, 20) << QPointF(30, 14) << QPointF(36, 14) << QPointF(41, 20);
            p.drawPolygon(w1);
            p.drawPolygon(w2);
            p.setBrush(kAmber);
            p.drawRect(QRectF(46, 23, 3, 2.5));
            // The wheels come after the body because they overlap its lower edge at y 31. They
            // reach down to 36.2, just above the ground line at 37.5.
            for (double x : {15.0, 41.0}) {
                p.setBrush(QColor(16, 16, 16));
                p.drawEllipse(QPointF(x, 31), 5.2, 5.2);
                p.setBrush(QColor(150, 150, 156));
                p.drawEllipse(QPointF(x, 31), 2.4, 2.4);
            }
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.drawLine(QPointF(4, 37.5), QPointF(52, 37.5));
            break;
        }
        case 1: {  // alarm clock
            p.setPen(Qt::NoPen);
            p.setBrush(kAmber);
            // Bells and feet are drawn before the face, whose disc and rim then cover their inner
            // ends.
            p.drawEllipse(QPointF(15, 9), 6, 6);
            p.drawEllipse(QPointF(41, 9), 6, 6);
            p.setPen(QPen(QColor(200, 200, 204), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(19, 37), QPointF(16, 42));
            p.drawLine(QPointF(37, 37), QPointF(40, 42));
            p.setPen(QPen(kAmber, 2.4));
            p.setBrush(QColor(40, 40, 44));
            p.drawEllipse(QPointF(28, 24), 15, 15);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(150, 150, 154));
            for (int i = 0; i < 12; ++i) {
                // Steps of 30 degrees start at three o'clock, and y grows downwards, so i = 3
                // lands at (28, 35.5), the six. Every third mark gets radius 1.2, the others 0.6.
                const double a = i * M_PI / 6;
                const double r = i % 3 == 0 ? 2.0 : 1.0;
                p.drawEllipse(QPointF(28 + 11.5 * std::cos(a), 24 + 11.5 * std::sin(a)), r * 0.6,
                              r * 0.6);
            }
            p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
            // The long hand points straight up and the short one about 30 degrees below
            // horizontal, so the clock reads four.
            p.drawLine(QPointF(28, 24), QPointF(28, 15.5));
            p.setPen(QPen(kOrange, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(28, 24), QPointF(34, 27.5));
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(28, 24), 1.6, 1.6);
            break;
        }
        case 2: {  // warning triangle
            QPainterPath tri;
            tri.moveTo(28, 4);
            tri.lineTo(51, 42);
            tri.lineTo(5, 42);
            tri.closeSubpath();
            QLinearGradient g(0, 4, 0, 42);
            g.setColorAt(0, QColor(255, 214, 60));
            g.setColorAt(1, kAmber.darker(112));
            p.setPen(QPen(QColor(150, 110, 0), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(g);
            p.drawPath(tri);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 30));
            QPolygonF bar;
            // The bar narrows from 4.8 to 2.8 and ends at y 31; the dot begins at 33.6, which
            // leaves a visible gap.
            bar << QPointF(25.6, 15) << QPointF(30.4, 15) << QPointF(29.4, 31) << QPointF(26.6, 31);
            p.drawPolygon(bar);
            p.drawEllipse(QPointF(28, 36), 2.4, 2.4);
            break;
        }
        default: {  // question mark in a disc
            // The centre lies up and left of the disc's own centre to suggest light from that
            // side. Beyond radius 22 the last colour continues, so the lower right rim is evenly
            // dark.
            QRadialGradient g(QPointF(24, 17), 22);
            g.setColorAt(0, QColor(255, 132, 40));
            g.setColorAt(1, kOrange.darker(125));
            p.setPen(QPen(kOrange.darker(170), 1));
            p.setBrush(g);
            p.drawEllipse(c, 19, 19);
            QFont f = ArtFont(28, true);
            p.setFont(f);
            p.setPen(Qt::white);
            // The text box is shifted one pixel down, which centres it at y 24 against the disc's
            // 23.
            p.drawText(QRectF(0, 1, 56, 46), Qt::AlignCenter, "?");
            break;
        }
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Window backgrounds.

namespace {

// A skinned window: body, a title strip of the given height with an orange hairline, a frame.
QImage WindowBackground(int w, int h, int titleHeight, const QColor& body,
                        const QColor& titleColour) {
    QImage img = NewImage(w, h, body);
    QPainter p(&img);
    // A height of 0 leaves out the strip and both lines below it, as the small map window needs.
    if (titleHeight > 0) {
        // An invalid colour, such as a default QColor(), selects the gradient; a valid one gives a
        // flat strip.
        if (titleColour.isValid()) {
            p.fillRect(QRect(0, 0, w, titleHeight), titleColour);
        } else {
            VerticalGradient(p, QRect(0, 0, w, titleHeight), kTopBarTop, kTopBarBottom);
        }
        // The strip fills rows 0 to titleHeight - 1, so the lines lie below it: for height 24,
        // orange on row 24 and dark on row 25. Callers place their content by these rows.
        HLine(p, 1, w - 2, titleHeight, kOrange.darker(150));
        HLine(p, 1, w - 2, titleHeight + 1, QColor(12, 12, 12));
    }
    // The frame goes last because the strip spans the full width and would otherwise cover its top
    // and sides.
    PixelRect(p, QRect(0, 0, w, h), QColor(8, 8, 8));
    PixelRect(p, QRect(1, 1, w - 2, h - 2), QColor(64, 64, 66));
    return img;
}

}  // namespace

QImage DialogBackground(int w, int h, bool withIcon) {
    QImage img = WindowBackground(w, h, 24, kDialogBody, QColor());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    Wordmark(p, QPointF(10, 17), 12);
    // The icon covers x 12 to 67 and y 38 to 83; texts and rules have to stay clear of that area.
    if (withIcon) p.drawImage(12, 38, MessageIcon(0));
    return img;
}

QImage AboutBackground() {
    // The rule added below starts at x 88, to the right of the icon, which ends at 67.
    QImage img = DialogBackground(364, 148, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A quiet rule under the texts; the artwork carries no words of any one language.
    HLine(p, 88, 337, 120, QColor(44, 44, 44));
    return img;
}

QImage LinkFace() {
    QImage img = NewImage(270, 20, kDialogBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(170, 170, 176), 1));
    p.setBrush(QColor(226, 226, 230));
    // The half-pixel offset puts the 1-pixel outline exactly on columns 0 and 249 and rows 0 and
    // 19, so it stays sharp. Columns 250 to 269 keep the dialog colour.
    p.drawRoundedRect(QRectF(0.5, 0.5, 249, 19), 9.5, 9.5);  // the button shows 250 columns
    // A small globe at the left.
    p.setPen(QPen(QColor(60, 90, 190), 1.1));
    p.setBrush(Qt::NoBrush);
    const QPointF c(12, 10);
    p.drawEllipse(c, 5.5, 5.5);
    // The narrow ellipse has the same centre and height as the outline and reads as a meridian;
    // the line after it is the equator.
    p.drawEllipse(c, 2.3, 5.5);
    p.drawLine(QPointF(6.5, 10), QPointF(17.5, 10));
    return img;
}

QImage SecondCameraBackground(int w, int h) {
    // With height 19 the orange line is on row 19 and the dark one on row 20, where the picture
    // area's rectangle starts. That rectangle runs to row h - 2, so h must be greater than 21.
    QImage img = WindowBackground(w, h, 19, kWindowBody, QColor());
    QPainter p(&img);
    // The picture area below the title, black behind the video.
    Well(p, QRect(1, 20, w - 2, h - 21), Qt::black);
    return img;
}

// Map windows: the browser fills the frame; the large window has a flat top bar for its dock,
// float and close buttons (their faces are drawn over the same colour).
QImage MapBackground(int w, int h, bool large) {
    // Passing the body colour as the title colour is what makes the bar flat; an invalid colour
    // would bring the gradient back.
    QImage img = WindowBackground(w, h, large ? 37 : 0, kWindowBody, kWindowBody);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (large) {
        MapGlyph(p, QRectF(w / 2.0 - 10, 11, 20, 15), QColor(120, 120, 120));
        // The bar's lines take rows 37 and 38, so the area starts at 40. Its height of h - 42 ends
        // it on row h - 3, inside both frame lines.
        Well(p, QRect(2, 40, w - 4, h - 42), QColor(40, 40, 40));
    } else {
        Well(p, QRect(2, 2, w - 4, h - 4), QColor(40, 40, 40));
    }
    return img;
}

QImage MemoBackground() {
    QImage img = WindowBackground(340, 340, 27, kWindowBody, kMemoCaption);
    QPainter p(&img);
    // Row 29 is the first one below the title's two lines. The sides keep margins of 11 pixels,
    // and 39 rows remain free at the bottom.
    Well(p, QRect(11, 29, 318, 272), QColor(25, 25, 25));
    // A pencil mark at the title's left.
    p.setRenderHint(QPainter::Antialiasing, true);
    MemoGlyph(p, QRectF(8, 6, 14, 14), kAmber);
    return img;
}

QImage ConfigBackground(int w, int h) {
    QImage img = WindowBackground(w, h, 27, kWindowBody, kMemoCaption);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // This 12 x 12 box at (4, 7) is the same one TitledBackground centres its glyphs in, so change
    // both together to keep the titles aligned.
    GearGlyph(p, QRectF(4, 7, 12, 12), kAmber);
    return img;
}

QImage TitledBackground(int w, int h, const Glyph& glyph, double gw, double gh) {
    QImage img = WindowBackground(w, h, 27, kWindowBody, kMemoCaption);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The glyph is centred in a 12 x 12 box at (4, 7): a size of 8 x 10 gives the position (6, 8).
    // A glyph larger than 12 spills over equally on both sides, so a width of 16 starts at x 2.
    glyph(p, QRectF(4 + (12 - gw) / 2, 7 + (12 - gh) / 2, gw, gh), kAmber);
    return img;
}

}  // namespace nv::art

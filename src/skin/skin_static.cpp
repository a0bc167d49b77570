/*
 * Paints one text on a solid background and turns a left press into a move request, so the window
 * that holds the label can be dragged by it.
 */
#include "skin/skin_static.h"

#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_window.h"

namespace nv {

CSkinStatic::CSkinStatic(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing behind the widget, so paintEvent must cover the whole rectangle, even
    // for empty text.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    // The fallback face when the window gives none.
    QFont f(QStringLiteral("돋움"));
    f.setPixelSize(PixelSizeForCellHeight(12));
    setFont(f);
}

void CSkinStatic::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void CSkinStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), backgroundColour_);
    if (text_.isEmpty()) return;
    p.setPen(textColour_);
    p.setFont(font());
    p.drawText(rect(), int(format_) | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine), text_);
}

void CSkinStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit dragRequested();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace nv

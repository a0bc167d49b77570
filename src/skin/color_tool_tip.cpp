#include "skin/color_tool_tip.h"

#include <QPainter>

namespace nv {

CColorToolTip::CColorToolTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void CColorToolTip::CreateToolTip(int width, int height) {
    setFixedSize(width, height);
    hide();
}

void CColorToolTip::setColours(const QColor& text, const QColor& background, const QColor& border) {
    textColour_ = text;
    backgroundColour_ = background;
    borderColour_ = border;
    update();
}

void CColorToolTip::ShowToolTip(const QString& text, int x, int y) {
    text_ = text;
    move(x - width() / 2, y - height() - 2);
    hideTimer_.start(displayTimeMs_);
    if (!isVisible()) show();
    update();
}

void CColorToolTip::HideToolTip() {
    hideTimer_.stop();
    hide();
}

int CColorToolTip::remainingDisplayTime() const {
    return hideTimer_.isActive() ? hideTimer_.remainingTime() : -1;
}

void CColorToolTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), backgroundColour_);
    p.setPen(borderColour_);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(textColour_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace nv

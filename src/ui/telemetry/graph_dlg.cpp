/*
 * Draws the speed and G level of a recording as two polylines and lays a row of bookmark pins over
 * them. RebuildGraph copies the series and the duration, which the curves, the pins and their
 * texts then share, so it has to run before there is anything to show. Each pin is a pair of
 * stacked buttons, marked and unmarked, of which one is visible. A click goes through PinClicked,
 * which reaches the player and the bookmarks only through the optional callbacks in GraphHost.
 */
#include "ui/telemetry/graph_dlg.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "base/ui_text.h"
#include "skin/color_tool_tip.h"
#include "skin/skin_button.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kHeight = 43;
const QColor kSpeedPen(60, 120, 40);
const QColor kGPen(140, 40, 10);
const QColor kBackground(41, 41, 41);

}  // namespace

CGraphDlg::CGraphDlg(QWidget* mainWindow, GraphHost host)
    : QWidget(mainWindow), mainWindow_(mainWindow), host_(std::move(host)) {
    // Qt does not erase the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    tip_ = new CColorToolTip(this);
    tip_->CreateToolTip(46, 20);
    tip_->setColours(Qt::white, QColor(51, 51, 51), Qt::black);
    tip_->setFont(OwnerFont(mainWindow, SharedFont::kNormal));
    tip_->setDisplayTime(10000);
}

void CGraphDlg::ClearButtons() {
    for (auto* list : {&marked_, &unmarked_}) {
        for (CxSkinButton* b : *list) delete b;
        list->clear();
    }
}

// Minutes are not carried into hours: 75 gives "01:15" and 3725 gives "62:05". Below one second of
// duration the slot number is shown as a percentage instead.
QString CGraphDlg::SecondText(int s) const {
    if (durationSec_ < 1) return QStringLiteral("%1 %").arg(s);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

void CGraphDlg::RebuildGraph(const Telemetry& t, const std::vector<std::uint8_t>* flags,
                             int durationSec) {
    languageIndex_ = OwnerLanguageIndex(mainWindow_);
    durationSec_ = durationSec;
    timelineX_ = t.timelineX;
    speeds_ = t.speeds;
    gLevels_ = t.gLevels;
    ClearButtons();
    const int a = durationSec < 1 ? kShortTimelineSlots : durationSec;
    // Without flags, or with 15 slots or fewer, there are no pins, but the curves are still drawn.
    if (flags && a > 15) {
        const int n = a / kStep + 1;
        marked_.assign(size_t(n), nullptr);
        unmarked_.assign(size_t(n), nullptr);
        // Slot 0 stays null, and so may the last one, because a pin needs two slots after it. With
        // a = 62 the last pin is at 60; with a = 61 it is at 55 and element 12 stays null.
        for (int k = 1; kStep * k <= a - 2 && k < n; ++k) {
            const int i = kStep * k;
            const int x = (i < int(timelineX_.size()) ? timelineX_[size_t(i)] : 0) - 6;
            // Only the value 1 counts as marked; a second past the end of the flags is unmarked.
            const bool on = i < int(flags->size()) && (*flags)[size_t(i)] == 1;
            for (bool markedPin : {true, false}) {
                auto* b = new CxSkinButton(this, kFirstButtonId + k);
                b->move(x, 0);
                if (markedPin) {
                    b->SetSkin(2195, 2196, 2196, 0, 2197);
                } else {
                    b->SetSkin(2204, 2205, 2205, 0, 2206);
                }
                b->setCursor(Qt::PointingHandCursor);
                b->setFocusPolicy(Qt::NoFocus);
                b->setVisible(markedPin == on);
                connect(b, &QAbstractButton::clicked, this, [this, k] { PinClicked(k); });
                connect(b, &CxSkinButton::activeLookShown, this, [this, i] {
                    const QPoint at = QCursor::pos();
                    tip_->ShowToolTip(SecondText(i), at.x(), at.y());
                });
                connect(b, &CxSkinButton::normalLookShown, tip_, &CColorToolTip::HideToolTip);
                (markedPin ? marked_ : unmarked_)[size_t(k)] = b;
            }
        }
    }
    update();
}

CxSkinButton* CGraphDlg::markedButton(int k) const {
    return k > 0 && k < int(marked_.size()) ? marked_[size_t(k)] : nullptr;
}

CxSkinButton* CGraphDlg::unmarkedButton(int k) const {
    return k > 0 && k < int(unmarked_.size()) ? unmarked_[size_t(k)] : nullptr;
}

void CGraphDlg::PinClicked(int k) {
    CxSkinButton* on = markedButton(k);
    CxSkinButton* off = unmarkedButton(k);
    if (!on || !off) return;
    // The state is read before the jump, since the jump pauses playback and would hide whether it
    // was running.
    const int s = kStep * k;
    const int state = host_.engineState ? host_.engineState() : -1;
    if (host_.jumpTo) host_.jumpTo(s);
    const QPoint cursor = QCursor::pos();
    const QPoint at(cursor.x() - 182, cursor.y() - 185);
    // isHidden reports the button's own flag, so the answer holds even while the strip itself is
    // not on screen.
    const bool wasMarked = !on->isHidden();
    const std::string_view row =
        UiText(wasMarked ? kTextDeleteBookmark : kTextAddBookmark, languageIndex_);
    const QString question = (durationSec_ < 1 ? QStringLiteral("[ %1 % ] ").arg(s)
                                               : QStringLiteral("[ %1 ] ").arg(SecondText(s))) +
                             QString::fromUtf8(row.data(), qsizetype(row.size()));
    if (host_.ask && host_.ask(question, at) == 1) {
        if (wasMarked) {
            // The pins swap only when the host reports 1, so a refused change leaves the old look.
            if (host_.removeBookmark && host_.removeBookmark(s) == 1) {
                on->hide();
                off->show();
            }
        } else if (host_.addBookmark && host_.addBookmark(s) == 1) {
            on->show();
            off->hide();
        }
    }
    // Playback resumes whatever the answer was, but only from state 0; without an engineState
    // callback the state is -1 and nothing resumes.
    if (state == 0 && host_.play) host_.play();
}

QPolygon CGraphDlg::SpeedCurve() const {
    QPolygon out;
    if (durationSec_ <= 0 || speeds_.empty()) return out;
    for (int i = 0; i <= durationSec_ && i < int(speeds_.size()) && i < int(timelineX_.size());
         ++i) {
        // Five speed units make one pixel, capped at 32: speed 100 gives v = 20 and y = 21, and
        // from 160 upwards the curve stays flat at y = 9.
        const int v = std::min(int(speeds_[size_t(i)] * 0.2), 32);
        out << QPoint(timelineX_[size_t(i)], kHeight - v - 2);
    }
    return out;
}

QPolygon CGraphDlg::GLevelCurve() const {
    QPolygon out;
    if (durationSec_ <= 0 || gLevels_.empty()) return out;
    for (int i = 0; i <= durationSec_ && i < int(gLevels_.size()) && i < int(timelineX_.size());
         ++i) {
        // Levels are drawn unscaled and uncapped, one pixel per unit: level 10 gives y = 31.
        out << QPoint(timelineX_[size_t(i)], kHeight - gLevels_[size_t(i)] - 2);
    }
    return out;
}

void CGraphDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setPen(QPen(kSpeedPen, 1));
    p.drawPolyline(SpeedCurve());
    p.setPen(QPen(kGPen, 1));
    p.drawPolyline(GLevelCurve());
}

void CGraphDlg::mousePressEvent(QMouseEvent* event) {
    // The strip moves the main window like its background.
    if (event->button() == Qt::LeftButton && mainWindow_) {
        // The position is converted to the main window's coordinates, because the receiver would
        // otherwise take the strip's local point as its own.
        QMouseEvent forwarded(
            QEvent::MouseButtonPress, mainWindow_->mapFromGlobal(event->globalPosition().toPoint()),
            event->globalPosition(), Qt::LeftButton, Qt::LeftButton, event->modifiers());
        QCoreApplication::sendEvent(mainWindow_, &forwarded);
    }
}

}  // namespace nv

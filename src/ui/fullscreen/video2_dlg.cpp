#include "ui/fullscreen/video2_dlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "base/ui_text.h"
#include "controller/control_ids.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"
#include "skin/skin_window.h"
#include "ui/video/vst_video_view.h"

namespace nv {

namespace {

// camera: 2, or 3 and 4 for the further channels of a recording in separate files.
QString CameraTitle(bool mirrored, int camera, int language) {
    return QStringLiteral("%1\u3000%2")
        .arg(mirrored ? QStringLiteral("\u25D1") : QString(),
             TextOf(CameraTextRow(camera), language));
}

}  // namespace

CVideo2Dlg::CVideo2Dlg(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::FramelessWindowHint), mainWindow_(mainWindow) {
    languageIndex_ = OwnerLanguageIndex(mainWindow);
    smallBackground_ = LoadSkinImage(2284);
    largeBackground_ = LoadSkinImage(2285);
    view_ = new CVstVideoView(QStringLiteral("Video window 2"), this);
    view_->setEnabled(false);
    auto make = [this](int id, int n, int p, int h, int d) {
        auto* b = new CxSkinButton(this, id);
        b->SetSkin(n, p, h, d);
        b->setDrawMode(CxSkinButton::kDrawCopy);
        connect(b, &QAbstractButton::clicked, this, [this, id] { Command(id); });
        return b;
    };
    zoom_ = make(kIdZoom, 2235, 2236, 2237, 2234);
    zoom_->setToolTip(TextOf(kTextTipToggleZoom, languageIndex_));
    collapse_ = make(kIdCollapse, 2032, 2033, 2034, 2032);
    expand_ = make(kIdExpand, 2287, 2288, 2289, 2287);
    undock_ = make(kIdUndock, 2213, 2214, 2215, 2213);
    dock_ = make(kIdDock, 2216, 2217, 2218, 2216);
    title_ = make(kIdTitle, 2286, 2286, 2286, 2286);
    title_->setFont(OwnerFont(mainWindow, SharedFont::kNormal));
    title_->setTextColour(QColor(0xCC, 0xCC, 0xCC));
    title_->setActiveTextColour(QColor(0xCC, 0xCC, 0xCC));
    SetTitle(false);
    LayOut();
}

CxSkinButton* CVideo2Dlg::button(int id) const {
    switch (id) {
        case kIdZoom:
            return zoom_;
        case kIdCollapse:
            return collapse_;
        case kIdExpand:
            return expand_;
        case kIdUndock:
            return undock_;
        case kIdDock:
            return dock_;
        case kIdTitle:
            return title_;
        default:
            return nullptr;
    }
}

void CVideo2Dlg::SetTitle(bool mirrored, int camera) {
    title_->setText(CameraTitle(mirrored, camera, languageIndex_));
}

QRect CVideo2Dlg::PlacementFor(const QPoint& m) const {
    if (expanded_ && zoomed_) return QRect(m.x() + 1024 + 1, m.y(), 664, 537);
    if (expanded_) return QRect(m.x() + 10 + 800 - 220 - 4, m.y() + 42 + 450 - 165 - 21, 224, 186);
    return QRect(m.x() + 586, m.y() + 42 + 450 - 18, 224, 18);
}

void CVideo2Dlg::LayOut() {
    const bool large = expanded_ && zoomed_;
    if (large) {
        view_->setGeometry(2, 40, 660, 495);
        zoom_->setGeometry(601, 12, 24, 16);
        collapse_->setGeometry(626, 12, 24, 16);
        undock_->setGeometry(12, 6, 52, 25);
        dock_->setGeometry(12, 6, 52, 25);
        title_->setGeometry(260, 10, 104, 18);
    } else {
        view_->setGeometry(2, 19, 220, 165);
        zoom_->setGeometry(174, 1, 24, 16);
        collapse_->setGeometry(199, 1, 24, 16);
        expand_->setGeometry(199, 1, 24, 16);
        title_->setGeometry(41, 0, 104, 18);
    }
    zoom_->setEnabled(expanded_);
    collapse_->setVisible(expanded_);
    expand_->setVisible(!expanded_);
    undock_->setVisible(large && docked_);
    dock_->setVisible(large && !docked_);
    view_->setVisible(expanded_);
    if (mainWindow_) setGeometry(PlacementFor(mainWindow_->frameGeometry().topLeft()));
    update();
}

void CVideo2Dlg::ShowLaidOut() {
    LayOut();
    show();
    if (onLayout) onLayout();
}

void CVideo2Dlg::FollowMainWindow() {
    if (!isVisible() || !mainWindow_) return;
    if (expanded_ && zoomed_ && !docked_) return;
    setGeometry(PlacementFor(mainWindow_->frameGeometry().topLeft()));
}

void CVideo2Dlg::Command(int id) {
    switch (id) {
        case kIdZoom:
            docked_ = true;
            zoomed_ = !zoomed_;
            hide();
            ShowLaidOut();
            break;
        case kIdCollapse:
            expanded_ = false;
            hide();
            ShowLaidOut();
            break;
        case kIdExpand:
            expanded_ = true;
            hide();
            ShowLaidOut();
            break;
        case kIdUndock:
            docked_ = false;
            LayOut();
            break;
        case kIdDock:
            docked_ = true;
            LayOut();
            break;
        case kIdTitle:
            if (onTitle) onTitle();
            break;
        default:
            break;
    }
}

void CVideo2Dlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, expanded_ && zoomed_ ? largeBackground_ : smallBackground_);
}

void CVideo2Dlg::mousePressEvent(QMouseEvent* event) {
    // Dragged from anywhere only while enlarged and undocked.
    if (event->button() != Qt::LeftButton || !(expanded_ && zoomed_ && !docked_)) return;
    QWindow* handle = windowHandle();
    if (handle && handle->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    dragging_ = true;
}

void CVideo2Dlg::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void CVideo2Dlg::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

void CVideo2Dlg::keyPressEvent(QKeyEvent* event) {
    // Every key is the main window's or nothing.
    if (onKey)
        onKey(ControllerKeyCode(event->key(), event->modifiers().testFlag(Qt::ShiftModifier)));
    event->accept();
}

}  // namespace nv

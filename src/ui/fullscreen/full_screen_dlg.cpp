#include "ui/fullscreen/full_screen_dlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "base/ui_text.h"
#include "controller/control_ids.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"
#include "ui/video/vst_video_view.h"

namespace nv {

namespace {

// The largest rectangle of the picture's shape centred in the area: the rest stays black.
QRect FitPicture(const QRect& area, const QSize& picture) {
    if (picture.isEmpty() || area.isEmpty()) return area;
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - fitted.width()) / 2,
                 area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

}  // namespace

CFullScreenDlg::CFullScreenDlg(QWidget* mainWindow, const QRect& screen)
    : QDialog(mainWindow, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    languageIndex_ = OwnerLanguageIndex(mainWindow);
    const QFont font = OwnerFont(mainWindow, SharedFont::kLargeBold);
    auto label = [this, &font](const QString& text) {
        auto* s = new CSkinStatic(this);
        s->setFont(font);
        s->setTextColour(Qt::white);
        s->setBackgroundColour(Qt::black);
        s->setTextFormat(Qt::AlignCenter);
        s->setText(text);
        return s;
    };
    title_ = label(TextOf(kTextCamera1, languageIndex_));
    keyHelp_ = label(TextOf(kTextFullScreenKeys, languageIndex_));
    view1_ = new CVstVideoView(QStringLiteral("Video window 1"), this);
    view2_ = new CVstVideoView(QStringLiteral("Video window 2"), this);
    view1_->hide();
    view2_->hide();
    LayOut(screen);
    engine_.SetParserOption(1);
    engine_.AttachWindows(view1_, view2_);
}

CFullScreenDlg::~CFullScreenDlg() {
    engine_.Stop();
    engine_.Close();
}

void CFullScreenDlg::LayOut(const QRect& screen) {
    setGeometry(screen);
    title_->setGeometry(0, 0, 100, 40);
    keyHelp_->setGeometry(100, 0, std::max(0, screen.width() - 200), 40);
    const QRect area(0, 40, screen.width(), std::max(0, screen.height() - 40));
    view1_->setGeometry(FitPicture(area, engine_.PictureSize(1)));
    view2_->setGeometry(FitPicture(area, engine_.PictureSize(2)));
}

void CFullScreenDlg::ShowFullScreen(const QRect& screen) {
    LayOut(screen);
    view1_->show();
    view2_->hide();
    title_->setText(TextOf(kTextCamera1, languageIndex_));
    show();
    raise();
    activateWindow();
    engine_.Reposition();
    update();
}

void CFullScreenDlg::HideAll() {
    hide();
    view1_->hide();
    view2_->hide();
    engine_.Reposition();
}

void CFullScreenDlg::ShowCamera(int camera) {
    const bool first = camera <= 1;
    // Another channel may have another shape.
    LayOut(geometry());
    view1_->setVisible(first);
    view2_->setVisible(!first);
    title_->setText(TextOf(CameraTextRow(first ? 1 : camera), languageIndex_));
    engine_.Reposition();
    update();
}

void CFullScreenDlg::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void CFullScreenDlg::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (onKey)
        onKey(ControllerKeyCode(event->key(), event->modifiers().testFlag(Qt::ShiftModifier)));
}

void CFullScreenDlg::mousePressEvent(QMouseEvent* event) {
    event->accept();  // clicks do nothing here
}

void CFullScreenDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace nv

#include "ui/recordings/load_rec_dlg.h"

#include <QApplication>
#include <QKeyEvent>

#include "base/ui_text.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

CLoadRecDlg::CLoadRecDlg(QWidget* mainWindow, std::function<int()> scan)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      scan_(std::move(scan)),
      mainWindow_(mainWindow) {
    setModal(true);
    languageIndex_ = OwnerLanguageIndex(mainWindow);
    background_ = LoadSkinImage(2008);
    setFixedSize(364, 150);

    icon_ = new CxSkinButton(this, kIconId);
    icon_->SetSkin(0, 0, 0, 2228);
    icon_->setDrawMode(CxSkinButton::kDrawCopy);
    icon_->setGeometry(12, 38, 56, 46);
    icon_->setEnabled(false);

    text_ = new CSkinStatic(this);
    text_->setGeometry(76, 55, 268, 40);
    text_->setTextColour(QColor(255, 204, 0));
    text_->setBackgroundColour(QColor(25, 25, 25));
    text_->setFont(OwnerFont(mainWindow, SharedFont::kBold));
    text_->setTextFormat(Qt::AlignLeft | Qt::AlignVCenter);
    text_->setText(TextOf(kTextRecFileLoading, languageIndex_));

    ok_ = new CxSkinButton(this, kOkId);
    ok_->SetSkin(2231, 2232, 2233, 2231);
    ok_->setDrawMode(CxSkinButton::kDrawCopy);
    ok_->setGeometry(152, 118, 60, 22);
    ok_->setFont(OwnerFont(mainWindow, SharedFont::kNormal));
    ok_->setTextColour(QColor(153, 153, 153));
    ok_->setActiveTextColour(QColor(236, 88, 0));
    ok_->setText(TextOf(kTextOk, languageIndex_));
    ok_->hide();
    connect(ok_, &QAbstractButton::clicked, this, [this] { done(kResultNone); });

    mover_ = new WindowMover(this);
    connect(text_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);

    timer_.setSingleShot(true);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &CLoadRecDlg::OnTimer);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    timer_.start();
}

void CLoadRecDlg::OnTimer() {
    const int found = scan_ ? scan_() : 0;
    QApplication::restoreOverrideCursor();
    if (found > 0) {
        done(kResultFound);
        return;
    }
    // Keys pressed while the scan held the user-interface thread are still queued: deliver them
    // now, while keys are disabled, so that none of them closes "No Record" before it is seen.
    SwallowQueuedInput();
    ok_->show();
    text_->setText(TextOf(kTextNoRecord, languageIndex_));
    icon_->SetSkin(0, 0, 0, 2229);
    icon_->setDrawMode(CxSkinButton::kDrawCopy);
    icon_->update();
    keysEnabled_ = true;
}

void CLoadRecDlg::SwallowQueuedInput() {
    // Fetch what the window system has already sent, then run every queued event through the
    // disabled key handler. New input waits for the next turn of the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CLoadRecDlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

void CLoadRecDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mainWindow_) {
        const QRect m = mainWindow_->frameGeometry();
        move(m.left() + (1024 - width()) / 2, m.top() + (600 - height()) / 2);
    }
}

void CLoadRecDlg::keyPressEvent(QKeyEvent* event) {
    // Keys do nothing while the scan runs; afterwards Enter closes like Esc.
    if (!keysEnabled_) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        done(kResultNone);
        return;
    }
    event->accept();
}

void CLoadRecDlg::reject() {
    if (keysEnabled_) done(kResultNone);
}

}  // namespace nv

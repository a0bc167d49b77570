/*
 * Shows a long job's progress in a frameless box while the job runs on a second thread.
 * RunWithProgress starts the worker and then runs an event loop on the user-interface thread, so
 * the box keeps painting and taking clicks. Reports reach the box as queued calls to SetProgress,
 * which stores the fraction for paintEvent; a cancel goes the other way, through an atomic flag
 * that each report returns to the job. The box goes away when the job returns, not when Cancel is
 * pressed.
 */
#include "skin/progress_dlg.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/layout_table.h"
#include "base/ui_text.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kBackground = 2008;
constexpr int kButtonFaces[3] = {2231, 2232, 2233};
const QColor kTitleColour(255, 204, 0);
const QColor kPanel(25, 25, 25);
const QColor kDetailColour(153, 153, 153);
const QColor kChannel(48, 48, 50);
const QColor kFill(236, 88, 0);

QRect Rect(int entry, int layout) {
    const LayoutRect r = LayoutTable(entry, layout);
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

CProgressDlg::CProgressDlg(QWidget* owner, const QString& title)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner) {
    setWindowTitle(title);
    KeepAboveOwner(this, owner);
    const int language = OwnerLanguageIndex(owner);
    const int layout = OwnerLayoutIndex(owner);
    background_ = LoadSkinImage(kBackground);
    const QRect box = Rect(38, layout);
    setFixedSize(box.size());
    const int w = box.width();
    title_ = new CSkinStatic(this);
    title_->setFont(OwnerFont(owner, SharedFont::kBold));
    title_->setTextColour(kTitleColour);
    title_->setBackgroundColour(kPanel);
    title_->setTextFormat(Qt::AlignCenter);
    title_->setText(title);
    title_->setGeometry(20, 28, w - 40, 22);
    bar_ = QRect(30, 62, w - 60, 10);
    detail_ = new CSkinStatic(this);
    detail_->setFont(OwnerFont(owner, SharedFont::kNormal));
    detail_->setTextColour(kDetailColour);
    detail_->setBackgroundColour(kPanel);
    detail_->setTextFormat(Qt::AlignCenter);
    detail_->setGeometry(20, 80, w - 40, 20);
    cancel_ = new CxSkinButton(this, 2);
    cancel_->SetSkin(kButtonFaces[0], kButtonFaces[1], kButtonFaces[2], kButtonFaces[0]);
    cancel_->setTextColour(QColor(153, 153, 153));
    cancel_->setActiveTextColour(QColor(236, 88, 0));
    cancel_->setText(QString::fromUtf8(UiText(kTextCancel, language).data()));
    const QRect slot = Rect(43, layout);
    // The slot's left is replaced to centre the button: in a box 400 wide, a slot 80 wide starts
    // at 160.
    cancel_->setGeometry(w / 2 - slot.width() / 2, slot.top(), slot.width(), slot.height());
    connect(cancel_, &QAbstractButton::clicked, this, &CProgressDlg::reject);
    mover_ = new WindowMover(this);
    connect(title_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
    if (owner) {
        const QWidget* o = owner->window();
        move(o->pos() + QPoint(o->width() / 2 - w / 2, o->height() / 2 - box.height() / 2));
    }
}

// Call on the user-interface thread, since it touches widgets. The fraction is stored as given;
// paintEvent limits it.
void CProgressDlg::SetProgress(double fraction, const QString& detail) {
    fraction_ = fraction;
    detail_->setText(detail);
    update(bar_.adjusted(-2, -2, 2, 2));
}

QString CProgressDlg::detail() const {
    return detail_->text();
}

void CProgressDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background_.isNull()) {
        p.drawImage(rect(), background_);
    } else {
        p.fillRect(rect(), kPanel);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kChannel);
    p.drawRoundedRect(bar_, 4, 4);
    // Below 0 only the empty channel shows, and above 1 the fill stops at its end. On a bar 300
    // wide, 0.25 fills 75 pixels.
    if (fraction_ >= 0) {
        QRectF fill = bar_;
        fill.setWidth(bar_.width() * std::min(1.0, fraction_));
        p.setBrush(kFill);
        p.drawRoundedRect(fill, 4, 4);
    }
}

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The exchange returns the old value, so only the first call disables the button and emits the
// signal. QDialog::reject is not called, as it would hide the box while the job still runs.
void CProgressDlg::reject() {
    // The box stays until the job has stopped; Cancel only asks it to.
    if (!cancelled_.exchange(true)) {
        cancel_->setEnabled(false);
        emit cancelRequested();
    }
}

void RunWithProgress(QWidget* owner, const QString& title,
                     const std::function<void(const ProgressReport& report)>& job) {
    CProgressDlg box(owner, title);
    box.setModal(true);
    box.show();
    QEventLoop loop;
    std::mutex mutex;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    std::thread worker([&] {
        const ProgressReport report = [&](double fraction, const QString& detail) {
            {
                // A few updates a second are all a person reads.
                std::lock_guard lock(mutex);
                const auto now = std::chrono::steady_clock::now();
                // With reports at 0, 40 and 120 ms the second is dropped and the third shown. A
                // fraction of 1 or more is exempt, so the finished state is not lost to the limit.
                if (now - last >= std::chrono::milliseconds(100) || fraction >= 1.0) {
                    last = now;
                    QMetaObject::invokeMethod(
                        &box, [&box, fraction, detail] { box.SetProgress(fraction, detail); },
                        Qt::QueuedConnection);
                }
            }
            return !box.cancelled();
        };
        job(report);
        // Queued because a direct quit would be lost if the job ended before loop.exec() began. It
        // also runs after the reports already queued.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker refers to box, loop, mutex and last, so it must end before they go out of scope.
    worker.join();
    box.hide();
}

}  // namespace nv

/*
 * Gives captionless windows their dragging, their place above an owner, their fonts and their
 * background. A left press reaches WindowMover, which hands the move to the desktop or, failing
 * that, follows the pointer itself until the release. Language, layout and fonts are read at each
 * call from dynamic properties of the owner's top-level window, so a later change there does not
 * reach a value already fetched.
 */
#include "skin/skin_window.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariant>
#include <QWindow>
#include <algorithm>

#include "base/ui_text.h"

namespace nv {

WindowMover::WindowMover(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void WindowMover::begin() {
    QWindow* handle = window_->windowHandle();
    // The handle is null until the native window exists; then, or when the platform refuses, the
    // manual move below takes over.
    if (handle && handle->startSystemMove()) return;
    manual_ = true;
    // A window at 100,50 grabbed at 130,60 keeps the offset 30,10, so a pointer at 200,90 later
    // puts it at 170,80.
    grabOffset_ = QCursor::pos() - window_->frameGeometry().topLeft();
    // The grab keeps moves and the release coming here when the pointer outruns the window; the
    // release case must undo it.
    window_->grabMouse();
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            begin();
            return true;
        }
        case QEvent::MouseMove:
            if (!manual_) return false;
            window_->move(QCursor::pos() - grabOffset_);
            return true;
        case QEvent::MouseButtonRelease:
            if (!manual_) return false;
            manual_ = false;
            window_->releaseMouse();
            return true;
        default:
            return false;
    }
}

QString TextOf(int row, int languageIndex) {
    const std::string_view t = UiText(row, languageIndex);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

int OwnerLanguageIndex(const QWidget* owner) {
    const QWidget* w = owner ? owner->window() : nullptr;
    const QVariant v = w ? w->property("languageIndex") : QVariant();
    return v.isValid() ? v.toInt() : 0;
}

int OwnerLayoutIndex(const QWidget* owner) {
    const QWidget* w = owner ? owner->window() : nullptr;
    const QVariant v = w ? w->property("layoutIndex") : QVariant();
    return v.isValid() ? v.toInt() : 0;
}

// A cell of 15 gives 13.43, rounded to 13, and one of 17 gives 15. The floor of 1 keeps the size
// valid for QFont.
int PixelSizeForCellHeight(int cellHeight) {
    // Arial's ascent plus descent is 1.117 em.
    return std::max(1, qRound(cellHeight / 1.117));
}

QFont MakeSharedFont(SharedFont which) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(PixelSizeForCellHeight(which == SharedFont::kLargeBold ? 17 : 15));
    f.setBold(which != SharedFont::kNormal);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont OwnerFont(const QWidget* owner, SharedFont which) {
    const QWidget* w = owner ? owner->window() : nullptr;
    const char* name = which == SharedFont::kNormal ? "normalFont"
                       : which == SharedFont::kBold ? "boldFont"
                                                    : "largeBoldFont";
    const QVariant v = w ? w->property(name) : QVariant();
    return v.isValid() ? v.value<QFont>() : MakeSharedFont(which);
}

namespace {

// Lives as long as the window it filters, being its child. The owner may die first: QPointer then
// reads as null and the Show is left alone.
class TransientKeeper : public QObject {
  public:
    TransientKeeper(QWidget* window, QWidget* owner) : QObject(window), owner_(owner) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show reaches the widget before its window is mapped: the hint is in place by then.
        if (event->type() == QEvent::Show && owner_) {
            QWindow* handle = static_cast<QWidget*>(watched)->windowHandle();
            QWindow* parent = owner_->window()->windowHandle();
            if (handle && parent && handle != parent) handle->setTransientParent(parent);
        }
        return false;
    }

  private:
    QPointer<QWidget> owner_;
};

}  // namespace

void KeepAboveOwner(QWidget* window, QWidget* owner) {
    if (window && owner) new TransientKeeper(window, owner);
}

void PaintSkinBackground(QWidget* widget, const QImage& background) {
    QPainter p(widget);
    if (background.isNull()) return;
    p.drawImage(QPoint(0, 0), background);
}

}  // namespace nv

#include "skin/msg_box_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include "base/layout_table.h"
#include "base/ui_text.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kBackground = 2008;
constexpr int kProgressBackground = 2276;
constexpr int kProgressHeightCut = 29;
constexpr int kButtonFaces[3] = {2231, 2232, 2233};
const QColor kMessageColour(255, 204, 0);
const QColor kMessageBackground(25, 25, 25);
const QColor kButtonText(153, 153, 153);
const QColor kButtonActive(236, 88, 0);

QString Text(int row, int language) {
    return QString::fromUtf8(UiText(row, language).data(), qsizetype(UiText(row, language).size()));
}

QRect Rect(int entry, int layout) {
    const LayoutRect r = LayoutTable(entry, layout);
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

CMsgBoxDlg::CMsgBoxDlg(QWidget* owner)
    // Not a child of the owner: disabling the owner must not disable the box.
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner) {
    setWindowTitle(QString::fromLatin1(kMsgBoxTitle));
    setModal(true);
    KeepAboveOwner(this, owner);
    icon_ = new CxSkinButton(this, kIconId);
    icon_->setEnabled(false);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    messageLine_ = new CSkinStatic(this);
    left_ = new CxSkinButton(this, kLeftId);
    middle_ = new CxSkinButton(this, kMiddleId);
    right_ = new CxSkinButton(this, kRightId);
    for (CxSkinButton* b : {left_, middle_, right_}) {
        b->SetSkin(kButtonFaces[0], kButtonFaces[1], kButtonFaces[2], kButtonFaces[0]);
        b->setTextColour(kButtonText);
        b->setActiveTextColour(kButtonActive);
        b->hide();
    }
    connect(left_, &QAbstractButton::clicked, this, [this] { done(1); });
    connect(middle_, &QAbstractButton::clicked, this, [this] { done(2); });
    connect(right_, &QAbstractButton::clicked, this, [this] { done(2); });
    mover_ = new WindowMover(this);
    connect(messageLine_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
}

CxSkinButton* CMsgBoxDlg::button(int id) const {
    switch (id) {
        case kLeftId:
            return left_;
        case kMiddleId:
            return middle_;
        case kRightId:
            return right_;
        case kIconId:
            return icon_;
        default:
            return nullptr;
    }
}

int CMsgBoxDlg::iconPicture() const {
    const int k = iconKind >= 0 ? iconKind : kind;
    if (k == kMsgYesNo) return 2230;
    if (k == kMsgWarning) return 2229;
    return 2227;
}

void CMsgBoxDlg::prepare() {
    languageIndex_ = OwnerLanguageIndex(owner_);
    layoutIndex_ = OwnerLayoutIndex(owner_);
    background_ = LoadSkinImage(progress ? kProgressBackground : kBackground);

    const QFont normal = OwnerFont(owner_, SharedFont::kNormal);
    messageLine_->setFont(OwnerFont(owner_, SharedFont::kBold));
    messageLine_->setTextColour(kMessageColour);
    messageLine_->setBackgroundColour(kMessageBackground);
    messageLine_->setTextFormat(Qt::AlignCenter);
    // A reason or a file name after the message may need a second line.
    messageLine_->setWordWrap(true);
    messageLine_->setText(message);

    // Size and place: the layout's box size (a progress box is shorter), centred on the owner
    // unless a place was given.
    const QRect box = Rect(38, layoutIndex_);
    const int w = box.width();
    const int h = box.height() - (progress ? kProgressHeightCut : 0);
    setFixedSize(w, h);
    if (position) {
        move(*position);
    } else if (owner_) {
        const QWidget* o = owner_->window();
        const QRect ownerSize = Rect(0, layoutIndex_);
        move(o->pos() + QPoint(ownerSize.width() / 2 - w / 2, ownerSize.height() / 2 - h / 2));
    }

    // Icon at its layout place.
    const QRect iconRect = Rect(39, layoutIndex_);
    icon_->SetSkin(0, 0, 0, iconPicture());
    icon_->setGeometry(iconRect);

    // Message line: 20 pixels right of the icon, centred on it.
    const int x = iconRect.right() + 1 + 20;
    messageLine_->setGeometry(x, iconRect.top(), w - (iconRect.right() + 1) - 40,
                              iconRect.height());
    messageLine_->setVisible(!message.isEmpty());

    // Buttons in three equal slots centred at the bottom.
    const QRect slot = Rect(43, layoutIndex_);
    const int bw = slot.width(), bh = slot.height(), by = slot.top();
    left_->setGeometry(w / 2 - bw * 3 / 2, by, bw, bh);
    middle_->setGeometry(w / 2 - bw / 2, by, bw, bh);
    right_->setGeometry(w / 2 + bw / 2, by, bw, bh);
    const bool question = kind == kMsgOkCancel || kind == kMsgYesNo;
    left_->setText(!leftCaption.isEmpty() ? leftCaption
                   : kind == kMsgOkCancel ? Text(kTextOk, languageIndex_)
                                          : Text(kTextYes, languageIndex_));
    right_->setText(!rightCaption.isEmpty() ? rightCaption
                    : kind == kMsgOkCancel  ? Text(kTextCancel, languageIndex_)
                                            : Text(kTextNo, languageIndex_));
    middle_->setText(Text(kTextOk, languageIndex_));
    left_->setVisible(!progress && (!leftCaption.isEmpty() || question));
    right_->setVisible(!progress && (!rightCaption.isEmpty() || question));
    middle_->setVisible(!progress && (kind == kMsgWarning || kind == kMsgInformation));
    for (CxSkinButton* b : {left_, middle_, right_}) b->setFont(normal);
}

int CMsgBoxDlg::exec() {
    if (kind == kMsgNone) {
        setResult(2);
        return 2;
    }
    prepare();
    return QDialog::exec();
}

void CMsgBoxDlg::showEvent(QShowEvent* event) {
    if (owner_) {
        owner_->window()->setEnabled(false);
    }
    QDialog::showEvent(event);
}

void CMsgBoxDlg::done(int result) {
    if (owner_) owner_->window()->setEnabled(reEnableOwner);
    QDialog::done(result);
}

void CMsgBoxDlg::reject() {
    done(2);
}

void CMsgBoxDlg::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (progress) return;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (kind == kMsgWarning) done(1);
            return;
        case Qt::Key_Escape:
            done(2);
            return;
        default:
            return;
    }
}

void CMsgBoxDlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

int ShowMessageBox(QWidget* owner, int kind, const QString& text, bool progress,
                   bool reEnableOwner) {
    CMsgBoxDlg box(owner);
    box.kind = kind;
    box.message = text;
    box.progress = progress;
    box.reEnableOwner = reEnableOwner;
    return box.exec();
}

int AskWithCaptions(QWidget* owner, const QString& text, const QString& leftCaption,
                    const QString& rightCaption) {
    CMsgBoxDlg box(owner);
    box.kind = kMsgYesNo;
    box.iconKind = kMsgInformation;
    box.message = text;
    box.leftCaption = leftCaption;
    box.rightCaption = rightCaption;
    return box.exec();
}

int AskAt(QWidget* owner, const QString& text, int top, int left) {
    CMsgBoxDlg box(owner);
    box.kind = kMsgYesNo;
    box.message = text;
    box.position = QPoint(left, top);
    return box.exec();
}

void CloseMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle() != QLatin1String(kMsgBoxTitle)) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(2);  // hides it and ends its run
        } else {
            w->hide();
            w->close();
        }
    }
}

}  // namespace nv

#include "ui/annotations/memo_dlg.h"

#include <QApplication>
#include <QKeyEvent>

#include "annotations/memo_length.h"
#include "base/ui_text.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_image.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kBackground = 2009;

// The full-field warning's text, by language column.
QString FullFieldText(int language) {
    return language == 0 ? QString::fromUtf8("줄 까지만 입력이 가능합니다.")
                         : QStringLiteral(" lines limited.");
}

}  // namespace

QString CMemoDlg::Text(int row) const {
    return TextOf(row, languageIndex_);
}

CMemoDlg::CMemoDlg(QWidget* mainWindow, const QString& initialText,
                   std::function<int(const std::string&)> save)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      mainWindow_(mainWindow),
      save_(std::move(save)) {
    setModal(true);
    languageIndex_ = OwnerLanguageIndex(mainWindow);
    background_ = LoadSkinImage(kBackground);
    setFixedSize(340, 340);
    const QFont normal = OwnerFont(mainWindow, SharedFont::kNormal);

    title_ = new CSkinStatic(this);
    title_->setGeometry(28, 4, 310, 20);
    title_->setFont(normal);
    title_->setTextColour(QColor(153, 153, 153));
    title_->setBackgroundColour(QColor(47, 47, 47));
    title_->setTextFormat(Qt::AlignLeft | Qt::AlignVCenter);

    edit_ = new CSkinEdit(this, kEditId);
    edit_->SetEditStyle(CSkinEdit::kEditMultiLine | CSkinEdit::kEditWantReturn);
    edit_->SetEditFont(20, false);
    edit_->SetEditColours(QColor(255, 255, 255), QColor(25, 25, 25));
    edit_->setGeometry(12, 30, 316, 270);
    edit_->setText(initialText);

    auto button = [this, &normal](int id, int x, int row) {
        auto* b = new CxSkinButton(this, id);
        b->SetSkin(2231, 2232, 2233, 2231);
        b->setDrawMode(CxSkinButton::kDrawCopy);
        b->setGeometry(x, 309, 60, 22);
        b->setFont(normal);
        b->setTextColour(QColor(153, 153, 153));
        b->setActiveTextColour(QColor(236, 88, 0));
        b->setText(Text(row));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    ok_ = button(kOkId, 110, kTextOk);
    cancel_ = button(kCancelId, 200, kTextCancel);
    connect(ok_, &QAbstractButton::clicked, this, &CMemoDlg::Ok);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        closing_ = true;
        done(QDialog::Rejected);
    });
    connect(edit_, &CSkinEdit::fieldTextChanged, this, &CMemoDlg::TextChanged);
    connect(edit_, &CSkinEdit::fieldLimitReached, this, &CMemoDlg::EditFull);

    mover_ = new WindowMover(this);
    connect(title_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
    count_ = MemoLength(initialText.toStdString());
    UpdateTitle();
}

void CMemoDlg::UpdateTitle() {
    title_->setText(
        QStringLiteral("%1  (%2 / %3)").arg(Text(kTextMemo)).arg(count_).arg(kMemoLimit));
}

void CMemoDlg::Warn(int number, const QString& text) {
    ShowWarning(QString::number(number) + text);
}

void CMemoDlg::ShowWarning(const QString& message) {
    ++warnings_;
    setEnabled(false);
    if (warn) {
        warn(message);
    } else {
        ShowMessageBox(mainWindow_ ? mainWindow_ : this, kMsgWarning, message, false, false);
    }
    setEnabled(true);
    edit_->field()->setFocus();
}

void CMemoDlg::TextChanged() {
    count_ = MemoLength(edit_->text().toStdString());
    UpdateTitle();
    if (count_ <= kMemoLimit) warned_ = false;
    if (!warningOpen_ && !warned_ && count_ > kMemoLimit) {
        warningOpen_ = true;
        warned_ = true;
        Warn(kMemoLimit, Text(kTextCharacterLimited));
        warningOpen_ = false;
    }
}

void CMemoDlg::EditFull() {
    if (warningOpen_ || count_ > kMemoLimit) return;
    warningOpen_ = true;
    Warn(kFullFieldNumber, FullFieldText(languageIndex_));
    warningOpen_ = false;
}

void CMemoDlg::Ok() {
    if (count_ >= kMemoLimit + 1) {
        Warn(kMemoLimit, Text(kTextCharacterLimited));
        return;
    }
    if (save_) {
        // The store may wait for the database's busy timeout: show it as busy, and end the busy
        // cursor before any box.
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const int saved = save_(edit_->text().toStdString());
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        if (saved != 1) {
            // Nothing was stored: the window stays open with the text, and says why (-1: the
            // card may not be written, and the viewer has said so already).
            if (saved == 0) ShowWarning(Text(kTextMemoNotSaved));
            return;
        }
    }
    closing_ = true;
    done(QDialog::Accepted);
}

void CMemoDlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

void CMemoDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mainWindow_) {
        const QRect m = mainWindow_->frameGeometry();
        move(m.left() + (1024 - width()) / 2, m.top() + (600 - height()) / 2);
    }
    edit_->field()->setFocus();
}

void CMemoDlg::keyPressEvent(QKeyEvent* event) {
    // Escape never closes the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMemoDlg::reject() {
    if (closing_) QDialog::reject();
}

}  // namespace nv

/*
 * Wraps a Qt text field in a bordered widget and can refuse typing that would overflow it.
 * makeField builds either a QTextEdit or a QLineEdit as field_, so exactly one of textEdit_ and
 * lineEdit_ is set afterwards, and other methods branch on which. Font, colours, border and limit
 * are kept in this widget and applied again to a new field. Edits reach onTextEdited, which either
 * records the text as accepted or puts the last accepted text back; focus and key events pass
 * through eventFilter first.
 */
#include "skin/skin_edit.h"

#include "skin/skin_scroll_bar.h"
#include "skin/skin_window.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>
#include <algorithm>

namespace nv {

CSkinEdit::CSkinEdit(QWidget* parent, int controlId, int alignment)
    : QWidget(parent), controlId_(controlId) {
    // This promises Qt that paintEvent covers every pixel, which its fillRect of the whole widget
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    fieldFont_ = QFont(QStringLiteral("Arial"));
    fieldFont_.setPixelSize(PixelSizeForCellHeight(12));
    fieldFont_.setWeight(QFont::Thin);
    unsigned style = kEditMultiLine | kEditWantReturn;
    if (alignment == 1) style |= kEditCentre;
    if (alignment == 2) style |= kEditRight;
    makeField(style);
}

// The old field is deleted and its text is not carried over; a caller who wants to keep it must
// read it before and set it after.
void CSkinEdit::makeField(unsigned style) {
    style_ = style;
    if (field_) {
        field_->removeEventFilter(this);
        delete field_;
    }
    textEdit_ = nullptr;
    lineEdit_ = nullptr;
    Qt::Alignment align = Qt::AlignLeft;
    if (style & kEditCentre) align = Qt::AlignHCenter;
    if (style & kEditRight) align = Qt::AlignRight;
    if (style & kEditMultiLine) {
        textEdit_ = new QTextEdit(this);
        textEdit_->setAcceptRichText(false);
        textEdit_->setReadOnly(style & kEditReadOnly);
        textEdit_->setFrameShape(QFrame::NoFrame);
        textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        textEdit_->setVerticalScrollBarPolicy((style & kEditAutoVScroll) ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
        textEdit_->setTabChangesFocus(true);
        if (style & kEditAutoVScroll) AttachSkinScroll(textEdit_);
        textEdit_->document()->setDocumentMargin(1);
        QTextOption option = textEdit_->document()->defaultTextOption();
        option.setAlignment(align);
        textEdit_->document()->setDefaultTextOption(option);
        // The document sends contentsChange before the text edit sends textChanged, so
        // onTextEdited knows where the edit began and how much it removed.
        connect(textEdit_->document(), &QTextDocument::contentsChange, this,
                [this](int position, int removed, int) {
                    changePosition_ = position;
                    changeRemoved_ = removed;
                });
        connect(textEdit_, &QTextEdit::textChanged, this, &CSkinEdit::onTextEdited);
        field_ = textEdit_;
    } else {
        lineEdit_ = new QLineEdit(this);
        lineEdit_->setFrame(false);
        lineEdit_->setReadOnly(style & kEditReadOnly);
        lineEdit_->setAlignment(align | Qt::AlignVCenter);
        if (textLimit_ > 0) lineEdit_->setMaxLength(textLimit_);
        connect(lineEdit_, &QLineEdit::textChanged, this, &CSkinEdit::onTextEdited);
        field_ = lineEdit_;
    }
    // The new field is empty, and the record of accepted text must match it before the first edit
    // is compared.
    acceptedText_.clear();
    acceptedHeight_ = 0;
    field_->setObjectName(QStringLiteral("field%1").arg(kInnerFieldId));
    field_->installEventFilter(this);
    applyLook();
    layoutField();
    field_->show();
}

void CSkinEdit::SetEditStyle(unsigned style) {
    makeField(style);
}

void CSkinEdit::SetEditFont(int pixelHeight, bool bold) {
    fieldFont_ = QFont(QStringLiteral("Arial"));
    fieldFont_.setPixelSize(PixelSizeForCellHeight(pixelHeight));
    fieldFont_.setWeight(bold ? QFont::Bold : QFont::Thin);
    applyLook();
}

void CSkinEdit::SetEditColours(const QColor& text, const QColor& background) {
    textColour_ = text;
    backgroundColour_ = background;
    applyLook();
    update();
}

void CSkinEdit::setBorder(int width, const QColor& light, const QColor& dark) {
    borderWidth_ = std::max(0, width);
    lightBorder_ = light;
    darkBorder_ = dark;
    layoutField();
    update();
}

void CSkinEdit::setTextLimit(int characters) {
    textLimit_ = std::max(0, characters);
    // 32767 is QLineEdit's own default, restored when the limit is lifted. A multi-line field
    // needs nothing here: refusesGrowth reads textLimit_ at each edit.
    if (lineEdit_) lineEdit_->setMaxLength(textLimit_ > 0 ? textLimit_ : 32767);
}

void CSkinEdit::applyLook() {
    if (!field_) return;
    field_->setFont(fieldFont_);
    QPalette pal = field_->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, backgroundColour_);
        pal.setColor(g, QPalette::Window, backgroundColour_);
        pal.setColor(g, QPalette::Text, textColour_);
        pal.setColor(g, QPalette::WindowText, textColour_);
    }
    field_->setPalette(pal);
    field_->setAutoFillBackground(true);
    if (textEdit_) textEdit_->viewport()->setPalette(pal);
}

void CSkinEdit::layoutField() {
    // At 9 pixels or less the field keeps its last geometry. Otherwise it sits inside the border
    // with 2 more pixels above: 200 by 30 with border 1 gives 198 by 26 at (1, 3).
    if (!field_ || width() <= 9 || height() <= 9) return;
    const int b = borderWidth_;
    field_->setGeometry(b, b + 2, width() - 2 * b, height() - 2 * b - 2);
}

void CSkinEdit::setText(const QString& text) {
    // The flag lets text from the program past refusesGrowth, even when it is too long or too tall
    // for the multi-line field. It still becomes the accepted text and is announced.
    settingText_ = true;
    if (textEdit_) textEdit_->setPlainText(text);
    if (lineEdit_) lineEdit_->setText(text);
    settingText_ = false;
}

QString CSkinEdit::text() const {
    if (textEdit_) return textEdit_->toPlainText();
    if (lineEdit_) return lineEdit_->text();
    return {};
}

int CSkinEdit::contentHeight() const {
    return textEdit_ ? qCeil(textEdit_->document()->size().height()) : 0;
}

// For the multi-line field only, as textEdit_ is used unchecked. Both tests refuse growth, not
// size, so text already over the limit can be cut back: with a limit of 10 and 15 characters set
// by setText, going to 14 passes this test and 16 is refused.
bool CSkinEdit::refusesGrowth(const QString& text) const {
    if (textLimit_ > 0 && text.size() > textLimit_ && text.size() > acceptedText_.size()) {
        return true;
    }
    if (style_ & (kEditAutoVScroll | kEditReadOnly)) return false;
    const int height = contentHeight();
    return height > textEdit_->viewport()->height() && height > acceptedHeight_;
}

void CSkinEdit::onTextEdited() {
    if (textEdit_ && !settingText_) {
        const QString text = textEdit_->toPlainText();
        if (refusesGrowth(text)) {
            // Put the change back: the text, and the cursor (or selection) it was made at.
            const int position = changePosition_;
            // Copied before setPlainText, which makes the document send contentsChange again and
            // overwrite both members; the blocker silences the text edit, not its document.
            const int removed = changeRemoved_;
            {
                QSignalBlocker block(textEdit_);
                textEdit_->setPlainText(acceptedText_);
                QTextCursor c = textEdit_->textCursor();
                const int size = int(acceptedText_.size());
                c.setPosition(std::clamp(position, 0, size));
                // Selects again what the edit removed: if it replaced the text between positions 2
                // and 4, the anchor returns to 2 and the cursor to 4. Plain typing removed
                // nothing, so the cursor just goes back.
                c.setPosition(std::clamp(position + removed, 0, size), QTextCursor::KeepAnchor);
                textEdit_->setTextCursor(c);
            }
            emit fieldLimitReached(controlId_);
            return;
        }
    }
    acceptedText_ = text();
    acceptedHeight_ = contentHeight();
    emit fieldTextChanged(controlId_);
}

void CSkinEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), backgroundColour_);
    for (int i = 0; i < borderWidth_; ++i) {
        const QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
        p.setPen(lightBorder_);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(darkBorder_);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

void CSkinEdit::resizeEvent(QResizeEvent* event) {
    layoutField();
    QWidget::resizeEvent(event);
}

bool CSkinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::FocusIn) emit fieldFocusGained(controlId_);
        if (event->type() == QEvent::FocusOut) emit fieldFocusLost(controlId_);
        if (event->type() == QEvent::KeyPress && lineEdit_ && textLimit_ > 0) {
            // A full single-line field refuses the character; say so, as the multi-line one does.
            auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            // A selection would be replaced by the typed character, so the field is not full then.
            // Keys such as Backspace give no printable text and are skipped.
            if (!typed.isEmpty() && typed.at(0).isPrint() && !lineEdit_->hasSelectedText() &&
                lineEdit_->text().size() >= textLimit_) {
                emit fieldLimitReached(controlId_);
            }
        }
        if (event->type() == QEvent::KeyPress && textEdit_ && !(style_ & kEditWantReturn)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Without the Enter style, Enter belongs to the window, not the text.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Returning true keeps the key from the field, and ignoring the event lets Qt
                // offer it to the parent widget.
                event->ignore();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nv

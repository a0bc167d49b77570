#include "ui/export/form_window.h"

#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>

#include "base/ui_text.h"
#include "evidence/card_volume.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_image.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

const QColor kTitleText(153, 153, 153);
const QColor kTitleBack(47, 47, 47);
const QColor kLabelText(204, 204, 204);
const QColor kBody(25, 25, 25);
const QColor kGrey(153, 153, 153);
const QColor kOrange(236, 88, 0);
const QColor kAmber(254, 198, 3);
const QColor kWhite(255, 255, 255);
const QColor kFieldText(160, 160, 160);
constexpr Qt::Alignment kLeftCentre = Qt::AlignLeft | Qt::AlignVCenter;

// Faces: options (the chosen look, normal, pressed, hover), check boxes ticked and not
// (normal, pressed, hover), the text buttons, the folder button.
constexpr int kOptionFaces[4] = {2510, 2511, 2512, 2513};
constexpr int kTickedFaces[3] = {2514, 2515, 2516};
constexpr int kUntickedFaces[3] = {2517, 2518, 2519};
constexpr int kTextButtonFaces[3] = {2231, 2232, 2233};
constexpr int kFolderFaces[3] = {2264, 2265, 2266};
constexpr int kRowHeight = 20;
constexpr int kTextButtonWidth = 60;
constexpr int kTextButtonHeight = 22;

}  // namespace

CFormWindow::CFormWindow(QWidget* owner, int background, const QString& title,
                         const QString& okText)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner) {
    setWindowTitle(title);
    setModal(true);
    KeepAboveOwner(this, owner);
    EnsureSkinResources();
    languageIndex_ = OwnerLanguageIndex(owner);
    normalFont_ = OwnerFont(owner, SharedFont::kNormal);
    setProperty("languageIndex", languageIndex_);
    setProperty("layoutIndex", OwnerLayoutIndex(owner));
    setProperty("normalFont", normalFont_);
    background_ = LoadSkinImage(background);
    setFixedSize(background_.isNull() ? QSize(520, 300) : background_.size());
    mover_ = new WindowMover(this);

    title_ = new CSkinStatic(this);
    title_->setGeometry(22, 3, width() - 30, 20);
    title_->setFont(normalFont_);
    title_->setTextColour(kTitleText);
    title_->setBackgroundColour(kTitleBack);
    title_->setTextFormat(kLeftCentre);
    title_->setText(title);
    connect(title_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);

    const int by = height() - kTextButtonHeight - 14;
    const struct {
        int id;
        int x;
        QString text;
    } texts[] = {{kIdOk, width() / 2 - kTextButtonWidth - 3, okText},
                 {kIdCancel, width() / 2 + 3, Text(kTextCancel)}};
    for (const auto& t : texts) {
        auto* b = new CxSkinButton(this, t.id);
        b->SetSkin(kTextButtonFaces[0], kTextButtonFaces[1], kTextButtonFaces[2],
                   kTextButtonFaces[0]);
        b->setGeometry(t.x, by, kTextButtonWidth, kTextButtonHeight);
        b->setFont(normalFont_);
        b->setTextColour(kGrey);
        b->setActiveTextColour(kOrange);
        b->setText(t.text);
        buttons_[t.id] = b;
    }
    connect(button(kIdOk), &QAbstractButton::clicked, this, [this] {
        if (Accept()) accept();
    });
    connect(button(kIdCancel), &QAbstractButton::clicked, this, &QDialog::reject);
}

CFormWindow::~CFormWindow() = default;

QString CFormWindow::Text(int row) const {
    return TextOf(row, languageIndex_);
}

CxSkinButton* CFormWindow::button(int id) const {
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

CSkinStatic* CFormWindow::AddLabel(int y, const QString& text) {
    return AddValue(y, kLeft, kFieldsLeft - kLeft - 4, text);
}

CSkinStatic* CFormWindow::AddValue(int y, int x, int width, const QString& text) {
    auto* s = new CSkinStatic(this);
    s->setGeometry(x, y, width, kRowHeight);
    s->setFont(normalFont_);
    s->setTextColour(kLabelText);
    s->setBackgroundColour(kBody);
    s->setTextFormat(kLeftCentre);
    s->setText(text);
    connect(s, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
    return s;
}

CxSkinButton* CFormWindow::AddChoice(int id, int x, int y, const QString& text) {
    auto* b = new CxSkinButton(this, id);
    b->setGeometry(x, y, 130, kRowHeight);
    b->setFont(normalFont_);
    b->setTextColour(kGrey);
    b->setActiveTextColour(kWhite);
    b->setTextFormat(kLeftCentre);
    b->setText(QStringLiteral("\u3000 ") + text);
    buttons_[id] = b;
    return b;
}

CxSkinButton* CFormWindow::AddOption(int id, int x, int y, const QString& text) {
    CxSkinButton* b = AddChoice(id, x, y, text);
    b->SetSkin(kOptionFaces[1], kOptionFaces[2], kOptionFaces[3], kOptionFaces[0]);
    return b;
}

void CFormWindow::ChooseOption(const std::vector<int>& group, int id) {
    for (int g : group) {
        CxSkinButton* b = button(g);
        if (!b) continue;
        // The chosen one shows the selected face, which is its disabled one.
        b->setEnabled(g != id);
        b->setTextColour(g == id ? kAmber : kGrey);
        b->update();
    }
}

CxSkinButton* CFormWindow::AddCheck(int id, int x, int y, const QString& text, bool on) {
    CxSkinButton* b = AddChoice(id, x, y, text);
    b->setCheckable(true);
    b->setChecked(on);
    ShowCheck(b);
    connect(b, &QAbstractButton::toggled, this, [this, b] { ShowCheck(b); });
    return b;
}

void CFormWindow::ShowCheck(CxSkinButton* b) {
    const int* faces = b->isChecked() ? kTickedFaces : kUntickedFaces;
    b->SetSkin(faces[0], faces[1], faces[2], faces[0]);
    b->setTextColour(b->isChecked() ? kLabelText : kGrey);
    b->update();
}

bool CFormWindow::Checked(int id) const {
    const CxSkinButton* b = button(id);
    return b && b->isChecked();
}

void CFormWindow::AddFolderRow(int y, const QString& label) {
    AddLabel(y, label);
    folderField_ = new CSkinEdit(this, 0);
    folderField_->SetEditStyle(CSkinEdit::kEditReadOnly | CSkinEdit::kEditAutoHScroll);
    folderField_->SetEditFont(15, false);
    folderField_->SetEditColours(kFieldText, kBody);
    folderField_->setGeometry(kFieldsLeft, y, width() - kFieldsLeft - 56, kRowHeight);
    auto* b = new CxSkinButton(this, kIdFolder);
    b->SetSkin(kFolderFaces[0], kFolderFaces[1], kFolderFaces[2], kFolderFaces[0]);
    b->setGeometry(width() - 48, y - 3, 32, 25);
    b->setToolTip(Text(kTextSaveIn));
    connect(b, &QAbstractButton::clicked, this, &CFormWindow::ChooseFolder);
    buttons_[kIdFolder] = b;
}

bool CFormWindow::FolderAllowed(const std::string& cardRoot) {
    const std::string out = folder().toStdString();
    if (!out.empty() && QDir(folder()).exists() &&
        (cardRoot.empty() || DestinationRefusal(cardRoot, out).empty())) {
        return true;
    }
    ShowMessageBox(this, kMsgWarning, Text(kTextNotOnCard));
    return false;
}

QString CFormWindow::folder() const {
    return folderField_ ? folderField_->text() : QString();
}

void CFormWindow::setFolder(const QString& folder) {
    if (folderField_) folderField_->setText(folder);
}

void CFormWindow::ChooseFolder() {
    const QString title = Text(kTextSaveIn);
    const QString chosen = picker_ ? picker_(this, title, folder())
                                   : QFileDialog::getExistingDirectory(this, title, folder(),
                                                                       QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty()) setFolder(chosen);
}

bool CFormWindow::run() {
    if (owner_) {
        const QWidget* o = owner_->window();
        move(o->pos() + QPoint(o->width() / 2 - width() / 2, o->height() / 2 - height() / 2));
        ownerWasEnabled_ = owner_->window()->isEnabled();
        owner_->window()->setEnabled(false);
    }
    const int result = exec();
    if (owner_) owner_->window()->setEnabled(ownerWasEnabled_);
    return result == QDialog::Accepted;
}

void CFormWindow::paintEvent(QPaintEvent*) {
    if (background_.isNull()) {
        QPainter(this).fillRect(rect(), kBody);
    } else {
        PaintSkinBackground(this, background_);
    }
}

void CFormWindow::keyPressEvent(QKeyEvent* event) {
    // Enter is Ok, as on the window's Ok button; Esc cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (Accept()) accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace nv

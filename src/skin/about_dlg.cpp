#include "skin/about_dlg.h"

#include <QDesktopServices>
#include <QPainter>
#include <QWindow>

#include "base/layout_table.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kBackground = 2274;
constexpr int kLinkFace = 2275;
const QColor kLineColour(255, 204, 0);
const QColor kLineBackground(25, 25, 25);
const QColor kLinkColour(60, 90, 190);

QRect Rect(int entry, int layout) {
    const LayoutRect r = LayoutTable(entry, layout);
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

QUrl CAboutDlg::AddressUrl(const QString& webAddress) {
    const QString trimmed = webAddress.trimmed();
    if (trimmed.isEmpty()) return {};
    QUrl url(trimmed, QUrl::StrictMode);
    if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    // Only web pages are opened from here; anything else is not followed.
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return {};
    return url;
}

CAboutDlg::CAboutDlg(QWidget* owner, const QString& titleLine, const QString& versionLine,
                     const QString& webAddress)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner), address_(webAddress) {
    setWindowTitle(QStringLiteral("NuvoViewer"));
    setModal(true);
    KeepAboveOwner(this, owner);
    const int layout = OwnerLayoutIndex(owner);
    background_ = LoadSkinImage(kBackground);
    const QRect box = Rect(65, layout);
    setFixedSize(box.width(), box.height());

    // Title and version beside the icon column.
    const QRect icon = Rect(39, layout);
    const int x = icon.right() + 1 + 20;
    const int w = box.width() - (icon.right() + 1) - 40;
    const QRect titleRow = Rect(40, layout);
    const QRect versionRow = Rect(41, layout);
    title_ = new CSkinStatic(this);
    version_ = new CSkinStatic(this);
    title_->setGeometry(x, titleRow.top(), w, 20);
    version_->setGeometry(x, versionRow.top(), w, 17);
    for (CSkinStatic* line : {title_, version_}) {
        line->setFont(OwnerFont(owner, SharedFont::kBold));
        line->setTextColour(kLineColour);
        line->setBackgroundColour(kLineBackground);
        line->setTextFormat(Qt::AlignCenter);
    }
    title_->setText(titleLine);
    version_->setText(versionLine);

    close_ = new CxSkinButton(this, kCloseId);
    close_->SetSkin(2036, 2037, 2038, 2036);
    close_->setGeometry(box.width() - 6 - 24, 6, 24, 16);
    connect(close_, &QAbstractButton::clicked, this, [this] { done(2); });

    link_ = new CxSkinButton(this, kLinkId);
    link_->SetSkin(kLinkFace, kLinkFace, kLinkFace, kLinkFace);
    link_->setGeometry(88, 88, 250, 20);
    link_->setText(address_);
    link_->setFont(OwnerFont(owner, SharedFont::kNormal));
    link_->setTextColour(kLinkColour);
    link_->setActiveTextColour(kLinkColour);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setVisible(!address_.trimmed().isEmpty());
    opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    connect(link_, &QAbstractButton::clicked, this, [this] {
        const QUrl url = AddressUrl(address_);
        if (url.isValid() && opener_) opener_(url);
    });

    mover_ = new WindowMover(this);
    for (CSkinStatic* line : {title_, version_}) {
        connect(line, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
    }

    // Centred on the main window, with the layout's sizes.
    if (owner_) {
        const QRect ownerSize = Rect(0, layout);
        move(owner_->window()->pos() + QPoint(ownerSize.width() / 2 - box.width() / 2,
                                              ownerSize.height() / 2 - box.height() / 2));
    }
}

void CAboutDlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

}  // namespace nv

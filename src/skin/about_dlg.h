#pragma once
// CAboutDlg: the about window: product title, version and the maker's web address.

#include <QDialog>
#include <QImage>
#include <QUrl>
#include <functional>

namespace nv {

class CxSkinButton;
class CSkinStatic;
class WindowMover;

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLinkId = 1043;
    static constexpr int kCloseId = 1065;

    CAboutDlg(QWidget* owner, const QString& titleLine, const QString& versionLine,
              const QString& webAddress);

    // How the web address is opened; the desktop's browser unless replaced (tests).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

    CxSkinButton* linkButton() const { return link_; }
    CxSkinButton* closeButton() const { return close_; }
    CSkinStatic* titleLine() const { return title_; }
    CSkinStatic* versionLine() const { return version_; }

    // The web address as a link: a bare host name gets "https://".
    static QUrl AddressUrl(const QString& webAddress);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* owner_;
    QImage background_;
    CSkinStatic* title_;
    CSkinStatic* version_;
    CxSkinButton* link_;
    CxSkinButton* close_;
    WindowMover* mover_;
    QString address_;
    std::function<bool(const QUrl&)> opener_;
};

}  // namespace nv

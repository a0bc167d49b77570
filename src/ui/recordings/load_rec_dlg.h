#pragma once
// CLoadRecDlg: the small modal window shown while a recordings folder is scanned. It says
// "Rec File Loading..." during the scan, closes by itself when recordings were found, and
// otherwise says "No Record" until the user closes it.

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>

namespace nv {

class CxSkinButton;
class CSkinStatic;
class WindowMover;

class CLoadRecDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kIconId = 1043;
    static constexpr int kOkId = 1046;
    static constexpr int kResultFound = 1;
    static constexpr int kResultNone = 2;

    // scan: runs the catalogue scan and fills the list; returns the number of recordings.
    CLoadRecDlg(QWidget* mainWindow, std::function<int()> scan);

    CxSkinButton* okButton() const { return ok_; }
    CxSkinButton* iconButton() const { return icon_; }
    CSkinStatic* textLine() const { return text_; }
    bool keysEnabled() const { return keysEnabled_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void OnTimer();
    void SwallowQueuedInput();

    std::function<int()> scan_;
    QWidget* mainWindow_;
    QImage background_;
    CxSkinButton* icon_;
    CSkinStatic* text_;
    CxSkinButton* ok_;
    WindowMover* mover_;
    QTimer timer_;
    bool keysEnabled_ = false;
    int languageIndex_ = 0;
};

}  // namespace nv

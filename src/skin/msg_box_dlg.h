#pragma once
// CMsgBoxDlg: the program's message box (warnings, questions, information and a progress notice
// without buttons), always owned by the main window.

#include <QDialog>
#include <QImage>
#include <optional>

namespace nv {

class CxSkinButton;
class CSkinStatic;
class WindowMover;

// Kinds, as the platform's style numbers.
inline constexpr int kMsgNone = -2;
inline constexpr int kMsgOkCancel = 1;
inline constexpr int kMsgYesNo = 4;
inline constexpr int kMsgWarning = 48;
inline constexpr int kMsgInformation = 64;

inline constexpr const char* kMsgBoxTitle = "NuvoViewer MSG BOX";

class CMsgBoxDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kIconId = 1043;
    static constexpr int kLeftId = 1047;
    static constexpr int kMiddleId = 1050;
    static constexpr int kRightId = 1048;

    explicit CMsgBoxDlg(QWidget* owner);

    int kind = kMsgNone;
    int iconKind = -1;  // when 0 or above, chooses the icon instead of the kind
    QString message;
    QString leftCaption;
    QString rightCaption;
    bool progress = false;
    bool reEnableOwner = true;
    std::optional<QPoint> position;  // explicit top-left; none: centred on the owner

    // Runs the box modally: 1 for the left button (or Enter in a warning), 2 otherwise.
    int exec() override;
    // Builds and places everything without running (exec does it; screenshots use it).
    void prepare();

    // Picture number of the icon for the current kinds.
    int iconPicture() const;
    CxSkinButton* button(int id) const;
    CSkinStatic* messageLine() const { return messageLine_; }

  public slots:
    void done(int result) override;
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* owner_;
    QImage background_;
    CxSkinButton* icon_;
    CSkinStatic* messageLine_;
    CxSkinButton* left_;
    CxSkinButton* middle_;
    CxSkinButton* right_;
    WindowMover* mover_;
    int languageIndex_ = 0;
    int layoutIndex_ = 0;
};

// Entry points: each builds a box owned by `owner`, runs it and returns its result.
int ShowMessageBox(QWidget* owner, int kind, const QString& text, bool progress = false,
                   bool reEnableOwner = true);
int AskWithCaptions(QWidget* owner, const QString& text, const QString& leftCaption,
                    const QString& rightCaption);
int AskAt(QWidget* owner, const QString& text, int top, int left);
// Closes a shown box (used to end a progress notice).
void CloseMessageBox();

}  // namespace nv

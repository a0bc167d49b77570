#pragma once
// CMemoDlg: the small modal window in which the user writes the memo of the open recording. It
// counts the text against the limit while the user types and stores it on Ok.

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

namespace nv {

class CxSkinButton;
class CSkinEdit;
class CSkinStatic;
class WindowMover;

class CMemoDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kOkId = 1043;
    static constexpr int kCancelId = 1044;
    static constexpr int kEditId = 26000;
    // The number the full-field warning shows.
    static constexpr int kFullFieldNumber = 14;

    // save: stores the text (UTF-8); returns 1 on success. On a failure the window stays open
    // with the text and says that the memo was not saved.
    CMemoDlg(QWidget* mainWindow, const QString& initialText,
             std::function<int(const std::string&)> save);

    int count() const { return count_; }
    CSkinStatic* title() const { return title_; }
    CSkinEdit* edit() const { return edit_; }
    CxSkinButton* okButton() const { return ok_; }
    CxSkinButton* cancelButton() const { return cancel_; }
    // How many warnings were shown (for the tests).
    int warningsShown() const { return warnings_; }
    // Shows the warning boxes; tests replace it to answer them.
    std::function<void(const QString&)> warn;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void TextChanged();
    void EditFull();
    void Ok();
    void Warn(int number, const QString& text);
    void ShowWarning(const QString& message);
    void UpdateTitle();
    QString Text(int row) const;

    QWidget* mainWindow_;
    std::function<int(const std::string&)> save_;
    QImage background_;
    CSkinStatic* title_;
    CSkinEdit* edit_;
    CxSkinButton* ok_;
    CxSkinButton* cancel_;
    WindowMover* mover_;
    int languageIndex_ = 0;
    int count_ = 0;
    bool warningOpen_ = false;
    bool warned_ = false;
    bool closing_ = false;
    int warnings_ = 0;
};

}  // namespace nv

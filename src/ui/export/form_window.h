#pragma once
// CFormWindow: the skinned look the export and evidence windows share with the configuration
// window: a titled background, labels on the left, option groups, check boxes, a folder row and
// the two buttons at the bottom. Modal over the main window, which takes no input meanwhile.

#include <QDialog>
#include <QFont>
#include <QImage>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nv {

class CxSkinButton;
class CSkinEdit;
class CSkinStatic;
class WindowMover;

// The system folder browser: the chosen folder, or an empty text when cancelled. Tests answer it.
using FolderPicker =
    std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>;

class CFormWindow : public QDialog {
    Q_OBJECT
  public:
    // The Ok button's control id; Cancel's is kIdCancel.
    enum : int { kIdOk = 1, kIdCancel = 2, kIdFolder = 3 };

    CxSkinButton* button(int id) const;
    // The folder row's text.
    QString folder() const;
    void setFolder(const QString& folder);
    void setFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }
    // Runs the window over its owner; true when it was closed with Ok.
    bool run();

  protected:
    CFormWindow(QWidget* owner, int background, const QString& title, const QString& okText);
    ~CFormWindow() override;

    QString Text(int row) const;
    // A row's label at the left column.
    CSkinStatic* AddLabel(int y, const QString& text);
    // A read-only line of text right of the labels.
    CSkinStatic* AddValue(int y, int x, int width, const QString& text);
    // One of a group's options: one of them is chosen, drawn amber.
    CxSkinButton* AddOption(int id, int x, int y, const QString& text);
    void ChooseOption(const std::vector<int>& group, int id);
    // A check box: its state is the button's checked state.
    CxSkinButton* AddCheck(int id, int x, int y, const QString& text, bool on);
    bool Checked(int id) const;
    // The folder row: a path and the folder button.
    void AddFolderRow(int y, const QString& label);
    // The folder row names a folder that exists and is not on the card; says so when not.
    bool FolderAllowed(const std::string& cardRoot);
    // Ok pressed: true lets the window close.
    virtual bool Accept() = 0;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    static constexpr int kLeft = 16;
    static constexpr int kFieldsLeft = 120;
    QWidget* owner_;
    int languageIndex_ = 0;
    QFont normalFont_;
    WindowMover* mover_ = nullptr;
    std::map<int, CxSkinButton*> buttons_;

  private:
    // An option or check box without its faces, its caption after the mark.
    CxSkinButton* AddChoice(int id, int x, int y, const QString& text);
    void ChooseFolder();
    void ShowCheck(CxSkinButton* b);

    QImage background_;
    CSkinStatic* title_ = nullptr;
    CSkinEdit* folderField_ = nullptr;
    FolderPicker picker_;
    bool ownerWasEnabled_ = true;
};

}  // namespace nv

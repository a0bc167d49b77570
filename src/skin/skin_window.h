#pragma once
// Helpers shared by the skinned windows: moving a captionless window from a press anywhere on
// it, and painting a background picture.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace nv {

// Moves a captionless window with the mouse: the desktop's own move when it offers one, else by
// following the pointer until the button comes up. Install on the window and on every label that
// asks for a move.
class WindowMover : public QObject {
    Q_OBJECT
  public:
    explicit WindowMover(QWidget* window);
    // Starts a move from the current pointer position (a label was pressed).
    void begin();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    bool manual_ = false;
    QPoint grabOffset_;
};

// What the skinned windows copy from the main window that owns them. The main window publishes
// them as properties ("languageIndex", "layoutIndex", "normalFont", "boldFont",
// "largeBoldFont"); a window without such an owner gets index 0 and Arial.
enum class SharedFont { kNormal, kBold, kLargeBold };
int OwnerLanguageIndex(const QWidget* owner);
int OwnerLayoutIndex(const QWidget* owner);
QFont OwnerFont(const QWidget* owner, SharedFont which);
// Font heights are given as the character cell (ascent plus descent), as the recorder's tables
// give them; Qt sizes fonts by the em. This is the em size of an Arial cell of that height.
int PixelSizeForCellHeight(int cellHeight);
// The fonts themselves: Arial with a cell of 15 (normal), 15 (bold), 17 (bold) pixels.
QFont MakeSharedFont(SharedFont which);

// A row of the text table in a language column, as a Qt text.
QString TextOf(int row, int languageIndex);

// Each time the top-level window shows, makes it transient for the owner's window, so a window
// manager keeps it above the owner although it is no Qt child of it.
void KeepAboveOwner(QWidget* window, QWidget* owner);

// Copies the background picture unscaled from the top-left corner over the whole widget.
void PaintSkinBackground(QWidget* widget, const QImage& background);

}  // namespace nv

#pragma once
// CSkinEdit: a frame that hosts an edit field with chosen colours, font and border, and reports
// the field's focus, change and limit events.

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QTextEdit;

namespace nv {

class CSkinEdit : public QWidget {
    Q_OBJECT
  public:
    // Field styles for SetEditStyle, combinable.
    enum EditStyle : unsigned {
        kEditMultiLine = 1u << 0,
        kEditReadOnly = 1u << 1,
        kEditCentre = 1u << 2,
        kEditRight = 1u << 3,
        kEditWantReturn = 1u << 4,
        kEditAutoVScroll = 1u << 5,
        kEditAutoHScroll = 1u << 6,
    };
    static constexpr int kInnerFieldId = 1002;

    // alignment: 0 left, 1 centre, 2 right, used for the first field (multi-line, accepts Enter).
    explicit CSkinEdit(QWidget* parent = nullptr, int controlId = 0, int alignment = 0);

    int controlId() const { return controlId_; }

    // Replaces the field with one of exactly these styles; its text is lost.
    void SetEditStyle(unsigned style);
    unsigned editStyle() const { return style_; }
    // Arial at a pixel height; weight 700 when bold, else 100.
    void SetEditFont(int pixelHeight, bool bold);
    void SetEditColours(const QColor& text, const QColor& background);
    void setBorder(int width, const QColor& light, const QColor& dark);
    // Most characters the field takes; reaching it is reported. 0: no limit.
    void setTextLimit(int characters);
    // A multi-line field without automatic vertical scrolling is full when its text fills the
    // visible area. A full field refuses input that would add characters or lines: the text and
    // the cursor stay as they were, and fieldLimitReached is sent.

    void setText(const QString& text);
    QString text() const;
    // The inner field (a QTextEdit for multi-line styles, else a QLineEdit).
    QWidget* field() const { return field_; }

  signals:
    void fieldFocusGained(int controlId);
    void fieldFocusLost(int controlId);
    void fieldTextChanged(int controlId);
    void fieldLimitReached(int controlId);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makeField(unsigned style);
    void applyLook();
    void layoutField();
    void onTextEdited();
    bool refusesGrowth(const QString& text) const;
    int contentHeight() const;

    int controlId_ = 0;
    unsigned style_ = 0;
    QPointer<QWidget> field_;
    QTextEdit* textEdit_ = nullptr;
    QLineEdit* lineEdit_ = nullptr;
    QFont fieldFont_;
    QColor textColour_{8, 3, 69};
    QColor backgroundColour_{255, 255, 255};
    QColor lightBorder_{78, 123, 164};
    QColor darkBorder_{192, 195, 200};
    int borderWidth_ = 0;
    int textLimit_ = 0;
    bool settingText_ = false;
    // The text as last accepted, its height, and where the latest change of the multi-line
    // field happened, to put a refused change back.
    QString acceptedText_;
    int acceptedHeight_ = 0;
    int changePosition_ = 0;
    int changeRemoved_ = 0;
};

}  // namespace nv

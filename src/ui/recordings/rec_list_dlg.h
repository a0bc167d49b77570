#pragma once
// CRecListDlg: the panel beside the video that lists the catalogue's recordings by start time
// with an icon per kind, marks the playing row and hands the user's choice to the controller.
// CIconListBox: its owner-drawn list.

#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <array>

#include "recordings/rec_list_model.h"

namespace nv {

class CIconListBox : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 20;
    // Item data of a row: 0 ordinary, 1 playing, -1 the empty placeholder.
    static constexpr int kDataRole = Qt::UserRole;
    static constexpr int kTextRole = Qt::UserRole + 1;
    static constexpr int kProblemRole = Qt::UserRole + 2;

    CIconListBox(int controlId, int iconMargin, QWidget* parent);
    int controlId() const { return controlId_; }
    int iconMargin() const { return iconMargin_; }
    // The three icon strips: Normal, Event, User; 8 images of 16 x 20 each.
    void SetIcons(const std::array<QImage, 3>& strips) { strips_ = strips; }
    // Image index of a row: odd rows +1, + 2 x item data, + 4 when selected.
    static int IconIndex(int row, int data, bool selected);
    void AddRow(const std::string& text, int data);
    int RowData(int row) const;
    void SetRowData(int row, int data);
    // Why the row's recording does not play: a broken-file mark and the reason as its tip; an
    // empty reason clears both.
    void SetRowProblem(int row, const QString& reason);
    QString RowProblem(int row) const;
    QString RowText(int row) const;
    // A trip row's tip and its text once its distance is known.
    void SetRowTip(int row, const QString& tip);
    void SetRowText(int row, const std::string& text);
    bool IsTripRow(int row) const;
    // The fold triangle of a trip row, in the row's own coordinates.
    static QRect FoldBox(const QRect& row, int iconMargin);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintRow(QPainter& p, int row, const QRect& r);
    int controlId_;
    int iconMargin_;
    std::array<QImage, 3> strips_;
};

class CRecListDlg : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShortListId = 1031;
    static constexpr int kLongListId = 1033;

    explicit CRecListDlg(QWidget* mainWindow);

    void Fill(const ListContent& content);
    void SetRowData(int row, int data);  // row -1: every row
    void SetRowProblem(int row, const QString& reason);
    void SetRowTip(int row, const QString& tip);
    void SetRowText(int row, const std::string& text);
    void SelectRow(int row);  // -1 clears the selection
    CIconListBox* visibleList() const;
    CIconListBox* shortList() const { return short_; }
    CIconListBox* longList() const { return long_; }

  signals:
    void rowSelected(int row);
    void rowActivated(int row);  // double click
    void enterPressed(int row);  // Enter on a row with text
    void playPauseKey();         // Space
    void escapeKey();            // Esc
    void mirrorKey(int camera);  // "1", "2"
    void foldRequested(int row);
    // N or Shift+N: the next or previous incident, whatever row has the focus.
    // I or O: the clip's in or out point at the playhead.
    void clipKey(bool out);
    void incidentKey(bool previous);  // a trip row's triangle clicked, or Left / Right on it
    // The context menu of a row at a global point.
    void menuRequested(int row, const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Wire(CIconListBox* list);
    CIconListBox* short_;
    CIconListBox* long_;
};

}  // namespace nv

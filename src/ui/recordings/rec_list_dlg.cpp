/*
 * Shows the recordings list and turns the user's mouse and key input into signals. CRecListDlg
 * keeps two stacked list boxes, a short one and a long one with a scroll bar; Fill shows at most
 * one of them, and the row operations then go to that one. CIconListBox stores each row's raw
 * text, state number and problem beside the shown text and paints the rows itself from these. The
 * raw text's first character decides between trip and recording, folded and unfolded, and the icon
 * strip. Changes made by Fill and SelectRow run with the list's signals blocked, so they are not
 * reported as user selections.
 */
#include "ui/recordings/rec_list_dlg.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "base/layout_table.h"
#include "skin/skin_image.h"
#include "skin/skin_scroll_bar.h"
#include "skin/skin_window.h"
#include "trips/trip_list.h"

namespace nv {

namespace {

// Row of the layout table that holds the size of both lists.
constexpr int kListSizeEntry = 30;
const QColor kSelectedFill(112, 112, 112);
const QColor kOddFill(51, 51, 51);
const QColor kGreyText(128, 128, 128);
const QColor kBrokenMark(200, 48, 40);
const QColor kTripFill(34, 30, 26);
const QColor kTripAccent(232, 128, 32);

}  // namespace

// iconMargin is the gap left of the icon or fold triangle; painting and hit-testing both use it,
// so they agree for either list.
CIconListBox::CIconListBox(int controlId, int iconMargin, QWidget* parent)
    : QListWidget(parent), controlId_(controlId), iconMargin_(iconMargin) {
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    setPalette(pal);
}

// Position of a 16-pixel cell in an icon strip: 1 for an odd row, 2 for data 1, 4 for a selected
// row. Row 3 with data 1, selected, gives 1 + 2 + 4 = 7, so its cell starts at x = 112. Data must
// not be negative: row 0 with -1 would give -2.
int CIconListBox::IconIndex(int row, int data, bool selected) {
    return (row % 2 == 1 ? 1 : 0) + 2 * data + (selected ? 4 : 0);
}

// The item keeps two texts: the shown form for drawing and the raw form under kTextRole, from
// which the row's kind is read. Data is -1 for the placeholder of an empty list, 0 for an ordinary
// row and 1 for the highlighted one.
void CIconListBox::AddRow(const std::string& text, int data) {
    auto* item = new QListWidgetItem(QString::fromStdString(ShownRowText(text)));
    item->setData(kDataRole, data);
    item->setData(kTextRole, QString::fromStdString(text));
    item->setSizeHint(QSize(1, kRowHeight));
    addItem(item);
}

// A row that does not exist reads as 0, the same as an ordinary row.
int CIconListBox::RowData(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kDataRole).toInt() : 0;
}

void CIconListBox::SetRowData(int row, int data) {
    if (QListWidgetItem* it = item(row)) it->setData(kDataRole, data);
    viewport()->update();
}

// The reason doubles as the tooltip and replaces one set by SetRowTip. An empty reason removes
// both the mark and the tip.
void CIconListBox::SetRowProblem(int row, const QString& reason) {
    QListWidgetItem* it = item(row);
    if (!it) return;
    it->setData(kProblemRole, reason);
    it->setToolTip(reason);
    viewport()->update(visualItemRect(it));
}

QString CIconListBox::RowProblem(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kProblemRole).toString() : QString();
}

// Returns the raw text, not the shown one. It is empty for a missing row and for the placeholder,
// which callers use to ignore both.
QString CIconListBox::RowText(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kTextRole).toString() : QString();
}

void CIconListBox::SetRowTip(int row, const QString& tip) {
    if (QListWidgetItem* it = item(row)) it->setToolTip(tip);
}

// Both texts must change together, or the row would be drawn with one kind and show another's
// text. The row's data and problem stay.
void CIconListBox::SetRowText(int row, const std::string& text) {
    QListWidgetItem* it = item(row);
    if (!it) return;
    it->setText(QString::fromStdString(ShownRowText(text)));
    it->setData(kTextRole, QString::fromStdString(text));
    viewport()->update(visualItemRect(it));
}

bool CIconListBox::IsTripRow(int row) const {
    return IsTripRowText(RowText(row).toStdString());
}

// Used for drawing the triangle and for testing clicks, so the two cannot drift apart. With a row
// at x = 0 and a margin of 4 it covers x 4 to 19 over the full row height.
QRect CIconListBox::FoldBox(const QRect& row, int iconMargin) {
    return QRect(row.left() + iconMargin, row.top(), 16, row.height());
}

// Replaces the list view's own painting, so selection, stripes and icons appear only as PaintRow
// draws them. Rows scrolled out of view are skipped.
void CIconListBox::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::black);
    p.setFont(font());
    for (int row = 0; row < count(); ++row) {
        const QRect r = visualItemRect(item(row));
        if (!r.isValid() || !r.intersects(viewport()->rect())) continue;
        PaintRow(p, row, r);
    }
}

// Paints in layers: background, then triangle or icon, then the problem mark, then text. Later
// steps narrow the text area and override the text colour chosen earlier, so their order matters.
void CIconListBox::PaintRow(QPainter& p, int row, const QRect& r) {
    const int data = RowData(row);
    const bool selected = item(row)->isSelected();
    QColor text = data == 1 ? QColor(Qt::white) : kGreyText;
    if (selected) {
        p.fillRect(r, kSelectedFill);
        text = Qt::white;
    } else {
        p.fillRect(r, row % 2 == 1 ? kOddFill : QColor(Qt::black));
    }
    const QString full = RowText(row);
    const bool trip = IsTripRowText(full.toStdString());
    if (trip) {
        // A trip: a darker band with an accent line, a fold triangle and bold text; a parked
        // trip's triangle is hollow.
        if (!selected) p.fillRect(r, kTripFill);
        p.fillRect(QRect(r.left(), r.top(), 2, r.height()), kTripAccent);
        // Upper case means folded, lower case unfolded; P or p means parked. Reading the first
        // character needs a non-empty text, so IsTripRowText must reject an empty one.
        const bool folded = full.at(0) == QChar('T') || full.at(0) == QChar('P');
        const bool parked = full.at(0) == QChar('P') || full.at(0) == QChar('p');
        const QRectF box = FoldBox(r, iconMargin_);
        const QPointF c = box.center();
        QPolygonF wedge;
        // Folded points right, unfolded points down.
        if (folded) {
            wedge << QPointF(c.x() - 3, c.y() - 5) << QPointF(c.x() + 4, c.y())
                  << QPointF(c.x() - 3, c.y() + 5);
        } else {
            wedge << QPointF(c.x() - 5, c.y() - 3) << QPointF(c.x() + 5, c.y() - 3)
                  << QPointF(c.x(), c.y() + 4);
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(data == 1 || selected ? QColor(Qt::white) : kTripAccent, 1.2));
        p.setBrush(parked ? QBrush(Qt::NoBrush)
                          : QBrush(data == 1 || selected ? QColor(Qt::white) : kTripAccent));
        p.drawPolygon(wedge);
        p.restore();
        if (!selected) text = data == 1 ? QColor(Qt::white) : QColor(200, 200, 200);
    } else if (data >= 0 && !full.isEmpty()) {
        const QChar kind = full.at(0);
        // The first character picks the strip: '0' or anything sorting below it takes the first,
        // '1' the second, the rest the third.
        const int strip = kind <= QChar('0') ? 0 : kind == QChar('1') ? 1 : 2;
        const QImage& icons = strips_[size_t(strip)];
        const int index = IconIndex(row, data, selected);
        if (!icons.isNull()) {
            p.drawImage(QPoint(r.left() + iconMargin_, r.top()), icons,
                        QRect(index * 16, 0, 16, 20));
        }
    }
    // Leaves 16 pixels for the icon, and the margin on both sides. In a row 200 wide with margin
    // 4, the text runs from x = 20 to 195.
    QRect textRect(r.left() + 16 + iconMargin_, r.top() + 2, r.width() - 16 - 2 * iconMargin_,
                   r.height() - 2);
    if (!RowProblem(row).isEmpty()) {
        // The broken-file mark: a red disc with a white bar across, at the row's right edge.
        const int d = std::min(12, r.height() - 6);
        const QRect disc(r.right() - d - 4, r.top() + (r.height() - d) / 2, d, d);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kBrokenMark);
        p.drawEllipse(disc);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(disc.left() + d * 0.22, disc.center().y() - d * 0.08, d * 0.56, d * 0.2));
        p.restore();
        // Moves the text's right edge to 4 pixels before the disc, which also shifts the
        // right-aligned part after the tab clear of it.
        textRect.setRight(disc.left() - 4);
        // Dims the row even when its data is 1; a selected row stays white.
        if (!selected) text = kGreyText.darker(140);
    }
    p.setPen(text);
    // A mark after a tab (a recording's channel count, a trip's length and distance) sits at
    // the right edge.
    const QString shown = item(row)->text();
    // The part before the tab is drawn at the left, the part after it at the right. Without a tab
    // the whole text goes to the left.
    const qsizetype tab = shown.indexOf(QLatin1Char('\t'));
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    if (trip) {
        QFont bold = p.font();
        bold.setBold(true);
        p.save();
        p.setFont(bold);
        p.drawText(textRect, Qt::AlignLeft | flags, tab < 0 ? shown : shown.left(tab));
        p.restore();
    } else {
        p.drawText(textRect, Qt::AlignLeft | flags, tab < 0 ? shown : shown.left(tab));
    }
    if (tab >= 0) {
        // Smaller than the row's text, so it clears the longer Korean times.
        QFont small = p.font();
        // A font set in points reports no pixel size, so each unit has its own branch. Both take
        // three quarters with a floor: 16 pixels become 12, while 11 would become 8 and is raised
        // to 9.
        if (small.pixelSize() > 0) {
            small.setPixelSize(std::max(9, small.pixelSize() * 3 / 4));
        } else {
            small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.75));
        }
        p.save();
        p.setFont(small);
        p.drawText(textRect.adjusted(0, 0, -2, 0), Qt::AlignRight | flags, shown.mid(tab + 1));
        p.restore();
    }
}

// Both lists get the same icons, font and rectangle and stay hidden until Fill picks one. The
// short list has no scroll bar; the long one always shows its skinned bar.
CRecListDlg::CRecListDlg(QWidget* mainWindow) : QWidget(mainWindow) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    const int layout = OwnerLayoutIndex(mainWindow);
    const LayoutRect size = LayoutTable(kListSizeEntry, layout);
    const std::array<QImage, 3> strips = {LoadSkinImage(2010), LoadSkinImage(2019),
                                          LoadSkinImage(2020)};
    short_ = new CIconListBox(kShortListId, 4, this);
    long_ = new CIconListBox(kLongListId, 0, this);
    for (CIconListBox* list : {short_, long_}) {
        list->SetIcons(strips);
        list->setFont(OwnerFont(mainWindow, SharedFont::kNormal));
        list->setGeometry(0, 0, size.width, size.height);
        list->hide();
        Wire(list);
    }
    short_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttachSkinScroll(long_);
    long_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The filter sits on the list for keys and on its viewport for the mouse, since an item view
// receives mouse events there. Rows without text are the placeholder and raise no signal.
void CRecListDlg::Wire(CIconListBox* list) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
        if (row >= 0 && !list->RowText(row).isEmpty()) emit rowSelected(row);
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list](QListWidgetItem* item) {
        const int row = list->row(item);
        if (row >= 0 && !list->RowText(row).isEmpty()) emit rowActivated(row);
    });
}

// isVisibleTo ignores whether this widget is itself shown, so the choice also holds while the
// whole panel is hidden. When neither list is shown the short one is returned.
CIconListBox* CRecListDlg::visibleList() const {
    return long_->isVisibleTo(this) ? long_ : short_;
}

// Rebuilds from nothing, so earlier problems, tips and highlights are lost and must be set again.
// Content that is not visible leaves both lists empty and hidden.
void CRecListDlg::Fill(const ListContent& content) {
    for (CIconListBox* list : {short_, long_}) {
        list->hide();
        const QSignalBlocker block(list);
        list->clear();
    }
    if (!content.visible) return;
    CIconListBox* target = content.longList ? long_ : short_;
    {
        const QSignalBlocker block(target);
        for (const ListRow& r : content.rows) target->AddRow(r.text, 0);
        // An empty list gets one blank row with data -1, which has no icon and answers neither
        // clicks nor Enter.
        if (content.rows.empty()) target->AddRow(std::string(), -1);
        // This highlights the current recording through its data; it does not select the row.
        if (content.currentRow >= 0) target->SetRowData(content.currentRow, 1);
    }
    target->show();
    target->viewport()->update();
}

// A negative row means all rows but the placeholder, whose -1 must survive. SetRowData(-1, 0)
// followed by SetRowData(5, 1) therefore leaves row 5 as the one highlighted.
void CRecListDlg::SetRowData(int row, int data) {
    CIconListBox* list = visibleList();
    if (row < 0) {
        for (int r = 0; r < list->count(); ++r) {
            if (list->RowData(r) >= 0) list->SetRowData(r, data);
        }
    } else {
        list->SetRowData(row, data);
    }
}

void CRecListDlg::SetRowProblem(int row, const QString& reason) {
    visibleList()->SetRowProblem(row, reason);
}

void CRecListDlg::SetRowTip(int row, const QString& tip) {
    visibleList()->SetRowTip(row, tip);
}

void CRecListDlg::SetRowText(int row, const std::string& text) {
    visibleList()->SetRowText(row, text);
}

// Moves the selection without emitting rowSelected, so a caller that reacts to that signal can
// call this without a loop. A negative row clears both the selection and the current row.
void CRecListDlg::SelectRow(int row) {
    CIconListBox* list = visibleList();
    const QSignalBlocker block(list);
    if (row < 0) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    }
    list->viewport()->update();
}

// WA_OpaquePaintEvent promises Qt that every pixel is painted here, so the whole area must be
// filled.
void CRecListDlg::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

// Returning true consumes an event; returning false lets the list handle it as usual.
bool CRecListDlg::eventFilter(QObject* watched, QEvent* event) {
    // The viewport's mouse: a click on a trip row's triangle folds it; the context menu.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ContextMenu) {
        // A viewport's parent is its list. For an event on the list itself the parent is this
        // widget, the cast gives null and the event passes on.
        auto* list = qobject_cast<CIconListBox*>(watched->parent());
        if (!list || watched != list->viewport()) return false;
        if (event->type() == QEvent::ContextMenu) {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // Below the last row there is no item and the row is -1, so receivers of menuRequested
            // must accept -1.
            const int row = list->row(list->itemAt(menu->pos()));
            emit menuRequested(row, menu->globalPos());
            return true;
        }
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        QListWidgetItem* item = list->itemAt(at);
        const int row = item ? list->row(item) : -1;
        if (press->button() == Qt::LeftButton && row >= 0 && list->IsTripRow(row) &&
            CIconListBox::FoldBox(list->visualItemRect(item), list->iconMargin()).contains(at)) {
            emit foldRequested(row);
            // Consuming the press keeps a fold click from also selecting the trip.
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* list = qobject_cast<CIconListBox*>(watched);
    if (!list) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The signal carries true when Shift is held.
    if (key == Qt::Key_N) {
        emit incidentKey(static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    if (key == Qt::Key_I || key == Qt::Key_O) {
        // False for I, true for O.
        emit clipKey(key == Qt::Key_O);
        return true;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Plus ||
         key == Qt::Key_Minus) &&
        list->IsTripRow(list->currentRow())) {
        // Right or + unfolds a folded trip, Left or - folds an unfolded one.
        const bool folded = list->RowText(list->currentRow()).at(0).isUpper();
        // Emits when the state and the wanted direction fit: a folded trip with Right, or an
        // unfolded one with Left. A folded trip with Left does nothing, yet the key is still
        // consumed. On other rows these keys go on to the list.
        if (folded == (key == Qt::Key_Right || key == Qt::Key_Plus))
            emit foldRequested(list->currentRow());
        return true;
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const int row = list->currentRow();
            if (row >= 0 && !list->RowText(row).isEmpty()) emit enterPressed(row);
            // Takes the keyboard back after the signal, whose receivers may have moved the focus.
            list->setFocus();
            return true;
        }
        case Qt::Key_Space:
            emit playPauseKey();
            // Unlike the other keys handled here, Space is reported and still reaches the list.
            return false;
        case Qt::Key_Escape:
            emit escapeKey();
            return true;
        case Qt::Key_1:
            emit mirrorKey(1);
            return true;
        case Qt::Key_2:
            emit mirrorKey(2);
            return true;
        default:
            return false;
    }
}

}  // namespace nv

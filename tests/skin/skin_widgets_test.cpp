// The skinned controls, message box and about window, driven with the mouse and keys offscreen.

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "skin/about_dlg.h"
#include "skin/color_tool_tip.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_image.h"
#include "skin/skin_scroll_bar.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"

namespace nv {

namespace {

QImage Solid(const QColor& c, int w = 20, int h = 10) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// grab() paints the widget at once, without waiting for a paint event. Tests that spy on the
// button's look signals use this call to trigger them as well as to read the colour.
QRgb CentrePixel(QWidget* w) {
    return w->grab().toImage().pixel(w->width() / 2, w->height() / 2);
}

// A 20 x 10 button at (10, 10) in a shown 100 x 100 window, without a disabled face.
struct ShownButton {
    ShownButton(int id, const QImage& normal, const QImage& pressed, const QImage& hover)
        : button(&parent, id) {
        parent.resize(100, 100);
        button.setGeometry(10, 10, 20, 10);
        button.SetSkinImages(normal, pressed, hover, QImage());
        parent.show();
    }
    // The order of these two members matters. The parent must exist before the button is built on
    // it, and the button must be destroyed first so that it leaves the parent's child list;
    // otherwise the parent would delete a member.
    QWidget parent;
    CxSkinButton button;
};

// Where a test saves what a user would see.
QString ShotPath(const QString& name) {
    // Without the variable the pictures go below the temporary directory. mkpath also succeeds
    // when the directory is already there, so tests can ask for paths in any order.
    const QString dir = qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// Runs `act` once the next modal loop has started.
void WhenShown(std::function<void(CMsgBoxDlg*)> act) {
    // A zero timer fires only when an event loop runs, so this must be called before the blocking
    // call that opens the box. `act` is copied because this function returns before the timer
    // fires; whatever a caller captures by reference must live until the box closes.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The visibility check skips boxes that exist but are closed, such as `unset` in
            // messageBoxProgressAndOwner.
            if (auto* box = qobject_cast<CMsgBoxDlg*>(w); box && box->isVisible()) {
                act(box);
                return;
            }
        }
    });
}

}  // namespace

// Qt Test runs the private slots one after another. Each test builds its own widgets and the class
// has no data members, so none depends on what an earlier one left behind. messageBoxKinds_data is
// not a test itself but supplies the rows for messageBoxKinds.
class SkinWidgetsTest : public QObject {
    Q_OBJECT
  private slots:
    // ---- button ----
    void buttonFacesByState();
    void buttonDragOffGivesNoClick();
    void buttonDoubleClickGivesTwoClicks();
    void buttonMaskShapes();
    // ---- slider ----
    void sliderClickAndDrag();
    // ---- static, edit, tool tip ----
    void staticAsksToMoveItsWindow();
    void editFieldAndNotifications();
    void fullEditRefusesInputAndKeepsItsCursor();
    void toolTipPlacementAndDisplayTime();
    // ---- scroll bar ----
    void scrollBarFollowsTheList();
    void scrollBarRepeat();
    void scrollBarThumbDrag();
    // ---- message box and about ----
    void messageBoxKinds_data();
    void messageBoxKinds();
    void messageBoxProgressAndOwner();
    void messageBoxPlacement();
    void aboutWindow();
};

void SkinWidgetsTest::buttonFacesByState() {
    // No hover and no disabled face.
    ShownButton shown(7, Solid(Qt::red), Solid(Qt::green), QImage());
    CxSkinButton& b = shown.button;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.parent));

    // The look signals come from painting, so the spies are set up before the grab in CentrePixel.
    // The first argument of the signal is the id given to the constructor, here 7.
    QSignalSpy active(&b, &CxSkinButton::activeLookShown);
    QSignalSpy normal(&b, &CxSkinButton::normalLookShown);
    QCOMPARE(CentrePixel(&b), QColor(Qt::red).rgb());
    QVERIFY(!normal.isEmpty());
    QCOMPARE(normal.first().at(0).toInt(), 7);

    // Hovering without a hover face changes nothing and keeps reporting the normal look.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    // The enter event is sent by hand, so the result does not depend on where the real pointer is.
    // It must set tracking even though there is no hover face to show.
    QApplication::sendEvent(&b, &enter);
    QVERIFY(b.tracking());
    QCOMPARE(b.currentLook(), CxSkinButton::kLookNormal);
    // Dropping the earlier reports makes the next check prove that painting while hovered reports
    // the normal look again.
    normal.clear();
    QCOMPARE(CentrePixel(&b), QColor(Qt::red).rgb());
    QVERIFY(!normal.isEmpty());
    QVERIFY(active.isEmpty());

    // Disabled without a disabled face: the normal face.
    b.setEnabled(false);
    QCOMPARE(CentrePixel(&b), QColor(Qt::red).rgb());

    // With all four faces each state shows its own.
    b.setEnabled(true);
    b.SetSkinImages(Solid(Qt::red), Solid(Qt::green), Solid(Qt::blue), Solid(Qt::gray));
    // From here on the faces show their precedence: pressed wins over hover, as no leave event has
    // been sent when green appears, and disabled shows gray.
    QApplication::sendEvent(&b, &enter);
    QCOMPARE(CentrePixel(&b), QColor(Qt::blue).rgb());
    QVERIFY(!active.isEmpty());
    b.setDown(true);
    QCOMPARE(CentrePixel(&b), QColor(Qt::green).rgb());
    b.setDown(false);
    b.setEnabled(false);
    QCOMPARE(CentrePixel(&b), QColor(Qt::gray).rgb());
}

void SkinWidgetsTest::buttonDragOffGivesNoClick() {
    ShownButton shown(1, Solid(Qt::red), Solid(Qt::green), Solid(Qt::blue));
    CxSkinButton& b = shown.button;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.parent));
    QSignalSpy clicked(&b, &QAbstractButton::clicked);

    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(b.isDown());
    // A move has no button of its own, so NoButton is passed first; the second argument says that
    // the left button is still held. Without it the button would see a plain hover instead of a
    // drag.
    QMouseEvent away(QEvent::MouseMove, QPointF(60, 60), QPointF(70, 70), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&b, &away);
    QVERIFY(!b.isDown());
    // The press began on the button but ends at (60, 60), outside its 20 x 10 area. The button
    // already came up during the move, so the release finds nothing to click.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(60, 60));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(b.currentLook(), CxSkinButton::kLookNormal);
}

void SkinWidgetsTest::buttonDoubleClickGivesTwoClicks() {
    ShownButton shown(1, Solid(Qt::red), Solid(Qt::green), Solid(Qt::blue));
    CxSkinButton& b = shown.button;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.parent));
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // A double-click event takes the place of the second press, so the release below is needed to
    // complete the second click. A button that ignored that event would count one click only.
    QTest::mouseDClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 2);
}

void SkinWidgetsTest::buttonMaskShapes() {
    QWidget parent;
    parent.resize(100, 100);

    // A mask sizes the button to itself without moving it, and shapes what it takes.
    QImage mask = Solid(Qt::white, 12, 6);
    for (int x = 8; x < 12; ++x) mask.setPixel(x, 2, qRgb(0, 0, 0));
    CxSkinButton shaped(&parent, 2);
    shaped.move(30, 40);
    shaped.SetSkinImages(Solid(Qt::red, 12, 6), QImage(), QImage(), QImage(), mask);
    QCOMPARE(shaped.geometry(), QRect(30, 40, 12, 6));
    QVERIFY(shaped.shape().contains(QPoint(11, 2)));  // the run reaching the right edge
    QVERIFY(!shaped.shape().contains(QPoint(7, 2)));

    // An all-white mask: nothing to see or click.
    CxSkinButton empty(&parent, 3);
    empty.move(10, 10);
    empty.SetSkinImages(Solid(Qt::red), QImage(), QImage(), QImage(), Solid(Qt::white));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(empty.shape().isEmpty());
    QSignalSpy clicked(&empty, &QAbstractButton::clicked);
    // The click is delivered straight to the widget, so the button itself has to turn it down; the
    // window system's own clipping plays no part here.
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(clicked.count(), 0);

    // The needle images of the gauge are shaped by their masks.
    CxSkinButton needle(&parent, 0);
    // 2301 is the mask that goes with picture 2300. The button takes the full 135 x 112 picture
    // size, while its shape is narrower than that, which shows that the mask and not the rectangle
    // decides.
    needle.SetSkin(0, 0, 0, 2300, 2301);
    QCOMPARE(needle.size(), QSize(135, 112));
    QVERIFY(!needle.shape().isEmpty());
    QVERIFY(needle.shape().boundingRect().width() < 135);
}

void SkinWidgetsTest::sliderClickAndDrag() {
    QWidget parent;
    parent.resize(200, 40);
    CMySliderCtrl s(&parent, 1071);
    s.move(0, 10);
    // Picture 2290 is 10 pixels wide, so these are the measurements ConfigSlider gives the bare
    // model, and the same pixel arithmetic applies.
    s.SetSliderImages(2290, 170, 14, 8, 14);
    s.SetSliderRange(10);
    s.SetSliderLimit(10);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy pressed(&s, &CMySliderCtrl::pressed);
    QSignalSpy dragged(&s, &CMySliderCtrl::dragged);
    QSignalSpy changed(&s, &CMySliderCtrl::releasedChanged);
    QSignalSpy released(&s, &CMySliderCtrl::released);

    // Pixel 90 gives 5, as in the first case of the model's ClicksOnTheChannel. The value went
    // from 0 to 5, so this single click brings both a press report and a change report.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(90, 7));
    QCOMPARE(s.GetSliderPosition(), 5);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().at(0).toInt(), 1071);
    QCOMPARE(changed.count(), 1);

    // Drag the thumb past the right end: the maximum, one change report.
    const int grab = s.model().thumbLeft() + 4;
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(grab, 7));
    // The pointer is at x 400, far outside the 170-pixel widget. A drag must go on following it
    // there, with the value held at the maximum.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 7), QPointF(400, 17), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&s, &move);
    QCOMPARE(s.GetSliderPosition(), 10);
    QCOMPARE(dragged.count(), 1);
    s.SetSliderPosition(3);  // ignored during the drag
    QCOMPARE(s.GetSliderPosition(), 10);
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(400, 7));
    QCOMPARE(changed.count(), 2);
    // The count includes the release of the first click. Up to here both releases changed the
    // value, so the two counters agree; the click on the thumb below separates them.
    QCOMPARE(released.count(), 2);

    // A click on the thumb leaves the value: no change report, but the release is reported.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(s.model().thumbLeft() + 4, 7));
    QCOMPARE(s.GetSliderPosition(), 10);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(released.count(), 3);

    // The fill follows the mark: filled band left of it, the thumb at the value.
    s.SetSliderMark(10);
    s.update();
    const QImage shot = s.grab().toImage();
    QCOMPARE(shot.size(), QSize(170, 14));
    // With the mark at the maximum, x 20 lies left of it, and the thumb stands at the right end,
    // out of the way. A middle row that differs from the top row shows that a band was drawn.
    QVERIFY(shot.pixel(20, 7) != shot.pixel(20, 0));
}

void SkinWidgetsTest::staticAsksToMoveItsWindow() {
    QWidget parent;
    parent.resize(100, 40);
    CSkinStatic label(&parent);
    label.setGeometry(0, 0, 100, 20);
    label.setBackgroundColour(QColor(25, 25, 25));
    label.setTextColour(QColor(255, 204, 0));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // An empty label paints only its background.
    const QImage empty = label.grab().toImage();
    // Two points near opposite corners and one in the centre would reveal a frame or stray text.
    for (QPoint p : {QPoint(1, 1), QPoint(50, 10), QPoint(98, 18)}) {
        QCOMPARE(empty.pixel(p), qRgb(25, 25, 25));
    }
    QSignalSpy drag(&label, &CSkinStatic::dragRequested);
    // The request is sent on the press itself, before any movement or release. The label only
    // asks; moving the window is left to whoever receives the signal.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(drag.count(), 1);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(10, 10));
}

void SkinWidgetsTest::editFieldAndNotifications() {
    QWidget parent;
    parent.resize(300, 200);
    CSkinEdit edit(&parent, 26000);
    // With a border of 2 the field is 200 - 2 * 2 = 196 wide. Its top lies at 2 + 2 = 4, and 60 -
    // 4 - 2 = 54 remains for its height.
    edit.setGeometry(10, 10, 200, 60);
    edit.setBorder(2, Qt::white, Qt::black);
    QLineEdit other(&parent);
    other.setGeometry(10, 100, 100, 20);
    edit.SetEditColours(QColor(128, 128, 128), QColor(25, 25, 25));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The field fills the frame less the border, and 2 more pixels at the top.
    QCOMPARE(edit.field()->geometry(), QRect(2, 4, 196, 54));
    // A frame smaller than 10 pixels leaves the field as it was.
    edit.resize(9, 40);
    QCOMPARE(edit.field()->geometry(), QRect(2, 4, 196, 54));
    edit.resize(200, 60);

    QSignalSpy changed(&edit, &CSkinEdit::fieldTextChanged);
    QSignalSpy limit(&edit, &CSkinEdit::fieldLimitReached);
    QSignalSpy gained(&edit, &CSkinEdit::fieldFocusGained);
    edit.setTextLimit(5);
    parent.activateWindow();
    // Focus changes are delivered to the active window only, so the focus checks have to wait for
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&parent));
    QSignalSpy lost(&edit, &CSkinEdit::fieldFocusLost);
    // Putting the focus elsewhere first makes the next setFocus a real change. The spy for lost
    // focus is cleared later, so a loss during this preparation is not counted.
    other.setFocus();
    edit.field()->setFocus();
    QTRY_COMPARE(gained.count(), 1);
    lost.clear();
    other.setFocus();
    QTRY_COMPARE(lost.count(), 1);
    edit.field()->setFocus();
    // Seven characters meet a limit of 5: `a` to `e` give five change reports, while `f` and `g`
    // are refused with one limit report each and no change report.
    QTest::keyClicks(edit.field(), "abcdefg");
    QCOMPARE(edit.text(), QString("abcde"));
    QCOMPARE(changed.count(), 5);
    QCOMPARE(limit.count(), 2);
    QCOMPARE(changed.first().at(0).toInt(), 26000);

    // Replacing the field's style loses its text.
    edit.SetEditStyle(CSkinEdit::kEditReadOnly | CSkinEdit::kEditCentre);
    QCOMPARE(edit.text(), QString());
    QVERIFY(qobject_cast<QLineEdit*>(edit.field()));
    QVERIFY(qobject_cast<QLineEdit*>(edit.field())->isReadOnly());
    edit.setText("again");
    QCOMPARE(edit.text(), QString("again"));

    // A single-line field at its limit reports each refused character.
    edit.SetEditStyle(CSkinEdit::kEditCentre);
    edit.setTextLimit(3);
    // Reports from the multi-line field are dropped, so the count below belongs to `z` alone, the
    // one character over the limit of 3.
    limit.clear();
    edit.field()->setFocus();
    QTest::keyClicks(edit.field(), "wxyz");
    QCOMPARE(edit.text(), QString("wxy"));
    QCOMPARE(limit.count(), 1);
}

void SkinWidgetsTest::fullEditRefusesInputAndKeepsItsCursor() {
    QWidget parent;
    parent.resize(300, 200);
    CSkinEdit edit(&parent, 26000);  // multi-line, Enter makes a line, no automatic scrolling
    edit.setGeometry(10, 10, 200, 60);
    edit.SetEditFont(20, false);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy limit(&edit, &CSkinEdit::fieldLimitReached);
    auto* field = qobject_cast<QTextEdit*>(edit.field());
    QVERIFY(field);
    field->setFocus();

    // Lines until the visible area is full; the line that does not fit is refused.
    for (int i = 0; i < 10 && limit.isEmpty(); ++i) {
        // The bound of 10 keeps the loop finite if the field never refuses; the count after it
        // then fails. The loop stops right after the first refusal, so exactly one report is
        // expected.
        QTest::keyClicks(field, "line");
        QTest::keyClick(field, Qt::Key_Return);
    }
    QCOMPARE(limit.count(), 1);
    const QString full = edit.text();
    QVERIFY(full.count('\n') >= 1);
    // A cursor at the very end shows that refusing the line left it in place. The same Return is
    // then sent again, to prove that a refusal can repeat without altering the text or the cursor.
    const int cursor = field->textCursor().position();
    QCOMPARE(cursor, int(full.size()));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(edit.text(), full);
    QCOMPARE(field->textCursor().position(), cursor);
    QCOMPARE(limit.count(), 2);
    // Deleting makes room again.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(edit.text(), full.left(full.size() - 2));

    // A character limit reached in the middle of the text: nothing moves.
    edit.setText("abcde");
    edit.setTextLimit(5);
    // textCursor() returns a copy, so changes to it take effect only through setTextCursor.
    QTextCursor c = field->textCursor();
    c.setPosition(2);
    field->setTextCursor(c);
    limit.clear();
    // The new character must be refused, not the text cut back to length: cutting would give
    // `abXcd` and lose the `e`.
    QTest::keyClicks(field, "X");
    QCOMPARE(edit.text(), QString("abcde"));
    QCOMPARE(field->textCursor().position(), 2);
    QCOMPARE(limit.count(), 1);
    // Typing over a selection that would make the text longer than the limit keeps it.
    c.setPosition(1);
    // Selects the `b`. Replacing it with two characters would make 5 - 1 + 2 = 6, over the limit,
    // so the whole insertion is refused and the selection stays. It comes through insertPlainText,
    // so the limit cannot rest on key handling alone.
    c.setPosition(2, QTextCursor::KeepAnchor);
    field->setTextCursor(c);
    field->insertPlainText("XY");
    QCOMPARE(edit.text(), QString("abcde"));
    QCOMPARE(field->textCursor().selectionStart(), 1);
    QCOMPARE(field->textCursor().selectionEnd(), 2);
    // Replacing it with one character fits.
    QTest::keyClicks(field, "Z");
    QCOMPARE(edit.text(), QString("aZcde"));
}

void SkinWidgetsTest::toolTipPlacementAndDisplayTime() {
    CColorToolTip tip;
    tip.CreateToolTip(46, 20);
    QVERIFY(!tip.isVisible());
    tip.ShowToolTip("01:23", 300, 200);
    QVERIFY(tip.isVisible());
    // The given point is the middle of the tip's lower side, with a gap of 2 pixels: half of the
    // width 46 is 23, and the height 20 plus 2 is taken off y.
    QCOMPARE(tip.pos(), QPoint(300 - 23, 200 - 20 - 2));
    QCOMPARE(tip.text(), QString("01:23"));

    // A refreshed tip starts its display time anew.
    tip.setDisplayTime(500);
    tip.ShowToolTip("a", 300, 200);
    QTest::qWait(150);
    // At least 150 of the 500 ms are gone by now, so a larger remainder after the next call can
    // only come from a restarted timer.
    const int before = tip.remainingDisplayTime();
    tip.ShowToolTip("b", 310, 200);
    QVERIFY(tip.remainingDisplayTime() > before);
    QVERIFY(tip.isVisible());

    // Not refreshed, it hides itself.
    tip.setDisplayTime(30);
    tip.ShowToolTip("c", 300, 200);
    QTRY_VERIFY(!tip.isVisible());
    // -1 means that no display time is running, which keeps a hidden tip apart from one about to
    // expire with 0 left.
    QCOMPARE(tip.remainingDisplayTime(), -1);
}

void SkinWidgetsTest::scrollBarFollowsTheList() {
    QListWidget list;
    list.resize(198, 234);
    for (int i = 0; i < 40; ++i) list.addItem(QString("row %1").arg(i));
    AttachSkinScroll(&list);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The cast succeeds only if AttachSkinScroll has put its own bar into the list, so this also
    // checks the replacement.
    auto* bar = qobject_cast<CSkinScrollBar*>(list.verticalScrollBar());
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->width(), 13);
    // Scrolling the list by itself moves the skinned thumb.
    list.scrollToItem(list.item(39));
    QCOMPARE(bar->value(), bar->maximum());
    const ScrollGeometry g = bar->geometry();
    // At the last row the thumb must end exactly where the second arrow begins, the same rule the
    // geometry test checks with plain numbers.
    QCOMPARE(g.thumbEnd(), g.length - g.arrowLength);

    // A list that fits has no bar.
    QListWidget few;
    few.resize(198, 234);
    few.addItem("one");
    AttachSkinScroll(&few);
    few.show();
    QVERIFY(QTest::qWaitForWindowExposed(&few));
    QVERIFY(!few.verticalScrollBar()->isVisible());
}

void SkinWidgetsTest::scrollBarRepeat() {
    CSkinScrollBar bar(Qt::Vertical);
    bar.resize(13, 234);
    bar.setRange(0, 29);
    bar.setPageStep(11);
    bar.setSingleStep(1);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // Holding the down arrow: one line at once, the first repeat after 500 ms, then every 100.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 228));
    QCOMPARE(bar.value(), 1);
    QCOMPARE(bar.pressedPart(), int(kScrollArrowSecond));
    QCOMPARE(bar.repeatTimer().interval(), CSkinScrollBar::kFirstRepeatMs);
    // The tick is called directly, so the test needs no waiting. The first one also switches the
    // interval from the long first delay to the short repeat.
    bar.repeatTick();
    QCOMPARE(bar.value(), 2);
    QCOMPARE(bar.repeatTimer().interval(), CSkinScrollBar::kRepeatMs);
    // Off the arrow the repeat pauses; back on, it resumes.
    QMouseEvent off(QEvent::MouseMove, QPointF(6, 100), QPointF(6, 100), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &off);
    QVERIFY(bar.isOutside());
    // The timer is not stopped while the pointer is off the arrow; a tick just does nothing. That
    // is how the repeat can resume on return without a new press.
    bar.repeatTick();
    QCOMPARE(bar.value(), 2);
    QMouseEvent on(QEvent::MouseMove, QPointF(6, 228), QPointF(6, 228), Qt::NoButton,
                   Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &on);
    bar.repeatTick();
    QCOMPARE(bar.value(), 3);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 228));
    QVERIFY(!bar.repeatTimer().isActive());

    // Holding the track below the thumb pages until the thumb reaches the pointer.
    bar.setValue(0);
    // The press itself moves one page, to 11, where the thumb ends near pixel 127, still short of
    // 150. The next page, 22, takes its end to about 184, so it covers the pointer and paging
    // stops.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 150));
    QCOMPARE(bar.value(), 11);
    for (int i = 0; i < 10 && bar.repeatTimer().isActive(); ++i) bar.repeatTick();
    QVERIFY(!bar.repeatTimer().isActive());
    const ScrollGeometry g = bar.geometry();
    QVERIFY(g.thumbEnd() > 150);
    // Staying below the maximum proves that paging stopped because of the pointer and not because
    // the range ran out.
    QVERIFY(bar.value() < 29);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 150));

    // The up arrow stops at the top.
    bar.setValue(1);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 5));
    QCOMPARE(bar.value(), 0);
    // The press has already reached 0, so this tick has nowhere to go and must stop the timer
    // instead of ticking on until the release.
    bar.repeatTick();
    QVERIFY(!bar.repeatTimer().isActive());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 5));
}

void SkinWidgetsTest::scrollBarThumbDrag() {
    CSkinScrollBar bar(Qt::Vertical);
    bar.resize(13, 234);
    bar.setRange(0, 29);
    bar.setPageStep(11);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy moved(&bar, &QScrollBar::sliderMoved);
    // At value 0 the thumb covers pixels 13 to 69, so a press at 20 takes hold of it.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(6, 20));
    QVERIFY(bar.isDragging());
    QMouseEvent far(QEvent::MouseMove, QPointF(6, 900), QPointF(6, 900), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &far);
    // During the drag the position is read from trackPosition, held to 29 however far the pointer
    // goes. After the release it returns to -1, meaning no drag, and the value has taken over the
    // result.
    QCOMPARE(bar.trackPosition(), 29);
    QVERIFY(moved.count() >= 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(6, 900));
    QVERIFY(!bar.isDragging());
    QCOMPARE(bar.trackPosition(), -1);
    QCOMPARE(bar.value(), 29);
}

void SkinWidgetsTest::messageBoxKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("visible");  // buttons shown, by place: L, M, R
    QTest::addColumn<QString>("leftCaption");
    QTest::addColumn<int>("action");  // 0 left, 1 middle, 2 right, 3 Enter, 4 Escape
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shot");
    QTest::addColumn<int>("language");

    // In a box with one button, the button and Escape both give 2 and Enter gives 1. Callers can
    // rely on 1 as a yes only for the boxes with two buttons. Rows with an empty file name save no
    // picture.
    QTest::newRow("warning Ok") << 48 << 2229 << "M"
                                << "" << 1 << 2 << "msgbox_warning.png" << 1;
    QTest::newRow("warning Enter") << 48 << 2229 << "M"
                                   << "" << 3 << 1 << "" << 1;
    QTest::newRow("warning Escape") << 48 << 2229 << "M"
                                    << "" << 4 << 2 << "" << 1;
    QTest::newRow("question Yes") << 4 << 2230 << "LR"
                                  << "Yes" << 0 << 1 << "msgbox_question.png" << 1;
    QTest::newRow("question No") << 4 << 2230 << "LR"
                                 << "Yes" << 2 << 2 << "" << 1;
    // The action is Enter, but the result 2 comes from the Escape that messageBoxKinds sends after
    // checking that Enter left the box open.
    QTest::newRow("question Enter is ignored, Escape") << 4 << 2230 << "LR"
                                                       << "Yes" << 3 << 2 << "" << 1;
    QTest::newRow("ok/cancel Ok") << 1 << 2227 << "LR"
                                  << "Ok" << 0 << 1 << "msgbox_okcancel.png" << 1;
    QTest::newRow("information Ok") << 64 << 2227 << "M"
                                    << "" << 1 << 2 << "msgbox_info.png" << 1;
    QTest::newRow("question in Korean")
        << 4 << 2230 << "LR" << QString::fromUtf8("예") << 0 << 1 << "msgbox_question_ko.png" << 0;
}

void SkinWidgetsTest::messageBoxKinds() {
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(QString, visible);
    QFETCH(QString, leftCaption);
    QFETCH(int, action);
    QFETCH(int, result);
    QFETCH(QString, shot);
    QFETCH(int, language);

    QWidget owner;
    // The language travels as a property of the owner window. The row with 0 expects the Korean
    // caption and the rows with 1 the English ones.
    owner.setProperty("languageIndex", language);
    owner.resize(1024, 600);
    owner.show();
    CMsgBoxDlg box(&owner);
    box.kind = kind;
    box.message = kind != 4       ? QString("Select Configuration Path")
                  : language == 0 ? QString::fromUtf8("종료하겠습니까 ?")
                                  : QString("Exit NuvoViewer ?");
    // -1 is none of the expected results, so a value that was never set cannot pass for one.
    int got = -1;
    // Runs inside exec(), once its event loop has started. The references stay valid because
    // exec() does not return until the box has closed, and the switch at the end is what closes
    // it.
    QTimer::singleShot(0, [&] {
        QCOMPARE(box.iconPicture(), icon);
        QCOMPARE(box.windowTitle(), QString("NuvoViewer MSG BOX"));
        QCOMPARE(box.size(), QSize(364, 150));
        QCOMPARE(box.button(CMsgBoxDlg::kLeftId)->isVisible(), visible.contains('L'));
        QCOMPARE(box.button(CMsgBoxDlg::kMiddleId)->isVisible(), visible.contains('M'));
        QCOMPARE(box.button(CMsgBoxDlg::kRightId)->isVisible(), visible.contains('R'));
        if (visible.contains('L')) {
            QCOMPARE(box.button(CMsgBoxDlg::kLeftId)->text(), leftCaption);
        }
        // Positions are checked for hidden buttons too: 92 + 60 = 152, so the middle button's
        // place starts right where the left one ends.
        QCOMPARE(box.button(CMsgBoxDlg::kLeftId)->geometry(), QRect(92, 118, 60, 22));
        QCOMPARE(box.button(CMsgBoxDlg::kMiddleId)->geometry(), QRect(152, 118, 60, 22));
        QCOMPARE(box.messageLine()->geometry().left(), 88);
        QCOMPARE(box.messageLine()->geometry().width(), 256);
        QVERIFY(!owner.isEnabled());
        if (!shot.isEmpty()) QVERIFY(box.grab().save(ShotPath(shot)));
        if (kind == 4 && action == 3) {
            QTest::keyClick(&box, Qt::Key_Return);  // discarded
            QVERIFY(box.isVisible());
            // Changes the local copy for this row, so the switch below sends the Escape that ends
            // the box.
            action = 4;
        }
        switch (action) {
            case 0:
                box.button(CMsgBoxDlg::kLeftId)->click();
                break;
            case 1:
                box.button(CMsgBoxDlg::kMiddleId)->click();
                break;
            case 2:
                box.button(CMsgBoxDlg::kRightId)->click();
                break;
            case 3:
                QTest::keyClick(&box, Qt::Key_Return);
                break;
            case 4:
                QTest::keyClick(&box, Qt::Key_Escape);
                break;
        }
    });
    got = box.exec();
    QCOMPARE(got, result);
    QVERIFY(owner.isEnabled());
}

void SkinWidgetsTest::messageBoxProgressAndOwner() {
    QWidget owner;
    owner.resize(1024, 600);
    owner.show();

    // A box whose kind was never set closes at once with 2.
    CMsgBoxDlg unset(&owner);
    QCOMPARE(unset.exec(), 2);

    // Progress: no buttons, keys ignored, closed from outside.
    WhenShown([&](CMsgBoxDlg* box) {
        // The progress box is 121 pixels high, the size of picture 2276, where the boxes with
        // buttons are 150 high, like picture 2008.
        QCOMPARE(box->size(), QSize(364, 121));
        QVERIFY(!box->button(CMsgBoxDlg::kMiddleId)->isVisible());
        QVERIFY(!box->button(CMsgBoxDlg::kLeftId)->isVisible());
        QVERIFY(box->grab().save(ShotPath("msgbox_progress.png")));
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->isVisible());
        // No key or button can end this box, so this call is what lets the blocking ShowMessageBox
        // below return, with 2.
        CloseMessageBox();
    });
    QCOMPARE(ShowMessageBox(&owner, kMsgInformation, "Prepare printing...", true), 2);
    QVERIFY(owner.isEnabled());

    // Re-enable owner off: the owner stays disabled.
    WhenShown([](CMsgBoxDlg* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(ShowMessageBox(&owner, kMsgWarning, "Input Valid Date", false, false), 2);
    QVERIFY(!owner.isEnabled());
    // Undoes the disabled state left on purpose by the call above, so the next box starts from an
    // enabled owner.
    owner.setEnabled(true);

    // Captions given by the caller, with the car icon.
    WhenShown([](CMsgBoxDlg* box) {
        QCOMPARE(box->iconPicture(), 2227);
        QCOMPARE(box->button(CMsgBoxDlg::kLeftId)->text(), QString("Open"));
        QCOMPARE(box->button(CMsgBoxDlg::kRightId)->text(), QString("Close"));
        QVERIFY(box->grab().save(ShotPath("msgbox_captions.png")));
        box->button(CMsgBoxDlg::kLeftId)->click();
    });
    QCOMPARE(AskWithCaptions(&owner, "Capture Complete.", "Open", "Close"), 1);
}

void SkinWidgetsTest::messageBoxPlacement() {
    QWidget owner;
    owner.move(100, 50);
    owner.resize(1024, 600);
    owner.show();
    QPoint centred, at;
    WhenShown([&](CMsgBoxDlg* box) {
        centred = box->pos();
        box->reject();
    });
    ShowMessageBox(&owner, kMsgYesNo, "Delete Bookmark ?");
    // Half of the owner less half of the box: 1024 / 2 - 364 / 2 = 330 across and 600 / 2 - 150 /
    // 2 = 225 down, added to the owner's position.
    QCOMPARE(centred, owner.pos() + QPoint(512 - 182, 300 - 75));
    WhenShown([&](CMsgBoxDlg* box) {
        at = box->pos();
        QCOMPARE(box->iconPicture(), 2230);
        box->reject();
    });
    // The numbers are passed as top, then left, so 420 and 33 become the point (33, 420). They are
    // screen coordinates: the owner's own offset of (100, 50) is not added.
    QCOMPARE(AskAt(&owner, "Add Bookmark ?", 420, 33), 2);
    QCOMPARE(at, QPoint(33, 420));
}

void SkinWidgetsTest::aboutWindow() {
    QWidget owner;
    owner.resize(1024, 600);
    owner.show();
    CAboutDlg about(&owner, "MERIVEX SOLTIS Viewer", "v1.1", "www.example.com");
    QList<QUrl> opened;
    // Replaces the step that opens the address, so the click is recorded and no browser starts.
    // Returning true reports success to the window.
    about.setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    // show() returns at once, unlike the blocking exec() of the message boxes, so the test can go
    // on without a timer.
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), QSize(364, 148));
    QCOMPARE(about.titleLine()->text(), QString("MERIVEX SOLTIS Viewer"));
    QCOMPARE(about.versionLine()->text(), QString("v1.1"));
    QCOMPARE(about.linkButton()->geometry(), QRect(88, 88, 250, 20));
    QCOMPARE(about.closeButton()->geometry(), QRect(364 - 30, 6, 24, 16));
    QCOMPARE(about.linkButton()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(about.grab().save(ShotPath("about.png")));
    about.linkButton()->click();
    // The address was given without a scheme; https is put in front before it reaches the opener.
    // An address that already names http keeps it, as checked below.
    QCOMPARE(opened, QList<QUrl>{QUrl("https://www.example.com")});
    about.closeButton()->click();
    QVERIFY(!about.isVisible());

    // Only web pages are followed.
    QCOMPARE(CAboutDlg::AddressUrl("http://maker.example/page"), QUrl("http://maker.example/page"));
    // A local file address and a blank one both give an invalid QUrl, which is how callers can
    // tell that there is nothing to follow.
    QVERIFY(!CAboutDlg::AddressUrl("file:///etc/passwd").isValid());
    QVERIFY(!CAboutDlg::AddressUrl("  ").isValid());
}

}  // namespace nv

// Supplies main() with a QApplication, which widgets need before they are created. The include
// after it is required because a class with Q_OBJECT is defined in this .cpp, so its generated
// code must be compiled here.
QTEST_MAIN(nv::SkinWidgetsTest)
#include "skin_widgets_test.moc"

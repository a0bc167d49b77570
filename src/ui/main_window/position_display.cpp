// The main window as the playback controller sees it: enabled and shown states, labels, the
// gauge, the sliders, the tool tips and the child windows it shows and hides (the map windows
// are in map_display.cpp).

#include <QCursor>
#include <QListWidget>
#include <QScreen>

#include "base/ui_text.h"
#include "skin/color_tool_tip.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"
#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/recordings/rec_list_dlg.h"
#include "ui/telemetry/graph_dlg.h"
#include "ui/video/vst_video_view.h"

namespace nv {

namespace {

// Turns the controller's requests, made by id or enum, into calls on the window's widgets. Button,
// slider and timer ids are looked up first, and the plain setters skip an id that has no widget.
// Text arrives as UTF-8 and is converted to QString on the way. Full screen is tied to the watcher
// thread: showing it starts the watcher, and both ways of hiding it stop the watcher first.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

void CNuvoViewerDlg::SetEnabled(int id, bool on) {
    if (CxSkinButton* b = button(id)) b->setEnabled(on);
}

void CNuvoViewerDlg::SetShown(int id, bool on) {
    if (CxSkinButton* b = button(id)) b->setVisible(on);
}

// isHidden tells whether the button itself was hidden, so the answer holds even while the main
// window is not visible. The play and pause keys rely on this.
bool CNuvoViewerDlg::IsShown(int id) const {
    const CxSkinButton* b = button(id);
    return b && !b->isHidden();
}

void CNuvoViewerDlg::SetButtonText(int id, const std::string& text) {
    if (CxSkinButton* b = button(id)) b->setText(FromUtf8(text));
}

void CNuvoViewerDlg::SetLabel(Label label, const std::string& text) {
    const QString t = FromUtf8(text);
    switch (label) {
        case Label::kPosition:
            positionLabel_->setText(t);
            break;
        case Label::kFileName:
            fileNameLabel_->setText(t);
            break;
        case Label::kSpeed:
            speedLabel_->setText(t);
            break;
        case Label::kDistance:
            distanceValue_->setText(t);
            break;
        case Label::kAverageMax:
            averageMaxValue_->setText(t);
            break;
        case Label::kMemo:
            memoDisplay_->setText(t);
            break;
    }
}

// The second argument is ignored; the one-argument overload does the work.
void CNuvoViewerDlg::ShowGaugeImage(int k, int) {
    ShowGaugeImage(k);
}

void CNuvoViewerDlg::SetSliderValue(int id, int value) {
    CMySliderCtrl* s = slider(id);
    if (!s) return;
    s->SetSliderPosition(value);
    // The mark takes the position read back from the slider, so the two agree even if the slider
    // adjusted the value.
    s->SetSliderMark(s->GetSliderPosition());
    // Paints at once instead of waiting for the event loop.
    s->repaint();
}

// A missing slider reads as 0, the same as one standing at 0.
int CNuvoViewerDlg::SliderValue(int id) const {
    const CMySliderCtrl* s = slider(id);
    return s ? s->GetSliderPosition() : 0;
}

void CNuvoViewerDlg::StartTimer(int id) {
    // Starting a running timer begins its interval again.
    if (QTimer* t = TimerById(id)) t->start();
}

void CNuvoViewerDlg::StopTimer(int id) {
    if (QTimer* t = TimerById(id)) t->stop();
}

// Relative to the main window's client area, so values are negative left of it or above it. This
// implementation always returns a point.
std::optional<ClientPoint> CNuvoViewerDlg::CursorPosition() const {
    const QPoint p = mapFromGlobal(QCursor::pos());
    return ClientPoint{p.x(), p.y()};
}

void CNuvoViewerDlg::ShowTip(Tip tip, const std::string& text) {
    // Any tip other than position and volume falls to the brightness tip; HideTip chooses the same
    // way.
    CColorToolTip* t = tip == Tip::kPosition ? positionTip_
                       : tip == Tip::kVolume ? volumeTip_
                                             : brightnessTip_;
    const QPoint at = QCursor::pos();
    t->ShowToolTip(FromUtf8(text), at.x(), at.y() - 4);
}

void CNuvoViewerDlg::HideTip(Tip tip) {
    CColorToolTip* t = tip == Tip::kPosition ? positionTip_
                       : tip == Tip::kVolume ? volumeTip_
                                             : brightnessTip_;
    t->HideToolTip();
}

// The focus goes to the main window itself, not to rowMap_.
void CNuvoViewerDlg::FocusRowMap() {
    setFocus();
}

void CNuvoViewerDlg::ShowVideo(bool on) {
    video1_->setVisible(on);
    mainEngine_.Reposition();
}

void CNuvoViewerDlg::ShowSecondCamera(bool on) {
    if (on) {
        video2_->ShowLaidOut();
    } else {
        video2_->hide();
        mainEngine_.Reposition();
    }
}

void CNuvoViewerDlg::SetCameraTitle(int camera, bool mirrored) {
    // Camera 1's title is a button of the main window; any other number goes to the second video
    // window.
    if (camera == 1) {
        button(kIdTitle)->setText(CameraTitle(mirrored, kTextCamera1, languageIndex_));
    } else {
        video2_->SetTitle(mirrored, camera);
    }
}

// rowMap_ and the list are filled from the same rows in the same order, so a row number means the
// same recording in both. Changing one alone would break that match.
void CNuvoViewerDlg::FillList(const ListContent& content) {
    rowMap_->clear();
    for (const ListRow& r : content.rows) rowMap_->addItem(QString::number(r.entry));
    list_->Fill(content);
}

void CNuvoViewerDlg::SetRowData(int row, int data) {
    list_->SetRowData(row, data);
}

void CNuvoViewerDlg::SetRowProblem(int row, const std::string& reason) {
    list_->SetRowProblem(row, QString::fromStdString(reason));
}

void CNuvoViewerDlg::SetRowTip(int row, const std::string& tip) {
    list_->SetRowTip(row, QString::fromStdString(tip));
}

void CNuvoViewerDlg::SetRowText(int row, const std::string& text) {
    list_->SetRowText(row, text);
}

void CNuvoViewerDlg::SetTimelineMarks(const std::vector<TimelineMark>& marks) {
    // Colours by kind: event recordings, shocks, hard braking, bookmarks; the clip's in and out
    // points.
    static const QColor kColours[] = {QColor(255, 96, 48),  QColor(232, 40, 40),
                                      QColor(255, 184, 0),  QColor(64, 168, 255),
                                      QColor(80, 220, 120), QColor(80, 220, 120)};
    std::vector<CMySliderCtrl::Mark> out;
    for (const TimelineMark& m : marks) {
        // Keeps the index inside the six colours: a kind of 7 takes the last one.
        const int kind = std::clamp(m.kind, 0, 5);
        // The clip's two ends share one colour, so only the shape tells them apart.
        const auto shape = kind == kMarkClipIn    ? CMySliderCtrl::Mark::kRangeStart
                           : kind == kMarkClipOut ? CMySliderCtrl::Mark::kRangeEnd
                                                  : CMySliderCtrl::Mark::kWedge;
        out.push_back({m.x, kColours[kind], QString::fromStdString(m.tip), shape});
    }
    slider(kIdSeekBar)->SetMarks(std::move(out));
}

void CNuvoViewerDlg::SelectListRow(int row) {
    list_->SelectRow(row);
}

void CNuvoViewerDlg::ShowListWindow(bool on) {
    list_->setVisible(on);
}

void CNuvoViewerDlg::EnableListWindow(bool on) {
    list_->setEnabled(on);
}

void CNuvoViewerDlg::ShowGraph(bool on) {
    if (on) {
        // Rebuilt before each showing, so the graph never appears with the data of an earlier
        // recording.
        graph_->RebuildGraph(controller_->telemetry(), controller_->annotations().bookmarkFlags(),
                             controller_->recordingDurationSec());
        graph_->show();
    } else {
        graph_->hide();
    }
}

bool CNuvoViewerDlg::FullScreenExists() const {
    return full_ != nullptr;
}

bool CNuvoViewerDlg::FullScreenShown() const {
    return full_ && full_->isVisible();
}

void CNuvoViewerDlg::ShowFullScreen(bool on) {
    if (on) {
        // The screen that holds the main window, not always the first one.
        const QScreen* s = screen();
        full_->ShowFullScreen(s ? s->geometry() : QRect(0, 0, screenWidth_, screenHeight_));
        // Started after the window is shown, because the watcher's closing step does nothing
        // unless full screen is visible.
        StartWatcher();
    } else {
        // Joining the watcher first means that no new repaint or closing request is posted while
        // the window goes away.
        StopWatcher();
        full_->HideAll();
        activateWindow();
    }
}

// Unlike ShowFullScreen(false), this leaves the main window unactivated.
void CNuvoViewerDlg::HideFullScreen() {
    StopWatcher();
    full_->HideAll();
}

void CNuvoViewerDlg::ShowFullScreenCamera(int camera) {
    full_->ShowCamera(camera);
}

}  // namespace nv

// The main window's wiring: child windows, commands, keys, the wheel, slider messages and timers
// go to the playback controller; the modal windows it asks for run here.

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QWheelEvent>
#include <condition_variable>
#include <mutex>

#include "base/layout_table.h"
#include "base/startup.h"
#include "base/ui_text.h"
#include "media/audio_output.h"
#include "skin/about_dlg.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_slider.h"
#include "ui/annotations/memo_dlg.h"
#include "ui/device_config/config2_dlg.h"
#include "ui/fullscreen/full_screen_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/map_dlg.h"
#include "ui/recordings/load_rec_dlg.h"
#include "ui/recordings/rec_list_dlg.h"
#include "ui/telemetry/graph_dlg.h"
#include "ui/video/vst_video_view.h"

namespace nv {

namespace {

// Connects the child windows to the controller through signals, function hooks and direct calls.
// BuildChildWindows creates the windows and WireController links timers and sliders. A key or
// wheel turn enters through eventFilter, the list's signals or PlaybackWindowKey, and is handed to
// the controller. Modal windows run nested event loops and hand their results back to the caller.
// StartWatcher adds a thread that polls the main engine and posts window work back to the GUI
// thread.
constexpr const char* kProductTitle = "MERIVEX SOLTIS Viewer";
constexpr const char* kVersionText = "v" NV_VERSION;
constexpr int kListEntry = 30;
constexpr int kVideoEntry = 49;
constexpr int kGraphEntry = 33;

// The layout index picks the variant of an entry, so one entry number can give each layout its own
// rectangle.
QRect Layout(int entry, int layout) {
    const LayoutRect r = LayoutTable(entry, layout);
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

// The order matters in two places: full_ must exist before its engine is handed to the controller,
// and video1_ and video2_ before the main engine is attached to them. controller_ must already be
// set, because it is called directly here and not only from the lambdas.
void CNuvoViewerDlg::BuildChildWindows() {
    list_ = new CRecListDlg(this);
    list_->setGeometry(Layout(kListEntry, layoutIndex_));
    list_->hide();
    connect(list_, &CRecListDlg::rowSelected, this,
            [this](int row) { controller_->SelectRow(row); });
    connect(list_, &CRecListDlg::rowActivated, this,
            [this](int row) { controller_->OpenRow(row); });
    connect(list_, &CRecListDlg::enterPressed, this,
            [this](int row) { controller_->ListEnter(row); });
    // The visible button serves as the play state: with the pause button shown the key sends
    // pause, otherwise play.
    connect(list_, &CRecListDlg::playPauseKey, this,
            [this] { controller_->Command(IsShown(kIdPause) ? kIdPause : kIdPlay); });
    // Escape first leaves full screen; the clip is cleared only when full screen is not shown.
    connect(list_, &CRecListDlg::escapeKey, this, [this] {
        if (FullScreenShown())
            controller_->Command(kIdFullScreen);
        else
            controller_->ClearClip();
    });
    connect(list_, &CRecListDlg::clipKey, this,
            [this](bool out) { controller_->Command(out ? kIdClipOut : kIdClipIn); });
    connect(list_, &CRecListDlg::mirrorKey, this,
            [this](int camera) { controller_->ToggleMirror(camera); });
    connect(list_, &CRecListDlg::foldRequested, this,
            [this](int row) { controller_->ToggleTripFold(row); });
    connect(list_, &CRecListDlg::menuRequested, this, &CNuvoViewerDlg::ListMenu);
    // The previous flag goes where eventFilter passes the Shift state, so the list's key acts like
    // N or Shift+N in the main window.
    connect(list_, &CRecListDlg::incidentKey, this,
            [this](bool previous) { controller_->Key(ControllerKeyCode(Qt::Key_N, previous)); });

    // The host is moved into the graph window below, so every hook has to be set before that.
    GraphHost host;
    host.engineState = [this] { return mainEngine_.GetState(); };
    // A second of the recording under the playhead (the controller places it in a trip).
    host.jumpTo = [this](int s) { controller_->JumpToSecond(s); };
    // Through the controller, which refuses them on a card that may not be written.
    host.addBookmark = [this](int s) { return controller_->AddBookmark(s); };
    host.removeBookmark = [this](int s) { return controller_->RemoveBookmark(s); };
    host.play = [this] { controller_->Command(kIdPlay); };
    host.ask = [this](const QString& text, const QPoint& at) {
        return AskAt(this, text, at.y(), at.x());
    };
    graph_ = new CGraphDlg(this, std::move(host));
    graph_->setGeometry(Layout(kGraphEntry, layoutIndex_));
    graph_->hide();

    video2_ = new CVideo2Dlg(this);
    // The title starts from the saved mirror setting, before the controller has changed anything.
    video2_->SetTitle(settings_.mirrorCam2 == 1);
    video2_->hide();
    // With three or four channels the title shows the next one; else it mirrors camera 2.
    video2_->onTitle = [this] {
        if (mainEngine_.GetChannelCount() > 2) {
            controller_->NextSecondChannel();
        } else {
            controller_->ToggleMirror(2);
        }
    };
    video2_->onLayout = [this] { mainEngine_.Reposition(); };
    video2_->onKey = [this](int key) {
        PlaybackWindowKey(key, false);
        return true;
    };

    // This rectangle is only the starting size; ShowFullScreen passes the geometry of the screen
    // in use each time.
    full_ = new CFullScreenDlg(this, QRect(0, 0, screenWidth_, screenHeight_));
    full_->hide();
    full_->onKey = [this](int key) { PlaybackWindowKey(key, true); };
    // The controller receives a pointer to an engine inside full_, so full_ must live as long as
    // the controller uses it.
    controller_->SetFullScreenEngine(&full_->engine());

    video1_ = new CVstVideoView(QStringLiteral("Video window 1"), this);
    video1_->setGeometry(Layout(kVideoEntry, layoutIndex_));
    // Mouse events pass through the picture to the main window beneath it.
    video1_->setAttribute(Qt::WA_TransparentForMouseEvents);
    video1_->hide();
    mainEngine_.SetParserOption(0);
    mainEngine_.AttachWindows(video1_, video2_->videoView());

    BuildMapWindows();
    BuildCaptureMap();
}

// Serves the second video window and full screen; fromFullScreen changes only what Enter does.
void CNuvoViewerDlg::PlaybackWindowKey(int key, bool fromFullScreen) {
    switch (key) {
        case Qt::Key_Space:
            controller_->Command(IsShown(kIdPause) ? kIdPause : kIdPlay);
            break;
        case Qt::Key_Escape:
            if (FullScreenShown())
                controller_->ToggleFullScreen();
            else
                controller_->ClearClip();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In full screen Enter switches camera, only while a two-camera recording plays.
            if (!fromFullScreen) {
                controller_->ToggleFullScreen();
            } else if (full_->engine().GetState() == kStateRunning) {
                controller_->NextFullScreenCamera();
            }
            break;
        case Qt::Key_1:
        case Qt::Key_2:
            controller_->ToggleMirror(key == Qt::Key_1 ? 1 : 2);
            break;
        case Qt::Key_3:
            controller_->NextSecondChannel();
            break;
        default:
            // Steps, pictures, start and end, as in the main window.
            controller_->Key(key);
            break;
    }
}

// An unknown id gives nullptr, which StartTimer and StopTimer skip. WireController connects the
// result unchecked, so each id in its loop needs a case here.
QTimer* CNuvoViewerDlg::TimerById(int id) {
    switch (id) {
        case kTimerSliders:
            return &sliderRepaintTimer;
        case kTimerPosition:
            return &positionTimer;
        case kTimerSecondCamera:
            return &secondCameraTimer;
        case kTimerMap:
            return &mapTimer;
        case kTimerMapWait:
            return &mapWaitTimer;
        case kTimerPrintStep:
            return &printStepTimer;
        case kTimerPrint:
            return &printTimer;
        case kTimerBusy:
            return &busyTimer;
        case kTimerTrips:
            return &tripsTimer;
        default:
            return nullptr;
    }
}

// The print timers call the window's own methods, while the timers in the loop report to the
// controller by id. mapWaitTimer and busyTimer get no connection here.
void CNuvoViewerDlg::WireController() {
    connect(&printTimer, &QTimer::timeout, this, &CNuvoViewerDlg::PrintFrames);
    connect(&printStepTimer, &QTimer::timeout, this, &CNuvoViewerDlg::PrintReport);
    for (int id : {kTimerSliders, kTimerPosition, kTimerSecondCamera, kTimerMap, kTimerTrips}) {
        connect(TimerById(id), &QTimer::timeout, this, [this, id] { controller_->Timer(id); });
    }
    for (int id : {kIdSeekBar, kIdVolume, kIdBrightness}) {
        CMySliderCtrl* s = slider(id);
        connect(s, &CMySliderCtrl::pressed, this, [this](int c) { controller_->SliderPressed(c); });
        connect(s, &CMySliderCtrl::dragged, this, [this](int c) { controller_->SliderDragged(c); });
        connect(s, &CMySliderCtrl::releasedChanged, this,
                [this](int c) { controller_->SliderReleased(c); });
        // A click that leaves the value as it was still ends a drag.
        connect(s, &CMySliderCtrl::released, this,
                [this](int c) { controller_->SliderCaptureEnded(c); });
    }
    // Every key and wheel turn meant for this window is looked at before it is dispatched.
    qApp->installEventFilter(this);
}

// Returning true ends the event here, so the controller's answer decides whether the widget still
// receives it.
bool CNuvoViewerDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Installed on the application, the filter also sees objects that are not widgets and widgets
    // of other windows; those events pass on untouched.
    if (!widget || widget->window() != this) return false;
    if (type == QEvent::Wheel) {
        // Only the vertical turn counts: one notch of an ordinary wheel gives 120 or -120, a
        // purely horizontal turn gives 0.
        return controller_->Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    }
    // The list window reads its own keys first.
    if (list_ && list_->isAncestorOf(widget)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return controller_->Key(
        ControllerKeyCode(key->key(), key->modifiers().testFlag(Qt::ShiftModifier)));
}

// The menu is built anew for each request, so its check marks and enabled entries come from the
// controller's present state. With no recordings mode set (kEmpty) no menu opens.
void CNuvoViewerDlg::ListMenu(int row, const QPoint& globalPos) {
    if (controller_->mode() == ControlMode::kEmpty) return;
    PlaybackController& c = *controller_;
    QMenu menu(this);
    // Dark like the skin around it.
    menu.setStyleSheet(
        QStringLiteral("QMenu { background: #262628; color: #d0d0d0; border: 1px solid #4a4a4a; }"
                       "QMenu::item { padding: 4px 18px 4px 22px; }"
                       "QMenu::item:selected { background: #e88020; color: #ffffff; }"
                       "QMenu::item:disabled { color: #666666; }"
                       "QMenu::separator { height: 1px; background: #4a4a4a; margin: 3px 6px; }"));
    menu.setFont(normalFont_);
    QAction* trips = menu.addAction(Text(kTextTipShowTrips));
    trips->setCheckable(true);
    trips->setChecked(c.tripsShown());
    menu.addSeparator();
    QAction* split = menu.addAction(Text(kTextSplitTrip));
    QAction* merge = menu.addAction(Text(kTextMergeTrip));
    const int trip = c.TripOfRow(row);
    // TripOfRow is negative for a row outside any trip. A row inside trip 2 allows both actions,
    // the trip's own row allows only merging, and -1 allows neither.
    split->setEnabled(trip >= 0 && !c.IsTripRow(row));
    merge->setEnabled(trip >= 0);
    menu.addSeparator();
    QAction* camera = menu.addAction(Text(kTextCameraTimes));
    QAction* corrected = menu.addAction(Text(kTextCorrectedTimes));
    for (QAction* a : {camera, corrected}) a->setCheckable(true);
    // Both entries show one setting, so exactly one of them is checked.
    camera->setChecked(c.tripSettings().correctedTimes == 0);
    corrected->setChecked(c.tripSettings().correctedTimes != 0);
    camera->setEnabled(c.tripsShown());
    corrected->setEnabled(c.tripsShown());
    // exec runs its own event loop and returns null when the menu is dismissed; then none of the
    // branches below matches.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == trips) {
        // The controller's state decides, not the action's check mark, which the click has already
        // flipped.
        controller_->Command(c.tripsShown() ? kIdTripsHidden : kIdTripsShown);
    } else if (chosen == split) {
        c.SplitTrip(row);
    } else if (chosen == merge) {
        c.MergeTripWithNext(row);
    } else if (chosen == camera || chosen == corrected) {
        c.SetCorrectedTimes(chosen == corrected);
    }
}

// Four commands are carried out by the window itself and the rest go to the controller. The signal
// is emitted after the handler has returned, whichever branch ran.
void CNuvoViewerDlg::OnCommand(int id) {
    if (id == kIdCapture) {
        CaptureCommand();
    } else if (id == kIdPrint) {
        PrintCommand();
    } else if (id == kIdExportClip) {
        ExportClipCommand();
    } else if (id == kIdEvidence) {
        EvidenceCommand();
    } else {
        controller_->Command(id);
    }
    emit commandClicked(id);
}

void CNuvoViewerDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A move can arrive before BuildChildWindows has created the second window, hence the null
    // check.
    if (video2_) video2_->FollowMainWindow();
}

// Returns the main window first, then the maps, the second video and full screen, leaving out
// those that are null or hidden. The cast is needed because this const method hands out non-const
// pointers.
QList<QWidget*> CNuvoViewerDlg::VisibleWindows() const {
    QList<QWidget*> out;
    for (QWidget* w : {static_cast<QWidget*>(const_cast<CNuvoViewerDlg*>(this)),
                       static_cast<QWidget*>(smallMap_), static_cast<QWidget*>(largeMap_),
                       static_cast<QWidget*>(video2_), static_cast<QWidget*>(full_)}) {
        if (w && w->isVisible()) out << w;
    }
    return out;
}

int CNuvoViewerDlg::Ask(int kind, int textRow) {
    return ShowMessageBox(this, kind, Text(textRow));
}

// A folderBrowser hook, when set, replaces the system dialog. Cancelling the dialog gives an empty
// path, returned as nullopt so that callers can tell it from a chosen folder.
std::optional<std::string> CNuvoViewerDlg::ChooseFolder(const std::string& preselect) {
    if (folderBrowser) return folderBrowser(preselect);
    const QString chosen = QFileDialog::getExistingDirectory(
        this, Text(kTextSelectDrive), QString::fromStdString(preselect), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

// The scan is handed over as a callback; this method returns only when the loading window has
// closed.
int CNuvoViewerDlg::RunLoadingWindow() {
    CLoadRecDlg loading(this, [this] { return controller_->ScanAndList(); });
    return loading.exec();
}

void CNuvoViewerDlg::RunModal(Modal which) {
    switch (which) {
        case Modal::kAbout: {
            CAboutDlg about(this, QString::fromLatin1(kProductTitle),
                            QString::fromLatin1(kVersionText), webAddress_);
            about.exec();
            break;
        }
        case Modal::kConfig: {
            ConfigDialogContext ctx;
            ctx.languageIndex = languageIndex_;
            ctx.layoutIndex = layoutIndex_;
            ctx.normalFont = normalFont_;
            ctx.settingsFile = paths_.settingsFile;
            // Passed by address, so the window's own member must stay valid until the dialog
            // returns.
            ctx.configFolder = &configFolder_;
            ctx.browseStart = QString::fromStdString(controller_->lastRecordingsFolder());
            ctx.chooseFolder = configFolderBrowser;
            ctx.readOnly = controller_->readOnly();
            RunConfigDialog(this, ctx);
            break;
        }
        case Modal::kMemo: {
            // The memo window owns the keyboard; the main window waits behind it.
            setEnabled(false);
            // The displayed memo changes only when SaveMemo returns 1; any other result leaves the
            // old text and is passed on to the memo window.
            CMemoDlg memo(this, memoDisplay_->text(), [this](const std::string& text) {
                const int ok = controller_->SaveMemo(text);
                if (ok == 1) memoDisplay_->setText(QString::fromStdString(text));
                return ok;
            });
            memo.exec();
            // Has to follow every way out of the memo window, or the main window would stay deaf
            // to input.
            setEnabled(true);
            break;
        }
    }
}

// Stops an earlier watcher first, so at most one runs. The duration is read here on the GUI thread
// and copied into the lambda; a recording opened later needs a new watcher.
void CNuvoViewerDlg::StartWatcher() {
    StopWatcher();
    const int duration = controller_->durationSec();
    watcher_ = std::jthread([this, duration](std::stop_token stop) {
        // A wait that a stop request ends at once.
        std::mutex mutex;
        // The _any variant is required because only it can wait with a stop token.
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            // Ten million position units make one second: 95,000,000 becomes 9, with the fraction
            // dropped.
            const int second = int(mainEngine_.GetPosition() / 10000 / 1000);
            if (second >= duration) {
                // Queued to the GUI thread because widgets may be touched only there. Leaving full
                // screen also calls StopWatcher, which joins this thread; run from here, it would
                // wait for itself.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // The user may have left full screen before this runs, and a blind toggle
                        // would open it again.
                        if (FullScreenShown()) controller_->ToggleFullScreen();
                    },
                    Qt::QueuedConnection);
                return;
            }
            // The predicate stays false, so the wait lasts the full 500 ms unless a stop is
            // requested. Each normal pass therefore asks for about two repaints a second.
            wake.wait_for(lock, stop, std::chrono::milliseconds(500), [] { return false; });
            if (!stop.stop_requested()) {
                QMetaObject::invokeMethod(
                    this, [this] { update(); }, Qt::QueuedConnection);
            }
        }
    });
}

// Harmless when no watcher runs. It must be called from another thread than the watcher, and calls
// already queued may still be delivered afterwards.
void CNuvoViewerDlg::StopWatcher() {
    // Replacing the thread asks the old one to stop and joins it.
    watcher_ = std::jthread();
}

void CNuvoViewerDlg::MinimiseWindow() {
    showMinimized();
}

// The export is cancelled before the wait, which blocks the GUI thread until the pool is idle. The
// work files are deleted only after export, watcher and these timers have stopped, so that none of
// them is still using the files.
void CNuvoViewerDlg::CloseViewer() {
    if (exportJob_) exportJob_->Cancel();
    exportPool_.waitForDone();
    StopWatcher();
    positionTimer.stop();
    mapTimer.stop();
    if (full_) full_->HideAll();
    if (video2_) video2_->hide();
    DeleteWorkFiles(paths_.workFolder);
    done(0);
}

void CNuvoViewerDlg::SetOutputVolume(int level) {
    // Levels run from 0 to 65535 and are clamped before scaling: 32768 gives about 0.5, and 70000
    // gives 1.0.
    SetProcessVolume(std::clamp(level, 0, 65535) / 65535.0);
}

// Qt keeps override cursors on a stack, so each call with true needs exactly one with false.
void CNuvoViewerDlg::SetWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace nv

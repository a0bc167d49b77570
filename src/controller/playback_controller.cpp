/*
 * Turns button commands, keys, timer ticks and slider events into calls on one or two playback
 * engines and on a view that owns the windows. A folder or a single file becomes a catalogue,
 * RefillList maps list rows to its entries, and OpenRow opens a row's files, loads telemetry and
 * annotations and starts playing. From then on the position timer moves the labels, gauge and seek
 * bar, and at the end of a recording goes on to the next one. SetControlMode clears what belongs
 * to one recording, so it has to run before the new row and entry are stored. The engine for full
 * screen is optional and receives the same seeks, rates and picture settings as the main one.
 */
#include "controller/playback_controller.h"

#include "telemetry/foreign_telemetry.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/geo_position.h"
#include "base/layout_table.h"
#include "base/startup.h"
#include "base/ui_text.h"
#include "media/open_problem.h"
#include "recovery/recovery.h"

namespace nv {

namespace {

constexpr int kMsgYesNo = 4;
constexpr int kMsgWarning = 48;
constexpr int kKeySpace = 0x20;
// Qt numbers keys without a character from 0x01000000 up; the plain values here are character
// codes, capitals for the letters.
constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyReturn = 0x01000004;
constexpr int kKeyEnter = 0x01000005;
constexpr int kKeyOne = 0x31;
constexpr int kKeyTwo = 0x32;
constexpr int kKeyThree = 0x33;
constexpr int kKeyComma = 0x2c;
constexpr int kKeyPeriod = 0x2e;
constexpr int kKeyHome = 0x01000010;
constexpr int kKeyEnd = 0x01000011;
constexpr int kKeyLeft = 0x01000012;
constexpr int kKeyRight = 0x01000014;
constexpr int kKeyN = 0x4e;
constexpr int kKeyI = 0x49;
constexpr int kKeyO = 0x4f;
// Shift+N: the key with Qt's Shift modifier bit, as the windows pass it.
constexpr int kKeyShiftN = 0x4e | 0x02000000;
// Rows of LayoutTable: one gives the seek bar's x and width, the other the window's width and
// height, in the layout chosen at construction.
constexpr int kSeekBarEntry = 31;
constexpr int kWindowEntry = 0;

// "mm:ss / mm:ss"; a trip of an hour or more shows "h:mm:ss / h:mm:ss".
std::string MinSec(int a, int b) {
    // The total b picks the form for both halves, so the two times match: (65, 3700) gives
    // "0:01:05 / 1:01:40", although 65 seconds alone would fit "mm:ss".
    char text[64];
    if (b >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d / %d:%02d:%02d", a / 3600, a / 60 % 60,
                      a % 60, b / 3600, b / 60 % 60, b % 60);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d / %02d:%02d", a / 60, a % 60, b / 60, b % 60);
    }
    return text;
}

// Engine positions count units of 100 ns, 10000 to the millisecond. The division drops the
// fraction: 75,000,000 gives 7 seconds.
int SecondsOf(std::int64_t position) {
    return int(position / 10000 / 1000);
}

// Used when the engine has no metadata reader: the first read already reports the end, so the
// loader sees a recording without records.
class EmptyReader : public IMetadataReader {
  public:
    int ReadRecord(std::uint8_t*, std::int32_t*, std::int32_t*) override { return kRecordReadEnd; }
};

// State 0 is running and 1 is paused. The seek methods also test for -1, an engine that has
// nothing to seek in.
bool IsRunningOrPaused(int state) {
    return state == 0 || state == 1;
}

}  // namespace

// The view and the engines are not owned here and must outlive their use by the controller. The
// full-screen engine may be null, so test it before a call, as the methods below do.
PlaybackController::PlaybackController(IControllerView& view, IPlaybackEngine& mainEngine,
                                       IPlaybackEngine* fullScreenEngine, std::string settingsFile,
                                       int languageIndex, int layoutIndex)
    : view_(view),
      mainEngine_(mainEngine),
      fullEngine_(fullScreenEngine),
      settingsFile_(std::move(settingsFile)),
      languageIndex_(languageIndex),
      layoutIndex_(layoutIndex),
      store_(kDefaultBusyTimeoutMs) {}

PlaybackController::~PlaybackController() {
    // The view may be half gone already: only the reading thread is stopped.
    factsStop_ = true;
    // A std::thread destroyed while still joinable ends the program through std::terminate. The
    // stop flag is set before the join so that the thread can see it while this one waits.
    if (factsWorker_.joinable()) factsWorker_.join();
}

// The timeline holds one thumb x per second of the recording. A second outside it gives 0, the
// left end of the bar.
int PlaybackController::ThumbX(int second) const {
    const auto& tl = Timeline();
    return second >= 0 && second < int(tl.size()) ? tl[size_t(second)] : 0;
}

std::string PlaybackController::Text(int row) const {
    return std::string(UiText(row, languageIndex_));
}

// The fields copied out are the live values that the controls change. CurrentSettings puts them
// back, so a new live field has to be added in both methods.
void PlaybackController::ApplySettings(const ViewerSettings& s) {
    settings_ = s;
    lastRecordingsFolder_ = s.lastRecordingsFolder;
    volume_ = s.volume;
    brightness_ = s.brightness;
    mapVisible_ = s.mapShown;
    mirrorCam1_ = s.mirrorCam1;
    mirrorCam2_ = s.mirrorCam2;
}

// Starting from the stored settings keeps the fields that the controller does not track, so they
// are not lost when ExitViewer writes the result.
ViewerSettings PlaybackController::CurrentSettings() const {
    ViewerSettings s = settings_;
    s.lastRecordingsFolder = lastRecordingsFolder_;
    s.volume = volume_;
    s.brightness = brightness_;
    s.mapShown = mapVisible_;
    s.mirrorCam1 = mirrorCam1_;
    s.mirrorCam2 = mirrorCam2_;
    return s;
}

// Path in the catalogue, empty when no entry is current. It stays the original path even while a
// recovered copy plays; playedPath gives the copy.
std::string PlaybackController::currentPath() const {
    if (currentEntry_ < 0 || currentEntry_ >= int(catalogue_.size())) return {};
    return RecordingPath(root_, catalogue_[size_t(currentEntry_)]);
}

std::string PlaybackController::playedPath() const {
    const std::string path = currentPath();
    const auto it = copies_.find(path);
    return it == copies_.end() ? path : it->second;
}

// One path per channel, with a recovered copy in place of an original that has one. Callers take
// front() as the main file.
std::vector<std::string> PlaybackController::PlayPaths(const RecordingEntry& entry) const {
    std::vector<std::string> paths = ChannelPaths(root_, entry);
    for (std::string& p : paths) {
        const auto it = copies_.find(p);
        if (it != copies_.end()) p = it->second;
    }
    return paths;
}

// Returns true when a reopening can succeed: the files that were cut short have copies. While
// reopening_ is set the answer is false, which stops a copy that fails as well from starting the
// same round again.
bool PlaybackController::TakeRecoveredCopies() {
    if (reopening_ || currentEntry_ < 0 || currentEntry_ >= int(catalogue_.size())) return false;
    const RecordingEntry& e = catalogue_[size_t(currentEntry_)];
    // Channels that are not cut are skipped, so of two files with one cut, one copy is enough. If
    // no file is cut, "any" stays false and there is nothing to retry. The lambda runs a second
    // time after the offer to find copies made in the meantime.
    auto take = [&] {
        bool all = true, any = false;
        for (const std::string& p : ChannelPaths(root_, e)) {
            if (DetectCut(p) == CutKind::NotCut) continue;
            const std::string copy = RecoveredCopyOf(p);
            if (copy.empty()) {
                all = false;
            } else {
                copies_[p] = copy;
                any = true;
            }
        }
        return all && any;
    };
    // A copy made before plays at once; else the user is asked.
    return take() || (view_.OfferRecovery(currentEntry_) && take());
}

const std::vector<std::uint8_t>* PlaybackController::bookmarkFlags() const {
    return store_.bookmarkFlags();
}

// ---- Commands

void PlaybackController::Command(int id) {
    switch (id) {
        case kIdExit:
            ExitViewer();
            break;
        case kIdMinimise:
            if (busy_) break;
            // Full screen is left first, so the main window has its picture back before it is
            // minimised.
            if (view_.FullScreenShown()) ToggleFullScreen();
            view_.MinimiseWindow();
            break;
        case kIdFolder:
            FolderCommand();
            break;
        case kIdMap:
            MapCommand();
            break;
        case kIdSettings:
        case kIdAbout:
        case kIdMemo:
            ModalCommand(id);
            break;
        case kIdNormalShown:
        case kIdEventShown:
        case kIdUserShown:
        case kIdNormalHidden:
        case kIdEventHidden:
        case kIdUserHidden:
            KindFilter(id);
            break;
        case kIdFullScreen:
            ToggleFullScreen();
            break;
        case kIdTitle:
            // A click on the title control flips the first camera's mirroring, the same as key 1.
            ToggleMirror(1);
            break;
        case kIdPrevFile:
            NextFile(true);
            break;
        case kIdNextFile:
            NextFile(false);
            break;
        case kIdPrevBookmark:
        case kIdNextBookmark:
        case kIdStepBack:
        case kIdStepForward:
            StepOrBookmark(id);
            break;
        case kIdPause:
            Pause();
            break;
        case kIdPlay:
            Play();
            break;
        case kIdMute:
            Mute();
            break;
        case kIdUnmute:
            Unmute();
            break;
        case kIdSortNewest:
        case kIdSortOldest:
            SortCommand(id);
            break;
        case kIdTripsShown:
        case kIdTripsHidden:
            // As the list-order pair: the button shown names what a click switches to.
            ShowTrips(id == kIdTripsShown);
            break;
        case kIdStop:
            Stop();
            break;
        case kIdClipIn:
        case kIdClipOut:
            SetClipPoint(id == kIdClipOut);
            break;
        case kIdSlower:
        case kIdFaster:
        case kIdNormalSpeed:
            SpeedCommand(id);
            break;
        // Ids without a case, such as kIdCapture, kIdPrint and kIdExportClip, have no effect when
        // passed here.
        default:
            break;
    }
}

void PlaybackController::Play() {
    // With nothing open (Space in the list or a map window, a failed open) there is nothing to
    // play: the controls stay as they are.
    if (!HasRecording()) return;
    mainEngine_.Play();
    if (fullEngine_) fullEngine_->Play();
    // In this mode SetControlMode stores the mode and refreshes the enabled states; it resets
    // nothing of the recording.
    SetControlMode(ControlMode::kPlaying);
    view_.StartTimer(kTimerPosition);
    view_.StartTimer(kTimerMap);
    view_.SetShown(kIdPause, true);
    view_.SetShown(kIdPlay, false);
}

void PlaybackController::Pause() {
    if (!HasRecording()) return;
    mainEngine_.Pause();
    if (fullEngine_) fullEngine_->Pause();
    SetControlMode(ControlMode::kPaused);
    // Both timers rest while paused, so code that moves the position in that state has to update
    // the labels itself, as SeekToSecond and StepPicture do.
    view_.StopTimer(kTimerPosition);
    view_.StopTimer(kTimerMap);
    view_.SetShown(kIdPlay, true);
    view_.SetShown(kIdPause, false);
}

// Returns the display to second 0 but keeps the catalogue, the current row and the duration;
// SetControlMode clears the last of these. It may be called with nothing open: Pause then returns
// at once and the rest still runs.
void PlaybackController::Stop() {
    Pause();
    CloseEngines();
    // The duration is -1 when no recording is open; the lower bound turns that into "00:00 /
    // 00:00".
    view_.SetLabel(Label::kPosition, MinSec(0, std::max(durationSec_, 0)));
    view_.SetLabel(Label::kSpeed, "0 km/h");
    SetGauge(0);
    currentSec_ = 0;
    seekThumbX_ = 0;
    view_.SetSliderValue(kIdSeekBar, 0);
    if (!routeTelemetry().positions.empty()) MapMove(0);
}

// A single time for the seek bar's tip, which picks its form by its own value: 3599 gives "59:59"
// and 3600 gives "1:00:00".
std::string ClockText(int s) {
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    }
    return text;
}

void PlaybackController::CloseEngines() {
    mainEngine_.Stop();
    mainEngine_.Close();
    // The full-screen window is hidden before its engine stops, so that it does not stay up over a
    // closed recording.
    if (fullEngine_ && view_.FullScreenExists()) {
        view_.HideFullScreen();
        fullEngine_->Stop();
        fullEngine_->Close();
    }
}

// Holds playback while a dialog is up. Resume plays again only if the state was running, so a
// recording the user had paused stays paused. There is one saved state, which Key also writes, so
// these pairs cannot be nested.
void PlaybackController::Suspend() {
    savedState_ = mainEngine_.GetState();
    if (savedState_ == 0) Pause();
}

void PlaybackController::Resume() {
    if (savedState_ == 0) Play();
}

void PlaybackController::SetGauge(int k) {
    // The view gets the new picture and the one it replaces, so gaugeIndex_ may be updated only
    // after this call.
    view_.ShowGaugeImage(k, gaugeIndex_);
    gaugeIndex_ = k;
}

// kEmpty and kListed drop the recording that was open; kPlaying and kPaused only store the mode
// and refresh the controls. Callers that open a row set currentEntry_ afterwards, because it is
// reset here. kListed leaves currentRow_ alone, which lets OpenRow still take the mark off the old
// row.
void PlaybackController::SetControlMode(ControlMode mode) {
    mode_ = mode;
    if (mode == ControlMode::kEmpty || mode == ControlMode::kListed) {
        view_.StopTimer(kTimerPosition);
        view_.StopTimer(kTimerMap);
        if (mode == ControlMode::kEmpty) {
            store_.CloseAnnotations();
            currentRow_ = -1;
            speedIndex_ = kNormalSpeedIndex;
        } else {
            telemetry_.averageSpeed = 0;
            telemetry_.maxSpeed = 0;
        }
        // A duration of -1 means no recording, unlike 0, which is a very short one. SliderPressed,
        // SliderDragged and SeekFromBar test for it.
        durationSec_ = -1;
        currentEntry_ = -1;
        playingTrip_ = -1;
        tripParts_.clear();
        tripPart_ = -1;
        tripTrack_ = Telemetry{};
        incidents_.clear();
        clockOffset_.reset();
        clipIn_.reset();
        clipOut_.reset();
        view_.SetTimelineMarks({});
        seekThumbX_ = 0;
        // A press on the seek bar whose release never came must not hold the thumb in the next
        // recording.
        seekDragging_ = false;
        // The thumb was only reset as a value above; this one-shot timer leads to RepaintSliders,
        // which moves the slider itself.
        view_.StartTimer(kTimerSliders);
        view_.ShowVideo(false);
        // The second-camera window of the recording before must not appear over this one.
        view_.StopTimer(kTimerSecondCamera);
        view_.ShowSecondCamera(false);
        if (mode == ControlMode::kEmpty) {
            view_.SetButtonText(kIdNormalSpeed, "1x");
            view_.SetEnabled(kIdNormalSpeed, false);
            view_.ShowListWindow(false);
            view_.ShowGraph(false);
            view_.ShowMap(MapWindow::kSmall, false);
            view_.ShowMap(MapWindow::kLarge, false);
        } else {
            view_.ShowListWindow(true);
            view_.EnableListWindow(true);
            view_.ShowGraph(false);
            view_.SetEnabled(kIdMap, true);
        }
        view_.SetEnabled(kIdMemo, false);
        view_.SetLabel(Label::kMemo, "");
        view_.SetLabel(Label::kPosition, "");
        view_.SetLabel(Label::kFileName, "");
        view_.SetLabel(Label::kSpeed, "0 km/h");
        view_.SetLabel(Label::kDistance, "0 km ");
        view_.SetLabel(Label::kAverageMax, "0 / 0 km/h ");
        view_.SetShown(kIdPlay, false);
        view_.SetShown(kIdPause, true);
        if (mode == ControlMode::kEmpty) {
            // A newly chosen folder starts with two kinds listed and the oldest first, so an
            // earlier filter cannot leave its list empty by hiding all three. Of the sort buttons
            // the visible one names the order a click switches to.
            kindShown_[0] = kindShown_[1] = true;
            view_.SetShown(kIdNormalShown, true);
            view_.SetShown(kIdEventShown, true);
            view_.SetShown(kIdNormalHidden, false);
            view_.SetShown(kIdEventHidden, false);
            oldestFirst_ = true;
            view_.SetShown(kIdSortNewest, true);
            view_.SetShown(kIdSortOldest, false);
        }
        SetGauge(0);
    }
    // Runs last because it reads mode_ and the state cleared above.
    ApplyEnabledStates();
}

// Works out the enabled controls afresh from the mode, full screen, the speed index and the
// bookmark flags. It has to run again after a change in one of these; SetControlMode does that for
// mode changes.
void PlaybackController::ApplyEnabledStates() {
    const bool open = recordingOpen();
    const bool notEmpty = mode_ != ControlMode::kEmpty;
    const bool fullShown = view_.FullScreenShown();
    view_.SetEnabled(kIdCapture, open && !fullShown);
    view_.SetEnabled(kIdPrint, open && !fullShown);
    for (int id : {kIdClipIn, kIdClipOut, kIdExportClip, kIdEvidence}) {
        view_.SetEnabled(id, open && !fullShown);
    }
    view_.SetEnabled(kIdFullScreen, open);
    for (int id : {kIdNormalShown, kIdEventShown, kIdUserShown, kIdNormalHidden, kIdEventHidden,
                   kIdUserHidden, kIdSortOldest, kIdSortNewest, kIdTripsShown, kIdTripsHidden}) {
        view_.SetEnabled(id, notEmpty);
    }
    for (int id : {kIdSlower, kIdPrevFile, kIdStepBack, kIdPause, kIdStepForward, kIdNextFile}) {
        view_.SetEnabled(id, open);
    }
    // "4x" is the fastest the speed commands reach: faster stays off there (Speed commands).
    view_.SetEnabled(kIdFaster, open && speedIndex_ < 5);
    // The flags are null while no annotations are loaded, so the bookmark buttons can be off
    // although a recording plays.
    const bool flags = open && bookmarkFlags() != nullptr;
    view_.SetEnabled(kIdPrevBookmark, flags);
    view_.SetEnabled(kIdNextBookmark, flags);
}

// ---- Folder and list

void PlaybackController::FolderCommand() {
    if (busy_) return;
    // Playback is held while the folder is chosen. A cancelled, empty or refused choice goes back
    // through Resume and leaves the list as it was.
    Suspend();
    const std::optional<std::string> chosen = view_.ChooseFolder(lastRecordingsFolder_);
    if (!chosen || chosen->empty()) {
        Resume();
        return;
    }
    if (ChooseRecordingsFolder(settingsFile_, *chosen, &lastRecordingsFolder_, &root_) != 1) {
        Resume();
        return;
    }
    // Suspend has already paused a running recording, so the saved state tells whether there is
    // one to stop.
    if (IsRunningOrPaused(savedState_)) Stop();
    LoadChosenRoot();
}

// The same loading as FolderCommand without a dialog. The open recording is stopped before the
// folder is checked, so a refused folder does not bring it back.
bool PlaybackController::LoadFolder(const std::string& chosenPath) {
    if (recordingOpen()) Stop();
    if (ChooseRecordingsFolder(settingsFile_, chosenPath, &lastRecordingsFolder_, &root_) != 1) {
        return false;
    }
    return LoadChosenRoot();
}

// Plays one file as a catalogue with a single entry. The path is checked before anything is
// stopped, so an unusable file leaves the current recording running. The result tells whether the
// recording really opened, not just that the file was recognised.
bool PlaybackController::OpenFile(const std::string& path) {
    std::string root;
    std::optional<RecordingEntry> entry = SingleFileEntry(path, &root);
    if (!entry) return false;
    if (recordingOpen()) Stop();
    SetControlMode(ControlMode::kEmpty);
    root_ = root;
    cardProtected_ = IsCardReadOnly(root_);
    singleFile_ = true;
    foreignCard_ = false;
    catalogue_ = {*entry};
    currentEntry_ = -1;
    currentRow_ = -1;
    // The empty-file check must come before the refill, which writes the reasons it found next to
    // the rows.
    FindEmptyFiles();
    RefillList();
    SetControlMode(ControlMode::kListed);
    for (MapWindow m : {MapWindow::kSmall, MapWindow::kLarge}) {
        if (view_.MapExists(m)) view_.CentreMap(m, kDefaultLatitude, kDefaultLongitude);
    }
    if (rowMap_.empty()) return false;
    SelectRow(0);
    OpenRow(0);
    return recordingOpen();
}

bool PlaybackController::LoadChosenRoot() {
    cardProtected_ = IsCardReadOnly(root_);
    singleFile_ = false;
    foreignCard_ = false;
    SetControlMode(ControlMode::kEmpty);
    // If the loading window ends with anything but 1, the controller stays in the empty mode set
    // just above.
    if (view_.RunLoadingWindow() != 1) return false;
    SetControlMode(ControlMode::kListed);
    for (MapWindow m : {MapWindow::kSmall, MapWindow::kLarge}) {
        if (view_.MapExists(m)) view_.CentreMap(m, kDefaultLatitude, kDefaultLongitude);
    }
    return true;
}

int PlaybackController::ScanAndList() {
    ScanOptions options;
    options.readOnly = cardReadOnly();
    CatalogueScan scan = ScanCatalogue(root_, options);
    catalogue_ = std::move(scan.entries);
    foreignCard_ = scan.foreignCard;
    // The old index would point into the replaced catalogue.
    currentEntry_ = -1;
    FindEmptyFiles();
    // Empty files and trips are worked out before RefillList, which shows both. The returned count
    // is of catalogue entries, not of rows: filters and trip rows make the two differ.
    BuildTrips();
    RefillList();
    return int(catalogue_.size());
}

int PlaybackController::AddBookmark(int second) {
    if (store_.readOnly()) {
        view_.Ask(kMsgWarning, kTextCardReadOnly);
        return -1;
    }
    const int stored = store_.AddBookmark(second);
    // Incidents are searched again when a bookmark was really stored. A result of -1 means a
    // read-only store, after the user has been warned.
    if (stored == 1) FindIncidents();
    return stored;
}

int PlaybackController::RemoveBookmark(int second) {
    if (store_.readOnly()) {
        view_.Ask(kMsgWarning, kTextCardReadOnly);
        return -1;
    }
    const int removed = store_.RemoveBookmark(second);
    if (removed == 1) FindIncidents();
    return removed;
}

int PlaybackController::SaveMemo(const std::string& text) {
    if (store_.readOnly()) {
        view_.Ask(kMsgWarning, kTextCardReadOnly);
        return -1;
    }
    return store_.SaveMemo(text);
}

// Rebuilds the list from the catalogue, the kind filter and the order. rowMap_ (row to catalogue
// entry) and rowTrip_ (row to trip, -1 for none) run parallel to the rows and must be replaced
// together, since OpenRow looks up both.
void PlaybackController::RefillList() {
    ListContent content;
    if (tripsShown() && !singleFile_) {
        RefillTripList(&content);
    } else {
        content =
            BuildListContent(catalogue_, kindShown_, oldestFirst_, currentEntry_, languageIndex_);
        rowTrip_.assign(content.rows.size(), -1);
    }
    rowMap_.clear();
    for (const ListRow& r : content.rows) rowMap_.push_back(r.entry);
    currentRow_ = content.currentRow;
    listLong_ = content.longList;
    // Tips, marks and problem texts are set after this call because they belong to rows of the new
    // list.
    view_.FillList(content);
    for (std::size_t row = 0; row < rowTrip_.size(); ++row) {
        if (rowTrip_[row] >= 0) view_.SetRowTip(int(row), RowTip(int(row)));
    }
    if (playingTrip_ >= 0 && currentRow_ >= 0) view_.SetRowData(currentRow_, 1);
    if (problems_.empty()) return;
    for (std::size_t row = 0; row < rowMap_.size(); ++row) {
        // Rows that belong to a trip are passed over; plain rows get the reason stored for their
        // file.
        if (rowTrip_.size() > row && rowTrip_[row] >= 0) continue;
        const std::string reason = rowProblem(int(row));
        if (!reason.empty()) view_.SetRowProblem(int(row), reason);
    }
}

void PlaybackController::FindEmptyFiles() {
    problems_.clear();
    // One look at each file when the catalogue is made, not at every refill.
    for (const RecordingEntry& e : catalogue_) {
        const std::string path = RecordingPath(root_, e);
        struct stat st {};
        // Only a regular file of length 0 is noted. A path that stat cannot read is left for the
        // open to judge. Reasons are kept by path, not by row, so sorting and filtering do not
        // misplace them.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
            problems_[path] = kProblemEmpty;
        }
    }
}

// Goes from row to entry to path. An index out of range or a file without a noted problem gives an
// empty string.
std::string PlaybackController::rowProblem(int row) const {
    if (row < 0 || row >= int(rowMap_.size())) return {};
    const int entry = rowMap_[size_t(row)];
    if (entry < 0 || entry >= int(catalogue_.size())) return {};
    const auto it = problems_.find(RecordingPath(root_, catalogue_[size_t(entry)]));
    return it == problems_.end() ? std::string() : it->second;
}

// An empty reason clears the note. If there was none, the method ends without touching the view,
// so OpenRow can call it after each successful open.
void PlaybackController::SetProblem(int row, const std::string& reason) {
    if (row < 0 || row >= int(rowMap_.size())) return;
    const int entry = rowMap_[size_t(row)];
    if (entry < 0 || entry >= int(catalogue_.size())) return;
    const std::string path = RecordingPath(root_, catalogue_[size_t(entry)]);
    if (reason.empty()) {
        if (problems_.erase(path) == 0) return;
    } else {
        problems_[path] = reason;
        // A name from a card reaches the terminal without its control characters.
        std::string shown = path;
        for (char& ch : shown) {
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative,
            // count as below 0x20 and turn into '?'.
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
        }
        std::fprintf(stderr, "nuvoviewer: %s: %s\n", shown.c_str(), reason.c_str());
    }
    view_.SetRowProblem(row, reason);
}

void PlaybackController::SelectRow(int row) {
    view_.SelectListRow(row);
    // Choosing a row takes the mouse wheel away from the volume; Wheel then returns false. The
    // brightness slider keeps it.
    if (wheelTarget_ == WheelTarget::kVolume) wheelTarget_ = WheelTarget::kNone;
}

// Each kind has two buttons of which one is visible. The "Shown" button is visible while the kind
// is listed, so a click on it hides the kind, and the "Hidden" button brings it back.
void PlaybackController::KindFilter(int id) {
    int kind = 0;
    bool shownButton = false;
    switch (id) {
        case kIdNormalShown:
            kind = 0;
            shownButton = true;
            break;
        case kIdEventShown:
            kind = 1;
            shownButton = true;
            break;
        case kIdUserShown:
            kind = 2;
            shownButton = true;
            break;
        case kIdNormalHidden:
            kind = 0;
            break;
        case kIdEventHidden:
            kind = 1;
            break;
        default:
            kind = 2;
            break;
    }
    static constexpr int kShownIds[3] = {kIdNormalShown, kIdEventShown, kIdUserShown};
    static constexpr int kHiddenIds[3] = {kIdNormalHidden, kIdEventHidden, kIdUserHidden};
    currentRow_ = -1;
    if (shownButton) {
        bool otherShown = false;
        for (int k = 0; k < 3; ++k) otherShown = otherShown || (k != kind && kindShown_[k]);
        if (!otherShown) return;  // at least one kind stays listed
        kindShown_[kind] = false;
        view_.SetShown(kShownIds[kind], false);
        view_.SetShown(kHiddenIds[kind], true);
    } else {
        kindShown_[kind] = true;
        view_.SetShown(kShownIds[kind], true);
        view_.SetShown(kHiddenIds[kind], false);
    }
    RefillList();
}

void PlaybackController::SortCommand(int id) {
    oldestFirst_ = id == kIdSortOldest;
    view_.SetShown(kIdSortNewest, oldestFirst_);
    view_.SetShown(kIdSortOldest, !oldestFirst_);
    // One row or none looks the same in either order, so no refill is needed.
    if (rowMap_.size() >= 2) RefillList();
}

// On another row this opens it; on the row already current it enters full screen, or there shows
// the next camera.
void PlaybackController::ListEnter(int row) {
    if (row < 0 || row >= int(rowMap_.size())) return;
    if (row != currentRow_) {
        OpenRow(row);
    } else if (view_.FullScreenShown()) {
        NextFullScreenCamera();
    } else {
        ToggleFullScreen();
    }
}

// ---- Opening a recording

void PlaybackController::OpenRow(int row) {
    // A trip's own row is let through even when current. OpenFailed sets currentRow_ to -1 before
    // a retry to get past this test.
    if (row == currentRow_ && !IsTripRow(row)) return;
    if (row < 0 || row >= int(rowMap_.size())) return;
    if (TripOfRow(row) >= 0) {
        // -1 asks for the trip as a whole; a row of one of its recordings passes that recording's
        // catalogue index.
        OpenTrip(TripOfRow(row), IsTripRow(row) ? -1 : rowMap_[size_t(row)], row);
        return;
    }
    SetControlMode(ControlMode::kListed);
    // The list stays disabled during the open, so a second row cannot be opened in the middle of
    // it. It is enabled again below after success and failure alike.
    view_.EnableListWindow(false);
    // The mark has to leave the old row before currentRow_ is overwritten.
    view_.SetRowData(currentRow_, 0);
    view_.SetRowData(row, 1);
    currentRow_ = row;
    currentEntry_ = rowMap_[size_t(row)];
    view_.SetWaitCursor(true);
    if (OpenRecording() == 1) {
        // Without records the timeline is still built: the seek bar needs it.
        EmptyReader none;
        IMetadataReader* reader = mainEngine_.MetadataReader();
        const RecordingEntry& e = catalogue_[size_t(currentEntry_)];
        telemetry_ =
            LoadRecordingTelemetry(reader ? *reader : none, PlayPaths(e).front(), durationSec_);
        // Set before the load, so that the load already knows whether it may write. For a file
        // opened alone or a foreign card the load is asked to put off writing until something is
        // stored.
        store_.SetReadOnly(cardReadOnly());
        store_.LoadAnnotations(
            root_, e.folder, AnnotationKeyOf(e), durationSec_,
            singleFile_ || foreignCard_ ? InfoWrites::kOnFirstStore : InfoWrites::kAtLoad);
        view_.SetLabel(Label::kMemo, store_.memo());
        view_.SetEnabled(kIdMemo, true);
        SetProblem(row, {});  // it plays after all
        clockOffset_.reset();
        // Without a start time read from recId the offset stays unset. The median keeps a few
        // stray samples from shifting it.
        if (const auto start = CameraSeconds(e.recId))
            clockOffset_ = MedianOffset(ClockOffsetSamples(telemetry_, *start));
        FindIncidents();
        // Play has already set these states inside OpenRecording, but before the annotations were
        // loaded; this second pass can enable the bookmark buttons.
        ApplyEnabledStates();
        ShowTripSummary();
        view_.SetWaitCursor(false);
    } else {
        // Nothing of the recording before may go on playing, in either engine: a failed open
        // leaves nothing to play, to show in full screen or to move on from.
        CloseEngines();
        // The busy cursor ends before the box is shown.
        view_.SetWaitCursor(false);
        OpenFailed();
    }
    view_.EnableListWindow(true);
}

// Returns 1 when the recording plays and 0 otherwise. A missing main file is caught before the
// engines are touched.
int PlaybackController::OpenRecording() {
    if (currentEntry_ < 0 || currentEntry_ >= int(catalogue_.size())) return 0;
    const RecordingEntry& e = catalogue_[size_t(currentEntry_)];
    // Channels in separate files play as one recording; a recovered copy for a file cut short.
    const std::vector<std::string> channels = PlayPaths(e);
    const std::string path = channels.front();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    // OpenEngines runs this for both engines, so they open the same files.
    if (!OpenEngines([&](IPlaybackEngine& engine) {
            return channels.size() > 1 ? engine.OpenChannels(channels) : engine.Open(path);
        })) {
        return 0;
    }
    view_.SetLabel(Label::kFileName, RecordingFileName(e));
    Play();
    return 1;
}

// Takes the open as a function, so the same setup serves different kinds of open. A failed main
// engine ends it before the duration and the view change; the result of the full-screen engine is
// not tested, so the window can play without it.
bool PlaybackController::OpenEngines(const std::function<int(IPlaybackEngine&)>& open) {
    mainEngine_.SetParserOption(0);
    if (open(mainEngine_) != 1) return false;
    fullCamera_ = 1;
    // Whole seconds, rounded down: 90,500 ms gives 90. A negative duration becomes 0 and a huge
    // one is capped, so the cast to int cannot overflow.
    durationSec_ = int(std::clamp<std::int64_t>(mainEngine_.GetDurationMs() / 1000, 0, INT32_MAX));
    view_.SetLabel(Label::kPosition, MinSec(0, durationSec_));
    // The Mute button is visible while the sound is on, so this sets the volume again without
    // cancelling a mute. At other speeds the output is left as it is.
    if (speedIndex_ == kNormalSpeedIndex && view_.IsShown(kIdMute)) Unmute();
    // The speed index outlives a change of recording, so the rate is handed to the engine again
    // after each open.
    const float rate = kSpeedTable[speedIndex_].rate;
    mainEngine_.SetRate(rate);
    mainEngine_.SetBrightness(1, brightness_);
    mainEngine_.SetMirror(1, mirrorCam1_);
    if (fullEngine_ && view_.FullScreenExists()) {
        view_.HideFullScreen();
        fullEngine_->Stop();
        fullEngine_->Close();
        fullEngine_->SetParserOption(1);
        open(*fullEngine_);
        fullEngine_->SetRate(rate);
        fullEngine_->SetBrightness(1, brightness_);
        fullEngine_->SetMirror(1, mirrorCam1_);
    }
    view_.ShowVideo(true);
    // The number of pictures is known only after the open, so the second camera's settings follow
    // here. Its window comes up later through the timer, which checks the conditions again.
    if (mainEngine_.GetVideoCount() > 1) {
        view_.SetCameraTitle(2, mirrorCam2_ == 1);
        mainEngine_.SetBrightness(2, brightness_);
        mainEngine_.SetMirror(2, mirrorCam2_);
        if (fullEngine_ && view_.FullScreenExists()) {
            fullEngine_->SetBrightness(2, brightness_);
            fullEngine_->SetMirror(2, mirrorCam2_);
        }
        view_.StartTimer(kTimerSecondCamera);
    }
    return true;
}

void PlaybackController::ShowTripSummary() {
    // Without a distance the label keeps the "0 km " that SetControlMode wrote.
    if (std::optional<std::string> d = DistanceLabelText(routeTelemetry())) {
        view_.SetLabel(Label::kDistance, *d);
    }
    view_.SetLabel(Label::kAverageMax, SpeedLabelText(routeTelemetry()));
    if (telemetry_.hasArrays() || !telemetry_.positions.empty() || bookmarkFlags()) {
        view_.ShowGraph(true);
    }
    view_.StartTimer(kTimerPosition);
    view_.StartTimer(kTimerMap);
    const MapWindow map = mapSize_ == "0" ? MapWindow::kSmall : MapWindow::kLarge;
    if (view_.MapExists(map) && !view_.MapShown(map)) view_.ShowMap(map, mapVisible_ == 1);
}

// Tells a vanished folder from a single bad file. In the first case the list gives way to a
// placeholder; in the second the row gets the reason, and a file cut short may be tried again from
// a recovered copy.
void PlaybackController::OpenFailed() {
    if (IsRecordingsRootGone(root_)) {
        catalogue_.clear();
        rowMap_.clear();
        ListContent placeholder;
        placeholder.visible = true;
        placeholder.placeholder = true;
        placeholder.longList = listLong_;
        view_.FillList(placeholder);
        view_.Ask(kMsgWarning, kTextInvalidDrive);
    } else {
        // The box says only "Loading Error."; the row and the terminal say why.
        std::string reason;
        if (currentEntry_ >= 0 && currentEntry_ < int(catalogue_.size())) {
            reason = OpenFailureReason(RecordingPath(root_, catalogue_[size_t(currentEntry_)]));
            SetProblem(currentRow_, reason);
        }
        // Cut short by a power loss: it plays from a recovered copy (made now if the user wants).
        if (reason == kProblemCutShort && TakeRecoveredCopies()) {
            // Row and entry are saved because the nested open resets them.
            const int row = currentRow_;
            const int entry = currentEntry_;
            reopening_ = true;
            currentRow_ = -1;
            if (TripOfRow(row) >= 0) {
                OpenTrip(TripOfRow(row), entry, row);
            } else {
                OpenRow(row);
            }
            reopening_ = false;
            // No box here: if the copy failed too, the nested call has already shown one.
            return;
        }
        view_.Ask(kMsgWarning, kTextLoadingError);
    }
}

// Stop comes first, while the recording's state is still there. The box comes last, so the list
// behind it is already empty.
void PlaybackController::CardPulled() {
    Stop();
    catalogue_.clear();
    rowMap_.clear();
    SetControlMode(ControlMode::kEmpty);
    view_.FillList(ListContent{});
    view_.Ask(kMsgWarning, kTextInvalidDrive);
}

// Moves to the neighbouring row, from the buttons or when PositionUpdate reaches the end. Past the
// first or last row nothing opens: the mode falls back to kListed and the row loses its selection
// and mark.
void PlaybackController::NextFile(bool previous) {
    if (playingTrip_ >= 0) {
        NextTripFile(previous);
        return;
    }
    CloseEngines();
    const int rows = int(rowMap_.size());
    if (previous && rows > 0 && currentRow_ - 1 >= 0) {
        const int row = currentRow_ - 1;
        SelectRow(row);
        OpenRow(row);
        return;
    }
    // The test for currentRow_ keeps the "next" command from opening row 0 when no row is current,
    // as -1 + 1 would be a valid row.
    if (!previous && currentRow_ >= 0 && rows > 0 && currentRow_ + 1 < rows) {
        const int row = currentRow_ + 1;
        SelectRow(row);
        OpenRow(row);
        return;
    }
    SetControlMode(ControlMode::kListed);
    view_.SelectListRow(-1);
    if (rows > 0) view_.SetRowData(currentRow_, 0);
    currentRow_ = -1;
}

// ---- Steps, bookmarks, seeking

void PlaybackController::StepOrBookmark(int id) {
    if (!HasRecording()) return;
    // The engine is asked directly because currentSec_ is refreshed only about once a second while
    // playing.
    const int c = SecondsOf(mainEngine_.GetPosition());
    std::optional<int> t;
    const std::vector<std::uint8_t>* flags = bookmarkFlags();
    auto flagAt = [flags](int s) {
        return flags && s >= 0 && s < int(flags->size()) && (*flags)[size_t(s)] == 1;
    };
    switch (id) {
        case kIdStepBack:
            // Near the start the step stops at 0: from second 3 it goes to 0, not to -2.
            t = std::max(c - 5, 0);
            break;
        case kIdStepForward:
            t = std::min(c + 5, durationSec_);
            break;
        case kIdPrevBookmark:
            if (!flags) return;
            // Starting two seconds back lets repeated presses move on: one second after a bookmark
            // at 40, c is 41 and the search begins at 39. Second 0 is not searched.
            for (int s = c - 2; s >= 1; --s) {
                if (flagAt(s)) {
                    t = s;
                    break;
                }
            }
            break;
        case kIdNextBookmark:
            if (!flags) return;
            for (int s = std::max(c + 2, 1); s < durationSec_; ++s) {
                if (flagAt(s)) {
                    t = s;
                    break;
                }
            }
            break;
        default:
            return;
    }
    // Without a bookmark in that direction t is empty and the position stays.
    if (t) SeekToSecond(*t);
}

// Seeks both engines and updates thumb and label at once, as the position timer may be stopped.
// The engines count 100 ns units, so second 7 becomes 70,000,000. CheckTripPart comes last because
// it depends on the new second.
void PlaybackController::SeekToSecond(int t) {
    mainEngine_.SeekTo(std::int64_t(t) * 1000 * 10000);
    if (fullEngine_ && fullEngine_->GetState() != -1)
        fullEngine_->SeekTo(std::int64_t(t) * 1000 * 10000);
    currentSec_ = t;
    if (t >= 0 && t < int(Timeline().size())) seekThumbX_ = Timeline()[size_t(t)];
    view_.StartTimer(kTimerSliders);
    SetPositionLabel(t);
    CheckTripPart();
}

void PlaybackController::SetPositionLabel(int second) {
    view_.SetLabel(Label::kPosition, MinSec(second, durationSec_));
}

// Takes a second of the recording now playing. Within a trip this is first converted to the trip's
// own time, which timeline, label and engines use; if there is no matching time, nothing moves.
// Playback is left paused at the new place.
void PlaybackController::JumpToSecond(int s) {
    if (playingTrip_ >= 0 && tripPart_ >= 0 && tripPart_ < int(tripParts_.size())) {
        const int member = tripParts_[size_t(tripPart_)].member;
        const auto t = TripTimeOfMember(tripParts_, trips_.inputs(), member, s);
        if (!t) return;
        s = std::clamp(WholeSecond(*t), 0, std::max(durationSec_, 0));
    }
    if (s >= 0 && s < int(Timeline().size())) seekThumbX_ = Timeline()[size_t(s)];
    view_.StartTimer(kTimerSliders);
    if (mainEngine_.GetState() != -1) mainEngine_.SeekTo(std::int64_t(s) * 1000 * 10000);
    if (fullEngine_ && fullEngine_->GetState() != -1)
        fullEngine_->SeekTo(std::int64_t(s) * 1000 * 10000);
    MapMove(s);
    currentSec_ = s;
    SetPositionLabel(s);
    Pause();
    CheckTripPart();
}

// ---- Speed and sound

void PlaybackController::SpeedCommand(int id) {
    const auto volumeForIndex = [this] {
        // Sound is heard at normal speed only. The factor maps volume 0 to 100 onto 0 to 65535: 50
        // gives 32767.
        view_.SetOutputVolume(speedIndex_ == kNormalSpeedIndex ? int(volume_ * 655.35) : 0);
    };
    if (id == kIdSlower) {
        // These commands keep the index between 1 and 5; at either end a further press changes
        // nothing but still sets the rate again.
        if (speedIndex_ > 1) {
            --speedIndex_;
            volumeForIndex();
        }
    } else if (id == kIdFaster) {
        if (speedIndex_ < 5) {
            ++speedIndex_;
            volumeForIndex();
        }
    } else {
        speedIndex_ = kNormalSpeedIndex;
        Unmute();
    }
    const float rate = kSpeedTable[speedIndex_].rate;
    mainEngine_.SetRate(rate);
    if (fullEngine_) fullEngine_->SetRate(rate);
    // The button that returns to normal speed also displays the current one, and is enabled only
    // when there is something to return from.
    view_.SetButtonText(kIdNormalSpeed, kSpeedTable[speedIndex_].label);
    view_.SetEnabled(kIdNormalSpeed, speedIndex_ != kNormalSpeedIndex);
    view_.SetEnabled(kIdSlower, speedIndex_ > 0);
    if (id == kIdFaster) view_.SetEnabled(kIdFaster, speedIndex_ < 5);
    if (id == kIdSlower) view_.SetEnabled(kIdFaster, speedIndex_ < 6);
    if (id == kIdNormalSpeed) {
        view_.SetEnabled(kIdSlower, true);
        view_.SetEnabled(kIdFaster, true);
    }
}

void PlaybackController::Mute() {
    // volume_ keeps its value, so Unmute can restore it. Which button of the pair is visible is
    // the record of the mute state, and OpenEngines reads it.
    view_.SetOutputVolume(0);
    view_.SetShown(kIdUnmute, true);
    view_.SetShown(kIdMute, false);
}

void PlaybackController::Unmute() {
    view_.SetShown(kIdMute, true);
    view_.SetShown(kIdUnmute, false);
    view_.SetOutputVolume(int(volume_ * 655.35));
}

// ---- Map, modal windows, full screen, mirroring

void PlaybackController::MapCommand() {
    view_.FocusRowMap();
    // The choice is kept even when no map window exists; ShowTripSummary applies it to the next
    // recording.
    mapVisible_ = 1 - mapVisible_;
    if (mapSize_ == "0" && view_.MapExists(MapWindow::kSmall)) {
        view_.ShowMap(MapWindow::kSmall, mapVisible_ == 1);
    } else if (view_.MapExists(MapWindow::kLarge)) {
        view_.ShowMap(MapWindow::kLarge, mapVisible_ == 1);
    }
}

void PlaybackController::ModalCommand(int id) {
    if (id != kIdMemo) {
        if (busy_) return;
        // Must come before Suspend: ToggleFullScreen ends in Play and would undo the pause. The
        // memo window is exempt from this and from the busy test.
        if (view_.FullScreenShown()) ToggleFullScreen();
    }
    Suspend();
    view_.RunModal(id == kIdAbout      ? Modal::kAbout
                   : id == kIdSettings ? Modal::kConfig
                                       : Modal::kMemo);
    Resume();
}

void PlaybackController::ToggleFullScreen() {
    if (!view_.FullScreenExists()) return;
    // Entering needs an open recording; leaving is always possible.
    if (!view_.FullScreenShown() && !HasRecording()) return;
    if (view_.FullScreenShown()) {
        view_.ShowVideo(true);
        if (mainEngine_.GetVideoCount() > 1) view_.ShowSecondCamera(true);
        view_.ShowFullScreen(false);
    } else {
        view_.ShowVideo(false);
        // Stops a pending second-camera window from appearing once full screen is up.
        view_.StopTimer(kTimerSecondCamera);
        view_.ShowSecondCamera(false);
        fullCamera_ = 1;
        view_.ShowFullScreen(true);
    }
    // Play goes through SetControlMode, which refreshes the controls that depend on full screen.
    // It also means that a paused recording runs on after the switch.
    Play();
}

// Cameras count from 1 and channels from 0, so camera 3 needs channel 2. With three channels the
// order is 1, 2, 3, 1; with two, no channel has to be selected.
void PlaybackController::NextFullScreenCamera() {
    if (!fullEngine_ || !view_.FullScreenShown() || fullEngine_->GetVideoCount() < 2) return;
    const int cameras = std::max(2, fullEngine_->GetChannelCount());
    const int next = fullCamera_ >= cameras ? 1 : fullCamera_ + 1;
    if (next >= 2 && fullEngine_->GetChannelCount() > 2) fullEngine_->SelectSecondChannel(next - 1);
    fullCamera_ = next;
    view_.ShowFullScreenCamera(next);
}

void PlaybackController::NextSecondChannel() {
    if (!HasRecording() || view_.FullScreenShown()) return;
    const int channels = mainEngine_.GetChannelCount();
    if (channels < 3) return;
    const int current = mainEngine_.GetSecondChannel();
    // Channel 0 is left out of the round because this changes the second picture only. Four
    // channels give 1, 2, 3, 1. The title changes only if the engine accepted the channel.
    const int next = current + 1 >= channels ? 1 : current + 1;
    if (mainEngine_.SelectSecondChannel(next) != 1) return;
    view_.SetCameraTitle(next + 1, mirrorCam2_ == 1);
}

void PlaybackController::ToggleMirror(int camera) {
    if (view_.FullScreenShown()) return;
    if (camera == 1) {
        mirrorCam1_ = 1 - mirrorCam1_;
        view_.SetCameraTitle(1, mirrorCam1_ == 1);
        mainEngine_.SetMirror(1, mirrorCam1_);
        if (fullEngine_) fullEngine_->SetMirror(1, mirrorCam1_);
    } else if (camera == 2 && mainEngine_.GetVideoCount() > 1) {
        mirrorCam2_ = 1 - mirrorCam2_;
        // The title carries the number of the camera now in the second picture, at least 2, while
        // the mirror setting belongs to the picture and not to the channel.
        view_.SetCameraTitle(std::max(2, mainEngine_.GetSecondChannel() + 1), mirrorCam2_ == 1);
        mainEngine_.SetMirror(2, mirrorCam2_);
        if (fullEngine_) fullEngine_->SetMirror(2, mirrorCam2_);
    }
}

// True means the key is used up; false leaves it to the caller. With no recording open, Enter, Esc
// and Space are used up without effect.
bool PlaybackController::Key(int key) {
    switch (key) {
        case kKeyReturn:
        case kKeyEnter:
        case kKeyEscape:
        case kKeySpace: {
            savedState_ = mainEngine_.GetState();
            if (!IsRunningOrPaused(savedState_)) return true;
            if (key == kKeySpace) {
                if (view_.IsShown(kIdPause))
                    Pause();
                else
                    Play();
            } else if (key == kKeyEscape) {
                // Out of full screen first; in the window, Esc drops the clip's points.
                if (view_.FullScreenShown())
                    ToggleFullScreen();
                else
                    ClearClip();
            } else if (!view_.FullScreenShown()) {
                ToggleFullScreen();
            } else {
                NextFullScreenCamera();
            }
            return true;
        }
        case kKeyOne:
            ToggleMirror(1);
            return true;
        case kKeyTwo:
            ToggleMirror(2);
            return true;
        case kKeyThree:
            NextSecondChannel();
            return true;
        // The keys of media players: 5-second steps as the step buttons, a picture at a time
        // while paused, the start and the end.
        case kKeyLeft:
        case kKeyRight:
            Command(key == kKeyLeft ? kIdStepBack : kIdStepForward);
            return true;
        case kKeyComma:
        case kKeyPeriod:
            StepPicture(key == kKeyComma ? -1 : 1);
            return true;
        case kKeyI:
        case kKeyO:
            SetClipPoint(key == kKeyO);
            return true;
        case kKeyN:
        case kKeyShiftN:
            NextIncident(key == kKeyShiftN);
            return true;
        case kKeyHome:
        case kKeyEnd:
            // End goes to the last second, not to the duration: PositionUpdate takes currentSec_
            // >= durationSec_ as the end and would open the next file. A 60-second recording lands
            // on 59.
            if (HasRecording()) SeekToSecond(key == kKeyHome ? 0 : std::max(durationSec_ - 1, 0));
            return true;
        default:
            return false;
    }
}

void PlaybackController::StepPicture(int direction) {
    if (!HasRecording() || mainEngine_.GetState() != 1) return;  // paused
    // In 100 ns units, like the position, so 30 pictures a second make a step of about 333,333. An
    // interval of 0 or less gives no step. The duration is in milliseconds and is multiplied by
    // 10,000 to match.
    const std::int64_t step = mainEngine_.FrameInterval();
    if (step <= 0) return;
    const std::int64_t end = mainEngine_.GetDurationMs() * 10'000;
    const std::int64_t target =
        std::clamp(mainEngine_.GetPosition() + direction * step, std::int64_t(0), end);
    mainEngine_.SeekTo(target);
    if (fullEngine_ && fullEngine_->GetState() != -1) fullEngine_->SeekTo(target);
    currentSec_ = SecondsOf(target);
    SetPositionLabel(currentSec_);
    CheckTripPart();
}

// ---- Position display and sliders

int PlaybackController::GaugeIndexFor(int v) {
    if (v <= 0) return 0;
    const int k = int(std::trunc(v / 2.5)) - 1;
    // Speeds past the last needle picture keep the last one.
    return std::clamp(k, 0, 87);
}

void PlaybackController::Timer(int id) {
    switch (id) {
        case kTimerSliders:
            RepaintSliders();
            break;
        case kTimerPosition:
            PositionUpdate();
            break;
        case kTimerSecondCamera:
            view_.StopTimer(kTimerSecondCamera);  // one-shot
            // Checked again because the recording may have closed or full screen begun since the
            // timer was started.
            if (HasRecording() && mainEngine_.GetVideoCount() > 1 && !view_.FullScreenShown())
                view_.ShowSecondCamera(true);
            break;
        case kTimerMap:
            MapFollowUp();
            break;
        case kTimerTrips:
            TakeTripFacts();
            break;
        default:
            break;
    }
}

void PlaybackController::RepaintSliders() {
    view_.SetSliderValue(kIdSeekBar, seekThumbX_);
    view_.SetSliderValue(kIdVolume, volume_);
    view_.SetSliderValue(kIdBrightness, brightness_);
}

void PlaybackController::PositionUpdate() {
    if (!HasRecording()) return;
    // A read error alone does not count as a pulled card; the recordings folder must be gone too.
    if (mainEngine_.ReadFailed() && IsRecordingsRootGone(root_)) {
        CardPulled();
        return;
    }
    currentSec_ = SecondsOf(mainEngine_.GetPosition());
    if (currentSec_ >= durationSec_) {
        // The next open replaces the state used below, so this tick ends here.
        NextFile(false);
        return;
    }
    CheckTripPart();
    const Telemetry& route = routeTelemetry();
    const bool speeds =
        !route.speeds.empty() && currentSec_ >= 0 && currentSec_ < int(route.speeds.size());
    const int v = speeds ? route.speeds[size_t(currentSec_)] : 0;
    const int k = GaugeIndexFor(v);
    if (k != gaugeIndex_) SetGauge(k);
    SetPositionLabel(currentSec_);
    view_.SetLabel(Label::kSpeed, std::to_string(speeds ? v : 0) + " km/h");
    // While the user holds the thumb, the timer must not pull it back to the playing position.
    if (!seekDragging_) {
        const auto& tl = Timeline();
        seekThumbX_ =
            currentSec_ >= 0 && currentSec_ < int(tl.size()) ? tl[size_t(currentSec_)] : 0;
        view_.SetSliderValue(kIdSeekBar, seekThumbX_);
    }
}

void PlaybackController::MapFollowUp() {
    // With nothing open the duration is -1, so second 0 fails the test and the map stays still.
    if (currentSec_ <= durationSec_) MapMove(currentSec_);
}

void PlaybackController::MapMove(int s) {
    const auto& p = routeTelemetry().positions;
    const bool fix =
        s >= 0 && s < int(p.size()) && IsFixPosition(p[size_t(s)].latitude, p[size_t(s)].longitude);
    for (MapWindow m : {MapWindow::kSmall, MapWindow::kLarge}) {
        if (!view_.MapExists(m)) continue;
        // A second without a fix never shows the vehicle somewhere it was not.
        if (fix) {
            view_.ShowMapPosition(m, p[size_t(s)].latitude, p[size_t(s)].longitude);
        } else {
            view_.ShowNoMapPosition(m);
        }
    }
}

bool PlaybackController::InsideWindow(const ClientPoint& p) const {
    const LayoutRect r = LayoutTable(kWindowEntry, layoutIndex_);
    return p.x >= 0 && p.x < r.width && p.y >= 0 && p.y < r.height;
}

// Finds the second whose thumb position lies nearest to c by walking up the timeline until x plus
// half a step reaches c. With a width of 600 and 60 seconds the step is 10 and d is 5; for thumbs
// at 0, 10, 20 and so on, c = 27 passes 25 but not 35 and gives 3. The result stays below the
// duration, and recordings under 2 seconds give 0.
int PlaybackController::SeekTargetFor(int c) const {
    const int slots = durationSec_ > 0 ? durationSec_ : kShortTimelineSlots;
    const float step = float(LayoutTable(kSeekBarEntry, layoutIndex_).width) / float(slots);
    const int d = int(step * 0.5f);
    const auto& tl = Timeline();
    int s = 0;
    while (durationSec_ >= 2 && s < int(tl.size()) && tl[size_t(s)] + d < c &&
           s + 1 < durationSec_) {
        ++s;
    }
    return s;
}

void PlaybackController::SliderPressed(int id) {
    const std::optional<ClientPoint> cursor = view_.CursorPosition();
    if (id == kIdSeekBar) {
        if (durationSec_ < 0) return;
        // Set before the cursor test, so that the timer leaves the thumb alone from the press on.
        // A press only picks a target and shows its time; SliderReleased does the seek.
        seekDragging_ = true;
        if (!cursor) return;
        const int c = cursor->x - LayoutTable(kSeekBarEntry, layoutIndex_).x;
        const int s = SeekTargetFor(c);
        seekTargetSec_ = s;
        const auto& tl = Timeline();
        seekThumbX_ = s < int(tl.size()) ? tl[size_t(s)] : 0;
        view_.StartTimer(kTimerSliders);
        view_.ShowTip(Tip::kPosition, ClockText(s));
        return;
    }
    if (id == kIdVolume || id == kIdBrightness) {
        // The slider pressed last receives the mouse wheel.
        wheelTarget_ = id == kIdVolume ? WheelTarget::kVolume : WheelTarget::kBrightness;
        if (!cursor) return;
        SliderDragged(id);
    }
}

void PlaybackController::SliderDragged(int id) {
    const std::optional<ClientPoint> cursor = view_.CursorPosition();
    if (id == kIdSeekBar) {
        if (durationSec_ < 0) return;
        const int b = view_.SliderValue(kIdSeekBar);
        view_.SetSliderValue(kIdSeekBar, b);
        const int s = SeekTargetFor(b);
        seekTargetSec_ = s;
        if (cursor && InsideWindow(*cursor)) {
            view_.ShowTip(Tip::kPosition, ClockText(s));
        } else {
            view_.HideTip(Tip::kPosition);
        }
        return;
    }
    if (id == kIdVolume) {
        volume_ = view_.SliderValue(kIdVolume);
        wheelTarget_ = WheelTarget::kVolume;
        view_.SetSliderValue(kIdVolume, volume_);
        // Moving the volume cancels a mute, and this call is also what sends the new volume to the
        // output.
        Unmute();
        if (cursor && InsideWindow(*cursor)) {
            view_.ShowTip(Tip::kVolume, std::to_string(volume_));
        } else {
            view_.HideTip(Tip::kVolume);
        }
    } else if (id == kIdBrightness) {
        brightness_ = view_.SliderValue(kIdBrightness);
        wheelTarget_ = WheelTarget::kBrightness;
        view_.SetSliderValue(kIdBrightness, brightness_);
        ApplyBrightness();
        if (cursor && InsideWindow(*cursor)) {
            // Brightness runs from 0 to 100 but is shown from -150 to 150, with 50 as the neutral
            // 0; 60 reads as 30.
            view_.ShowTip(Tip::kBrightness, std::to_string(brightness_ * 3 - 150));
        } else {
            view_.HideTip(Tip::kBrightness);
        }
    }
}

void PlaybackController::SliderReleased(int id) {
    if (id != kIdSeekBar) {
        // Volume and brightness already take effect while dragged, so a release is one last drag.
        // The seek bar seeks only on release, which spares the engines a seek for each movement.
        SliderDragged(id);
        return;
    }
    seekDragging_ = false;
    view_.HideTip(Tip::kPosition);
    SeekFromBar(seekTargetSec_);
}

void PlaybackController::SliderCaptureEnded(int id) {
    if (id != kIdSeekBar || !seekDragging_) return;
    // The release left the value where the press found it (a click on the thumb): no seek, but
    // the drag is over and the thumb shows the position again.
    seekDragging_ = false;
    view_.HideTip(Tip::kPosition);
    const auto& tl = Timeline();
    seekThumbX_ = currentSec_ >= 0 && currentSec_ < int(tl.size()) ? tl[size_t(currentSec_)] : 0;
    view_.StartTimer(kTimerSliders);
}

// Limits the target to 0 up to the duration. With nothing open the thumb goes back to 0 and the
// engines are not asked to seek unless one is running or paused.
void PlaybackController::SeekFromBar(int second) {
    seekTargetSec_ = std::max(second, 0);
    if (durationSec_ < 0) {
        seekThumbX_ = 0;
    } else {
        seekTargetSec_ = std::min(seekTargetSec_, durationSec_);
        const auto& tl = Timeline();
        seekThumbX_ = seekTargetSec_ < int(tl.size()) ? tl[size_t(seekTargetSec_)] : 0;
    }
    view_.StartTimer(kTimerSliders);
    if (IsRunningOrPaused(mainEngine_.GetState())) {
        mainEngine_.SeekTo(std::int64_t(seekTargetSec_) * 1000 * 10000);
        if (fullEngine_ && fullEngine_->GetState() != -1)
            fullEngine_->SeekToMs(seekTargetSec_ * 1000);
    }
    // Moved here directly because the map timer is stopped while paused.
    MapMove(seekTargetSec_);
    currentSec_ = seekTargetSec_;
    if (durationSec_ >= 0) SetPositionLabel(currentSec_);
    CheckTripPart();
}

void PlaybackController::ApplyBrightness() {
    mainEngine_.SetBrightness(1, brightness_);
    if (mainEngine_.GetVideoCount() > 1) mainEngine_.SetBrightness(2, brightness_);
    if (fullEngine_) {
        fullEngine_->SetBrightness(1, brightness_);
        if (fullEngine_->GetVideoCount() > 1) fullEngine_->SetBrightness(2, brightness_);
    }
}

// False means that no slider has the wheel. True is also returned for a movement too small to
// change the value, since it has been added to the sum.
bool PlaybackController::Wheel(int delta) {
    if (wheelTarget_ == WheelTarget::kNone) return false;
    // What is left over from one slider must not count towards a notch of the other.
    if (wheelTarget_ != wheelAccumulatorTarget_) {
        wheelAccumulator_ = 0;
        wheelAccumulatorTarget_ = wheelTarget_;
    }
    // A touchpad sends small deltas: they add up to notches of 120, each in its own direction.
    // Turning the other way drops what was left of the old direction.
    if ((delta > 0 && wheelAccumulator_ < 0) || (delta < 0 && wheelAccumulator_ > 0))
        wheelAccumulator_ = 0;
    wheelAccumulator_ += delta;
    // The division cuts towards zero, so both directions work alike: 150 gives one notch and
    // leaves 30, -150 gives -1 and leaves -30.
    const int notches = wheelAccumulator_ / kWheelNotch;
    wheelAccumulator_ -= notches * kWheelNotch;
    if (notches == 0) return true;
    int& value = wheelTarget_ == WheelTarget::kVolume ? volume_ : brightness_;
    value = std::clamp(value + notches, 0, 100);
    if (wheelTarget_ == WheelTarget::kVolume) {
        view_.SetSliderValue(kIdVolume, volume_);
        Unmute();
    } else {
        view_.SetSliderValue(kIdBrightness, brightness_);
        ApplyBrightness();
    }
    return true;
}

// ---- Exit

void PlaybackController::ExitViewer() {
    if (busy_) return;
    if (view_.FullScreenShown()) ToggleFullScreen();
    Suspend();
    if (view_.Ask(kMsgYesNo, kTextExitQuestion) != 1) {
        Resume();
        return;
    }
    WriteSettings(settingsFile_, CurrentSettings());  // a failure to write is not shown
    mainEngine_.Stop();
    mainEngine_.Close();
    if (fullEngine_) {
        fullEngine_->Stop();
        fullEngine_->Close();
    }
    // Stopped so that no later tick asks the closed engines for a position.
    view_.StopTimer(kTimerPosition);
    view_.StopTimer(kTimerMap);
    telemetry_ = Telemetry{};
    catalogue_.clear();
    rowMap_.clear();
    store_.CloseAnnotations();
    // Comes last because the steps before it still use the view.
    view_.CloseViewer();
}

}  // namespace nv

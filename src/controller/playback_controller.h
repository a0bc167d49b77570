#pragma once
// The playback controller: everything the main window does with the recording being played.
// It loads a recordings folder, opens a list row in both engines, plays, pauses, steps, changes
// speed and sound, jumps between bookmarks and files, follows the position once a second and
// sets the controls' states to match. It owns no window: the main window implements
// IControllerView and forwards its commands, keys, slider messages and timers here, so every
// rule runs headless in the tests against fake engines and a fake view.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "annotations/annotation_store.h"
#include "base/settings.h"
#include "controller/control_ids.h"
#include "evidence/evidence_package.h"
#include "export/clip_request.h"
#include "media/engine_interface.h"
#include "recordings/catalogue.h"
#include "recordings/rec_list_model.h"
#include "telemetry/telemetry_model.h"
#include "trips/trip_index.h"
#include "trips/trip_list.h"

namespace nv {

struct SpeedStep {
    const char* label;
    float rate;
};
inline constexpr SpeedStep kSpeedTable[] = {
    {"1/8x", 0.125f}, {"1/4x", 0.25f}, {"1/2x", 0.5f}, {"1x", 1.0f},
    {"2x", 1.5f},     {"4x", 2.0f},    {"8x", 4.0f},
};
inline constexpr int kNormalSpeedIndex = 3;

enum class Label { kPosition, kFileName, kSpeed, kDistance, kAverageMax, kMemo };
enum class Tip { kPosition, kVolume, kBrightness };
enum class MapWindow { kSmall, kLarge };
enum class WheelTarget { kNone, kVolume, kBrightness };
enum class Modal { kAbout, kConfig, kMemo };

// The kinds of the clip's in and out points' marks, after the incidents' kinds.
inline constexpr int kMarkClipIn = 4;
inline constexpr int kMarkClipOut = 5;

// A mark on the seek bar: where, what (IncidentKind, or the clip's points) and its tip.
struct TimelineMark {
    int x = 0;
    int kind = 0;
    std::string tip;
    bool operator==(const TimelineMark&) const = default;
};

struct ClientPoint {
    int x = 0;
    int y = 0;
};

// Where the map windows are centred when a folder has been loaded.
inline constexpr const char* kDefaultLatitude = "37.5016902";
inline constexpr const char* kDefaultLongitude = "126.789332";

// "mm:ss", or "h:mm:ss" from an hour on: a second of the seek bar's tips and incident marks.
std::string ClockText(int second);

// What the controller needs of the windows.
class IControllerView {
  public:
    virtual ~IControllerView() = default;

    // Main window controls by identifier.
    virtual void SetEnabled(int id, bool on) = 0;
    virtual void SetShown(int id, bool on) = 0;
    virtual bool IsShown(int id) const = 0;
    virtual void SetButtonText(int id, const std::string& text) = 0;
    virtual void SetLabel(Label label, const std::string& text) = 0;
    // Shows gauge image k, then hides image `previous` when it is another one.
    virtual void ShowGaugeImage(int k, int previous) = 0;
    // Moves a slider's thumb and repaints it at once.
    virtual void SetSliderValue(int id, int value) = 0;
    virtual int SliderValue(int id) const = 0;
    virtual void StartTimer(int id) = 0;
    virtual void StopTimer(int id) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Level 0 to 65535 for both channels.
    virtual void SetOutputVolume(int level) = 0;
    // The cursor in the main window's client coordinates, when it can be read.
    virtual std::optional<ClientPoint> CursorPosition() const = 0;
    virtual void ShowTip(Tip tip, const std::string& text) = 0;
    virtual void HideTip(Tip tip) = 0;
    virtual void FocusRowMap() = 0;
    virtual void MinimiseWindow() = 0;
    // Ends the run (the exit sequence has done its work).
    virtual void CloseViewer() = 0;

    // Video views and the second-camera window.
    virtual void ShowVideo(bool on) = 0;
    virtual void ShowSecondCamera(bool on) = 0;
    // camera 1 for the main view; 2, 3 or 4 for the channel the second-camera window shows.
    virtual void SetCameraTitle(int camera, bool mirrored) = 0;

    // Recording list window.
    virtual void FillList(const ListContent& content) = 0;
    // Item data of a visible row (0 ordinary, 1 playing); row -1: every row.
    virtual void SetRowData(int row, int data) = 0;
    // Selects a row of the visible list; -1 clears the selection.
    virtual void SelectListRow(int row) = 0;
    // Why the recording of a visible row does not play (a short English phrase such as "empty
    // file" or "not a video file"), for the row's broken-file mark and tool tip; empty: the row
    // plays again. Sent after every FillList for each row with a known reason (an earlier failed
    // open, or an empty file found when the list was filled), and when an open fails or succeeds.
    // A view without such a mark ignores it.
    virtual void SetRowProblem(int /*row*/, const std::string& /*reason*/) {}
    // A row's tool tip (a trip row's facts and camera clock), and a row's text once more facts
    // are known; a view without them ignores them.
    virtual void SetRowTip(int /*row*/, const std::string& /*tip*/) {}
    virtual void SetRowText(int /*row*/, const std::string& /*text*/) {}
    virtual void ShowListWindow(bool on) = 0;
    virtual void EnableListWindow(bool on) = 0;

    // A recording cut short by a power loss (catalogue entry): asks whether to recover it into
    // a copy and does so; true when copies of its cut files now exist. A view without it says
    // "Loading Error." as for any file that does not open.
    virtual bool OfferRecovery(int /*entry*/) { return false; }

    // Graph window: rebuilt from the telemetry and bookmarks, then shown; or hidden.
    virtual void ShowGraph(bool on) = 0;
    // The incidents' marks on the seek bar; empty clears them.
    virtual void SetTimelineMarks(const std::vector<TimelineMark>& /*marks*/) {}

    // Map windows.
    virtual bool MapExists(MapWindow map) const = 0;
    virtual bool MapShown(MapWindow map) const = 0;
    virtual void ShowMap(MapWindow map, bool on) = 0;
    virtual void CentreMap(MapWindow map, const std::string& latitude,
                           const std::string& longitude) = 0;
    virtual void ShowMapPosition(MapWindow map, double latitude, double longitude) = 0;
    // The open recording has no fix at the shown second: no vehicle, "No position".
    virtual void ShowNoMapPosition(MapWindow map) = 0;

    // Full-screen window: the view side of entering and leaving, and the camera switch.
    virtual bool FullScreenExists() const = 0;
    virtual bool FullScreenShown() const = 0;
    virtual void ShowFullScreen(bool on) = 0;
    // Hides the window and its two views without playing (opening another recording).
    virtual void HideFullScreen() = 0;
    // Shows camera 1, or camera 2, 3 or 4 (the channel the full-screen engine plays as camera 2).
    virtual void ShowFullScreenCamera(int camera) = 0;

    // Modal windows and the platform.
    virtual int Ask(int kind, int textRow) = 0;  // message box; 1 for yes / ok
    // The folder browser; nothing when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& preselect) = 0;
    // The loading window: calls ScanAndList and answers 1 when recordings were found.
    virtual int RunLoadingWindow() = 0;
    virtual void RunModal(Modal which) = 0;
};

class PlaybackController {
  public:
    // fullScreenEngine: null when there is no full-screen window.
    PlaybackController(IControllerView& view, IPlaybackEngine& mainEngine,
                       IPlaybackEngine* fullScreenEngine, std::string settingsFile,
                       int languageIndex, int layoutIndex);
    ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // The full-screen window's engine, once that window exists.
    void SetFullScreenEngine(IPlaybackEngine* engine) { fullEngine_ = engine; }
    // Values read from the settings at start.
    void ApplySettings(const ViewerSettings& settings);
    ViewerSettings CurrentSettings() const;

    // A button of the main window (or the same command from a key or another window).
    void Command(int id);
    // Keys seen before dispatch; true when consumed. key: Qt key code.
    bool Key(int key);
    // While paused: the picture after (1) or before (-1) the one shown, on both engines.
    void StepPicture(int direction);
    // The mouse wheel; true when consumed.
    bool Wheel(int delta);
    // Slider messages.
    void SliderPressed(int id);
    void SliderDragged(int id);
    // releasedChanged of a slider: the release moved the value since the press.
    void SliderReleased(int id);
    // Every release of a slider, after SliderReleased when the value changed.
    void SliderCaptureEnded(int id);
    void Timer(int id);

    // Operations other windows call.
    void OpenRow(int row);
    void SelectRow(int row);
    void Play();
    void Pause();
    void Stop();
    void JumpToSecond(int second);
    // Seeks both engines to a second as a release of the seek bar there does; playback keeps its
    // state.
    void SeekFromBar(int second);
    void ToggleMirror(int camera);
    void ToggleFullScreen();
    // Full screen: the next camera of the recording, after the last one camera 1 again.
    void NextFullScreenCamera();
    // The second-camera window: the next of the further channels (recordings with three or
    // four channels in separate files).
    void NextSecondChannel();
    void Suspend();
    void Resume();
    // Enter on a list row (the list window's key).
    void ListEnter(int row);
    // The loading window's work: scans the recordings root and fills the list. Returns the
    // number of recordings.
    int ScanAndList();
    // Rebuilds the list with the kinds and order the buttons show.
    void RefillList();
    // Sets a folder without the browser (start-up with a folder): loads it as the folder command
    // does after the browser. Returns true when recordings were listed.
    bool LoadFolder(const std::string& chosenPath);
    // Opens one file by itself, whatever its name: it is the only listed recording and plays at
    // once. Its folder is neither scanned nor remembered as the recordings folder, and its
    // "info" is written only when a bookmark or memo is stored. False when the path is not a
    // regular file or the file does not open.
    bool OpenFile(const std::string& path);
    // The viewer writes nothing to any card: the command line's "--read-only" (READ_ONLY of the
    // settings, given through ApplySettings, does the same). Takes effect at the next folder or
    // file loaded.
    void SetReadOnly(bool on) { readOnlySwitch_ = on; }
    // Switched off writing by the command line or the settings: the configuration window does
    // not save either.
    bool readOnly() const { return readOnlySwitch_ || settings_.readOnly != 0; }
    // The loaded card is not written: readOnly(), or a card mounted read-only or not writable.
    // Read marks then stay in memory and the scan removes nothing.
    bool cardReadOnly() const { return readOnly() || cardProtected_; }
    // Storing from the graph and memo windows: 1 stored, 0 a database error, -1 refused on a
    // card that is not written (the warning "Card is read-only." has been shown).
    int AddBookmark(int second);
    int RemoveBookmark(int second);
    int SaveMemo(const std::string& text);
    // Exit command: asks, saves the settings, closes the engines and ends the run (the view
    // removes the work files as it closes).
    void ExitViewer();
    void SetControlMode(ControlMode mode);

    // State, for the windows and the tests.
    ControlMode mode() const { return mode_; }
    const std::string& recordingsRoot() const { return root_; }
    const std::vector<RecordingEntry>& catalogue() const { return catalogue_; }
    const std::vector<int>& rowMap() const { return rowMap_; }
    int currentRow() const { return currentRow_; }
    int currentEntry() const { return currentEntry_; }
    int durationSec() const { return durationSec_; }
    int currentSec() const { return currentSec_; }
    int seekThumbX() const { return seekThumbX_; }
    int seekTargetSec() const { return seekTargetSec_; }
    bool seekDragging() const { return seekDragging_; }
    int speedIndex() const { return speedIndex_; }
    int volume() const { return volume_; }
    int brightness() const { return brightness_; }
    int mapVisible() const { return mapVisible_; }
    int mirror(int camera) const { return camera == 2 ? mirrorCam2_ : mirrorCam1_; }
    int gaugeIndex() const { return gaugeIndex_; }
    WheelTarget wheelTarget() const { return wheelTarget_; }
    const std::string& mapSize() const { return mapSize_; }
    void setMapSize(const std::string& size) { mapSize_ = size; }
    bool busy() const { return busy_; }
    void setBusy(bool on) { busy_ = on; }
    int savedState() const { return savedState_; }
    int videoCount() const { return mainEngine_.GetVideoCount(); }
    bool recordingOpen() const {
        return mode_ == ControlMode::kPlaying || mode_ == ControlMode::kPaused;
    }
    const Telemetry& telemetry() const { return telemetry_; }
    AnnotationStore& annotations() { return store_; }
    const std::string& lastRecordingsFolder() const { return lastRecordingsFolder_; }
    // Path of the recording being played; empty when none.
    std::string currentPath() const;
    // The file playing as camera 1: currentPath(), or the recovered copy that plays for it.
    std::string playedPath() const;
    // Why the recording of a visible row does not play; empty when nothing is known against it.
    std::string rowProblem(int row) const;
    IPlaybackEngine& mainEngine() { return mainEngine_; }
    IPlaybackEngine* fullScreenEngine() { return fullEngine_; }
    int languageIndex() const { return languageIndex_; }

    // ---- Trips
    // The trip settings and where the user's split and merge choices are kept; before a folder
    // is loaded.
    void SetTrips(const TripSettings& settings, std::string editsFile,
                  std::string lengthCacheFile = {});
    const TripSettings& tripSettings() const { return tripSettings_; }
    bool tripsShown() const { return tripSettings_.shown != 0; }
    // Lists trips or recordings (the toggle's command), remembered in the settings by the caller.
    void ShowTrips(bool on);
    void SetCorrectedTimes(bool on);
    bool IsTripRow(int row) const;
    // The trip of a row (its own or its recording's); -1 when none.
    int TripOfRow(int row) const;
    // Folds or unfolds a trip row.
    void ToggleTripFold(int row);
    // The trip is split at the row's recording, or merged with the next one; false when it
    // cannot be (no such trip, or the choice could not be stored).
    bool SplitTrip(int row);
    bool MergeTripWithNext(int row);
    // The trip playing, its parts and what was found in it; -1 and empty without one.
    int playingTrip() const { return playingTrip_; }
    const TripIndex& tripIndex() const { return trips_; }
    const std::vector<Incident>& incidents() const { return incidents_; }
    // Seeks to the next (or previous) incident of the trip or recording.
    void NextIncident(bool previous);
    // What the map and gauge follow: the whole trip's track while a trip plays, else the
    // recording's telemetry.
    const Telemetry& routeTelemetry() const { return playingTrip_ >= 0 ? tripTrack_ : telemetry_; }
    // The second of the recording under the playhead, and that recording's length.
    int recordingSecond() const;
    int recordingDurationSec() const;
    // The camera clock's offset from UTC (camera minus UTC, seconds) of the trip playing, or of
    // the recording; nothing when its fixes carry no time.
    std::optional<double> clockOffset() const { return clockOffset_; }
    // Plays a catalogue entry: its row, or with trips listed its trip from it (a folded trip
    // hides the row). False when it is not listed.
    bool OpenEntry(int entry);
    // A second of the recording under the playhead as a second of what plays (the trip).
    int PlayingSecondOfRecording(int second) const;
    // The list rows' tips, for a view that asks.
    std::string RowTip(int row) const;

    // ---- Clip
    // The in and out points on the timeline of what plays (the trip's while one plays), in
    // seconds; cleared when another recording or trip opens.
    std::optional<double> clipIn() const { return clipIn_; }
    std::optional<double> clipOut() const { return clipOut_; }
    // Sets the in (or out) point at the playhead; the other point goes when it would end up on
    // the wrong side.
    void SetClipPoint(bool out);
    void ClearClip();
    // What to export: from the in point (or the start) to the out point (or the end), cut into
    // the recordings it runs through, with the camera clock's correction where it is known; no
    // segments when nothing plays. Layout, size, overlays and the output are the caller's.
    ExportRequest ClipExportRequest() const;
    // An evidence package of the recording under the playhead, with the in and out points as
    // its clip where they fall in that recording; entry -1 when nothing plays. A file opened by
    // itself is packed with its card (found from the file), as the command line packs it.
    EvidenceRequest EvidencePackageRequest() const;

    // Gauge image for a speed.
    static int GaugeIndexFor(int speedKmh);
    // Second chosen on the seek bar for a pixel offset from its left edge.
    int SeekTargetFor(int offset) const;

  private:
    void FolderCommand();
    bool LoadChosenRoot();
    void NextFile(bool previous);
    void StepOrBookmark(int id);
    void SeekToSecond(int t);
    void SpeedCommand(int id);
    void Mute();
    void Unmute();
    void MapCommand();
    void KindFilter(int id);
    void SortCommand(int id);
    void ModalCommand(int id);
    void PositionUpdate();
    void MapFollowUp();
    void MapMove(int second);
    void ApplyBrightness();
    void SetGauge(int k);
    void SetPositionLabel(int second);
    // Stops and closes both engines, hiding the full-screen window.
    void CloseEngines();
    int OpenRecording();
    void ShowTripSummary();
    void OpenFailed();
    // Problems known before any open: the empty files of a new catalogue.
    void FindEmptyFiles();
    void SetProblem(int row, const std::string& reason);
    void CardPulled();
    void ApplyEnabledStates();
    void RepaintSliders();
    bool InsideWindow(const ClientPoint& p) const;
    const std::vector<std::uint8_t>* bookmarkFlags() const;
    std::string Text(int row) const;
    // A recording is open (OpenRecording succeeded and nothing closed it since).
    bool HasRecording() const { return durationSec_ >= 0; }
    // The seek bar's timeline (the trip's while one plays).
    const std::vector<std::int32_t>& Timeline() const { return routeTelemetry().timelineX; }
    int ThumbX(int second) const;

    // The marks of the in and out points after the incidents' ones.
    void AddClipMarks(std::vector<TimelineMark>* marks) const;

    // Trips.
    void BuildTrips();
    void StartTripFacts();
    void StopTripFacts();
    void TakeTripFacts();
    void RefillTripList(ListContent* content);
    void OpenTrip(int trip, int fromEntry, int row);
    bool OpenEngines(const std::function<int(IPlaybackEngine&)>& open);
    void LoadTripPart(int part);
    void CheckTripPart();
    void LoadRecordingAnnotations(int entry, int durationSec);
    void FindIncidents();
    void ShowIncidents();
    void NextTripFile(bool previous);
    int PlayedEntry() const;
    // The files that play for an entry, camera 1 first: its channel files, each replaced by its
    // recovered copy where one was made.
    std::vector<std::string> PlayPaths(const RecordingEntry& entry) const;
    // After an open failed on a file cut short: finds or makes recovered copies; true when the
    // entry can be opened again from them.
    bool TakeRecoveredCopies();
    // Both engines to a moment of the trip (or recording), in seconds.
    void SeekTripTime(double seconds);
    // Seeks there and shows that second at once: thumb, position, map, the part's recording.
    void ShowTripMoment(double seconds, int second);

    IControllerView& view_;
    IPlaybackEngine& mainEngine_;
    IPlaybackEngine* fullEngine_;
    std::string settingsFile_;
    ViewerSettings settings_;
    int languageIndex_;
    int layoutIndex_;

    std::string root_;
    bool readOnlySwitch_ = false;
    bool cardProtected_ = false;  // the loaded root is on a read-only or write-protected card
    bool singleFile_ = false;     // root_ is the folder of a file opened by itself
    // The card holds another camera's files: nothing on it is written but what the user stores.
    bool foreignCard_ = false;
    int fullCamera_ = 1;  // the camera full screen shows
    std::string lastRecordingsFolder_;
    std::vector<RecordingEntry> catalogue_;
    std::vector<int> rowMap_;
    bool listLong_ = false;
    ControlMode mode_ = ControlMode::kEmpty;
    int currentRow_ = -1;
    int currentEntry_ = -1;
    int durationSec_ = -1;
    int currentSec_ = 0;
    int seekThumbX_ = 0;
    int speedIndex_ = kNormalSpeedIndex;
    int volume_ = 50;
    int brightness_ = 50;
    int mapVisible_ = 1;
    int mirrorCam1_ = 0;
    int mirrorCam2_ = 0;
    std::string mapSize_ = "0";
    bool busy_ = false;
    int savedState_ = -1;
    int gaugeIndex_ = 0;
    bool seekDragging_ = false;
    int seekTargetSec_ = 0;
    WheelTarget wheelTarget_ = WheelTarget::kNone;
    static constexpr int kWheelNotch = 120;
    int wheelAccumulator_ = 0;  // angle delta not yet turned into a notch
    WheelTarget wheelAccumulatorTarget_ = WheelTarget::kNone;
    bool kindShown_[3] = {true, true, false};
    bool oldestFirst_ = true;  // the list-order button 1033 is the one shown

    std::optional<double> clipIn_;
    std::optional<double> clipOut_;

    // Recovered copies playing for files cut short, by the original's path.
    std::map<std::string, std::string> copies_;
    bool reopening_ = false;  // opening again from recovered copies

    // Why recordings do not play, by camera 1's file path: kept across refills of the list,
    // forgotten with the catalogue.
    std::map<std::string, std::string> problems_;

    Telemetry telemetry_;
    AnnotationStore store_;

    // Trips are listed once the viewer passes its settings (SetTrips); until then the list is
    // the list of recordings.
    TripSettings tripSettings_ = [] {
        TripSettings s;
        s.shown = 0;
        return s;
    }();
    std::string tripEditsFile_;
    std::string lengthCacheFile_;
    TripIndex trips_;
    std::vector<char> tripFolded_;
    std::vector<int> rowTrip_;  // the trip of each trip row, -1 for a recording row
    int playingTrip_ = -1;
    std::vector<TripPart> tripParts_;
    int tripPart_ = -1;  // the part whose recording is loaded (telemetry_, store_)
    Telemetry tripTrack_;
    std::vector<Incident> incidents_;
    std::optional<double> clockOffset_;
    std::vector<TripFacts> tripFacts_;
    // What the background reading has found so far, by trip.
    std::mutex factsMutex_;
    std::vector<TripFacts> factsFound_;
    int factsVersion_ = 0;
    int factsTaken_ = 0;
    std::atomic<bool> factsStop_{false};
    bool factsRead_ = false;  // the reading of this catalogue's trips was started
    std::thread factsWorker_;
};

}  // namespace nv

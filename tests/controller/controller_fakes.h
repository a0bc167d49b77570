/*
 * Lets tests drive PlaybackController without media or windows. Calls from the controller end up
 * in public fields, which a test reads afterwards or fills beforehand to steer the answers.
 * ControllerRig joins one view, two engines and the controller over a temporary card folder.
 * Control also runs backwards: RunLoadingWindow calls the controller's ScanAndList, so the view
 * needs its controller pointer before a card is loaded.
 */
#pragma once
// A fake engine and a fake main window for the playback controller: they remember what the
// controller asked of them, and answer as the test sets them up.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controller/playback_controller.h"
#include "media/engine_interface.h"
#include "support/temp_dir.h"

namespace nv::test {

// Most answers hang on state: -1 closed, 0 playing, 1 paused, 2 stopped, which is also where a
// successful Open leaves it. While closed, the position, duration and count getters give 0
// whatever the fields hold.
class FakeEngine : public IPlaybackEngine {
  public:
    void SetParserOption(std::uint8_t option) override { parserOption = option; }
    int Open(const std::string& path) override {
        opened.push_back(path);
        // A refused open is still recorded in opened, but leaves state, position and readFailed as
        // they were.
        if (!openSucceeds || failing.count(path)) return 0;
        state = 2;
        position = 0;
        readFailed = false;
        return 1;
    }
    // Only the first path goes through Open, so a name in failing has no effect on the others, and
    // the list must not be empty. The number of paths does not change GetChannelCount; a test sets
    // channels or videos for that.
    int OpenChannels(const std::vector<std::string>& paths) override {
        openedChannels.push_back(paths);
        second = 1;
        return Open(paths.front());
    }
    void Close() override { state = -1; }
    std::int32_t Play() override {
        // A closed engine stays closed, yet the call returns 0 like a successful one. Pause and
        // Stop behave the same way.
        if (state >= 0) state = 0;
        return 0;
    }
    std::int32_t Pause() override {
        if (state >= 0) state = 1;
        return 0;
    }
    std::int32_t Stop() override {
        if (state >= 0) state = 2;
        return 0;
    }
    int SetRate(float r) override {
        // The rate is kept even when the engine is closed; only the result tells the difference.
        rate = r;
        return state >= 0;
    }
    std::int32_t SeekTo(std::int64_t p) override {
        seeks.push_back(p);
        // Not limited to the duration, so a test sees exactly the position the controller asked
        // for.
        position = p;
        return 0;
    }
    int SeekToMs(int ms) override {
        seeksMs.push_back(ms);
        // Positions count 10,000 units to the millisecond: 1500 ms becomes 15,000,000. Widening
        // before the multiplication matters, since an int would overflow from about 215 s on.
        position = std::int64_t(ms) * 10000;
        return 1;
    }
    std::int64_t GetPosition() const override { return state >= 0 ? position : 0; }
    std::int64_t GetDurationMs() override { return state >= 0 ? durationMs : 0; }
    int GetVideoCount() const override { return state >= 0 ? videos : 0; }
    // About 33.3 ms in position units, one frame at 30 frames per second.
    std::int64_t FrameInterval() const override { return state >= 0 ? 333'333 : 0; }
    int GetChannelCount() const override {
        return state < 0 ? 0 : channels > 0 ? channels : videos;
    }
    int GetSecondChannel() const override { return state < 0 ? 0 : second; }
    int SelectSecondChannel(int channel) override {
        // Channel 0 is the first camera and cannot be the second one. With the default two videos
        // only channel 1 is accepted; a refused call is not recorded, and a closed engine refuses
        // them all because its count is 0.
        if (channel < 1 || channel >= GetChannelCount()) return 0;
        second = channel;
        selections.push_back(channel);
        return 1;
    }
    int GetState() const override { return state; }
    int SetBrightness(int camera, int level) override {
        brightness[camera] = level;
        return 1;
    }
    int SetMirror(int camera, int flag) override {
        mirror[camera] = flag;
        return 1;
    }
    int Reposition() override { return 1; }
    IMetadataReader* MetadataReader() override { return nullptr; }
    bool ReadFailed() const override { return readFailed; }
    int OpenSequence(const std::vector<SequencePart>& parts) override {
        sequences.push_back(parts);
        // Opens just the first file of the first part, so failing names further on go unnoticed. A
        // part without paths must not come first.
        if (parts.empty() || Open(parts.front().paths.front()) != 1) return 0;
        std::int64_t total = 0;
        for (const SequencePart& p : parts) total += p.toMs - p.fromMs;
        // The sequence lasts as long as its parts together: 0 to 60000 and 10000 to 40000 give
        // 90000 ms. A later plain Open does not put the old duration back.
        durationMs = total;
        part = 0;
        return 1;
    }
    int CurrentPart() const override { return part; }
    // No time passes by itself: the position changes only through Open, the seeks, At, or a test
    // writing the field.
    bool Tick() override { return false; }

    // Puts the position at a second.
    void At(int second) { position = std::int64_t(second) * 10'000'000; }

    std::uint8_t parserOption = 255;
    bool openSucceeds = true;
    int state = -1;
    std::int64_t position = 0;
    std::int64_t durationMs = 60'000;
    int videos = 2;
    int channels = 0;  // 0: as many as videos
    int second = 1;
    std::vector<int> selections;
    std::vector<std::vector<std::string>> openedChannels;
    float rate = 0;
    bool readFailed = false;
    std::vector<std::string> opened;
    std::vector<std::int64_t> seeks;
    std::vector<int> seeksMs;
    std::map<int, int> brightness;
    std::map<int, int> mirror;
    std::vector<std::vector<SequencePart>> sequences;
    // OpenSequence sets this to 0 and nothing here moves it on; a test sets it to play the step
    // into a later part.
    int part = 0;
    std::set<std::string> failing;  // files that do not open
};

// Keeps the last value set for each control, and a list of calls where their order or number
// matters, as for questions, modals and full-screen cameras. An id the controller has not touched
// is absent from its map, so the reading methods supply a default.
class FakeView : public IControllerView {
  public:
    void SetEnabled(int id, bool on) override { enabled[id] = on; }
    void SetShown(int id, bool on) override { shown[id] = on; }
    bool IsShown(int id) const override {
        auto it = shown.find(id);
        // An untouched control counts as shown, except the two buttons kIdPlay and kIdUnmute,
        // which start hidden.
        return it == shown.end() ? id != kIdPlay && id != kIdUnmute : it->second;
    }
    void SetButtonText(int id, const std::string& text) override { texts[id] = text; }
    void SetLabel(Label label, const std::string& text) override { labels[label] = text; }
    void ShowGaugeImage(int k, int) override { gauge = k; }
    void SetSliderValue(int id, int value) override { sliders[id] = value; }
    int SliderValue(int id) const override {
        auto it = sliders.find(id);
        return it == sliders.end() ? 0 : it->second;
    }
    // Only remembers which timers run. None of them fires, so a test has to call the controller
    // itself.
    void StartTimer(int id) override { timers.insert(id); }
    void StopTimer(int id) override { timers.erase(id); }
    void SetWaitCursor(bool on) override { waitCursor = on; }
    void SetOutputVolume(int level) override { outputVolume = level; }
    std::optional<ClientPoint> CursorPosition() const override { return cursor; }
    void ShowTip(Tip tip, const std::string& text) override { tips[tip] = text; }
    void HideTip(Tip tip) override { tips.erase(tip); }
    void FocusRowMap() override {}
    void MinimiseWindow() override { minimised = true; }
    void CloseViewer() override { closed = true; }
    void ShowVideo(bool on) override { video = on; }
    void ShowSecondCamera(bool on) override { secondCamera = on; }
    void SetCameraTitle(int camera, bool mirrored) override { titleMirrored[camera] = mirrored; }
    // A new list starts with fresh marks: each row gets data 0, the current row 1, and the
    // problems go. rowTips and selected are not reset and may still come from the list before.
    void FillList(const ListContent& content) override {
        list = content;
        rowData.clear();
        problems.clear();
        for (size_t i = 0; i < content.rows.size(); ++i) rowData[int(i)] = 0;
        if (content.currentRow >= 0) rowData[content.currentRow] = 1;
    }
    void SetRowData(int row, int data) override {
        // A negative row means every row the map knows; any other is written without a check
        // against the list.
        if (row < 0) {
            for (auto& [r, d] : rowData) d = data;
        } else {
            rowData[row] = data;
        }
    }
    void SetRowProblem(int row, const std::string& reason) override {
        if (reason.empty()) {
            problems.erase(row);
        } else {
            problems[row] = reason;
        }
    }
    void SelectListRow(int row) override { selected = row; }
    void SetRowTip(int row, const std::string& tip) override { rowTips[row] = tip; }
    void SetRowText(int row, const std::string& text) override {
        if (row >= 0 && row < int(list.rows.size())) list.rows[size_t(row)].text = text;
    }
    void SetTimelineMarks(const std::vector<TimelineMark>& m) override { marks = m; }
    void ShowListWindow(bool on) override { listShown = on; }
    void EnableListWindow(bool on) override { listEnabled = on; }
    void ShowGraph(bool on) override { graph = on; }
    bool MapExists(MapWindow) const override { return true; }
    // The count comes first because at throws for a map that has not been shown or hidden yet.
    bool MapShown(MapWindow map) const override { return mapShown.count(map) && mapShown.at(map); }
    void ShowMap(MapWindow map, bool on) override { mapShown[map] = on; }
    void CentreMap(MapWindow map, const std::string&, const std::string&) override {
        // Keeps only which map was centred; the coordinates are dropped.
        centred.insert(map);
    }
    void ShowMapPosition(MapWindow map, double lat, double lng) override {
        mapPositions[map] = {lat, lng};
        noPosition.erase(map);
    }
    // The last position stays in mapPositions, so a test must look at noPosition to know whether
    // it still holds.
    void ShowNoMapPosition(MapWindow map) override { noPosition.insert(map); }
    bool FullScreenExists() const override { return true; }
    bool FullScreenShown() const override { return fullScreen; }
    void ShowFullScreen(bool on) override { fullScreen = on; }
    void HideFullScreen() override { fullScreen = false; }
    void ShowFullScreenCamera(int camera) override { fullScreenCameras.push_back(camera); }
    int Ask(int kind, int textRow) override {
        // Takes the busy cursor as it is at this moment, since the controller may change it after
        // the answer. The same answer serves every question until the test changes it.
        asked.push_back({kind, textRow, waitCursor});
        return answer;
    }
    std::optional<std::string> ChooseFolder(const std::string& preselect) override {
        browserPreselect = preselect;
        // An empty optional, the default, acts as a cancelled dialog.
        return folderChoice;
    }
    // Scans at once, within the call, and answers 1 when ScanAndList returns more than 0,
    // otherwise 2. A FakeView used without the rig must have controller set first.
    int RunLoadingWindow() override { return controller->ScanAndList() > 0 ? 1 : 2; }
    bool OfferRecovery(int entry) override {
        // The offer is recorded before recover runs, so a declined or failed recovery shows up
        // too.
        recoveryOffers.push_back(entry);
        return recover && recover(entry);
    }
    // What OfferRecovery does when the user says yes; nothing (no) when empty.
    std::function<bool(int entry)> recover;
    std::vector<int> recoveryOffers;
    void RunModal(Modal which) override { modals.push_back(which); }

    bool Enabled(int id) const {
        auto it = enabled.find(id);
        // An untouched control counts as disabled here, unlike in IsShown.
        return it != enabled.end() && it->second;
    }

    PlaybackController* controller = nullptr;
    std::map<int, bool> enabled;
    std::map<int, bool> shown;
    std::map<int, std::string> texts;
    std::map<Label, std::string> labels;
    std::map<int, int> sliders;
    std::set<int> timers;
    int gauge = 0;
    bool waitCursor = false;
    // Stays -1 until the controller sets a volume, which tells "not set" from a volume of 0.
    int outputVolume = -1;
    std::optional<ClientPoint> cursor;
    std::map<Tip, std::string> tips;
    bool minimised = false;
    bool closed = false;
    bool video = false;
    bool secondCamera = false;
    std::map<int, bool> titleMirrored;
    ListContent list;
    std::map<int, int> rowData;
    std::map<int, std::string> problems;  // the rows' broken-file marks
    std::map<int, std::string> rowTips;
    std::vector<TimelineMark> marks;
    int selected = -1;
    bool listShown = false;
    bool listEnabled = true;
    bool graph = false;
    std::map<MapWindow, bool> mapShown;
    std::set<MapWindow> centred;
    std::map<MapWindow, std::pair<double, double>> mapPositions;
    std::set<MapWindow> noPosition;  // maps told the shown second has no fix
    bool fullScreen = false;
    std::vector<int> fullScreenCameras;
    struct Question {
        int kind;
        int row;
        bool waitCursor;  // the busy cursor was on while the box was shown
    };
    std::vector<Question> asked;
    int answer = 1;
    std::optional<std::string> folderChoice;
    std::string browserPreselect;
    std::vector<Modal> modals;
};

// A controller on fake windows and engines, over a card folder of empty recording files.
struct ControllerRig {
    // The files are empty, so a scan has nothing but their names and places to go by. All of them
    // go into NORMAL, the E1 file included. The view gets its controller before anything is
    // loaded.
    explicit ControllerRig(const std::vector<std::string>& names = {"20240101_120000_N1.mp4",
                                                                    "20240101_120100_N1.mp4",
                                                                    "20240101_120200_E1.mp4"})
        : controller(view, engine, &full, card / "settings.ini", 1, 1) {
        view.controller = &controller;
        for (const std::string& n : names) WriteFile(card / ("NORMAL/" + n), "");
        controller.SetControlMode(ControlMode::kEmpty);
    }
    // Loads the card as the folder command does.
    void Load() {
        // Set before the command, because the view returns this folder when the controller asks
        // for one.
        view.folderChoice = card.path() + "/NORMAL";
        controller.Command(kIdFolder);
    }
    void LoadAndOpen(int row = 0) {
        Load();
        controller.OpenRow(row);
    }

    TempDir card;
    FakeView view;
    FakeEngine engine;
    FakeEngine full;
    // Must stay the last member: it is built from the card, the view and both engines above, and
    // members are built in the order they are declared. It is also destroyed first, while those
    // are still alive.
    PlaybackController controller;
};

}  // namespace nv::test

// The controller's own work on a given recording: opening its list row (engine, telemetry,
// annotations, trip summary) up to the first picture, and how long the controller's thread is
// held by each command and position update while it plays.

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench_registry.h"
#include "controller/playback_controller.h"
#include "media/playback_engine.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class FirstPictureSink : public nv::IVideoSink {
  public:
    QSize VideoSize() const override { return QSize(800, 450); }
    bool VideoVisible() const override { return true; }
    void PresentFrame(const QImage&) override {
        if (!first.exchange(true)) at = Clock::now();
    }
    std::atomic<bool> first{false};
    Clock::time_point at;
};

// A main window that shows nothing: the controller's own cost is what is measured.
class NullView : public nv::IControllerView {
  public:
    void SetEnabled(int, bool) override {}
    void SetShown(int, bool) override {}
    bool IsShown(int id) const override { return id != nv::kIdPlay && id != nv::kIdUnmute; }
    void SetButtonText(int, const std::string&) override {}
    void SetLabel(nv::Label, const std::string&) override {}
    void ShowGaugeImage(int, int) override {}
    void SetSliderValue(int, int) override {}
    int SliderValue(int) const override { return 0; }
    void StartTimer(int) override {}
    void StopTimer(int) override {}
    void SetWaitCursor(bool) override {}
    void SetOutputVolume(int) override {}
    std::optional<nv::ClientPoint> CursorPosition() const override { return std::nullopt; }
    void ShowTip(nv::Tip, const std::string&) override {}
    void HideTip(nv::Tip) override {}
    void FocusRowMap() override {}
    void MinimiseWindow() override {}
    void CloseViewer() override {}
    void ShowVideo(bool) override {}
    void ShowSecondCamera(bool) override {}
    void SetCameraTitle(int, bool) override {}
    void FillList(const nv::ListContent&) override {}
    void SetRowData(int, int) override {}
    void SelectListRow(int) override {}
    void ShowListWindow(bool) override {}
    void EnableListWindow(bool) override {}
    void ShowGraph(bool) override {}
    bool MapExists(nv::MapWindow) const override { return false; }
    bool MapShown(nv::MapWindow) const override { return false; }
    void ShowMap(nv::MapWindow, bool) override {}
    void CentreMap(nv::MapWindow, const std::string&, const std::string&) override {}
    void ShowMapPosition(nv::MapWindow, double, double) override {}
    void ShowNoMapPosition(nv::MapWindow) override {}
    bool FullScreenExists() const override { return true; }
    bool FullScreenShown() const override { return false; }
    void ShowFullScreen(bool) override {}
    void HideFullScreen() override {}
    void ShowFullScreenCamera(int) override {}
    int Ask(int, int) override { return 1; }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
    int RunLoadingWindow() override { return controller->ScanAndList() > 0 ? 1 : 2; }
    void RunModal(nv::Modal) override {}
    nv::PlaybackController* controller = nullptr;
};

// FILE must lie in a folder of its own with a recorder's file name: the folder is the card.
int OpenRowCase(const std::vector<std::string>& args) {
    if (args.empty()) return 2;
    av_log_set_level(AV_LOG_QUIET);
    const std::filesystem::path file = std::filesystem::absolute(args[0]);
    const int seconds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 10;
    FirstPictureSink a, b, fa, fb;
    nv::PlaybackEngine engine, full;
    engine.AttachWindows(&a, &b);
    full.AttachWindows(&fa, &fb);
    NullView view;
    const std::string settings =
        (std::filesystem::temp_directory_path() / "nv-bench-settings.ini").string();
    nv::PlaybackController controller(view, engine, &full, settings, 1, 1);
    view.controller = &controller;
    if (!controller.LoadFolder(file.parent_path().string()) || controller.rowMap().empty()) {
        std::fprintf(stderr, "no recording listed in %s\n", file.parent_path().c_str());
        return 1;
    }
    const Clock::time_point start = Clock::now();
    controller.OpenRow(0);
    const double held = MsSince(start);
    while (!a.first && MsSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::printf("open_row_ms=%.1f (engine, telemetry, annotations, summary)\n", held);
    if (a.first) {
        std::printf("first_picture_ms=%.1f\n",
                    std::chrono::duration<double, std::milli>(a.at - start).count());
    } else {
        std::printf("first_picture_ms=none within 5 s\n");
    }
    std::printf("telemetry_seconds=%d\n", controller.durationSec());

    // The position update and the map follow-up as the main window's timers run them.
    double worst = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const Clock::time_point t = Clock::now();
        controller.Timer(nv::kTimerPosition);
        controller.Timer(nv::kTimerMap);
        worst = std::max(worst, MsSince(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("worst_timer_ms=%.2f over %d s\n", worst, seconds);
    engine.Stop();
    full.Stop();
    std::filesystem::remove(settings);
    return 0;
}

}  // namespace

NV_BENCH_CASE("open-row", "FILE [SECONDS]", OpenRowCase);

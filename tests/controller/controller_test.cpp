// The playback controller's rules, driven headless through a fake main window and fake engines.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "base/settings.h"
#include "base/ui_text.h"
#include "controller/controller_fakes.h"
#include "recgen.h"

namespace nv {
namespace {

using test::ControllerRig;

constexpr int kKeySpace = 0x20;
constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyReturn = 0x01000004;

std::int64_t Ticks(int second) {
    return std::int64_t(second) * 10'000'000;
}

TEST(ControllerSpeed, WalkThroughTheTable) {
    ControllerRig rig;
    rig.LoadAndOpen();
    auto& v = rig.view;
    auto& c = rig.controller;
    ASSERT_EQ(c.mode(), ControlMode::kPlaying);
    const int full = int(50 * 655.35);
    EXPECT_EQ(v.outputVolume, full);

    c.Command(kIdFaster);
    EXPECT_EQ(v.texts[kIdNormalSpeed], "2x");
    EXPECT_FLOAT_EQ(rig.engine.rate, 1.5f);
    EXPECT_FLOAT_EQ(rig.full.rate, 1.5f);
    EXPECT_EQ(v.outputVolume, 0);
    EXPECT_TRUE(v.Enabled(kIdFaster));
    EXPECT_TRUE(v.Enabled(kIdNormalSpeed));
    c.Command(kIdFaster);
    EXPECT_EQ(v.texts[kIdNormalSpeed], "4x");
    EXPECT_FLOAT_EQ(rig.engine.rate, 2.0f);
    EXPECT_FALSE(v.Enabled(kIdFaster));
    c.Command(kIdFaster);  // a disabled button's command changes nothing
    EXPECT_EQ(c.speedIndex(), 5);
    c.Pause();  // pausing and playing leave "4x" the fastest
    EXPECT_FALSE(v.Enabled(kIdFaster));
    c.Play();
    EXPECT_FALSE(v.Enabled(kIdFaster));
    EXPECT_TRUE(v.Enabled(kIdSlower));

    // Slower down to 1/4x; a further Slower keeps it and the button stays enabled.
    for (int i = 0; i < 4; ++i) c.Command(kIdSlower);
    EXPECT_EQ(v.texts[kIdNormalSpeed], "1/4x");
    EXPECT_FLOAT_EQ(rig.engine.rate, 0.25f);
    c.Command(kIdSlower);
    EXPECT_EQ(c.speedIndex(), 1);
    EXPECT_TRUE(v.Enabled(kIdSlower));
    EXPECT_TRUE(v.Enabled(kIdFaster));

    // Normal restores sound even after the user muted it.
    c.Command(kIdMute);
    EXPECT_TRUE(v.IsShown(kIdUnmute));
    c.Command(kIdNormalSpeed);
    EXPECT_EQ(v.texts[kIdNormalSpeed], "1x");
    EXPECT_FALSE(v.Enabled(kIdNormalSpeed));
    EXPECT_EQ(v.outputVolume, full);
    EXPECT_TRUE(v.IsShown(kIdMute));
    EXPECT_FALSE(v.IsShown(kIdUnmute));
}

TEST(ControllerSpeed, OpeningAtTwiceKeepsSpeedAndSilence) {
    ControllerRig rig;
    rig.LoadAndOpen();
    rig.controller.Command(kIdFaster);
    rig.controller.OpenRow(1);
    EXPECT_EQ(rig.controller.speedIndex(), 4);
    EXPECT_FLOAT_EQ(rig.engine.rate, 1.5f);
    EXPECT_EQ(rig.view.outputVolume, 0);
}

TEST(ControllerSteps, TargetsOfStepsAndBookmarks) {
    struct Case {
        int command;
        int at;
        std::optional<int> target;
    };
    const Case cases[] = {
        {kIdStepBack, 3, 0},
        {kIdStepForward, 58, 60},
        {kIdStepForward, 20, 25},
        {kIdPrevBookmark, 11, 5},
        {kIdNextBookmark, 8, 10},
        {kIdNextBookmark, 9, std::nullopt},
        {kIdPrevBookmark, 2, std::nullopt},
        {kIdPrevBookmark, 4, std::nullopt},  // second 0 is never a target
    };
    for (const Case& k : cases) {
        ControllerRig rig;
        rig.LoadAndOpen();
        ASSERT_EQ(rig.controller.durationSec(), 60);
        ASSERT_EQ(rig.controller.annotations().AddBookmark(0), 1);
        ASSERT_EQ(rig.controller.annotations().AddBookmark(5), 1);
        ASSERT_EQ(rig.controller.annotations().AddBookmark(10), 1);
        rig.engine.At(k.at);
        rig.engine.seeks.clear();
        rig.controller.Command(k.command);
        SCOPED_TRACE(testing::Message() << "command " << k.command << " at " << k.at);
        if (k.target) {
            ASSERT_EQ(rig.engine.seeks.size(), 1u);
            EXPECT_EQ(rig.engine.seeks[0], Ticks(*k.target));
            EXPECT_EQ(rig.full.seeks.back(), Ticks(*k.target));
            EXPECT_EQ(rig.controller.currentSec(), *k.target);
            char label[32];
            std::snprintf(label, sizeof label, "%02d:%02d / 01:00", *k.target / 60, *k.target % 60);
            EXPECT_EQ(rig.view.labels[Label::kPosition], label);
        } else {
            EXPECT_TRUE(rig.engine.seeks.empty());
        }
    }
}

// The keys media players have: arrows step as the step buttons, Home and End go to the start and
// the last second, comma and period move a picture at a time while paused.
TEST(ControllerKeys, MediaPlayerKeys) {
    constexpr int kLeft = 0x01000012, kRight = 0x01000014, kHome = 0x01000010, kEnd = 0x01000011;
    const struct {
        int key;
        int at;
        std::int64_t target;
    } cases[] = {
        {kLeft, 20, Ticks(15)},  {kLeft, 3, Ticks(0)},  {kRight, 20, Ticks(25)},
        {kRight, 58, Ticks(60)}, {kHome, 30, Ticks(0)}, {kEnd, 30, Ticks(59)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " at " << k.at);
        ControllerRig rig;
        rig.LoadAndOpen();
        rig.engine.At(k.at);
        rig.engine.seeks.clear();
        EXPECT_TRUE(rig.controller.Key(k.key));
        ASSERT_EQ(rig.engine.seeks.size(), 1u);
        EXPECT_EQ(rig.engine.seeks[0], k.target);
        EXPECT_EQ(rig.full.seeks.back(), k.target);
        EXPECT_EQ(rig.controller.mode(), ControlMode::kPlaying);  // playing goes on
    }

    ControllerRig rig;
    rig.LoadAndOpen();
    rig.engine.At(10);
    rig.engine.seeks.clear();
    EXPECT_TRUE(rig.controller.Key('.'));  // playing: no picture steps
    EXPECT_TRUE(rig.engine.seeks.empty());
    rig.controller.Pause();
    rig.controller.Key('.');
    rig.controller.Key('.');
    rig.controller.Key(',');
    const std::vector<std::int64_t> expected = {Ticks(10) + 333'333, Ticks(10) + 666'666,
                                                Ticks(10) + 333'333};
    EXPECT_EQ(rig.engine.seeks, expected);
    EXPECT_EQ(rig.full.seeks.back(), Ticks(10) + 333'333);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPaused);
    rig.engine.At(0);
    rig.controller.Key(',');  // never before the start
    EXPECT_EQ(rig.engine.seeks.back(), 0);
}

TEST(ControllerSteps, PausedStaysPausedAfterAStep) {
    ControllerRig rig;
    rig.LoadAndOpen();
    rig.controller.Pause();
    rig.engine.At(30);
    rig.controller.Command(kIdStepBack);
    EXPECT_EQ(rig.engine.state, 1);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPaused);
}

TEST(ControllerPosition, GaugeIndexes) {
    const std::pair<int, int> cases[] = {{0, 0},  {4, 0},    {5, 1},  {7, 1},
                                         {10, 3}, {220, 87}, {-3, 0}, {400, 87}};
    for (auto [speed, index] : cases) {
        EXPECT_EQ(PlaybackController::GaugeIndexFor(speed), index) << speed << " km/h";
    }
}

TEST(ControllerPosition, SeekBarPressDragRelease) {
    ControllerRig rig;
    rig.engine.durationMs = 100'000;
    rig.LoadAndOpen();
    auto& c = rig.controller;
    auto& v = rig.view;
    // 100 s: step 7.2 px, d = 3; 28 + 3 < 38 but 36 + 3 >= 38.
    v.cursor = ClientPoint{90 + 38, 500};
    c.SliderPressed(kIdSeekBar);
    EXPECT_TRUE(c.seekDragging());
    EXPECT_EQ(c.seekTargetSec(), 5);
    EXPECT_EQ(c.seekThumbX(), 36);
    EXPECT_EQ(v.tips[Tip::kPosition], "00:05");
    EXPECT_TRUE(rig.engine.seeks.empty());

    // Dragging shows the time but does not seek; the position update leaves the thumb alone.
    v.sliders[kIdSeekBar] = 720;
    v.cursor = ClientPoint{810, 500};
    c.SliderDragged(kIdSeekBar);
    EXPECT_EQ(c.seekTargetSec(), 99);
    EXPECT_EQ(v.tips[Tip::kPosition], "01:39");
    v.cursor = ClientPoint{1100, 500};  // outside the window: the tip goes
    c.SliderDragged(kIdSeekBar);
    EXPECT_EQ(v.tips.count(Tip::kPosition), 0u);
    rig.engine.At(2);
    c.Timer(kTimerPosition);
    EXPECT_EQ(v.sliders[kIdSeekBar], 720);
    EXPECT_TRUE(rig.engine.seeks.empty());

    v.sliders[kIdSeekBar] = 38;
    c.SliderDragged(kIdSeekBar);
    c.SliderReleased(kIdSeekBar);
    EXPECT_FALSE(c.seekDragging());
    ASSERT_EQ(rig.engine.seeks.size(), 1u);
    EXPECT_EQ(rig.engine.seeks[0], Ticks(5));
    EXPECT_EQ(rig.full.seeksMs, std::vector<int>{5000});
    EXPECT_EQ(v.labels[Label::kPosition], "00:05 / 01:40");
    EXPECT_EQ(c.currentSec(), 5);
    EXPECT_EQ(rig.engine.state, 0);  // still playing
}

TEST(ControllerPosition, SeekBarRoundingBoundary) {
    ControllerRig rig;
    rig.engine.durationMs = 100'000;
    rig.LoadAndOpen();
    // 100 s: thumb of second 4 at 28, d = 3: 31 is not past it, 32 is.
    for (auto [offset, second] : {std::pair{31, 4}, std::pair{32, 5}}) {
        rig.view.cursor = ClientPoint{90 + offset, 500};
        rig.controller.SliderPressed(kIdSeekBar);
        EXPECT_EQ(rig.controller.seekTargetSec(), second) << offset;
    }
}

TEST(ControllerPosition, AReleaseWithoutChangeEndsTheDrag) {
    ControllerRig rig;
    rig.engine.durationMs = 100'000;
    rig.LoadAndOpen();
    auto& c = rig.controller;
    auto& v = rig.view;
    // A click on the thumb: the slider reports the press and a release that changed nothing.
    rig.engine.At(12);
    c.Timer(kTimerPosition);
    v.cursor = ClientPoint{90 + c.telemetry().timelineX[12] + 4, 500};
    c.SliderPressed(kIdSeekBar);
    ASSERT_TRUE(c.seekDragging());
    c.SliderCaptureEnded(kIdSeekBar);
    EXPECT_FALSE(c.seekDragging());
    EXPECT_EQ(v.tips.count(Tip::kPosition), 0u);
    EXPECT_TRUE(rig.engine.seeks.empty());
    rig.engine.At(20);
    c.Timer(kTimerPosition);
    EXPECT_EQ(v.sliders[kIdSeekBar], c.telemetry().timelineX[20]);  // it follows playback again

    // A press whose release never came does not hold the thumb in the next recording.
    c.SliderPressed(kIdSeekBar);
    c.OpenRow(1);
    EXPECT_FALSE(c.seekDragging());
    rig.engine.At(7);
    c.Timer(kTimerPosition);
    EXPECT_EQ(v.sliders[kIdSeekBar], c.telemetry().timelineX[7]);
}

TEST(ControllerPosition, SeekBarIgnoredWithoutRecording) {
    ControllerRig rig;
    rig.Load();
    rig.view.cursor = ClientPoint{300, 500};
    rig.controller.SliderPressed(kIdSeekBar);
    EXPECT_FALSE(rig.controller.seekDragging());
    rig.controller.SliderReleased(kIdSeekBar);
    EXPECT_EQ(rig.controller.seekThumbX(), 0);
    EXPECT_TRUE(rig.engine.seeks.empty());
}

TEST(ControllerPosition, PositionUpdateAndEndOfRecording) {
    ControllerRig rig;
    rig.LoadAndOpen();
    auto& c = rig.controller;
    rig.engine.At(12);
    c.Timer(kTimerPosition);
    EXPECT_EQ(rig.view.labels[Label::kPosition], "00:12 / 01:00");
    EXPECT_EQ(rig.view.labels[Label::kSpeed], "0 km/h");
    EXPECT_EQ(rig.view.sliders[kIdSeekBar], c.telemetry().timelineX[12]);

    // The end opens the next row, and the last row's end returns to Listed.
    rig.engine.At(60);
    c.Timer(kTimerPosition);
    EXPECT_EQ(c.currentRow(), 1);
    EXPECT_EQ(rig.view.selected, 1);
    EXPECT_EQ(c.mode(), ControlMode::kPlaying);
    c.Timer(kTimerPosition);  // the fresh engine is at 0: nothing moves on
    EXPECT_EQ(c.currentRow(), 1);
    rig.engine.At(60);
    c.Timer(kTimerPosition);
    rig.engine.At(60);
    c.Timer(kTimerPosition);
    EXPECT_EQ(c.mode(), ControlMode::kListed);
    EXPECT_EQ(c.currentRow(), -1);
    EXPECT_FALSE(rig.view.video);
    EXPECT_EQ(rig.view.rowData[2], 0);
}

TEST(ControllerSliders, WheelChangesTheActiveSlider) {
    ControllerRig rig;
    auto& c = rig.controller;
    EXPECT_FALSE(c.Wheel(120));  // no target yet: normal handling
    rig.view.cursor = ClientPoint{720, 580};
    rig.view.sliders[kIdVolume] = 40;
    c.SliderPressed(kIdVolume);
    EXPECT_EQ(c.volume(), 40);
    EXPECT_EQ(rig.view.tips[Tip::kVolume], "40");
    // Deltas add up to notches of 120, each in its own direction; a touchpad's small deltas
    // count only once they make a notch, and a turn the other way starts again.
    const std::pair<int, int> steps[] = {
        {120, 41}, {-120, 40}, {240, 42},  {-240, 40}, {0, 40},    {15, 40},  {45, 40},
        {60, 41},  {-15, 41},  {-105, 40}, {15, 40},   {-120, 39}, {-30, 39}, {120, 40},
    };
    for (auto [delta, expected] : steps) {
        EXPECT_TRUE(c.Wheel(delta));
        EXPECT_EQ(c.volume(), expected) << delta;
    }
    EXPECT_EQ(rig.view.outputVolume, int(40 * 655.35));

    rig.view.sliders[kIdBrightness] = 99;
    c.SliderPressed(kIdBrightness);
    EXPECT_EQ(rig.view.tips[Tip::kBrightness], "147");
    EXPECT_TRUE(c.Wheel(120));
    EXPECT_EQ(c.brightness(), 100);  // the wheel reaches 100
    EXPECT_TRUE(c.Wheel(120));
    EXPECT_EQ(c.brightness(), 100);

    // Selecting a row ends the volume's wheel mode only.
    c.SliderPressed(kIdVolume);
    c.SelectRow(0);
    EXPECT_EQ(c.wheelTarget(), WheelTarget::kNone);
}

TEST(ControllerModes, EnabledStatesOfEachMode) {
    ControllerRig rig;
    auto& v = rig.view;
    const int openOnly[] = {kIdCapture,  kIdPrint,    kIdFullScreen, kIdSlower,      kIdFaster,
                            kIdPrevFile, kIdStepBack, kIdPause,      kIdStepForward, kIdNextFile};
    const int listed[] = {kIdNormalShown, kIdEventShown, kIdSortNewest, kIdSortOldest};
    for (int id : openOnly) EXPECT_FALSE(v.Enabled(id)) << id;
    for (int id : listed) EXPECT_FALSE(v.Enabled(id)) << id;
    EXPECT_FALSE(v.Enabled(kIdMap));

    rig.Load();
    EXPECT_EQ(rig.controller.mode(), ControlMode::kListed);
    for (int id : openOnly) EXPECT_FALSE(v.Enabled(id)) << id;
    for (int id : listed) EXPECT_TRUE(v.Enabled(id)) << id;
    EXPECT_TRUE(v.Enabled(kIdMap));
    EXPECT_TRUE(v.listShown);

    rig.controller.OpenRow(0);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPlaying);
    for (int id : openOnly) EXPECT_TRUE(v.Enabled(id)) << id;
    EXPECT_TRUE(v.Enabled(kIdPrevBookmark));
    EXPECT_TRUE(v.Enabled(kIdMemo));
    EXPECT_TRUE(v.timers.count(kTimerPosition) && v.timers.count(kTimerMap));
    EXPECT_TRUE(v.timers.count(kTimerSecondCamera));

    rig.controller.Pause();
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPaused);
    EXPECT_TRUE(v.IsShown(kIdPlay));
    EXPECT_FALSE(v.IsShown(kIdPause));
    EXPECT_FALSE(v.timers.count(kTimerPosition));

    // Full screen shown: capture and print are off.
    rig.controller.Command(kIdFullScreen);
    EXPECT_TRUE(v.fullScreen);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPlaying);  // entering always plays
    EXPECT_FALSE(v.Enabled(kIdCapture));
    EXPECT_FALSE(v.Enabled(kIdPrint));
}

TEST(ControllerList, RowsTextsAndOrder) {
    ControllerRig rig({"20101231_235959_E1.mp4", "20110101_000001_N1.mp4"});
    rig.Load();
    ASSERT_EQ(rig.view.list.rows.size(), 2u);
    EXPECT_EQ(rig.view.list.rows[0].text, "110.12.31 - 23h59m59s");
    EXPECT_EQ(ShownRowText(rig.view.list.rows[0].text), "10.12.31 - 23h59m59s");
    EXPECT_EQ(rig.controller.rowMap(), (std::vector<int>{0, 1}));
    rig.controller.Command(kIdSortNewest);  // newest first
    EXPECT_EQ(rig.controller.rowMap(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(rig.view.IsShown(kIdSortOldest));
    EXPECT_FALSE(rig.view.IsShown(kIdSortNewest));
}

TEST(ControllerList, LongListFromTwelveEntries) {
    for (int n : {11, 12}) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "20240101_1200%02d_E1.mp4", i);
            names.push_back(name);
        }
        ControllerRig rig(names);
        rig.Load();
        EXPECT_EQ(rig.view.list.longList, n >= 12);
        // Only Normal selected while every entry is an Event: one placeholder row.
        rig.controller.Command(kIdEventShown);
        EXPECT_TRUE(rig.view.list.placeholder);
        EXPECT_TRUE(rig.view.list.rows.empty());
        rig.controller.Command(kIdNormalShown);  // the last kind cannot be switched off
        EXPECT_TRUE(rig.view.IsShown(kIdNormalShown));
        EXPECT_EQ(rig.view.list.longList, n >= 12);
    }
}

TEST(ControllerList, KindFiltersKeepOneKind) {
    ControllerRig rig;
    rig.Load();
    auto& c = rig.controller;
    c.Command(kIdEventShown);
    EXPECT_EQ(c.rowMap(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(rig.view.IsShown(kIdEventHidden));
    // Normal is now the only kind: its button does nothing but forget the current row.
    c.OpenRow(1);
    c.Command(kIdNormalShown);
    EXPECT_EQ(c.rowMap(), (std::vector<int>{0, 1}));
    EXPECT_EQ(c.currentRow(), -1);
    // So "next file" now returns to Listed.
    c.Command(kIdNextFile);
    EXPECT_EQ(c.mode(), ControlMode::kListed);
    c.Command(kIdEventHidden);
    EXPECT_EQ(c.rowMap(), (std::vector<int>{0, 1, 2}));
}

TEST(ControllerList, OrderSwitchKeepsThePlayingRow) {
    ControllerRig rig;
    rig.LoadAndOpen(0);
    auto& c = rig.controller;
    c.Command(kIdSortNewest);
    EXPECT_EQ(c.currentRow(), 2);
    EXPECT_EQ(rig.view.rowData[2], 1);
    EXPECT_EQ(rig.view.rowData[0], 0);
    EXPECT_EQ(c.currentEntry(), 0);
    // Reopening the playing row does nothing.
    rig.engine.opened.clear();
    c.OpenRow(2);
    EXPECT_TRUE(rig.engine.opened.empty());
}

TEST(ControllerKeys, SpaceAndEnterWithNothingOpen) {
    ControllerRig rig;
    rig.Load();
    for (int key : {kKeySpace, kKeyReturn, kKeyEscape}) {
        EXPECT_TRUE(rig.controller.Key(key));  // consumed in every case
    }
    EXPECT_EQ(rig.controller.mode(), ControlMode::kListed);
    EXPECT_FALSE(rig.view.fullScreen);
    EXPECT_FALSE(rig.controller.Key('A'));
}

// Space in the list or a map window runs the pause or play command itself.
TEST(ControllerKeys, PlayAndPauseCommandsWithNothingOpen) {
    ControllerRig rig;
    rig.Load();
    auto& c = rig.controller;
    auto& v = rig.view;
    for (int id : {kIdPause, kIdPlay, kIdPause}) {
        c.Command(id);
        EXPECT_EQ(c.mode(), ControlMode::kListed) << id;
    }
    for (int id : {kIdCapture, kIdPrint, kIdFullScreen, kIdFaster, kIdPause, kIdStepForward}) {
        EXPECT_FALSE(v.Enabled(id)) << id;
    }
    EXPECT_TRUE(v.IsShown(kIdPause));
    EXPECT_FALSE(v.timers.count(kTimerPosition));
    c.Command(kIdStepForward);
    EXPECT_EQ(v.labels[Label::kPosition], "");
    EXPECT_TRUE(rig.engine.seeks.empty());
}

TEST(ControllerKeys, SpaceEnterEscapeWhilePlaying) {
    ControllerRig rig;
    rig.LoadAndOpen();
    auto& c = rig.controller;
    c.Key(kKeySpace);
    EXPECT_EQ(c.mode(), ControlMode::kPaused);
    c.Key(kKeySpace);
    EXPECT_EQ(c.mode(), ControlMode::kPlaying);
    c.Key(kKeyReturn);
    EXPECT_TRUE(rig.view.fullScreen);
    c.Key(kKeyReturn);
    EXPECT_EQ(rig.view.fullScreenCameras, std::vector<int>{2});
    EXPECT_TRUE(c.Key('1'));
    EXPECT_EQ(c.mirror(1), 0);  // mirroring waits while full screen shows
    c.Key(kKeyEscape);
    EXPECT_FALSE(rig.view.fullScreen);
    EXPECT_TRUE(rig.view.video);
    EXPECT_TRUE(rig.view.secondCamera);
    c.Key('2');
    EXPECT_EQ(c.mirror(2), 1);
    EXPECT_TRUE(rig.view.titleMirrored[2]);
    EXPECT_EQ(rig.engine.mirror[2], 1);
    EXPECT_EQ(rig.full.mirror[2], 1);
    rig.engine.videos = 1;
    c.Key('2');
    EXPECT_EQ(c.mirror(2), 1);  // one camera: nothing changes
}

TEST(ControllerFolder, ChoosingWhilePlayingStopsAndCancellingKeepsPlaying) {
    ControllerRig rig;
    rig.LoadAndOpen();
    auto& c = rig.controller;
    rig.view.folderChoice.reset();
    c.Command(kIdFolder);
    EXPECT_EQ(c.mode(), ControlMode::kPlaying);
    EXPECT_EQ(rig.engine.state, 0);
    EXPECT_EQ(rig.view.browserPreselect, rig.card.path() + "/NORMAL/");

    rig.view.folderChoice = rig.card.path() + "/NORMAL";
    c.Command(kIdFolder);
    EXPECT_EQ(rig.engine.state, -1);  // stopped and closed
    EXPECT_EQ(c.mode(), ControlMode::kListed);
    EXPECT_EQ(c.currentRow(), -1);
    EXPECT_EQ(ReadSettings(rig.card / "settings.ini").lastRecordingsFolder,
              rig.card.path() + "/NORMAL/");
}

TEST(ControllerFolder, BusyBlocksFolderAndModalCommands) {
    ControllerRig rig;
    rig.controller.setBusy(true);
    rig.view.folderChoice = rig.card.path() + "/NORMAL";
    for (int id : {kIdFolder, kIdSettings, kIdAbout, kIdMinimise, kIdExit})
        rig.controller.Command(id);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kEmpty);
    EXPECT_TRUE(rig.view.modals.empty());
    EXPECT_FALSE(rig.view.minimised);
    EXPECT_TRUE(rig.view.asked.empty());
}

TEST(ControllerFolder, ModalCommandsSuspendAndResume) {
    ControllerRig rig;
    rig.LoadAndOpen();
    rig.controller.Command(kIdAbout);
    EXPECT_EQ(rig.view.modals, std::vector<Modal>{Modal::kAbout});
    EXPECT_EQ(rig.controller.savedState(), 0);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPlaying);
    rig.controller.Pause();
    rig.controller.Command(kIdMemo);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPaused);
}

TEST(ControllerFailures, LoadingErrorKeepsTheCatalogue) {
    ControllerRig rig;
    rig.Load();
    rig.engine.openSucceeds = false;
    rig.controller.OpenRow(1);
    ASSERT_EQ(rig.view.asked.size(), 1u);
    EXPECT_EQ(rig.view.asked[0].row, kTextLoadingError);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kListed);
    EXPECT_EQ(rig.controller.currentRow(), 1);  // stays marked
    EXPECT_EQ(rig.view.rowData[1], 1);
    EXPECT_EQ(rig.controller.catalogue().size(), 3u);
}

TEST(ControllerFailures, EnterOnAFailedRowDoesNothing) {
    ControllerRig rig;
    rig.Load();
    rig.engine.openSucceeds = false;
    rig.controller.OpenRow(1);
    ASSERT_EQ(rig.controller.currentRow(), 1);
    rig.controller.ListEnter(1);  // Enter on the row that stays marked
    EXPECT_FALSE(rig.view.fullScreen);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kListed);
    EXPECT_FALSE(rig.view.timers.count(kTimerPosition));
    rig.controller.Command(kIdFullScreen);
    EXPECT_FALSE(rig.view.fullScreen);
    // Nothing moves on to the next recording.
    rig.engine.opened.clear();
    rig.controller.Timer(kTimerPosition);
    EXPECT_TRUE(rig.engine.opened.empty());
    EXPECT_EQ(rig.controller.currentRow(), 1);
}

TEST(ControllerFailures, AFailedOpenClosesBothEngines) {
    ControllerRig rig;
    rig.LoadAndOpen(0);
    ASSERT_EQ(rig.full.state, 0);
    rig.engine.openSucceeds = false;
    rig.controller.OpenRow(1);
    EXPECT_EQ(rig.engine.state, -1);
    EXPECT_EQ(rig.full.state, -1);
    EXPECT_FALSE(rig.view.fullScreen);

    // The same when the file is gone before the engine is asked.
    rig.engine.openSucceeds = true;
    rig.controller.OpenRow(0);
    ASSERT_EQ(rig.full.state, 0);
    std::filesystem::remove(rig.card / "NORMAL/20240101_120200_E1.mp4");
    rig.controller.OpenRow(2);
    EXPECT_EQ(rig.engine.state, -1);
    EXPECT_EQ(rig.full.state, -1);
}

TEST(ControllerFailures, TheBusyCursorEndsBeforeTheBox) {
    ControllerRig rig;
    rig.Load();
    rig.engine.openSucceeds = false;
    rig.controller.OpenRow(1);
    std::filesystem::remove_all(rig.card / "NORMAL");
    rig.controller.OpenRow(0);
    ASSERT_EQ(rig.view.asked.size(), 2u);
    EXPECT_EQ(rig.view.asked[0].row, kTextLoadingError);
    EXPECT_EQ(rig.view.asked[1].row, kTextInvalidDrive);
    for (const auto& q : rig.view.asked) EXPECT_FALSE(q.waitCursor) << q.row;
    EXPECT_FALSE(rig.view.waitCursor);
}

TEST(ControllerFailures, RemovedCardWhenOpening) {
    ControllerRig rig;
    rig.Load();
    std::filesystem::remove_all(rig.card / "NORMAL");
    rig.controller.OpenRow(0);
    ASSERT_EQ(rig.view.asked.size(), 1u);
    EXPECT_EQ(rig.view.asked[0].row, kTextInvalidDrive);
    EXPECT_TRUE(rig.controller.catalogue().empty());
    EXPECT_TRUE(rig.view.list.placeholder);
    rig.controller.OpenRow(0);  // the placeholder opens nothing
    EXPECT_EQ(rig.view.asked.size(), 1u);
}

TEST(ControllerFailures, CardPulledWhilePlaying) {
    ControllerRig rig;
    rig.LoadAndOpen();
    rig.engine.At(5);
    rig.controller.Timer(kTimerPosition);
    EXPECT_TRUE(rig.view.asked.empty());
    std::filesystem::remove_all(rig.card / "NORMAL");
    rig.engine.readFailed = true;
    rig.controller.Timer(kTimerPosition);
    ASSERT_EQ(rig.view.asked.size(), 1u);
    EXPECT_EQ(rig.view.asked[0].row, kTextInvalidDrive);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kEmpty);
    EXPECT_EQ(rig.engine.state, -1);
    EXPECT_EQ(rig.full.state, -1);
    EXPECT_TRUE(rig.controller.catalogue().empty());
    EXPECT_FALSE(rig.view.listShown);
    EXPECT_FALSE(rig.view.timers.count(kTimerPosition));
}

// Why a row does not play: empty files are marked as soon as they are listed; a failed open
// marks its row with the reason, prints it with the file on stderr, and the mark follows its
// recording through refills until it opens.
TEST(ControllerProblems, EmptyFilesAreMarkedWhenListed) {
    ControllerRig rig;
    test::WriteFile(rig.card / "NORMAL/20240101_120100_N1.mp4", "not empty");
    testing::internal::CaptureStderr();
    rig.Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // nothing opened, nothing said
    EXPECT_EQ(rig.view.problems,
              (std::map<int, std::string>{{0, "empty file"}, {2, "empty file"}}));
    EXPECT_EQ(rig.controller.rowProblem(0), "empty file");
    EXPECT_EQ(rig.controller.rowProblem(1), "");
    EXPECT_EQ(rig.controller.rowProblem(3), "");  // no such row
    // Newest first: the same recordings, at their new rows.
    rig.controller.Command(kIdSortNewest);
    EXPECT_EQ(rig.view.problems,
              (std::map<int, std::string>{{0, "empty file"}, {2, "empty file"}}));
    rig.controller.Command(kIdEventShown);  // the Event recording (newest) is no longer listed
    EXPECT_EQ(rig.view.problems, (std::map<int, std::string>{{1, "empty file"}}));
}

TEST(ControllerProblems, AFailedOpenSaysWhyAndTheMarkStaysWithItsRecording) {
    ControllerRig rig;
    const std::string text = rig.card / "NORMAL/20240101_120100_N1.mp4";
    test::WriteFile(text, "a note, not a video\n");
    rig.Load();
    rig.engine.openSucceeds = false;
    testing::internal::CaptureStderr();
    rig.controller.OpenRow(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "nuvoviewer: " + text + ": not a video file\n");
    ASSERT_EQ(rig.view.asked.size(), 1u);
    EXPECT_EQ(rig.view.asked[0].row, kTextLoadingError);  // the box keeps its text
    EXPECT_EQ(rig.view.problems[1], "not a video file");
    EXPECT_EQ(rig.controller.rowProblem(1), "not a video file");

    rig.controller.Command(kIdSortNewest);  // rows 2 1 0
    EXPECT_EQ(rig.view.problems[1], "not a video file");
    rig.controller.Command(kIdEventShown);  // rows 1 0: the text file is row 0
    EXPECT_EQ(rig.view.problems[0], "not a video file");
    EXPECT_EQ(rig.view.problems[1], "empty file");

    // A file gone since the list was made.
    std::filesystem::remove(rig.card / "NORMAL/20240101_120000_N1.mp4");
    testing::internal::CaptureStderr();
    rig.controller.OpenRow(1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(": file not found\n"), std::string::npos);
    EXPECT_EQ(rig.view.problems[1], "file not found");

    // Once it opens, its mark goes.
    rig.engine.openSucceeds = true;
    rig.controller.OpenRow(0);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPlaying);
    EXPECT_EQ(rig.view.problems.count(0), 0u);
    EXPECT_EQ(rig.controller.rowProblem(0), "");
    rig.controller.RefillList();
    EXPECT_EQ(rig.view.problems, (std::map<int, std::string>{{1, "file not found"}}));
}

TEST(ControllerProblems, ANewCatalogueForgetsAndARemovedCardSaysNothing) {
    ControllerRig rig;
    test::WriteFile(rig.card / "NORMAL/20240101_120100_N1.mp4", "text");
    rig.Load();
    rig.engine.openSucceeds = false;
    testing::internal::CaptureStderr();
    rig.controller.OpenRow(1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(rig.controller.rowProblem(1), "not a video file");
    rig.Load();  // the folder again: only what the files show now
    EXPECT_EQ(rig.controller.rowProblem(1), "");
    EXPECT_EQ(rig.view.problems,
              (std::map<int, std::string>{{0, "empty file"}, {2, "empty file"}}));

    std::filesystem::remove_all(rig.card / "NORMAL");
    testing::internal::CaptureStderr();
    rig.controller.OpenRow(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rig.view.asked.back().row, kTextInvalidDrive);
    EXPECT_TRUE(rig.view.problems.empty());
}

TEST(ControllerProblems, AFileOpenedByItselfSaysWhy) {
    ControllerRig rig;
    const std::string file = rig.card / "clip.mkv";
    test::WriteFile(file, "");
    rig.engine.openSucceeds = false;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.controller.OpenFile(file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nuvoviewer: " + file + ": empty file\n");
    EXPECT_EQ(rig.view.problems, (std::map<int, std::string>{{0, "empty file"}}));
    // A name that would drive the terminal is printed without its control characters.
    const std::string named = rig.card / "a\x1b[2Jb\n.mkv";
    test::WriteFile(named, "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.controller.OpenFile(named));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "nuvoviewer: " + rig.card / "a?[2Jb?.mkv" + ": empty file\n");
}

TEST(ControllerExit, NoKeepsPlayingYesSavesAndCloses) {
    ControllerRig rig;
    rig.LoadAndOpen();
    rig.view.answer = 2;
    rig.controller.Command(kIdExit);
    EXPECT_FALSE(rig.view.closed);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPlaying);
    rig.controller.Pause();
    rig.controller.Command(kIdExit);
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPaused);

    rig.view.sliders[kIdVolume] = 77;
    rig.controller.SliderReleased(kIdVolume);
    rig.controller.Key('1');
    rig.view.answer = 1;
    rig.controller.Command(kIdExit);
    EXPECT_TRUE(rig.view.closed);
    EXPECT_EQ(rig.engine.state, -1);
    EXPECT_EQ(rig.full.state, -1);
    const ViewerSettings saved = ReadSettings(rig.card / "settings.ini");
    EXPECT_EQ(saved.volume, 77);
    EXPECT_EQ(saved.mirrorCam1, 1);
}

TEST(ControllerOpen, SecondCameraOfTheRecordingBeforeStaysAway) {
    ControllerRig rig;
    rig.LoadAndOpen(0);  // two cameras: the second-camera window is due in 200 ms
    ASSERT_TRUE(rig.view.timers.count(kTimerSecondCamera));
    rig.engine.videos = 1;
    rig.controller.OpenRow(1);  // one camera, opened before the 200 ms are over
    EXPECT_FALSE(rig.view.timers.count(kTimerSecondCamera));
    rig.controller.Timer(kTimerSecondCamera);  // a tick already under way shows nothing
    EXPECT_FALSE(rig.view.secondCamera);
}

// A file opened by itself, whatever its name: the one listed recording, played at once, and its
// folder (here a card's, with an "info" of its own) left exactly as it was until the user
// stores something.
TEST(ControllerFile, AFileOfAnyNamePlaysByItselfAndLeavesItsFolderAlone) {
    ControllerRig rig;
    auto& c = rig.controller;
    const std::string folder = rig.card / "NORMAL";
    const std::string file = folder + "/drive.mp4";
    test::WriteFile(file, "");
    std::tm made{};
    made.tm_year = 2023 - 1900;
    made.tm_mon = 4;
    made.tm_mday = 6;
    made.tm_hour = 7;
    made.tm_min = 8;
    made.tm_sec = 9;
    made.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&made), 0}, {std::mktime(&made), 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);

    ASSERT_TRUE(c.OpenFile(file));
    EXPECT_EQ(c.mode(), ControlMode::kPlaying);
    EXPECT_EQ(rig.engine.opened.back(), file);
    EXPECT_EQ(c.recordingsRoot(), folder + "/");
    ASSERT_EQ(c.catalogue().size(), 1u);
    const RecordingEntry& e = c.catalogue()[0];
    EXPECT_EQ(e.baseName, "drive");
    EXPECT_EQ(e.kind, kKindNormal);
    EXPECT_EQ(FormatRecId(e.recId), "230506070809");  // the modification time
    ASSERT_EQ(rig.view.list.rows.size(), 1u);
    EXPECT_EQ(ShownRowText(rig.view.list.rows[0].text), "23.05.06 - 07h08m09s");
    EXPECT_EQ(rig.view.labels[Label::kFileName], "drive.mp4");
    EXPECT_EQ(c.lastRecordingsFolder(), "");  // not taken for the card's folder
    const std::string info = folder + "/info";
    EXPECT_FALSE(std::filesystem::exists(info));
    // Removing a bookmark that was never stored writes nothing either.
    EXPECT_EQ(c.annotations().RemoveBookmark(1), 1);
    EXPECT_FALSE(std::filesystem::exists(info));
    // The end of the file ends the list.
    rig.engine.position = Ticks(int(rig.engine.durationMs / 1000));
    c.Timer(kTimerPosition);
    EXPECT_EQ(c.mode(), ControlMode::kListed);
    EXPECT_FALSE(std::filesystem::exists(info));

    // A bookmark stored is what makes the "info", and it is there the next time.
    c.OpenRow(0);
    ASSERT_EQ(c.annotations().AddBookmark(2), 1);
    ASSERT_TRUE(std::filesystem::exists(info));
    ASSERT_EQ(c.annotations().SaveMemo("kept"), 1);
    c.Stop();
    ASSERT_TRUE(c.OpenFile(file));
    EXPECT_EQ(c.annotations().memo(), "kept");
    ASSERT_TRUE(c.annotations().bookmarkFlags());
    EXPECT_EQ((*c.annotations().bookmarkFlags())[2], 1);

    // A card's "info" is neither swept nor given rows by a file opened beside it.
    c.Stop();
    const std::string before = test::ReadFile(info);
    test::WriteFile(folder + "/other.mov", "");
    ASSERT_TRUE(c.OpenFile(folder + "/other.mov"));
    EXPECT_EQ(rig.view.labels[Label::kFileName], "other.mov");
    c.Stop();
    EXPECT_EQ(test::ReadFile(info), before);
}

// Every folder (as "name/") and every file with its bytes, below a folder.
std::map<std::string, std::string> TreeOf(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(e.path(), folder).string();
        if (e.is_directory()) {
            tree[name + "/"] = "";
        } else {
            tree[name] = test::ReadFile(e.path().string());
        }
    }
    return tree;
}

// With the switch the card is only read: playing, bookmarking, a memo and a scan leave every
// byte of it as it was, where the same scan without the switch tidies it.
TEST(ControllerReadOnly, PlayStoreAndScanLeaveTheCardByteIdentical) {
    ControllerRig rig;
    auto& c = rig.controller;
    const std::string folder = rig.card / "NORMAL";
    // A card with an "info" holding a memo and a bookmark of a recording since deleted, and an
    // empty folder: a scan that writes would sweep the one and remove the other.
    rig.LoadAndOpen(2);
    ASSERT_EQ(c.annotations().AddBookmark(3), 1);
    ASSERT_EQ(c.annotations().SaveMemo("gone"), 1);
    c.Stop();
    std::filesystem::remove(folder + "/20240101_120000_N1.mp4");
    std::filesystem::create_directory(folder + "/EMPTY");
    const auto before = TreeOf(folder);
    ASSERT_TRUE(before.contains("info"));

    c.SetReadOnly(true);
    EXPECT_TRUE(c.readOnly());
    rig.Load();
    ASSERT_EQ(c.catalogue().size(), 2u);
    EXPECT_TRUE(c.cardReadOnly());
    for (int row = 0; row < 2; ++row) {
        c.OpenRow(row);
        ASSERT_EQ(c.mode(), ControlMode::kPlaying);
    }
    // What was stored still shows; storing anything is refused with the warning.
    rig.view.asked.clear();
    EXPECT_EQ(c.AddBookmark(4), -1);
    EXPECT_EQ(c.RemoveBookmark(4), -1);
    EXPECT_EQ(c.SaveMemo("new"), -1);
    ASSERT_EQ(rig.view.asked.size(), 3u);
    for (const auto& q : rig.view.asked) EXPECT_EQ(q.row, kTextCardReadOnly);
    EXPECT_EQ(c.annotations().AddBookmark(4), 0);  // the store itself refuses too
    EXPECT_EQ(c.annotations().SaveMemo("new"), 0);
    c.Stop();
    rig.Load();
    EXPECT_EQ(TreeOf(folder), before);

    // The fixture does catch writes: without the switch the same scan tidies the card.
    c.SetReadOnly(false);
    rig.Load();
    EXPECT_FALSE(c.cardReadOnly());
    EXPECT_NE(TreeOf(folder), before);
    EXPECT_FALSE(std::filesystem::exists(folder + "/EMPTY"));
}

TEST(ControllerReadOnly, TheSettingDoesWhatTheSwitchDoes) {
    ControllerRig rig;
    auto& c = rig.controller;
    EXPECT_FALSE(c.readOnly());
    ViewerSettings settings;
    settings.readOnly = 1;
    c.ApplySettings(settings);
    EXPECT_TRUE(c.readOnly());
    rig.LoadAndOpen();
    EXPECT_TRUE(c.cardReadOnly());
    EXPECT_FALSE(std::filesystem::exists(rig.card / "NORMAL/info"));  // no read marks written
    EXPECT_EQ(c.AddBookmark(1), -1);
    EXPECT_FALSE(std::filesystem::exists(rig.card / "NORMAL/info"));
    // A file opened by itself is not written either.
    c.Stop();
    ASSERT_TRUE(c.OpenFile(rig.card / "NORMAL/20240101_120100_N1.mp4"));
    EXPECT_EQ(c.SaveMemo("x"), -1);
    EXPECT_FALSE(std::filesystem::exists(rig.card / "NORMAL/info"));
}

TEST(ControllerFile, OnlyARegularFileOpens) {
    ControllerRig rig;
    auto& c = rig.controller;
    EXPECT_FALSE(c.OpenFile(rig.card / "NORMAL"));
    EXPECT_FALSE(c.OpenFile(rig.card / "missing.mp4"));
    EXPECT_FALSE(c.OpenFile(""));
    EXPECT_EQ(c.mode(), ControlMode::kEmpty);
    EXPECT_TRUE(rig.engine.opened.empty());
    // A recorder's name keeps its own start and kind.
    ASSERT_TRUE(c.OpenFile(rig.card / "NORMAL/20240101_120200_E1.mp4"));
    EXPECT_EQ(c.catalogue()[0].kind, kKindEvent);
    EXPECT_EQ(FormatRecId(c.catalogue()[0].recId), "240101120200");
    EXPECT_FALSE(std::filesystem::exists(rig.card / "NORMAL/info"));
}

TEST(ControllerJump, JumpToSecondPausesThere) {
    ControllerRig rig;
    rig.LoadAndOpen();
    rig.controller.JumpToSecond(42);
    EXPECT_EQ(rig.engine.seeks.back(), Ticks(42));
    EXPECT_EQ(rig.full.seeks.back(), Ticks(42));
    EXPECT_EQ(rig.controller.mode(), ControlMode::kPaused);
    EXPECT_EQ(rig.view.labels[Label::kPosition], "00:42 / 01:00");
    EXPECT_EQ(rig.controller.seekThumbX(), rig.controller.telemetry().timelineX[42]);
}

}  // namespace
// A recording without our records shows what another camera wrote: map positions, the gauge's
// speed and the graph's G levels.
TEST(ControllerTelemetry, AnotherCamerasCarrierFillsTheSeries) {
    for (const bool boxes : {true, false}) {
        SCOPED_TRACE(boxes ? "gps boxes" : "tagged free blocks");
        ControllerRig rig;
        rig.engine.durationMs = 5000;
        const std::string path = rig.card / "NORMAL/20240101_120000_N1.mp4";
        std::string ftypMoov(
            "\0\0\0\x10"
            "ftypisom\0\0\0\0"
            "\0\0\0\x08moov",
            24);
        std::string error;
        ASSERT_TRUE(recgen::WriteBytes(path, ftypMoov, &error));
        const auto route = recgen::ForeignRoute(5, 37.5, 127.0, 27.0, recgen::DateTime{});
        if (boxes) {
            std::vector<std::string> list;
            for (const auto& f : route) {
                const std::int32_t accel[3] = {f.second == 2 ? 4000 : 0, 0, 1000};
                list.push_back(recgen::GpsBox(f, recgen::GpsBoxLayout::At30WithAccel, accel));
            }
            ASSERT_TRUE(recgen::AppendGpsBoxes(path, list, recgen::GpsIndex::WithHeader, &error));
        } else {
            std::vector<recgen::AxisSample> axes;
            for (std::uint32_t ms = 0; ms < 5000; ms += 100) {
                axes.push_back({ms, ms == 2500 ? 3.0 : 0.0, 0.0, 1.0});
            }
            ASSERT_TRUE(recgen::AppendTaggedFreeBox(path,
                                                    {{"gps ", recgen::StampedNmea(route, 4000)},
                                                     {"3gf ", recgen::ThreeAxisRecords(axes)}},
                                                    &error));
        }
        rig.LoadAndOpen();
        const Telemetry& t = rig.controller.telemetry();
        ASSERT_TRUE(t.hasArrays());
        EXPECT_NEAR(t.positions[3].latitude, route[3].lat, 1e-4);
        EXPECT_NEAR(t.positions[3].longitude, route[3].lng, 1e-4);
        EXPECT_EQ(t.speeds[3], 50);
        EXPECT_EQ(t.gLevels[2], 32);
        EXPECT_GT(t.distanceMeters, 0.0);
    }
}

// The vehicle is shown only at a second with a fix; a recording without any position never
// shows it at the map's start centre.
TEST(ControllerMap, NoFixShowsNoVehicle) {
    ControllerRig rig;
    rig.LoadAndOpen();  // an empty file: no telemetry at all
    rig.controller.Timer(kTimerMap);
    EXPECT_TRUE(rig.view.mapPositions.empty());
    EXPECT_EQ(rig.view.noPosition, (std::set<MapWindow>{MapWindow::kSmall, MapWindow::kLarge}));

    ControllerRig fixes;
    fixes.engine.durationMs = 5000;
    const std::string path = fixes.card / "NORMAL/20240101_120000_N1.mp4";
    std::string error;
    ASSERT_TRUE(recgen::WriteBytes(path,
                                   std::string("\0\0\0\x10"
                                               "ftypisom\0\0\0\0"
                                               "\0\0\0\x08moov",
                                               24),
                                   &error));
    auto route = recgen::ForeignRoute(5, 37.5, 127.0, 27.0, recgen::DateTime{});
    route.erase(route.begin() + 3);  // second 3 has no fix
    const std::int32_t accel[3] = {0, 0, 1000};
    std::vector<std::string> boxes;
    for (const auto& f : route) {
        boxes.push_back(recgen::GpsBox(f, recgen::GpsBoxLayout::At30WithAccel, accel));
    }
    ASSERT_TRUE(recgen::AppendGpsBoxes(path, boxes, recgen::GpsIndex::WithHeader, &error));
    fixes.LoadAndOpen();
    fixes.engine.position = Ticks(2);
    fixes.controller.Timer(kTimerPosition);
    fixes.controller.Timer(kTimerMap);
    ASSERT_EQ(fixes.view.mapPositions.count(MapWindow::kSmall), 1u);
    EXPECT_NEAR(fixes.view.mapPositions[MapWindow::kSmall].first, route[2].lat, 1e-4);
    EXPECT_TRUE(fixes.view.noPosition.empty());
    fixes.engine.position = Ticks(3);
    fixes.controller.Timer(kTimerPosition);
    fixes.controller.Timer(kTimerMap);
    EXPECT_EQ(fixes.view.noPosition.count(MapWindow::kSmall), 1u);
}

// Three or four channels in separate files: "3" walks the second-camera window through the
// further channels, Enter in full screen through every camera; two cameras keep the old keys.
TEST(ControllerKeys, ChannelsInTurn) {
    ControllerRig rig;
    rig.engine.channels = 4;
    rig.full.channels = 4;
    rig.LoadAndOpen();
    auto& c = rig.controller;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.Key('3'));
    EXPECT_EQ(rig.engine.selections, (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(rig.view.titleMirrored.count(3) && rig.view.titleMirrored.count(4));
    c.Key(kKeyReturn);
    ASSERT_TRUE(rig.view.fullScreen);
    for (int i = 0; i < 4; ++i) c.Key(kKeyReturn);
    EXPECT_EQ(rig.view.fullScreenCameras, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(rig.full.selections, (std::vector<int>{1, 2, 3}));
    c.Key('3');  // full screen has its own camera key
    EXPECT_EQ(rig.engine.selections.size(), 3u);

    ControllerRig two;
    two.LoadAndOpen();
    two.controller.Key('3');
    EXPECT_TRUE(two.engine.selections.empty());
}

}  // namespace nv

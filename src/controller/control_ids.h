#pragma once
// Control identifiers of the main window and the controller's modes.

namespace nv {

enum MainControl : int {
    kIdExit = 1000,
    kIdMinimise = 1001,
    kIdFolder = 1003,
    kIdMap = 1004,
    kIdCapture = 1005,
    kIdSettings = 1006,
    kIdNormalShown = 1007,
    kIdEventShown = 1008,
    kIdUserShown = 1009,
    kIdPrint = 1010,
    kIdNormalHidden = 1011,
    kIdFullScreen = 1012,
    kIdEventHidden = 1013,
    kIdAbout = 1014,
    kIdUserHidden = 1015,
    kIdTitle = 1016,
    kIdMemo = 1021,
    kIdPrevFile = 1023,
    kIdPrevBookmark = 1024,
    kIdStepBack = 1025,
    kIdPause = 1026,
    kIdStepForward = 1027,
    kIdNextBookmark = 1028,
    kIdNextFile = 1029,
    kIdMute = 1030,
    kIdSortOldest = 1031,
    kIdUnmute = 1032,
    kIdSortNewest = 1033,
    kIdSeekBar = 1034,
    kIdVolume = 1035,
    kIdStop = 1036,
    kIdBrightness = 1037,
    kIdPlay = 1042,
    kIdSlower = 1043,
    kIdFaster = 1044,
    kIdNormalSpeed = 1045,
    kIdRowMap = 1057,
    // The list's trips toggle, in the manner of the list-order pair: one of the two is shown.
    kIdTripsShown = 1060,
    kIdTripsHidden = 1061,
    // The clip's in and out points, its export window and the evidence package.
    kIdClipIn = 1062,
    kIdClipOut = 1063,
    kIdExportClip = 1064,
    kIdEvidence = 1065,
    kIdMemoDisplay = 26000,
};

enum class ControlMode { kEmpty, kListed, kPlaying, kPaused };

// The key code the windows pass to the controller: Shift+N (the previous incident) carries
// Qt's Shift modifier bit; every other key is its plain code.
inline constexpr int kShiftModifierBit = 0x02000000;
constexpr int ControllerKeyCode(int key, bool shift) {
    return key == 0x4e && shift ? key | kShiftModifierBit : key;
}

// The main window's timers.
enum MainTimer : int {
    kTimerSliders = 1,       // 100 ms, one-shot: repaint the three sliders
    kTimerPosition = 2,      // 1000 ms: position update
    kTimerSecondCamera = 3,  // 200 ms, one-shot: show the second-camera window
    kTimerMap = 4,           // 1000 ms: map follow-up
    kTimerMapWait = 5,       // 10000 ms, one-shot: stop waiting for the map pages
    kTimerPrintStep = 7,     // 100 ms, one-shot
    kTimerPrint = 9,         // 1000 ms, one-shot
    kTimerBusy = 14,         // 3000 / 6000 ms, one-shot: clear the busy flag
    kTimerTrips = 15,        // 500 ms: take up what the background reading of trips found
};

}  // namespace nv

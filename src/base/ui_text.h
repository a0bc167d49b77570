#pragma once
// The built-in text table: one column per language, looked up by row and languageIndex.

#include <string_view>

namespace nv {

inline constexpr int kUiTextRows = 146;
inline constexpr int kLanguageColumns = 4;  // Korean, English, English (Japanese systems), empty

// Rows referred to by name in the code.
enum UiTextRow : int {
    kTextSelectDrive = 0,
    kTextMemo = 1,
    kTextDistance = 2,
    kTextAverageMax = 3,
    kTextKindNormal = 4,
    kTextKindEvent = 5,
    kTextKindUser = 6,
    kTextOk = 7,
    kTextCancel = 8,
    kTextYes = 9,
    kTextNo = 10,
    kTextHour = 11,
    kTextMinute = 12,
    kTextSecond = 13,
    kTextSpeed = 14,
    kTextGValue = 15,
    kTextConfig = 16,
    kTextDefault = 17,
    kTextOpen = 18,
    kTextClose = 19,
    kTextCamera1 = 20,
    kTextCamera2 = 21,
    kTextRecFileLoading = 23,
    kTextNoRecord = 24,
    kTextExitQuestion = 26,
    kTextAddBookmark = 27,
    kTextDeleteBookmark = 28,
    kTextCharacterLimited = 29,
    kTextSetToDefault = 30,
    kTextCaptureComplete = 31,
    kTextSelectConfigPath = 32,
    kTextCreateConfigFile = 33,
    kTextPreparePrinting = 34,
    kTextLoadingError = 38,
    kTextReinstall = 39,
    kTextInputValidDate = 41,
    kTextInvalidDrive = 43,
    kTextFullScreenKeys = 44,
    kTextTipSelectFolder = 45,
    kTextTipMap = 46,
    kTextTipCapture = 47,
    kTextTipPrint = 48,
    kTextTipFullScreen = 49,
    kTextTipSetting = 50,
    kTextTipMinimize = 51,
    kTextTipExit = 52,
    kTextTipSortOldest = 53,
    kTextTipSortNewest = 54,
    kTextTipMemo = 55,
    kTextTipSlower = 56,
    kTextTipNormalSpeed = 57,
    kTextTipFaster = 58,
    kTextTipPrevFile = 59,
    kTextTipPrevBookmark = 60,
    kTextTipPrevStep = 61,
    kTextTipPause = 62,
    kTextTipPlay = 63,
    kTextTipNextStep = 64,
    kTextTipNextBookmark = 65,
    kTextTipNextFile = 66,
    kTextTipMuteOn = 67,
    kTextTipMuteOff = 68,
    kTextTipVolume = 69,
    kTextTipToggleZoom = 70,
    kTextMemoNotSaved = 71,  // added here: the memo window's failed save
    // Added here: the further channels of cameras that write one file per channel.
    kTextCamera3 = 72,
    kTextCamera4 = 73,
    // Added here: the configuration window's labels and quality captions, Korean as they were.
    kTextConfigConfigFolder = 74,
    kTextConfigShockX = 75,
    kTextConfigShockY = 76,
    kTextConfigShockZ = 77,
    kTextConfigBeep = 78,
    kTextConfigSpeakerVolume = 79,
    kTextConfigFrameRate = 80,
    kTextConfigResolution = 81,
    kTextConfigQuality = 82,
    kTextConfigDisplayOut = 83,
    kTextConfigVoiceRecord = 84,
    kTextConfigSystemTime = 85,
    kTextConfigVersion = 86,
    kTextConfigQualityHigh = 87,
    kTextConfigQualityMiddle = 88,
    kTextConfigQualityLow = 89,
    // Storing a bookmark or a memo while the card may not be written.
    kTextCardReadOnly = 90,
    kTextConfigTimeSet = 91,
    // Trips: the list's rows and menu, the seek bar's incident marks and the report.
    kTextTrip = 92,
    kTextParkedTrip = 93,
    kTextRecordings = 94,
    kTextCameraClock = 95,
    kTextClockUnknown = 96,
    kTextIncidentEvent = 97,
    kTextIncidentShock = 98,
    kTextIncidentBraking = 99,
    kTextIncidentBookmark = 100,
    kTextTipShowTrips = 101,
    kTextTipShowRecordings = 102,
    kTextSplitTrip = 103,
    kTextMergeTrip = 104,
    kTextCameraTimes = 105,
    kTextCorrectedTimes = 106,
    // Recordings cut short by a power loss.
    kTextRecoverAsk = 107,
    kTextRecovering = 108,
    kTextRecoverFailed = 109,
    kTextRecoveredCopyOf = 110,
    kTextRecovered = 111,
    // The clip's export and the evidence package.
    kTextTipClipIn = 112,
    kTextTipClipOut = 113,
    kTextExportClip = 114,
    kTextClipIn = 115,
    kTextClipOut = 116,
    kTextLayout = 117,
    kTextSideBySide = 118,
    kTextPictureInPicture = 119,
    kTextGrid = 120,
    kTextSize = 121,
    kTextSourceSize = 122,
    kTextOverlays = 123,
    kTextDateTime = 124,
    kTextCoordinates = 125,
    kTextGSensor = 126,
    kTextMapOverlay = 127,
    kTextSound = 128,
    kTextExport = 129,
    kTextExporting = 130,
    kTextLeft = 131,
    kTextExported = 132,
    kTextNotExported = 133,
    kTextEvidence = 134,
    kTextCase = 135,
    kTextMakingEvidence = 136,
    kTextEvidenceMade = 137,
    kTextEvidenceIncomplete = 138,
    kTextMinutesAround = 139,
    kTextWholeTrip = 140,
    kTextLength = 141,
    kTextSaveIn = 142,
    kTextNotOnCard = 143,
    kTextInclude = 144,
    kTextClip = 145,
};

// The row naming camera 1 to 4 ("Camera 1" ...); anything else names camera 2.
constexpr int CameraTextRow(int camera) {
    return camera == 1   ? kTextCamera1
           : camera == 3 ? kTextCamera3
           : camera == 4 ? kTextCamera4
                         : kTextCamera2;
}

// UTF-8 text of a row in a language column. Rows and columns outside the table, and rows no
// window shows, give an empty text.
std::string_view UiText(int row, int languageIndex);

}  // namespace nv

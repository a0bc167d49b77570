#pragma once
// The viewer's settings: section "SYSTEM" of the settings file.

#include <string>

namespace nv {

inline constexpr const char* kSettingsSection = "SYSTEM";

struct ViewerSettings {
    std::string lastRecordingsFolder;  // "DIR": only pre-selects the folder browser
    int volume = 50;                   // "VOLUME", 0 to 100
    int brightness = 50;               // "BRIGHT", 0 to 100, 50 neutral
    int mapShown = 1;                  // "MAP"
    int mirrorCam1 = 0;                // "MIRROR_CAM1"
    int mirrorCam2 = 0;                // "MIRROR_CAM2"
    // "READ_ONLY": anything but 0 keeps the viewer from writing to any card. Set by the user
    // only: never written back.
    int readOnly = 0;
};

// Section "TRIPS": how recordings are grouped into trips and shown.
inline constexpr const char* kTripsSection = "TRIPS";
struct TripSettings {
    int gapSeconds = 10;     // "GAP_SECONDS", 0 to 3600: the longest gap inside a trip
    int shockLevel = 24;     // "SHOCK_LEVEL", 1 to 32: the G level marked as a shock
    int shown = 1;           // "SHOWN": the list shows trips (the list-order-style toggle)
    int correctedTimes = 0;  // "CORRECTED_TIMES": times corrected by the camera clock
};
// Values out of range keep their default.
TripSettings ReadTripSettings(const std::string& settingsFile);
// Writes "SHOWN" and "CORRECTED_TIMES" (what the viewer's toggles change); other keys are kept.
bool WriteTripSettings(const std::string& settingsFile, const TripSettings& settings);

// The integer of a settings text: leading blanks skipped, an optional sign, decimal digits up to
// the first other character; no digits gives 0. Values beyond the int range saturate.
int ProfileInt(const std::string& text);

// Reads "DIR", "VOLUME", "BRIGHT", "MAP", "MIRROR_CAM1", "MIRROR_CAM2", "READ_ONLY". A missing
// file, section or key, or an empty value, keeps the default; no range check is made.
ViewerSettings ReadSettings(const std::string& settingsFile);

// "LANGUAGE" of section "SYSTEM", lower-cased and trimmed: "en", "ko", "auto" or anything the
// user wrote; empty when missing.
std::string ReadSettingsLanguage(const std::string& settingsFile);

// Writes "VOLUME", "BRIGHT", "MAP", "MIRROR_CAM1", "MIRROR_CAM2" as "%d"; other keys and sections
// are kept. Returns false when the file could not be written, or when it exists but cannot be
// read (it is then left as it was).
bool WriteSettings(const std::string& settingsFile, const ViewerSettings& settings);

// Writes one key of section "SYSTEM" ("DIR" when a recordings folder is chosen, "CONFIG" when a
// configuration folder is chosen).
bool WriteSettingsValue(const std::string& settingsFile, const std::string& key,
                        const std::string& value);

// A folder chosen in the folder browser as a recordings root: "/" appended unless the path is
// empty (no choice, no root) or already ends with one.
std::string RecordingsRootFromChoice(const std::string& chosenPath);

// Applies what the folder browser gave: an empty path (cancelled) returns 0 and changes nothing;
// otherwise the recordings root goes into *lastRecordingsFolder, *recordingsRoot and key "DIR",
// and the result is 1.
int ChooseRecordingsFolder(const std::string& settingsFile, const std::string& chosenPath,
                           std::string* lastRecordingsFolder, std::string* recordingsRoot);

}  // namespace nv

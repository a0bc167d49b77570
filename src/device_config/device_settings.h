#pragma once
// The recorder's own configuration files in a folder of its card: "setup.cfg" (read and written)
// and "time.cfg" (written only).

#include <set>
#include <string>

namespace nv {

struct DeviceSettings {
    std::string PRODUCT_NAME;
    std::string HW_VERSION;
    std::string SW_VERSION;
    int SHOCK_SENSITIVITY_X = 0;
    int SHOCK_SENSITIVITY_Y = 0;
    int SHOCK_SENSITIVITY_Z = 0;
    int PARKING_SHOCK_SENSITIVITY_X = 0;
    int PARKING_SHOCK_SENSITIVITY_Y = 0;
    int PARKING_SHOCK_SENSITIVITY_Z = 0;
    int RESOLUTION = 0;  // 0 VGA, 1 D1, 2 720p
    int FRAME_RATE = 0;  // frames per second = 10 + 5 x index
    int BITRATE = 0;     // 0 low, 1 middle, 2 high
    int DISPLAY = 0;     // 0 LCD, 1 TV out
    int VOICE_RECORD = 0;
    int SPK_VOLUME = 0;  // 0 to 5
    int BEEP = 0;
    int CHANNEL = 0;
    int PARKING_MODE = 0;
    int PARKING_SELECT = 0;

    friend bool operator==(const DeviceSettings&, const DeviceSettings&) = default;
};

inline constexpr const char* kSetupFileName = "setup.cfg";
inline constexpr const char* kTimeFileName = "time.cfg";
inline constexpr const char* kFixedProductName = "Dodod Odi Vuzeri";

// Sets every numeric field from the default table; the three texts are left as they are.
void ApplyDefaults(DeviceSettings& settings);

// Reads "setup.cfg" of the folder into the record; keys that do not occur keep their value, and
// a file that cannot be opened (missing, not a regular file, unreadable) leaves the record
// unchanged. Returns false in that case, with the reason in *error and errno (ENOENT: no file).
// With taken, the names of the fields whose value came from the file are added to it.
bool ReadSetupFile(const std::string& folder, DeviceSettings& settings,
                   std::string* error = nullptr, std::set<std::string>* taken = nullptr);
// The same on the file's bytes. A line ends at its line feed and its text at its first NUL.
void ReadSetupText(const std::string& bytes, DeviceSettings& settings,
                   std::set<std::string>* taken = nullptr);

// The exact bytes of "setup.cfg" for a record.
std::string SetupFileText(const DeviceSettings& settings);
// Creates or replaces "setup.cfg" (temporary file renamed into place). On failure returns false
// with the system's text in *error, and the old file is untouched.
bool WriteSetupFile(const std::string& folder, const DeviceSettings& settings,
                    std::string* error = nullptr);

// The exact bytes of "time.cfg": "YY/MM/DD" CR LF "hh:mm:ss".
std::string TimeFileText(int year, int month, int day, int hour, int minute, int second);
bool WriteTimeFile(const std::string& folder, int year, int month, int day, int hour, int minute,
                   int second, std::string* error = nullptr);

bool IsValidClock(int year, int month, int day, int hour, int minute, int second);
// "time.cfg" holds the year in two digits, read by the recorder as 20YY: only these years can
// be written without becoming another one.
inline constexpr int kFirstClockYear = 2000;
inline constexpr int kLastClockYear = 2099;
int DaysInMonth(int month, int year);

// Field access by the record's own names, in the order of the record (for the command-line tool).
struct DeviceSettingField {
    const char* name;
    bool isText;
    // "setup.cfg" has a line for it.
    bool inFile;
    // A value given is what the file then holds (the product name line is always the fixed
    // text; the parking and channel settings have no line at all).
    bool writable;
};
const DeviceSettingField* DeviceSettingFields(int* count);
std::string GetDeviceSetting(const DeviceSettings& settings, const std::string& name);
// False when the name is unknown or the value does not fit the field (not a whole number, a
// number outside the field's range, or a text with a line break, which would break the file's
// lines).
bool SetDeviceSetting(DeviceSettings& settings, const std::string& name, const std::string& value);
// The values the recorder accepts for a numeric field; false for a field without a range (the
// texts, and the fields that are held but never written).
bool DeviceSettingRange(const std::string& name, int* low, int* high);

// Path of a file in a configuration folder.
std::string ConfigFilePath(const std::string& folder, const char* fileName);

}  // namespace nv

/*
 * Moves settings between a DeviceSettings record and the recorder's text files, and checks single
 * values by field name. On the way in, ReadSetupFile fills a buffer block by block, ReadPieces
 * cuts it into short pieces, and ReadLine picks the field from each piece. On the way out, the
 * whole text is built in memory before WriteFileAtomically gets it. Reading sets no defaults, so a
 * caller that wants them for absent keys must call ApplyDefaults first. The numeric table drives
 * the defaults and the get, set and range functions, while ReadLine and SetupFileText name their
 * fields by hand and must be kept in step.
 */
#include "device_config/device_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/app_paths.h"
#include "base/ini_file.h"
#include "base/regular_file.h"

namespace nv {

namespace {

// Ties a field's name to a pointer to member, so one loop can reach every numeric field of any
// record. An entry that leaves out the last two values gets low 1 and high 0, which the range
// checks take as "no range".
struct NumericField {
    const char* name;
    const char* defaultText;
    int DeviceSettings::*field;
    // The values the recorder accepts; low > high: held only, no range.
    int low = 1, high = 0;
};

// The default table, in the order of the record, with the ranges the editing window offers.
constexpr NumericField kNumericFields[] = {
    {"SHOCK_SENSITIVITY_X", "3", &DeviceSettings::SHOCK_SENSITIVITY_X, 0, 10},
    {"SHOCK_SENSITIVITY_Y", "3", &DeviceSettings::SHOCK_SENSITIVITY_Y, 0, 10},
    {"SHOCK_SENSITIVITY_Z", "3", &DeviceSettings::SHOCK_SENSITIVITY_Z, 0, 10},
    {"PARKING_SHOCK_SENSITIVITY_X", "4", &DeviceSettings::PARKING_SHOCK_SENSITIVITY_X},
    {"PARKING_SHOCK_SENSITIVITY_Y", "4", &DeviceSettings::PARKING_SHOCK_SENSITIVITY_Y},
    {"PARKING_SHOCK_SENSITIVITY_Z", "4", &DeviceSettings::PARKING_SHOCK_SENSITIVITY_Z},
    {"RESOLUTION", "2", &DeviceSettings::RESOLUTION, 0, 2},
    {"FRAME_RATE", "4", &DeviceSettings::FRAME_RATE, 0, 4},
    {"BITRATE", "2", &DeviceSettings::BITRATE, 0, 2},
    {"DISPLAY", "0", &DeviceSettings::DISPLAY, 0, 1},
    {"VOICE_RECORD", "1", &DeviceSettings::VOICE_RECORD, 0, 1},
    {"SPK_VOLUME", "3", &DeviceSettings::SPK_VOLUME, 0, 5},
    {"BEEP", "1", &DeviceSettings::BEEP, 0, 1},
    {"CHANNEL", "1", &DeviceSettings::CHANNEL},
    {"PARKING_MODE", "1", &DeviceSettings::PARKING_MODE},
    {"PARKING_SELECT", "1", &DeviceSettings::PARKING_SELECT},
};

// Names are matched as strings with kNumericFields and with the three texts in GetDeviceSetting,
// so a new field must be spelled the same in each place. The flags follow the order of
// DeviceSettingField: text, in the file, writable.
constexpr DeviceSettingField kAllFields[] = {
    {"PRODUCT_NAME", true, true, false},
    {"HW_VERSION", true, true, true},
    {"SW_VERSION", true, true, true},
    {"SHOCK_SENSITIVITY_X", false, true, true},
    {"SHOCK_SENSITIVITY_Y", false, true, true},
    {"SHOCK_SENSITIVITY_Z", false, true, true},
    {"PARKING_SHOCK_SENSITIVITY_X", false, false, false},
    {"PARKING_SHOCK_SENSITIVITY_Y", false, false, false},
    {"PARKING_SHOCK_SENSITIVITY_Z", false, false, false},
    {"RESOLUTION", false, true, true},
    {"FRAME_RATE", false, true, true},
    {"BITRATE", false, true, true},
    {"DISPLAY", false, true, true},
    {"VOICE_RECORD", false, true, true},
    {"SPK_VOLUME", false, true, true},
    {"BEEP", false, true, true},
    {"CHANNEL", false, false, false},
    {"PARKING_MODE", false, false, false},
    {"PARKING_SELECT", false, false, false},
};

// A fixed set of characters, so the result depends on no locale and negative char values need no
// cast.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The standard text-to-integer rule: white space, an optional sign, digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
int TextToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    // Only one sign is consumed: "+-5" stops at the second sign and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap lies beyond both int limits, so the clamp below still sees an overflow, and ten
        // times the cap fits easily in long long. "99999999999" sticks at 4294967296 and ends as
        // 2147483647.
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
    }
    // Negated before the clamp, so that "-2147483648" keeps its exact value.
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// For text that is all white space, begin meets end and the result is empty.
std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Handles one piece from ReadPieces. The line is taken by value because it is cut in place; a
// piece with no colon, or with nothing before it, changes nothing.
void ReadLine(std::string line, DeviceSettings& s, std::set<std::string>* taken) {
    // The recorder's reader sees C strings: a line's text ends at its first NUL.
    line.resize(std::min(line.size(), line.find('\0')));
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;
    // Still holds the padding and the line's CR LF. TextToInt skips the first and stops at the
    // second; Trim removes both from the texts.
    const std::string value = line.substr(colon + 1);
    // Searches the value too, so the order of the tests below matters: "S/W Version: Display 2"
    // sets SW_VERSION because that test comes before "Display".
    auto has = [&](const char* key) { return line.find(key) != std::string::npos; };
    auto take = [&](const char* name) {
        if (taken) taken->insert(name);
    };
    // A number outside 0 to 10 leaves both the field and taken as they were, so 11 counts as not
    // given. A value without digits reads as 0 and is stored.
    auto trigger = [&](int& field, const char* name) {
        const int n = TextToInt(value);
        if (n >= 0 && n <= 10) {
            field = n;
            take(name);
        }
    };
    // The shift turns the file's count from 1 into the record's index from 0: "REC Video FPS: 5"
    // stores FRAME_RATE 4.
    auto number = [&](int& field, int shift, const char* name) {
        field = TextToInt(value) - shift;
        take(name);
    };
    // The first key found anywhere in the line decides.
    if (has("Product Name")) {
        s.PRODUCT_NAME = Trim(value);
        take("PRODUCT_NAME");
    } else if (has("H/W Version")) {
        s.HW_VERSION = Trim(value);
        take("HW_VERSION");
    } else if (has("S/W Version")) {
        s.SW_VERSION = Trim(value);
        take("SW_VERSION");
    } else if (has("Acc Trigger Level X")) {
        trigger(s.SHOCK_SENSITIVITY_X, "SHOCK_SENSITIVITY_X");
    } else if (has("Acc Trigger Level Y")) {
        trigger(s.SHOCK_SENSITIVITY_Y, "SHOCK_SENSITIVITY_Y");
    } else if (has("Acc Trigger Level Z")) {
        trigger(s.SHOCK_SENSITIVITY_Z, "SHOCK_SENSITIVITY_Z");
    } else if (has("REC Video Resolution")) {
        number(s.RESOLUTION, 1, "RESOLUTION");
    } else if (has("REC Video FPS")) {
        number(s.FRAME_RATE, 1, "FRAME_RATE");
    } else if (has("REC Video Bitrate")) {
        number(s.BITRATE, 1, "BITRATE");
    } else if (has("Display")) {
        number(s.DISPLAY, 0, "DISPLAY");
    } else if (has("REC Audio Enable")) {
        number(s.VOICE_RECORD, 0, "VOICE_RECORD");
    } else if (has("SPK Vol")) {
        number(s.SPK_VOLUME, 0, "SPK_VOLUME");
    } else if (has("Event Beep")) {
        number(s.BEEP, 0, "BEEP");
    }
}

// Pads the key to 24 columns, so "SPK Vol" gets 17 spaces before its colon. The head takes 26
// characters for keys up to that width, which fits the buffer; the value is added outside it and
// may have any length.
std::string Line(const char* key, const std::string& value) {
    char head[32];
    std::snprintf(head, sizeof head, "%-24s: ", key);
    return head + value + "\r\n";
}

}  // namespace

std::string ConfigFilePath(const std::string& folder, const char* fileName) {
    return WithTrailingSlash(folder) + fileName;
}

// Covers the fields without a line in the file as well, which get their values from here or from
// SetDeviceSetting.
void ApplyDefaults(DeviceSettings& settings) {
    for (const auto& f : kNumericFields) settings.*(f.field) = TextToInt(f.defaultText);
}

namespace {

// Reads the lines at the front of `bytes` and drops them: pieces of at most 127 bytes, each
// ending at a line feed when one comes first (a longer line is read as several lines). Unless
// `atEnd`, a last piece that may still grow is kept for the next call.
void ReadPieces(std::string& bytes, bool atEnd, DeviceSettings& settings,
                std::set<std::string>* taken) {
    // A 300-byte line becomes pieces of 127, 127 and 46 bytes. Each is judged alone, so a later
    // piece without its own key and colon is ignored.
    constexpr std::size_t kPiece = 127;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = std::min(bytes.size(), pos + kPiece);
        const auto lf = bytes.find('\n', pos);
        // The line feed must lie inside the piece. One that comes right after 127 other bytes
        // forms a piece of its own, which ReadLine ignores for want of a colon.
        if (lf != std::string::npos && lf < end) {
            end = lf + 1;
        } else if (!atEnd && end - pos < kPiece) {
            // The rest of this line may be in the next block; reading it now would split a key or
            // a number at the block border. What stays behind is under 127 bytes, which keeps the
            // caller's buffer small.
            break;
        }
        ReadLine(bytes.substr(pos, end - pos), settings, taken);
        pos = end;
    }
    // Erased once after the loop, since erasing after each piece would move the remaining bytes
    // every time.
    bytes.erase(0, pos);
}

}  // namespace

void ReadSetupText(const std::string& bytes, DeviceSettings& settings,
                   std::set<std::string>* taken) {
    // ReadPieces consumes its input, and the caller's text is const.
    std::string copy = bytes;
    ReadPieces(copy, true, settings, taken);
}

bool ReadSetupFile(const std::string& folder, DeviceSettings& settings, std::string* error,
                   std::set<std::string>* taken) {
    // Only a regular file is read, opened without blocking: a FIFO or device on the card must not
    // hang or flood the reader.
    const std::string path = ConfigFilePath(folder, kSetupFileName);
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    // Read in blocks, so that a huge file costs time but no memory.
    std::string pending;
    char block[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        // A signal that arrives before any data is no error, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because building the message may change errno.
            const int code = errno;
            if (error) *error = path + ": " + std::strerror(code);
            // Fields read from earlier blocks stay in the record, and the pending rest is still
            // read below. False after a failed read therefore does not mean an unchanged record,
            // unlike false after a failed open.
            ok = false;
            break;
        }
        if (n == 0) break;
        pending.append(block, static_cast<std::size_t>(n));
        ReadPieces(pending, false, settings, taken);
    }
    ::close(fd);
    // A last line without a line feed is still waiting in the buffer; this call reads it.
    ReadPieces(pending, true, settings, taken);
    return ok;
}

// The keys must contain the strings ReadLine searches for, or a written file could not be read
// back.
std::string SetupFileText(const DeviceSettings& s) {
    auto num = [](int v) { return std::to_string(v); };
    std::string out;
    // The record's own PRODUCT_NAME is not used here, so a name read from a file or set by the
    // caller does not reach the output.
    out += Line("Product Name", kFixedProductName);
    out += Line("H/W Version", s.HW_VERSION);
    out += Line("S/W Version", s.SW_VERSION);
    out += Line("Acc Trigger Level X", num(s.SHOCK_SENSITIVITY_X));
    out += Line("Acc Trigger Level Y", num(s.SHOCK_SENSITIVITY_Y));
    out += Line("Acc Trigger Level Z", num(s.SHOCK_SENSITIVITY_Z));
    // The inverse of the shift in ReadLine: index 2 is written as 3 and read back as 2. This line
    // and the next two must change together with their counterparts there.
    out += Line("REC Video Resolution", num(s.RESOLUTION + 1));
    out += Line("REC Video FPS", num(s.FRAME_RATE + 1));
    out += Line("REC Video Bitrate", num(s.BITRATE + 1));
    out += Line("Display", num(s.DISPLAY));
    out += Line("REC Audio Enable", num(s.VOICE_RECORD));
    out += Line("SPK Vol", num(s.SPK_VOLUME));
    out += Line("Event Beep", num(s.BEEP));
    out += "\r\n";
    return out;
}

bool WriteSetupFile(const std::string& folder, const DeviceSettings& settings, std::string* error) {
    return WriteFileAtomically(ConfigFilePath(folder, kSetupFileName), SetupFileText(settings),
                               error);
}

std::string TimeFileText(int year, int month, int day, int hour, int minute, int second) {
    // The widths are minimums, not limits. Even extreme int arguments give at most 64 characters,
    // so the text is not cut.
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d\r\n%02d:%02d:%02d", year % 100, month, day,
                  hour, minute, second);
    return text;
}

bool WriteTimeFile(const std::string& folder, int year, int month, int day, int hour, int minute,
                   int second, std::string* error) {
    return WriteFileAtomically(ConfigFilePath(folder, kTimeFileName),
                               TimeFileText(year, month, day, hour, minute, second), error);
}

// The default covers April, June, September and November, but also any number that is no month, so
// the month has to be checked beforehand.
int DaysInMonth(int month, int year) {
    switch (month) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        case 2:
            // Century years need the 400 rule: 2000 has 29 days in February, 2100 has 28.
            return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
        default:
            return 30;
    }
}

bool IsValidClock(int year, int month, int day, int hour, int minute, int second) {
    // Zero is the only year refused here; the limits kFirstClockYear and kLastClockYear are not
    // applied.
    if (year == 0) return false;
    if (month < 1 || month > 12) return false;
    // Relies on the month check above. 29 February passes for 2024 and fails for 2023.
    if (day < 1 || day > DaysInMonth(month, year)) return false;
    return hour <= 23 && minute <= 59 && second <= 59;
}

// Hands out a static table that lives as long as the program and must not be freed. The count is
// written unconditionally, so it may not be null.
const DeviceSettingField* DeviceSettingFields(int* count) {
    *count = static_cast<int>(std::size(kAllFields));
    return kAllFields;
}

std::string GetDeviceSetting(const DeviceSettings& s, const std::string& name) {
    if (name == "PRODUCT_NAME") return s.PRODUCT_NAME;
    if (name == "HW_VERSION") return s.HW_VERSION;
    if (name == "SW_VERSION") return s.SW_VERSION;
    for (const auto& f : kNumericFields) {
        if (name == f.name) return std::to_string(s.*(f.field));
    }
    // An unknown name looks the same as an empty text field; the caller has to know the name to
    // tell them apart.
    return {};
}

// The record is written only after all checks have passed, so a refused value leaves the old one
// in place.
bool SetDeviceSetting(DeviceSettings& s, const std::string& name, const std::string& value) {
    if (name == "PRODUCT_NAME" || name == "HW_VERSION" || name == "SW_VERSION") {
        if (value.find_first_of("\r\n") != std::string::npos) return false;
        std::string& field = name == "PRODUCT_NAME" ? s.PRODUCT_NAME
                             : name == "HW_VERSION" ? s.HW_VERSION
                                                    : s.SW_VERSION;
        field = value;
        return true;
    }
    for (const auto& f : kNumericFields) {
        if (name != f.name) continue;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        // An empty value needs its own test, since strtol then stops at the terminator just as
        // after a full number. "3x" stops at the x and is refused; the int limits matter where
        // long is wider than int.
        if (value.empty() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
            return false;
        }
        // BEEP refuses 2, while PARKING_MODE has no range and takes any int.
        if (f.low <= f.high && (v < f.low || v > f.high)) return false;
        s.*(f.field) = static_cast<int>(v);
        return true;
    }
    return false;
}

bool DeviceSettingRange(const std::string& name, int* low, int* high) {
    for (const auto& f : kNumericFields) {
        // A field without a range is passed over like a wrong name, so the loop ends in false and
        // *low and *high stay unwritten.
        if (name != f.name || f.low > f.high) continue;
        *low = f.low;
        *high = f.high;
        return true;
    }
    return false;
}

}  // namespace nv

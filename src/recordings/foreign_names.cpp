#include "recordings/foreign_names.h"

#include <array>
#include <vector>

namespace nv {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::vector<std::string_view> Components(std::string_view folder) {
    std::vector<std::string_view> parts;
    while (!folder.empty()) {
        const std::size_t slash = folder.find('/');
        parts.push_back(folder.substr(0, slash));
        if (slash == std::string_view::npos) break;
        folder.remove_prefix(slash + 1);
    }
    return parts;
}

// Reads a name from left to right; every step fails without moving on a mismatch.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool Literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    // Exactly n digits as a number.
    bool Number(std::size_t n, int* value) {
        if (at_ + n > text_.size()) return false;
        int v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = text_[at_ + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        at_ += n;
        return true;
    }
    // From min to max digits, as many as there are.
    bool Digits(std::size_t min, std::size_t max) {
        std::size_t n = 0;
        while (at_ + n < text_.size() && n < max && text_[at_ + n] >= '0' && text_[at_ + n] <= '9')
            ++n;
        if (n < min) return false;
        if (at_ + n < text_.size() && text_[at_ + n] >= '0' && text_[at_ + n] <= '9') return false;
        at_ += n;
        return true;
    }
    bool OneOf(std::string_view set, char* out) {
        if (at_ >= text_.size() || set.find(text_[at_]) == std::string_view::npos) return false;
        *out = text_[at_++];
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }
    std::size_t at() const { return at_; }
    void Reset(std::size_t at) { at_ = at; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool ReadDate(Cursor& c, Stamp* t, std::string_view separator) {
    return c.Number(4, &t->year) && c.Literal(separator) && c.Number(2, &t->month) &&
           c.Literal(separator) && c.Number(2, &t->day);
}

bool ReadTime(Cursor& c, Stamp* t, std::string_view separator) {
    return c.Number(2, &t->hour) && c.Literal(separator) && c.Number(2, &t->minute) &&
           c.Literal(separator) && c.Number(2, &t->second);
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Identifiers keep two digits of the year, so only one century orders.
bool Exists(const Stamp& t) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12) return false;
    const int days = kDays[std::size_t(t.month - 1)] + (t.month == 2 && IsLeap(t.year) ? 1 : 0);
    return t.day >= 1 && t.day <= days && t.hour < 24 && t.minute < 60 && t.second < 60;
}

std::int64_t SecondsFrom2000(const Stamp& t) {
    std::int64_t days = 0;
    for (int y = 2000; y < t.year; ++y) days += IsLeap(y) ? 366 : 365;
    static constexpr std::array<int, 12> kBefore = {0,   31,  59,  90,  120, 151,
                                                    181, 212, 243, 273, 304, 334};
    days += kBefore[std::size_t(t.month - 1)] + (t.month > 2 && IsLeap(t.year) ? 1 : 0);
    days += t.day - 1;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// What a family's name says: its start, its channel and, where it has one, its kind.
struct Reading {
    std::string_view family;
    Stamp start;
    char channel = 'F';
    std::optional<std::uint8_t> kind;
};

// 2024_0315_173951_0012F: a counter of three to six digits, a channel letter where the camera
// has more than one (A and B on some, F, R, I, T on others).
bool ReadYearMonthday(std::string_view stem, Reading* r) {
    Cursor c(stem);
    Stamp& t = r->start;
    if (!(c.Number(4, &t.year) && c.Literal("_") && c.Number(2, &t.month) && c.Number(2, &t.day) &&
          c.Literal("_") && c.Number(2, &t.hour) && c.Number(2, &t.minute) &&
          c.Number(2, &t.second) && c.Literal("_") && c.Digits(3, 6))) {
        return false;
    }
    r->family = kFamilyYearMonthday;
    r->channel = 'F';
    if (c.AtEnd()) return true;
    return c.OneOf("FRITAB", &r->channel) && c.AtEnd();
}

// 2024_03_15_173951_02_F, 2024_03_06_072552_A, 2024_03_06_072552_3.
bool ReadYmdCounter(std::string_view stem, Reading* r) {
    Cursor c(stem);
    if (!(ReadDate(c, &r->start, "_") && c.Literal("_") && ReadTime(c, &r->start, ""))) {
        return false;
    }
    static constexpr std::string_view kChannels = "FRIBACD1234";
    const std::size_t afterTime = c.at();
    if (!(c.Literal("_") && c.Digits(1, 4) && c.Literal("_") && c.OneOf(kChannels, &r->channel) &&
          c.AtEnd())) {
        c.Reset(afterTime);
        if (!(c.Literal("_") && c.OneOf(kChannels, &r->channel) && c.AtEnd())) return false;
    }
    r->family = kFamilyYmdCounter;
    return true;
}

// 20240315_173951_NF: N normal, P parking, every other letter an event of some sort (E impact,
// M manual, I impact while parked, O overspeed, A, T, B hard driving, ...).
bool ReadKindChannel(std::string_view stem, Reading* r) {
    Cursor c(stem);
    char kindLetter = 0;
    if (!(ReadDate(c, &r->start, "") && c.Literal("_") && ReadTime(c, &r->start, "") &&
          c.Literal("_") && c.OneOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ", &kindLetter) &&
          c.OneOf("FRIB", &r->channel) && c.AtEnd())) {
        return false;
    }
    r->family = kFamilyKindChannel;
    r->kind = kindLetter == 'N'   ? std::uint8_t{kKindNormal}
              : kindLetter == 'P' ? kKindParking
                                  : std::uint8_t{kKindEvent};
    return true;
}

// REC_2024_03_06_07_25_52_F, EVT_..., MAN_...: REC leaves the kind to the folder.
bool ReadRecEvt(std::string_view stem, Reading* r) {
    Cursor c(stem);
    if (c.Literal("EVT_") || c.Literal("MAN_")) {
        r->kind = kKindEvent;
    } else if (!c.Literal("REC_")) {
        return false;
    }
    if (!(ReadDate(c, &r->start, "_") && c.Literal("_") && ReadTime(c, &r->start, "_") &&
          c.Literal("_") && c.OneOf("FRIB", &r->channel) && c.AtEnd())) {
        return false;
    }
    r->family = kFamilyRecEvt;
    return true;
}

// FILE211202-151504-000406F (two-digit year, kind from the folder) and NO20240315-173951-
// 000123F, EV..., PA... (normal, event, parking). The rear is R or B.
bool ReadFileCounter(std::string_view stem, Reading* r) {
    Cursor c(stem);
    Stamp& t = r->start;
    bool read = false;
    if (c.Literal("FILE")) {
        read = c.Number(2, &t.year) && c.Number(2, &t.month) && c.Number(2, &t.day);
        t.year += 2000;
    } else {
        if (c.Literal("NO")) {
            r->kind = kKindNormal;
        } else if (c.Literal("EV")) {
            r->kind = kKindEvent;
        } else if (c.Literal("PA")) {
            r->kind = kKindParking;
        } else {
            return false;
        }
        read = ReadDate(c, &t, "");
    }
    if (!(read && c.Literal("-") && ReadTime(c, &t, "") && c.Literal("-") && c.Digits(3, 6) &&
          c.OneOf("FRBI", &r->channel) && c.AtEnd())) {
        return false;
    }
    r->family = kFamilyFileCounter;
    return true;
}

// Besides ISO files, some recorders write AVI or MPEG-TS under the same names.
bool IsVideoExtension(std::string_view extension) {
    const std::string e = LowerCopy(extension);
    return e == "mp4" || e == "mov" || e == "avi" || e == "ts";
}

// Folders that hold one channel of recordings whose other channels sit in a sibling folder.
bool IsChannelFolder(std::string_view component) {
    static constexpr std::string_view kNames[] = {
        "front", "back", "rear", "inside", "interior", "cabin", "f",    "r",    "b",
        "i",     "ch1",  "ch2",  "ch3",    "ch4",      "cam1",  "cam2", "cam3", "cam4",
    };
    const std::string lower = LowerCopy(component);
    for (std::string_view name : kNames) {
        if (lower == name) return true;
    }
    return false;
}

}  // namespace

std::uint8_t KindOfFolder(std::string_view folder) {
    const std::vector<std::string_view> parts = Components(folder);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const std::string c = LowerCopy(*it);
        if (c == "ro" || Contains(c, "lock") || Contains(c, "event") || Contains(c, "evt") ||
            Contains(c, "emer") || Contains(c, "manual") || Contains(c, "protect")) {
            return kKindEvent;
        }
        if (Contains(c, "park") || Contains(c, "motion")) return kKindParking;
    }
    return kKindNormal;
}

int ChannelRank(char channel) {
    switch (channel) {
        case 'F':
        case 'A':
        case '1':
            return 0;
        case 'R':
        case 'B':
        case '2':
            return 1;
        case 'D':
        case '4':
            return 3;
        default:
            return 2;
    }
}

FolderReading ReadFolder(std::string_view folder) {
    FolderReading out;
    out.kind = KindOfFolder(folder);
    for (std::string_view component : Components(folder)) {
        out.key += '\x1f';
        if (IsChannelFolder(component)) {
            out.key += '*';
        } else {
            out.key += component;
        }
    }
    return out;
}

std::optional<ForeignName> ParseForeignName(std::string_view fileName, std::string_view folder) {
    return ParseForeignName(fileName, ReadFolder(folder));
}

std::optional<ForeignName> ParseForeignName(std::string_view fileName,
                                            const FolderReading& folder) {
    // Every 22-character name but those with a channel letter at index 17 is the recorder's.
    if (IsRecordingName(fileName)) return std::nullopt;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || !IsVideoExtension(fileName.substr(dot + 1))) {
        return std::nullopt;
    }
    const std::string_view stem = fileName.substr(0, dot);
    Reading r;
    bool read = false;
    for (auto reader :
         {ReadYearMonthday, ReadYmdCounter, ReadKindChannel, ReadRecEvt, ReadFileCounter}) {
        r = Reading{};
        if ((read = reader(stem, &r))) break;
    }
    if (!read) return std::nullopt;
    if (r.family == kFamilyKindChannel && !IsKindChannelName(fileName)) return std::nullopt;
    if (!Exists(r.start)) return std::nullopt;
    ForeignName out;
    out.family = r.family;
    const Stamp& t = r.start;
    out.recId = (t.year % 100) * 1e10 + t.month * 1e8 + t.day * 1e6 + t.hour * 1e4 +
                t.minute * 1e2 + t.second;
    out.startSeconds = SecondsFrom2000(t);
    out.kind = r.kind ? *r.kind : folder.kind;
    out.channel = r.channel;
    out.groupKey.reserve(out.family.size() + 2 + folder.key.size());
    out.groupKey = out.family;
    out.groupKey += '\x1f';
    out.groupKey += static_cast<char>('0' + out.kind);
    out.groupKey += folder.key;
    return out;
}

}  // namespace nv

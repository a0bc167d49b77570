/*
 * Turns NMEA text into fixes. ScanNmeaText cuts a text into pieces at each "$" and passes them to
 * ParseNmeaSentence, which splits a piece at its commas and gives the fields to the strict number
 * and time helpers and to NmeaDegrees. A sentence is dropped for its shape or type, while a bad
 * field only clears valid or leaves a default in place. NmeaDegrees and CivilSeconds work on plain
 * numbers, so they also serve readers of binary records.
 */
#include "telemetry/nmea.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace nv {

namespace {

// Strict decimal: optional sign, digits, optional fraction; nothing else.
bool ParseNumber(std::string_view s, double* value) {
    // 32 characters keep the value far inside the range of a double, so it cannot become infinite.
    if (s.empty() || s.size() > 32) return false;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        ++i;
    }
    double v = 0.0;
    bool digits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10.0 + (s[i] - '0');
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            v += (s[i] - '0') * scale;
            scale *= 0.1;
            digits = true;
        }
    }
    // "5." and ".5" pass; "-", "." and "1e5" do not.
    if (!digits || i != s.size()) return false;
    *value = negative ? -v : v;
    return true;
}

bool TwoDigits(std::string_view s, std::size_t at, int* out) {
    if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9')
        return false;
    *out = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

// Takes hhmmss with an optional fraction: "123519.5" gives 12:35:19.5 and 45319.5 seconds. Both
// outputs are written after the last check, so a bad time leaves them as they were.
bool TimeOfDay(std::string_view s, double* seconds, FixTime* t) {
    int h = 0, m = 0, sec = 0;
    if (s.size() < 6 || !TwoDigits(s, 0, &h) || !TwoDigits(s, 2, &m) || !TwoDigits(s, 4, &sec))
        return false;
    double fraction = 0.0;
    if (s.size() > 6) {
        if (s[6] != '.') return false;
        double scale = 0.1;
        for (std::size_t i = 7; i < s.size(); ++i, scale *= 0.1) {
            if (s[i] < '0' || s[i] > '9') return false;
            fraction += (s[i] - '0') * scale;
        }
    }
    // Second 60 is let through for leap seconds.
    if (h > 23 || m > 59 || sec > 60) return false;
    t->hour = h;
    t->minute = m;
    t->second = sec + fraction;
    *seconds = h * 3600.0 + m * 60.0 + sec + fraction;
    return true;
}

}  // namespace

bool NmeaDegrees(double ddmm, char hemisphere, bool latitude, double* degrees) {
    if (!std::isfinite(ddmm) || ddmm < 0) return false;
    // The hundreds are whole degrees and the rest is minutes: 4530.0 splits into 45 and 30, giving
    // 45.5 degrees.
    const double whole = std::floor(ddmm / 100.0);
    const double minutes = ddmm - whole * 100.0;
    if (minutes >= 60.0) return false;
    double d = whole + minutes / 60.0;
    if (latitude) {
        if (hemisphere == 'S') {
            d = -d;
        } else if (hemisphere != 'N') {
            return false;
        }
        // Checked after the minutes are added: 9000.0 passes as exactly 90, 9000.6 comes to 90.01
        // and fails.
        if (d < -90.0 || d > 90.0) return false;
    } else {
        if (hemisphere == 'W') {
            d = -d;
        } else if (hemisphere != 'E') {
            return false;
        }
        if (d < -180.0 || d > 180.0) return false;
    }
    *degrees = d;
    return true;
}

// Years are counted from March, so a leap day falls at the end of its year and needs no special
// case. The ranges of month and day are not checked here. For 1970-01-01, y is 1969, era 4, yoe
// 369, doy 306 and doe 135080, which makes day 0.
double CivilSeconds(int year, int month, int day, double secondOfDay) {
    // Days from 1970-01-01 in the proleptic Gregorian calendar.
    const int y = year - (month <= 2 ? 1 : 0);
    // Integer division rounds toward zero; the -399 makes it round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    return static_cast<double>(days) * 86400.0 + secondOfDay;
}

std::optional<NmeaFix> ParseNmeaSentence(std::string_view s) {
    if (s.size() < 7 || s[0] != '$') return std::nullopt;
    // The checksum goes before the split, or it would stick to the last field.
    if (const auto star = s.find('*'); star != std::string_view::npos) s = s.substr(0, star);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) {
        s.remove_suffix(1);
    }
    std::string_view fields[16];
    std::size_t count = 0;
    for (std::size_t pos = 0; count < 16;) {
        const auto comma = s.find(',', pos);
        fields[count++] = s.substr(pos, comma == std::string_view::npos ? s.npos : comma - pos);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    const std::string_view address = fields[0];
    if (address.size() < 6) return std::nullopt;
    // The last three letters decide, so the talker before them can be anything.
    const std::string_view type = address.substr(address.size() - 3);

    NmeaFix fix;
    std::size_t latAt = 0;
    if (type == "RMC") {
        // Seven fields guarantee index 6, the highest one read without a further count check.
        if (count < 7) return std::nullopt;
        fix.kind = NmeaFix::Kind::Rmc;
        fix.valid = fields[2] == "A";
        latAt = 3;
    } else if (type == "GGA") {
        if (count < 7) return std::nullopt;
        fix.kind = NmeaFix::Kind::Gga;
        double quality = 0;
        fix.valid = ParseNumber(fields[6], &quality) && quality > 0;
        latAt = 2;
    } else {
        return std::nullopt;
    }
    double seconds = 0;
    if (TimeOfDay(fields[1], &seconds, &fix.time)) fix.timeOfDay = seconds;

    double lat = 0, lng = 0;
    // lat and lng first hold the raw ddmm number, then the signed degrees. The letter fields must
    // be exactly one character, so [0] is never read from an empty one.
    const bool located = ParseNumber(fields[latAt], &lat) && fields[latAt + 1].size() == 1 &&
                         NmeaDegrees(lat, fields[latAt + 1][0], true, &lat) &&
                         ParseNumber(fields[latAt + 2], &lng) && fields[latAt + 3].size() == 1 &&
                         NmeaDegrees(lng, fields[latAt + 3][0], false, &lng);
    if (located) {
        fix.position = {lat, lng};
    }
    fix.valid = fix.valid && located && !(lat == 0.0 && lng == 0.0);
    if (!fix.valid) fix.position = {};

    if (fix.kind == NmeaFix::Kind::Rmc) {
        // Speed and date are taken even when the fix is not valid: 10 knots become 18.52 km/h.
        double knots = 0;
        if (count > 7 && ParseNumber(fields[7], &knots) && knots >= 0 && knots < 1000) {
            fix.speedKmh = knots * 1.852;
        }
        int day = 0, month = 0, yy = 0;
        const std::string_view date = count > 9 ? fields[9] : std::string_view();
        if (fix.timeOfDay >= 0 && date.size() == 6 && TwoDigits(date, 0, &day) &&
            TwoDigits(date, 2, &month) && TwoDigits(date, 4, &yy) && month >= 1 && month <= 12 &&
            day >= 1 && day <= 31) {
            fix.time.day = day;
            fix.time.month = month;
            // Two-digit years from 80 up belong to the 1900s: 94 is 1994, 24 is 2024.
            fix.time.year = yy >= 80 ? 1900 + yy : 2000 + yy;
            fix.time.valid = true;
        }
    }
    return fix;
}

std::vector<StampedNmeaFix> ScanNmeaText(std::string_view text, std::size_t maxFixes) {
    std::vector<StampedNmeaFix> out;
    std::size_t pos = 0;
    while (out.size() < maxFixes) {
        const auto start = text.find('$', pos);
        if (start == std::string_view::npos) break;
        std::size_t end = start + 1;
        // The 256-byte limit stops a stray "$" from swallowing a long run of text. end is always
        // past start, so the search moves on even when a piece is rejected.
        while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != '\0' &&
               text[end] != '$' && end - start < 256) {
            ++end;
        }
        pos = end;
        const auto fix = ParseNmeaSentence(text.substr(start, end - start));
        if (!fix) continue;
        StampedNmeaFix f;
        f.fix = *fix;
        // "[12345]" right before the sentence.
        if (start >= 3 && text[start - 1] == ']') {
            // Steps back over the digits until open is at the first one, 18 at most, so the number
            // fits in 64 bits. With more digits, or with "[]", the "[" test fails and stampMs
            // stays -1.
            std::size_t open = start - 1;
            while (open > 0 && start - open < 19 && text[open - 1] >= '0' && text[open - 1] <= '9')
                --open;
            if (open > 0 && open < start - 1 && text[open - 1] == '[') {
                f.stampMs = std::strtoll(std::string(text.substr(open, start - 1 - open)).c_str(),
                                         nullptr, 10);
            }
        }
        out.push_back(f);
    }
    return out;
}

}  // namespace nv

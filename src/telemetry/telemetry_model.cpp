#include "telemetry/telemetry_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/geo_position.h"

namespace nv {

namespace {

// Decimal number at the start of a text, as the recorder writes them: blanks, sign, digits,
// fraction. Anything else ends the number; no digits give 0.
double DecimalValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') sign = -1.0;
        ++i;
    }
    double value = 0.0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10.0 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value += (text[i] - '0') * scale;
            scale *= 0.1;
        }
    }
    return sign * value;
}

// Truncates to a 32-bit integer; values beyond its range saturate instead of overflowing.
std::int32_t TruncateToInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The decimal number at the start of a text times 10000, truncated, computed on the digits
// themselves so that 12647.3599 gives exactly 126473599 (binary floating point would give one
// less). Saturates at the 32-bit range.
std::int32_t DecimalTimes10000(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr long long kLimit = 1LL << 40;
    long long whole = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = std::min(kLimit, whole * 10 + (text[i] - '0'));
    }
    long long fraction = 0;
    int digits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (digits < 4) {
                fraction = fraction * 10 + (text[i] - '0');
                ++digits;
            }
        }
    }
    for (; digits < 4; ++digits) fraction *= 10;
    long long n = whole * 10000 + fraction;
    if (negative) n = -n;
    return static_cast<std::int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

// ddmm.mmmm x 10000 (or dddmm.mmmm x 10000) in decimal degrees.
double DegreesFromN(std::int32_t n) {
    return n / 1000000 + (n % 1000000) / 60.0 / 10000.0;
}

// The hemisphere letter after a coordinate's comma: S and W count down from the equator and
// the prime meridian; anything else (N, E, a missing letter) counts up, as our recorder wrote.
double HemisphereSign(std::string_view text, std::size_t comma, char negative) {
    return comma != std::string_view::npos && comma + 1 < text.size() && text[comma + 1] == negative
               ? -1.0
               : 1.0;
}

// Text between begin and the first "," found from searchFrom on (or the end of the text).
// Returns the index of that comma in *comma, npos when there is none.
std::string_view FieldAt(std::string_view text, std::size_t begin, std::size_t searchFrom,
                         std::size_t* comma) {
    *comma = searchFrom < text.size() ? text.find(',', searchFrom) : std::string_view::npos;
    if (begin >= text.size()) return {};
    const std::size_t end = std::min(*comma, text.size());
    if (end <= begin) return {};
    return text.substr(begin, end - begin);
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

FixTime ParseFixTime(std::string_view text) {
    FixTime t;
    const auto start = text.find("$GPRMC");
    if (start == std::string_view::npos) return t;
    std::vector<std::string_view> fields;
    std::size_t pos = start;
    while (fields.size() < 10) {
        const auto comma = text.find(',', pos);
        fields.push_back(
            text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    if (fields.size() < 10) return t;
    const std::string_view time = fields[1];
    const std::string_view date = fields[9];
    if (time.size() < 6 || !AllDigits(time.substr(0, 6)) || date.size() != 6 || !AllDigits(date)) {
        return t;
    }
    auto two = [](std::string_view s, std::size_t at) {
        return (s[at] - '0') * 10 + (s[at + 1] - '0');
    };
    t.hour = two(time, 0);
    t.minute = two(time, 2);
    t.second =
        two(time, 4) +
        (time.size() > 6 ? DecimalValue(std::string("0") + std::string(time.substr(6))) : 0.0);
    t.day = two(date, 0);
    t.month = two(date, 2);
    const int yy = two(date, 4);
    t.year = yy >= 80 ? 1900 + yy : 2000 + yy;
    t.valid = t.hour < 24 && t.minute < 60 && t.second < 61.0 && t.month >= 1 && t.month <= 12 &&
              t.day >= 1 && t.day <= 31;
    return t;
}

// Great-circle distance on a sphere of the earth's mean radius: within half a percent of the
// ellipsoid anywhere, and, unlike the one-pass formula, right for points far apart too.
double SphereDistance(const GpsPosition& a, const GpsPosition& b) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    constexpr double kMeanRadius = 6371008.8;
    const double dLat = (b.latitude - a.latitude) * kRad;
    const double dLng = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) *
                         std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2.0 * kMeanRadius * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

}  // namespace

std::optional<RmcFix> ParseRmcRecord(std::string_view text) {
    if (text.size() <= 50 || text.find("$GPRMC") == std::string_view::npos) return std::nullopt;
    int k;
    if (text[18] == 'A') {
        k = 1;
    } else if (text[19] == 'A') {
        k = 0;
    } else {
        return std::nullopt;
    }

    RmcFix fix;
    std::size_t latComma = 0;
    const std::string_view latText = FieldAt(text, static_cast<std::size_t>(21 - k), 22, &latComma);
    std::string_view lngText;
    std::size_t lngComma = std::string_view::npos;
    if (latComma != std::string_view::npos) {
        lngText = FieldAt(text, latComma + 3, latComma + 4, &lngComma);
    }
    fix.latitudeN = DecimalTimes10000(latText);
    fix.longitudeN = DecimalTimes10000(lngText);
    // NMEA writes magnitudes and a letter, and minutes below 60; anything else is garbage.
    if (fix.latitudeN < 0 || fix.longitudeN < 0) return std::nullopt;
    if (fix.latitudeN % 1000000 >= 600000 || fix.longitudeN % 1000000 >= 600000) {
        return std::nullopt;
    }
    fix.position = {HemisphereSign(text, latComma, 'S') * DegreesFromN(fix.latitudeN),
                    HemisphereSign(text, lngComma, 'W') * DegreesFromN(fix.longitudeN)};
    // A position off the globe is garbage, and 0, 0 is a receiver without a fix: no position,
    // distance or speed from either.
    if (!IsFixPosition(fix.position.latitude, fix.position.longitude)) return std::nullopt;

    if (lngComma != std::string_view::npos) {
        std::size_t speedComma = 0;
        const std::string_view knots = FieldAt(text, lngComma + 3, lngComma + 4, &speedComma);
        fix.speedKmh = TruncateToInt(DecimalValue(knots) * 1.852);
    }
    fix.time = ParseFixTime(text);
    return fix;
}

std::vector<std::int32_t> ComputeTimeline(int* durationSec, int width) {
    int slots = *durationSec;
    if (slots < 1) {
        *durationSec = 0;
        slots = kShortTimelineSlots;
    }
    std::vector<std::int32_t> timeline(static_cast<std::size_t>(slots) + 1);
    const float step = static_cast<float>(width) / static_cast<float>(slots);
    for (int i = 0; i < slots; ++i) {
        timeline[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(static_cast<float>(i) * step);
    }
    timeline[static_cast<std::size_t>(slots)] = width;
    return timeline;
}

double GeodesicDistance(const GpsPosition& from, const GpsPosition& to) {
    const double lat1 = from.latitude, lng1 = from.longitude;
    const double lat2 = to.latitude, lng2 = to.longitude;
    if (lat1 == lat2 && lng1 == lng2) return 0.0;
    if (!IsFixPosition(lat1, lng1) || !IsFixPosition(lat2, lng2)) return 0.0;

    constexpr double kB = 6356752.31414091;
    constexpr double kA2MinusB2 = 272331607433.1797;
    constexpr double kB2 = 40408299983335.82;
    constexpr double kOneMinusF = 0.9966471893;
    constexpr double kRad = 3.14159265358979323846 / 180.0;

    const double u1 = std::atan(kOneMinusF * std::tan(lat1 * kRad));
    const double u2 = std::atan(kOneMinusF * std::tan(lat2 * kRad));
    const double l = (lng2 - lng1) * kRad;
    const double sinU1 = std::sin(u1), cosU1 = std::cos(u1);
    const double sinU2 = std::sin(u2), cosU2 = std::cos(u2);
    const double sinL = std::sin(l), cosL = std::cos(l);

    const double a = cosU2 * sinL;
    const double b = cosU1 * sinU2 - sinU1 * cosU2 * cosL;
    const double sin2Sigma = a * a + b * b;
    const double sinSigma = std::sqrt(sin2Sigma);
    const double cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosL;
    const double sigma = std::atan(sinSigma / cosSigma);

    double sinAlpha = sin2Sigma == 0.0 ? 0.0 : cosU1 * cosU2 * sinL / sinSigma;
    sinAlpha = std::clamp(sinAlpha, -1.0, 1.0);  // rounding must not leave asin's domain
    const double cosAlpha = std::cos(std::asin(sinAlpha));
    const double cos2Alpha = cosAlpha * cosAlpha;
    const double cos2SigmaM = cos2Alpha == 0.0 ? 0.0 : cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha;

    const double uSq = cos2Alpha * kA2MinusB2 / kB2;
    const double bigA = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double bigB = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double deltaSigma = bigB * sinSigma *
                              (cos2SigmaM + bigB / 4 *
                                                (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1) -
                                                 bigB / 6 * cos2SigmaM * (4 * sin2Sigma - 3) *
                                                     (4 * cos2SigmaM * cos2SigmaM - 3)));
    return kB * bigA * (sigma - deltaSigma);
}

Telemetry EmptyTelemetry(int durationSec) {
    Telemetry t;
    t.durationSec = durationSec;
    if (durationSec > 0) {
        const auto n = static_cast<std::size_t>(durationSec) + 1;
        t.gSensorSamples.assign(n, {});
        t.gLevels.assign(n, 0);
        t.speeds.assign(n, 0);
        t.positions.assign(n, {});
        t.fixTimes.assign(n, {});
    }
    return t;
}

Telemetry LoadTelemetry(IMetadataReader& reader, int durationSec, TelemetryLoadStats* stats) {
    Telemetry t = EmptyTelemetry(durationSec);
    TelemetryLoadStats local;
    TelemetryLoadStats& st = stats ? *stats : local;
    st = {};

    if (durationSec > 0) {
        long long lastGSecond = -1, lastGpsSecond = -1;
        std::uint8_t buffer[kRecordBufferSize];
        int failuresInARow = 0;
        for (;;) {
            std::memset(buffer, 0, sizeof buffer);
            std::int32_t length = kRecordBufferSize;
            std::int32_t timeMs = 0;
            const int result = reader.ReadRecord(buffer, &length, &timeMs);
            if (result == kRecordReadEnd) break;
            if (result != kRecordReadOk) {
                ++st.failedReads;
                if (++failuresInARow >= kMaxConsecutiveReadFailures) {
                    st.gaveUp = true;
                    break;
                }
                continue;
            }
            failuresInARow = 0;
            ++st.recordsRead;
            // A reader must not claim more bytes than the buffer holds.
            const std::size_t size = static_cast<std::size_t>(
                std::clamp<std::int32_t>(length, 0, kRecordBufferSize - 1));
            const std::uint32_t s = static_cast<std::uint32_t>(timeMs) / 1000u;
            if (s > static_cast<std::uint32_t>(durationSec) || size == 0) continue;

            if (buffer[0] == 'M') {
                if (size < 7 || s == lastGSecond) continue;
                lastGSecond = s;
                GSensorSample& g = t.gSensorSamples[s];
                g = {static_cast<std::int32_t>(s), buffer[4], buffer[5], buffer[6]};
                t.gLevels[s] = std::min(g.x + g.y + g.z, 32);
            } else if (buffer[0] == 'G') {
                if (s == lastGpsSecond) continue;
                lastGpsSecond = s;
                // The text ends at the first NUL, as a C string would.
                const char* text = reinterpret_cast<const char*>(buffer);
                const std::string_view record(text, ::strnlen(text, size));
                const auto fix = ParseRmcRecord(record);
                if (!fix) continue;
                t.positions[s] = fix->position;
                t.fixTimes[s] = fix->time;
                t.speeds[s] = fix->speedKmh;
            }
        }
        FinishTrip(&t);
    }
    t.timelineX = ComputeTimeline(&t.durationSec);
    return t;
}

void FinishTrip(Telemetry* telemetry) {
    Telemetry& t = *telemetry;
    std::vector<std::size_t> fixes;  // seconds with a fix, in order
    for (std::size_t s = 0; s < t.positions.size(); ++s) {
        if (IsFixPosition(t.positions[s].latitude, t.positions[s].longitude)) fixes.push_back(s);
    }
    const auto agree = [&](std::size_t from, std::size_t to) {
        return SphereDistance(t.positions[from], t.positions[to]) <=
               kGlitchMetresPerSecond * static_cast<double>(to - from);
    };
    // Judged against the fixes as read, so that two wrong fixes in a row, which agree with each
    // other, are both kept.
    std::vector<std::size_t> glitches;
    for (std::size_t i = 1; i + 1 < fixes.size(); ++i) {
        const std::size_t before = fixes[i - 1], here = fixes[i], after = fixes[i + 1];
        if (!agree(before, here) && !agree(here, after) && agree(before, after)) {
            glitches.push_back(here);
        }
    }
    for (const std::size_t s : glitches) {
        t.positions[s] = {};
        if (s < t.speeds.size()) t.speeds[s] = 0;
        if (s < t.fixTimes.size()) t.fixTimes[s] = {};
    }

    t.distanceMeters = 0.0;
    t.averageSpeed = 0;
    t.maxSpeed = 0;
    const GpsPosition* previous = nullptr;
    long long speedSum = 0, speedCount = 0;
    for (const std::size_t s : fixes) {
        if (!IsFixPosition(t.positions[s].latitude, t.positions[s].longitude)) continue;
        if (previous) {
            // The formula, evaluated once, goes negative for points over a quarter of the globe
            // apart; a trip never gets shorter.
            const double d = GeodesicDistance(*previous, t.positions[s]);
            if (d > 0.0) t.distanceMeters += d;
        }
        previous = &t.positions[s];
        const std::int32_t v = s < t.speeds.size() ? t.speeds[s] : 0;
        if (v > 0) {
            speedSum += v;
            ++speedCount;
        }
        if (v > t.maxSpeed) t.maxSpeed = v;
    }
    if (speedCount > 0) t.averageSpeed = static_cast<std::int32_t>(speedSum / speedCount);
}

std::optional<std::string> DistanceLabelText(const Telemetry& telemetry) {
    if (!(telemetry.distanceMeters > 0)) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f km ", telemetry.distanceMeters / 1000.0);
    return std::string(text);
}

std::string SpeedLabelText(const Telemetry& telemetry) {
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d km/h ", telemetry.averageSpeed, telemetry.maxSpeed);
    return text;
}

}  // namespace nv

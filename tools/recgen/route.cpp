// Records of a drive: a loop of city blocks around the route start, a speed profile with lights
// and cruising, an optional hard braking, and the G-sensor values that go with it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "recgen.h"
#include "recgen_internal.h"

namespace nv::recgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371000.0;

// The loop, in metres east and north of the start: a block circuit of about 2.6 km.
struct Point {
    double east, north;
};
constexpr Point kLoop[] = {{0, 0},       {420, 0},    {420, 310},  {760, 310},  {760, 620},
                           {300, 620},   {300, 900},  {-240, 900}, {-240, 380}, {-520, 380},
                           {-520, -120}, {-60, -120}, {0, 0}};

double loopLength() {
    double total = 0;
    for (std::size_t i = 1; i < std::size(kLoop); ++i) {
        total += std::hypot(kLoop[i].east - kLoop[i - 1].east, kLoop[i].north - kLoop[i - 1].north);
    }
    return total;
}

// Position (metres) and heading (degrees from north) after d metres along the loop.
void pointAt(double d, double* east, double* north, double* course) {
    const double total = loopLength();
    d = std::fmod(d, total);
    if (d < 0) d += total;
    for (std::size_t i = 1; i < std::size(kLoop); ++i) {
        const double dx = kLoop[i].east - kLoop[i - 1].east;
        const double dy = kLoop[i].north - kLoop[i - 1].north;
        const double len = std::hypot(dx, dy);
        if (d <= len || i + 1 == std::size(kLoop)) {
            const double f = len > 0 ? std::min(1.0, d / len) : 0;
            *east = kLoop[i - 1].east + dx * f;
            *north = kLoop[i - 1].north + dy * f;
            double c = std::atan2(dx, dy) * 180.0 / kPi;
            *course = c < 0 ? c + 360 : c;
            return;
        }
        d -= len;
    }
}

// City driving in a 100-second cycle: pull away, cruise, a faster stretch, brake for a light.
double profileKmh(double t) {
    const double c = std::fmod(t, 100.0);
    if (c < 10) return 42.0 * c / 10.0;
    if (c < 45) return 42.0 + 6.0 * std::sin((c - 10) / 35.0 * 2 * kPi);
    if (c < 55) return 42.0 + 14.0 * (c - 45) / 10.0;
    if (c < 75) return 56.0 - 3.0 * std::sin((c - 55) / 20.0 * kPi);
    if (c < 86) return 56.0 * (86 - c) / 11.0;
    return 0.0;
}

std::uint32_t lcg(std::uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

std::tm addSeconds(const DateTime& at, int seconds) {
    std::tm tm{};
    tm.tm_year = at.year - 1900;
    tm.tm_mon = at.month - 1;
    tm.tm_mday = at.day;
    tm.tm_hour = at.hour;
    tm.tm_min = at.minute;
    tm.tm_sec = at.second + seconds;
    std::time_t t = timegm(&tm);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

// NMEA's magnitude form (ddmm.mmmm, dddmm.mmmm); the sign goes into the hemisphere letter.
std::string nmeaDegrees(double value, int degreeDigits) {
    value = std::fabs(value);
    int deg = static_cast<int>(value);
    double minutes = (value - deg) * 60.0;
    if (minutes >= 59.99995) {  // would print as 60.0000
        ++deg;
        minutes = 0.0;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%07.4f", degreeDigits, deg, minutes);
    return buf;
}

}  // namespace

const NamedRoute kNamedRoutes[6] = {
    {"seoul", 37.5016902, 126.789332}, {"sydney", -33.8688, 151.2093},
    {"new-york", 40.7580, -73.9855},   {"buenos-aires", -34.6037, -58.3816},
    {"quito", -0.0010, -78.4678},      {"greenwich", 51.4779, -0.0010},
};

bool FindNamedRoute(const std::string& name, double* lat, double* lng) {
    for (const NamedRoute& r : kNamedRoutes) {
        if (name == r.name) {
            *lat = r.lat;
            *lng = r.lng;
            return true;
        }
    }
    return false;
}

std::string RmcSentence(const DateTime& at, int timeChars, bool valid, double lat, double lng,
                        double speedKmh, double courseDeg) {
    char time[16];
    if (timeChars == 9) {
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", at.hour, at.minute, at.second);
    } else {
        std::snprintf(time, sizeof time, "%02d%02d%02d.000", at.hour, at.minute, at.second);
    }
    char body[160];
    std::snprintf(body, sizeof body, "GPRMC,%s,%c,%s,%c,%s,%c,%05.1f,%05.1f,%02d%02d%02d,,,%c",
                  time, valid ? 'A' : 'V', nmeaDegrees(lat, 2).c_str(), lat < 0 ? 'S' : 'N',
                  nmeaDegrees(lng, 3).c_str(), lng < 0 ? 'W' : 'E', speedKmh / 1.852, courseDeg,
                  at.day, at.month, at.year % 100, valid ? 'A' : 'N');
    unsigned char sum = 0;
    for (const char* p = body; *p; ++p) sum ^= static_cast<unsigned char>(*p);
    char out[200];
    std::snprintf(out, sizeof out, "$%s*%02X", body, sum);
    return out;
}

bool ReadRecordsFile(const std::string& path, std::vector<Record>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        long long time = 0;
        std::string hex;
        if (!(fields >> time >> hex) || time < 0 || time > INT32_MAX || hex.size() % 2 != 0) {
            if (error) *error = path + ":" + std::to_string(lineNo) + ": expected TIME_MS HEX";
            return false;
        }
        Record r;
        r.timeMs = static_cast<std::int32_t>(time);
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const auto nibble = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                if (error) *error = path + ":" + std::to_string(lineNo) + ": bad hex";
                return false;
            }
            r.bytes.push_back(static_cast<char>(hi * 16 + lo));
        }
        out->push_back(std::move(r));
    }
    return true;
}

bool BuildRecords(const RecordingSpec& spec, std::vector<Record>* out, std::string* error) {
    out->clear();
    if (spec.explicitRecords) {
        *out = spec.records;
        if (!spec.recordsFile.empty() && !ReadRecordsFile(spec.recordsFile, out, error)) {
            return false;
        }
        std::stable_sort(out->begin(), out->end(),
                         [](const Record& a, const Record& b) { return a.timeMs < b.timeMs; });
        return true;
    }

    // Speed at 10 Hz over the recording, with the braking folded in, integrated to distance.
    const int ticks = spec.durationMs / 100 + 1;
    std::vector<double> kmh(ticks), dist(ticks);
    double d = 0;
    for (double t = 0; t < spec.tripOffsetSec; t += 0.1) d += profileKmh(t) / 3.6 * 0.1;
    for (int i = 0; i < ticks; ++i) {
        const int ms = i * 100;
        double v = profileKmh(spec.tripOffsetSec + ms / 1000.0);
        if (spec.shockAtMs >= 0 || spec.brakeAtMs >= 0) {
            // Cruise into the event, then brake hard: from 50 km/h to a crawl in 1.5 s.
            const int at = spec.shockAtMs >= 0 ? spec.shockAtMs : spec.brakeAtMs;
            const double rel = (ms - at) / 1000.0;
            if (rel > -6 && rel < 0) v += (50.0 - v) * std::clamp((rel + 6) / 3, 0.0, 1.0);
            if (rel >= 0 && rel < 1.5) v = 50.0 - 42.0 * rel / 1.5;
            if (rel >= 1.5 && rel < 8) v = 8.0 + 4.0 * (rel - 1.5);
        }
        kmh[i] = std::max(0.0, v);
        if (i > 0) d += (kmh[i] + kmh[i - 1]) / 2 / 3.6 * 0.1;
        dist[i] = d;
    }

    std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(spec.tripOffsetSec);
    std::vector<Record> records;
    const double latScale = 180.0 / (kPi * kEarthRadius);
    const double lngScale = latScale / std::cos(spec.routeLat * kPi / 180.0);
    for (int i = 0; i < ticks; ++i) {
        const int ms = i * 100;
        if (ms >= spec.durationMs) break;
        if (spec.gsensor) {
            const double accel = i > 0 ? (kmh[i] - kmh[i - 1]) / 3.6 / 0.1 : 0;  // m/s^2
            int x = 1 + static_cast<int>(std::lround(std::fabs(accel) * 1.5)) +
                    static_cast<int>(lcg(&noise) % 2);
            int y = 1 + static_cast<int>(lcg(&noise) % 2);
            int z = 2 + static_cast<int>(lcg(&noise) % 3);
            const int jolt = spec.shockAtMs >= 0 ? spec.shockAtMs : spec.joltAtMs;
            if (jolt >= 0 && ms >= jolt && ms < jolt + 400) {
                x = 24 - (ms - jolt) / 50;
                y = 6;
                z = 9;
            }
            std::string bytes = "M";
            bytes.append(3, '\0');
            bytes.push_back(static_cast<char>(std::clamp(x, 0, 255)));
            bytes.push_back(static_cast<char>(std::clamp(y, 0, 255)));
            bytes.push_back(static_cast<char>(std::clamp(z, 0, 255)));
            records.push_back({ms, bytes});
        }
        if (spec.gps && ms % 1000 == 0) {
            const int second = ms / 1000;
            if (std::find(spec.gapSeconds.begin(), spec.gapSeconds.end(), second) !=
                spec.gapSeconds.end()) {
                continue;
            }
            const bool valid =
                std::find(spec.invalidFixSeconds.begin(), spec.invalidFixSeconds.end(), second) ==
                spec.invalidFixSeconds.end();
            double east = 0, north = 0, course = 0;
            pointAt(dist[i], &east, &north, &course);
            const std::tm at = addSeconds(spec.start, second);
            DateTime when{at.tm_year + 1900, at.tm_mon + 1, at.tm_mday,
                          at.tm_hour,        at.tm_min,     at.tm_sec};
            // A drive over the date line comes back in from the other side.
            double lng = spec.routeLng + east * lngScale;
            if (lng >= 180.0) lng -= 360.0;
            if (lng < -180.0) lng += 360.0;
            const std::string rmc =
                RmcSentence(when, spec.rmcTimeChars, valid, spec.routeLat + north * latScale, lng,
                            kmh[i], course);
            // The fix of a second is logged a little after the second's G-sensor sample.
            records.push_back({ms + 40, "G" + rmc});
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.timeMs < b.timeMs; });
    *out = std::move(records);
    (void)error;
    return true;
}

}  // namespace nv::recgen

// Fixes in "free" + "GPS " boxes inside the media data, one per second, indexed by a "gps " box
// in "moov" (or found by scanning when the index is missing). The record inside a box moves
// between camera models, so it is found by its status marker, not by an offset. Boxes are often
// allocated far larger than their record (0x4000 or 0x8000 bytes, the rest zero): only their
// first bytes are read.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

namespace nv {

namespace {

constexpr std::size_t kTimeBlock = 24;           // six little-endian uint32
constexpr std::uint32_t kGpsRecordBytes = 4096;  // a fix record is a few hundred bytes at most
constexpr std::uint64_t kScanGiveUpBytes = 16u << 20;  // no marker this far: not this carrier
constexpr std::size_t kScanChunk = 1u << 20;

float LeFloat(const char* p) {
    const std::uint32_t u = ReadLe32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

double LeDouble(const char* p) {
    const std::uint64_t u = std::uint64_t(ReadLe32(p + 4)) << 32 | ReadLe32(p);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

bool PlausibleDdmm(double v, double maxDegrees) {
    return std::isfinite(v) && v >= 0.0 && v <= maxDegrees * 100.0 &&
           v - std::floor(v / 100.0) * 100.0 < 60.0;
}

// Latitude, longitude (DDMM.MMMM), knots and course as they follow the marker.
struct Values {
    double lat = 0, lng = 0, knots = 0;
    std::size_t end = 0;  // first byte after them
};

bool ReadValues(std::string_view box, std::size_t at, bool doubles, Values* v) {
    const std::size_t width = doubles ? 8 : 4;
    if (at + 4 * width > box.size()) return false;
    const auto get = [&](int i) {
        const char* p = box.data() + at + width * std::size_t(i);
        return doubles ? LeDouble(p) : static_cast<double>(LeFloat(p));
    };
    v->lat = get(0);
    v->lng = get(1);
    v->knots = get(2);
    const double course = get(3);
    v->end = at + 4 * width;
    return PlausibleDdmm(v->lat, 90) && PlausibleDdmm(v->lng, 180) && std::isfinite(v->knots) &&
           v->knots >= 0 && v->knots < 1000 && std::isfinite(course) && course >= -360 &&
           course <= 720;
}

bool PlausibleClock(const std::uint32_t c[6]) {
    return c[0] < 24 && c[1] < 60 && c[2] < 61 && c[3] < 100 && c[4] >= 1 && c[4] <= 12 &&
           c[5] >= 1 && c[5] <= 31;
}

}  // namespace

bool ParseGpsBox(std::string_view box, std::size_t index, TelemetrySeries* out, double* clockSec) {
    *clockSec = -1.0;
    if (box.size() < 12 + kTimeBlock + 3 || box.substr(4, 8) != "freeGPS ") return false;
    std::size_t marker = std::string_view::npos;
    for (std::size_t p = 12 + kTimeBlock; p + 3 <= box.size(); ++p) {
        const char s = box[p], ns = box[p + 1], ew = box[p + 2];
        if ((s == 'A' || s == 'V') && (ns == 'N' || ns == 'S') && (ew == 'E' || ew == 'W')) {
            marker = p;
            break;
        }
    }
    TimedFix fix;
    fix.timeSec = static_cast<double>(index);
    if (marker == std::string_view::npos) {
        // A no-fix second written with empty letters.
        if (box.find('V', 12) == std::string_view::npos) return false;
        out->fixes.push_back(fix);
        return true;
    }
    std::uint32_t clock[6];
    for (int i = 0; i < 6; ++i) {
        clock[i] = ReadLe32(box.data() + marker - kTimeBlock + 4 * std::size_t(i));
    }
    if (PlausibleClock(clock)) {
        *clockSec = CivilSeconds(2000 + int(clock[3]), int(clock[4]), int(clock[5]),
                                 clock[0] * 3600.0 + clock[1] * 60.0 + clock[2]);
        fix.time = {2000 + int(clock[3]), int(clock[4]),    int(clock[5]), int(clock[0]),
                    int(clock[1]),        double(clock[2]), true};
    }
    // Doubles first: floats read as doubles never look like coordinates, the other way round
    // they sometimes do.
    Values v;
    const bool read = ReadValues(box, marker + 4, true, &v) ||
                      ReadValues(box, marker + 8, true, &v) ||
                      ReadValues(box, marker + 4, false, &v);
    if (box[marker] == 'A' && read) {
        double lat = 0, lng = 0;
        if (NmeaDegrees(v.lat, box[marker + 1], true, &lat) &&
            NmeaDegrees(v.lng, box[marker + 2], false, &lng) && !(lat == 0.0 && lng == 0.0)) {
            fix.valid = true;
            fix.position = {lat, lng};
            fix.speedKmh = v.knots * 1.852;
        }
    }
    if (!fix.valid) fix.time = {};
    out->fixes.push_back(fix);
    // Some models follow with three int32 accelerometer values, in thousandths of g.
    if (read && v.end + 12 <= box.size()) {
        std::int32_t a[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = static_cast<std::int32_t>(ReadLe32(box.data() + v.end + 4 * std::size_t(i)));
        }
        if ((a[0] || a[1] || a[2]) &&
            std::all_of(a, a + 3, [](std::int32_t x) { return x >= -16000 && x <= 16000; })) {
            out->accel.push_back({fix.timeSec, a[0] / 1000.0, a[1] / 1000.0, a[2] / 1000.0});
        }
    }
    return true;
}

bool ReadGpsBoxes(ByteSource& file, TelemetrySeries* out, bool scan) {
    Box moov, gps;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mdats;
    bool haveMoov = false;
    WalkBoxes(file, 0, file.Size(), [&](const Box& b) {
        if (b.type == FourCC("moov") && !haveMoov) {
            moov = b;
            haveMoov = true;
        } else if (b.type == FourCC("mdat") && mdats.size() < 64) {
            mdats.emplace_back(b.payloadOffset(), b.offset + b.size);
        }
        return true;
    });

    // Where the boxes are: from the index, else from a scan.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> boxes;
    std::string bytes;
    if (haveMoov &&
        FindBox(file, moov.payloadOffset(), moov.offset + moov.size, FourCC("gps "), &gps)) {
        const std::uint64_t length =
            std::min<std::uint64_t>(gps.payloadSize(), 8 + 8 * std::uint64_t(kMaxSeriesFixes));
        if (file.ReadAt(gps.payloadOffset(), static_cast<std::size_t>(length), &bytes)) {
            std::size_t at = 0;
            // A version/flags word and a count come first in some models: an offset of 0
            // would point at the file's first box, never at a fix.
            if (bytes.size() >= 8 && ReadBe32(bytes.data()) < 8) at = 8;
            for (; at + 8 <= bytes.size(); at += 8) {
                const std::uint64_t offset = ReadBe32(bytes.data() + at);
                const std::uint32_t size = ReadBe32(bytes.data() + at + 4);
                if (size < 12 || offset + size > file.Size()) continue;
                boxes.emplace_back(offset, std::min(size, kGpsRecordBytes));
            }
        }
    }

    std::vector<double> clocks;
    std::size_t index = 0;
    const auto take = [&](std::string_view box) {
        const std::size_t before = out->fixes.size();
        double clock = -1;
        if (!ParseGpsBox(box, index, out, &clock)) return;
        ++index;
        if (out->fixes.size() > before)
            clocks.resize(out->fixes.size(), -1.0), clocks.back() = clock;
    };
    for (const auto& [offset, size] : boxes) {
        if (out->fixes.size() >= kMaxSeriesFixes) break;
        if (!file.ReadAt(offset, size, &bytes)) continue;
        // The box's own length may be shorter than the index says.
        const std::uint32_t own = bytes.size() >= 4 ? ReadBe32(bytes.data()) : 0;
        if (own >= 12 && own < bytes.size()) bytes.resize(own);
        take(bytes);
    }
    if (out->fixes.empty() && scan) {
        // No usable index: look for the markers in the media data.
        for (const auto& [begin, end] : mdats) {
            std::uint64_t at = begin;
            while (at < end && out->fixes.size() < kMaxSeriesFixes) {
                if (out->fixes.empty() && at - begin >= kScanGiveUpBytes) break;
                const std::size_t want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk, end - at));
                if (!file.ReadAt(at, want, &bytes)) break;
                std::size_t next = bytes.size() > 11 ? bytes.size() - 11 : bytes.size();
                for (std::size_t p = bytes.find("freeGPS "); p != std::string::npos;
                     p = bytes.find("freeGPS ", p + 1)) {
                    if (p < 4) continue;
                    const std::uint32_t size = ReadBe32(bytes.data() + p - 4);
                    // A box must fit in the file; only its record is read.
                    if (size < 12 || at + (p - 4) + size > file.Size()) continue;
                    const std::size_t record = std::min(size, kGpsRecordBytes);
                    if (p - 4 + record > bytes.size()) {
                        if (p == 4) continue;  // cut by the end of the data: a truncated box
                        // Cut by the chunk: read it again from its start.
                        next = std::min(next, p - 4);
                        break;
                    }
                    take(std::string_view(bytes).substr(p - 4, record));
                }
                at += std::max<std::size_t>(next, 1);
                if (want < 12) break;
            }
        }
    }
    if (out->fixes.empty()) return false;

    // Times from the boxes' clocks (local time or UTC: only differences count), counted from
    // the first readable one; a box without a readable clock keeps its place in the file.
    std::size_t first = clocks.size();
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        if (clocks[i] >= 0) {
            first = i;
            break;
        }
    }
    if (first < clocks.size()) {
        for (std::size_t i = 0; i < out->fixes.size() && i < clocks.size(); ++i) {
            if (clocks[i] >= 0) out->fixes[i].timeSec = clocks[i] - clocks[first] + double(first);
        }
    }
    for (TimedAccel& a : out->accel) {
        const auto i = static_cast<std::size_t>(a.timeSec);
        if (i < out->fixes.size()) a.timeSec = out->fixes[i].timeSec;
    }
    return true;
}

}  // namespace nv

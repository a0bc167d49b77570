// GPMF in a "gpmd" data track: big-endian KLV (key, type, structure size, repeat, data padded to
// four bytes) nested as DEVC > STRM. Per stream, SCAL divides the values that follow: GPS5
// (latitude, longitude, altitude, 2D and 3D speed) with GPSU (UTC) and GPSF (fix), and ACCL
// (m/s^2).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/side_tracks.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"

namespace nv {

namespace {

// Depths 0 to 8 are read and deeper containers ignored, which bounds the recursion whatever the
// file claims.
constexpr int kMaxDepth = 8;
constexpr double kStandardGravity = 9.80665;

// data is a view into the payload, so an entry must not outlive the payload's bytes.
struct Klv {
    std::uint32_t key = 0;
    char type = 0;
    std::size_t structSize = 0;
    std::size_t repeat = 0;
    std::string_view data;  // structSize * repeat bytes
};

// Size of one value of a type; 0 for a type read as raw bytes or not known.
std::size_t ValueSize(char type) {
    switch (type) {
        case 'b':
        case 'B':
            return 1;
        case 's':
        case 'S':
            return 2;
        case 'l':
        case 'L':
        case 'f':
            return 4;
        case 'd':
        case 'j':
        case 'J':
            return 8;
        default:
            return 0;
    }
}

// Gathers the bytes high one first, whatever the host's byte order, then gives the pattern its
// type: FF FE as 's' is 65534, which the 16-bit cast turns into -2. The caller must provide
// ValueSize(type) bytes at p.
double ValueAt(const char* p, char type) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::uint64_t be = 0;
    for (std::size_t i = 0; i < ValueSize(type); ++i) be = be << 8 | u[i];
    switch (type) {
        case 'b':
            return static_cast<std::int8_t>(be);
        case 'B':
            return static_cast<double>(be);
        case 's':
            return static_cast<std::int16_t>(be);
        case 'S':
            return static_cast<double>(be);
        case 'l':
            return static_cast<std::int32_t>(be);
        case 'L':
            return static_cast<double>(be);
        case 'f': {
            const auto bits = static_cast<std::uint32_t>(be);
            float f;
            // Copies the bit pattern; a plain cast would convert the integer's value instead.
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case 'd': {
            double d;
            std::memcpy(&d, &be, sizeof d);
            return d;
        }
        case 'j':
            return static_cast<double>(static_cast<std::int64_t>(be));
        case 'J':
            return static_cast<double>(be);
        default:
            return 0.0;
    }
}

// Every value of an entry, in order.
std::vector<double> Values(const Klv& k) {
    std::vector<double> v;
    const std::size_t size = ValueSize(k.type);
    // A size of 0 would divide by zero below and keep the loop from advancing.
    if (size == 0) return v;
    v.reserve(k.data.size() / size);
    for (std::size_t at = 0; at + size <= k.data.size(); at += size) {
        v.push_back(ValueAt(k.data.data() + at, k.type));
    }
    return v;
}

// Visits the entries of one level in file order and leaves descending to the visitor. Entries
// visited before a damaged one stand.
template <typename Visit>
void ForEachKlv(std::string_view data, Visit visit) {
    for (std::size_t at = 0; at + 8 <= data.size();) {
        Klv k;
        k.key = ReadBe32(data.data() + at);
        k.type = data[at + 4];
        k.structSize = static_cast<unsigned char>(data[at + 5]);
        k.repeat = ReadBe16(data.data() + at + 6);
        // At most 255 * 65535, so the product cannot overflow.
        const std::size_t length = k.structSize * k.repeat;
        // Rounds up to a multiple of four: 6 bytes of data occupy 8.
        const std::size_t padded = (length + 3) & ~std::size_t(3);
        if (k.key == 0 || padded > data.size() - at - 8) return;  // cut or damaged: stop here
        k.data = data.substr(at + 8, length);
        visit(k);
        // Advances by at least 8 even when an entry has no data, so the loop ends.
        at += 8 + padded;
    }
}

// Collects what one container says until all its entries are read. A repeated key replaces the
// earlier entry, so one GPS5 and one ACCL at most come out of each container.
struct StreamState {
    std::vector<double> scale;
    int fix = -1;  // GPSF; -1 when absent
    FixTime utc;
    Klv gps5, accl;
    bool haveGps = false, haveAccl = false;
};

// Reads six two-digit fields, year first, and an optional fraction: ".25" adds 0.2 and then 0.05.
// Text that is too short or has a non-digit among the twelve returns a default FixTime.
FixTime ParseGpsu(std::string_view s) {
    FixTime t;
    if (s.size() < 12) return t;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const char a = s[std::size_t(2 * i)], b = s[std::size_t(2 * i + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return t;
        v[i] = (a - '0') * 10 + (b - '0');
    }
    t = {2000 + v[0], v[1], v[2], v[3], v[4], double(v[5]), false};
    if (s.size() > 13 && s[12] == '.') {
        double scale = 0.1;
        for (std::size_t i = 13; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            t.second += (s[i] - '0') * scale;
            scale *= 0.1;
        }
    }
    // Seconds may reach 60 for a leap second.
    t.valid = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 &&
              t.minute < 60 && t.second < 61;
    return t;
}

// SCAL may hold one divisor for all elements or one for each: with a single 100, element 2 is
// divided by 100 too. A missing, zero or non-finite divisor counts as 1.
double ScaleOf(const std::vector<double>& scale, std::size_t element) {
    const double s = scale.empty() ? 1.0 : element < scale.size() ? scale[element] : scale[0];
    return s == 0.0 || !std::isfinite(s) ? 1.0 : s;
}

void EmitStream(const StreamState& st, double start, double duration, TelemetrySeries* out) {
    if (st.haveGps && st.gps5.structSize >= 20) {
        const std::vector<double> v = Values(st.gps5);
        const std::size_t per = st.gps5.structSize / ValueSize(st.gps5.type);
        const std::size_t n = per ? v.size() / per : 0;
        for (std::size_t i = 0; i < n && out->fixes.size() < kMaxSeriesFixes; ++i) {
            TimedFix f;
            // Samples carry no time of their own and are spread evenly over the payload: of 18
            // fixes in one second from 5.0, number 9 falls at 5.5.
            f.timeSec = start + duration * double(i) / double(n);
            const double lat = v[i * per] / ScaleOf(st.scale, 0);
            const double lng = v[i * per + 1] / ScaleOf(st.scale, 1);
            const double speed = v[i * per + 3] / ScaleOf(st.scale, 3);  // m/s
            const bool onGlobe = std::isfinite(lat) && std::isfinite(lng) && std::fabs(lat) <= 90 &&
                                 std::fabs(lng) <= 180 && !(lat == 0 && lng == 0);
            // Without a lock (GPSF 0 or 1) the camera repeats its last position: kept for
            // inspection, never shown as a fix.
            if (onGlobe) f.position = {lat, lng};
            // Without a GPSF entry fix stays -1, and the position alone decides.
            f.valid = onGlobe && st.fix != 0 && st.fix != 1;
            if (f.valid) {
                // 10 m/s becomes 36 km/h; an implausible speed leaves the -1 in place and the fix
                // stays valid.
                if (std::isfinite(speed) && speed >= 0 && speed < 300) f.speedKmh = speed * 3.6;
                f.time = st.utc;
            }
            // Invalid fixes are added as well. SeriesToTelemetry skips them, but they make the
            // series non-empty, so ReadGpmfTrack still reports the carrier as found.
            out->fixes.push_back(f);
        }
    }
    // At least three whole values per sample keep g(2) inside v.
    if (st.haveAccl && ValueSize(st.accl.type) > 0 &&
        st.accl.structSize >= 3 * ValueSize(st.accl.type)) {
        const std::vector<double> v = Values(st.accl);
        const std::size_t per = st.accl.structSize / ValueSize(st.accl.type);
        const std::size_t n = v.size() / per;
        for (std::size_t i = 0; i < n && out->accel.size() < kMaxSeriesAccel; ++i) {
            const auto g = [&](std::size_t k) {
                // SCAL brings the raw value to m/s^2 and the second division to g: 4096 with a
                // scale of 418 gives 9.80, about 1 g.
                return v[i * per + k] / ScaleOf(st.scale, k) / kStandardGravity;
            };
            out->accel.push_back({start + duration * double(i) / double(n), g(0), g(1), g(2)});
        }
    }
}

void ParseContainer(std::string_view data, int depth, double start, double duration,
                    TelemetrySeries* out) {
    if (depth > kMaxDepth) return;
    // Fresh for each container, so a SCAL or GPSF does not carry over to nested or neighbouring
    // ones.
    StreamState st;
    ForEachKlv(data, [&](const Klv& k) {
        if (k.type == 0) {  // nested
            ParseContainer(k.data, depth + 1, start, duration, out);
        } else if (k.key == FourCC("SCAL")) {
            st.scale = Values(k);
        } else if (k.key == FourCC("GPSF")) {
            const auto v = Values(k);
            // Clamped while still a double, so a huge value cannot overflow the cast.
            if (!v.empty()) st.fix = static_cast<int>(std::clamp(v[0], -1.0, 9.0));
        } else if (k.key == FourCC("GPSU")) {
            st.utc = ParseGpsu(k.data);
        } else if (k.key == FourCC("GPS5") && ValueSize(k.type) > 0) {
            st.gps5 = k;
            st.haveGps = true;
        } else if (k.key == FourCC("ACCL") && ValueSize(k.type) > 0) {
            st.accl = k;
            st.haveAccl = true;
        }
    });
    // Waits until the whole container is read, so SCAL, GPSF and GPSU apply wherever they stand in
    // it.
    EmitStream(st, start, duration, out);
}

}  // namespace

bool ParseGpmfPayload(std::string_view payload, double startSec, double durationSec,
                      TelemetrySeries* out) {
    if (payload.size() < 8 || payload.substr(0, 4) != "DEVC") return false;
    // A duration of zero or less counts as one second; otherwise every sample would fall on the
    // same instant.
    ParseContainer(payload, 0, startSec, durationSec > 0 ? durationSec : 1.0, out);
    return true;
}

bool ReadGpmfTrack(SideTrackFile& file, TelemetrySeries* out) {
    for (const SideTrack& track : file.Tracks()) {
        if (track.kind != SideTrack::Kind::Data || track.samples.empty()) continue;
        // Our recorder's own track is "gpmd" too: GPMF is told by its first key.
        if (file.ReadSample(track.samples.front()).substr(0, 4) != "DEVC") continue;
        double lastDuration = 1.0;
        for (const SideTrackSample& s : track.samples) {
            // A sample without a duration takes that of the one before it, or one second at the
            // start of the track.
            const double duration = s.durationMs > 0 ? s.durationMs / 1000.0 : lastDuration;
            lastDuration = duration;
            // The result is ignored: a sample that does not begin with DEVC adds nothing and the
            // track goes on.
            ParseGpmfPayload(file.ReadSample(s), s.timeMs / 1000.0, duration, out);
        }
        // The first track that yields anything wins; one that yields nothing leaves the next its
        // chance.
        if (!out->empty()) return true;
    }
    return false;
}

}  // namespace nv

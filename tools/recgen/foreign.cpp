// Telemetry as other cameras write it: NMEA sentences of any talker, "GPS " boxes in the media
// data with their "gps " index, and a "free" box of tagged "gps " / "3gf " blocks.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "recgen.h"

namespace nv::recgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// |degrees| as ddmm.mmmm (or dddmm.mmmm).
double Ddmm(double degrees) {
    const double a = std::fabs(degrees);
    const double whole = std::floor(a);
    return whole * 100.0 + (a - whole) * 60.0;
}

std::string Checked(const std::string& body, bool bad) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    if (bad) sum ^= 0x5A;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    std::string out(1, '$');
    out += body;
    out += tail;
    return out;
}

void Be32(std::string* s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Be16(std::string* s, std::uint16_t v) {
    s->push_back(static_cast<char>(v >> 8));
    s->push_back(static_cast<char>(v & 0xFF));
}
void Le32(std::string* s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
template <typename T>
void LeRaw(std::string* s, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    s->append(b, sizeof v);
}

DateTime AddSeconds(DateTime t, int seconds) {
    int total = t.hour * 3600 + t.minute * 60 + t.second + seconds;
    for (; total >= 86400; total -= 86400) {
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = t.year % 4 == 0 && (t.year % 100 != 0 || t.year % 400 == 0);
        const int days = kDays[(t.month - 1) % 12] + (t.month == 2 && leap ? 1 : 0);
        if (++t.day > days) {
            t.day = 1;
            if (++t.month > 12) t.month = 1, ++t.year;
        }
    }
    t.hour = total / 3600;
    t.minute = total / 60 % 60;
    t.second = total % 60;
    return t;
}

bool ReadAll(const std::string& path, std::string* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

std::vector<ForeignFix> ForeignRoute(int seconds, double lat, double lng, double knots,
                                     const DateTime& start, const std::vector<int>& noFix) {
    std::vector<ForeignFix> out;
    const double metres = knots * 1852.0 / 3600.0;
    for (int s = 0; s < seconds; ++s) {
        ForeignFix f;
        f.second = s;
        f.valid = std::find(noFix.begin(), noFix.end(), s) == noFix.end();
        const double d = metres * s / std::sqrt(2.0);
        f.lat = lat + d / 111320.0 * (lat < 0 ? -1 : 1);
        f.lng = lng + d / (111320.0 * std::cos(lat * kPi / 180.0)) * (lng < 0 ? -1 : 1);
        f.knots = knots;
        f.course = 45.0;
        f.clock = AddSeconds(start, s);
        out.push_back(f);
    }
    return out;
}

std::string ForeignRmc(const ForeignFix& f, const std::string& talker, bool badChecksum) {
    char body[200];
    std::snprintf(body, sizeof body,
                  "%sRMC,%02d%02d%02d.00,%c,%09.4f,%c,%010.4f,%c,%.2f,%.1f,%02d%02d%02d,,,%c",
                  talker.c_str(), f.clock.hour, f.clock.minute, f.clock.second, f.valid ? 'A' : 'V',
                  Ddmm(f.lat), f.lat < 0 ? 'S' : 'N', Ddmm(f.lng), f.lng < 0 ? 'W' : 'E', f.knots,
                  f.course, f.clock.day, f.clock.month, f.clock.year % 100, f.valid ? 'A' : 'N');
    return Checked(body, badChecksum);
}

std::string ForeignGga(const ForeignFix& f, const std::string& talker) {
    char body[200];
    std::snprintf(body, sizeof body,
                  "%sGGA,%02d%02d%02d.00,%09.4f,%c,%010.4f,%c,%d,08,0.9,45.0,M,,M,,",
                  talker.c_str(), f.clock.hour, f.clock.minute, f.clock.second, Ddmm(f.lat),
                  f.lat < 0 ? 'S' : 'N', Ddmm(f.lng), f.lng < 0 ? 'W' : 'E', f.valid ? 1 : 0);
    return Checked(body, false);
}

std::string GpsBox(const ForeignFix& f, GpsBoxLayout layout, const std::int32_t accelMilliG[3],
                   std::size_t boxSize) {
    std::string b;
    Be32(&b, 0);  // size, set below
    b += "freeGPS ";
    const std::size_t timeAt = layout == GpsBoxLayout::At30WithAccel ? 0x30
                               : layout == GpsBoxLayout::At40        ? 0x40
                                                                     : 0x10;
    // Filler that looks like what cameras leave there, never a marker.
    while (b.size() < timeAt) b.push_back(static_cast<char>(0x20 + b.size() % 7));
    const DateTime& c = f.clock;
    for (int v : {c.hour, c.minute, c.second, c.year - 2000, c.month, c.day}) {
        Le32(&b, static_cast<std::uint32_t>(v));
    }
    b.push_back(f.valid ? 'A' : 'V');
    b.push_back(f.lat < 0 ? 'S' : 'N');
    b.push_back(f.lng < 0 ? 'W' : 'E');
    b.push_back('\0');
    if (layout == GpsBoxLayout::Doubles) {
        for (double v : {Ddmm(f.lat), Ddmm(f.lng), f.knots, f.course}) LeRaw(&b, v);
    } else {
        for (double v : {Ddmm(f.lat), Ddmm(f.lng), f.knots, f.course}) {
            LeRaw(&b, static_cast<float>(v));
        }
    }
    if (layout == GpsBoxLayout::At30WithAccel) {
        for (int i = 0; i < 3; ++i) Le32(&b, static_cast<std::uint32_t>(accelMilliG[i]));
    }
    b.append(16, '\0');
    if (b.size() < boxSize) b.resize(boxSize, '\0');
    const auto size = static_cast<std::uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) b[std::size_t(i)] = static_cast<char>(size >> (8 * (3 - i)));
    return b;
}

bool AppendGpsBoxes(const std::string& path, const std::vector<std::string>& boxes, GpsIndex index,
                    std::string* error) {
    std::string file;
    if (!ReadAll(path, &file, error)) return false;
    // Find the last top-level box: it must be "moov" so that growing it moves nothing.
    std::size_t at = 0, moov = std::string::npos;
    while (at + 8 <= file.size()) {
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(file[at + i]);
        if (size < 8 || at + size > file.size()) break;
        if (file.compare(at + 4, 4, "moov") == 0) moov = at;
        at += size;
    }
    if (moov == std::string::npos || at != file.size()) {
        if (error) *error = path + ": moov is not the last box";
        return false;
    }
    std::string gps;
    if (index != GpsIndex::None) {
        gps.resize(4);
        gps += "gps ";
        if (index == GpsIndex::WithHeader) {
            Be32(&gps, 0);
            Be32(&gps, static_cast<std::uint32_t>(boxes.size()));
        }
    }
    const std::size_t indexSize = gps.empty() ? 0 : gps.size() + 8 * boxes.size();
    std::uint64_t offset = file.size() + indexSize + 8;  // after the new mdat's header
    std::string mdat;
    Be32(&mdat, 0);
    mdat += "mdat";
    for (const std::string& box : boxes) {
        if (!gps.empty()) {
            Be32(&gps, static_cast<std::uint32_t>(offset));
            Be32(&gps, static_cast<std::uint32_t>(box.size()));
        }
        offset += box.size();
        mdat += box;
    }
    for (int i = 0; i < 4; ++i) {
        if (!gps.empty()) gps[std::size_t(i)] = static_cast<char>(gps.size() >> (8 * (3 - i)));
        mdat[std::size_t(i)] = static_cast<char>(mdat.size() >> (8 * (3 - i)));
    }
    std::uint32_t moovSize = 0;
    for (int i = 0; i < 4; ++i)
        moovSize = moovSize << 8 | static_cast<unsigned char>(file[moov + i]);
    moovSize += static_cast<std::uint32_t>(gps.size());
    for (int i = 0; i < 4; ++i) file[moov + i] = static_cast<char>(moovSize >> (8 * (3 - i)));
    return WriteBytes(path, file + gps + mdat, error);
}

std::string StampedNmea(const std::vector<ForeignFix>& fixes, std::int64_t clockMs,
                        const std::string& talker) {
    std::string out;
    for (const ForeignFix& f : fixes) {
        std::string stamp(1, '[');
        stamp += std::to_string(clockMs + f.second * 1000LL);
        stamp += ']';
        out += stamp + ForeignRmc(f, talker) + "\r\n";
        out.push_back('\0');
        out += stamp + ForeignGga(f, talker) + "\r\n";
        out.push_back('\0');
    }
    return out;
}

std::string ThreeAxisRecords(const std::vector<AxisSample>& samples) {
    std::string out;
    for (const AxisSample& s : samples) {
        Be32(&out, s.ms);
        for (double g : {s.x, s.y, s.z}) {
            Be16(&out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(g * 128))));
        }
    }
    out.append(10, '\xFF');
    return out;
}

bool AppendTaggedFreeBox(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& blocks,
                         std::string* error) {
    std::string payload;
    for (const auto& [tag, data] : blocks) {
        Be32(&payload, static_cast<std::uint32_t>(data.size() + 8));
        payload += tag.substr(0, 4);
        payload += data;
    }
    std::string box;
    Be32(&box, static_cast<std::uint32_t>(payload.size() + 8));
    box += "free";
    box += payload;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(box.data(), static_cast<std::streamsize>(box.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteBytes(const std::string& path, const std::string& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

const char* const kCarrierNames[5] = {"gps-boxes", "nmea-track", "free-blocks", "sidecar-gps",
                                      "sidecar-nmea"};

bool WriteCarrierRecording(RecordingSpec spec, const std::string& carrier, const std::string& path,
                           std::string* error) {
    const int seconds = spec.durationMs / 1000;
    const auto route = ForeignRoute(seconds, spec.routeLat, spec.routeLng, 21.6, spec.start,
                                    spec.invalidFixSeconds);
    // Ten samples a second: gravity on z, and the shock where one was asked for.
    std::vector<AxisSample> axes;
    for (int ms = 0; ms < spec.durationMs; ms += 100) {
        const bool shock = spec.shockAtMs >= 0 && ms >= spec.shockAtMs && ms < spec.shockAtMs + 300;
        axes.push_back({static_cast<std::uint32_t>(ms), shock ? -1.5 : 0.02, 0.01, 1.0});
    }
    spec.metadataTrack = false;
    const auto base = [&path] {
        const auto dot = path.rfind('.');
        const auto slash = path.rfind('/');
        return dot == std::string::npos || (slash != std::string::npos && dot < slash)
                   ? path
                   : path.substr(0, dot);
    };
    if (carrier == "nmea-track") {
        spec.sideTrack = RecordingSpec::SideTrack::Text;
        spec.sideHandler = "SubtitleHandler";
        for (const auto& f : route) {
            const std::string text = ForeignRmc(f, "GP") + "\r\n" + ForeignGga(f, "GP");
            std::string sample;
            sample.push_back(static_cast<char>(text.size() >> 8));
            sample.push_back(static_cast<char>(text.size() & 0xFF));
            spec.sideSamples.push_back({f.second * 1000 + 100, sample + text});
        }
        return WriteRecording(spec, path, error);
    }
    if (!WriteRecording(spec, path, error)) return false;
    if (carrier == "gps-boxes") {
        std::vector<std::string> boxes;
        for (const auto& f : route) {
            const bool shock = spec.shockAtMs >= 0 && f.second == spec.shockAtMs / 1000;
            const std::int32_t accel[3] = {shock ? -1500 : 20, 10, 1000};
            boxes.push_back(GpsBox(f, GpsBoxLayout::At30WithAccel, accel));
        }
        return AppendGpsBoxes(path, boxes, GpsIndex::WithHeader, error);
    }
    const std::string gps = StampedNmea(route, 3'600'000);
    if (carrier == "free-blocks") {
        return AppendTaggedFreeBox(path, {{"gps ", gps}, {"3gf ", ThreeAxisRecords(axes)}}, error);
    }
    if (carrier == "sidecar-gps") {
        return WriteBytes(base() + ".gps", gps, error) &&
               WriteBytes(base() + ".3gf", ThreeAxisRecords(axes), error);
    }
    if (carrier == "sidecar-nmea") {
        std::string text;
        for (const auto& f : route)
            text += ForeignRmc(f, "GN") + "\r\n" + ForeignGga(f, "GN") + "\r\n";
        return WriteBytes(base() + ".nmea", text, error);
    }
    if (error) *error = "unknown carrier " + carrier;
    return false;
}

}  // namespace nv::recgen

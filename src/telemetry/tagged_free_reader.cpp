// A top-level "free" box holding tagged blocks ({u32 big-endian length with the 8-byte header,
// four-character tag, data}): "gps " with the camera's NMEA lines, "3gf " with its three-axis
// G-sensor records. Unknown tags are skipped.

#include <algorithm>

#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

namespace nv {

namespace {

constexpr std::uint64_t kMaxFreeBoxBytes = 32u << 20;
constexpr double kThreeAxisPerG = 128.0;

bool PrintableTag(const char* p) {
    return std::all_of(p, p + 4, [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

void ParseStampedNmea(std::string_view text, TelemetrySeries* out) {
    const auto fixes =
        ScanNmeaText(text, kMaxSeriesFixes - std::min(kMaxSeriesFixes, out->fixes.size()));
    std::int64_t first = -1, last = -1;
    for (const StampedNmeaFix& f : fixes) {
        if (f.stampMs >= 0) {
            if (first < 0) first = f.stampMs;
            last = f.stampMs;
        }
        // The stamps are the camera's millisecond clock: the first one is the recording's start.
        if (last < 0 || last < first) continue;
        out->fixes.push_back(TimedFromNmea(f.fix, static_cast<double>(last - first) / 1000.0));
    }
    if (first < 0) ParseNmeaByClock(text, out);
}

void ParseThreeAxisRecords(std::string_view data, TelemetrySeries* out) {
    for (std::size_t at = 0; at + 10 <= data.size() && out->accel.size() < kMaxSeriesAccel;
         at += 10) {
        const std::string_view r = data.substr(at, 10);
        if (r.find_first_not_of('\xFF') == std::string_view::npos) break;  // end mark
        const auto axis = [&](std::size_t i) {
            return static_cast<std::int16_t>(ReadBe16(r.data() + i)) / kThreeAxisPerG;
        };
        out->accel.push_back({ReadBe32(r.data()) / 1000.0, axis(4), axis(6), axis(8)});
    }
}

bool ParseTaggedBlocks(std::string_view payload, TelemetrySeries* out) {
    bool known = false;
    for (std::size_t at = 0, n = 0; at + 8 <= payload.size() && n < 4096; ++n) {
        const std::uint32_t length = ReadBe32(payload.data() + at);
        if (length < 8 || length > payload.size() - at || !PrintableTag(payload.data() + at + 4))
            break;
        const std::string_view tag = payload.substr(at + 4, 4);
        const std::string_view data = payload.substr(at + 8, length - 8);
        if (tag == "gps ") {
            known = true;
            ParseStampedNmea(data, out);
        } else if (tag == "3gf ") {
            known = true;
            ParseThreeAxisRecords(data, out);
        }
        at += length;
    }
    return known && !out->empty();
}

bool ReadTaggedFreeBlocks(ByteSource& file, TelemetrySeries* out) {
    bool found = false;
    std::string bytes;
    WalkBoxes(file, 0, file.Size(), [&](const Box& b) {
        if (b.type != FourCC("free") || b.payloadSize() < 16) return true;
        // Only a box that starts with a tagged block is read whole.
        if (!file.ReadAt(b.payloadOffset(), 8, &bytes) || bytes.size() < 8) return true;
        const std::uint32_t length = ReadBe32(bytes.data());
        if (length < 8 || length > b.payloadSize() || !PrintableTag(bytes.data() + 4)) return true;
        const std::uint64_t size = std::min(b.payloadSize(), kMaxFreeBoxBytes);
        if (!file.ReadAt(b.payloadOffset(), static_cast<std::size_t>(size), &bytes)) return true;
        found = ParseTaggedBlocks(bytes, out) || found;
        return true;
    });
    return found;
}

}  // namespace nv

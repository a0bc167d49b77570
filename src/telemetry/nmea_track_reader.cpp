// NMEA sentences in a text or subtitle track, timed by the track.

#include <algorithm>

#include "media/side_tracks.h"
#include "media/stream_parser.h"
#include "telemetry/foreign_telemetry.h"
#include "telemetry/iso_box.h"
#include "telemetry/nmea.h"

namespace nv {

void ParseNmeaTextSample(std::string_view sample, double startSec, double durationSec,
                         TelemetrySeries* out) {
    if (sample.size() >= 2) {
        const std::size_t length = ReadBe16(sample.data());
        // Without its length word (or with a wrong one) the whole sample is the text.
        if (length <= sample.size() - 2) sample = sample.substr(2, length);
    }
    const auto fixes =
        ScanNmeaText(sample, kMaxSeriesFixes - std::min(kMaxSeriesFixes, out->fixes.size()));
    if (fixes.empty()) return;
    // Several epochs in one sample spread over its duration by their own clock.
    double first = -1;
    for (const StampedNmeaFix& f : fixes) {
        double offset = 0;
        if (f.fix.timeOfDay >= 0) {
            if (first < 0) first = f.fix.timeOfDay;
            offset = std::clamp(f.fix.timeOfDay - first, 0.0, std::max(0.0, durationSec));
        }
        out->fixes.push_back(TimedFromNmea(f.fix, startSec + offset));
    }
}

bool ReadNmeaTextTrack(SideTrackFile& file, TelemetrySeries* out) {
    for (const SideTrack& track : file.Tracks()) {
        // Our recorder's own track holds RMC text too; it is read by its own path.
        if (track.samples.empty() || track.handler == kMetadataHandler) continue;
        // Judged by the first samples' content: a subtitle track of words is no telemetry.
        bool nmea = false;
        for (std::size_t i = 0; i < track.samples.size() && i < 8 && !nmea; ++i) {
            const std::string s = file.ReadSample(track.samples[i]);
            TelemetrySeries probe;
            ParseNmeaTextSample(s, 0, 0, &probe);
            nmea = !probe.fixes.empty();
        }
        if (!nmea) continue;
        for (const SideTrackSample& sample : track.samples) {
            if (out->fixes.size() >= kMaxSeriesFixes) break;
            ParseNmeaTextSample(file.ReadSample(sample), double(sample.timeMs) / 1000.0,
                                double(sample.durationMs) / 1000.0, out);
        }
        if (!out->fixes.empty()) return true;
    }
    return false;
}

}  // namespace nv

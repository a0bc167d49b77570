#include "export/trip_span.h"

#include <algorithm>
#include <map>

#include "export/clip_metadata.h"
#include "media/stream_parser.h"

namespace nv {

std::vector<std::size_t> FollowingRecordings(
    const std::vector<RecordingEntry>& entries, std::size_t first,
    const std::function<double(const RecordingEntry&)>& durationSec) {
    std::vector<std::size_t> trip;
    if (first >= entries.size()) return trip;
    trip.push_back(first);
    auto start = CameraClockSeconds(entries[first].recId);
    double end = start ? static_cast<double>(*start) + durationSec(entries[first]) : 0;
    for (std::size_t i = first + 1; start && i < entries.size(); ++i) {
        const auto next = CameraClockSeconds(entries[i].recId);
        if (!next) break;
        const double gap = static_cast<double>(*next) - end;
        if (gap > kTripGapSec || gap < -1.0) break;
        const double length = durationSec(entries[i]);
        if (length <= 0) break;
        trip.push_back(i);
        end = static_cast<double>(*next) + length;
    }
    return trip;
}

std::vector<ClipSource> TripClipSources(const std::string& root,
                                        const std::vector<RecordingEntry>& entries,
                                        std::size_t first, double from, double to,
                                        std::string* error) {
    std::map<const RecordingEntry*, double> lengths;  // each file's index read once
    const auto probe = [&root, &lengths](const RecordingEntry& e) {
        if (const auto known = lengths.find(&e); known != lengths.end()) return known->second;
        StreamParser parser;
        parser.SetOption(1);
        const std::vector<std::string> files = ChannelPaths(root, e);
        const double length = files.empty() || !parser.Load(files[0])
                                  ? 0.0
                                  : static_cast<double>(parser.DurationMs()) / 1000.0;
        lengths[&e] = length;
        return length;
    };
    std::vector<ClipSource> out;
    const std::vector<std::size_t> trip = FollowingRecordings(entries, first, probe);
    if (trip.empty()) {
        if (error) *error = "no such recording";
        return out;
    }
    const auto origin = CameraClockSeconds(entries[first].recId);
    double offset = 0;  // of the recording in the trip, without a start of its own
    for (std::size_t index : trip) {
        const RecordingEntry& e = entries[index];
        const auto start = CameraClockSeconds(e.recId);
        if (origin && start) offset = static_cast<double>(*start - *origin);
        const double length = probe(e);
        const double a = std::max(from, offset), b = std::min(to, offset + length);
        if (b > a) {
            ClipSource s;
            s.channelFiles = ChannelPaths(root, e);
            s.from = a - offset;
            s.to = b - offset;
            s.recId = e.recId;
            out.push_back(std::move(s));
        }
        offset += length;
    }
    if (out.empty() && error) *error = "the trip has no pictures between those seconds";
    return out;
}

}  // namespace nv

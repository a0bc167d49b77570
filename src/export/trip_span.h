#pragma once
// A clip in seconds of a trip, cut across the consecutive recordings it runs through. Until the
// trips area groups recordings, one small function says which recordings follow one another.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "export/clip_request.h"
#include "recordings/catalogue.h"

namespace nv {

// Longest break between one recording's end and the next one's start within a trip.
inline constexpr double kTripGapSec = 10.0;

// The recordings of the trip that entries[first] starts, catalogue indices in order: each next
// one starts (by its start on the camera's clock) at most kTripGapSec after the end of the one
// before, and not more than a second before it ends. durationSec gives a recording's length
// (0 when it cannot be read, which ends the trip).
std::vector<std::size_t> FollowingRecordings(
    const std::vector<RecordingEntry>& entries, std::size_t first,
    const std::function<double(const RecordingEntry&)>& durationSec);

// The pieces of a clip from `from` to `to` seconds of the trip starting at entries[first]
// (seconds counted on the camera's clock from that recording's start, so a break between two
// recordings is part of the count and gives no pictures). Lengths come from the stream parser.
// Empty with a reason when the range holds no recorded picture.
std::vector<ClipSource> TripClipSources(const std::string& root,
                                        const std::vector<RecordingEntry>& entries,
                                        std::size_t first, double from, double to,
                                        std::string* error);

}  // namespace nv

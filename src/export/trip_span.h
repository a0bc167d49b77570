#pragma once
// A clip on the timeline of a trip, which plays stretches of recordings one after another and
// leaves out the gaps between them: cut into the pieces of recordings it runs through. The trips
// area says which stretches play; this only cuts.

#include <string>
#include <vector>

#include "export/clip_request.h"

namespace nv {

// A stretch of one recording on the timeline.
struct TimelinePiece {
    std::vector<std::string> channelFiles;  // camera 1 first
    double fileFrom = 0;                    // seconds of the recording that play
    double fileTo = 0;
    double at = 0;  // where fileFrom stands on the timeline
    double recId = 0;
};

// The clip from `from` to `to` seconds of the timeline; empty when no piece plays in between.
std::vector<ClipSource> CutTimeline(const std::vector<TimelinePiece>& pieces, double from,
                                    double to);

}  // namespace nv

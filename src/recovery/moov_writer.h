#pragma once
// The index of a recovered recording: the reference's boxes as they were (codec set-up, handler
// names, track headers) with durations, edit lists and sample tables made from what the walk
// found.

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/iso_index.h"
#include "recovery/mdat_walker.h"

namespace nv::recovery {

struct MoovPlan {
    const IsoIndex* reference = nullptr;
    const std::vector<TrackModel>* models = nullptr;
    const WalkResult* walk = nullptr;
    // Added to every sample offset found in the cut file to give its place in the new file.
    std::int64_t shift = 0;
    std::uint64_t creationTime = 0;  // seconds since 1904; 0 keeps the reference's
    std::string comment;             // "udta" / "\xA9cmt"
};

// The whole "moov" box. Tracks without samples are left out.
std::string BuildMoov(const MoovPlan& plan);

// The seconds of the longest camera in the moov built for plan.
double RecoveredSeconds(const MoovPlan& plan);

}  // namespace nv::recovery

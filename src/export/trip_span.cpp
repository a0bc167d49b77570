/*
 * Clips the asked span against each piece's place on the timeline and turns every overlap back
 * into seconds of that piece's recording, in list order.
 */
#include "export/trip_span.h"

#include <algorithm>

namespace nv {

std::vector<ClipSource> CutTimeline(const std::vector<TimelinePiece>& pieces, double from,
                                    double to) {
    std::vector<ClipSource> out;
    for (const TimelinePiece& p : pieces) {
        const double a = std::max(from, p.at);
        const double b = std::min(to, p.at + (p.fileTo - p.fileFrom));
        if (b <= a) continue;
        // A piece at 100 playing 20..50, cut by 110..120, gives 30..40.
        out.push_back({p.channelFiles, p.fileFrom + (a - p.at), p.fileFrom + (b - p.at), p.recId});
    }
    return out;
}

}  // namespace nv

// The clip of an evidence package: the clip export's default clip (the cameras side by side at
// 1080p, the overlays drawn in, the camera's own clock) of seconds FROM to TO of the chosen
// recording, running on into the recordings after it in its trip.

#include "evidence/evidence_package.h"
#include "export/clip_export.h"

namespace nv {

std::vector<TimelinePiece> TripTimeline(const std::string& root,
                                        const std::vector<RecordingEntry>& catalogue,
                                        const TripIndex& trips, int trip) {
    std::vector<TimelinePiece> pieces;
    if (trip < 0 || trip >= int(trips.trips().size())) return pieces;
    for (const TripPart& p : trips.Plan(trip)) {
        const RecordingEntry& e =
            catalogue[std::size_t(trips.inputs()[std::size_t(p.member)].entry)];
        pieces.push_back({ChannelPaths(root, e), p.fileFrom, p.fileTo, p.tripFrom, e.recId});
    }
    return pieces;
}

bool MakeEvidenceClip(const EvidenceClipInput& input, std::string* error) {
    if (!input.catalogue || input.entry < 0 || input.entry >= int(input.catalogue->size())) {
        if (error) *error = "no such recording";
        return false;
    }
    ExportRequest request;
    const RecordingEntry& chosen = (*input.catalogue)[std::size_t(input.entry)];
    const int trip = input.trips ? input.trips->TripOfEntry(input.entry) : -1;
    if (trip >= 0) {
        const std::vector<TimelinePiece> pieces =
            TripTimeline(input.root, *input.catalogue, *input.trips, trip);
        // The range counts from where the chosen recording first plays.
        const std::vector<std::string> files = ChannelPaths(input.root, chosen);
        double origin = 0;
        for (const TimelinePiece& p : pieces) {
            if (p.channelFiles == files) {
                origin = p.at - p.fileFrom;
                break;
            }
        }
        request.segments =
            CutTimeline(pieces, origin + input.range.fromSec, origin + input.range.toSec);
    } else {
        request.segments.push_back({ChannelPaths(input.root, chosen), input.range.fromSec,
                                    input.range.toSec, chosen.recId});
    }
    if (request.segments.empty()) {
        if (error) *error = "no pictures between those seconds";
        return false;
    }
    request.outputPath = input.outputPath;
    request.cardRoot = input.root;
    request.progress = [&input](const ExportProgress& p) {
        return !input.progress || input.progress(p.fraction());
    };
    const ExportResult result = RunExport(request);
    if (!result.ok && error) *error = result.cancelled ? "cancelled" : result.error;
    return result.ok;
}

}  // namespace nv

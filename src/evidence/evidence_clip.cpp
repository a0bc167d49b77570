// The clip of an evidence package: the clip export's default clip (the cameras side by side at
// 1080p, the overlays drawn in, the camera's own clock) of seconds FROM to TO of the chosen
// recording, running on into the recordings after it in its trip.

#include "evidence/evidence_package.h"
#include "export/clip_export.h"
#include "export/trip_span.h"

namespace nv {

bool MakeEvidenceClip(const EvidenceClipInput& input, std::string* error) {
    if (!input.catalogue || input.entry < 0 || input.entry >= int(input.catalogue->size())) {
        if (error) *error = "no such recording";
        return false;
    }
    ExportRequest request;
    request.segments = TripClipSources(input.root, *input.catalogue, std::size_t(input.entry),
                                       input.range.fromSec, input.range.toSec, error);
    if (request.segments.empty()) return false;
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

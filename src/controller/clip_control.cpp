// The clip's in and out points, and what the export window and the evidence package are asked
// for: the controller knows what plays, the trip's parts and the camera clock.

#include <algorithm>
#include <cmath>

#include "base/ui_text.h"
#include "controller/playback_controller.h"
#include "evidence/evidence_files.h"
#include "export/trip_span.h"
#include "trips/trip_grouping.h"
#include "trips/trip_incidents.h"
#include "trips/trip_list.h"

namespace nv {

namespace {

// Seconds the camera clock's times move when corrected into this computer's time zone.
std::int64_t ClockShift(double recId, std::optional<double> offset) {
    if (!offset) return 0;
    const auto camera = CameraSeconds(recId);
    const auto corrected = CameraSeconds(CorrectedRecId(recId, *offset));
    return camera && corrected ? *corrected - *camera : 0;
}

}  // namespace

void PlaybackController::SetClipPoint(bool out) {
    if (!HasRecording()) return;
    const double length = double(mainEngine_.GetDurationMs()) / 1000.0;
    const double at = std::clamp(double(mainEngine_.GetPosition()) / 1e7, 0.0, length);
    if (out) {
        clipOut_ = at;
        if (clipIn_ && *clipIn_ >= at) clipIn_.reset();
    } else {
        clipIn_ = at;
        if (clipOut_ && *clipOut_ <= at) clipOut_.reset();
    }
    ShowIncidents();
}

void PlaybackController::ClearClip() {
    if (!clipIn_ && !clipOut_) return;
    clipIn_.reset();
    clipOut_.reset();
    ShowIncidents();
}

void PlaybackController::AddClipMarks(std::vector<TimelineMark>* marks) const {
    const auto add = [&](const std::optional<double>& at, int kind, int row) {
        if (!at) return;
        const int s = WholeSecond(*at);
        const int x = ThumbX(std::clamp(s, 0, std::max(durationSec_, 0)));
        marks->push_back({x, kind, Text(row) + ' ' + ClockText(s)});
    };
    add(clipIn_, kMarkClipIn, kTextClipIn);
    add(clipOut_, kMarkClipOut, kTextClipOut);
}

ExportRequest PlaybackController::ClipExportRequest() const {
    ExportRequest request;
    request.cardRoot = root_;
    if (!HasRecording()) return request;
    const double length = double(mainEngine_.GetDurationMs()) / 1000.0;
    const double from = clipIn_.value_or(0.0);
    const double to = std::min(clipOut_.value_or(length), length);
    if (to <= from) return request;
    if (playingTrip_ < 0 || tripParts_.empty()) {
        if (currentEntry_ < 0 || currentEntry_ >= int(catalogue_.size())) return request;
        const RecordingEntry& e = catalogue_[size_t(currentEntry_)];
        request.segments.push_back({PlayPaths(e), from, to, e.recId});
    } else {
        std::vector<TimelinePiece> pieces;
        for (const TripPart& p : tripParts_) {
            const RecordingEntry& e = catalogue_[size_t(trips_.inputs()[size_t(p.member)].entry)];
            pieces.push_back({PlayPaths(e), p.fileFrom, p.fileTo, p.tripFrom, e.recId});
        }
        request.segments = CutTimeline(pieces, from, to);
    }
    if (!request.segments.empty() && clockOffset_) {
        // The creation time is the true moment; the drawn clock is the one the list shows.
        const std::int64_t shift = ClockShift(request.segments.front().recId, clockOffset_);
        request.creationOffsetSec = shift;
        request.clockOffsetSec = tripSettings_.correctedTimes != 0 ? shift : 0;
    }
    return request;
}

EvidenceRequest PlaybackController::EvidencePackageRequest() const {
    EvidenceRequest request;
    request.root = root_;
    if (!HasRecording() || currentEntry_ < 0 || currentEntry_ >= int(catalogue_.size())) {
        return request;
    }
    request.catalogue = catalogue_;
    request.entry = currentEntry_;
    if (!trips_.trips().empty()) request.trips = trips_;
    if (singleFile_) {
        // A file opened by itself: the package is made of its card, as the command line does.
        std::string error;
        if (std::optional<RecordingOnCard> card =
                FindRecordingOnCard(currentPath(), std::string(), &error)) {
            request.root = card->root;
            request.catalogue = std::move(card->catalogue);
            request.entry = card->entry;
            request.trips.reset();
        }
    }
    request.tripOptions.gapSeconds = tripSettings_.gapSeconds;
    request.tripOptions.shockLevel = tripSettings_.shockLevel;
    if (!tripEditsFile_.empty()) request.tripEdits = TripEditStore(tripEditsFile_).Load();
    // The clip as far as it runs in the recording under the playhead.
    if (clipIn_ || clipOut_) {
        double from = clipIn_.value_or(0.0);
        double to = clipOut_.value_or(double(mainEngine_.GetDurationMs()) / 1000.0);
        if (playingTrip_ >= 0 && tripPart_ >= 0 && tripPart_ < int(tripParts_.size())) {
            const TripPart& p = tripParts_[size_t(tripPart_)];
            from = p.fileFrom + (std::max(from, p.tripFrom) - p.tripFrom);
            to = p.fileFrom + (std::min(to, p.tripFrom + p.length()) - p.tripFrom);
        }
        if (to > from) request.clip = ClipRange{from, to};
    }
    return request;
}

}  // namespace nv

#pragma once
// The evidence package: a recording with the recordings around it (or its whole trip) handed
// over as the camera wrote them, in a new folder:
//
//   originals/     every file copied byte for byte from the card, in the card's folders,
//                  modification times kept (channel files, sidecars, "info", setup.cfg, time.cfg)
//   derived/       working copies: report-working-copy.pdf, the viewer's saved frames,
//                  clip-working-copy.mp4
//   package.json   who made it, when, from which card, the files with size, time and SHA-256,
//                  the camera clock, the case text, and whether it is complete
//   SHA256SUMS     GNU coreutils' form, written last: only a complete package has one
//
// The card is only read: sources are opened read-only and never through links, and a
// destination on the card is refused. Every copy is read back and compared with the source's
// hash before the package counts it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "evidence/checksums.h"
#include "export/trip_span.h"
#include "recordings/catalogue.h"
#include "trips/trip_index.h"

namespace nv {

inline constexpr int kDefaultMinutesBefore = 2;
inline constexpr int kDefaultMinutesAfter = 2;
inline constexpr const char* kManifestFileName = "package.json";
inline constexpr const char* kOriginalsFolder = "originals";
inline constexpr const char* kDerivedFolder = "derived";
inline constexpr const char* kReportFileName = "report-working-copy.pdf";
inline constexpr const char* kClipFileName = "clip-working-copy.mp4";

// A span of the chosen recording, in seconds from its start.
struct ClipRange {
    double fromSec = 0;
    double toSec = 0;
};

struct EvidenceRequest {
    std::string root;  // the card's recordings root
    std::vector<RecordingEntry> catalogue;
    int entry = -1;  // the chosen recording: an index into the catalogue
    int beforeMinutes = kDefaultMinutesBefore;
    int afterMinutes = kDefaultMinutesAfter;
    bool wholeTrip = false;
    // The card's trips as the viewer has them (over this catalogue); built here when absent,
    // with these options and the user's splits and merges.
    std::optional<TripIndex> trips;
    TripOptions tripOptions;
    TripEdits tripEdits;

    std::string outFolder;  // new, or an empty folder
    std::string caseText;   // UTF-8, as typed
    std::optional<ClipRange> clip;
    // Files the viewer saved (JPEG frames), copied into derived/ as working copies.
    std::vector<std::string> extraDerived;
    // The work done of the whole, called often on the calling thread; false cancels. Counted in
    // bytes copied; a clip counts as many bytes as the originals, in proportion as it is made.
    std::function<bool(std::int64_t bytesDone, std::int64_t bytesTotal)> progress;
    // What package.json names as the program; the project's version when empty.
    std::string programVersion;
};

struct EvidenceResult {
    bool complete = false;
    std::string folder;      // the package folder, also when incomplete (empty when not created)
    std::string message;     // why it is incomplete or was refused; notes when complete
    std::int64_t bytes = 0;  // bytes of the files in the package
    int files = 0;           // files listed in SHA256SUMS (when complete) or copied so far
};

// Makes the package; runs on the calling thread (a worker's, in the viewer). The report is
// drawn with QtGui: a QGuiApplication must exist.
EvidenceResult MakeEvidencePackage(const EvidenceRequest& request);

// The timeline a trip plays (its recordings under root, as the catalogue lists them).
std::vector<TimelinePiece> TripTimeline(const std::string& root,
                                        const std::vector<RecordingEntry>& catalogue,
                                        const TripIndex& trips, int trip);

// The clip of a package, made by the clip export; false with *error when it cannot be made.
struct EvidenceClipInput {
    std::string root;
    const std::vector<RecordingEntry>* catalogue = nullptr;
    // The trips over that catalogue: the clip runs on into the recordings after the chosen one
    // as its trip plays them.
    const TripIndex* trips = nullptr;
    int entry = -1;
    ClipRange range;
    std::string outputPath;
    // The share of the clip made, 0 to 1, called now and then; false cancels.
    std::function<bool(double done)> progress;
};
bool MakeEvidenceClip(const EvidenceClipInput& input, std::string* error);

// The project's version, as package.json names it.
std::string EvidenceProgramVersion();

}  // namespace nv

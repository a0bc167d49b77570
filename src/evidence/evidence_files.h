#pragma once
// What an evidence package holds from the card: which recordings (the chosen one with the
// minutes around it in its trip, or its whole trip), and which files of the card they bring
// (every channel file, their telemetry sidecars, the folders' "info" files and the recorder's
// configuration files).

#include <optional>
#include <string>
#include <vector>

#include "recordings/catalogue.h"
#include "trips/trip_index.h"

namespace nv {

// A neighbour shares more than this with the chosen span to be taken: a recorder's files run a
// fraction of a second into the next one.
inline constexpr double kSelectionOverlapSec = 1.0;

// The catalogue entries of a package, in catalogue order. With wholeTrip, every member of the
// entry's trip. Else the entry and the members of its trip that share more than
// kSelectionOverlapSec with the span from beforeMinutes before its start to afterMinutes after
// its end (with 0 and 0: the entry and any event file copying part of it). An entry without a
// start on the camera clock stands alone.
std::vector<int> SelectEvidenceEntries(const TripIndex& trips, int entry, int beforeMinutes,
                                       int afterMinutes, bool wholeTrip);

// Telemetry sidecars of a video file (".gps", ".3gf", ".nmea", any case), as file names in its
// folder: those of the same base name, and for each kind without one the file the telemetry
// reader would take (a name starting like the video's).
std::vector<std::string> SidecarsOf(const std::string& videoPath);

// "setup.cfg" and "time.cfg" (any case) in the root and in the folders right below it, as
// paths relative to the root.
std::vector<std::string> ConfigFilesOf(const std::string& root);

struct EvidenceSources {
    // Relative to the card root, each once: recording by recording its channel files and
    // sidecars, then the recordings' folders' "info" files, then the configuration files.
    std::vector<std::string> files;
    std::vector<std::string> configFiles;  // the configuration files among them
};
EvidenceSources CollectEvidenceSources(const std::string& root,
                                       const std::vector<RecordingEntry>& catalogue,
                                       const std::vector<int>& entries);

// The card a recording file lies on. The root is the nearest folder above the file (at most
// three levels, as deep as the catalogue looks) that is a mount point or holds the recorder's
// configuration files; else the folder above the recorder's named folders ("NORMAL", "DCIM",
// "Movie", ...) the file lies in. It must list the file.
struct RecordingOnCard {
    std::string root;  // ends with "/"
    std::vector<RecordingEntry> catalogue;
    int entry = -1;
};
// root: the card root when the user named it (empty: found as above).
std::optional<RecordingOnCard> FindRecordingOnCard(const std::string& file, const std::string& root,
                                                   std::string* error);
std::string GuessCardRoot(const std::string& file);

}  // namespace nv

#pragma once
// Recordings cut short by a power loss: the recorder wrote the media data but not the index
// ("moov"), so nothing can open them. A healthy recording of the same camera with the same
// tracks (the reference) tells how the data is laid out; the media data is walked sample by
// sample and a playable copy is written with an index of its own, outside the card. The card
// is only read.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recordings/catalogue.h"

namespace nv {

enum class CutKind {
    NotCut,        // healthy, or damaged in another way
    MissingIndex,  // "ftyp" and "mdat" but no "moov"
    IndexPastEnd,  // a "moov" whose samples lie past the end of the file
};

// What a file is, read from its boxes only (a few reads).
CutKind DetectCut(const std::string& path);

// Whether reference can stand for cutFile: a healthy recording whose tracks (cameras and their
// codecs, sound, records) are what cutFile's media data shows. False with a sentence for the user
// in *message.
bool CheckReference(const std::string& cutFile, const std::string& reference, std::string* message);

struct ReferenceChoice {
    std::string cutFile;    // one cut file of the entry (each cut channel file of another camera)
    std::string reference;  // empty when none was found
    std::string message;    // why none was found
};

// The reference for each cut file of entries[index]: the nearest recording in time of the same
// camera family (for channel files, a file of the same channel) that CheckReference accepts.
std::vector<ReferenceChoice> FindReference(const std::string& root,
                                           const std::vector<RecordingEntry>& entries,
                                           std::size_t index);

// For a file named by itself: the catalogue of its folder's parent, then of its folder, then the
// files beside it of the same extension by modification time. Empty with *message when none
// fits.
std::string FindReferenceNear(const std::string& cutFile, std::string* message);

// Called with the bytes of media data walked so far and their total; false cancels.
using RecoveryProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

struct RecoveryRequest {
    std::string cutFile;
    std::string referenceFile;  // empty: FindReferenceNear
    std::string outFile;        // empty: DefaultRecoveredPath(cutFile, outFolder)
    std::string outFolder;      // empty: RecoveredFolder()
    RecoveryProgress progress;
};

struct RecoveryResult {
    bool ok = false;
    bool cancelled = false;
    std::string outFile;  // the copy written (ok only)
    std::string referenceFile;
    std::string message;  // one sentence for the user: what was recovered, or why not
    double seconds = 0;
    std::vector<int> picturesPerCamera;
    int records = 0;
    std::int64_t bytesWalked = 0;
    // Where the walk of the media data ended and why ("end of the data", "a picture cut short",
    // "unrecognised data", ...): anything but the cut means data after it was left out.
    std::int64_t stoppedAt = 0;
    std::string stopReason;
};

// $XDG_DATA_HOME/nuvoviewer/recovered/ (else ~/.local/share/nuvoviewer/recovered/).
std::string RecoveredFolder();

// folder (RecoveredFolder() when empty) + the cut file's name with "-recovered" before its
// extension; when that name holds a copy of another original, "-recovered-2", "-3", ...
std::string DefaultRecoveredPath(const std::string& cutFile, const std::string& folder = {});

// Writes the recovered copy: to a temporary name in the target folder, renamed when complete
// and checked to open. Never writes beside the cut file unless told to. A cancel, a full disk or
// any failure leaves nothing behind and says so in message. Safe to run on a worker thread;
// progress is called on that thread.
RecoveryResult RecoverRecording(const RecoveryRequest& request);

// Recovers every cut file of entries[index] with its reference (another camera's channel files
// each with a sibling of the same channel), into folder (RecoveredFolder() when empty).
std::vector<RecoveryResult> RecoverEntry(const std::string& root,
                                         const std::vector<RecordingEntry>& entries,
                                         std::size_t index, const std::string& folder = {},
                                         const RecoveryProgress& progress = {});

// The recovered copy of original in folder (RecoveredFolder() when empty), or empty: a file of
// the default name whose tag names this original (its path, or its name and size).
std::string RecoveredCopyOf(const std::string& original, const std::string& folder = {});

// The original a recovered copy was made from (the path its tag names), or empty when the file
// is no recovered copy.
std::string RecoveredOriginalOf(const std::string& copy);

}  // namespace nv

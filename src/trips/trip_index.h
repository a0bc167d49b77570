#pragma once
// A card's trips, built from its catalogue: each recording's length read from its file, the
// grouping and the user's choices; and, on demand, each trip's distance, incidents and camera
// clock from its recordings' telemetry.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "recordings/catalogue.h"
#include "telemetry/telemetry_model.h"
#include "trips/trip_grouping.h"
#include "trips/trip_incidents.h"

namespace nv {

// The length of a recording in seconds: the movie header of an ISO file, else what the demuxer
// finds; nothing when the file gives none.
std::optional<double> RecordingLengthSec(const std::string& path);

// A recording the recorder wrote while parked: another camera's Parking kind, or the recorder's
// own name with the letter P.
bool IsParkedRecording(const RecordingEntry& entry);

struct TripOptions {
    int gapSeconds = kDefaultTripGapSeconds;
    int shockLevel = kDefaultShockLevel;
};

// What telemetry tells of one trip.
struct TripSummary {
    double metres = 0;
    std::vector<Incident> incidents;    // bookmarks included when they were given
    std::optional<double> clockOffset;  // camera minus UTC, seconds
    // Per-second speed and position over the trip's timeline (the played parts one after another).
    Telemetry track;
    // The second of the track where each part begins.
    std::vector<int> partStarts;
};

// Recordings' lengths kept between runs, by path, size and modification time: reading every
// file's header of a large card on a slow card reader takes a while, and a card's files do not
// change once written.
class LengthCache {
  public:
    explicit LengthCache(std::string file = {});
    std::optional<double> Find(const std::string& path, std::int64_t size,
                               std::int64_t mtimeNs) const;
    void Put(const std::string& path, std::int64_t size, std::int64_t mtimeNs, double seconds);
    // Writes the file when anything was added (a temporary file renamed into place).
    bool Save();

  private:
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        double seconds = 0;
    };
    std::string file_;
    std::unordered_map<std::string, Stamp> entries_;
    bool changed_ = false;
};

class TripIndex {
  public:
    // lengthOf: the length of a recording's camera-1 file (tests give their own).
    using LengthProbe = std::function<std::optional<double>(const std::string& path)>;
    void Build(const std::string& root, const std::vector<RecordingEntry>& catalogue,
               const TripOptions& options, const TripEdits& edits, const LengthProbe& lengthOf = {},
               LengthCache* cache = nullptr);
    // Regroups with other choices, keeping the lengths read.
    void Regroup(const TripEdits& edits);

    const std::vector<TripInput>& inputs() const { return inputs_; }
    const std::vector<Trip>& trips() const { return trips_; }
    const TripOptions& options() const { return options_; }
    // The trip holding a catalogue entry; -1 when none does.
    int TripOfEntry(int entry) const;
    // The input of a catalogue entry; -1 when none.
    int InputOfEntry(int entry) const;
    std::vector<TripPart> Plan(int trip) const;

    // Loads every member's telemetry (the parts played) and bookmarks (given per catalogue entry,
    // may be empty) into a summary. Reads files: run off the user-interface thread for a large
    // card.
    using BookmarksOf = std::function<std::vector<int>(int entry)>;
    TripSummary Summarise(int trip, const BookmarksOf& bookmarks = {}) const;

  private:
    std::string root_;
    TripOptions options_;
    std::vector<TripInput> inputs_;
    std::vector<int> inputOfEntry_;
    std::vector<Trip> trips_;
    std::vector<int> tripOfInput_;
};

// A card read for its trips (the catalogue listed read-only).
struct CardTrips {
    std::vector<RecordingEntry> catalogue;
    TripIndex index;
};
// Nothing when the root cannot be listed. editsFile: where the user's choices are kept (may be
// empty).
std::optional<CardTrips> ReadCardTrips(const std::string& root, const TripOptions& options,
                                       const std::string& editsFile,
                                       const std::string& lengthCacheFile = {});
// The trip whose member is the recording of that base name (or file name); -1 when none.
int FindTripOf(const CardTrips& card, const std::string& name);

// "%Y-%m-%dT%H:%M:%S" of camera seconds.
std::string CameraTimeText(double cameraSec);

}  // namespace nv

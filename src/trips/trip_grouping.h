#pragma once
// Trips: a card's recordings grouped into the drives they were cut from. A recorder cuts a drive
// into files of one to three minutes; a recording continues a trip when it starts at most a few
// seconds after the trip so far ends. Parked recordings form trips of their own. An event file
// that copies a span of the normal one overlaps it: it stays a member (its start is an
// incident), and playback moves through the overlap in whichever file runs on longest.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nv {

inline constexpr int kDefaultTripGapSeconds = 10;

// Seconds of a YYMMDDhhmmss start on the camera's clock, counted from 2000-01-01 00:00:00 on
// that same clock (no zone: the camera writes its local time); nothing for an impossible date.
std::optional<std::int64_t> CameraSeconds(double recId);
// The other way: YYMMDDhhmmss.
double RecIdOfCameraSeconds(std::int64_t seconds);

struct TripInput {
    int entry = -1;          // catalogue index
    std::int64_t start = 0;  // CameraSeconds of the entry
    double durationSec = 0;  // 0 when the file gave none
    bool parked = false;     // a parking recording
    bool event = false;      // an event recording: its start is an incident
    std::string key;         // identifies the recording across mounts (see TripEditStore)
    std::string path;        // camera 1's file
};

// The user's choices: recordings that start a trip of their own, and recordings that join the
// trip before them whatever the gap.
struct TripEdits {
    std::set<std::string> splitAt;
    std::set<std::string> joinAt;
};

struct Trip {
    std::vector<int> members;  // indices into the inputs, by start (longest first on a tie)
    std::int64_t start = 0;    // camera seconds
    double end = 0;            // camera seconds: the latest member end
    bool parked = false;
};

// Groups inputs (any order) into trips, oldest first.
std::vector<Trip> GroupTrips(const std::vector<TripInput>& inputs, int gapSeconds,
                             const TripEdits& edits = {});

// What playback reads, file after file: a member's file from fileFrom to fileTo seconds, placed
// at tripFrom on the trip's own timeline (the gaps between files are left out).
struct TripPart {
    int member = -1;  // index into the inputs
    double fileFrom = 0;
    double fileTo = 0;
    double tripFrom = 0;
    double length() const { return fileTo - fileFrom; }
};
std::vector<TripPart> PlanTrip(const Trip& trip, const std::vector<TripInput>& inputs);
double PlanLength(const std::vector<TripPart>& parts);
// The part playing at a second of the trip (the last one past the end); -1 without parts.
int PartAt(const std::vector<TripPart>& parts, double tripSec);
// A moment on the camera clock on the trip's timeline: inside a part, or the start of the next
// part when it falls in a gap; nothing before the first or after the last part.
std::optional<double> TripTimeOf(const std::vector<TripPart>& parts,
                                 const std::vector<TripInput>& inputs, double cameraSec);
// A second of a member's file on the trip's timeline: through the part that plays that member
// at that second, else through the camera clock.
std::optional<double> TripTimeOfMember(const std::vector<TripPart>& parts,
                                       const std::vector<TripInput>& inputs, int member,
                                       double fileSec);

// Where the user's split and merge choices are kept: outside the card (other cameras' cards stay
// read-only), keyed by each recording's folder, name and size, so the same card keeps them
// whatever it is mounted as.
class TripEditStore {
  public:
    explicit TripEditStore(std::string file) : file_(std::move(file)) {}
    TripEdits Load() const;
    // Splits the trip at a recording (it starts a new one); false when the file cannot be written.
    bool Split(const std::string& key);
    // Merges a trip with the next: key is the next trip's first recording.
    bool JoinWithPrevious(const std::string& key);

  private:
    bool Save(const TripEdits& edits) const;
    std::string file_;
};

// The key of a recording for TripEditStore: relative folder, file name and size.
std::string TripKey(const std::string& folder, const std::string& fileName, std::int64_t size);

}  // namespace nv

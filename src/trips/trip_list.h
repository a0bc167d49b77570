#pragma once
// The recording list with trips: a row for each trip (date, start and end times, length, distance)
// above its recordings, which show when the trip is unfolded. A trip row's text starts with 'T'
// (folded) or 't' (unfolded), 'P' or 'p' for a parked trip, where a recording row starts with its
// kind.

#include <optional>
#include <string>
#include <vector>

#include "recordings/rec_list_model.h"
#include "trips/trip_index.h"

namespace nv {

// What is known of a trip from its recordings' telemetry (read in the background).
struct TripFacts {
    std::optional<double> metres;
    std::optional<double> clockOffset;  // camera minus UTC, seconds
};

struct TripListOptions {
    bool ascending = true;
    int languageIndex = 1;
    // Times corrected by each trip's camera clock offset, in the computer's time zone; a trip
    // without one keeps the camera's times.
    bool correctedTimes = false;
};

inline bool IsTripRowText(const std::string& text) {
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'P' || text[0] == 'p');
}

// The rows; rowTrip gets the trip of every trip row and -1 for recording rows. A trip with no
// recording of a shown kind is left out. currentRow: the current entry's row, else the playing
// trip's row.
ListContent BuildTripListContent(const std::vector<RecordingEntry>& catalogue,
                                 const TripIndex& index, const bool kindShown[3],
                                 const std::vector<char>& folded,
                                 const std::vector<TripFacts>& facts, int currentEntry,
                                 int playingTrip, const TripListOptions& options,
                                 std::vector<int>* rowTrip);

// The trip row's tool tip: its recordings, length, distance and camera clock.
std::string TripRowTip(const TripIndex& index, int trip, const TripFacts& facts, int languageIndex);

// A YYMMDDhhmmss start on the camera clock, corrected by the offset (camera minus UTC) into the
// computer's time zone.
double CorrectedRecId(double recId, double offsetSec);

// "m:ss", or "h:mm:ss" from an hour on.
std::string DurationText(int seconds);

}  // namespace nv

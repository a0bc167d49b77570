#include "trips/trip_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/ui_text.h"
#include "recordings/foreign_names.h"

namespace nv {

namespace {

constexpr std::int64_t kEpochOf2000 = 946684800;

bool Listed(const RecordingEntry& e, const bool kindShown[3]) {
    const std::uint8_t filter = e.kind == kKindParking ? std::uint8_t{kKindEvent} : e.kind;
    return filter <= 2 && kindShown[filter];
}

std::string Hhmm(double recId) {
    const auto v = static_cast<long long>(recId);
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld", v / 10000 % 100, v / 100 % 100);
    return text;
}

// Month and day: the row has room for no more beside the times, length and distance; the tip
// gives the whole date.
std::string Date(double recId) {
    const auto v = static_cast<long long>(recId);
    char text[16];
    std::snprintf(text, sizeof text, "%02lld.%02lld", v / 100000000 % 100, v / 1000000 % 100);
    return text;
}

std::string Km(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, metres < 9950 ? "%.1f km" : "%.0f km", metres / 1000.0);
    return text;
}

}  // namespace

double CorrectedRecId(double recId, double offsetSec) {
    const std::optional<std::int64_t> camera = CameraSeconds(recId);
    if (!camera) return recId;
    const std::time_t utc =
        std::time_t(*camera + kEpochOf2000 - static_cast<std::int64_t>(std::llround(offsetSec)));
    std::tm local{};
    if (!::localtime_r(&utc, &local)) return recId;
    return (local.tm_year % 100) * 1e10 + (local.tm_mon + 1) * 1e8 + local.tm_mday * 1e6 +
           local.tm_hour * 1e4 + local.tm_min * 1e2 + local.tm_sec;
}

std::string DurationText(int seconds) {
    seconds = std::max(seconds, 0);
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    }
    return text;
}

ListContent BuildTripListContent(const std::vector<RecordingEntry>& catalogue,
                                 const TripIndex& index, const bool kindShown[3],
                                 const std::vector<char>& folded,
                                 const std::vector<TripFacts>& facts, int currentEntry,
                                 int playingTrip, const TripListOptions& options,
                                 std::vector<int>* rowTrip) {
    ListContent out;
    rowTrip->clear();
    const int n = int(catalogue.size());
    if (n == 0) return out;
    out.visible = true;
    out.longList = n >= kLongListEntries;
    const int trips = int(index.trips().size());
    int playingRow = -1;
    for (int k = 0; k < trips; ++k) {
        const int t = options.ascending ? k : trips - 1 - k;
        const Trip& trip = index.trips()[size_t(t)];
        std::vector<int> shown;  // catalogue entries listed, in the list's order
        for (int m : trip.members) {
            const int e = index.inputs()[size_t(m)].entry;
            if (Listed(catalogue[size_t(e)], kindShown)) shown.push_back(e);
        }
        if (shown.empty()) continue;
        if (!options.ascending) std::reverse(shown.begin(), shown.end());
        const TripFacts fact = t < int(facts.size()) ? facts[size_t(t)] : TripFacts{};
        const bool correct = options.correctedTimes && fact.clockOffset;
        auto shownTime = [&](double cameraSec) {
            const double id = RecIdOfCameraSeconds(std::int64_t(std::floor(cameraSec)));
            return correct ? CorrectedRecId(id, *fact.clockOffset) : id;
        };
        const bool isFolded = t >= int(folded.size()) || folded[size_t(t)] != 0;
        std::string text(1, trip.parked ? (isFolded ? 'P' : 'p') : (isFolded ? 'T' : 't'));
        const double start = shownTime(double(trip.start));
        text += Date(start) + " " + Hhmm(start) + "-" + Hhmm(shownTime(trip.end));
        text += '\t';
        text += DurationText(int(std::lround(trip.end - double(trip.start))));
        if (fact.metres) {
            text += ' ';
            text += Km(*fact.metres);
        }
        if (t == playingTrip) playingRow = int(out.rows.size());
        rowTrip->push_back(t);
        out.rows.push_back({text, shown.front()});
        if (isFolded) continue;
        for (int e : shown) {
            if (e == currentEntry) out.currentRow = int(out.rows.size());
            RecordingEntry copy;
            const RecordingEntry* entry = &catalogue[size_t(e)];
            if (correct) {
                copy = *entry;
                copy.recId = CorrectedRecId(entry->recId, *fact.clockOffset);
                // The row reads its start from the identifier only for files named otherwise.
                if (copy.fileName().empty()) copy.extra().fileName = RecordingFileName(*entry);
                entry = &copy;
            }
            rowTrip->push_back(-1);
            out.rows.push_back({ListRowText(*entry, options.languageIndex), e});
        }
    }
    if (out.currentRow < 0) out.currentRow = playingRow;
    out.placeholder = out.rows.empty();
    return out;
}

std::string TripRowTip(const TripIndex& index, int trip, const TripFacts& facts,
                       int languageIndex) {
    if (trip < 0 || trip >= int(index.trips().size())) return {};
    const Trip& t = index.trips()[size_t(trip)];
    std::string tip = std::string(UiText(t.parked ? kTextParkedTrip : kTextTrip, languageIndex));
    tip += ": ";
    tip += CameraTimeText(double(t.start));
    tip += " \u2013 ";
    tip += CameraTimeText(t.end).substr(11);
    tip += '\n';
    tip += std::to_string(t.members.size());
    tip += ' ';
    tip += UiText(kTextRecordings, languageIndex);
    tip += ", ";
    tip += DurationText(int(std::lround(t.end - double(t.start))));
    if (facts.metres) {
        tip += ", ";
        tip += Km(*facts.metres);
    }
    tip += '\n';
    tip += UiText(kTextCameraClock, languageIndex);
    tip += ": ";
    tip += facts.clockOffset ? FormatClockOffset(*facts.clockOffset)
                             : std::string(UiText(kTextClockUnknown, languageIndex));
    return tip;
}

}  // namespace nv

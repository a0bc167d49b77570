#include "trips/trip_grouping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

namespace nv {

namespace {

// Days from 2000-01-01 of a proleptic Gregorian date.
std::int64_t DaysFrom2000(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 730425;  // 730425: days from 0000-03-01 to 2000-01-01
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Members of one trip kind (driving or parked), grouped.
void GroupKind(const std::vector<TripInput>& inputs, std::vector<int> order, int gapSeconds,
               const TripEdits& edits, bool parked, std::vector<Trip>* out) {
    Trip trip;
    for (int i : order) {
        const TripInput& in = inputs[size_t(i)];
        const double end = double(in.start) + std::max(0.0, in.durationSec);
        bool continues = !trip.members.empty() && double(in.start) <= trip.end + gapSeconds;
        if (!trip.members.empty()) {
            if (edits.splitAt.count(in.key)) continues = false;
            if (edits.joinAt.count(in.key)) continues = true;
        }
        if (!continues) {
            if (!trip.members.empty()) out->push_back(std::move(trip));
            trip = Trip{};
            trip.start = in.start;
            trip.end = end;
            trip.parked = parked;
        }
        trip.members.push_back(i);
        trip.end = std::max(trip.end, end);
    }
    if (!trip.members.empty()) out->push_back(std::move(trip));
}

}  // namespace

std::optional<std::int64_t> CameraSeconds(double recId) {
    if (!(recId >= 0) || recId >= 1e12) return std::nullopt;
    const auto v = static_cast<std::int64_t>(recId);
    const int ss = int(v % 100), mi = int(v / 100 % 100), hh = int(v / 10000 % 100);
    const int dd = int(v / 1000000 % 100), mo = int(v / 100000000 % 100);
    const int yy = 2000 + int(v / 10000000000 % 100);
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || dd < 1 || ss > 59 || mi > 59 || hh > 23) return std::nullopt;
    if (dd > kDays[mo - 1] + (mo == 2 && LeapYear(yy))) return std::nullopt;
    return DaysFrom2000(yy, mo, dd) * 86400 + hh * 3600 + mi * 60 + ss;
}

double RecIdOfCameraSeconds(std::int64_t seconds) {
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t rest = seconds - days * 86400;
    // Civil date from days since 2000-01-01.
    days += 730425;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = int(days - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    return double((y % 100) * 10000000000LL + m * 100000000LL + d * 1000000LL +
                  rest / 3600 * 10000 + rest / 60 % 60 * 100 + rest % 60);
}

std::vector<Trip> GroupTrips(const std::vector<TripInput>& inputs, int gapSeconds,
                             const TripEdits& edits) {
    std::vector<int> driving, parked;
    for (int i = 0; i < int(inputs.size()); ++i)
        (inputs[size_t(i)].parked ? parked : driving).push_back(i);
    auto byStart = [&inputs](int a, int b) {
        const TripInput& x = inputs[size_t(a)];
        const TripInput& y = inputs[size_t(b)];
        if (x.start != y.start) return x.start < y.start;
        if (x.durationSec != y.durationSec) return x.durationSec > y.durationSec;
        return x.entry < y.entry;
    };
    std::sort(driving.begin(), driving.end(), byStart);
    std::sort(parked.begin(), parked.end(), byStart);
    std::vector<Trip> trips;
    GroupKind(inputs, driving, std::max(0, gapSeconds), edits, false, &trips);
    GroupKind(inputs, parked, std::max(0, gapSeconds), edits, true, &trips);
    std::stable_sort(trips.begin(), trips.end(),
                     [](const Trip& a, const Trip& b) { return a.start < b.start; });
    return trips;
}

std::vector<TripPart> PlanTrip(const Trip& trip, const std::vector<TripInput>& inputs) {
    std::vector<TripPart> parts;
    if (trip.members.empty()) return parts;
    auto endOf = [&inputs](int m) {
        const TripInput& in = inputs[size_t(m)];
        return double(in.start) + std::max(0.0, in.durationSec);
    };
    double tripAt = 0;
    double cameraAt = double(inputs[size_t(trip.members.front())].start);
    std::size_t next = 0;  // first member not yet passed
    while (true) {
        // Of the members running at cameraAt, the one that runs on longest; else the next to
        // start after it.
        int best = -1;
        for (std::size_t k = 0; k < trip.members.size(); ++k) {
            const int m = trip.members[k];
            const double s = double(inputs[size_t(m)].start);
            if (s > cameraAt) break;
            if (endOf(m) > cameraAt && (best < 0 || endOf(m) > endOf(best))) best = m;
        }
        if (best < 0) {
            while (next < trip.members.size() &&
                   double(inputs[size_t(trip.members[next])].start) <= cameraAt) {
                ++next;
            }
            // Files without a length cannot be played; skip past them.
            while (next < trip.members.size() &&
                   endOf(trip.members[next]) <= double(inputs[size_t(trip.members[next])].start)) {
                ++next;
            }
            if (next >= trip.members.size()) break;
            best = trip.members[next];
            cameraAt = double(inputs[size_t(best)].start);
        }
        TripPart part;
        part.member = best;
        part.fileFrom = cameraAt - double(inputs[size_t(best)].start);
        part.fileTo = std::max(0.0, inputs[size_t(best)].durationSec);
        part.tripFrom = tripAt;
        if (part.length() <= 0) break;
        parts.push_back(part);
        tripAt += part.length();
        cameraAt = endOf(best);
    }
    return parts;
}

double PlanLength(const std::vector<TripPart>& parts) {
    return parts.empty() ? 0.0 : parts.back().tripFrom + parts.back().length();
}

int PartAt(const std::vector<TripPart>& parts, double tripSec) {
    if (parts.empty()) return -1;
    for (int i = int(parts.size()) - 1; i > 0; --i) {
        if (tripSec >= parts[size_t(i)].tripFrom) return i;
    }
    return 0;
}

std::optional<double> TripTimeOf(const std::vector<TripPart>& parts,
                                 const std::vector<TripInput>& inputs, double cameraSec) {
    for (const TripPart& p : parts) {
        const double from = double(inputs[size_t(p.member)].start) + p.fileFrom;
        if (cameraSec < from) return p.tripFrom;  // in the gap before this part
        if (cameraSec < from + p.length()) return p.tripFrom + (cameraSec - from);
    }
    return std::nullopt;
}

std::optional<double> TripTimeOfMember(const std::vector<TripPart>& parts,
                                       const std::vector<TripInput>& inputs, int member,
                                       double fileSec) {
    for (const TripPart& p : parts) {
        if (p.member == member && fileSec >= p.fileFrom && fileSec < p.fileTo)
            return p.tripFrom + (fileSec - p.fileFrom);
    }
    if (member < 0 || member >= int(inputs.size())) return std::nullopt;
    return TripTimeOf(parts, inputs, double(inputs[size_t(member)].start) + fileSec);
}

// ---- The user's choices

std::string TripKey(const std::string& folder, const std::string& fileName, std::int64_t size) {
    std::string key = folder + fileName;
    // The key is one field of a line: tabs and line ends cannot be part of it.
    for (char& c : key) {
        if (c == '\t' || c == '\n' || c == '\r') c = '?';
    }
    return key + "\t" + std::to_string(size);
}

TripEdits TripEditStore::Load() const {
    TripEdits edits;
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string what = line.substr(0, tab);
        const std::string key = line.substr(tab + 1);
        if (what == "split") {
            edits.splitAt.insert(key);
            edits.joinAt.erase(key);
        } else if (what == "join") {
            edits.joinAt.insert(key);
            edits.splitAt.erase(key);
        }
    }
    return edits;
}

bool TripEditStore::Split(const std::string& key) {
    TripEdits edits = Load();
    edits.joinAt.erase(key);
    edits.splitAt.insert(key);
    return Save(edits);
}

bool TripEditStore::JoinWithPrevious(const std::string& key) {
    TripEdits edits = Load();
    edits.splitAt.erase(key);
    edits.joinAt.insert(key);
    return Save(edits);
}

bool TripEditStore::Save(const TripEdits& edits) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(file_).parent_path(), ec);
    const std::string temp = file_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const std::string& k : edits.splitAt) out << "split\t" << k << '\n';
        for (const std::string& k : edits.joinAt) out << "join\t" << k << '\n';
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file_, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

}  // namespace nv

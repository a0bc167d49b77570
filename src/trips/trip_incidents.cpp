#include "trips/trip_incidents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nv {

std::vector<int> ShockSeconds(const Telemetry& telemetry, int threshold) {
    std::vector<int> out;
    bool inRun = false;
    for (std::size_t s = 0; s < telemetry.gLevels.size(); ++s) {
        const bool over = telemetry.gLevels[s] >= threshold;
        if (over && !inRun) out.push_back(int(s));
        inRun = over;
    }
    return out;
}

std::vector<int> HardBrakingSeconds(const Telemetry& telemetry) {
    std::vector<int> out;
    const auto& v = telemetry.speeds;
    const auto& p = telemetry.positions;
    const int n = int(std::min(v.size(), p.size()));
    auto fix = [&p](int s) {
        return p[size_t(s)].latitude != 0.0 || p[size_t(s)].longitude != 0.0;
    };
    for (int s = 0; s < n; ++s) {
        if (!fix(s) || v[size_t(s)] <= kBrakingFromKmh) continue;
        for (int k = 1; k <= kBrakingWindowSec && s + k < n; ++k) {
            if (fix(s + k) && v[size_t(s)] - v[size_t(s + k)] >= kBrakingDropKmh) {
                // Marked where the speed starts to fall.
                while (s + 1 < n && fix(s + 1) && v[size_t(s + 1)] >= v[size_t(s)]) ++s;
                out.push_back(s);
                // The same braking goes on for a few seconds: skip past it.
                s += k;
                while (s + 1 < n && fix(s + 1) && v[size_t(s + 1)] < v[size_t(s)]) ++s;
                break;
            }
        }
    }
    return out;
}

std::vector<double> ClockOffsetSamples(const Telemetry& telemetry, std::int64_t startCamera) {
    std::vector<double> out;
    for (std::size_t s = 0; s < telemetry.fixTimes.size(); ++s) {
        const FixTime& t = telemetry.fixTimes[s];
        if (!t.valid) continue;
        const int y = t.year < 100 ? 2000 + t.year : t.year;
        char id[32];
        std::snprintf(id, sizeof id, "%02d%02d%02d%02d%02d%02d", y % 100, t.month, t.day, t.hour,
                      t.minute, int(t.second));
        const std::optional<std::int64_t> utc = CameraSeconds(std::atof(id));
        if (!utc || y < 2000 || y > 2099) continue;
        const double gps = double(*utc) + (t.second - std::floor(t.second));
        out.push_back(double(startCamera + std::int64_t(s)) - gps);
    }
    return out;
}

std::optional<double> MedianOffset(std::vector<double> samples) {
    if (samples.empty()) return std::nullopt;
    const std::size_t mid = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(mid), samples.end());
    double m = samples[mid];
    if (samples.size() % 2 == 0) {
        const double below =
            *std::max_element(samples.begin(), samples.begin() + std::ptrdiff_t(mid));
        m = (m + below) / 2;
    }
    return m;
}

std::string FormatClockOffset(double offsetSec) {
    const long long total = std::llround(offsetSec);
    const long long a = total < 0 ? -total : total;
    char text[48];
    std::snprintf(text, sizeof text, "UTC%c%02lld:%02lld:%02lld", total < 0 ? '-' : '+', a / 3600,
                  a / 60 % 60, a % 60);
    return text;
}

std::vector<Incident> TripIncidents(const std::vector<TripPart>& parts,
                                    const std::vector<TripInput>& inputs, const Trip& trip,
                                    const std::vector<MemberMoments>& moments) {
    std::vector<Incident> out;
    for (int m : trip.members) {
        if (inputs[size_t(m)].event) {
            if (auto t = TripTimeOf(parts, inputs, double(inputs[size_t(m)].start)))
                out.push_back({*t, IncidentKind::Event, m});
        }
    }
    // Telemetry moments count where their file is the one played.
    for (const TripPart& p : parts) {
        if (p.member < 0 || p.member >= int(moments.size())) continue;
        const MemberMoments& mm = moments[size_t(p.member)];
        auto add = [&](const std::vector<int>& seconds, IncidentKind kind) {
            for (int s : seconds) {
                if (s >= p.fileFrom && s < p.fileTo)
                    out.push_back({p.tripFrom + (s - p.fileFrom), kind, p.member});
            }
        };
        add(mm.shocks, IncidentKind::Shock);
        add(mm.brakings, IncidentKind::HardBraking);
    }
    // A bookmark belongs to its file, whether or not that file is the one played there.
    for (int m : trip.members) {
        if (m < 0 || m >= int(moments.size())) continue;
        for (int s : moments[size_t(m)].bookmarks) {
            if (auto t = TripTimeOfMember(parts, inputs, m, s))
                out.push_back({*t, IncidentKind::Bookmark, m});
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Incident& a, const Incident& b) { return a.tripSec < b.tripSec; });
    return out;
}

const char* IncidentName(IncidentKind kind) {
    switch (kind) {
        case IncidentKind::Event:
            return "Event recording";
        case IncidentKind::Shock:
            return "Shock";
        case IncidentKind::HardBraking:
            return "Hard braking";
        case IncidentKind::Bookmark:
            return "Bookmark";
    }
    return "";
}

}  // namespace nv

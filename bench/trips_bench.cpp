// Trips: grouping 10,000 recordings, and the picture's gap where a trip moves from one file to
// the next while playing ("nuvoviewer-bench trip-switch FILE1 FILE2").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_registry.h"
#include "media/playback_engine.h"
#include "trips/trip_grouping.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// A card's year: drives of 5 to 40 files of one to three minutes, event copies among them,
// parked spans between, in shuffled order as folders list them.
std::vector<nv::TripInput> Card(int n) {
    std::vector<nv::TripInput> in;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::int64_t t = 0;
    while (int(in.size()) < n) {
        const int files = 5 + int(next() % 36);
        const bool parked = next() % 5 == 0;
        for (int f = 0; f < files && int(in.size()) < n; ++f) {
            nv::TripInput i;
            i.entry = int(in.size());
            i.start = t;
            i.durationSec = 60 + double(next() % 120);
            i.parked = parked;
            i.key = std::to_string(i.entry);
            t += std::int64_t(i.durationSec) + int(next() % 3);
            if (!parked && next() % 9 == 0 && int(in.size()) + 1 < n) {
                nv::TripInput e = i;
                e.entry = int(in.size()) + 1;
                e.start = i.start + 20;
                e.durationSec = 30;
                e.event = true;
                e.key = std::to_string(e.entry);
                in.push_back(i);
                i = e;
            }
            in.push_back(i);
        }
        t += 3600 + next() % 7200;
    }
    for (std::size_t k = in.size() - 1; k > 0; --k) std::swap(in[k], in[next() % (k + 1)]);
    return in;
}

void BM_GroupTrips(benchmark::State& state) {
    const std::vector<nv::TripInput> in = Card(int(state.range(0)));
    std::size_t trips = 0;
    for (auto _ : state) {
        const auto grouped = nv::GroupTrips(in, nv::kDefaultTripGapSeconds);
        trips = grouped.size();
        benchmark::DoNotOptimize(grouped.data());
    }
    state.counters["trips"] = double(trips);
}
BENCHMARK(BM_GroupTrips)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlanEveryTrip(benchmark::State& state) {
    const std::vector<nv::TripInput> in = Card(int(state.range(0)));
    const auto trips = nv::GroupTrips(in, nv::kDefaultTripGapSeconds);
    for (auto _ : state) {
        std::size_t parts = 0;
        for (const nv::Trip& t : trips) parts += nv::PlanTrip(t, in).size();
        benchmark::DoNotOptimize(parts);
    }
}
BENCHMARK(BM_PlanEveryTrip)->Arg(10000)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

class TimingSink : public nv::IVideoSink {
  public:
    QSize VideoSize() const override { return {800, 450}; }
    bool VideoVisible() const override { return true; }
    void PresentFrame(const QImage&) override {
        std::lock_guard lock(mutex);
        times.push_back(Clock::now());
    }
    std::mutex mutex;
    std::vector<Clock::time_point> times;
};

// The longest time without a new picture around the boundary, and elsewhere.
int tripSwitchCase(const std::vector<std::string>& args) {
    if (args.size() != 2) return 2;
    av_log_set_level(AV_LOG_QUIET);
    TimingSink a, b;
    nv::PlaybackEngine engine;
    engine.AttachWindows(&a, &b);
    engine.SetParserOption(1);
    // The last 3 s of the first file, then the first 3 s of the second.
    nv::PlaybackEngine probe;
    TimingSink none;
    probe.AttachWindows(&none, nullptr);
    if (probe.Open(args[0]) != 1) return 1;
    const std::int64_t firstMs = probe.GetDurationMs();
    probe.Close();
    const std::int64_t from = std::max<std::int64_t>(0, firstMs - 3000);
    if (engine.OpenSequence({{{args[0]}, from, firstMs}, {{args[1]}, 0, 3000}}) != 1) return 1;
    const double interval = engine.FrameInterval() / 1e4;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard lock(a.mutex);
        a.times.clear();
    }
    const auto start = Clock::now();
    engine.Play();
    Clock::time_point switched{};
    while (Clock::now() - start < std::chrono::milliseconds(5500)) {
        if (engine.Tick()) switched = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(a.mutex);
    double atSwitch = 0, elsewhere = 0;
    for (std::size_t i = 1; i < a.times.size(); ++i) {
        const double gap =
            std::chrono::duration<double, std::milli>(a.times[i] - a.times[i - 1]).count();
        const double fromSwitch =
            std::chrono::duration<double, std::milli>(a.times[i] - switched).count();
        if (switched != Clock::time_point{} && fromSwitch > -500 && fromSwitch < 500) {
            atSwitch = std::max(atSwitch, gap);
        } else if (std::chrono::duration<double, std::milli>(a.times[i] - start).count() > 200) {
            elsewhere = std::max(elsewhere, gap);
        }
    }
    std::printf(
        "frame_interval_ms=%.1f switch_max_gap_ms=%.1f other_max_gap_ms=%.1f frames=%zu "
        "switched=%d\n",
        interval, atSwitch, elsewhere, a.times.size(), switched != Clock::time_point{});
    return 0;
}

}  // namespace

NV_BENCH_CASE("trip-switch", "FILE1 FILE2", tripSwitchCase);

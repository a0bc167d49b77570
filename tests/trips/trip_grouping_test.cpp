// Grouping recordings into trips, the play plan through overlaps, incidents and the camera clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "trips/trip_grouping.h"
#include "trips/trip_incidents.h"
#include "trips/trip_index.h"

namespace nv {
namespace {

constexpr std::int64_t kT0 = 1000000;

TripInput In(int entry, std::int64_t start, double duration, bool parked = false,
             bool event = false) {
    TripInput in;
    in.entry = entry;
    in.start = kT0 + start;
    in.durationSec = duration;
    in.parked = parked;
    in.event = event;
    in.key = std::to_string(entry);
    in.key.insert(0, 1, 'k');
    return in;
}

std::vector<std::vector<int>> Members(const std::vector<Trip>& trips,
                                      const std::vector<TripInput>& in) {
    std::vector<std::vector<int>> out;
    for (const Trip& t : trips) {
        out.emplace_back();
        for (int m : t.members) out.back().push_back(in[size_t(m)].entry);
    }
    return out;
}

TEST(TripGrouping, GapsEitherSideOfTheLimit) {
    struct Case {
        int gap;
        bool joined;
    } cases[] = {{9, true}, {10, true}, {11, false}};
    for (const Case& c : cases) {
        // 60 s files; the second starts `gap` seconds after the first ends.
        const std::vector<TripInput> in = {In(0, 0, 60), In(1, 60 + c.gap, 60)};
        const auto trips = GroupTrips(in, kDefaultTripGapSeconds);
        EXPECT_EQ(trips.size(), c.joined ? 1u : 2u) << "gap " << c.gap;
    }
    // The limit is a setting.
    const std::vector<TripInput> in = {In(0, 0, 60), In(1, 90, 60)};
    EXPECT_EQ(GroupTrips(in, 30).size(), 1u);
    EXPECT_EQ(GroupTrips(in, 29).size(), 2u);
}

TEST(TripGrouping, UnsortedInputOverlapsParkingAndEdits) {
    // Out of order; an event file inside the second; parking between two drives; a file with
    // no length.
    const std::vector<TripInput> in = {
        In(3, 125, 60),               // drive 1, third
        In(0, 0, 60),                 // drive 1, first
        In(1, 60, 60),                // drive 1, second
        In(2, 100, 20, false, true),  // event copy inside the second
        In(4, 200, 60, true),         // parked
        In(5, 262, 60, true),         // parked, continues
        In(6, 230, 60),               // drive 2: 45 s after drive 1 ends, parking in between
        In(7, 292, 0),                // no length: joins by its start
    };
    const auto trips = GroupTrips(in, 10);
    ASSERT_EQ(trips.size(), 3u);
    EXPECT_EQ(Members(trips, in), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5}, {6, 7}}));
    EXPECT_FALSE(trips[0].parked);
    EXPECT_TRUE(trips[1].parked);
    EXPECT_EQ(trips[0].start, kT0);
    EXPECT_DOUBLE_EQ(trips[0].end, kT0 + 185.0);

    TripEdits edits;
    edits.splitAt.insert("k1");  // split the first drive at its second file
    edits.joinAt.insert("k6");   // merge drive 2 with the one before
    EXPECT_EQ(Members(GroupTrips(in, 10, edits), in),
              (std::vector<std::vector<int>>{{0}, {1, 2, 3, 6, 7}, {4, 5}}));
}

TEST(TripPlan, OverlapsMoveToTheFileThatRunsLongest) {
    // 0..60 normal; 40..75 event, bridging the 5 s to the next normal file 65..125; 130..150.
    const std::vector<TripInput> in = {In(0, 0, 60), In(1, 40, 35, false, true), In(2, 65, 60),
                                       In(3, 130, 20)};
    const auto trips = GroupTrips(in, 10);
    ASSERT_EQ(trips.size(), 1u);
    const auto parts = PlanTrip(trips[0], in);
    ASSERT_EQ(parts.size(), 4u);
    // Stays in the first file to its end, then the event file from the matching second, then
    // the next normal file from where the event file ends, then the last one after its gap.
    EXPECT_EQ(parts[0].member, 0);
    EXPECT_DOUBLE_EQ(parts[0].length(), 60);
    EXPECT_EQ(parts[1].member, 1);
    EXPECT_DOUBLE_EQ(parts[1].fileFrom, 20);
    EXPECT_DOUBLE_EQ(parts[1].fileTo, 35);
    EXPECT_EQ(parts[2].member, 2);
    EXPECT_DOUBLE_EQ(parts[2].fileFrom, 10);
    EXPECT_DOUBLE_EQ(parts[2].tripFrom, 75);
    EXPECT_EQ(parts[3].member, 3);
    EXPECT_DOUBLE_EQ(parts[3].tripFrom, 125);
    EXPECT_DOUBLE_EQ(PlanLength(parts), 145);

    EXPECT_EQ(PartAt(parts, 0), 0);
    EXPECT_EQ(PartAt(parts, 74.9), 1);
    EXPECT_EQ(PartAt(parts, 75), 2);
    EXPECT_EQ(PartAt(parts, 500), 3);
    // The event's start falls in the first file's span; a moment in the gap maps to the next part.
    EXPECT_DOUBLE_EQ(*TripTimeOf(parts, in, kT0 + 40), 40);
    EXPECT_DOUBLE_EQ(*TripTimeOf(parts, in, kT0 + 127), 125);
    EXPECT_FALSE(TripTimeOf(parts, in, kT0 + 151));
    // A second of the second normal file that the event file played.
    EXPECT_DOUBLE_EQ(*TripTimeOfMember(parts, in, 2, 5), 70);

    // Where a normal file runs on past an event copy, the event file is never played.
    const std::vector<TripInput> copy = {In(0, 0, 60), In(1, 40, 30, false, true), In(2, 60, 60)};
    const auto plan = PlanTrip(GroupTrips(copy, 10)[0], copy);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[1].member, 2);
    EXPECT_DOUBLE_EQ(plan[1].fileFrom, 0);
}

TEST(CameraClock, SecondsAndBack) {
    struct Case {
        double recId;
        bool valid;
    } cases[] = {
        {240229235959, true},  {230229000000, false}, {241231235959, true}, {240132000000, false},
        {241301000000, false}, {240101246000, false}, {0, false},           {991231235959, true}};
    for (const Case& c : cases) {
        const auto s = CameraSeconds(c.recId);
        EXPECT_EQ(s.has_value(), c.valid) << c.recId;
        if (s) {
            EXPECT_DOUBLE_EQ(RecIdOfCameraSeconds(*s), c.recId);
        }
    }
    EXPECT_EQ(*CameraSeconds(240301000000) - *CameraSeconds(240229235959), 1);
}

Telemetry Drive(int seconds) {
    Telemetry t = EmptyTelemetry(seconds);
    t.fixTimes.assign(size_t(seconds) + 1, FixTime{});
    for (int s = 0; s <= seconds; ++s) {
        t.speeds[size_t(s)] = 50;
        t.positions[size_t(s)] = {37.5 + s * 1e-4, 126.8};
        t.gLevels[size_t(s)] = 6;
    }
    return t;
}

TEST(Incidents, ShocksAtTheThresholdCountOncePerRun) {
    Telemetry t = Drive(20);
    t.gLevels[3] = kDefaultShockLevel - 1;
    t.gLevels[8] = kDefaultShockLevel;
    t.gLevels[9] = 32;
    t.gLevels[15] = 32;
    EXPECT_EQ(ShockSeconds(t, kDefaultShockLevel), (std::vector<int>{8, 15}));
}

TEST(Incidents, HardBrakingFromGpsSpeed) {
    struct Case {
        std::vector<int> speeds;
        std::vector<int> expected;
        const char* what;
    } cases[] = {
        {{50, 50, 26, 20, 20}, {1}, "24 then 30 within two seconds"},
        {{50, 40, 25, 20}, {0}, "25 within two seconds"},
        {{50, 40, 26, 25}, {}, "24 within two, 25 only within three"},
        {{60, 50, 30, 10, 0, 0, 40, 10}, {0, 6}, "one braking counts once"},
    };
    for (const Case& c : cases) {
        Telemetry t = Drive(int(c.speeds.size()) - 1);
        for (std::size_t s = 0; s < c.speeds.size(); ++s) t.speeds[s] = c.speeds[s];
        EXPECT_EQ(HardBrakingSeconds(t), c.expected) << c.what;
    }
    // A second without a fix reads as 0 km/h but is no braking.
    Telemetry gap = Drive(4);
    gap.positions[2] = {};
    gap.speeds[2] = 0;
    EXPECT_TRUE(HardBrakingSeconds(gap).empty());
}

TEST(Incidents, TripMomentsInTripOrder) {
    const std::vector<TripInput> in = {In(0, 0, 60), In(1, 50, 20, false, true), In(2, 60, 60)};
    const auto trips = GroupTrips(in, 10);
    const auto parts = PlanTrip(trips[0], in);
    std::vector<MemberMoments> moments(3);
    moments[0].shocks = {10};
    moments[2].brakings = {5, 30};  // 5 s of file 2 is played from the event file
    moments[1].shocks = {15};       // the event copy is never played: its telemetry counts nowhere
    moments[2].bookmarks = {5};
    const auto incidents = TripIncidents(parts, in, trips[0], moments);
    std::vector<std::pair<double, IncidentKind>> got;
    for (const Incident& i : incidents) got.emplace_back(i.tripSec, i.kind);
    EXPECT_EQ(got, (std::vector<std::pair<double, IncidentKind>>{{10, IncidentKind::Shock},
                                                                 {50, IncidentKind::Event},
                                                                 {65, IncidentKind::HardBraking},
                                                                 {65, IncidentKind::Bookmark},
                                                                 {90, IncidentKind::HardBraking}}));
}

TEST(CameraClock, OffsetFromFixTimes) {
    // File names three minutes ahead of GPS time, and one odd fix.
    Telemetry t = Drive(10);
    const std::int64_t start = *CameraSeconds(261214093300);  // camera 09:33:00
    for (int s = 0; s <= 10; ++s) {
        FixTime& f = t.fixTimes[size_t(s)];
        f = {2026, 12, 14, 9, 30, double(s), true};  // GPS 09:30:ss UTC
    }
    t.fixTimes[4].minute = 10;  // a wrong one
    t.fixTimes[6].valid = false;
    const auto samples = ClockOffsetSamples(t, start);
    EXPECT_EQ(samples.size(), 10u);
    EXPECT_DOUBLE_EQ(*MedianOffset(samples), 180);
    EXPECT_EQ(FormatClockOffset(180), "UTC+00:03:00");
    EXPECT_EQ(FormatClockOffset(9 * 3600 + 12.4), "UTC+09:00:12");
    EXPECT_EQ(FormatClockOffset(-3600.6), "UTC-01:00:01");
    EXPECT_FALSE(MedianOffset({}));
    EXPECT_DOUBLE_EQ(*MedianOffset({1, 5, 2, 4}), 3);
}

TEST(TripEdits, StoredOutsideTheCardAndKeyedBySize) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("trip-edits-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    TripEditStore store((dir / "nested" / "trip-edits.tsv").string());
    EXPECT_TRUE(store.Load().splitAt.empty());
    const std::string a = TripKey("REC/", "a\tb.mp4", 100);
    ASSERT_TRUE(store.Split(a));
    ASSERT_TRUE(store.JoinWithPrevious(TripKey("REC/", "c.mp4", 7)));
    TripEdits e = TripEditStore((dir / "nested" / "trip-edits.tsv").string()).Load();
    EXPECT_EQ(e.splitAt.count(a), 1u);
    EXPECT_EQ(e.joinAt.count(TripKey("REC/", "c.mp4", 7)), 1u);
    EXPECT_EQ(e.joinAt.count(TripKey("REC/", "c.mp4", 8)), 0u);  // another file of that name
    // Undoing a split is a join of the same recording.
    ASSERT_TRUE(store.JoinWithPrevious(a));
    e = store.Load();
    EXPECT_EQ(e.splitAt.count(a), 0u);
    EXPECT_EQ(e.joinAt.count(a), 1u);
    std::filesystem::remove_all(dir);
}

// Lengths read once are taken from the cache while a file keeps its size and time.
TEST(TripLengths, CachedByPathSizeAndTime) {
    test::TempDir dir;
    std::vector<RecordingEntry> catalogue(2);
    for (int i = 0; i < 2; ++i) {
        catalogue[size_t(i)].folder = "NORMAL/";
        catalogue[size_t(i)].baseName = i == 0 ? "20261214_080000_I1" : "20261214_080100_I1";
        catalogue[size_t(i)].recId = i == 0 ? 261214080000 : 261214080100;
        test::WriteFile(dir / ("NORMAL/" + catalogue[size_t(i)].baseName + ".mp4"), "x");
    }
    int probes = 0;
    const auto probe = [&probes](const std::string&) -> std::optional<double> {
        ++probes;
        return 60.5;
    };
    const std::string file = dir / "cache/lengths.tsv";
    for (int run = 0; run < 2; ++run) {
        LengthCache cache(file);
        TripIndex index;
        index.Build(dir.path() + "/", catalogue, {}, {}, probe, &cache);
        ASSERT_TRUE(cache.Save());
        EXPECT_DOUBLE_EQ(index.inputs()[1].durationSec, 60.5);
    }
    EXPECT_EQ(probes, 2);  // the second run read nothing
    // A file that changed is read again.
    test::WriteFile(dir / "NORMAL/20261214_080100_I1.mp4", "longer");
    LengthCache cache(file);
    TripIndex index;
    index.Build(dir.path() + "/", catalogue, {}, {}, probe, &cache);
    EXPECT_EQ(probes, 3);
    // A damaged line is skipped, the rest kept.
    test::WriteFile(file, "garbage\n" + dir / "NORMAL/x.mp4" + "\t1\t2\t3.5\n");
    EXPECT_DOUBLE_EQ(LengthCache(file).Find(dir / "NORMAL/x.mp4", 1, 2).value_or(0), 3.5);
    EXPECT_FALSE(LengthCache(file).Find(dir / "NORMAL/x.mp4", 1, 3));
}

}  // namespace
}  // namespace nv

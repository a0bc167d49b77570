// Trips in the controller: the list of trips, a trip played as one recording across its files,
// its incidents and keys, split and merge, and the camera clock, on a generated card of trips.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/ui_text.h"
#include "controller_fakes.h"
#include "recgen.h"
#include "recovery/recovery.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv::test {
namespace {

constexpr int kKeyN = 0x4e;
constexpr int kKeyShiftN = 0x4e | 0x02000000;
constexpr int kKeyI = 0x49;
constexpr int kKeyO = 0x4f;
constexpr int kKeyEscape = 0x01000000;

// The card of trips, written once for the whole program (its files are only read).
const std::string& TripCard() {
    static TempDir dir;
    static const bool written = [] {
        av_log_set_level(AV_LOG_QUIET);
        std::string error;
        const bool ok = recgen::WriteTripCard(dir.path(), 180, &error);
        if (!ok) ADD_FAILURE() << error;
        return ok;
    }();
    (void)written;
    static const std::string root = dir.path();
    return root;
}

// Every file's name, size and modification time, to see that nothing on the card changed.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Listing(
    const std::string& root) {
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) out[e.path().string()] = {e.file_size(), e.last_write_time()};
    }
    return out;
}

struct TripRig {
    TripRig() : controller(view, engine, &full, data / "settings.ini", 1, 1) {
        view.controller = &controller;
        controller.SetControlMode(ControlMode::kEmpty);
        TripSettings settings;
        controller.SetTrips(settings, data / "trip-edits.tsv");
    }
    ~TripRig() { controller.SetControlMode(ControlMode::kEmpty); }
    void Load() { ASSERT_TRUE(controller.LoadFolder(TripCard())); }
    int RowOf(const std::string& name) const {
        for (std::size_t r = 0; r < controller.rowMap().size(); ++r) {
            const int e = controller.rowMap()[r];
            if (!controller.IsTripRow(int(r)) && e >= 0 &&
                controller.catalogue()[size_t(e)].baseName == name)
                return int(r);
        }
        return -1;
    }
    int TripRow(int trip) const {
        for (int r = 0; r < int(controller.rowMap().size()); ++r) {
            if (controller.IsTripRow(r) && controller.TripOfRow(r) == trip) return r;
        }
        return -1;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const ListRow& r : view.list.rows) out.push_back(r.text);
        return out;
    }
    TempDir data;
    FakeView view;
    FakeEngine engine;
    FakeEngine full;
    PlaybackController controller;
};

TEST(TripController, ListsTripsFoldedAndByKind) {
    TripRig rig;
    rig.Load();
    // Three driving trips and a parked one, folded: one row each.
    std::vector<std::string> texts = rig.Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].substr(0, 18), "T12.14 08:00-08:00");
    EXPECT_EQ(texts[2][0], 'P');
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(rig.controller.IsTripRow(r));
    // The trip's tip names its length and camera clock once the background reading is in.
    for (int i = 0; i < 400 && rig.view.timers.count(kTimerTrips); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rig.controller.Timer(kTimerTrips);
    }
    EXPECT_NE(rig.controller.RowTip(0).find("UTC+00:03:00"), std::string::npos)
        << rig.controller.RowTip(0);
    EXPECT_NE(rig.view.list.rows[0].text.find("km"), std::string::npos);
    EXPECT_EQ(rig.view.list.rows[2].text.find("km"), std::string::npos);  // parked

    // Unfolded, the first trip lists its five recordings under it.
    rig.controller.ToggleTripFold(0);
    EXPECT_EQ(rig.view.list.rows.size(), 9u);
    EXPECT_EQ(rig.view.list.rows[1].text[0], '0');
    // Without normal recordings only the trip with the event copy is left, with that one file.
    rig.controller.Command(kIdNormalShown);
    texts = rig.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0][0], 't');
    EXPECT_EQ(texts[1][0], '1');
    EXPECT_EQ(texts[2][0], 'P');
    // Trips off: the list of recordings.
    rig.controller.Command(kIdNormalHidden);
    rig.controller.Command(kIdTripsHidden);
    EXPECT_EQ(rig.view.list.rows.size(), 11u);
    EXPECT_FALSE(rig.controller.IsTripRow(0));
    EXPECT_EQ(ReadTripSettings(rig.data / "settings.ini").shown, 0);
}

TEST(TripController, PlaysATripAcrossItsFiles) {
    TripRig rig;
    rig.Load();
    rig.controller.OpenRow(0);
    ASSERT_EQ(rig.engine.sequences.size(), 1u);
    const std::vector<SequencePart>& parts = rig.engine.sequences[0];
    // 080000, 080006, 080012 and 080028; the event copy inside is not played.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_NE(parts[0].paths[0].find("20261214_080000_I1"), std::string::npos);
    EXPECT_NE(parts[3].paths[0].find("20261214_080028_I1"), std::string::npos);
    EXPECT_EQ(rig.controller.playingTrip(), 0);
    EXPECT_EQ(rig.controller.durationSec(), 24);
    EXPECT_EQ(rig.view.labels[Label::kFileName], "20261214_080000_I1.mp4");
    EXPECT_EQ(rig.view.labels[Label::kPosition], "00:00 / 00:24");
    // The full-screen engine plays the same sequence.
    EXPECT_EQ(rig.full.sequences.size(), 1u);

    // The engine moves on to the second file: the file name, graph and memo follow.
    rig.engine.part = 1;
    rig.engine.At(7);
    rig.controller.Timer(kTimerPosition);
    EXPECT_EQ(rig.view.labels[Label::kFileName], "20261214_080006_I1.mp4");
    EXPECT_EQ(rig.controller.recordingSecond(), 1);
    EXPECT_EQ(rig.controller.recordingDurationSec(), 6);
    EXPECT_EQ(rig.view.labels[Label::kPosition], "00:07 / 00:24");
    // The map follows the whole trip's track: a fix at every driven second.
    EXPECT_EQ(rig.controller.routeTelemetry().timelineX.size(), 25u);
    rig.controller.Timer(kTimerMap);
    EXPECT_TRUE(rig.view.mapPositions.count(MapWindow::kSmall) ||
                rig.view.mapPositions.count(MapWindow::kLarge));

    // A jump from the graph is a second of the recording under the playhead.
    rig.controller.JumpToSecond(3);
    EXPECT_NEAR(rig.engine.seeks.back() / 1e7, 9, 0.05);

    // At the trip's end the next trip plays.
    rig.engine.At(24);
    rig.controller.Timer(kTimerPosition);
    ASSERT_EQ(rig.engine.sequences.size(), 2u);
    EXPECT_EQ(rig.controller.playingTrip(), 1);
}

TEST(TripController, ARecordingRowPlaysItsTripFromThere) {
    TripRig rig;
    rig.Load();
    rig.controller.ToggleTripFold(0);
    const int row = rig.RowOf("20261214_080012_I1");
    ASSERT_GE(row, 0);
    rig.controller.OpenRow(row);
    EXPECT_EQ(rig.controller.playingTrip(), 0);
    ASSERT_FALSE(rig.engine.seeks.empty());
    EXPECT_NEAR(rig.engine.seeks.back() / 1e7, 12, 0.05);
}

TEST(TripController, IncidentsMarkedAndReachedWithKeys) {
    TripRig rig;
    rig.Load();
    rig.controller.OpenRow(0);
    // The jolt 2 s into the second file and the event copy's start at 080010.
    std::vector<std::pair<double, IncidentKind>> got;
    for (const Incident& i : rig.controller.incidents())
        got.emplace_back(WholeSecond(i.tripSec), i.kind);
    EXPECT_EQ(got, (std::vector<std::pair<double, IncidentKind>>{{8, IncidentKind::Shock},
                                                                 {10, IncidentKind::Event}}));
    ASSERT_EQ(rig.view.marks.size(), 2u);
    EXPECT_EQ(rig.view.marks[0].tip, "Shock 00:08");
    EXPECT_LT(rig.view.marks[0].x, rig.view.marks[1].x);

    rig.engine.At(0);
    EXPECT_TRUE(rig.controller.Key(kKeyN));
    EXPECT_NEAR(rig.engine.seeks.back() / 1e7, 8, 0.05);
    rig.engine.At(8);
    rig.controller.Key(kKeyN);
    EXPECT_NEAR(rig.engine.seeks.back() / 1e7, 10, 0.05);
    rig.engine.At(10);
    const std::size_t seeks = rig.engine.seeks.size();
    rig.controller.Key(kKeyN);  // nothing after the last
    EXPECT_EQ(rig.engine.seeks.size(), seeks);
    rig.controller.Key(kKeyShiftN);
    EXPECT_NEAR(rig.engine.seeks.back() / 1e7, 8, 0.05);

    // The second trip: one hard braking, 2 s into its second file.
    rig.controller.OpenRow(rig.TripRow(1));
    ASSERT_EQ(rig.controller.incidents().size(), 1u);
    EXPECT_EQ(rig.controller.incidents()[0].kind, IncidentKind::HardBraking);
    EXPECT_EQ(WholeSecond(rig.controller.incidents()[0].tripSec), 8);
    EXPECT_EQ(rig.controller.clockOffset().value_or(0), 180);
}

TEST(TripController, ClipPointsCutTheTripIntoItsRecordings) {
    // Corrected times are counted in the computer's zone: UTC here.
    struct Zone {
        Zone() : saved(std::getenv("TZ") ? std::getenv("TZ") : "") {
            setenv("TZ", "UTC", 1);
            tzset();
        }
        ~Zone() {
            if (saved.empty())
                unsetenv("TZ");
            else
                setenv("TZ", saved.c_str(), 1);
            tzset();
        }
        std::string saved;
    } zone;
    TripRig rig;
    rig.Load();
    rig.controller.OpenRow(0);
    const std::size_t incidentMarks = rig.view.marks.size();
    // Nothing set: the whole trip, one piece per recording played.
    EXPECT_EQ(rig.controller.ClipExportRequest().segments.size(), 4u);

    // In at 4 s of the first file, out 3 s into the second (9 s of the trip).
    rig.engine.At(4);
    EXPECT_TRUE(rig.controller.Key(kKeyI));
    rig.engine.At(9);
    rig.controller.Command(kIdClipOut);
    ASSERT_EQ(rig.view.marks.size(), incidentMarks + 2);
    EXPECT_EQ(rig.view.marks[incidentMarks].tip, "Clip start 00:04");
    EXPECT_EQ(rig.view.marks[incidentMarks + 1].kind, 5);
    EXPECT_LT(rig.view.marks[incidentMarks].x, rig.view.marks[incidentMarks + 1].x);

    const ExportRequest request = rig.controller.ClipExportRequest();
    ASSERT_EQ(request.segments.size(), 2u);
    EXPECT_NE(request.segments[0].channelFiles[0].find("20261214_080000_I1"), std::string::npos);
    EXPECT_NEAR(request.segments[0].from, 4, 0.05);
    EXPECT_NEAR(request.segments[0].to, 6, 0.05);
    EXPECT_NE(request.segments[1].channelFiles[0].find("20261214_080006_I1"), std::string::npos);
    EXPECT_NEAR(request.segments[1].from, 0, 0.05);
    EXPECT_NEAR(request.segments[1].to, 3, 0.05);
    EXPECT_EQ(request.cardRoot, rig.controller.recordingsRoot());
    // The camera's clock runs 3 minutes ahead of the GPS: the creation time is put right, the
    // drawn clock stays the camera's as the list shows it (times not corrected).
    EXPECT_EQ(rig.controller.clockOffset().value_or(0), 180);
    EXPECT_EQ(request.creationOffsetSec.value_or(0), -180);
    EXPECT_EQ(request.clockOffsetSec, 0);

    // The evidence package's clip is the part in the recording under the playhead.
    rig.engine.part = 1;
    rig.controller.Timer(kTimerPosition);
    const EvidenceRequest evidence = rig.controller.EvidencePackageRequest();
    ASSERT_GE(evidence.entry, 0);
    EXPECT_EQ(rig.controller.catalogue()[size_t(evidence.entry)].baseName, "20261214_080006_I1");
    ASSERT_TRUE(evidence.clip);
    EXPECT_NEAR(evidence.clip->fromSec, 0, 0.05);
    EXPECT_NEAR(evidence.clip->toSec, 3, 0.05);
    EXPECT_TRUE(evidence.trips);

    // An in point after the out point drops the out point; Esc drops both.
    rig.engine.At(12);
    rig.controller.Key(kKeyI);
    EXPECT_FALSE(rig.controller.clipOut());
    EXPECT_EQ(rig.view.marks.size(), incidentMarks + 1);
    rig.controller.Key(kKeyO);  // at the in point: the in point goes
    EXPECT_FALSE(rig.controller.clipIn());
    EXPECT_TRUE(rig.controller.Key(kKeyEscape));
    EXPECT_FALSE(rig.controller.clipOut());
    EXPECT_EQ(rig.view.marks.size(), incidentMarks);

    // Another trip starts without points.
    rig.controller.Key(kKeyI);
    rig.controller.OpenRow(rig.TripRow(1));
    EXPECT_FALSE(rig.controller.clipIn());
}

TEST(TripController, SplitAndMergeKeptOffTheCard) {
    TripRig rig;
    rig.Load();
    // What the scan itself keeps on the recorder's card (its annotations) is written by now.
    const auto before = Listing(TripCard());
    rig.controller.ToggleTripFold(0);
    const int row = rig.RowOf("20261214_080012_I1");
    ASSERT_GE(row, 0);
    EXPECT_FALSE(rig.controller.SplitTrip(0));                                // a trip row
    EXPECT_FALSE(rig.controller.SplitTrip(rig.RowOf("20261214_080000_I1")));  // already first
    ASSERT_TRUE(rig.controller.SplitTrip(row));
    EXPECT_EQ(rig.controller.tripIndex().trips().size(), 5u);
    // Another controller on the same card and choices sees the split.
    {
        TripRig again;
        TripSettings settings;
        again.controller.SetTrips(settings, rig.data / "trip-edits.tsv");
        again.Load();
        EXPECT_EQ(again.controller.tripIndex().trips().size(), 5u);
    }
    const int first = rig.controller.TripOfRow(rig.RowOf("20261214_080000_I1"));
    ASSERT_TRUE(rig.controller.MergeTripWithNext(rig.TripRow(first)));
    EXPECT_EQ(rig.controller.tripIndex().trips().size(), 4u);
    EXPECT_EQ(Listing(TripCard()), before);
}

// A recording cut short by a power loss: the user is asked once, the copy is made outside the
// card and plays as that row's recording; the next time it plays at once.
TEST(RecoveredCopies, AskedOncePlayedAsTheRowsRecording) {
    TempDir home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    TempDir card;
    av_log_set_level(AV_LOG_QUIET);
    std::string error;
    recgen::RecordingSpec spec;
    spec.durationMs = 4000;
    const std::string good = card / "NORMAL/20261214_080000_I1.mp4";
    const std::string whole = card / "whole.mp4";
    const std::string cut = card / "NORMAL/20261214_080004_I1.mp4";
    std::filesystem::create_directories(card / "NORMAL");
    ASSERT_TRUE(recgen::WriteRecording(spec, good, &error)) << error;
    spec.start.second = 4;
    ASSERT_TRUE(recgen::WriteRecording(spec, whole, &error)) << error;
    ASSERT_TRUE(recgen::CutRecording(whole, cut, -5000, &error)) << error;
    std::filesystem::remove(whole);
    const auto before = Listing(card.path());

    FakeView view;
    FakeEngine engine, full;
    PlaybackController controller(view, engine, &full, home / "settings.ini", 1, 1);
    view.controller = &controller;
    controller.SetControlMode(ControlMode::kEmpty);
    ASSERT_TRUE(controller.LoadFolder(card.path()));
    engine.failing.insert(cut);
    full.failing.insert(cut);
    // The user says no: "Loading Error." as before.
    controller.OpenRow(1);
    ASSERT_EQ(view.recoveryOffers, std::vector<int>{1});
    EXPECT_EQ(view.asked.back().row, kTextLoadingError);
    EXPECT_EQ(controller.rowProblem(1), "cut short \u2014 can be recovered");
    // Yes: recovered and played in the row's place.
    view.recover = [&](int entry) {
        const auto results =
            RecoverEntry(controller.recordingsRoot(), controller.catalogue(), std::size_t(entry));
        return !results.empty() && results.front().ok;
    };
    controller.OpenRow(0);
    controller.OpenRow(1);
    ASSERT_EQ(view.recoveryOffers.size(), 2u);
    const std::string copy = RecoveredCopyOf(cut);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.rfind(home.path(), 0), 0u);  // outside the card
    EXPECT_EQ(engine.opened.back(), copy);
    EXPECT_TRUE(controller.recordingOpen());
    EXPECT_EQ(controller.playedPath(), copy);
    EXPECT_EQ(RecoveredOriginalOf(copy), cut);
    // Again later: the copy plays without a question.
    controller.OpenRow(0);
    controller.OpenRow(1);
    EXPECT_EQ(view.recoveryOffers.size(), 2u);
    EXPECT_EQ(engine.opened.back(), copy);
    // The card's recordings are as they were; nothing was added beside them but the viewer's
    // own "info".
    auto after = Listing(card.path());
    after.erase(card / "NORMAL/info");
    auto was = before;
    was.erase(card / "NORMAL/info");
    EXPECT_EQ(after, was);
    ::unsetenv("XDG_DATA_HOME");
}

TEST(TripController, LongTripsShowHours) {
    TripRig rig;
    rig.Load();
    rig.engine.durationMs = 3723'000;
    rig.controller.OpenRow(0);
    // The fake engine reports the sum of the parts; what the position shows past an hour:
    rig.engine.durationMs = 3723'000;
    EXPECT_EQ(DurationText(3723), "1:02:03");
    EXPECT_EQ(DurationText(59), "0:59");
}

}  // namespace
}  // namespace nv::test

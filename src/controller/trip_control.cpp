// The playback controller's trips: the list of trips, a trip played as one recording, its
// incidents and the camera clock.

#include <algorithm>
#include <cmath>

#include "base/ui_text.h"
#include "controller/playback_controller.h"
#include "media/stream_parser.h"
#include "recovery/recovery.h"
#include "telemetry/foreign_telemetry.h"

namespace nv {

namespace {

// Reports the end of the records on the first read. LoadTripPart passes it on when the stream
// parser can't load a file, so that telemetry loading still gets a reader to work with.
class NoRecords : public IMetadataReader {
  public:
    int ReadRecord(std::uint8_t*, std::int32_t*, std::int32_t*) override { return kRecordReadEnd; }
};

// The switch has no default; a value outside the four kinds falls through to the plain event text.
int IncidentTextRow(IncidentKind kind) {
    switch (kind) {
        case IncidentKind::Event:
            return kTextIncidentEvent;
        case IncidentKind::Shock:
            return kTextIncidentShock;
        case IncidentKind::HardBraking:
            return kTextIncidentBraking;
        case IncidentKind::Bookmark:
            return kTextIncidentBookmark;
    }
    return kTextIncidentEvent;
}

}  // namespace

// ---- The list

void PlaybackController::SetTrips(const TripSettings& settings, std::string editsFile,
                                  std::string lengthCacheFile) {
    tripSettings_ = settings;
    tripEditsFile_ = std::move(editsFile);
    lengthCacheFile_ = std::move(lengthCacheFile);
    // The two items are opposites: kIdTripsShown is visible while trips are not listed and
    // kIdTripsHidden while they are, so exactly one of them is on view.
    view_.SetShown(kIdTripsShown, !tripsShown());
    view_.SetShown(kIdTripsHidden, tripsShown());
}

void PlaybackController::ShowTrips(bool on) {
    tripSettings_.shown = on ? 1 : 0;
    view_.SetShown(kIdTripsShown, !on);
    view_.SetShown(kIdTripsHidden, on);
    // The choice is saved even when no card or file is open; only the refill of the list depends
    // on the mode.
    WriteTripSettings(settingsFile_, tripSettings_);
    if (mode_ != ControlMode::kEmpty) {
        // The trips' distances and clocks are read the first time trips are listed.
        if (on) StartTripFacts();
        RefillList();
    }
}

void PlaybackController::SetCorrectedTimes(bool on) {
    tripSettings_.correctedTimes = on ? 1 : 0;
    WriteTripSettings(settingsFile_, tripSettings_);
    // Only the list's texts depend on this setting, through RefillTripList, so the trips are not
    // grouped again.
    if (mode_ != ControlMode::kEmpty) RefillList();
}

// Groups the catalogue into trips and resets the arrays that run parallel to them. It doesn't
// refill the list: SplitTrip and MergeTripWithNext do that themselves afterwards. Trip numbers
// from before the call are void after it, while catalogue entry numbers still hold.
void PlaybackController::BuildTrips() {
    // The worker numbers its results by the old grouping, so it has to end before the trips and
    // the facts arrays are replaced.
    StopTripFacts();
    TripOptions options;
    options.gapSeconds = tripSettings_.gapSeconds;
    options.shockLevel = tripSettings_.shockLevel;
    const TripEdits edits =
        tripEditsFile_.empty() ? TripEdits{} : TripEditStore(tripEditsFile_).Load();
    // Lengths are kept between runs, unless nothing may be written at all.
    LengthCache cache(readOnly() ? std::string() : lengthCacheFile_);
    trips_.Build(root_, catalogue_, options, edits, {}, &cache);
    cache.Save();
    // A file cut short has no length of its own: a copy recovered before gives it one.
    bool lengthened = false;
    for (int i = 0; i < int(trips_.inputs().size()); ++i) {
        const TripInput& in = trips_.inputs()[size_t(i)];
        if (in.durationSec > 0) continue;
        const std::string copy = RecoveredCopyOf(in.path);
        if (copy.empty()) continue;
        copies_[in.path] = copy;
        // The copy is remembered above even when its length can't be read; only a readable length
        // changes the grouping.
        if (const auto length = RecordingLengthSec(copy)) {
            trips_.SetCopy(i, copy, *length);
            lengthened = true;
        }
    }
    // Regrouping once, after all the lengths are in, spares a pass for each copy. It must come
    // before the arrays below are sized, as it can change the number of trips.
    if (lengthened) trips_.Regroup(edits);
    // 1 means folded, so a fresh grouping lists its trips closed.
    tripFolded_.assign(trips_.trips().size(), 1);
    tripFacts_.assign(trips_.trips().size(), {});
    factsRead_ = false;
    if (tripsShown()) StartTripFacts();
}

// Starts the background reading of distances and clock offsets, at most once for each build:
// factsRead_ blocks a second run until BuildTrips clears it. The worker writes to factsFound_
// under factsMutex_, and TakeTripFacts moves the results on to tripFacts_.
void PlaybackController::StartTripFacts() {
    const int n = int(trips_.trips().size());
    if (n == 0 || singleFile_ || factsRead_) return;
    factsRead_ = true;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined even if it has finished.
    if (factsWorker_.joinable()) factsWorker_.join();
    {
        std::lock_guard lock(factsMutex_);
        factsFound_.assign(size_t(n), {});
        factsVersion_ = 0;
        factsTaken_ = 0;
    }
    // Cleared only after the join above; any sooner, and a worker told to stop could carry on.
    factsStop_ = false;
    // The newest drives first: they are the ones looked for.
    factsWorker_ = std::thread([this, index = trips_, n] {
        // The worker reads its own copy of the trips, so the controller may regroup trips_
        // meanwhile. The stop flag is looked at between trips, so a stop waits for the summary in
        // hand.
        for (int t = n - 1; t >= 0 && !factsStop_; --t) {
            // The slow reading is done before the lock is taken, so TakeTripFacts waits for no
            // more than the storing of one result.
            const TripSummary summary = index.Summarise(t);
            std::lock_guard lock(factsMutex_);
            factsFound_[size_t(t)] = {summary.metres, summary.clockOffset};
            // A parked trip gets no distance, but its clock offset is kept.
            if (index.trips()[size_t(t)].parked) factsFound_[size_t(t)].metres.reset();
            // Counts the trips finished. When it equals the size of factsFound_, the worker has
            // stored its last result.
            ++factsVersion_;
        }
    });
    view_.StartTimer(kTimerTrips);
}

// Blocks until the worker has left its loop, which can take as long as one trip's summary. With no
// worker running, the join is skipped.
void PlaybackController::StopTripFacts() {
    factsStop_ = true;
    if (factsWorker_.joinable()) factsWorker_.join();
    view_.StopTimer(kTimerTrips);
}

// Takes over what the worker has found so far and freshens the trip rows in place, without
// rebuilding the list. Once all trips are read it also stops the timer and joins the worker.
void PlaybackController::TakeTripFacts() {
    bool done = false;
    {
        std::lock_guard lock(factsMutex_);
        // With 5 trips, 3 found and 3 taken there is nothing new, so it returns. With 5 found it
        // goes on even if all 5 were taken, so that the timer gets stopped.
        if (factsVersion_ == factsTaken_ && factsWorker_.joinable() &&
            factsVersion_ < int(factsFound_.size())) {
            return;
        }
        done = factsVersion_ >= int(factsFound_.size());
        factsTaken_ = factsVersion_;
        // Results are matched by trip number, so they are dropped if tripFacts_ has been resized
        // to another number of trips since the worker started.
        if (factsFound_.size() == tripFacts_.size()) {
            for (std::size_t t = 0; t < tripFacts_.size(); ++t) {
                // Only values the worker did find are copied, so that a missing one doesn't wipe
                // what OpenTrip has already filled in.
                if (factsFound_[t].metres) tripFacts_[t].metres = factsFound_[t].metres;
                if (factsFound_[t].clockOffset)
                    tripFacts_[t].clockOffset = factsFound_[t].clockOffset;
            }
        }
    }
    if (done) {
        view_.StopTimer(kTimerTrips);
        // Joined after the lock is released: the worker needs the same mutex to store a result,
        // and joining while holding it could hang.
        if (factsWorker_.joinable()) factsWorker_.join();
    }
    if (!tripsShown() || singleFile_ || rowTrip_.empty()) return;
    // Only the trip rows' texts and tips change: the list keeps its place and selection.
    ListContent content;
    // RefillTripList overwrites rowTrip_, which must go on describing the rows on screen, so the
    // present map is kept for comparison.
    std::vector<int> before = rowTrip_;
    RefillTripList(&content);
    // If the trips would now fall on other rows, the new texts don't fit the rows on view. The old
    // map is put back and the texts are left as they are.
    if (rowTrip_ != before) {
        rowTrip_ = before;
        return;
    }
    for (std::size_t row = 0; row < rowTrip_.size() && row < content.rows.size(); ++row) {
        if (rowTrip_[row] < 0) continue;
        view_.SetRowText(int(row), content.rows[row].text);
        view_.SetRowTip(int(row), RowTip(int(row)));
    }
}

// Builds the rows and rowTrip_ but doesn't touch the view, which lets TakeTripFacts use it just to
// get new texts.
void PlaybackController::RefillTripList(ListContent* content) {
    TripListOptions options;
    options.ascending = oldestFirst_;
    options.languageIndex = languageIndex_;
    options.correctedTimes = tripSettings_.correctedTimes != 0;
    *content = BuildTripListContent(catalogue_, trips_, kindShown_, tripFolded_, tripFacts_,
                                    currentEntry_, playingTrip_, options, &rowTrip_);
}

// rowTrip_ holds a trip's number on its heading row and a negative number on other rows. It can be
// empty or shorter than the list, hence the range check first.
bool PlaybackController::IsTripRow(int row) const {
    return row >= 0 && row < int(rowTrip_.size()) && rowTrip_[size_t(row)] >= 0;
}

// Gives the trip a row belongs to, whether the row is the trip's heading or one of its recordings,
// and -1 where there is none. A recording's row is resolved through its catalogue entry.
int PlaybackController::TripOfRow(int row) const {
    if (!tripsShown() || singleFile_ || row < 0 || row >= int(rowMap_.size())) return -1;
    if (IsTripRow(row)) return rowTrip_[size_t(row)];
    return trips_.TripOfEntry(rowMap_[size_t(row)]);
}

std::string PlaybackController::RowTip(int row) const {
    if (!IsTripRow(row)) return {};
    const int t = rowTrip_[size_t(row)];
    return TripRowTip(trips_, t, t < int(tripFacts_.size()) ? tripFacts_[size_t(t)] : TripFacts{},
                      languageIndex_);
}

// Folding changes the row numbers below the trip, so after the refill its heading is found again
// by trip number and selected.
void PlaybackController::ToggleTripFold(int row) {
    if (!IsTripRow(row)) return;
    const int t = rowTrip_[size_t(row)];
    tripFolded_[size_t(t)] = !tripFolded_[size_t(t)];
    RefillList();
    for (std::size_t r = 0; r < rowTrip_.size(); ++r) {
        if (rowTrip_[r] == t) view_.SelectListRow(int(r));
    }
}

// Starts a new trip at the recording on this row. It refuses a heading row, and also the trip's
// first recording, which has nothing before it to be split from. False means no edit was stored.
bool PlaybackController::SplitTrip(int row) {
    if (IsTripRow(row) || TripOfRow(row) < 0 || tripEditsFile_.empty()) return false;
    const int entry = rowMap_[size_t(row)];
    const int input = trips_.InputOfEntry(entry);
    const int t = TripOfRow(row);
    if (input < 0 || trips_.trips()[size_t(t)].members.front() == input) return false;
    // The grouping isn't changed in place: the edit is stored under the recording's key, and
    // BuildTrips reads it back from the edits file.
    if (!TripEditStore(tripEditsFile_).Split(trips_.inputs()[size_t(input)].key)) return false;
    // Playing ends before the rebuild, because playingTrip_ and tripParts_ refer to trips and
    // inputs by their old numbers.
    if (playingTrip_ >= 0) SetControlMode(ControlMode::kListed);
    BuildTrips();
    // Both halves show their recordings.
    const int first = trips_.TripOfEntry(entry);
    if (first >= 0) tripFolded_[size_t(first)] = 0;
    if (first > 0) tripFolded_[size_t(first - 1)] = 0;
    RefillList();
    return true;
}

// Joins a trip with the next one of its own sort, driving or parked. If trip 3 is a drive, 4 is
// parked and 5 is a drive, merging 3 skips 4 and joins 5 to it.
bool PlaybackController::MergeTripWithNext(int row) {
    const int t = TripOfRow(row);
    if (t < 0 || tripEditsFile_.empty()) return false;
    const std::vector<Trip>& trips = trips_.trips();
    int next = t + 1;
    while (next < int(trips.size()) && trips[size_t(next)].parked != trips[size_t(t)].parked)
        ++next;
    if (next >= int(trips.size())) return false;
    const TripInput& first = trips_.inputs()[size_t(trips[size_t(next)].members.front())];
    // The join is stored under the key of the later trip's first recording, as the split is, so a
    // store that fails leaves the trips as they were.
    if (!TripEditStore(tripEditsFile_).JoinWithPrevious(first.key)) return false;
    if (playingTrip_ >= 0) SetControlMode(ControlMode::kListed);
    // Read before BuildTrips, since `trips` refers to the list that call replaces. The entry then
    // finds the merged trip under its new number.
    const int entry = trips_.inputs()[size_t(trips[size_t(t)].members.front())].entry;
    BuildTrips();
    const int merged = trips_.TripOfEntry(entry);
    if (merged >= 0) tripFolded_[size_t(merged)] = 0;
    RefillList();
    return true;
}

// ---- Playing a trip

void PlaybackController::OpenTrip(int trip, int fromEntry, int row) {
    // A recording of the trip that was cut short plays from a recovered copy, made now if the
    // user wants: its length then places it in the trip.
    if (fromEntry >= 0 && !reopening_) {
        const int member = trips_.InputOfEntry(fromEntry);
        const std::string path = RecordingPath(root_, catalogue_[size_t(fromEntry)]);
        if (member >= 0 && trips_.inputs()[size_t(member)].durationSec <= 0 &&
            DetectCut(path) != CutKind::NotCut) {
            // TakeRecoveredCopies takes no arguments, so the recording in question is made the
            // current one for the call. Both fields go back to -1 afterwards, before the trip is
            // opened.
            currentEntry_ = fromEntry;
            currentRow_ = row;
            if (TakeRecoveredCopies()) {
                const auto it = copies_.find(path);
                const std::string copy = it == copies_.end() ? path : it->second;
                if (const auto length = RecordingLengthSec(copy)) {
                    trips_.SetCopy(member, copy, *length);
                    trips_.Regroup(tripEditsFile_.empty() ? TripEdits{}
                                                          : TripEditStore(tripEditsFile_).Load());
                    // The new length can move the recording to a trip with another number, so the
                    // number passed in is replaced. Trips added by the regrouping start folded and
                    // without facts.
                    trip = trips_.TripOfEntry(fromEntry);
                    tripFolded_.resize(trips_.trips().size(), 1);
                    tripFacts_.resize(trips_.trips().size());
                }
            }
            currentEntry_ = -1;
            currentRow_ = -1;
        }
    }
    // Planned only now, because a recovered copy's length may have changed which parts the trip
    // has.
    const std::vector<TripPart> parts = trips_.Plan(trip);
    SetControlMode(ControlMode::kListed);
    view_.EnableListWindow(false);
    view_.SetWaitCursor(true);
    std::vector<SequencePart> sequence;
    for (const TripPart& p : parts) {
        const RecordingEntry& e = catalogue_[size_t(trips_.inputs()[size_t(p.member)].entry)];
        // The plan counts in seconds and the engine's sequence in whole milliseconds: 12.3456 s
        // becomes 12346.
        sequence.push_back(
            {PlayPaths(e), std::llround(p.fileFrom * 1000), std::llround(p.fileTo * 1000)});
    }
    // A trip with no parts counts as a failed opening, and the engines are not asked.
    const bool opened = !sequence.empty() && OpenEngines([&](IPlaybackEngine& engine) {
        return engine.OpenSequence(sequence);
    });
    if (!opened) {
        CloseEngines();
        view_.SetWaitCursor(false);
        currentRow_ = row;
        // OpenFailed takes no arguments, so a recording is made current for it: the one asked for,
        // else the trip's first part, else the one on the row. It is cleared again straight after.
        currentEntry_ = fromEntry >= 0   ? fromEntry
                        : !parts.empty() ? trips_.inputs()[size_t(parts[0].member)].entry
                        : rowMap_.empty() || row < 0 ? -1
                                                     : rowMap_[size_t(row)];
        OpenFailed();
        currentEntry_ = -1;
        view_.EnableListWindow(true);
        return;
    }
    // Set only once the engines are open. From here the other methods take a value of 0 or more to
    // mean that a trip is playing.
    playingTrip_ = trip;
    tripParts_ = parts;
    // The whole trip's track and incidents, bookmarks as stored on the card.
    TripSummary summary = trips_.Summarise(trip, [this](int entry) {
        const RecordingEntry& e = catalogue_[size_t(entry)];
        return ReadStoredAnnotations(root_, e.folder, AnnotationKeyOf(e)).bookmarks;
    });
    tripTrack_ = std::move(summary.track);
    int seconds = std::max(durationSec_, 0);
    tripTrack_.timelineX = ComputeTimeline(&seconds);
    // One slot for each second, both ends included: a 60-second trip has 61. Resizing pads a short
    // track with zeros or empty positions and cuts a long one.
    const std::size_t n = std::size_t(std::max(durationSec_, 0)) + 1;
    tripTrack_.speeds.resize(n, 0);
    tripTrack_.positions.resize(n);
    tripTrack_.gLevels.resize(n, 0);
    incidents_ = std::move(summary.incidents);
    clockOffset_ = summary.clockOffset;
    if (trip < int(tripFacts_.size())) {
        tripFacts_[size_t(trip)].metres = summary.metres;
        if (summary.clockOffset) tripFacts_[size_t(trip)].clockOffset = summary.clockOffset;
    }
    // The playing trip is unfolded before the list is refilled below, so that its recordings get
    // rows.
    if (trip < int(tripFolded_.size())) tripFolded_[size_t(trip)] = 0;
    store_.SetReadOnly(cardReadOnly());

    int startSec = 0;
    if (fromEntry >= 0) {
        // Where the trip first plays that recording, else where its start falls in the trip.
        const int member = trips_.InputOfEntry(fromEntry);
        std::optional<double> t;
        for (const TripPart& p : parts) {
            // A recording can fill more than one part; the test on t keeps the first.
            if (!t && p.member == member) t = p.tripFrom;
        }
        // Reached when no part plays the recording, so its start is placed among the parts
        // instead.
        if (!t) t = TripTimeOfMember(parts, trips_.inputs(), member, 0);
        if (t) {
            startSec = WholeSecond(*t);
            SeekTripTime(*t);
        }
    }
    // No part is loaded yet. If LoadTripPart turns down the engine's part number, this stays -1
    // and CheckTripPart can still load a part later.
    tripPart_ = -1;
    currentSec_ = startSec;
    LoadTripPart(std::max(0, mainEngine_.CurrentPart()));
    // Comes after LoadTripPart, which sets the currentEntry_ that the list is built with.
    RefillList();
    if (currentRow_ >= 0) view_.SelectListRow(currentRow_);
    SetPositionLabel(startSec);
    seekThumbX_ = ThumbX(startSec);
    view_.StartTimer(kTimerSliders);
    ShowIncidents();
    ApplyEnabledStates();
    ShowTripSummary();
    view_.SetWaitCursor(false);
    Play();
    view_.EnableListWindow(true);
}

// Switches everything that belongs to a single recording: telemetry, memo and bookmarks, file
// name, list mark and second camera. The trip's own track and incidents stay as OpenTrip set them.
// A part number out of range changes nothing.
void PlaybackController::LoadTripPart(int part) {
    if (part < 0 || part >= int(tripParts_.size())) return;
    tripPart_ = part;
    const TripInput& in = trips_.inputs()[size_t(tripParts_[size_t(part)].member)];
    const int entry = in.entry;
    const RecordingEntry& e = catalogue_[size_t(entry)];
    const int seconds = int(std::max(0.0, in.durationSec));
    StreamParser parser;
    parser.SetOption(1);
    NoRecords none;
    telemetry_ = parser.Load(in.path) ? LoadRecordingTelemetry(parser, in.path, seconds)
                                      : LoadRecordingTelemetry(none, in.path, seconds);
    store_.LoadAnnotations(
        root_, e.folder, AnnotationKeyOf(e), seconds,
        singleFile_ || foreignCard_ ? InfoWrites::kOnFirstStore : InfoWrites::kAtLoad);
    view_.SetLabel(Label::kMemo, store_.memo());
    view_.SetEnabled(kIdMemo, true);
    view_.SetLabel(Label::kFileName, RecordingFileName(e));
    // The playing mark moves to the recording's row, or stays on its folded trip's row.
    currentEntry_ = entry;
    int row = -1;
    // Heading rows are passed over here; the trip's heading is used only when the recording has no
    // row of its own.
    for (std::size_t r = 0; r < rowMap_.size(); ++r) {
        if (rowMap_[r] == entry && (r >= rowTrip_.size() || rowTrip_[r] < 0)) row = int(r);
    }
    if (row < 0) {
        for (std::size_t r = 0; r < rowTrip_.size(); ++r) {
            if (rowTrip_[r] == playingTrip_) row = int(r);
        }
    }
    // Mark and selection move only when the row changes, so parts played under one folded heading
    // leave the user's selection alone.
    if (row != currentRow_) {
        view_.SetRowData(currentRow_, 0);
        if (row >= 0) view_.SetRowData(row, 1);
        currentRow_ = row;
        // The selection follows, as it does when the list moves on to its next row.
        if (row >= 0) view_.SelectListRow(row);
    }
    // The graph is only ever switched on here, so it doesn't vanish when a trip reaches a
    // recording without telemetry.
    if (telemetry_.hasArrays() || !telemetry_.positions.empty() || bookmarkFlags()) {
        view_.ShowGraph(true);
    }
    // Files of a trip may have one camera or two: the second camera's window follows.
    if (mainEngine_.GetVideoCount() > 1) {
        view_.SetCameraTitle(2, mirrorCam2_ == 1);
        mainEngine_.SetBrightness(2, brightness_);
        mainEngine_.SetMirror(2, mirrorCam2_);
        if (!view_.FullScreenShown()) view_.StartTimer(kTimerSecondCamera);
    } else {
        view_.StopTimer(kTimerSecondCamera);
        view_.ShowSecondCamera(false);
    }
    ApplyEnabledStates();
}

// Compares the part the engine is playing with the one loaded, and loads the new one when they
// differ. Outside a trip it does nothing.
void PlaybackController::CheckTripPart() {
    if (playingTrip_ < 0) return;
    const int part = mainEngine_.CurrentPart();
    if (part != tripPart_) LoadTripPart(part);
}

// Moves by one file within the trip where it can, else to the neighbouring trip in the list. When
// there is none, it closes playback and goes back to the plain list.
void PlaybackController::NextTripFile(bool previous) {
    // The engine counts in units of 100 ns, so 25,000,000 is 2.5 s.
    const double at = double(mainEngine_.GetPosition()) / 1e7;
    const int part = std::max(0, PartAt(tripParts_, at));
    const bool atEnd = durationSec_ >= 0 && at >= durationSec_;
    std::optional<double> target;
    if (!previous && !atEnd && part + 1 < int(tripParts_.size())) {
        target = tripParts_[size_t(part) + 1].tripFrom;
    } else if (previous && !tripParts_.empty()) {
        // As players do: back to the start of this file, or from its start to the one before.
        const double from = tripParts_[size_t(part)].tripFrom;
        // For a part starting at 120 s, a press at 125 s goes back to 120 s and one at 121 s goes
        // to the part before. In the first 2 s of the first part no target is set, so the trip
        // before is looked for below.
        if (at - from > 2.0 || part == 0) {
            target = part == 0 && at - from <= 2.0 ? std::optional<double>() : from;
        } else {
            target = tripParts_[size_t(part) - 1].tripFrom;
        }
    }
    if (target) {
        ShowTripMoment(*target, WholeSecond(*target));
        return;
    }
    // On to the trip after (or before) this one in the list, as the list moves to its next row.
    int trip = playingTrip_;
    // Trips are numbered from oldest to newest. In a list with the newest first, the next row down
    // is therefore a lower number, and the step turns round.
    const int step = (previous ? -1 : 1) * (oldestFirst_ ? 1 : -1);
    int next = -1;
    // Trips without a row in the present list are stepped over.
    for (int t = trip + step; t >= 0 && t < int(trips_.trips().size()); t += step) {
        for (std::size_t r = 0; r < rowTrip_.size(); ++r) {
            if (rowTrip_[r] == t) {
                next = t;
                break;
            }
        }
        if (next >= 0) break;
    }
    if (next >= 0 && tripsShown()) {
        int row = -1;
        for (std::size_t r = 0; r < rowTrip_.size(); ++r) {
            if (rowTrip_[r] == next) row = int(r);
        }
        // Without an entry to start from, the trip plays from its beginning, also when stepping
        // backwards.
        OpenTrip(next, -1, row);
        return;
    }
    CloseEngines();
    SetControlMode(ControlMode::kListed);
    view_.SelectListRow(-1);
    if (!rowMap_.empty()) view_.SetRowData(currentRow_, 0);
    currentRow_ = -1;
}

// Opens a recording by catalogue entry, inside its trip when trips are listed. True means that it
// was found in the list and opening was tried, not that it plays.
bool PlaybackController::OpenEntry(int entry) {
    if (entry < 0 || entry >= int(catalogue_.size())) return false;
    const int trip = tripsShown() && !singleFile_ ? trips_.TripOfEntry(entry) : -1;
    int row = -1;
    for (std::size_t r = 0; r < rowMap_.size(); ++r) {
        if (rowMap_[r] == entry && !IsTripRow(int(r))) row = int(r);
    }
    if (trip >= 0) {
        bool listed = false;
        for (int t : rowTrip_) listed = listed || t == trip;
        // The recording itself may lack a row, because its trip is folded, but the trip's heading
        // has to be in the list.
        if (!listed) return false;
        OpenTrip(trip, entry, row);
        if (currentRow_ >= 0) view_.SelectListRow(currentRow_);
        return true;
    }
    if (row < 0) return false;
    SelectRow(row);
    OpenRow(row);
    return true;
}

// Turns a second of the loaded recording into a second of what is playing. Outside a trip the two
// are the same, and a second that has no place in the trip comes back unchanged.
int PlaybackController::PlayingSecondOfRecording(int second) const {
    if (playingTrip_ < 0 || tripPart_ < 0 || tripPart_ >= int(tripParts_.size())) return second;
    const int member = tripParts_[size_t(tripPart_)].member;
    const auto t = TripTimeOfMember(tripParts_, trips_.inputs(), member, second);
    return t ? WholeSecond(*t) : second;
}

int PlaybackController::PlayedEntry() const {
    return currentEntry_;
}

int PlaybackController::recordingSecond() const {
    // Read from the engine: the position label's second lags up to a second behind it.
    const double at = HasRecording() ? double(mainEngine_.GetPosition()) / 1e7 : currentSec_;
    if (playingTrip_ < 0 || tripParts_.empty()) return int(at);
    // For a part that starts at 120 s in the trip and 3 s into its file, a position of 130.4 s is
    // 13.4 s into the recording. Before the first part, that part is used.
    const TripPart& p = tripParts_[size_t(std::max(0, PartAt(tripParts_, at)))];
    return std::max(0, WholeSecond(p.fileFrom + (at - p.tripFrom)));
}

// In a trip this is the full length of the loaded recording, not just the stretch the trip plays,
// with 0 for an unknown length.
int PlaybackController::recordingDurationSec() const {
    if (playingTrip_ < 0 || tripPart_ < 0 || tripPart_ >= int(tripParts_.size()))
        return durationSec_;
    return int(
        std::max(0.0, trips_.inputs()[size_t(tripParts_[size_t(tripPart_)].member)].durationSec));
}

// ---- Incidents

void PlaybackController::FindIncidents() {
    const std::vector<std::uint8_t>* flags = bookmarkFlags();
    // Lists the seconds whose flag is exactly 1, or nothing when there are no flags.
    auto bookmarks = [flags] {
        std::vector<int> out;
        if (flags) {
            for (std::size_t s = 0; s < flags->size(); ++s) {
                if ((*flags)[s] == 1) out.push_back(int(s));
            }
        }
        return out;
    };
    if (playingTrip_ >= 0) {
        // The bookmarks of the recording under the playhead as they are now; the rest stays.
        if (tripPart_ < 0 || tripPart_ >= int(tripParts_.size())) return;
        const int member = tripParts_[size_t(tripPart_)].member;
        // The old bookmarks go first, so that calling this again doesn't double them and a removed
        // bookmark disappears.
        std::erase_if(incidents_, [member](const Incident& i) {
            return i.kind == IncidentKind::Bookmark && i.member == member;
        });
        for (int s : bookmarks()) {
            // A bookmark at a second with no place in the trip is left out.
            if (auto t = TripTimeOfMember(tripParts_, trips_.inputs(), member, s))
                incidents_.push_back({*t, IncidentKind::Bookmark, member});
        }
        // NextIncident stops at the first match and ShowIncidents joins neighbours, so both need
        // the incidents in order of time.
        std::stable_sort(
            incidents_.begin(), incidents_.end(),
            [](const Incident& a, const Incident& b) { return a.tripSec < b.tripSec; });
    } else {
        // A recording played by itself is searched afresh. Its incidents carry member -1, as they
        // belong to no trip.
        incidents_.clear();
        for (int s : ShockSeconds(telemetry_, tripSettings_.shockLevel))
            incidents_.push_back({double(s), IncidentKind::Shock, -1});
        for (int s : HardBrakingSeconds(telemetry_))
            incidents_.push_back({double(s), IncidentKind::HardBraking, -1});
        for (int s : bookmarks()) incidents_.push_back({double(s), IncidentKind::Bookmark, -1});
        std::stable_sort(
            incidents_.begin(), incidents_.end(),
            [](const Incident& a, const Incident& b) { return a.tripSec < b.tripSec; });
    }
    ShowIncidents();
}

void PlaybackController::ShowIncidents() {
    std::vector<TimelineMark> marks;
    for (const Incident& i : incidents_) {
        const int s = WholeSecond(i.tripSec);
        const int x = ThumbX(std::clamp(s, 0, std::max(durationSec_, 0)));
        std::string tip = Text(IncidentTextRow(i.kind));
        tip += ' ';
        tip += ClockText(s);
        // Incidents that land on the same pixel share one mark, with their tips on separate lines
        // and the kind of the first. Comparing with the last mark is enough because the incidents
        // are sorted.
        if (!marks.empty() && marks.back().x == x) {
            marks.back().tip += '\n';
            marks.back().tip += tip;
            continue;
        }
        marks.push_back({x, int(i.kind), tip});
    }
    AddClipMarks(&marks);
    view_.SetTimelineMarks(marks);
}

void PlaybackController::NextIncident(bool previous) {
    if (!HasRecording() || incidents_.empty()) return;
    const double at = double(mainEngine_.GetPosition()) / 1e7;
    std::optional<double> target;
    if (previous) {
        // With incidents at 50 s and 80 s, a press at 81 s goes to 50 s, as 80 is not below 79.5.
        // A press at 82 s goes to 80 s.
        for (auto it = incidents_.rbegin(); it != incidents_.rend(); ++it) {
            // A second back, so that a press while an incident plays reaches the one before.
            if (it->tripSec < at - 1.5) {
                target = it->tripSec;
                break;
            }
        }
    } else {
        for (const Incident& i : incidents_) {
            // The half second keeps a repeated press from finding the incident just jumped to, and
            // lets it reach the next one.
            if (i.tripSec > at + 0.5) {
                target = i.tripSec;
                break;
            }
        }
    }
    if (!target) return;
    // To the incident's own moment: an event file starts a fraction of a second into a second.
    ShowTripMoment(*target, std::clamp(WholeSecond(*target), 0, std::max(durationSec_, 0)));
}

// Takes the moment twice: exact for the engines, and as a whole second for the slider, label and
// map. The seek comes first because CheckTripPart, at the end, asks the engine which part it is
// in.
void PlaybackController::ShowTripMoment(double seconds, int second) {
    SeekTripTime(seconds);
    currentSec_ = second;
    seekThumbX_ = ThumbX(second);
    view_.StartTimer(kTimerSliders);
    SetPositionLabel(second);
    MapMove(second);
    CheckTripPart();
}

// Seeks to a trip time in the engine's 100 ns units: 12.5 s becomes 125,020,000. Negative times
// count as 0.
void PlaybackController::SeekTripTime(double seconds) {
    // The engine's parts end at whole milliseconds: 2 ms on, a part's start is inside it.
    const std::int64_t at = std::llround((std::max(0.0, seconds) + 0.002) * 1e7);
    mainEngine_.SeekTo(at);
    // The full-screen engine, when there is one and its state isn't -1, is moved to the same
    // position so that both show the same moment.
    if (fullEngine_ && fullEngine_->GetState() != -1) fullEngine_->SeekTo(at);
}

}  // namespace nv

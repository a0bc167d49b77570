// nuvoviewer-cli trips ROOT: a card's trips, one line each; telemetry --trip: a trip's track.

#include <cmath>
#include <cstdio>
#include <string>

#include "base/app_paths.h"
#include "base/cli_registry.h"
#include "base/settings.h"
#include "recordings/recording_name.h"
#include "telemetry/track_export.h"
#include "trips/trip_index.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv::cli {

namespace {

TripOptions OptionsFromSettings() {
    const TripSettings s = ReadTripSettings(AppPaths::FromEnvironment().settingsFile);
    TripOptions o;
    o.gapSeconds = s.gapSeconds;
    o.shockLevel = s.shockLevel;
    return o;
}

std::string EditsFile() {
    return AppPaths::FromEnvironment().dataFolder + "trip-edits.tsv";
}

std::string LengthCacheFile() {
    return AppPaths::FromEnvironment().cacheFolder + "lengths.tsv";
}

int TripsCommand(const Args& args) {
    std::string root;
    bool parked = false;
    for (const std::string& a : args) {
        if (a == "--parked") {
            parked = true;
        } else if (root.empty() && !a.empty() && a.rfind("--", 0) != 0) {
            root = a;
        } else {
            return usageError("trips");
        }
    }
    if (root.empty()) return usageError("trips");
    av_log_set_level(AV_LOG_QUIET);
    const std::optional<CardTrips> card =
        ReadCardTrips(root, OptionsFromSettings(), EditsFile(), LengthCacheFile());
    if (!card) return fail("cannot read the folder " + root);
    const TripIndex& index = card->index;
    std::string line;
    for (int t = 0; t < int(index.trips().size()); ++t) {
        const Trip& trip = index.trips()[size_t(t)];
        if (trip.parked && !parked) continue;
        const TripSummary summary = index.Summarise(t);
        int incidents = 0;
        for (const Incident& i : summary.incidents) incidents += i.kind != IncidentKind::Bookmark;
        const RecordingEntry& first =
            card->catalogue[size_t(index.inputs()[size_t(trip.members.front())].entry)];
        // The last to start, as the list shows it.
        const RecordingEntry& last =
            card->catalogue[size_t(index.inputs()[size_t(trip.members.back())].entry)];
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\t%lld\t%zu\t%lld\t%d\t",
                      std::llround(trip.end - double(trip.start)), trip.members.size(),
                      std::llround(summary.metres), incidents);
        line = CameraTimeText(double(trip.start));
        line += '\t';
        line += CameraTimeText(trip.end);
        line += numbers;
        line += EscapeName(first.baseName);
        line += '\t';
        line += EscapeName(last.baseName);
        if (trip.parked) line += "\tparked";
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return kExitOk;
}

}  // namespace

std::optional<CardTrips> ReadUserCardTrips(const std::string& root) {
    return ReadCardTrips(root, OptionsFromSettings(), EditsFile(), LengthCacheFile());
}

// Called by the telemetry command for "--trip ROOT FIRST".
int TripTelemetry(const std::string& root, const std::string& first, TrackFormat format) {
    av_log_set_level(AV_LOG_QUIET);
    const std::optional<CardTrips> card = ReadUserCardTrips(root);
    if (!card) return fail("cannot read the folder " + root);
    const int trip = FindTripOf(*card, first);
    if (trip < 0) return fail("no trip holds the recording " + first);
    const TripSummary summary = card->index.Summarise(trip);
    const std::string text = FormatTelemetry(summary.track, format, first, summary.partStarts);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

}  // namespace nv::cli

NV_CLI_COMMAND("trips", "ROOT [--parked]",
               "the card's trips, oldest first: START END SECONDS RECORDINGS METRES INCIDENTS "
               "FIRST LAST (camera clock); --parked adds the parked trips",
               15, nv::cli::TripsCommand);

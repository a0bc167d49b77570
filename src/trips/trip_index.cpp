#include "trips/trip_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "media/metadata_reader.h"
#include "media/stream_parser.h"
#include "recordings/foreign_names.h"
#include "recordings/recording_name.h"
#include "telemetry/foreign_telemetry.h"

namespace nv {

namespace {

class NoRecords : public IMetadataReader {
  public:
    int ReadRecord(std::uint8_t*, std::int32_t*, std::int32_t*) override { return kRecordReadEnd; }
};

// Appends src's per-second arrays from..to to dst, the distance summed.
void AppendTrack(Telemetry* dst, const Telemetry& src, int from, int to) {
    for (int s = from; s < to; ++s) {
        const bool in = s >= 0 && s < int(src.speeds.size());
        dst->speeds.push_back(in ? src.speeds[size_t(s)] : 0);
        dst->positions.push_back(in && s < int(src.positions.size()) ? src.positions[size_t(s)]
                                                                     : GpsPosition{});
        dst->gLevels.push_back(in && s < int(src.gLevels.size()) ? src.gLevels[size_t(s)] : 0);
        dst->gSensorSamples.push_back(in && s < int(src.gSensorSamples.size())
                                          ? src.gSensorSamples[size_t(s)]
                                          : GSensorSample{});
        dst->fixTimes.push_back(in && s < int(src.fixTimes.size()) ? src.fixTimes[size_t(s)]
                                                                   : FixTime{});
    }
}

}  // namespace

std::optional<double> RecordingLengthSec(const std::string& path) {
    if (const auto header = ReadMovieHeader(path); header && header->durationSec > 0)
        return header->durationSec;
    StreamParser parser;
    parser.SetOption(1);
    if (!parser.Load(path) || parser.DurationMs() <= 0) return std::nullopt;
    return double(parser.DurationMs()) / 1000.0;
}

bool IsParkedRecording(const RecordingEntry& entry) {
    if (entry.kind == kKindParking) return true;
    if (!entry.family().empty()) return false;
    const std::string name = RecordingFileName(entry);
    return IsRecordingName(name) && name.size() > 16 && name[16] == 'P';
}

LengthCache::LengthCache(std::string file) : file_(std::move(file)) {
    if (file_.empty()) return;
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        // PATH<TAB>SIZE<TAB>MTIME_NS<TAB>SECONDS; the path is the only field that may hold tabs.
        const std::size_t c = line.rfind('\t');
        if (c == std::string::npos || c == 0) continue;
        const std::size_t b = line.rfind('\t', c - 1);
        if (b == std::string::npos || b == 0) continue;
        const std::size_t a = line.rfind('\t', b - 1);
        if (a == std::string::npos) continue;
        Stamp s;
        s.size = std::strtoll(line.c_str() + a + 1, nullptr, 10);
        s.mtimeNs = std::strtoll(line.c_str() + b + 1, nullptr, 10);
        s.seconds = std::strtod(line.c_str() + c + 1, nullptr);
        if (!(s.seconds > 0) || s.seconds > 1e7) continue;
        entries_[line.substr(0, a)] = s;
    }
}

std::optional<double> LengthCache::Find(const std::string& path, std::int64_t size,
                                        std::int64_t mtimeNs) const {
    const auto it = entries_.find(path);
    if (it == entries_.end() || it->second.size != size || it->second.mtimeNs != mtimeNs)
        return std::nullopt;
    return it->second.seconds;
}

void LengthCache::Put(const std::string& path, std::int64_t size, std::int64_t mtimeNs,
                      double seconds) {
    if (path.find('\n') != std::string::npos || !(seconds > 0)) return;
    entries_[path] = {size, mtimeNs, seconds};
    changed_ = true;
}

bool LengthCache::Save() {
    if (file_.empty() || !changed_) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(file_).parent_path(), ec);
    const std::string temp = file_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        char numbers[80];
        for (const auto& [path, s] : entries_) {
            std::snprintf(numbers, sizeof numbers, "\t%lld\t%lld\t%.3f\n",
                          static_cast<long long>(s.size), static_cast<long long>(s.mtimeNs),
                          s.seconds);
            out << path << numbers;
        }
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file_, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    changed_ = false;
    return true;
}

void TripIndex::Build(const std::string& root, const std::vector<RecordingEntry>& catalogue,
                      const TripOptions& options, const TripEdits& edits,
                      const LengthProbe& lengthOf, LengthCache* cache) {
    root_ = root;
    options_ = options;
    inputs_.clear();
    inputOfEntry_.assign(catalogue.size(), -1);
    for (int i = 0; i < int(catalogue.size()); ++i) {
        const RecordingEntry& e = catalogue[size_t(i)];
        const std::optional<std::int64_t> start = CameraSeconds(e.recId);
        if (!start) continue;  // no start: it cannot be placed in time
        const std::string path = RecordingPath(root, e);
        TripInput in;
        in.entry = i;
        in.start = *start;
        struct stat st {};
        const bool there = ::stat(path.c_str(), &st) == 0;
        const std::int64_t size = there ? std::int64_t(st.st_size) : -1;
        const std::int64_t mtime =
            there ? std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec : 0;
        std::optional<double> length =
            cache && there ? cache->Find(path, size, mtime) : std::nullopt;
        if (!length) {
            length = lengthOf ? lengthOf(path) : RecordingLengthSec(path);
            if (length && cache && there) cache->Put(path, size, mtime, *length);
        }
        in.durationSec = length.value_or(0.0);
        in.parked = IsParkedRecording(e);
        in.event = !in.parked && e.kind == kKindEvent;
        in.path = path;
        in.key = TripKey(e.folder, RecordingFileName(e), size);
        inputOfEntry_[size_t(i)] = int(inputs_.size());
        inputs_.push_back(std::move(in));
    }
    Regroup(edits);
}

void TripIndex::Regroup(const TripEdits& edits) {
    trips_ = GroupTrips(inputs_, options_.gapSeconds, edits);
    tripOfInput_.assign(inputs_.size(), -1);
    for (int t = 0; t < int(trips_.size()); ++t) {
        for (int m : trips_[size_t(t)].members) tripOfInput_[size_t(m)] = t;
    }
}

int TripIndex::InputOfEntry(int entry) const {
    return entry >= 0 && entry < int(inputOfEntry_.size()) ? inputOfEntry_[size_t(entry)] : -1;
}

int TripIndex::TripOfEntry(int entry) const {
    const int in = InputOfEntry(entry);
    return in < 0 ? -1 : tripOfInput_[size_t(in)];
}

std::vector<TripPart> TripIndex::Plan(int trip) const {
    if (trip < 0 || trip >= int(trips_.size())) return {};
    return PlanTrip(trips_[size_t(trip)], inputs_);
}

TripSummary TripIndex::Summarise(int trip, const BookmarksOf& bookmarks) const {
    TripSummary out;
    if (trip < 0 || trip >= int(trips_.size())) return out;
    const Trip& t = trips_[size_t(trip)];
    const std::vector<TripPart> parts = PlanTrip(t, inputs_);
    std::vector<MemberMoments> moments(inputs_.size());
    std::vector<double> offsets;
    std::vector<Telemetry> loaded(inputs_.size());
    std::vector<bool> have(inputs_.size(), false);
    for (const TripPart& p : parts) have[size_t(p.member)] = true;
    // Every played member's telemetry once.
    for (std::size_t k = 0; k < have.size(); ++k) {
        if (!have[k]) continue;
        const TripInput& in = inputs_[k];
        const std::string& path = in.path;
        StreamParser parser;
        parser.SetOption(1);
        const int seconds = int(std::max(0.0, in.durationSec));
        if (parser.Load(path)) {
            loaded[k] = LoadRecordingTelemetry(parser, path, seconds);
        } else {
            NoRecords none;
            loaded[k] = LoadRecordingTelemetry(none, path, seconds);
        }
        moments[k].shocks = ShockSeconds(loaded[k], options_.shockLevel);
        moments[k].brakings = HardBrakingSeconds(loaded[k]);
        const std::vector<double> o = ClockOffsetSamples(loaded[k], in.start);
        offsets.insert(offsets.end(), o.begin(), o.end());
    }
    if (bookmarks) {
        for (int m : t.members) moments[size_t(m)].bookmarks = bookmarks(inputs_[size_t(m)].entry);
    }
    out.incidents = TripIncidents(parts, inputs_, t, moments);
    out.clockOffset = MedianOffset(std::move(offsets));
    // Second by second of the trip's timeline, from the file played in the middle of that
    // second: parts meet at fractions of a second, and a file's last, partial second has no
    // records of its own.
    const int seconds = int(std::ceil(PlanLength(parts)));
    int lastPart = -1;
    for (int t = 0; t < seconds; ++t) {
        const double middle = t + 0.5;
        const int k = PartAt(parts, middle);
        const TripPart& p = parts[size_t(k)];
        if (k != lastPart) out.partStarts.push_back(t);
        lastPart = k;
        const int s = int(std::floor(p.fileFrom + (middle - p.tripFrom)));
        AppendTrack(&out.track, loaded[size_t(p.member)], s, s + 1);
    }
    out.track.durationSec = int(out.track.speeds.size());
    // Distance over the whole track, jumps across parts included only where both ends are fixes.
    FinishTrip(&out.track);
    out.metres = out.track.distanceMeters;
    // The track ends with one more second, as per-recording telemetry does.
    AppendTrack(&out.track, Telemetry{}, 0, 1);
    out.track.timelineX = ComputeTimeline(&out.track.durationSec);
    return out;
}

std::optional<CardTrips> ReadCardTrips(const std::string& root, const TripOptions& options,
                                       const std::string& editsFile,
                                       const std::string& lengthCacheFile) {
    ScanOptions scanOptions;
    scanOptions.readOnly = true;
    const std::string r = RecordingsRoot(root);
    CatalogueScan scan = ScanCatalogue(r, scanOptions);
    if (!scan.rootListed) return std::nullopt;
    CardTrips card;
    card.catalogue = std::move(scan.entries);
    const TripEdits edits = editsFile.empty() ? TripEdits{} : TripEditStore(editsFile).Load();
    LengthCache cache(lengthCacheFile);
    card.index.Build(r, card.catalogue, options, edits, {}, &cache);
    cache.Save();
    return card;
}

int FindTripOf(const CardTrips& card, const std::string& name) {
    for (int i = 0; i < int(card.catalogue.size()); ++i) {
        const RecordingEntry& e = card.catalogue[size_t(i)];
        if (e.baseName == name || RecordingFileName(e) == name) {
            const int t = card.index.TripOfEntry(i);
            if (t >= 0) return t;
        }
    }
    return -1;
}

std::string CameraTimeText(double cameraSec) {
    const auto whole = static_cast<std::int64_t>(std::floor(cameraSec));
    const auto v = static_cast<std::int64_t>(RecIdOfCameraSeconds(whole));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d",
                  int(2000 + v / 10000000000 % 100), int(v / 100000000 % 100),
                  int(v / 1000000 % 100), int(v / 10000 % 100), int(v / 100 % 100), int(v % 100));
    return text;
}

}  // namespace nv

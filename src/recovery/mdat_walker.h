#pragma once
// Walks the media data of a recording whose index is lost and finds its samples: pictures by
// their NAL units, AAC frames by decoding them, PCM by the reference's chunk sizes, the
// recorder's records by their shape, text samples by their length; "free" boxes other cameras
// put between the samples are stepped over and kept. Which track a sample belongs to comes from
// its content and, between tracks of one codec, from their timing and the reference's chunk
// pattern.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recovery/byte_window.h"
#include "recovery/iso_index.h"
#include "recovery/video_nal.h"

namespace nv::recovery {

enum class TrackKind { Video, Aac, Pcm, Records, Text, Unknown };

// The recorder's records as the reference shows them: "M" records of a fixed size, some of whose
// bytes never change, and "G" records of NMEA text.
struct RecordShape {
    std::uint32_t mSize = 7;
    std::string mFixed;  // per byte of an "M" record: 1 where every reference record agrees
    std::string mBytes;  // those bytes
    std::string gPrefix = "G$";
    std::string gSuffix;  // what follows the checksum
    // Times in the track's time scale: "M" records every mPeriod from mPhase; "G" records on
    // their own grid.
    std::int64_t mPeriod = 100, mPhase = 0;
    std::int64_t gPeriod = 1000, gPhase = 0;
    std::int64_t lastDuration = 100;
};

struct TrackModel {
    TrackKind kind = TrackKind::Unknown;
    VideoSetup video;
    std::string aacConfig;  // AudioSpecificConfig
    int sampleRate = 0;
    int channels = 0;
    std::uint32_t pcmBlock = 0;  // bytes per PCM sample frame
    std::uint32_t timescale = 0;
    std::uint32_t duration = 0;           // most frequent sample duration
    int typicalRun = 1;                   // samples in a run of this track in the reference
    int order = 0;                        // place of its first chunk in the reference's media data
    std::vector<std::uint64_t> runBytes;  // sound: the reference's run sizes, most frequent first
    std::uint64_t maxRunBytes = 1 << 16;
    RecordShape records;
    int textFirstByte = -1;  // text samples: the first byte of every reference sample, or -1
    // Text: the reference's sample durations one by one (empty samples fill the gaps between
    // texts), continued by repeating their last cycle of cycle samples.
    std::vector<std::uint32_t> durations;
    int cycle = 1;
    std::uint32_t DurationOf(std::uint64_t sample) const;
};

// A run of samples of one track that lie one after the other. Kept small: a long recording
// has hundreds of thousands.
struct FoundChunk {
    std::uint64_t offset = 0;
    std::uint32_t count = 0;
};

struct FoundTrack {
    std::vector<FoundChunk> chunks;
    std::uint64_t chunkEnd = 0;  // where the last chunk's bytes end
    std::vector<std::uint32_t> sizes;  // per sample; empty for PCM (constant pcmBlock)
    std::uint64_t samples = 0;
    std::vector<std::uint32_t> keys;  // 0-based sample numbers of key pictures
    std::vector<std::int64_t> times;  // records and text: each sample's time
    int prevRefFrameNum = -1;
    bool seen = false;
};

struct WalkResult {
    std::vector<FoundTrack> tracks;
    std::uint64_t end = 0;  // after the last whole sample (or box) found
    std::uint64_t stoppedAt = 0;
    std::string stopReason;
    bool reachedCut = false;  // the walk went on up to the end of the data
    bool cancelled = false;
    int pictures = 0;
    int continuityBreaks = 0;  // pictures that follow no camera's frame numbering
    int records = 0;
};

// Models of the reference's tracks, read from its index and sample data (records and text
// samples are read from the reference file fd). Tracks the walker cannot find get Unknown.
std::vector<TrackModel> BuildTrackModels(const IsoIndex& reference, int fd, std::string* error);

class MdatWalker {
  public:
    explicit MdatWalker(std::vector<TrackModel> tracks);
    ~MdatWalker();
    MdatWalker(const MdatWalker&) = delete;
    MdatWalker& operator=(const MdatWalker&) = delete;

    // Walks [begin, window.End()); with a limit, stops once that many bytes are walked.
    WalkResult Walk(ByteWindow& window, std::uint64_t begin, std::uint64_t limit = 0);

    const std::vector<TrackModel>& Tracks() const { return tracks_; }

  private:
    struct Decoder;
    std::vector<TrackModel> tracks_;
    std::unique_ptr<Decoder> aac_;
};

}  // namespace nv::recovery

#pragma once
// The data and subtitle tracks of a container (telemetry other cameras carry beside the
// pictures), listed from the container's index only, and their samples read one by one. Nothing
// of the video is read.

#include <cstdint>
#include <string>
#include <vector>

namespace nv {

struct SideTrackSample {
    std::int64_t pos = 0;
    std::int32_t size = 0;
    std::int64_t timeMs = 0;
    std::int64_t durationMs = 0;  // up to the next sample; 0 for the last one
};

struct SideTrack {
    enum class Kind { Data, Subtitle };
    Kind kind = Kind::Data;
    std::string codecTag;  // four characters, e.g. "gpmd", "tx3g", "text"
    std::string handler;
    std::vector<SideTrackSample> samples;  // time order
};

// Caps against damaged indexes: tracks looked at and samples kept per track.
inline constexpr int kMaxSideTracks = 16;
inline constexpr std::size_t kMaxSideTrackSamples = 200000;
inline constexpr std::int32_t kMaxSideSampleBytes = 1 << 20;

class SideTrackFile {
  public:
    SideTrackFile();
    ~SideTrackFile();
    SideTrackFile(const SideTrackFile&) = delete;
    SideTrackFile& operator=(const SideTrackFile&) = delete;

    // Opens a container and lists its data and subtitle tracks. False when the file is not a
    // regular file or not a readable container.
    bool Open(const std::string& path);
    const std::vector<SideTrack>& Tracks() const { return tracks_; }
    // Bytes of one sample; empty when it lies outside the file or is too large.
    std::string ReadSample(const SideTrackSample& sample);
    std::uint64_t BytesRead() const { return bytesRead_; }

  private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::vector<SideTrack> tracks_;
};

}  // namespace nv

#pragma once
// Pictures of H.264 and HEVC as an ISO file stores them: each sample a run of NAL units, each
// prefixed by its length. Reading one access unit from untrusted data checks every unit against
// the codec set-up of the reference (length size, NAL types, parameter set numbers) and tells
// whether it is a key picture.

#include <cstdint>
#include <string_view>
#include <vector>

#include "recovery/byte_window.h"

namespace nv::recovery {

enum class VideoCodec { H264, Hevc };

struct VideoSetup {
    VideoCodec codec = VideoCodec::H264;
    int lengthSize = 4;        // bytes of each NAL unit's length prefix: 1, 2 or 4
    std::vector<bool> ppsIds;  // picture parameter sets the set-up holds; empty: any
    int log2MaxFrameNum = 0;   // H.264: bits of frame_num; 0 when the SPS could not be read
    bool separateColourPlane = false;
    std::uint32_t maxSampleBytes = 64u << 20;  // a larger picture is not believed
};

// From an "avcC" / "hvcC" box's payload. False when it cannot be read.
bool ParseAvcConfig(std::string_view payload, VideoSetup* out);
bool ParseHevcConfig(std::string_view payload, VideoSetup* out);

struct AccessUnit {
    std::uint64_t size = 0;
    bool key = false;        // IDR (H.264), IRAP (HEVC)
    int frameNum = -1;       // H.264 frame_num of its first slice, -1 when not read
    bool reference = false;  // H.264 nal_ref_idc != 0
};

enum class UnitResult {
    Ok,
    NotVideo,   // what is at the position is no picture of this set-up
    Truncated,  // a picture whose data runs into the end of the data
};

// Reads the access unit starting at at: its NAL units up to the first one that starts another
// picture or is no NAL unit of this codec. A unit running past the end gives Truncated, as does
// a picture that ends exactly at the end of the data (more slices may have followed).
UnitResult ReadAccessUnit(ByteWindow& window, std::uint64_t at, const VideoSetup& setup,
                          AccessUnit* out);

// A quick look at the first unit only: a length that fits and a header of this codec.
bool LooksLikeUnitStart(const std::uint8_t* p, std::size_t available, const VideoSetup& setup);

}  // namespace nv::recovery

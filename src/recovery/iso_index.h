#pragma once
// The index ("moov") of an ISO base-media file as recovery needs it: each track's boxes as
// written, its codec set-up and its sample tables expanded into chunks. Every size and count is
// checked against its box and against caps that no recording reaches.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nv::recovery {

struct IsoChunk {
    std::uint64_t offset = 0;
    std::uint64_t firstSample = 0;  // 0-based
    std::uint32_t count = 0;
    std::uint64_t bytes = 0;
};

struct IsoEdit {
    std::int64_t duration = 0;   // movie time scale
    std::int64_t mediaTime = 0;  // -1: an empty edit
    std::uint32_t rate = 0x10000;
};

struct IsoTrack {
    std::string trak;  // the whole box, for rewriting
    std::uint32_t trackId = 0;
    std::string handlerType;  // "vide", "soun", "meta", "text", "sbtl", ...
    std::string handlerName;
    std::string entryType;  // the first sample entry's four characters ("avc1", "mp4a", ...)
    std::string entry;      // that sample entry, whole
    std::uint32_t timescale = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stts;  // count, delta
    std::vector<std::pair<std::uint32_t, std::int32_t>> ctts;   // count, offset
    bool hasStss = false;
    std::vector<std::uint32_t> syncSamples;  // 1-based
    std::uint64_t sampleCount = 0;
    std::uint32_t constantSize = 0;    // non-zero: every sample has this size
    std::vector<std::uint32_t> sizes;  // otherwise one per sample
    std::vector<IsoChunk> chunks;
    std::vector<IsoEdit> edits;

    std::uint32_t SampleSize(std::uint64_t i) const {
        return constantSize ? constantSize : (i < sizes.size() ? sizes[i] : 0);
    }
    // The most frequent sample duration, or 0.
    std::uint32_t TypicalDuration() const;
};

struct IsoIndex {
    std::string ftyp;  // the whole box, or empty
    std::string mvhd;  // the whole box
    std::uint32_t movieTimescale = 0;
    std::uint64_t creationTime = 0;  // seconds since 1904
    std::vector<IsoTrack> tracks;
    std::uint64_t dataEnd = 0;  // the end of the last sample's bytes
    std::string comment;        // "udta" / "\xA9cmt", when there is one
};

// Reads the index of the open file fd (size bytes) whose "moov" is at moovOffset.
bool ReadIsoIndex(int fd, std::int64_t size, std::int64_t moovOffset, std::int64_t moovSize,
                  IsoIndex* out, std::string* error);
// The same from a path: opens it as a regular file and finds its "moov".
bool ReadIsoIndexFile(const std::string& path, IsoIndex* out, std::string* error);

// The payload of the first child box of this type inside box (a whole box), searching only its
// direct children from offset skip of its payload. Empty when there is none.
std::string_view ChildPayload(std::string_view box, std::string_view type, std::size_t skip = 0);

}  // namespace nv::recovery

#pragma once
// The recorder's metadata records as the stream parser hands them out: one call per record, in
// time order. The telemetry model reads through this interface, so it can be fed from a
// recording or from memory.

#include <cstdint>

namespace nv {

inline constexpr int kRecordReadOk = 0;
inline constexpr int kRecordReadEnd = 38;       // no record left
inline constexpr int kRecordBufferSize = 1024;  // a record is at most 1023 bytes

class IMetadataReader {
  public:
    virtual ~IMetadataReader() = default;
    // Copies the next record into buffer (kRecordBufferSize bytes), stores its length in *length
    // and its time in milliseconds from the start of the recording in *timeMs, and returns
    // kRecordReadOk; returns kRecordReadEnd when no record is left. The caller sets *length to
    // kRecordBufferSize before each call. Any other result is a failure the caller may retry.
    virtual int ReadRecord(std::uint8_t* buffer, std::int32_t* length, std::int32_t* timeMs) = 0;
};

}  // namespace nv

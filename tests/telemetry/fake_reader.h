#pragma once
// An in-memory metadata reader: hands out the given records, then 38. Results other than 0 can
// be scripted in between to stand for a failing parser.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "media/metadata_reader.h"

namespace nv::test {

struct FakeRecord {
    FakeRecord(std::int32_t time, std::string data, int readResult = kRecordReadOk,
               std::optional<std::int32_t> claimed = std::nullopt)
        : timeMs(time), bytes(std::move(data)), result(readResult), claimedLength(claimed) {}
    std::int32_t timeMs = 0;
    std::string bytes;
    int result = kRecordReadOk;                 // returned instead of the record when not 0
    std::optional<std::int32_t> claimedLength;  // length reported instead of the real one
};

class FakeReader : public IMetadataReader {
  public:
    explicit FakeReader(std::vector<FakeRecord> records, bool endsWith38 = true)
        : records_(std::move(records)), endsWith38_(endsWith38) {}

    int ReadRecord(std::uint8_t* buffer, std::int32_t* length, std::int32_t* timeMs) override {
        ++calls;
        if (next_ >= records_.size()) return endsWith38_ ? kRecordReadEnd : 5;
        const FakeRecord& r = records_[next_++];
        if (r.result != kRecordReadOk) return r.result;
        const std::size_t n = std::min<std::size_t>(r.bytes.size(), kRecordBufferSize - 1);
        std::memcpy(buffer, r.bytes.data(), n);
        *length = r.claimedLength.value_or(static_cast<std::int32_t>(n));
        *timeMs = r.timeMs;
        return kRecordReadOk;
    }

    int calls = 0;

  private:
    std::vector<FakeRecord> records_;
    std::size_t next_ = 0;
    bool endsWith38_;
};

// "M" record with the three axis bytes at 4, 5 and 6.
inline std::string GRecord(unsigned char x, unsigned char y, unsigned char z) {
    return std::string("M\x01\x02\x03", 4) + std::string(1, static_cast<char>(x)) +
           std::string(1, static_cast<char>(y)) + std::string(1, static_cast<char>(z));
}

}  // namespace nv::test

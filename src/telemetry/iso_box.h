#pragma once
// Bounded reading of ISO base-media boxes from a file or from memory. Every length read from the
// input is checked against what is left of its parent and of the file; a box that cannot be
// trusted ends the walk of its level instead of being guessed at.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nv {

// Random access to untrusted bytes, counting what was read.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to count bytes at offset into out (resized to what was read).
    virtual bool ReadAt(std::uint64_t offset, std::size_t count, std::string* out) = 0;
    std::uint64_t BytesRead() const { return bytesRead_; }

  protected:
    std::uint64_t bytesRead_ = 0;
};

class FileByteSource : public ByteSource {
  public:
    explicit FileByteSource(const std::string& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::size_t count, std::string* out) override;

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class MemoryByteSource : public ByteSource {
  public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, std::size_t count, std::string* out) override;

  private:
    std::string_view bytes_;
};

struct Box {
    std::uint32_t type = 0;        // four characters, big-endian
    std::uint64_t offset = 0;      // of the box header
    std::uint64_t size = 0;        // header included
    std::uint32_t headerSize = 8;  // 16 with a 64-bit size
    std::uint64_t payloadOffset() const { return offset + headerSize; }
    std::uint64_t payloadSize() const { return size - headerSize; }
};

constexpr std::uint32_t FourCC(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// At most this many boxes are visited on one level.
inline constexpr int kMaxBoxesPerLevel = 100000;

// Calls visit for each box in [begin, end) in order, until visit returns false. A size of 0 runs
// to end; a size of 1 takes the 64-bit size that follows. A box shorter than its header or
// running past end ends the walk.
void WalkBoxes(ByteSource& source, std::uint64_t begin, std::uint64_t end,
               const std::function<bool(const Box&)>& visit);

// The first box of a type in [begin, end), or false.
bool FindBox(ByteSource& source, std::uint64_t begin, std::uint64_t end, std::uint32_t type,
             Box* found);

inline std::uint32_t ReadBe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}
inline std::uint16_t ReadBe16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] << 8 | u[1]);
}
inline std::uint32_t ReadLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[3]) << 24 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[1]) << 8 | u[0];
}

}  // namespace nv

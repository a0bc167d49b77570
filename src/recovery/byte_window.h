#pragma once
// A forward-only view of the media data being walked. The walker asks for a few bytes at a time
// and says from where on it may still look back; a file window streams the data through a
// bounded buffer (copying it to the output as it goes), a memory window serves tests and the
// fuzzer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nv::recovery {

class ByteWindow {
  public:
    virtual ~ByteWindow() = default;
    // Bytes [at, at + n), or null when they run past End() or cannot be read. at is never before
    // the last Keep(). The pointer stays valid until the next call.
    virtual const std::uint8_t* Get(std::uint64_t at, std::size_t n) = 0;
    // The end of the data: the cut.
    virtual std::uint64_t End() const = 0;
    // Nothing before at is asked for again.
    virtual void Keep(std::uint64_t at) = 0;
    // False once the walk must stop (cancelled, or the output failed).
    virtual bool Running() const { return true; }
};

class MemoryWindow : public ByteWindow {
  public:
    // data holds the bytes from offset base on.
    MemoryWindow(std::string_view data, std::uint64_t base = 0) : data_(data), base_(base) {}
    const std::uint8_t* Get(std::uint64_t at, std::size_t n) override {
        if (at < base_ || at - base_ > data_.size() || n > data_.size() - (at - base_)) {
            return nullptr;
        }
        return reinterpret_cast<const std::uint8_t*>(data_.data()) + (at - base_);
    }
    std::uint64_t End() const override { return base_ + data_.size(); }
    void Keep(std::uint64_t) override {}

  private:
    std::string_view data_;
    std::uint64_t base_;
};

}  // namespace nv::recovery

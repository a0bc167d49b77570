#pragma once
// SHA-256 for the evidence package. The package hashes every byte twice (the source while it is
// copied, the copy when it is read back), so the hash sets the pace: the processor's SHA
// instructions are used where it has them, else a portable implementation. Both are checked
// against Qt's hash in the tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nv {

class Sha256 {
  public:
    enum class Engine { Best, Portable };
    explicit Sha256(Engine engine = Engine::Best);

    void Update(const void* data, std::size_t size);
    // The digest; the object starts over afterwards.
    std::array<std::uint8_t, 32> Final();
    // The digest as 64 lower-case hexadecimal digits; the object starts over afterwards.
    std::string FinalHex();

    // Whether Engine::Best uses the processor's SHA instructions here.
    static bool HardwareAvailable();

  private:
    void Reset();
    void Compress(const std::uint8_t* blocks, std::size_t count);

    std::uint32_t state_[8];
    std::uint8_t pending_[64];
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
    bool hardware_ = false;
};

std::string HexOf(const std::uint8_t* bytes, std::size_t size);

}  // namespace nv

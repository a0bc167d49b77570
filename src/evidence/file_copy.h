#pragma once
// Copying one file off a card for the evidence package: the source opened read-only and never
// through a link, hashed in the same pass that copies it, and the copy read back and hashed
// again, so the package holds only copies known to equal what the card held.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nv {

// Large reads keep a card busy and the copy near the speed of the card.
inline constexpr std::size_t kCopyBufferBytes = 4u << 20;

struct CopyOutcome {
    enum class Status {
        Copied,
        Skipped,    // a symbolic link, FIFO, device or socket: not a recording's bytes
        Failed,     // the card could not be read, the destination not written, or they differ
        Cancelled,  // the progress callback said stop
    };
    Status status = Status::Failed;
    std::int64_t size = 0;
    std::string sha256;  // of the source, as read
    // Modification time of the source, kept on the copy.
    std::int64_t mtimeSec = 0;
    long mtimeNsec = 0;
    std::string message;           // why it was skipped or failed
    bool destinationFull = false;  // the destination ran out of space
};

// Called after each chunk with the bytes of this file copied so far; false cancels.
using CopyProgress = std::function<bool(std::int64_t bytesCopied)>;

// Copies a regular file to a new file (never replacing one), keeping its modification and
// access times. The new file is read-only. On anything but Copied, no destination file is left.
// buffer is grown to kCopyBufferBytes when smaller.
CopyOutcome CopyAndHash(const std::string& source, const std::string& destination,
                        std::vector<char>& buffer, const CopyProgress& progress = {});

// The SHA-256 of a regular file (a link is not followed); nothing with *error set when it cannot
// be read. *size gets the bytes hashed. progress as above; a cancel gives nothing and
// *error "cancelled".
std::optional<std::string> HashRegularFile(const std::string& path, std::vector<char>& buffer,
                                           std::string* error = nullptr,
                                           std::int64_t* size = nullptr,
                                           const CopyProgress& progress = {});

}  // namespace nv

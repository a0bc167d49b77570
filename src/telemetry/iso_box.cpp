/*
 * Shortened reads from a file descriptor or a memory view, and a flat walk over the boxes in them.
 * WalkBoxes asks ReadAt for 16 bytes per box and hands each one to a callback; FindBox is such a
 * walk, stopped at the first match. To go down a level, a caller walks again over a box's payload
 * range.
 */
#include "telemetry/iso_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/regular_file.h"

namespace nv {

// A failed open or fstat leaves size_ at 0, so ReadAt then fails at any offset and a walk ends
// before its first box.
FileByteSource::FileByteSource(const std::string& path) : fd_(OpenRegularFile(path, nullptr)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_size > 0) {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
}

FileByteSource::~FileByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileByteSource::ReadAt(std::uint64_t offset, std::size_t count, std::string* out) {
    out->clear();
    if (fd_ < 0 || offset >= size_) return false;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    out->resize(count);
    std::size_t done = 0;
    // pread may return less than asked. On an error or early end the bytes already read are kept
    // and still count as success, so callers must check the size of out.
    while (done < count) {
        const ssize_t n =
            ::pread(fd_, out->data() + done, count - done, static_cast<off_t>(offset + done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out->resize(done);
    bytesRead_ += done;
    return done > 0;
}

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::size_t count, std::string* out) {
    out->clear();
    if (offset >= bytes_.size()) return false;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
    out->assign(bytes_.substr(static_cast<std::size_t>(offset), count));
    bytesRead_ += count;
    return count > 0;
}

void WalkBoxes(ByteSource& source, std::uint64_t begin, std::uint64_t end,
               const std::function<bool(const Box&)>& visit) {
    end = std::min(end, source.Size());
    std::uint64_t at = begin;
    std::string header;
    // at < end comes first because the unsigned end - at would wrap otherwise.
    for (int n = 0; n < kMaxBoxesPerLevel && at < end && end - at >= 8; ++n) {
        if (!source.ReadAt(at, 16, &header) || header.size() < 8) return;
        Box box;
        box.offset = at;
        box.type = ReadBe32(header.data() + 4);
        std::uint64_t size = ReadBe32(header.data());
        if (size == 1) {
            if (header.size() < 16) return;
            size = std::uint64_t(ReadBe32(header.data() + 8)) << 32 | ReadBe32(header.data() + 12);
            box.headerSize = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size of at least the header also makes at advance, and keeps payloadSize() from
        // wrapping.
        if (size < box.headerSize || size > end - at) return;
        box.size = size;
        if (!visit(box)) return;
        at += size;
    }
}

bool FindBox(ByteSource& source, std::uint64_t begin, std::uint64_t end, std::uint32_t type,
             Box* found) {
    bool hit = false;
    WalkBoxes(source, begin, end, [&](const Box& b) {
        if (b.type != type) return true;
        *found = b;
        hit = true;
        return false;
    });
    return hit;
}

}  // namespace nv

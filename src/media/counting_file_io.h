#pragma once
// A file handed to libavformat as custom I/O: read with pread at an offset of its own, so the
// descriptor can be shared, and counted, so a reader can show how little of a file it touched.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace nv {

struct CountingFileIo {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t offset = 0;
    std::uint64_t bytesRead = 0;

    // avio_alloc_context callbacks; opaque is the CountingFileIo.
    static int Read(void* opaque, std::uint8_t* buf, int len) {
        auto* io = static_cast<CountingFileIo*>(opaque);
        const ssize_t n = ::pread(io->fd, buf, static_cast<std::size_t>(len), io->offset);
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        io->offset += n;
        io->bytesRead += static_cast<std::uint64_t>(n);
        return static_cast<int>(n);
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* io = static_cast<CountingFileIo*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return io->size;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                offset += io->offset;
                break;
            case SEEK_END:
                offset += io->size;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (offset < 0) return AVERROR(EINVAL);
        io->offset = offset;
        return offset;
    }
};

}  // namespace nv

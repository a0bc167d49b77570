/*
 * Copies one regular file to a new file and proves the copy by reading it back from its path.
 * CopyAndHash looks at the source, opens it, and checks that the opened file is the one it looked
 * at. One pass then feeds both the hash and the destination, and after that the times are set and
 * the file is closed. HashRegularFile, which can also be used by itself, reads the finished copy,
 * and its digest and byte count must match those of the first pass. Both functions work through
 * the caller's buffer, so two calls at the same time need two buffers.
 */
#include "evidence/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "evidence/sha256.h"

namespace nv {

namespace {

// Takes the code as an argument so that a caller can save errno before close or unlink overwrites
// it.
std::string SystemText(int code) {
    return std::strerror(code);
}

// Read-only, never through a link, never blocking on a FIFO that appeared meanwhile, and
// without touching the access time where the system lets us (it does for the owner and root).
int OpenForReading(const std::string& path) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    // Linux answers EPERM when the caller may not ask for O_NOATIME on this file. Other errors are
    // not retried and reach the caller in errno.
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
    return fd;
}

// A signal that interrupts the read is not an error, so the read is repeated. The result may be
// shorter than size; 0 means the end of the file and a negative value leaves the reason in errno.
ssize_t ReadSome(int fd, char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// write may take only part of the data, so the rest is offered again until nothing is left. On
// false, errno holds the reason.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing would loop for ever. It is reported as ENOSPC, which
        // CopyAndHash turns into destinationFull.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

CopyOutcome CopyAndHash(const std::string& source, const std::string& destination,
                        std::vector<char>& buffer, const CopyProgress& progress) {
    CopyOutcome out;
    auto fail = [&](std::string message) {
        out.status = CopyOutcome::Status::Failed;
        out.message = std::move(message);
        return out;
    };
    // Looked at before opening: opening a device may already act on it.
    struct stat before {};
    if (::lstat(source.c_str(), &before) != 0) {
        return fail("cannot read " + source + ": " + SystemText(errno));
    }
    if (S_ISLNK(before.st_mode) || !S_ISREG(before.st_mode)) {
        out.status = CopyOutcome::Status::Skipped;
        out.message = S_ISLNK(before.st_mode) ? "a symbolic link" : "not a regular file";
        return out;
    }
    const int in = OpenForReading(source);
    if (in < 0) return fail("cannot open " + source + ": " + SystemText(errno));
    struct stat info {};
    // The path may have been given to another file between lstat and open. Device and inode
    // together identify a file, so a difference in either means that the checks above were made on
    // something else.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != before.st_dev ||
        info.st_ino != before.st_ino) {
        ::close(in);
        return fail(source + " changed while it was opened");
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    // O_EXCL makes an existing destination an error, so the unlink calls below can only concern a
    // file that this call created. Mode 0444 applies to later opens; this descriptor can still
    // write.
    const int dst =
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (dst < 0) {
        const int code = errno;
        ::close(in);
        out.destinationFull = code == ENOSPC || code == EDQUOT;
        return fail("cannot create " + destination + ": " + SystemText(code));
    }
    if (buffer.size() < kCopyBufferBytes) buffer.resize(kCopyBufferBytes);
    Sha256 hash;
    std::int64_t done = 0;
    // For failures while both descriptors are open. The message argument is built before the body
    // runs, so errno in it is still that of the failed read.
    auto abandon = [&](CopyOutcome::Status status, std::string message) {
        ::close(in);
        ::close(dst);
        ::unlink(destination.c_str());
        out.status = status;
        out.message = std::move(message);
        return out;
    };
    for (;;) {
        const ssize_t n = ReadSome(in, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            return abandon(CopyOutcome::Status::Failed,
                           "cannot read " + source + ": " + SystemText(errno));
        }
        hash.Update(buffer.data(), std::size_t(n));
        if (!WriteAll(dst, buffer.data(), std::size_t(n))) {
            const int code = errno;
            out.destinationFull = code == ENOSPC || code == EDQUOT;
            return abandon(CopyOutcome::Status::Failed,
                           "cannot write " + destination + ": " + SystemText(code));
        }
        done += n;
        if (progress && !progress(done)) {
            return abandon(CopyOutcome::Status::Cancelled, "cancelled");
        }
    }
    ::close(in);
    // Set after the last write, because a write would move the modification time again. The values
    // were taken before the source was read.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(dst, times) != 0) {
        const int code = errno;
        ::close(dst);
        ::unlink(destination.c_str());
        return fail("cannot set the time of " + destination + ": " + SystemText(code));
    }
    // Some file systems report a failed write or an exceeded quota only at close, so the copy does
    // not count as written until this succeeds.
    if (::close(dst) != 0) {
        const int code = errno;
        ::unlink(destination.c_str());
        out.destinationFull = code == ENOSPC || code == EDQUOT;
        return fail("cannot write " + destination + ": " + SystemText(code));
    }
    out.size = done;
    out.sha256 = hash.FinalHex();
    out.mtimeSec = info.st_mtim.tv_sec;
    out.mtimeNsec = info.st_mtim.tv_nsec;

    std::string error;
    std::int64_t readBack = 0;
    // The read-back reports the full size each time instead of its own count, so the caller's
    // figure does not fall back to zero while a cancel still works.
    const auto copyHash = HashRegularFile(
        destination, buffer, &error, &readBack,
        progress ? CopyProgress([&](std::int64_t) { return progress(done); }) : CopyProgress());
    // From here on size, sha256 and the times are already filled in even when the outcome is
    // Failed or Cancelled, so callers must go by status.
    if (!copyHash || *copyHash != out.sha256 || readBack != done) {
        ::unlink(destination.c_str());
        if (!copyHash && error == "cancelled") {
            out.status = CopyOutcome::Status::Cancelled;
            out.message = error;
            return out;
        }
        return fail(copyHash ? "the copy " + destination + " differs from " + source
                             : "cannot read the copy back: " + error);
    }
    out.status = CopyOutcome::Status::Copied;
    return out;
}

std::optional<std::string> HashRegularFile(const std::string& path, std::vector<char>& buffer,
                                           std::string* error, std::int64_t* size,
                                           const CopyProgress& progress) {
    auto fail = [&](std::string message) -> std::optional<std::string> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0) return fail(path + ": " + SystemText(errno));
    if (!S_ISREG(before.st_mode)) return fail(path + ": not a regular file");
    const int fd = OpenForReading(path);
    if (fd < 0) return fail(path + ": " + SystemText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(path + ": not a regular file");
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (buffer.size() < kCopyBufferBytes) buffer.resize(kCopyBufferBytes);
    Sha256 hash;
    std::int64_t done = 0;
    for (;;) {
        const ssize_t n = ReadSome(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return fail(path + ": " + SystemText(code));
        }
        hash.Update(buffer.data(), std::size_t(n));
        done += n;
        if (progress && !progress(done)) {
            ::close(fd);
            return fail("cancelled");
        }
    }
    ::close(fd);
    // Written only on success; after a failure the caller's value is unchanged.
    if (size) *size = done;
    return hash.FinalHex();
}

}  // namespace nv

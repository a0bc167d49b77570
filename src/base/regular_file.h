#pragma once
// Opening a file named on a card for reading. A FIFO or a device under a recording's or a
// configuration file's name would block the open or the first read for ever, and a folder opens
// as an empty file; only regular files are opened, and nothing here ever blocks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace nv {

// errno after a refused file that exists but is not a regular one.
inline constexpr int kNotRegularFile = EINVAL;

// A descriptor open for reading, or -1 with errno set (ENOENT when missing, EISDIR for a folder,
// kNotRegularFile for anything else that is not a regular file). *error gets "PATH: reason".
inline int OpenRegularFile(const std::string& path, std::string* error = nullptr) {
    auto refuse = [&](int code) {
        if (error) {
            *error = path + ": " +
                     (code == kNotRegularFile ? std::string("not a regular file")
                                              : std::string(std::strerror(code)));
        }
        errno = code;
        return -1;
    };
    // Looked at before opening: opening a device may already act on it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return refuse(errno);
    if (S_ISDIR(info.st_mode)) return refuse(EISDIR);
    if (!S_ISREG(info.st_mode)) return refuse(kNotRegularFile);
    // Non-blocking, and checked again on the descriptor: the name may have changed meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return refuse(errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        return refuse(code);
    }
    return fd;
}

// For a file that a library opens by name: looked at first, without opening it.
inline bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The whole content of a regular file; false with errno and *error set as above, or on a read
// error.
inline bool ReadRegularFile(const std::string& path, std::string* content,
                            std::string* error = nullptr) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    content->clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            if (error) *error = path + ": " + std::strerror(code);
            ::close(fd);
            errno = code;
            return false;
        }
        content->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace nv

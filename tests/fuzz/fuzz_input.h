#pragma once
// Fuzz input as a recording file: the parser and the engine open files by path. The bytes live
// in an anonymous memory file, named through /proc, so nothing is left behind on disk, even
// when a run ends on a crash.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace nv::fuzz {

class InputFile {
  public:
    InputFile(const std::uint8_t* data, std::size_t size)
        : fd_(::memfd_create("nv-fuzz-input", MFD_CLOEXEC)) {
        if (fd_ < 0) return;
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Empty when no memory file could be made.
    const std::string& path() const { return path_; }

  private:
    int fd_;
    std::string path_;
};

}  // namespace nv::fuzz

#pragma once
// The media data of a cut file streamed through a bounded buffer (pread, never a mapping: a card
// pulled out must give a read error, not a signal). With an output, every byte read is written
// there too, in order, so the copy is made in the same pass.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "recovery/byte_window.h"

namespace nv::recovery {

inline constexpr std::size_t kBlock = 1u << 20;
inline constexpr std::size_t kMaxWindow = 80u << 20;

// The media data streamed through a bounded buffer; with an output, every byte read is also
// written there, in order.
class FileWindow : public ByteWindow {
  public:
    using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;
    FileWindow(int in, std::uint64_t begin, std::uint64_t end, int out, const Progress& progress)
        : in_(in),
          out_(out),
          begin_(begin),
          end_(end),
          bufStart_(begin),
          readAt_(begin),
          progress_(progress) {
        ::posix_fadvise(in_, static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                        POSIX_FADV_SEQUENTIAL);
    }
    const std::uint8_t* Get(std::uint64_t at, std::size_t n) override {
        if (!running_ || at < bufStart_ || at > end_ || n > end_ - at) return nullptr;
        if (at + n > readAt_) {
            // Drop what is no longer looked at, then read on.
            const std::uint64_t keep = std::min(keep_, at);
            if (keep > bufStart_) {
                const std::size_t drop =
                    static_cast<std::size_t>(std::min<std::uint64_t>(keep - bufStart_, len_));
                std::memmove(data_.get(), data_.get() + drop, len_ - drop);
                len_ -= drop;
                bufStart_ += drop;
            }
            while (readAt_ < at + n) {
                if (!ReadBlock()) return nullptr;
                // Blocks wholly before what is kept are not held.
                if (bufStart_ < keep && readAt_ <= keep) {
                    len_ = 0;
                    bufStart_ = readAt_;
                }
            }
            if (len_ > kMaxWindow) return nullptr;
        }
        if (at < bufStart_) return nullptr;
        return data_.get() + (at - bufStart_);
    }
    std::uint64_t End() const override { return end_; }
    void Keep(std::uint64_t at) override { keep_ = std::max(keep_, at); }
    bool Running() const override { return running_; }

    bool cancelled() const { return cancelled_; }
    int writeError() const { return writeError_; }
    std::uint64_t readAt() const { return readAt_; }

  private:
    bool ReadBlock() {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end_ - readAt_));
        const std::size_t old = len_;
        if (old + want > cap_) {
            // Grown without clearing: every byte is read before it is looked at.
            const std::size_t cap = std::max({old + want, cap_ * 2, 4 * kBlock});
            auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(cap);
            if (old) std::memcpy(grown.get(), data_.get(), old);
            data_ = std::move(grown);
            cap_ = cap;
        }
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(in_, data_.get() + old + got, want - got,
                                      static_cast<off_t>(readAt_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        len_ = old + got;
        if (got == 0) {
            end_ = readAt_;  // the file shrank: the data ends here
            return false;
        }
        if (out_ >= 0 && !WriteAll(data_.get() + old, got)) {
            running_ = false;
            return false;
        }
        readAt_ += got;
        if (progress_ && !progress_(static_cast<std::int64_t>(readAt_ - begin_),
                                    static_cast<std::int64_t>(end_ - begin_))) {
            cancelled_ = true;
            running_ = false;
            return false;
        }
        return true;
    }
    bool WriteAll(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(out_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                writeError_ = w < 0 ? errno : ENOSPC;
                return false;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    int in_, out_;
    std::uint64_t begin_, end_, bufStart_, readAt_, keep_ = 0;
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t len_ = 0, cap_ = 0;
    Progress progress_;
    bool running_ = true, cancelled_ = false;
    int writeError_ = 0;
};

}  // namespace nv::recovery

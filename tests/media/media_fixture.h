#pragma once
// Small generated recordings shared by the media tests, and sinks that stand in for views.

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "media/video_sink.h"
#include "recgen.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv::test {

// A 320 x 180, 3-second recording written once per test program under a shared folder.
inline std::string Recording(const std::string& name, const recgen::RecordingSpec& spec) {
    static TempDir dir;
    av_log_set_level(AV_LOG_QUIET);
    const std::string path = dir / name;
    if (!std::filesystem::exists(path)) {
        std::string error;
        if (!recgen::WriteRecording(spec, path, &error)) {
            ADD_FAILURE() << "cannot generate " << name << ": " << error;
        }
    }
    return path;
}

// A copy of a recording that claims to last `seconds`, as a forged or damaged file would: its
// tracks lose their own lengths (media header durations 0, no edit lists) and the movie header
// becomes version 1 with a time scale of 1 and a 64-bit duration. The file's header must sit
// after its media data, as the generator writes it.
inline std::string ClaimDuration(const std::string& file, std::uint64_t seconds) {
    auto be = [](std::uint64_t v, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
        return out;
    };
    auto read32 = [](const std::string& s, std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
        return v;
    };
    // Rewrites the boxes of [begin, end), descending into the containers on the way.
    std::function<std::string(const std::string&, std::size_t, std::size_t)> walk =
        [&](const std::string& s, std::size_t begin, std::size_t end) {
            std::string out;
            for (std::size_t at = begin; at + 8 <= end;) {
                const std::size_t size = read32(s, at);
                const std::string type = s.substr(at + 4, 4);
                if (size < 8 || at + size > end) return out + s.substr(at, end - at);
                std::string box;
                if (type == "edts") {
                    at += size;
                    continue;
                }
                if (type == "moov" || type == "trak" || type == "mdia") {
                    box = walk(s, at + 8, at + size);
                } else if (type == "mdhd" && size >= 28 && s[at + 8] == 0) {
                    box = s.substr(at + 8, 16) + be(0, 4) + s.substr(at + 28, size - 28);
                } else if (type == "mvhd" && size >= 28 && s[at + 8] == 0) {
                    // version 0: creation, modification, time scale, duration (32 bits each)
                    box = std::string("\x01", 1) + s.substr(at + 9, 3) + be(read32(s, at + 12), 8) +
                          be(read32(s, at + 16), 8) + be(1, 4) + be(seconds, 8) +
                          s.substr(at + 28, size - 28);
                } else {
                    box = s.substr(at + 8, size - 8);
                }
                out += be(box.size() + 8, 4) + type + box;
                at += size;
            }
            return out;
        };
    const std::string whole = ReadFile(file);
    return walk(whole, 0, whole.size());
}

inline recgen::RecordingSpec Spec(int cameras, recgen::Audio audio) {
    recgen::RecordingSpec s;
    s.cameras = cameras;
    s.audio = audio;
    return s;
}

class TestSink : public IVideoSink {
  public:
    explicit TestSink(QSize size = QSize(160, 90), bool visible = true)
        : size_(size), visible_(visible) {}
    QSize VideoSize() const override { return size_; }
    bool VideoVisible() const override { return visible_; }
    void PresentFrame(const QImage& image) override {
        std::lock_guard lock(mutex_);
        last_ = image;
        ++frames_;
    }
    void SetVisible(bool on) { visible_ = on; }
    int Frames() const { return frames_; }
    QImage Last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

  private:
    QSize size_;
    std::atomic<bool> visible_;
    std::atomic<int> frames_{0};
    mutable std::mutex mutex_;
    QImage last_;
};

}  // namespace nv::test

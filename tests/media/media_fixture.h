#pragma once
// Small generated recordings shared by the media tests, and sinks that stand in for views.

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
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

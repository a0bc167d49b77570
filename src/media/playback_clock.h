#pragma once
// The playback position: a monotonic time source scaled by the rate, frozen while paused. Every
// thread of a file graph reads it; a test can drive it with a time source of its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace nv {

// Nanoseconds on a monotonic scale.
using TimeSource = std::function<std::int64_t()>;

inline std::int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PlaybackClock {
  public:
    explicit PlaybackClock(TimeSource source = SteadyNowNs) : source_(std::move(source)) {}

    // Position in 100-ns units.
    std::int64_t Position() const {
        std::lock_guard lock(mutex_);
        return positionLocked();
    }
    bool Running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    void Set(std::int64_t position) {
        std::lock_guard lock(mutex_);
        base_ = position;
        since_ = source_();
    }
    void Start(double rate) {
        std::lock_guard lock(mutex_);
        base_ = positionLocked();
        since_ = source_();
        rate_ = rate;
        running_ = true;
    }
    void Stop() {
        std::lock_guard lock(mutex_);
        base_ = positionLocked();
        since_ = source_();
        running_ = false;
    }

  private:
    std::int64_t positionLocked() const {
        if (!running_) return base_;
        const double elapsed = static_cast<double>(source_() - since_) / 100.0 * rate_;
        return base_ + static_cast<std::int64_t>(elapsed);
    }

    TimeSource source_;
    mutable std::mutex mutex_;
    std::int64_t base_ = 0;   // position at since_
    std::int64_t since_ = 0;  // time source value when base_ was taken
    double rate_ = 1.0;
    bool running_ = false;
};

}  // namespace nv

#pragma once
// Sound of one file graph: 16-bit PCM chunks written into a QAudioSink on a thread of its own, each
// chunk when the playback clock reaches it, so sound and pictures follow the same clock. Without
// a sound device (or without a Qt application object) everything is accepted and discarded.
// The thread runs a loop of its own, never Qt's event loop: the sink's own timer, which has
// nothing to do when the sink is written to, then never wakes it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "media/playback_clock.h"

class QThread;
class QAudioSink;
class QIODevice;

namespace nv {

// The one volume of the process (0.0 to 1.0), applied to every sound output the engines open.
void SetProcessVolume(double volume);
double ProcessVolume();

class AudioOutput {
  public:
    explicit AudioOutput(PlaybackClock* clock);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device for this format (channels 1 or 2). False: no device, silent.
    bool Open(int sampleRate, int channels);
    bool IsOpen() const { return sink_.load() != nullptr; }
    int SampleRate() const { return rate_; }
    int Channels() const { return channels_; }

    // Queues interleaved samples starting at pts (100-ns units). Once more than half a second is
    // queued, waits until less than 0.3 s is, unless abort() says to give up; returns false then.
    template <typename Abort>
    bool Push(std::int64_t pts, std::vector<std::int16_t>&& samples, Abort abort);

    void Flush();              // drops what is queued (a seek)
    void SetPlaying(bool on);  // running or not (paused, stopped, a rate other than 1.0)
    // Bytes written to the device so far.
    std::int64_t Written() const { return written_; }

  private:
    struct Chunk {
        std::int64_t pts;
        std::vector<std::int16_t> samples;
        std::size_t offset = 0;  // samples already written
    };
    // Once full, the queue runs down to kQueueLow before more is taken, so the thread that
    // decodes the sound wakes a few times a second rather than for every chunk.
    static constexpr std::int64_t kQueueFull = 5'000'000;
    static constexpr std::int64_t kQueueLow = 3'000'000;

    void pump();
    QAudioSink* openSink();
    void tick(QAudioSink* sink);
    std::int64_t queuedLocked() const;

    PlaybackClock* clock_;
    QThread* thread_ = nullptr;
    std::atomic<QAudioSink*> sink_{nullptr};
    QIODevice* device_ = nullptr;  // the sink's; used on the sound thread only
    int rate_ = 48000;
    int channels_ = 2;
    double appliedVolume_ = -1;
    std::atomic<bool> playing_{false};
    bool suspended_ = false;
    std::atomic<std::int64_t> written_{0};

    // The sound thread's life: opening, running, told to close, done with this object.
    enum class PumpState { Opening, Running, Closing, Done };
    std::mutex pumpMutex_;
    std::condition_variable pumpCv_;
    PumpState pumpState_ = PumpState::Opening;
    bool pumpNow_ = false;  // a tick wanted before the next one is due (play or pause)

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<Chunk> queue_;
};

template <typename Abort>
bool AudioOutput::Push(std::int64_t pts, std::vector<std::int16_t>&& samples, Abort abort) {
    std::unique_lock lock(mutex_);
    if (queuedLocked() > kQueueFull) {
        while (queuedLocked() > kQueueLow) {
            if (abort()) return false;
            // The sound thread, Flush and a closing graph wake it; the timeout is a safety net.
            room_.wait_for(lock, std::chrono::milliseconds(250));
        }
    }
    queue_.push_back(Chunk{pts, std::move(samples)});
    return true;
}

}  // namespace nv

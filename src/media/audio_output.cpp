#include "media/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nv {
namespace {

std::atomic<double> gVolume{1.0};

// A sound thread whose sink was stopped but not yet deleted. The PulseAudio plug-in can still
// deliver a reply to a stopped sink for a moment (a drain it asked for after an underrun), so
// the sink lives on for kSinkGraceMs before it is deleted; the process waits for these at exit.
constexpr int kSinkGraceMs = 500;
// Chunks are written every kTick into a device holding kDeviceMs: a write may come 120 ms late
// before the sound runs dry. Fewer, larger writes also wake the sound server's thread less.
constexpr auto kTick = std::chrono::milliseconds(40);
constexpr int kDeviceMs = 160;
// Paused with the clock stopped there is nothing to write or drop: the thread sleeps until
// told otherwise, looking again after this long only as a safety net.
constexpr auto kIdleTick = std::chrono::seconds(1);
std::mutex gRetiredMutex;
std::vector<QThread*> gRetired;

void ReapRetired(bool wait) {
    std::vector<QThread*> done;
    {
        std::lock_guard lock(gRetiredMutex);
        auto keep = gRetired.begin();
        for (QThread* thread : gRetired) {
            if (wait || thread->isFinished()) {
                done.push_back(thread);
            } else {
                *keep++ = thread;
            }
        }
        gRetired.erase(keep, gRetired.end());
    }
    for (QThread* thread : done) {
        thread->wait();
        delete thread;
    }
}

void ReapAllAtExit() {
    ReapRetired(true);
}

}  // namespace

void SetProcessVolume(double volume) {
    gVolume = std::clamp(volume, 0.0, 1.0);
}
double ProcessVolume() {
    return gVolume;
}

AudioOutput::AudioOutput(PlaybackClock* clock) : clock_(clock) {}

AudioOutput::~AudioOutput() {
    if (!thread_) return;
    {
        // The sound thread stops the sink and lets go of this object; the sink and the thread
        // end a little later.
        std::unique_lock lock(pumpMutex_);
        if (pumpState_ == PumpState::Running) pumpState_ = PumpState::Closing;
        pumpCv_.notify_all();
        pumpCv_.wait(lock, [this] { return pumpState_ == PumpState::Done; });
    }
    {
        std::lock_guard lock(gRetiredMutex);
        gRetired.push_back(thread_);
    }
    ReapRetired(false);
}

bool AudioOutput::Open(int sampleRate, int channels) {
    rate_ = sampleRate;
    channels_ = std::clamp(channels, 1, 2);
    // Qt Multimedia needs the application object; a command-line run without one stays silent.
    if (!QCoreApplication::instance() || thread_) return false;
    static const bool exitHook = [] {
        qAddPostRoutine(ReapAllAtExit);
        return true;
    }();
    (void)exitHook;
    thread_ = QThread::create([this] { pump(); });
    thread_->setObjectName("nv-audio");
    thread_->start();
    std::unique_lock lock(pumpMutex_);
    pumpCv_.wait(lock, [this] { return pumpState_ != PumpState::Opening; });
    return pumpState_ == PumpState::Running;
}

// Made on the sound thread, which owns the sink from then on. The sink starts suspended.
QAudioSink* AudioOutput::openSink() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat format;
    format.setSampleRate(rate_);
    format.setChannelCount(channels_);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        format.setSampleRate(48000);
        format.setChannelCount(2);
        if (!device.isFormatSupported(format)) return nullptr;
        rate_ = 48000;
        channels_ = 2;
    }
    auto* sink = new QAudioSink(device, format);
    // Pauses stop the device at once; after a seek, what it holds still plays out.
    sink->setBufferSize(rate_ * channels_ * 2 * kDeviceMs / 1000);
    sink->setVolume(ProcessVolume());
    appliedVolume_ = ProcessVolume();
    device_ = sink->start();
    if (!device_ || sink->error() != QAudio::NoError) {
        delete sink;
        return nullptr;
    }
    sink->suspend();
    suspended_ = true;
    return sink;
}

// The sound thread's whole life: open, tick until told to close, stop the sink, and delete it
// after the grace period, by then without this object.
void AudioOutput::pump() {
    QAudioSink* sink = openSink();
    std::unique_lock lock(pumpMutex_);
    if (!sink) {
        pumpState_ = PumpState::Done;
        pumpCv_.notify_all();
        return;
    }
    sink_ = sink;
    pumpState_ = PumpState::Running;
    pumpCv_.notify_all();
    auto next = std::chrono::steady_clock::now();
    while (pumpState_ == PumpState::Running) {
        const bool idle = !playing_ && !clock_->Running() && suspended_;
        next = idle ? std::chrono::steady_clock::now() + kIdleTick : next + kTick;
        pumpCv_.wait_until(lock, next,
                           [this] { return pumpState_ != PumpState::Running || pumpNow_; });
        if (pumpState_ != PumpState::Running) break;
        pumpNow_ = false;
        lock.unlock();
        tick(sink);
        lock.lock();
        // A late tick does not make the next ones come in a burst.
        const auto now = std::chrono::steady_clock::now();
        if (next < now - kTick) next = now;
    }
    sink_ = nullptr;
    sink->stop();
    pumpState_ = PumpState::Done;
    pumpCv_.notify_all();
    lock.unlock();
    QThread::msleep(kSinkGraceMs);
    delete sink;
}

std::int64_t AudioOutput::queuedLocked() const {
    std::int64_t samples = 0;
    for (const Chunk& c : queue_) samples += static_cast<std::int64_t>(c.samples.size() - c.offset);
    return samples * 10'000'000 / (static_cast<std::int64_t>(rate_) * channels_);
}

void AudioOutput::Flush() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    room_.notify_all();
}

void AudioOutput::SetPlaying(bool on) {
    playing_ = on;
    // A pause silences the device now, not at the next tick; a play wakes an idle thread.
    std::lock_guard lock(pumpMutex_);
    pumpNow_ = true;
    pumpCv_.notify_all();
}

// Runs on the sound thread every kTick: writes each chunk when the clock reaches it (what is
// already in the device plays first), and drops what the clock has passed.
void AudioOutput::tick(QAudioSink* sink) {
    const double volume = ProcessVolume();
    if (volume != appliedVolume_) {
        sink->setVolume(volume);
        appliedVolume_ = volume;
    }
    const bool playing = playing_;
    if (!playing && !suspended_) {
        sink->suspend();
        suspended_ = true;
    } else if (playing && suspended_) {
        sink->resume();
        suspended_ = false;
    }
    const std::int64_t bytesPerSecond = static_cast<std::int64_t>(rate_) * channels_ * 2;
    const std::int64_t buffered = std::max<qsizetype>(0, sink->bufferSize() - sink->bytesFree()) *
                                  10'000'000 / bytesPerSecond;
    const std::int64_t now = clock_->Position();
    std::lock_guard lock(mutex_);
    const std::size_t chunks = queue_.size();
    while (!queue_.empty()) {
        Chunk& c = queue_.front();
        const std::int64_t left = static_cast<std::int64_t>(c.samples.size() - c.offset);
        const std::int64_t start =
            c.pts + static_cast<std::int64_t>(c.offset / channels_) * 10'000'000 / rate_;
        const std::int64_t end = start + left / channels_ * 10'000'000 / rate_;
        if (end < now - 400'000) {  // more than 40 ms late: skip it
            queue_.pop_front();
            continue;
        }
        // Silent (paused, or a rate other than 1.0): what the clock passes is dropped only.
        if (!playing || start > now + buffered + 200'000) break;
        const qsizetype free = sink->bytesFree();
        const qsizetype want = static_cast<qsizetype>(left) * 2;
        const qsizetype bytes = std::min(free, want) & ~static_cast<qsizetype>(channels_ * 2 - 1);
        if (bytes <= 0) break;
        const qint64 written =
            device_->write(reinterpret_cast<const char*>(c.samples.data() + c.offset), bytes);
        if (written <= 0) break;
        written_ += written;
        c.offset += static_cast<std::size_t>(written / 2);
        if (c.offset >= c.samples.size()) queue_.pop_front();
        if (written < bytes) break;
    }
    if (queue_.size() < chunks && queuedLocked() <= kQueueLow) room_.notify_all();
}

}  // namespace nv

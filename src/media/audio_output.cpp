#include "media/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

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
// Chunks are written every kTickMs into a device holding kDeviceMs: a write may come 120 ms late
// before the sound runs dry. Fewer, larger writes also wake the sound server's thread less.
constexpr int kTickMs = 40;
constexpr int kDeviceMs = 160;
struct Retired {
    QThread* thread;
    QObject* pump;
};
std::mutex gRetiredMutex;
std::vector<Retired> gRetired;

void ReapRetired(bool wait) {
    std::vector<Retired> done;
    {
        std::lock_guard lock(gRetiredMutex);
        auto keep = gRetired.begin();
        for (Retired& r : gRetired) {
            if (wait || r.thread->isFinished()) {
                done.push_back(r);
            } else {
                *keep++ = r;
            }
        }
        gRetired.erase(keep, gRetired.end());
    }
    for (Retired& r : done) {
        r.thread->wait();
        delete r.pump;
        delete r.thread;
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
    // The ticks (which use this object) end now; the stopped sink and its thread end later.
    QMetaObject::invokeMethod(
        pump_,
        [this] {
            delete timer_;
            timer_ = nullptr;
            QAudioSink* sink = sink_.exchange(nullptr);
            if (sink) sink->stop();
            QThread* thread = thread_;
            QTimer::singleShot(kSinkGraceMs, pump_, [sink, thread] {
                delete sink;
                thread->quit();
            });
        },
        Qt::BlockingQueuedConnection);
    {
        std::lock_guard lock(gRetiredMutex);
        gRetired.push_back({thread_, pump_});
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
    thread_ = new QThread;
    thread_->setObjectName("nv-audio");
    pump_ = new QObject;
    pump_->moveToThread(thread_);
    thread_->start();
    QMetaObject::invokeMethod(
        pump_,
        [this] {
            const QAudioDevice device = QMediaDevices::defaultAudioOutput();
            if (device.isNull()) return;
            QAudioFormat format;
            format.setSampleRate(rate_);
            format.setChannelCount(channels_);
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format)) {
                format.setSampleRate(48000);
                format.setChannelCount(2);
                if (!device.isFormatSupported(format)) return;
                rate_ = 48000;
                channels_ = 2;
            }
            auto* sink = new QAudioSink(device, format, pump_);
            // Pauses stop the device at once; after a seek, what it holds still plays out.
            sink->setBufferSize(rate_ * channels_ * 2 * kDeviceMs / 1000);
            sink->setVolume(ProcessVolume());
            appliedVolume_ = ProcessVolume();
            device_ = sink->start();
            if (!device_ || sink->error() != QAudio::NoError) {
                delete sink;
                return;
            }
            sink->suspend();
            suspended_ = true;
            sink_ = sink;
            timer_ = new QTimer(pump_);
            timer_->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer_, &QTimer::timeout, pump_, [this] { tick(); });
            timer_->start(kTickMs);
        },
        Qt::BlockingQueuedConnection);
    return sink_.load() != nullptr;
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
}

// Runs on the sound thread every kTickMs: writes each chunk when the clock reaches it (what is
// already in the device plays first), and drops what the clock has passed.
void AudioOutput::tick() {
    QAudioSink* sink = sink_.load();
    if (!sink) return;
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
        c.offset += static_cast<std::size_t>(written / 2);
        if (c.offset >= c.samples.size()) queue_.pop_front();
        if (written < bytes) break;
    }
    if (queue_.size() < chunks) room_.notify_all();
}

}  // namespace nv

#pragma once
// One recording being played: the parser's outputs wired to a decoder per camera, a converter to
// each view's size and the sound output, driven by one clock. A demux thread per file feeds
// bounded packet queues, a decode thread per camera shows each picture when the clock reaches it,
// and a sound thread feeds the audio output. Every seek bumps a serial number, so packets and
// frames from before it are dropped without locks.
//
// Cameras that write each channel to a file of their own play as one recording: the first file
// gives camera 1, the sound, the records and the length; each further file gives a channel, one
// of which at a time is shown as camera 2. A channel file that cannot be played is left out.

#include <QImage>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/playback_clock.h"
#include "media/stream_parser.h"
#include "media/video_sink.h"

namespace nv {

// Result codes of the transport operations.
using HResult = std::int32_t;
inline constexpr HResult kResultOk = 0;
inline constexpr HResult kWrongState = static_cast<HResult>(0x80040227u);  // VFW_E_WRONG_STATE
inline constexpr HResult kResultFail = static_cast<HResult>(0x80004005u);  // E_FAIL
inline constexpr HResult kNoFileGraph = -1;

// File graph states.
inline constexpr int kStateRunning = 0;
inline constexpr int kStatePaused = 1;
inline constexpr int kStateStopped = 2;
inline constexpr int kStateInitialised = 3;

struct CameraStats {
    std::uint64_t decoded = 0;    // pictures out of the decoder
    std::uint64_t presented = 0;  // pictures handed to the view
    bool finished = false;        // the stream's last picture was handled
};

class FileGraph {
  public:
    FileGraph(IVideoSink* first, IVideoSink* second, std::uint8_t parserOption,
              TimeSource timeSource);
    ~FileGraph();
    FileGraph(const FileGraph&) = delete;
    FileGraph& operator=(const FileGraph&) = delete;

    // Builds the graph for a file; true on success (a file with no or too many cameras builds
    // without a playable graph and stays in state 3).
    bool Build(const std::string& path);
    // The same for a recording whose channels are separate files, camera 1's file first.
    bool Build(const std::vector<std::string>& paths);

    HResult Play();
    HResult Pause();
    HResult Stop();
    void SetRate(float rate) { rate_ = rate; }
    float Rate() const { return rate_; }
    HResult SeekTo(std::int64_t position);
    std::int64_t Position() const;
    std::int64_t DurationMs();

    int State() const { return state_; }
    bool Valid() const { return valid_; }
    bool Built() const { return built_; }
    int VideoCount() const { return videoCount_; }
    // Camera 1's picture interval, 100-ns units; 0 without a camera.
    std::int64_t FrameInterval() const;
    // Cameras that can be shown: camera 1 and every channel that can play as camera 2.
    int ChannelCount() const { return static_cast<int>(cameras_.size()); }
    // The channel shown as camera 2 (1 .. ChannelCount() - 1), and choosing another one: the
    // new channel takes camera 2's brightness and mirroring and starts at the clock's position.
    int SecondChannel() const { return second_; }
    bool SelectSecondChannel(int channel);
    AudioKind AudioBranch() const { return audioBranch_; }
    bool SoundOpen() const;
    const std::string& Path() const { return path_; }
    StreamParser& Parser() { return parser_; }

    // camera 1 or 2. The offset sent for a brightness level, kept for tests.
    HResult SetBrightness(int camera, int level);
    int BrightnessOffset(int camera) const;
    HResult SetMirror(int camera, bool on);
    HResult Reposition();
    // camera 0 or 1: the last picture shown, at the stream's own size.
    int GrabFrame(int camera, QImage* out);

    CameraStats Stats(int camera) const;
    // camera 1 or 2: the picture's size as it is meant to be seen (its sample aspect applied);
    // empty when unknown.
    QSize PictureSize(int camera) const;
    // Reading the file failed before its end (an I/O error, a card pulled out).
    bool ReadFailed() const { return readFailed_; }
    // Benchmarks: show every picture as soon as it is decoded, ignoring the clock.
    void SetFreeRun(bool on) { freeRun_ = on; }

  private:
    struct Camera;
    struct Demux;
    struct Sound;
    // Camera 1 or 2 as the views see them; null when there is none.
    Camera* slot(int camera) const;
    void demuxLoop(Demux& demux);
    void videoLoop(Camera& cam);
    void soundLoop();
    void requestSeek(std::int64_t position);
    void present(Camera& cam);
    void teardown();
    void wakeAll();  // the demuxers and every camera's thread
    std::int64_t seekTargetFor(int serial) const;

    IVideoSink* firstWindow_;
    IVideoSink* secondWindow_;
    std::uint8_t parserOption_;
    bool valid_ = true;
    bool built_ = false;
    std::atomic<int> state_{kStateInitialised};
    std::atomic<float> rate_{1.0f};
    std::int64_t durationCache_ = 0;  // 100-ns units
    int videoCount_ = 0;
    AudioKind audioBranch_ = AudioKind::None;
    std::string path_;
    bool freeRun_ = false;

    StreamParser parser_;
    PlaybackClock clock_;
    // The first file's demuxer first, then one per channel file.
    std::vector<std::unique_ptr<Demux>> demuxes_;
    // Camera 1 first; then camera 2 of a two-camera file, or one camera per channel file.
    std::vector<std::unique_ptr<Camera>> cameras_;
    int second_ = 1;
    std::unique_ptr<Sound> sound_;

    std::atomic<bool> quit_{false};
    std::atomic<bool> readFailed_{false};
    std::atomic<int> serial_{0};
    mutable std::mutex seekMutex_;
    std::int64_t seekTarget_ = 0;
    std::condition_variable wake_;  // the demuxers wait on it
    std::mutex wakeMutex_;
    std::condition_variable cued_;  // a first picture after a build or seek was shown
};

}  // namespace nv

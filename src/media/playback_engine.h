#pragma once
// The playback engine of one window: plays one recording at a time into one or two video views
// with its sound, and answers the controller's transport, position, picture and grab requests.
// Operations run on the user-interface thread; GetPosition may be called from any thread.

#include <QImage>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/engine_interface.h"
#include "media/file_graph.h"
#include "media/metadata_reader.h"
#include "media/playback_clock.h"
#include "media/video_sink.h"

class QTimer;

namespace nv {

class PlaybackEngine : public IPlaybackEngine {
  public:
    PlaybackEngine();
    ~PlaybackEngine() override;
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // 0: every output (the main window's engine); 1: no sound (the full-screen engine).
    void SetParserOption(std::uint8_t option) override { parserOption_ = option; }
    std::uint8_t ParserOption() const { return parserOption_; }

    void AttachWindows(IVideoSink* first, IVideoSink* second);
    int Open(const std::string& path) override;  // 1 opened, 0 failed
    int OpenChannels(const std::vector<std::string>& paths) override;
    void Close() override;

    HResult Play() override;
    HResult Pause() override;
    HResult Stop() override;
    int SetRate(float rate) override;
    HResult SeekTo(std::int64_t position) override;  // 100-ns units
    int SeekToMs(int ms) override;
    std::int64_t GetPosition() const override;  // 100-ns units
    std::int64_t GetDurationMs() override;
    int GetVideoCount() const override;
    std::int64_t FrameInterval() const override;
    int GetChannelCount() const override;
    int GetSecondChannel() const override;
    int SelectSecondChannel(int channel) override;
    int GetState() const override;
    int SetBrightness(int camera, int level) override;  // camera 1 or 2, level 0..100 (50 neutral)
    int SetMirror(int camera, int flag) override;
    int Reposition() override;
    int GrabFrame(int camera, QImage* out);  // camera 0 or 1
    // camera 1 or 2 (the second channel shown): see FileGraph::PictureSize.
    QSize PictureSize(int camera) const;

    // The rate stored in the file graph (after Play's clamping); 0 without a file graph.
    float GetRate() const;
    // The records of the open recording, read from its metadata track; null without a file.
    IMetadataReader* MetadataReader() override;
    bool ReadFailed() const override;
    int OpenSequence(const std::vector<SequencePart>& parts) override;
    int CurrentPart() const override;
    bool Tick() override;
    // How long before a part's end the next one is opened, 100-ns units.
    static constexpr std::int64_t kPrepareAhead = 15'000'000;
    // The file graph, for the tests and benchmarks; null without one.
    FileGraph* Graph() { return graph_.get(); }
    // A time source for the clock of the file graphs opened from now on (tests).
    void SetTimeSource(TimeSource source) { timeSource_ = std::move(source); }
    // Benchmarks: file graphs opened from now on show every picture as soon as it is decoded.
    void SetFreeRun(bool on) { freeRun_ = on; }

  private:
    class Gate;
    struct Slot;
    std::unique_ptr<Slot> BuildPart(int part);
    void Install(std::unique_ptr<Slot> slot, int part);
    void ApplyLooks(FileGraph& graph) const;
    std::int64_t PartOffset(int part) const;  // 100-ns units from the sequence's start
    std::int64_t PartLength(int part) const;
    void EnsureTimer();

    IVideoSink* firstWindow_ = nullptr;
    IVideoSink* secondWindow_ = nullptr;
    std::uint8_t parserOption_ = 1;
    TimeSource timeSource_;
    bool freeRun_ = false;
    std::unique_ptr<FileGraph> graph_;
    // A sequence: its parts, the one playing and the next one opened ahead, each file graph
    // behind gates so that the one prepared shows nothing until it takes over.
    std::vector<SequencePart> parts_;
    int part_ = 0;
    std::vector<bool> failed_;  // parts whose files did not open when their turn came
    std::unique_ptr<Gate> gates_[2];
    std::unique_ptr<Slot> prepared_;
    int preparedPart_ = -1;
    int brightness_[2] = {50, 50};
    int mirror_[2] = {0, 0};
    float rate_ = 1.0f;
    std::unique_ptr<QTimer> timer_;
    // Held while the file graph is replaced, so a position read from another thread never sees
    // a file graph being destroyed.
    mutable std::mutex graphMutex_;
};

}  // namespace nv

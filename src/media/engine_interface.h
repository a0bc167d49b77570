#pragma once
// What the playback controller asks of a playback engine. The real engine implements it; the
// controller's tests drive a fake.

#include <cstdint>
#include <string>
#include <vector>

#include "media/metadata_reader.h"

namespace nv {

// One file of a sequence played as one recording (a trip): its channel files, camera 1 first,
// played from fromMs to toMs of the file.
struct SequencePart {
    std::vector<std::string> paths;
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
};

class IPlaybackEngine {
  public:
    virtual ~IPlaybackEngine() = default;
    virtual void SetParserOption(std::uint8_t option) = 0;
    virtual int Open(const std::string& path) = 0;  // 1 opened, 0 failed
    // A recording whose channels are separate files, camera 1's file first.
    virtual int OpenChannels(const std::vector<std::string>& paths) = 0;
    virtual void Close() = 0;
    virtual std::int32_t Play() = 0;
    virtual std::int32_t Pause() = 0;
    virtual std::int32_t Stop() = 0;
    virtual int SetRate(float rate) = 0;
    virtual std::int32_t SeekTo(std::int64_t position) = 0;  // 100-ns units
    virtual int SeekToMs(int ms) = 0;
    virtual std::int64_t GetPosition() const = 0;  // 100-ns units
    virtual std::int64_t GetDurationMs() = 0;
    virtual int GetVideoCount() const = 0;
    // The time between two of camera 1's pictures, 100-ns units.
    virtual std::int64_t FrameInterval() const = 0;
    // Camera 1 and every channel that can be shown as camera 2; the one shown (from 1) and
    // choosing another.
    virtual int GetChannelCount() const = 0;
    virtual int GetSecondChannel() const = 0;
    virtual int SelectSecondChannel(int channel) = 0;
    // 0 running, 1 paused, 2 stopped, 3 nothing built, -1 no file graph.
    virtual int GetState() const = 0;
    virtual int SetBrightness(int camera, int level) = 0;
    virtual int SetMirror(int camera, int flag) = 0;
    virtual int Reposition() = 0;
    virtual IMetadataReader* MetadataReader() = 0;
    // The open file stopped giving data before its end (a card pulled out, a read error).
    virtual bool ReadFailed() const = 0;

    // Plays the parts one after another as one recording: positions, the duration and seeks
    // span them all; the next file is opened before the one playing ends. The first part must
    // open; 1 opened, 0 failed.
    virtual int OpenSequence(const std::vector<SequencePart>& parts) = 0;
    // The part playing (0 for a single file), and moving on at the parts' boundaries: called
    // often while playing by an owner without an event loop (the engine's own timer does it
    // otherwise). True when it moved to another part.
    virtual int CurrentPart() const = 0;
    virtual bool Tick() = 0;
};

}  // namespace nv

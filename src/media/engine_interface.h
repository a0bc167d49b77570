#pragma once
// What the playback controller asks of a playback engine. The real engine implements it; the
// controller's tests drive a fake.

#include <cstdint>
#include <string>
#include <vector>

#include "media/metadata_reader.h"

namespace nv {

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
};

}  // namespace nv

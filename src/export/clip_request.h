#pragma once
// What a clip export is asked for: the pieces of recordings it is cut from, how the cameras are
// laid out, which overlays are burned in, how it is encoded and where it goes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nv {

// One recording's part of a clip. A clip may run across consecutive recordings of a trip: its
// sources follow one another in order, each from `from` to `to` seconds of its own recording.
struct ClipSource {
    // Camera 1 first. One file of our recorder holds both cameras; another camera's recording
    // lists one file per channel (catalogue ChannelPaths).
    std::vector<std::string> channelFiles;
    double from = 0.0;  // seconds of the recording; the picture shown at `from` comes first
    double to = 0.0;    // exclusive: the last picture is the one shown just before `to`
    // The recording's start on the camera's clock as the catalogue lists it (YYMMDDhhmmss);
    // 0 when unknown (no date and time overlay, no creation time).
    double recId = 0.0;
};

enum class ClipLayout {
    Front,  // camera 1 alone
    Rear,   // camera 2 alone
    Side,   // camera 1 left, camera 2 right, each in half the width
    Pip,    // camera 1 filling the frame, camera 2 a quarter as wide in the top-right corner
    Grid,   // up to four channels in a 2 x 2 grid, reading order, empty cells black
};

enum class ClipSize {
    Source,  // camera 1's own size per cell (Side: twice as wide; Grid: twice as wide and high)
    P1080,   // 1920 x 1080
    P720,    // 1280 x 720
};

struct ClipOverlays {
    bool time = true;      // the camera's date and time (top left)
    bool speed = true;     // km/h (bottom left)
    bool position = true;  // latitude and longitude (bottom left, under the speed)
    bool gsensor = true;   // a G-sensor bar (bottom left, above the speed)
    bool map = true;       // a small route map (bottom right)
    bool any() const { return time || speed || position || gsensor || map; }
    static ClipOverlays None() { return {false, false, false, false, false}; }
};

struct ExportProgress {
    double doneSec = 0;   // of the clip, encoded
    double totalSec = 0;  // the clip's length
    double elapsedSec = 0;
    // Estimated seconds left; below 0 until enough is done to tell.
    double remainingSec = -1;
    double fraction() const { return totalSec > 0 ? doneSec / totalSec : 0; }
};

struct ExportRequest {
    std::vector<ClipSource> segments;
    ClipLayout layout = ClipLayout::Side;
    ClipSize size = ClipSize::P1080;
    ClipOverlays overlays;
    bool sound = true;
    std::string preset = "veryfast";  // libx264
    int crf = 20;                     // libx264, 0 to 51
    std::string outputPath;           // an .mp4; its folder must exist
    // A local folder of map tiles (z/x/y.png) under the route map; empty: a plain background.
    // Nothing is ever fetched from the network.
    std::string tileFolder;
    // Seconds added to the camera's clock (a clock that ran wrong), for the time overlay and
    // the creation time.
    std::int64_t clockOffsetSec = 0;
    // The creation time's own correction when it differs from the overlay's (the viewer may
    // draw the camera's clock as the list shows it, but tags the corrected moment); none: the
    // creation time takes clockOffsetSec.
    std::optional<std::int64_t> creationOffsetSec;
    // The card the recordings come from (the recordings root): the output may not be inside it.
    std::string cardRoot;
    // Called on the exporting thread a few times a second and at the end; false cancels.
    std::function<bool(const ExportProgress&)> progress;
};

struct ExportResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;  // one line for the user when !ok
    double durationSec = 0;
    int frames = 0;
    bool hasSound = false;
    int width = 0, height = 0;
};

// Names for the command line and the settings: "front", "rear", "side", "pip", "grid";
// "source", "1080", "720".
const char* LayoutName(ClipLayout layout);
std::optional<ClipLayout> ParseLayout(const std::string& name);
std::optional<ClipSize> ParseSize(const std::string& name);
// "time,speed,position,g,map" (any subset, "gsensor" for "g" too) or "none".
std::optional<ClipOverlays> ParseOverlays(const std::string& list);

// A file name for the clip, without a folder: "clip_20261214_093005_15s.mp4" from the camera's
// clock at the first picture (clock offset applied) and the length, or, with the start
// unknown, camera 1's file name and the in and out points ("FILE_clip_5-20s.mp4").
std::string DefaultClipName(const ExportRequest& request);

}  // namespace nv

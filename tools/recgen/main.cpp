// nuvoviewer-gen: writes the demo card, another camera's card or one recording.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "recgen.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

void usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: nuvoviewer-gen demo-card DIR\n"
        "       nuvoviewer-gen foreign-card DIR --family NAME\n"
        "       nuvoviewer-gen trip-card DIR [--clock-ahead S]\n"
        "       nuvoviewer-gen write FILE [options]\n"
        "       nuvoviewer-gen cut FILE --cut BYTES\n\n"
        "foreign-card writes another camera's card, one file per channel: NAME is\n"
        "year_monthday, ymd_counter, kind_channel, rec_evt, file_counter or all.\n"
        "cut rewrites a recording written by this program (of any card) as --cut of\n"
        "write would have left it.\n\n"
        "Options of write:\n"
        "  --cameras N          video tracks (0 to 3, default 2)\n"
        "  --size WxH           picture size (default 320x180)\n"
        "  --fps N              frame rate (default 30)\n"
        "  --duration S         length in seconds (default 3)\n"
        "  --audio none|aac|pcm sound track (default aac)\n"
        "  --gop N              key frame interval in frames (default one second)\n"
        "  --codec h264|hevc    the cameras' pictures (default h264)\n"
        "  --no-gsensor         no G-sensor records\n"
        "  --shock-ms N         a hard braking event at N ms\n"
        "  --jolt-ms N          a G-sensor jolt without braking at N ms\n"
        "  --brake-ms N         hard braking without a G-sensor shock at N ms\n"
        "  --no-gps             no position fixes\n"
        "  --rmc-time 9|10      characters of the fixes' time field (default 10)\n"
        "  --invalid S,S...     seconds whose fix is invalid (status V)\n"
        "  --gaps S,S...        seconds without a fix\n"
        "  --start YYYYMMDD_hhmmss  start date and time (default 20261214_093000)\n"
        "  --route LAT,LNG      where the route starts, decimal degrees, south and\n"
        "                       west negative (default 37.5016902,126.789332)\n"
        "  --route NAME         seoul, sydney, new-york, buenos-aires (one in each\n"
        "                       quadrant), quito (across the equator) or greenwich\n"
        "                       (across the prime meridian)\n"
        "  --trip-offset S      seconds already driven on the route\n"
        "  --records FILE       write these records instead (TIME_MS<TAB>HEX lines)\n"
        "  --detailed           textured, noisy scene (realistic bit rate)\n"
        "  --colour-per-second  each second of each camera in a flat colour of its own\n"
        "  --no-metadata        no metadata track\n"
        "  --carrier NAME       the route carried as another camera writes it instead\n"
        "                       of our records: gps-boxes, nmea-track, free-blocks,\n"
        "                       sidecar-gps (.gps and .3gf beside the file) or\n"
        "                       sidecar-nmea (.nmea beside the file)\n"
        "  --container NAME     the pictures and sound copied into another container:\n"
        "                       mkv, avi or ts (no records there; not with --carrier)\n"
        "  --cut BYTES          the file as a power loss leaves it: \"ftyp\", an \"mdat\"\n"
        "                       of size 0 and the media data, no index; BYTES > 0 is\n"
        "                       the size of the file, BYTES < 0 cuts that many bytes\n"
        "                       off the end of the media data\n");
}

std::vector<int> intList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) out.push_back(std::atoi(item.c_str()));
    }
    return out;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "nuvoviewer-gen: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        usage(stderr);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const std::string command = argv[1];
    if (command == "demo-card") {
        bool written = false;
        std::string error;
        if (!nv::recgen::WriteDemoCard(argv[2], &written, &error)) return fail(error);
        if (written) std::printf("demo card written to %s\n", argv[2]);
        return 0;
    }
    if (command == "foreign-card") {
        if (argc != 5 || std::strcmp(argv[3], "--family") != 0) {
            usage(stderr);
            return 2;
        }
        std::string error;
        if (!nv::recgen::WriteForeignCard(argv[2], argv[4], &error)) return fail(error);
        std::printf("%s card written to %s\n", argv[4], argv[2]);
        return 0;
    }
    if (command == "trip-card") {
        int ahead = 0;
        if (argc == 5 && std::strcmp(argv[3], "--clock-ahead") == 0) {
            ahead = std::atoi(argv[4]);
        } else if (argc != 3) {
            usage(stderr);
            return 2;
        }
        std::string error;
        if (!nv::recgen::WriteTripCard(argv[2], ahead, &error)) return fail(error);
        std::printf("trip card written to %s\n", argv[2]);
        return 0;
    }
    if (command == "cut") {
        char* rest = nullptr;
        const long long cut = argc == 5 ? std::strtoll(argv[4], &rest, 10) : 0;
        if (argc != 5 || std::strcmp(argv[3], "--cut") != 0 || *rest || cut == 0) {
            usage(stderr);
            return 2;
        }
        const std::string target = argv[2], complete = target + ".complete";
        std::string error;
        if (std::rename(target.c_str(), complete.c_str()) != 0)
            return fail("cannot rename " + target);
        const bool done = nv::recgen::CutRecording(complete, target, cut, &error);
        if (!done) {
            std::rename(complete.c_str(), target.c_str());
            return fail(error);
        }
        std::remove(complete.c_str());
        return 0;
    }
    if (command != "write") {
        usage(stderr);
        return 2;
    }
    nv::recgen::RecordingSpec spec;
    std::string carrier;
    std::string container;  // a libavformat muxer, or empty for the recorder's own file
    long long cut = 0;      // bytes kept (> 0) or cut off the media data (< 0); 0: whole
    for (int i = 3; i < argc; ++i) {
        const std::string opt = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nuvoviewer-gen: %s needs a value\n", opt.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (opt == "--cameras") {
            spec.cameras = std::atoi(value().c_str());
        } else if (opt == "--size") {
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &spec.width, &spec.height) != 2) {
                return fail("bad size " + v);
            }
        } else if (opt == "--fps") {
            spec.fps = std::atoi(value().c_str());
        } else if (opt == "--duration") {
            spec.durationMs = static_cast<int>(std::atof(value().c_str()) * 1000);
        } else if (opt == "--audio") {
            const std::string v = value();
            if (v == "none") {
                spec.audio = nv::recgen::Audio::None;
            } else if (v == "aac") {
                spec.audio = nv::recgen::Audio::Aac;
            } else if (v == "pcm") {
                spec.audio = nv::recgen::Audio::Pcm;
            } else {
                return fail("bad audio " + v);
            }
        } else if (opt == "--codec") {
            const std::string v = value();
            if (v != "h264" && v != "hevc") return fail("bad codec " + v);
            spec.hevc = v == "hevc";
        } else if (opt == "--gop") {
            spec.gopFrames = std::atoi(value().c_str());
        } else if (opt == "--no-gsensor") {
            spec.gsensor = false;
        } else if (opt == "--shock-ms") {
            spec.shockAtMs = std::atoi(value().c_str());
        } else if (opt == "--jolt-ms") {
            spec.joltAtMs = std::atoi(value().c_str());
        } else if (opt == "--brake-ms") {
            spec.brakeAtMs = std::atoi(value().c_str());
        } else if (opt == "--no-gps") {
            spec.gps = false;
        } else if (opt == "--rmc-time") {
            spec.rmcTimeChars = std::atoi(value().c_str()) == 9 ? 9 : 10;
        } else if (opt == "--invalid") {
            spec.invalidFixSeconds = intList(value());
        } else if (opt == "--gaps") {
            spec.gapSeconds = intList(value());
        } else if (opt == "--start") {
            const std::string v = value();
            auto& s = spec.start;
            if (std::sscanf(v.c_str(), "%4d%2d%2d_%2d%2d%2d", &s.year, &s.month, &s.day, &s.hour,
                            &s.minute, &s.second) != 6) {
                return fail("bad start " + v);
            }
        } else if (opt == "--route") {
            const std::string v = value();
            // Near a pole the loop's metres east would be whole degrees of longitude.
            if (nv::recgen::FindNamedRoute(v, &spec.routeLat, &spec.routeLng)) continue;
            if (std::sscanf(v.c_str(), "%lf,%lf", &spec.routeLat, &spec.routeLng) != 2 ||
                !(spec.routeLat >= -85.0 && spec.routeLat <= 85.0) ||
                !(spec.routeLng >= -180.0 && spec.routeLng <= 180.0)) {
                return fail("bad route " + v + " (LAT -85 to 85, LNG -180 to 180)");
            }
        } else if (opt == "--trip-offset") {
            spec.tripOffsetSec = std::atoi(value().c_str());
        } else if (opt == "--records") {
            spec.explicitRecords = true;
            spec.recordsFile = value();
        } else if (opt == "--detailed") {
            spec.detailed = true;
        } else if (opt == "--colour-per-second") {
            spec.colourPerSecond = true;
        } else if (opt == "--no-metadata") {
            spec.metadataTrack = false;
        } else if (opt == "--carrier") {
            carrier = value();
        } else if (opt == "--cut") {
            const std::string v = value();
            char* rest = nullptr;
            cut = std::strtoll(v.c_str(), &rest, 10);
            if (v.empty() || *rest || cut == 0) return fail("bad cut " + v);
        } else if (opt == "--container") {
            const std::string v = value();
            container = v == "mkv" ? "matroska" : v == "avi" ? "avi" : v == "ts" ? "mpegts" : "";
            if (container.empty()) return fail("bad container " + v);
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (!container.empty() && !carrier.empty()) return fail("--container takes no --carrier");
    if (!container.empty() && cut != 0) return fail("--container takes no --cut");
    std::string error;
    const std::string target = argv[2];
    // Another container: the recording is written first beside the target, then copied.
    const std::string first = container.empty() ? target : target + ".source.mp4";
    const bool written = carrier.empty()
                             ? nv::recgen::WriteRecording(spec, first, &error)
                             : nv::recgen::WriteCarrierRecording(spec, carrier, first, &error);
    if (!written) return fail(error);
    if (cut != 0) {
        const std::string complete = target + ".complete";
        if (std::rename(target.c_str(), complete.c_str()) != 0)
            return fail("cannot rename " + target);
        const bool done = nv::recgen::CutRecording(complete, target, cut, &error);
        std::remove(complete.c_str());
        if (!done) return fail(error);
    }
    if (!container.empty()) {
        const bool copied = nv::recgen::RemuxRecording(first, target, container, &error);
        std::remove(first.c_str());
        if (!copied) return fail(error);
    }
    return 0;
}

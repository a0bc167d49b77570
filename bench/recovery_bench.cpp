// Recovery of recordings cut short. "nuvoviewer-bench recovery CUT REFERENCE" times one recovery
// beside `cat CUT > /dev/null` (both warm) and measures the peak memory of nuvoviewer-cli doing
// it; "nuvoviewer-bench recovery-share [SECONDS]" cuts a generated recording at many points and
// prints the share of wholly written pictures recovered. The Google Benchmark case walks a small
// generated cut recording.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "bench_registry.h"
#include "media/iso_cut.h"
#include "recgen.h"
#include "recovery/file_window.h"
#include "recovery/iso_index.h"
#include "recovery/mdat_walker.h"
#include "recovery/recovery.h"

namespace {

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU time of this process so far: steadier than the clock on a busy machine.
double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What `cat FILE > /dev/null` does: read it through in large blocks.
double CatSeconds(const std::string& path) {
    std::vector<char> buffer(128 << 10);
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return Seconds(start);
}

// Wall time of a program run to its end, its output thrown away.
double RunSeconds(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Seconds(start);
}

// Peak resident memory (KiB) of a program run to its end.
long PeakKib(const std::vector<std::string>& argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

std::string Beside(const char* program) {
    return (fs::read_symlink("/proc/self/exe").parent_path() / program).string();
}

// The walk alone: the cut file read and every sample found, nothing written.
double WalkSeconds(const std::string& cut, const std::string& reference) {
    using namespace nv::recovery;
    IsoIndex index;
    if (!ReadIsoIndexFile(reference, &index, nullptr)) return 0;
    const int rfd = ::open(reference.c_str(), O_RDONLY);
    MdatWalker walker(BuildTrackModels(index, rfd, nullptr));
    ::close(rfd);
    const int fd = ::open(cut.c_str(), O_RDONLY);
    const nv::IsoTopLevel top =
        nv::InspectIsoTopLevel(fd, static_cast<std::int64_t>(fs::file_size(cut)));
    const auto start = std::chrono::steady_clock::now();
    FileWindow window(fd, static_cast<std::uint64_t>(top.mdatPayload),
                      static_cast<std::uint64_t>(top.mdatDataEnd), -1, {});
    const WalkResult r = walker.Walk(window, static_cast<std::uint64_t>(top.mdatPayload));
    const double seconds = Seconds(start);
    ::close(fd);
    return r.pictures > 0 ? seconds : 0;
}

int RecoveryCase(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: nuvoviewer-bench recovery CUT REFERENCE\n");
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    const std::string out = (fs::temp_directory_path() / "nv-bench-recovered.mp4").string();
    nv::RecoveryRequest request;
    request.cutFile = args[0];
    request.referenceFile = args[1];
    request.outFile = out;
    double best = 1e9, cat = 1e9, walk = 1e9, catCommand = 1e9, catCpu = 1e9, walkCpu = 1e9;
    nv::RecoveryResult r;
    for (int i = 0; i < 3; ++i) {
        double cpu = CpuSeconds();
        cat = std::min(cat, CatSeconds(args[0]));
        catCpu = std::min(catCpu, CpuSeconds() - cpu);
        catCommand = std::min(catCommand, RunSeconds({"cat", args[0]}));
        cpu = CpuSeconds();
        walk = std::min(walk, WalkSeconds(args[0], args[1]));
        walkCpu = std::min(walkCpu, CpuSeconds() - cpu);
        const auto start = std::chrono::steady_clock::now();
        r = nv::RecoverRecording(request);
        best = std::min(best, Seconds(start));
        if (!r.ok) {
            std::fprintf(stderr, "nuvoviewer-bench: %s\n", r.message.c_str());
            return 1;
        }
    }
    const double bytes = static_cast<double>(fs::file_size(args[0]));
    const long idle = PeakKib({Beside("nuvoviewer-cli"), "--version"});
    const long peak = PeakKib(
        {Beside("nuvoviewer-cli"), "recover", args[0], "--reference", args[1], "--out", out});
    fs::remove(out);
    std::printf(
        "file_bytes=%.0f cat_s=%.3f walk_s=%.3f recover_s=%.3f cat_mb_s=%.1f walk_mb_s=%.1f "
        "recover_mb_s=%.1f\ncat_command_s=%.3f walk_vs_cat=%.2f recover_vs_cat=%.2f "
        "walk_vs_cat_command=%.2f recover_vs_cat_command=%.2f\n"
        "cat_cpu_s=%.3f walk_cpu_s=%.3f walk_vs_cat_cpu=%.2f\n"
        "cli_peak_kib=%ld cli_idle_peak_kib=%ld recovered_s=%.1f pictures=%d\n",
        bytes, cat, walk, best, bytes / cat / 1e6, bytes / walk / 1e6, bytes / best / 1e6,
        catCommand, cat / walk, cat / best, catCommand / walk, catCommand / best, catCpu, walkCpu,
        catCpu / walkCpu, peak, idle, r.seconds,
        r.picturesPerCamera.empty() ? 0 : r.picturesPerCamera[0]);
    return 0;
}

NV_BENCH_CASE("recovery", "CUT REFERENCE", RecoveryCase);

// A large cut recording without hours of encoding: the media data of a few seconds of two 1080p
// cameras repeated (each copy starts on a key picture, so the whole stays a valid recording).
int LargeCase(const std::vector<std::string>& args) {
    av_log_set_level(AV_LOG_QUIET);
    const long long megabytes = args.empty() ? 400 : std::max(1LL, std::atoll(args[0].c_str()));
    const fs::path dir = fs::temp_directory_path() / "nv-bench-recovery-large";
    fs::create_directories(dir);
    const std::string reference = (dir / "reference.mp4").string();
    const std::string cut = (dir / "cut.mp4").string();
    std::string error;
    nv::recgen::RecordingSpec spec;
    spec.durationMs = 4000;
    spec.width = 1920;
    spec.height = 1080;
    spec.detailed = true;
    if (!fs::exists(reference) && !nv::recgen::WriteRecording(spec, reference, &error)) {
        std::fprintf(stderr, "nuvoviewer-bench: %s\n", error.c_str());
        return 1;
    }
    std::string bytes;
    {
        std::FILE* f = std::fopen(reference.c_str(), "rb");
        if (!f) return 1;
        bytes.resize(fs::file_size(reference));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    // "ftyp", an "mdat" header of size 0, then the media data again and again.
    const std::size_t ftyp = static_cast<unsigned char>(bytes[3]);
    const std::size_t payload = bytes.find("mdat") + 4, moov = bytes.rfind("moov") - 4;
    if (payload < 8 || moov <= payload) return 1;
    const std::string data = bytes.substr(payload, moov - payload);
    std::FILE* out = std::fopen(cut.c_str(), "wb");
    if (!out) return 1;
    std::fwrite(bytes.data(), 1, ftyp, out);
    std::fwrite("\0\0\0\0mdat", 1, 8, out);
    for (long long written = 0; written < megabytes << 20;
         written += static_cast<long long>(data.size())) {
        std::fwrite(data.data(), 1, data.size(), out);
    }
    std::fclose(out);
    std::printf("cut_file=%s reference=%s\n", cut.c_str(), reference.c_str());
    return RecoveryCase({cut, reference});
}

NV_BENCH_CASE("recovery-large", "[MB]", LargeCase);

// Pictures of the first camera whose bytes end before offset.
int WholePictures(const std::string& path, std::int64_t offset) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return 0;
    int n = 0;
    const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (int i = 0; v >= 0 && i < avformat_index_get_entries_count(fmt->streams[v]); ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(fmt->streams[v], i);
        n += e->pos + e->size <= offset;
    }
    avformat_close_input(&fmt);
    return n;
}

int ShareCase(const std::vector<std::string>& args) {
    av_log_set_level(AV_LOG_QUIET);
    const int seconds = args.empty() ? 20 : std::max(2, std::atoi(args[0].c_str()));
    const fs::path dir = fs::temp_directory_path() / "nv-bench-recovery-share";
    fs::create_directories(dir);
    std::string error;
    nv::recgen::RecordingSpec spec;
    spec.durationMs = seconds * 1000;
    spec.width = 640;
    spec.height = 360;
    spec.detailed = true;
    const std::string reference = (dir / "reference.mp4").string();
    const std::string source = (dir / "source.mp4").string();
    if (!nv::recgen::WriteRecording(spec, reference, &error)) return 1;
    spec.start.minute += 1;
    if (!nv::recgen::WriteRecording(spec, source, &error)) return 1;
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(source));
    double lowest = 1.0, sum = 0;
    int cuts = 0;
    for (int tenth = 1; tenth <= 19; ++tenth) {
        const std::int64_t keep = size * tenth / 20;
        const std::string cut = (dir / "cut.mp4").string();
        if (!nv::recgen::CutRecording(source, cut, keep, &error)) continue;
        nv::RecoveryRequest request;
        request.cutFile = cut;
        request.referenceFile = reference;
        request.outFile = (dir / "out.mp4").string();
        const nv::RecoveryResult r = nv::RecoverRecording(request);
        // The cut file lacks the 8-byte "free" box the healthy one has before its media data.
        const int whole = WholePictures(source, keep + 8);
        if (whole == 0) continue;
        const double share = r.ok ? double(r.picturesPerCamera[0]) / whole : 0.0;
        std::printf("cut_at=%5.1f%% whole=%d recovered=%d share=%.3f\n", 100.0 * tenth / 20, whole,
                    r.ok ? r.picturesPerCamera[0] : 0, share);
        lowest = std::min(lowest, share);
        sum += share;
        ++cuts;
    }
    fs::remove_all(dir);
    std::printf("cuts=%d lowest_share=%.3f mean_share=%.3f\n", cuts, lowest,
                cuts ? sum / cuts : 0.0);
    return 0;
}

NV_BENCH_CASE("recovery-share", "[SECONDS]", ShareCase);

void BM_RecoveryWalk(benchmark::State& state) {
    av_log_set_level(AV_LOG_QUIET);
    const fs::path dir = fs::temp_directory_path() / "nv-bench-recovery";
    fs::create_directories(dir);
    const std::string reference = (dir / "reference.mp4").string();
    const std::string cut = (dir / "cut.mp4").string();
    if (!fs::exists(cut)) {
        nv::recgen::RecordingSpec spec;
        spec.durationMs = 20000;
        spec.width = 640;
        spec.height = 360;
        spec.detailed = true;
        std::string error;
        if (!nv::recgen::WriteRecording(spec, reference, &error) ||
            !nv::recgen::WriteRecording(spec, cut + ".whole", &error) ||
            !nv::recgen::CutRecording(cut + ".whole", cut, -1, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        fs::remove(cut + ".whole");
    }
    nv::RecoveryRequest request;
    request.cutFile = cut;
    request.referenceFile = reference;
    request.outFile = (dir / "out.mp4").string();
    for (auto _ : state) {
        const nv::RecoveryResult r = nv::RecoverRecording(request);
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(cut)));
}
BENCHMARK(BM_RecoveryWalk)->Unit(benchmark::kMillisecond);

}  // namespace

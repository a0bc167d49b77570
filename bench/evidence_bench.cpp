// The evidence package's copy and hash beside `cp` followed by `sha256sum` of the copies, on the
// same files with a warm cache: a card of generated recordings (one recording written once and
// filed again under the names of a 20-second drive, NV_EVIDENCE_BENCH_MB of them, 300 by
// default), kept in the temporary folder between runs. Also the whole package of that trip.
//
// `read_per_byte` is what the process read (read() calls, /proc/self/io rchar) per byte of the
// card: 2 is each source read once and each copy read back once.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "evidence/evidence_files.h"
#include "evidence/evidence_package.h"
#include "evidence/file_copy.h"
#include "recgen.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;

struct BenchCard {
    std::string root;                // ends with "/"
    std::vector<std::string> files;  // relative to the root
    std::int64_t bytes = 0;
    bool ok = false;
};

const BenchCard& Card() {
    static const BenchCard card = [] {
        av_log_set_level(AV_LOG_QUIET);
        BenchCard c;
        const char* mb = std::getenv("NV_EVIDENCE_BENCH_MB");
        const std::int64_t target = std::int64_t(mb ? std::atoi(mb) : 300) << 20;
        const fs::path root =
            fs::temp_directory_path() / ("nvbench-evidence-" + std::to_string(target >> 20));
        c.root = root.string() + "/";
        const fs::path seed = root / "seed.mp4.part";
        std::error_code ec;
        if (!fs::exists(root / "NORMAL")) {
            fs::create_directories(root, ec);
            nv::recgen::RecordingSpec spec;
            spec.width = 1280;
            spec.height = 720;
            spec.durationMs = 20000;
            spec.detailed = true;
            std::string error;
            if (!nv::recgen::WriteRecording(spec, seed.string(), &error) ||
                !nv::recgen::WriteDemoConfigFolder(root.string(), &error)) {
                std::fprintf(stderr, "evidence bench: %s\n", error.c_str());
                return c;
            }
            fs::create_directories(root / "NORMAL.part");
            std::int64_t bytes = 0;
            for (int i = 0; bytes < target; ++i) {
                char name[64];
                const int sec = 8 * 3600 + 20 * i;
                std::snprintf(name, sizeof name, "20261214_%02d%02d%02d_I1.mp4", sec / 3600,
                              sec / 60 % 60, sec % 60);
                fs::copy_file(seed, root / "NORMAL.part" / name, ec);
                bytes += std::int64_t(fs::file_size(seed));
            }
            fs::remove(seed, ec);
            fs::rename(root / "NORMAL.part", root / "NORMAL", ec);
        }
        for (const auto& e : fs::directory_iterator(root / "NORMAL")) {
            c.files.push_back("NORMAL/" + e.path().filename().string());
            c.bytes += std::int64_t(e.file_size());
        }
        std::sort(c.files.begin(), c.files.end());
        c.ok = !c.files.empty();
        return c;
    }();
    return card;
}

std::int64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

int Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

fs::path Destination() {
    return fs::temp_directory_path() / "nvbench-evidence-out";
}

// Reads the card once so every case starts with it in memory.
void Warm(const BenchCard& card) {
    std::vector<char> buffer;
    for (const std::string& rel : card.files) nv::HashRegularFile(card.root + rel, buffer);
}

void BM_EvidenceCopyAndHash(benchmark::State& state) {
    const BenchCard& card = Card();
    if (!card.ok) return state.SkipWithError("no card");
    Warm(card);
    std::vector<char> buffer;
    std::int64_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Destination());
        fs::create_directories(Destination() / "NORMAL");
        Spawn({"sync"});
        const std::int64_t before = BytesRead();
        state.ResumeTiming();
        for (const std::string& rel : card.files) {
            const nv::CopyOutcome c =
                nv::CopyAndHash(card.root + rel, (Destination() / rel).string(), buffer);
            if (c.status != nv::CopyOutcome::Status::Copied) state.SkipWithError(c.message.c_str());
        }
        read += BytesRead() - before;
    }
    fs::remove_all(Destination());
    state.SetBytesProcessed(state.iterations() * card.bytes);
    state.counters["read_per_byte"] = double(read) / double(card.bytes * state.iterations());
}
BENCHMARK(BM_EvidenceCopyAndHash)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// cp, then sha256sum of the copies; with sync, the copies written to the disk in between, as
// the package does before it says it is complete.
void CpThenSha256sum(benchmark::State& state, bool sync) {
    const BenchCard& card = Card();
    if (!card.ok) return state.SkipWithError("no card");
    Warm(card);
    std::vector<std::string> sum = {"sha256sum"};
    for (const std::string& rel : card.files) sum.push_back((Destination() / rel).string());
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Destination());
        fs::create_directories(Destination());
        Spawn({"sync"});
        state.ResumeTiming();
        if (Spawn({"cp", "-r", card.root + "NORMAL", (Destination() / "NORMAL").string()}) != 0 ||
            (sync && Spawn({"sync", "-f", Destination().string()}) != 0) || Spawn(sum) != 0) {
            state.SkipWithError("cp, sync or sha256sum failed");
        }
    }
    fs::remove_all(Destination());
    state.SetBytesProcessed(state.iterations() * card.bytes);
}
void BM_CpThenSha256sum(benchmark::State& state) {
    CpThenSha256sum(state, false);
}
BENCHMARK(BM_CpThenSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
void BM_CpSyncThenSha256sum(benchmark::State& state) {
    CpThenSha256sum(state, true);
}
BENCHMARK(BM_CpSyncThenSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The whole package of the trip: copies, report (telemetry of every copy), manifest, checksums,
// and the file system synced at the end.
void BM_EvidencePackageWholeTrip(benchmark::State& state) {
    const BenchCard& card = Card();
    if (!card.ok) return state.SkipWithError("no card");
    static int argc = 1;
    static char name[] = "nuvoviewer-bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Kept to the end of the process: destroyed among the statics it outlives Qt's own.
        new QGuiApplication(argc, argv);
    }
    Warm(card);
    std::string error;
    const auto recording =
        nv::FindRecordingOnCard(card.root + card.files.front(), card.root, &error);
    if (!recording) return state.SkipWithError(error.c_str());
    nv::EvidenceRequest request;
    request.root = recording->root;
    request.catalogue = recording->catalogue;
    request.entry = recording->entry;
    request.wholeTrip = true;
    request.outFolder = (Destination() / "package").string();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Destination());
        Spawn({"sync"});
        state.ResumeTiming();
        const nv::EvidenceResult result = nv::MakeEvidencePackage(request);
        if (!result.complete) state.SkipWithError(result.message.c_str());
        bytes = result.bytes;
    }
    fs::remove_all(Destination());
    state.SetBytesProcessed(state.iterations() * card.bytes);
    state.counters["package_bytes"] = double(bytes);
}
BENCHMARK(BM_EvidencePackageWholeTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

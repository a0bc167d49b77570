// Catalogue scan of a generated card: 10,000 empty recordings in 100 folders, without and with
// an "info" database in every folder, beside `find ROOT -type f` on the same tree.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "recordings/catalogue.h"

namespace {

constexpr int kFolders = 100;
constexpr int kPerFolder = 100;

std::string RecordingName(int folder, int index) {
    char name[32];
    // One recording a minute from 2010-01-01, one folder a day.
    std::snprintf(name, sizeof name, "2010%02d%02d_%02d%02d00_%c1.mp4", 1 + folder / 28,
                  1 + folder % 28, index / 60, index % 60, index % 7 == 0 ? 'E' : 'I');
    return name;
}

void WriteInfo(const std::string& folderPath, int folder) {
    sqlite3* db = nullptr;
    sqlite3_open((folderPath + "info").c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE velmora_tbl_rec_bookmark ( RecId VARCHAR(14), TimeIndex "
                 "VARCHAR(3) NOT NULL, ReadId VARCHAR(12) );"
                 "CREATE TABLE velmora_tbl_rec_memo ( RecId VARCHAR(14), RecMemo VARCHAR(300), "
                 "ReadId VARCHAR(12) ); BEGIN;",
                 nullptr, nullptr, nullptr);
    for (int i = 0; i < kPerFolder; ++i) {
        const std::string recId = nv::FormatRecId(nv::RecIdOf(RecordingName(folder, i)));
        const std::string sql =
            "INSERT INTO velmora_tbl_rec_memo VALUES ('" + recId + "', 'memo', '1');" +
            "INSERT INTO velmora_tbl_rec_bookmark VALUES ('" + recId + "', '005', '1');" +
            "INSERT INTO velmora_tbl_rec_bookmark VALUES ('" + recId + "', '030', '1');";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class Card {
  public:
    explicit Card(bool withInfo) {
        std::string pattern = (std::filesystem::temp_directory_path() / "nvbench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern + "/";
        for (int f = 0; f < kFolders; ++f) {
            char folder[16];
            std::snprintf(folder, sizeof folder, "DAY%03d/", f);
            const std::string path = root_ + folder;
            std::filesystem::create_directories(path);
            for (int i = 0; i < kPerFolder; ++i) std::ofstream(path + RecordingName(f, i));
            if (withInfo) WriteInfo(path, f);
        }
    }
    ~Card() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }

  private:
    std::string root_;
};

const Card& PlainCard() {
    static const Card card(false);
    return card;
}

const Card& AnnotatedCard() {
    static const Card card(true);
    return card;
}

void ScanCard(benchmark::State& state, const Card& card, bool readOnly) {
    std::int32_t generation = 1000;
    nv::CatalogueScan scan;
    for (auto _ : state) {
        nv::ScanOptions options;
        options.readOnly = readOnly;
        options.generation = ++generation;
        scan = nv::ScanCatalogue(card.root(), options);
        benchmark::DoNotOptimize(scan.entries.data());
    }
    if (scan.entries.size() != kFolders * kPerFolder) state.SkipWithError("recordings missing");
    state.counters["recordings"] = static_cast<double>(scan.entries.size());
    state.counters["commits_per_scan"] = scan.annotations.commits;
    state.counters["opens_per_scan"] = scan.annotations.databasesOpened;
}

void BM_CatalogueScanNoInfo(benchmark::State& state) {
    ScanCard(state, PlainCard(), false);
}
void BM_CatalogueReadOnlyNoInfo(benchmark::State& state) {
    ScanCard(state, PlainCard(), true);
}
void BM_CatalogueScanWithInfo(benchmark::State& state) {
    ScanCard(state, AnnotatedCard(), false);
}

void FindFiles(benchmark::State& state, const Card& card) {
    const std::string command = "find '" + card.root() + "' -type f > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
    }
}

void BM_FindNoInfo(benchmark::State& state) {
    FindFiles(state, PlainCard());
}
void BM_FindWithInfo(benchmark::State& state) {
    FindFiles(state, AnnotatedCard());
}

}  // namespace

BENCHMARK(BM_FindNoInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueScanNoInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueReadOnlyNoInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWithInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueScanWithInfo)->Unit(benchmark::kMillisecond);

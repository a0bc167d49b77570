// The report made without a window: it reads what the card holds and changes nothing on it.

#include "report/report_job.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "annotations/annotations_test_util.h"
#include "recgen.h"
#include "support/small_recording.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// Names, sizes, modification times and contents of everything under a folder.
std::string Tree(const std::string& root) {
    std::vector<std::string> items;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        ::lstat(e.path().c_str(), &info);
        std::string item = e.path().string() + " " + std::to_string(info.st_size) + " " +
                           std::to_string(info.st_mtim.tv_sec) + "." +
                           std::to_string(info.st_mtim.tv_nsec);
        if (e.is_regular_file()) {
            item += ' ';
            item += test::ReadFile(e.path().string());
        }
        items.push_back(item);
    }
    std::sort(items.begin(), items.end());
    std::string all;
    for (const auto& i : items) all += i + "\n";
    return all;
}

TEST(ReportJob, ReadsTheStoredMemoAndLeavesEveryCardAsItWas) {
    test::TempDir dir;
    const std::string ours = dir / "card/NORMAL/20100101_000000_I1.mp4";
    const std::string other = dir / "other/Movie/2024_0315_173951_0012F.MP4";
    std::string error;
    for (const std::string& file : {ours, other}) {
        fs::create_directories(fs::path(file).parent_path());
        ASSERT_TRUE(recgen::WriteRecording(test::SmallRecordingSpec(3000), file, &error)) << error;
    }
    test::CreateInfo(
        dir / "card/NORMAL/info",
        {"INSERT INTO velmora_tbl_rec_memo VALUES ('100101000000', 'stored_memo', '1')"});
    const std::string cardBefore = Tree(dir / "card");
    const std::string otherBefore = Tree(dir / "other");

    const struct {
        std::string file;
        std::string memo;
    } cases[] = {{ours, "stored_memo"}, {other, ""}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ReportJob job;
        job.recording = QString::fromStdString(c.file);
        job.second = 1;
        job.outFolder = QString::fromStdString(dir / ("out" + std::to_string(n++)));
        ASSERT_EQ(RunReportJob(job), 0);
        const std::string html = test::ReadFile(job.outFolder.toStdString() + "/_report.html");
        if (!c.memo.empty()) {
            // The page is UTF-16LE.
            std::string wide;
            for (const char ch : c.memo) wide += {ch, '\0'};
            EXPECT_NE(html.find(wide), std::string::npos);
        }
    }
    EXPECT_EQ(Tree(dir / "card"), cardBefore);
    EXPECT_EQ(Tree(dir / "other"), otherBefore);
    EXPECT_FALSE(fs::exists(dir / "other/Movie/info"));
}

}  // namespace
}  // namespace nv

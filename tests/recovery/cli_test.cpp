// nuvoviewer-cli recover and nuvoviewer-gen write --cut, run as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "recovery_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

nv::test::RunResult RunCli(std::vector<std::string> args, const std::string& data) {
    args.insert(args.begin(), NV_CLI);
    return nv::test::Run(args, {"XDG_DATA_HOME=" + data});
}

TEST(RecoverCommand, ExitStatusesAndOutput) {
    nv::test::TempDir dir;
    const std::string card = dir / "card", data = dir / "data";
    fs::create_directories(card + "/A");
    const auto gen = [](std::vector<std::string> args) {
        args.insert(args.begin(), NV_GEN);
        return nv::test::Run(args).status;
    };
    ASSERT_EQ(gen({"write", card + "/A/20261214_093000_N1.mp4", "--start", "20261214_093000"}), 0);
    ASSERT_EQ(gen({"write", card + "/A/20261214_093100_N1.mp4", "--start", "20261214_093100",
                   "--cut", "-3000"}),
              0);
    ASSERT_EQ(gen({"write", card + "/one.mp4", "--cameras", "1"}), 0);
    EXPECT_EQ(gen({"write", card + "/x.mp4", "--cut", "abc"}), 1);
    EXPECT_EQ(gen({"write", card + "/x.mp4", "--cut", "999999999"}), 1);
    const std::string before = nv::test::FolderPrint(card);
    const std::string cut = card + "/A/20261214_093100_N1.mp4";

    // The reference is found on the card; the copy goes to the data folder.
    nv::test::RunResult r = RunCli({"recover", cut}, data);
    EXPECT_EQ(r.status, 0);
    const std::string copy = data + "/nuvoviewer/recovered/20261214_093100_N1-recovered.mp4";
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("seconds=[0-9]+\\.[0-9] pictures=[0-9]+,[0-9]+ records=[0-9]+ file=" +
                          copy + "\n")))
        << r.out;
    EXPECT_TRUE(fs::exists(copy));

    r = RunCli({"recover", cut, "--reference", card + "/A/20261214_093000_N1.mp4", "--out",
                dir / "named.mp4"},
               data);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("file=" + dir / "named.mp4"), std::string::npos);

    const struct {
        std::vector<std::string> args;
        int status;
    } failures[] = {
        {{"recover"}, 2},
        {{"recover", cut, "--bogus"}, 2},
        {{"recover", cut, "--reference"}, 2},
        {{"recover", card + "/A/20261214_093000_N1.mp4"}, 1},  // healthy
        {{"recover", card + "/missing.mp4"}, 1},
        {{"recover", cut, "--reference", card + "/one.mp4", "--out", dir / "bad.mp4"}, 1},
        {{"recover", cut, "--out", cut}, 1},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.args.size() > 1 ? f.args[1] : "");
        r = RunCli(f.args, data);
        EXPECT_EQ(r.status, f.status);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "bad.mp4"));
    EXPECT_EQ(nv::test::FolderPrint(card), before);
}

}  // namespace

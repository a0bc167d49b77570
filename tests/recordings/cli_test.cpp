// nuvoviewer-cli's catalogue, scan, memo and bookmark commands, run as a user would.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Result = nv::test::RunResult;

Result RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), NV_CLI);
    return nv::test::Run(args);
}

class CliTest : public ::testing::Test {
  protected:
    void Add(const std::string& path) { nv::test::WriteFile(dir / path, ""); }
    nv::test::TempDir dir;
};

TEST_F(CliTest, CatalogueAndScanPrintTheCatalogue) {
    Add("20101231_235959_E1.mp4");
    Add("A/B/20090101_000000_P1.mp4");
    Add("가나/20100505_101010_I1.mp4");
    Add("empty/info");
    const std::string expected =
        "090101000000\t1\tA/B/\t20090101_000000_P1\n"
        "100505101010\t0\t가나/\t20100505_101010_I1\n"
        "101231235959\t1\t\t20101231_235959_E1\n";

    const Result catalogue = RunCli({"catalogue", dir.path()});
    EXPECT_EQ(catalogue.status, 0);
    EXPECT_EQ(catalogue.out, expected);
    EXPECT_TRUE(fs::exists(dir / "empty/info"));

    const Result scan = RunCli({"scan", dir.path() + "/"});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.out, expected);
    EXPECT_FALSE(fs::exists(dir / "empty"));
}

TEST_F(CliTest, NamesAreEscapedToKeepTheLineFormat) {
    Add("a\tb/20100101_000000_I1.mp4");
    Add("c\nd/20100102_000000_I1.mp4");
    Add("e\\f\xFF/20100103_000000_I1.mp4");
    const Result catalogue = RunCli({"catalogue", dir.path()});
    EXPECT_EQ(catalogue.status, 0);
    EXPECT_EQ(catalogue.out,
              "100101000000\t0\ta\\tb/\t20100101_000000_I1\n"
              "100102000000\t0\tc\\nd/\t20100102_000000_I1\n"
              "100103000000\t0\te\\\\f\\xFF/\t20100103_000000_I1\n");
    const Result help = RunCli({"--help"});
    EXPECT_NE(help.out.find("\\xHH"), std::string::npos) << help.out;
}

TEST_F(CliTest, MemoThatIsNotUtf8IsRefused) {
    Add("A/20100101_000000_I1.mp4");
    const std::string file = dir / "A/20100101_000000_I1.mp4";
    ASSERT_EQ(RunCli({"memo", "set", file, "kept"}).status, 0);
    for (const std::string bad : {"caf\xE9", "\xFF", "cut \xEA\xB0"}) {
        const Result r = RunCli({"memo", "set", file, bad});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(RunCli({"memo", "get", file}).out, "kept\n");
}

TEST_F(CliTest, MemoAndBookmarksGoThroughTheFoldersInfo) {
    Add("A/20100101_000000_I1.mp4");
    const std::string file = dir / "A/20100101_000000_I1.mp4";
    const std::string memo = "O'Neil \\ 100%\nsecond line";
    EXPECT_EQ(RunCli({"memo", "set", file, memo}).status, 0);
    EXPECT_EQ(RunCli({"memo", "get", file}).out, memo + "\n");
    EXPECT_TRUE(fs::exists(dir / "A/info"));

    EXPECT_EQ(RunCli({"bookmark", "add", file, "1000"}).out, "1000\n");
    EXPECT_EQ(RunCli({"bookmark", "add", file, "7"}).out, "7\n1000\n");
    EXPECT_EQ(RunCli({"bookmark", "add", file, "7"}).out, "7\n1000\n");
    EXPECT_EQ(RunCli({"bookmark", "remove", file, "1000"}).out, "7\n");
    EXPECT_EQ(RunCli({"bookmark", "list", file}).out, "7\n");
}

TEST_F(CliTest, BadArgumentsFailWithoutOutput) {
    Add("A/20100101_000000_I1.mp4");
    Add("A/short.mp4");
    const std::string file = dir / "A/20100101_000000_I1.mp4";
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"catalogue", dir / "missing"}, 1},
        {{"catalogue"}, 2},
        {{"memo", "get", dir / "A/20100102_000000_I1.mp4"}, 1},
        {{"memo", "get", dir / "A/short.mp4"}, 1},
        {{"memo", "put", file, "x"}, 2},
        {{"bookmark", "add", file, "-3"}, 1},
        {{"bookmark", "add", file, "abc"}, 1},
        {{"bookmark", "add", file}, 2},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "A/info"));
}

}  // namespace

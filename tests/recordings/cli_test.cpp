// nuvoviewer-cli's catalogue, scan, memo and bookmark commands, run as a user would.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Result = nv::test::RunResult;

// Puts NV_CLI in front of the arguments and runs the result, so tests pass only what a user would
// type after the program name. The vector is taken by value because it is changed here. Tests read
// the exit code from status and the printed text from out.
Result RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), NV_CLI);
    return nv::test::Run(args);
}

// GoogleTest builds a new fixture for every test, so each one starts with its own dir and no test
// sees another's files.
class CliTest : public ::testing::Test {
  protected:
    // Creates an empty file at a path relative to dir. Callers name nested paths such as A/B/
    // without creating the folders first, so they rely on WriteFile to make the parents.
    void Add(const std::string& path) { nv::test::WriteFile(dir / path, ""); }
    nv::test::TempDir dir;
};

TEST_F(CliTest, CatalogueAndScanPrintTheCatalogue) {
    Add("20101231_235959_E1.mp4");
    Add("A/B/20090101_000000_P1.mp4");
    Add("가나/20100505_101010_I1.mp4");
    Add("empty/info");
    // Rows are ordered by recording time, not by folder or by the order the files were added: the
    // 2010-12-31 file is created first and listed last. The time loses its century, so
    // 20090101_000000 becomes 090101000000. A file at the root has an empty folder field, which
    // shows as two tabs in a row.
    const std::string expected =
        "090101000000\t1\tA/B/\t20090101_000000_P1\n"
        "100505101010\t0\t가나/\t20100505_101010_I1\n"
        "101231235959\t1\t\t20101231_235959_E1\n";

    // The catalogue has to run before the scan, since it must leave empty/info in place while the
    // scan removes it.
    const Result catalogue = RunCli({"catalogue", dir.path()});
    EXPECT_EQ(catalogue.status, 0);
    EXPECT_EQ(catalogue.out, expected);
    EXPECT_TRUE(fs::exists(dir / "empty/info"));

    // The trailing slash must make no difference: the folder column stays relative to the root and
    // the output is byte for byte the same.
    const Result scan = RunCli({"scan", dir.path() + "/"});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.out, expected);
    // A folder holding nothing but info is removed whole, not just emptied.
    EXPECT_FALSE(fs::exists(dir / "empty"));
}

// Everything under a folder: names, sizes and modification times.
std::string Listing(const std::string& root) {
    std::string out;
    std::vector<std::string> items;
    // The root itself gets no entry, only what lies below it. A root that doesn't exist makes the
    // iterator throw.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Folders are given size 0 because file_size is not meaningful for them. Their
        // modification time is still recorded, so entries added or removed inside them can show
        // up.
        const auto size = e.is_regular_file() ? e.file_size() : 0;
        items.push_back(e.path().string() + " " + std::to_string(size) + " " +
                        std::to_string(e.last_write_time().time_since_epoch().count()));
    }
    // Directory iteration has no specified order, so two listings of an unchanged tree are
    // comparable only once sorted.
    std::sort(items.begin(), items.end());
    for (const auto& i : items) out += i + "\n";
    return out;
}

TEST_F(CliTest, ScanLeavesTreesWithoutOurRecordingsAsTheyAre) {
    // Folders only, as a fresh card has them; and a home folder chosen by mistake.
    for (const char* folder : {"fresh/NORMAL", "fresh/EVENT", "fresh/EVENT/sub", "home/Documents",
                               "home/Downloads", "home/Videos/holiday"}) {
        fs::create_directories(dir / folder);
    }
    // The same lone info file that a scan removes when the tree has recordings must survive here,
    // where there are none.
    Add("home/Music/info");
    // The extension alone doesn't make a recording: this clip must not be printed, nor count as a
    // reason to tidy the tree.
    nv::test::WriteFile(dir / "home/Videos/clip.mp4", "video");
    nv::test::WriteFile(dir / "home/.config/app.ini", "[a]");
    for (const char* tree : {"fresh", "home"}) {
        SCOPED_TRACE(tree);
        const std::string before = Listing(dir / tree);
        const Result scan = RunCli({"scan", dir / tree});
        EXPECT_EQ(scan.status, 0);
        EXPECT_EQ(scan.out, "");
        // Stops the test if the scan removed the root, because Listing would throw on a missing
        // folder.
        ASSERT_TRUE(fs::exists(dir / tree));
        EXPECT_EQ(Listing(dir / tree), before);
    }
}

TEST_F(CliTest, OtherCamerasCardsListFamilyAndChannelsAndStayUntouched) {
    const std::string card = dir / "card";
    const Result gen = nv::test::Run({NV_GEN, "foreign-card", card, "--family", "all"});
    ASSERT_EQ(gen.status, 0);
    Add("card/empty/info");  // a scan would remove it on our own card
    // Taken after info is added, so the later comparison also proves that file was left alone.
    const std::string before = Listing(card);
    // Each row carries time, kind, folder, name, family and then one channel=path field per file.
    // Time, folder and name come from the first channel. In the first row the R file is a second
    // later (090001) and has another counter (0002), yet it joins the F file of 090000. Channels
    // may also sit in sibling folders, as with Normal/Front and Normal/Back. Rows of different
    // families are merged into one time order.
    const std::string expected =
        "240315090000\t0\tDCIM/Movie/\t2024_0315_090000_0001F\tyear_monthday\t"
        "F=DCIM/Movie/2024_0315_090000_0001F.MP4\tR=DCIM/Movie/2024_0315_090001_0002R.MP4\n"
        "240315091500\t1\tDCIM/Movie/RO/\t2024_0315_091500_0003F\tyear_monthday\t"
        "F=DCIM/Movie/RO/2024_0315_091500_0003F.MP4\tR=DCIM/Movie/RO/2024_0315_091500_0004R.MP4\n"
        "240315093000\t0\tVideo/Normal/\t2024_03_15_093000_01_F\tymd_counter\t"
        "F=Video/Normal/2024_03_15_093000_01_F.MP4\tR=Video/Normal/2024_03_15_093000_01_R.MP4\t"
        "I=Video/Normal/2024_03_15_093000_01_I.MP4\n"
        "240315094500\t1\tVideo/Event/\t2024_03_15_094500_A\tymd_counter\t"
        "A=Video/Event/2024_03_15_094500_A.MP4\tB=Video/Event/2024_03_15_094500_B.MP4\t"
        "C=Video/Event/2024_03_15_094500_C.MP4\tD=Video/Event/2024_03_15_094500_D.MP4\n"
        "240315100000\t0\tBlackVue/Record/\t20240315_100000_NF\tkind_channel\t"
        "F=BlackVue/Record/20240315_100000_NF.mp4\tR=BlackVue/Record/20240315_100000_NR.mp4\n"
        "240315101500\t1\tBlackVue/Record/\t20240315_101500_EF\tkind_channel\t"
        "F=BlackVue/Record/20240315_101500_EF.mp4\tR=BlackVue/Record/20240315_101500_ER.mp4\n"
        "240315103000\t0\tcont_rec/\tREC_2024_03_15_10_30_00_F\trec_evt\t"
        "F=cont_rec/REC_2024_03_15_10_30_00_F.MP4\tR=cont_rec/REC_2024_03_15_10_30_00_R.MP4\n"
        "240315104500\t1\tevt_rec/\tEVT_2024_03_15_10_45_00_F\trec_evt\t"
        "F=evt_rec/EVT_2024_03_15_10_45_00_F.MP4\tR=evt_rec/EVT_2024_03_15_10_45_00_R.MP4\n"
        "240315110000\t1\tmanual_rec/\tMAN_2024_03_15_11_00_00_F\trec_evt\t"
        "F=manual_rec/MAN_2024_03_15_11_00_00_F.MP4\n"
        "240315113000\t0\tNormal/Front/\tNO20240315-113000-000001F\tfile_counter\t"
        "F=Normal/Front/NO20240315-113000-000001F.MP4\t"
        "B=Normal/Back/NO20240315-113000-000001B.MP4\n"
        "240315114500\t1\tEvent/Front/\tEV20240315-114500-000002F\tfile_counter\t"
        "F=Event/Front/EV20240315-114500-000002F.MP4\tB=Event/Back/EV20240315-114500-000002B.MP4\n"
        "240315120000\t0\tMovie/\tFILE240315-120000-000004F\tfile_counter\t"
        "F=Movie/FILE240315-120000-000004F.MOV\tR=Movie/FILE240315-120000-000004R.MOV\n"
        "240315220000\t3\tDCIM/Parking/\t2024_0315_220000_0005F\tyear_monthday\t"
        "F=DCIM/Parking/2024_0315_220000_0005F.MP4\n"
        "240315223000\t3\tBlackVue/Record/\t20240315_223000_PF\tkind_channel\t"
        "F=BlackVue/Record/20240315_223000_PF.mp4\n"
        "240315230000\t3\tparking_rec/\tREC_2024_03_15_23_00_00_F\trec_evt\t"
        "F=parking_rec/REC_2024_03_15_23_00_00_F.MP4\tR=parking_rec/REC_2024_03_15_23_00_00_R.MP4\n"
        "240315233000\t3\tParking/Front/\tPA20240315-233000-000003F\tfile_counter\t"
        "F=Parking/Front/PA20240315-233000-000003F.MP4\n";
    for (const char* command : {"catalogue", "scan"}) {
        const Result r = RunCli({command, card});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out, expected) << command;
    }
    // Compared once after both commands, so neither the catalogue nor the scan may have changed
    // anything on the card.
    EXPECT_EQ(Listing(card), before);

    // Each family alone gives its own part of that card.
    const std::string one = dir / "one";
    ASSERT_EQ(nv::test::Run({NV_GEN, "foreign-card", one, "--family", "kind_channel"}).status, 0);
    const Result kindChannel = RunCli({"catalogue", one});
    // One newline ends each row, so this counts recordings: 100000, 101500 and 223000 in the full
    // list above.
    EXPECT_EQ(std::count(kindChannel.out.begin(), kindChannel.out.end(), '\n'), 3);
    EXPECT_EQ(kindChannel.out.find("year_monthday"), std::string::npos);
    EXPECT_EQ(nv::test::Run({NV_GEN, "foreign-card", one, "--family", "other"}).status, 1);
}

// A raw tab in a folder name would look like a field separator and a raw newline like the end of a
// row. The backslash is doubled so that a real one can't be mistaken for the start of an escape.
TEST_F(CliTest, NamesAreEscapedToKeepTheLineFormat) {
    Add("a\tb/20100101_000000_I1.mp4");
    Add("c\nd/20100102_000000_I1.mp4");
    // The byte 0xFF can't occur in UTF-8, so it is printed as the four characters \xFF. In the
    // literal, the slash after it also ends the hex escape, which would otherwise take in further
    // hex digits.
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
    // A valid memo is stored first, so the final read can show that refused ones didn't overwrite
    // it.
    ASSERT_EQ(RunCli({"memo", "set", file, "kept"}).status, 0);
    // Three ways to be invalid: a lead byte with nothing after it, a byte UTF-8 never uses, and a
    // three-byte character cut after its second byte.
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
    // Quote, backslash, percent sign and newline must all come back unchanged. Unlike the
    // catalogue, memo get prints the text without escaping and adds one newline.
    const std::string memo = "O'Neil \\ 100%\nsecond line";
    EXPECT_EQ(RunCli({"memo", "set", file, memo}).status, 0);
    EXPECT_EQ(RunCli({"memo", "get", file}).out, memo + "\n");
    EXPECT_TRUE(fs::exists(dir / "A/info"));

    EXPECT_EQ(RunCli({"bookmark", "add", file, "1000"}).out, "1000\n");
    // Every add or remove prints the resulting list in numeric order; sorted as text, 1000 would
    // come before 5.
    EXPECT_EQ(RunCli({"bookmark", "add", file, "5"}).out, "5\n1000\n");
    // Adding a stored bookmark again leaves a single entry.
    EXPECT_EQ(RunCli({"bookmark", "add", file, "5"}).out, "5\n1000\n");
    EXPECT_EQ(RunCli({"bookmark", "remove", file, "1000"}).out, "5\n");
    EXPECT_EQ(RunCli({"bookmark", "list", file}).out, "5\n");
    // The viewer's limit: 300, a character outside ASCII counting 2.
    EXPECT_EQ(RunCli({"memo", "set", file, std::string(300, 'a')}).status, 0);
    EXPECT_EQ(RunCli({"memo", "get", file}).out, std::string(300, 'a') + "\n");
    std::string korean;
    // 150 characters counting 2 each reach exactly 300, though they take 450 bytes in UTF-8. One
    // more "a" makes 301 and is refused.
    for (int i = 0; i < 150; ++i) korean += "가";
    EXPECT_EQ(RunCli({"memo", "set", file, korean}).status, 0);
    EXPECT_EQ(RunCli({"memo", "set", file, korean + "a"}).status, 1);
    EXPECT_EQ(RunCli({"memo", "set", file, std::string(301, 'a')}).status, 1);
    // The two refused memos left the last accepted one in place.
    EXPECT_EQ(RunCli({"memo", "get", file}).out, korean + "\n");
}

TEST_F(CliTest, FilesNotNamedAsOursAreAnnotatedByName) {
    // Two clips with the same modification second, and another camera's channel file.
    nv::test::WriteFile(dir / "clips/a.mp4", "video");
    nv::test::WriteFile(dir / "clips/b.mp4", "video");
    nv::test::WriteFile(dir / "clips/2024_0315_173951_0012F.MP4", "video");
    const auto second = fs::last_write_time(dir / "clips/a.mp4");
    // With equal size, content and modification time, only the name can tell a.mp4 from b.mp4.
    fs::last_write_time(dir / "clips/b.mp4", second);
    const std::string a = dir / "clips/a.mp4";
    const std::string b = dir / "clips/b.mp4";
    const std::string front = dir / "clips/2024_0315_173951_0012F.MP4";

    // Reading creates nothing.
    EXPECT_EQ(RunCli({"memo", "get", a}).out, "\n");
    // Without stored data, memo get still prints its closing newline, while bookmark list prints
    // nothing at all.
    EXPECT_EQ(RunCli({"bookmark", "list", front}).out, "");
    EXPECT_FALSE(fs::exists(dir / "clips/info"));

    EXPECT_EQ(RunCli({"memo", "set", a, "first"}).status, 0);
    EXPECT_EQ(RunCli({"memo", "set", front, "front"}).status, 0);
    EXPECT_EQ(RunCli({"bookmark", "add", a, "10"}).out, "10\n");
    // What was stored for a.mp4 must not appear under its twin.
    EXPECT_EQ(RunCli({"memo", "get", b}).out, "\n");
    EXPECT_EQ(RunCli({"bookmark", "list", b}).out, "");
    // Touched: still its own.
    fs::last_write_time(a, second + std::chrono::hours(5));
    EXPECT_EQ(RunCli({"memo", "get", a}).out, "first\n");
    EXPECT_EQ(RunCli({"bookmark", "list", a}).out, "10\n");
    EXPECT_EQ(RunCli({"memo", "get", front}).out, "front\n");
}

TEST_F(CliTest, BadArgumentsFailWithoutOutput) {
    Add("A/20100101_000000_I1.mp4");
    Add("A/short.mp4");
    const std::string file = dir / "A/20100101_000000_I1.mp4";
    // Status 2 is for a malformed command line, such as a missing argument or an unknown
    // subcommand. Status 1 is for a well-formed command that can't be carried out. Bookmark 0 is
    // refused even though it is a multiple of 5.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"catalogue", dir / "missing"}, 1},
        {{"catalogue"}, 2},
        {{"memo", "get", dir / "A/20100102_000000_I1.mp4"}, 1},
        {{"memo", "get", dir / "A"}, 1},
        {{"memo", "set", file, std::string(301, 'x')}, 1},
        // The viewer's bookmarks are 5-second slots; only a stored one can be removed.
        {{"bookmark", "add", file, "7"}, 1},
        {{"bookmark", "add", file, "4"}, 1},
        {{"bookmark", "add", file, "0"}, 1},
        {{"bookmark", "remove", file, "10"}, 1},
        {{"memo", "put", file, "x"}, 2},
        {{"bookmark", "add", file, "-3"}, 1},
        {{"bookmark", "add", file, "abc"}, 1},
        {{"bookmark", "add", file}, 2},
    };
    // Reading a memo or bookmarks creates nothing.
    EXPECT_EQ(RunCli({"memo", "get", dir / "A/short.mp4"}).status, 0);
    EXPECT_EQ(RunCli({"bookmark", "list", file}).status, 0);
    for (const auto& c : cases) {
        const Result r = RunCli(c.args);
        // The first and last arguments are added to the message because the loop would otherwise
        // not show which case failed.
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.out, "");
    }
    // Checked after all the cases, so refused writes must not leave an info file behind either.
    EXPECT_FALSE(fs::exists(dir / "A/info"));
}

}  // namespace

/*
 * Pins down how the viewer's settings travel between ViewerSettings and an INI file. Each file
 * test works in its own temporary folder: it writes raw text and reads it through ReadSettings, or
 * lets the writing functions run and then looks at the bytes, at single keys through IniFile, or
 * at what is left in the folder. The rules checked are defaults for absent or empty values,
 * lenient number parsing, edits that leave other content alone, and refusal without damage when a
 * file cannot be read or replaced.
 */
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/settings.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

namespace nv {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(SettingsTest, MissingFileGivesDefaults) {
    TempDir dir;
    const ViewerSettings s = ReadSettings(dir / "none.ini");
    EXPECT_EQ(s.lastRecordingsFolder, "");
    EXPECT_EQ(s.volume, 50);
    EXPECT_EQ(s.brightness, 50);
    EXPECT_EQ(s.mapShown, 1);
    EXPECT_EQ(s.mirrorCam1, 0);
    EXPECT_EQ(s.mirrorCam2, 0);
    EXPECT_EQ(s.readOnly, 0);
}

TEST(SettingsTest, ProfileIntRules) {
    // Blanks and one sign may come before the digits, and reading stops at the first other
    // character: "12abc" gives 12, while " - 3" gives 0 because a blank follows the sign. Numbers
    // too large for an int stop at its limits. The lowest int is spelled as a subtraction because
    // 2147483648 does not fit in an int.
    const std::pair<const char*, int> cases[] = {
        {"75", 75},
        {"  42", 42},
        {"-7", -7},
        {"+9", 9},
        {"12abc", 12},
        {"loud", 0},
        {"", 0},
        {"150", 150},
        {"-", 0},
        {" - 3", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ProfileInt(text), value) << text;
}

TEST(SettingsTest, ReadsValuesWithoutRangeCheck) {
    TempDir dir;
    // VOLUME=1 stands in another section and must not be picked up. The lower-case [system] and
    // mirror_cam2 show that case does not matter in names; the blanks around "=" and the CR before
    // each line feed must not end up in the values.
    WriteFile(dir / "v.ini",
              "[OTHER]\nVOLUME=1\n[system]\r\nDIR=/media/card/\r\nVOLUME=loud\r\nBRIGHT=\r\n"
              "MAP=0\r\nMIRROR_CAM1=1\r\nmirror_cam2 = 250\r\nREAD_ONLY=1\r\n");
    const ViewerSettings s = ReadSettings(dir / "v.ini");
    EXPECT_EQ(s.lastRecordingsFolder, "/media/card/");
    EXPECT_EQ(s.volume, 0);       // a word without digits
    EXPECT_EQ(s.brightness, 50);  // an empty value keeps the default
    EXPECT_EQ(s.mapShown, 0);
    EXPECT_EQ(s.mirrorCam1, 1);
    EXPECT_EQ(s.mirrorCam2, 250);  // no range check
    EXPECT_EQ(s.readOnly, 1);
}

TEST(SettingsTest, WriteKeepsUnrelatedSectionsAndKeys) {
    TempDir dir;
    const std::string file = dir / "keep.ini";
    WriteFile(file,
              "; mine\n[VIEW]\nZOOM=3\n\n[SYSTEM]\nDIR=/cards/a/\nCONFIG=/cards/cfg/\nVOLUME=10\n");
    ViewerSettings s;
    s.volume = 80;
    s.brightness = 20;
    s.mapShown = 0;
    s.mirrorCam1 = 1;
    s.mirrorCam2 = 0;
    ASSERT_TRUE(WriteSettings(file, s));
    const IniFile ini = IniFile::Load(file);
    EXPECT_EQ(ini.value("VIEW", "ZOOM"), "3");
    // s.lastRecordingsFolder is empty here, yet DIR keeps its old value: WriteSettings leaves that
    // key alone, and only the folder choice changes it.
    EXPECT_EQ(ini.value("SYSTEM", "DIR"), "/cards/a/");
    EXPECT_EQ(ini.value("SYSTEM", "CONFIG"), "/cards/cfg/");
    EXPECT_EQ(ini.value("SYSTEM", "VOLUME"), "80");
    EXPECT_EQ(ini.value("SYSTEM", "BRIGHT"), "20");
    EXPECT_EQ(ini.value("SYSTEM", "MAP"), "0");
    // rfind from position 0 can match only at the start, so this checks that the comment and the
    // foreign section still open the file, in their old order.
    EXPECT_EQ(ReadFile(file).rfind("; mine\n[VIEW]\nZOOM=3\n", 0), 0u);

    const ViewerSettings back = ReadSettings(file);
    EXPECT_EQ(back.volume, 80);
    EXPECT_EQ(back.mirrorCam1, 1);
}

TEST(SettingsTest, WriteCreatesFileAndFolderAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string file = dir / "config/nuvoviewer/nuvoviewer.ini";
    ASSERT_TRUE(WriteSettings(file, ViewerSettings{}));
    // The whole text is compared, so the key order counts too. DIR and READ_ONLY are not among the
    // keys written.
    EXPECT_EQ(ReadFile(file),
              "[SYSTEM]\nVOLUME=50\nBRIGHT=50\nMAP=1\nMIRROR_CAM1=0\nMIRROR_CAM2=0\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(dir / "config/nuvoviewer"))
        ++entries;
    // A temporary file left beside the settings file would make this 2.
    EXPECT_EQ(entries, 1);
}

TEST(SettingsTest, FailedWriteIsReportedAndLeavesNoTemporaryFile) {
    TempDir dir;
    // A folder in the file's place: the rename fails, nothing is half written.
    const std::string file = dir / "cfg/s.ini";
    std::filesystem::create_directories(file);
    EXPECT_FALSE(WriteSettings(file, ViewerSettings{}));
    EXPECT_TRUE(std::filesystem::is_directory(file));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "cfg"))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(SettingsTest, ChosenFolderRule) {
    // The result ends in exactly one slash: it is added when absent and not doubled, so "/" stays
    // "/". An empty choice stays empty instead of turning into the root folder.
    EXPECT_EQ(RecordingsRootFromChoice("/media/card"), "/media/card/");
    EXPECT_EQ(RecordingsRootFromChoice("/media/card/"), "/media/card/");
    EXPECT_EQ(RecordingsRootFromChoice("/"), "/");
    EXPECT_EQ(RecordingsRootFromChoice(""), "");

    TempDir dir;
    const std::string file = dir / "c.ini";
    std::string last, root;
    // The file does not exist yet; the choice creates it. A result of 1 means the folder was
    // taken, and both output strings get the form with the slash.
    EXPECT_EQ(ChooseRecordingsFolder(file, "/media/카드", &last, &root), 1);
    EXPECT_EQ(last, "/media/카드/");
    EXPECT_EQ(root, "/media/카드/");
    EXPECT_EQ(ReadSettings(file).lastRecordingsFolder, "/media/카드/");
    EXPECT_EQ(ReadSettings(file).volume, 50);  // DIR alone does not write the other keys
}

TEST(SettingsTest, CancelledFolderChoiceChangesNothing) {
    TempDir dir;
    const std::string file = dir / "c.ini";
    WriteFile(file, "[SYSTEM]\nDIR=/media/card/\n");
    std::string last = "/media/card/", root = "/media/card/";
    // An empty choice stands for a cancelled dialog: the result is 0, and neither the strings nor
    // the file may change.
    EXPECT_EQ(ChooseRecordingsFolder(file, "", &last, &root), 0);
    EXPECT_EQ(last, "/media/card/");
    EXPECT_EQ(root, "/media/card/");
    EXPECT_EQ(ReadFile(file), "[SYSTEM]\nDIR=/media/card/\n");
}

TEST(SettingsTest, FileThatCannotBeReadIsNeverReplaced) {
    const std::string content = "[SYSTEM]\nDIR=/media/card/\nCONFIG=/cfg/\n[MAP]\nKEY=k\n";
    struct Case {
        const char* name;
        bool (*make)(const std::string& path);
    };
    // Each make function turns the readable file into one that cannot be read, and returns false
    // when that did not work, so the case is skipped. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const Case cases[] = {
        {"no permission",
         [](const std::string& path) { return ::chmod(path.c_str(), 0) == 0 && ::geteuid() != 0; }},
        {"a FIFO in its place",
         [](const std::string& path) {
             // Opening a FIFO for reading normally blocks until a writer comes, so code that
             // opened it without checking its type would hang here.
             return ::unlink(path.c_str()) == 0 && ::mkfifo(path.c_str(), 0600) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir / "s.ini";
        WriteFile(file, content);
        if (!c.make(file)) continue;  // root reads files without permission
        ViewerSettings s;
        s.volume = 7;
        EXPECT_FALSE(WriteSettings(file, s));
        EXPECT_FALSE(WriteSettingsValue(file, "DIR", "/other/"));
        // 50 and not 7: the refused write left no trace, and an unreadable file reads as the
        // defaults.
        EXPECT_EQ(ReadSettings(file).volume, 50);
        ::chmod(file.c_str(), 0600);
        // The mode was restored just above so that the content can be compared. A FIFO is left
        // out, since reading it would block.
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(ReadFile(file), content);
        }
        EXPECT_TRUE(std::filesystem::is_fifo(file) || std::filesystem::is_regular_file(file));
    }
}

TEST(SettingsTest, QuotedValuesReadWithoutTheirQuotes) {
    TempDir dir;
    // Quotes are dropped only as a pair around the value, double or single. MIRROR_CAM1 has an
    // opening quote without a partner, so it keeps it and parses as 0.
    WriteFile(dir / "q.ini",
              "[SYSTEM]\nVOLUME=\"30\"\nBRIGHT=\"\"\nMIRROR_CAM2='1'\nMIRROR_CAM1=\"1\n"
              "DIR=\"/media/my card/\"\n");
    const ViewerSettings s = ReadSettings(dir / "q.ini");
    EXPECT_EQ(s.volume, 30);
    EXPECT_EQ(s.brightness, 50);  // "" is an empty value: the default
    EXPECT_EQ(s.mirrorCam2, 1);
    EXPECT_EQ(s.mirrorCam1, 0);  // a quote alone stays: no leading digits
    EXPECT_EQ(s.lastRecordingsFolder, "/media/my card/");
}

TEST(SettingsTest, ValueWithLineBreakIsRefused) {
    TempDir dir;
    const std::string file = dir / "n.ini";
    // Written as it is, this value would add a second line that sets VOLUME to 0; the 50 read back
    // shows that it did not.
    EXPECT_FALSE(WriteSettingsValue(file, "DIR", "/a\nVOLUME=0"));
    EXPECT_EQ(ReadSettings(file).volume, 50);
}

}  // namespace
}  // namespace nv

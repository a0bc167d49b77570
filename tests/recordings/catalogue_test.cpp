#include "recordings/catalogue.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/annotation_store.h"
#include "annotations/annotations_test_util.h"
#include "recordings/foreign_names.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using test::Rows;
using test::WriteFile;
using Table = std::vector<std::vector<std::string>>;

class CatalogueTest : public ::testing::Test {
  protected:
    std::string root() const { return dir.path() + "/"; }
    void Add(const std::string& relativePath) { WriteFile(dir / relativePath, ""); }
    CatalogueScan Scan(std::int32_t generation = 100, bool readOnly = false,
                       const ScanObserver& observer = {}) {
        ScanOptions options;
        options.generation = generation;
        options.readOnly = readOnly;
        options.busyTimeoutMs = 50;
        return ScanCatalogue(dir.path(), options, observer);
    }
    // A channel file with some bytes in it, as a camera leaves it.
    void AddVideo(const std::string& relativePath) { WriteFile(dir / relativePath, "video"); }
    // "FOLDER|BASENAME|KIND" per entry, in catalogue order.
    static std::vector<std::string> Lines(const CatalogueScan& scan) {
        std::vector<std::string> lines;
        for (const auto& e : scan.entries) {
            lines.push_back(e.folder + "|" + e.baseName + "|" + std::to_string(e.kind));
        }
        return lines;
    }

    // "RECID|KIND|FAMILY|C=FOLDER/FILE..." per entry: what the list and the player get.
    static std::vector<std::string> Channels(const CatalogueScan& scan) {
        std::vector<std::string> lines;
        for (const auto& e : scan.entries) {
            std::string line = FormatRecId(e.recId);
            line += '|';
            line += std::to_string(e.kind);
            line += '|';
            line += e.family();
            for (const ChannelFile& c : e.channels()) {
                line += '|';
                line += c.channel;
                line += "=" + c.folder + c.fileName;
            }
            lines.push_back(line);
        }
        return lines;
    }

    test::TempDir dir;
};

// Names, types, sizes, modification times, link targets and contents of everything under a
// folder, links not followed.
std::string TreeHash(const std::string& root) {
    std::vector<std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::ostringstream item;
        item << fs::relative(it->path(), root).string() << " " << (info.st_mode & S_IFMT) << " "
             << info.st_size << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
        if (S_ISLNK(info.st_mode)) item << " -> " << fs::read_symlink(it->path()).string();
        if (S_ISREG(info.st_mode)) item << " " << test::ReadFile(it->path().string());
        items.push_back(item.str());
    }
    std::sort(items.begin(), items.end());
    std::string all;
    for (const auto& i : items) all += i + "\n";
    return all;
}

// The names of a folder in the order the file system lists them, as the scan walks them.
std::vector<std::string> ListingOrder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

TEST_F(CatalogueTest, FindsRecordingsThreeLevelsDeepInTimeOrder) {
    Add("20101231_235959_E1.mp4");
    Add("A/20100101_000000_I1.mp4");
    Add("A/B/20090630_120000_P1.mp4");
    Add("A/B/C/20100615_080000_M1.mp4");
    Add("A/B/C/D/20100102_000000_I1.mp4");                           // fourth level: not searched
    Add("0123456789abcdef/20100103_000000_I1.mp4");                  // 16 characters: entered
    Add("0123456789abcdefg/20100104_000000_I1.mp4");                 // 17 characters: not entered
    Add("가나다라마바사아자차카타파하가나/20100105_000000_I1.mp4");  // 16 characters, 48 bytes
    Add("A/readme.txt");
    Add("A/20100101_000000_I1.txt.bak");

    const CatalogueScan scan = Scan();
    EXPECT_TRUE(scan.rootListed);
    EXPECT_EQ(Lines(scan), (std::vector<std::string>{
                               "A/B/|20090630_120000_P1|1",
                               "A/|20100101_000000_I1|0",
                               "0123456789abcdef/|20100103_000000_I1|0",
                               "가나다라마바사아자차카타파하가나/|20100105_000000_I1|0",
                               "A/B/C/|20100615_080000_M1|0",
                               "|20101231_235959_E1|1",
                           }));
    EXPECT_DOUBLE_EQ(scan.entries.front().recId, 90630120000.0);
    EXPECT_EQ(scan.generation, 100);
    // Folders that hold only folders stay.
    EXPECT_TRUE(fs::exists(dir / "A/B/C/D"));
    EXPECT_TRUE(fs::exists(dir / "0123456789abcdefg"));
}

TEST_F(CatalogueTest, EqualIdentifiersAreAllKept) {
    Add("A/20100101_000000_I1.mp4");
    Add("B/20100101_000000_E1.mp4");
    Add("20100101_000000_I2.mp4");
    const CatalogueScan scan = Scan();
    ASSERT_EQ(scan.entries.size(), 3u);
    for (const auto& e : scan.entries) EXPECT_DOUBLE_EQ(e.recId, 100101000000.0);
}

TEST_F(CatalogueTest, FoldersLeftWithoutRecordingsAreRemoved) {
    Add("keep/20100101_000000_I1.mp4");
    Add("keep/info");
    Add("onlyInfo/info");
    Add("infoAndText/info");
    Add("infoAndText/notes.txt");
    Add("parent/info");
    fs::create_directories(dir / "parent/child/grandchild");
    fs::create_directories(dir / "parent/17characters_long");

    const CatalogueScan scan = Scan();
    EXPECT_EQ(scan.entries.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "keep/info"));
    EXPECT_FALSE(fs::exists(dir / "onlyInfo"));
    EXPECT_FALSE(fs::exists(dir / "infoAndText/info"));
    EXPECT_TRUE(fs::exists(dir / "infoAndText/notes.txt"));
    // The empty leaves go; a folder that held a subfolder during its scan stays with its info.
    EXPECT_FALSE(fs::exists(dir / "parent/child/grandchild"));
    EXPECT_TRUE(fs::exists(dir / "parent/child"));
    EXPECT_TRUE(fs::exists(dir / "parent/info"));
    EXPECT_TRUE(fs::exists(dir / "parent/17characters_long"));
}

TEST_F(CatalogueTest, TreesWithoutOurRecordingsAreLeftAsTheyAre) {
    const std::vector<std::vector<std::string>> trees = {
        // A root holding nothing but its info.
        {"info"},
        // A fresh card before its first recording.
        {"NORMAL/", "EVENT/", "info", "NORMAL/info"},
        // A home folder chosen by mistake.
        {"Documents/", "Downloads/", "Music/info", ".config/app/settings.ini", "Videos/clip.mp4",
         "Videos/holiday/", "Pictures/2024/03/15/", "notes.txt"},
    };
    for (const auto& tree : trees) {
        SCOPED_TRACE(tree.front());
        test::TempDir home;
        for (const std::string& path : tree) {
            if (path.back() == '/') {
                fs::create_directories(home / path);
            } else {
                WriteFile(home / path, path == "info" || path.ends_with("/info") ? "" : "text");
            }
        }
        const std::string before = TreeHash(home.path());
        ScanOptions options;
        options.generation = 100;
        const CatalogueScan scan = ScanCatalogue(home.path(), options);
        EXPECT_TRUE(scan.rootListed);
        EXPECT_TRUE(scan.entries.empty());
        ASSERT_TRUE(fs::exists(home.path()));
        EXPECT_EQ(TreeHash(home.path()), before);
    }
}

TEST_F(CatalogueTest, TheChosenFolderIsNeverRemoved) {
    // A card of ours: its empty folders go, the chosen folder stays whatever it holds.
    Add("NORMAL/20100101_000000_I1.mp4");
    fs::create_directories(dir / "EVENT");
    Add("info");
    const CatalogueScan scan = Scan();
    EXPECT_EQ(scan.entries.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "EVENT"));
    EXPECT_TRUE(fs::exists(dir / "info"));
    fs::remove(dir / "NORMAL/20100101_000000_I1.mp4");
    EXPECT_TRUE(Scan(200).entries.empty());
    EXPECT_TRUE(fs::exists(dir / "NORMAL"));
    EXPECT_TRUE(fs::exists(dir.path()));
}

TEST_F(CatalogueTest, ReadOnlyScanListsAndChangesNothing) {
    Add("onlyInfo/info");
    Add("A/20100101_000000_I1.mp4");
    test::CreateInfo(dir / "A/info",
                     {"INSERT INTO velmora_tbl_rec_memo VALUES ('999999999999', 'gone', '1')"});
    const CatalogueScan scan = Scan(100, /*readOnly=*/true);
    EXPECT_EQ(Lines(scan), std::vector<std::string>{"A/|20100101_000000_I1|0"});
    EXPECT_TRUE(fs::exists(dir / "onlyInfo/info"));
    EXPECT_EQ(Rows(dir / "A/info", "SELECT RecId, ReadId FROM velmora_tbl_rec_memo"),
              (Table{{"999999999999", "1"}}));
    EXPECT_EQ(scan.annotations.commits, 0);
}

// A card mounted read-only or without write permission is one the viewer does not write.
TEST_F(CatalogueTest, ReadOnlyCardsAreToldFromWritableOnes) {
    EXPECT_FALSE(IsCardReadOnly(root()));
    EXPECT_TRUE(IsCardReadOnly(dir / "missing/"));
    // Permissions bind everyone but the superuser.
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_TRUE(IsCardReadOnly(dir / "locked/"));
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST_F(CatalogueTest, MissingRootIsAGoneCard) {
    const std::string missing = dir / "card";
    EXPECT_TRUE(IsRecordingsRootGone(missing + "/"));
    EXPECT_FALSE(IsRecordingsRootGone(root()));
    const CatalogueScan scan = ScanCatalogue(missing);
    EXPECT_FALSE(scan.rootListed);
    EXPECT_TRUE(scan.entries.empty());
    // No folder chosen: nothing is scanned, least of all "/".
    EXPECT_FALSE(ScanCatalogue("", ScanOptions{.readOnly = true, .generation = 1}).rootListed);
}

TEST_F(CatalogueTest, BadInfoFilesNeitherStopTheScanNorGetChanged) {
    Add("A/20100101_000000_I1.mp4");
    WriteFile(dir / "A/info", "just text");
    Add("B/20100102_000000_I1.mp4");
    fs::create_directories(dir / "B/info");  // a folder named info: an empty leaf, removed
    Add("B/info/x");                         // now it is kept
    const CatalogueScan scan = Scan();
    EXPECT_EQ(scan.entries.size(), 2u);
    EXPECT_EQ(test::ReadFile(dir / "A/info"), "just text");
    EXPECT_EQ(scan.annotations.failedFolders, std::vector<std::string>{"A"});
    EXPECT_TRUE(fs::exists(dir / "B/info/x"));
}

TEST_F(CatalogueTest, SymbolicLinksToFoldersAreNeverFollowed) {
    // The card is dir/card; dir/elsewhere stands for anything outside it.
    const std::string card = dir / "card";
    const std::string elsewhere = dir / "elsewhere";
    WriteFile(elsewhere + "/info", "outside");
    WriteFile(elsewhere + "/sub/info", "outside");
    fs::create_directories(elsewhere + "/empty");
    WriteFile(elsewhere + "/20100109_000000_I1.mp4", "");
    WriteFile(card + "/NORMAL/20100101_000000_I1.mp4", "");
    fs::create_directory_symlink(".", card + "/NORMAL/self");  // a loop
    fs::create_directory_symlink("../elsewhere", card + "/link");
    fs::create_directories(card + "/onlyLink");
    fs::create_directory_symlink("../../elsewhere", card + "/onlyLink/away");
    fs::create_directories(card + "/EVENT");
    fs::create_symlink("../../elsewhere/20100109_000000_I1.mp4",
                       card + "/EVENT/20100102_000000_E1.mp4");

    for (const bool readOnly : {true, false}) {
        ScanOptions options;
        options.generation = 100;
        options.readOnly = readOnly;
        const CatalogueScan scan = ScanCatalogue(card, options);
        // Each recording once; a link to a file reads like the file.
        EXPECT_EQ(Lines(scan), (std::vector<std::string>{"NORMAL/|20100101_000000_I1|0",
                                                         "EVENT/|20100102_000000_E1|1"}));
        EXPECT_EQ(test::ReadFile(elsewhere + "/info"), "outside");
        EXPECT_EQ(test::ReadFile(elsewhere + "/sub/info"), "outside");
        EXPECT_TRUE(fs::exists(elsewhere + "/empty"));
        EXPECT_TRUE(fs::is_symlink(card + "/link"));
        EXPECT_TRUE(fs::is_symlink(card + "/onlyLink/away"));
    }
}

// ---- Other cameras' cards

TEST_F(CatalogueTest, ChannelFilesOfOneRecordingAreOneEntry) {
    Add("20240315_173000_I1.mp4");  // our own, in the same order by start
    // Front and rear a second apart in one folder.
    AddVideo("DCIM/Movie/2024_0315_173951_0012F.MP4");
    AddVideo("DCIM/Movie/2024_0315_173952_0013R.MP4");
    // Channels in sibling folders, the rear written B.
    AddVideo("Normal/Back/NO20240315-174500-000123B.MP4");
    AddVideo("Normal/Front/NO20240315-174500-000123F.MP4");
    // Four channels, camera 1 first whatever the walking order.
    for (const char* c : {"D", "B", "A", "C"}) {
        AddVideo(std::string("Event/2024_03_06_072552_") + c + ".MP4");
    }
    // A rear channel without its front, and a front and rear three seconds apart.
    AddVideo("BlackVue/Record/20240315_180000_ER.mp4");
    AddVideo("cont_rec/REC_2024_03_15_19_00_00_F.MP4");
    AddVideo("cont_rec/REC_2024_03_15_19_00_03_R.MP4");
    // Sidecars are never recordings.
    Add("BlackVue/Record/20240315_180000_E.gps");
    Add("BlackVue/Record/20240315_180000_E.3gf");

    const CatalogueScan scan = Scan();
    EXPECT_TRUE(scan.foreignCard);
    EXPECT_EQ(Channels(scan),
              (std::vector<std::string>{
                  "240306072552|1|ymd_counter|A=Event/2024_03_06_072552_A.MP4|B=Event/"
                  "2024_03_06_072552_B.MP4|C=Event/2024_03_06_072552_C.MP4|D=Event/"
                  "2024_03_06_072552_D.MP4",
                  "240315173000|0|",
                  "240315173951|0|year_monthday|F=DCIM/Movie/2024_0315_173951_0012F.MP4|R=DCIM/"
                  "Movie/2024_0315_173952_0013R.MP4",
                  "240315174500|0|file_counter|F=Normal/Front/"
                  "NO20240315-174500-000123F.MP4|B=Normal/Back/NO20240315-174500-000123B.MP4",
                  "240315180000|1|kind_channel|R=BlackVue/Record/20240315_180000_ER.mp4",
                  "240315190000|0|rec_evt|F=cont_rec/REC_2024_03_15_19_00_00_F.MP4",
                  "240315190003|0|rec_evt|R=cont_rec/REC_2024_03_15_19_00_03_R.MP4",
              }));
    // Camera 1's file is the entry's own file; every file is a channel path.
    const RecordingEntry& pair = scan.entries[3];
    EXPECT_EQ(pair.folder, "Normal/Front/");
    EXPECT_EQ(pair.baseName, "NO20240315-174500-000123F");
    EXPECT_EQ(RecordingPath(root(), pair), root() + "Normal/Front/NO20240315-174500-000123F.MP4");
    EXPECT_EQ(ChannelPaths(root(), pair),
              (std::vector<std::string>{root() + "Normal/Front/NO20240315-174500-000123F.MP4",
                                        root() + "Normal/Back/NO20240315-174500-000123B.MP4"}));
    EXPECT_EQ(ChannelPaths(root(), scan.entries[1]),
              std::vector<std::string>{root() + "20240315_173000_I1.mp4"});
}

TEST_F(CatalogueTest, SecondFileForOneChannelIsARecordingOfItsOwn) {
    AddVideo("Movie/2024_0315_173951_0012F.MP4");
    AddVideo("Movie/2024_0315_173951_0013F.MP4");
    AddVideo("Movie/2024_0315_173951_0012R.MP4");
    std::string first;
    for (const std::string& name : ListingOrder(dir / "Movie")) {
        if (name.back() == '4' && name[21] == 'F') {
            first = name;
            break;
        }
    }
    const std::string second = first == "2024_0315_173951_0012F.MP4" ? "2024_0315_173951_0013F.MP4"
                                                                     : "2024_0315_173951_0012F.MP4";
    const CatalogueScan scan = Scan();
    // The front listed first keeps the rear; the other front is listed after it, alone.
    EXPECT_EQ(Channels(scan), (std::vector<std::string>{
                                  "240315173951|0|year_monthday|F=Movie/" + first +
                                      "|R=Movie/2024_0315_173951_0012R.MP4",
                                  "240315173951|0|year_monthday|F=Movie/" + second,
                              }));
}

TEST_F(CatalogueTest, BadFilesOnAForeignCardAreSkippedOrReadLikeTheirTarget) {
    const std::string card = dir / "card";
    const auto add = [&](const std::string& path, const std::string& bytes) {
        WriteFile(card + "/" + path, bytes);
    };
    // Empty channel files are listed like any other (opening one reports it), as our own are.
    add("Movie/2024_0315_100000_0001F.MP4", "");
    add("Movie/2024_0315_100000_0001R.MP4", "video");
    add("Movie/2024_0315_110000_0002F.MP4", "");
    add("Movie/2024_0315_120000_0003F.MP4/x", "");     // a folder named like a recording
    add("elsewhere/20240315_130000_NF.mp4", "video");  // outside the card
    fs::create_symlink("../../elsewhere/20240315_130000_NF.mp4",
                       card + "/Movie/20240315_130000_NF.mp4");
    fs::create_directory_symlink("../../elsewhere", card + "/Movie/20240315_140000_NF.mp4");
    fs::create_symlink("missing", card + "/Movie/20240315_150000_NF.mp4");
    ASSERT_EQ(::mkfifo((card + "/Movie/20240315_160000_NF.mp4").c_str(), 0600), 0);
    fs::rename(card + "/elsewhere", dir / "elsewhere");

    ScanOptions options;
    options.generation = 1;
    const CatalogueScan scan = ScanCatalogue(card, options);
    EXPECT_TRUE(scan.foreignCard);
    EXPECT_EQ(Channels(scan), (std::vector<std::string>{
                                  "240315100000|0|year_monthday|F=Movie/2024_0315_100000_0001F.MP4"
                                  "|R=Movie/2024_0315_100000_0001R.MP4",
                                  "240315110000|0|year_monthday|F=Movie/2024_0315_110000_0002F.MP4",
                                  "240315130000|0|kind_channel|F=Movie/20240315_130000_NF.mp4",
                              }));
}

TEST_F(CatalogueTest, AForeignCardIsOnlyRead) {
    const auto build = [this](bool foreign) {
        Add("A/20100101_000000_I1.mp4");
        test::CreateInfo(dir / "A/info",
                         {"INSERT INTO velmora_tbl_rec_memo VALUES ('999999999999', 'gone', '1')"});
        Add("onlyInfo/info");
        fs::create_directories(dir / "empty/leaf");
        Add("B/C/info");
        if (foreign) AddVideo("Z/Y/X/20240315_173951_NF.mp4");
    };
    build(true);
    const std::string before = TreeHash(dir.path());
    const CatalogueScan scan = Scan(100);
    EXPECT_TRUE(scan.foreignCard);
    EXPECT_EQ(scan.entries.size(), 2u);
    EXPECT_EQ(scan.annotations.commits, 0);
    EXPECT_EQ(TreeHash(dir.path()), before);

    // The same card without the other camera's file is ours: swept and tidied.
    fs::remove_all(dir / "Z");
    const CatalogueScan own = Scan(100);
    EXPECT_FALSE(own.foreignCard);
    EXPECT_FALSE(fs::exists(dir / "onlyInfo"));
    EXPECT_FALSE(fs::exists(dir / "empty/leaf"));
    EXPECT_FALSE(fs::exists(dir / "B/C"));
    EXPECT_TRUE(fs::exists(dir / "B"));
    EXPECT_EQ(Rows(dir / "A/info", "SELECT RecId FROM velmora_tbl_rec_memo"), Table{});
}

TEST_F(CatalogueTest, AFileOpenedByItselfWithAnotherCamerasNameKeepsItsStartAndKind) {
    AddVideo("DCIM/Movie/RO/2024_0315_173951_0012F.MP4");
    std::string root;
    const std::optional<RecordingEntry> entry =
        SingleFileEntry(dir / "DCIM/Movie/RO/2024_0315_173951_0012F.MP4", &root);
    ASSERT_TRUE(entry);
    EXPECT_EQ(root, dir / "DCIM/Movie/RO/");
    EXPECT_DOUBLE_EQ(entry->recId, 240315173951);
    EXPECT_EQ(entry->kind, kKindEvent);
    EXPECT_EQ(entry->baseName, "2024_0315_173951_0012F");
    EXPECT_EQ(RecordingPath(root, *entry), root + "2024_0315_173951_0012F.MP4");
}

TEST_F(CatalogueTest, AFileOpenedByItselfTakesTheKindItsScanGives) {
    const struct {
        const char* path;  // below the card
        std::uint8_t kind;
    } cases[] = {
        {"Parking/Front/2024_0315_173951_0012F.MP4", kKindParking},
        {"Event/Back/FILE240315-173951-000123B.MP4", kKindEvent},
        {"DCIM/Movie/RO/2024_0315_173952_0013F.MP4", kKindEvent},
        {"Parking/RO/Front/2024_0315_173953_0014F.MP4", kKindEvent},
        {"Normal/Front/2024_0315_173954_0015F.MP4", kKindNormal},
        {"2024_0315_173955_0016F.MP4", kKindNormal},
    };
    for (const auto& c : cases) AddVideo(std::string("card/") + c.path);
    ScanOptions options;
    options.readOnly = true;
    const CatalogueScan scan = ScanCatalogue(dir / "card", options);
    ASSERT_EQ(scan.entries.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string root;
        const std::optional<RecordingEntry> alone =
            SingleFileEntry(dir / ("card/" + std::string(c.path)), &root);
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->kind, c.kind);
        const auto scanned = std::find_if(
            scan.entries.begin(), scan.entries.end(),
            [&](const RecordingEntry& e) { return e.folder + e.fileName() == c.path; });
        ASSERT_NE(scanned, scan.entries.end());
        EXPECT_EQ(scanned->kind, c.kind);
    }
}

TEST_F(CatalogueTest, AnnotationsAreKeyedByIdentifierOrByFileName) {
    AddVideo("card/NORMAL/20100101_000000_I1.mp4");
    AddVideo("card/clip.mp4");
    AddVideo("card/Movie/2024_0315_173951_0012F.MP4");
    AddVideo("card/Movie/2024_0315_173952_0013R.MP4");
    std::string root;
    const auto own = SingleFileEntry(dir / "card/NORMAL/20100101_000000_I1.mp4", &root);
    ASSERT_TRUE(own);
    EXPECT_FALSE(AnnotationKeyOf(*own).byFileName());
    EXPECT_DOUBLE_EQ(AnnotationKeyOf(*own).recId, 100101000000);
    EXPECT_EQ(AnnotationKeyOf(*SingleFileEntry(dir / "card/clip.mp4", &root)).fileName, "clip.mp4");
    EXPECT_EQ(
        AnnotationKeyOf(*SingleFileEntry(dir / "card/Movie/2024_0315_173952_0013R.MP4", &root))
            .fileName,
        "2024_0315_173952_0013R.MP4");
    // In a scan, a recording of channel files is keyed by camera 1's file, as the file opened
    // by itself is.
    ScanOptions options;
    options.readOnly = true;
    const CatalogueScan scan = ScanCatalogue(dir / "card", options);
    ASSERT_EQ(scan.entries.size(), 2u);  // a clip of any name is no card's recording
    EXPECT_FALSE(AnnotationKeyOf(scan.entries[0]).byFileName());
    EXPECT_EQ(AnnotationKeyOf(scan.entries[1]).fileName, "2024_0315_173951_0012F.MP4");
}

// A copied clip keeps the time its container was made; the file's own time is only the fallback.
TEST_F(CatalogueTest, AFileOpenedByItselfStartsAtItsContainersCreationTime) {
    auto box = [](const std::string& type, const std::string& payload) {
        const std::uint32_t n = std::uint32_t(payload.size() + 8);
        std::string b = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return b + type + payload;
    };
    auto be = [](std::uint64_t v, int bytes) {
        std::string s;
        for (int i = bytes - 1; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    constexpr std::uint64_t k1904 = 2082844800;
    const std::time_t made = 1683356889;  // 2023-05-06 07:08:09 UTC
    const std::time_t touched = 1600000000;
    const std::string ftyp = box("ftyp", "isom" + be(0, 4));
    auto mvhd = [&](int version, std::uint64_t created) {
        const std::string v = version == 1 ? std::string(1, '\1') + be(0, 3) + be(created, 8)
                                           : std::string(4, '\0') + be(created, 4);
        return box("mvhd", v + std::string(80, '\0'));
    };
    const struct {
        const char* name;
        std::string bytes;
        std::time_t expected;
    } cases[] = {
        {"v0", ftyp + box("moov", mvhd(0, made + k1904)), made},
        {"v1", ftyp + box("moov", mvhd(1, made + k1904)), made},
        {"zero", ftyp + box("moov", mvhd(0, 0)), touched},
        {"1999", ftyp + box("moov", mvhd(0, 946684799 + k1904)), touched},
        {"2000", ftyp + box("moov", mvhd(0, 946684800 + k1904)), 946684800},
        {"future", ftyp + box("moov", mvhd(1, std::time(nullptr) + 3 * 86400 + k1904)), touched},
        {"no moov", ftyp + box("mdat", "xx"), touched},
        {"lying size", ftyp + be(0x7FFFFFF0, 4) + "moov" + mvhd(0, made + k1904), touched},
        {"text", "not a video", touched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "clip.mov";
        WriteFile(path, c.bytes);
        const timeval times[2] = {{touched, 0}, {touched, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
        std::string root;
        const auto entry = SingleFileEntry(path, &root);
        ASSERT_TRUE(entry);
        std::tm local{};
        ASSERT_TRUE(::localtime_r(&c.expected, &local));
        char id[64];
        std::snprintf(id, sizeof id, "%02d%02d%02d%02d%02d%02d", local.tm_year % 100,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        EXPECT_EQ(FormatRecId(entry->recId), id);
    }
}

TEST_F(CatalogueTest, AnEmptyFoldersInfoHoldingFileAnnotationsStays) {
    Add("NORMAL/20100101_000000_I1.mp4");
    Add("clips/info");
    fs::remove(dir / "clips/info");
    {
        AnnotationStore store;
        ASSERT_TRUE(store.LoadAnnotations(root(), "clips/", AnnotationKey::ForFile("gone.mp4"), 9));
        ASSERT_EQ(store.SaveMemo("kept"), 1);
    }
    Add("other/info");
    Scan();
    EXPECT_FALSE(fs::exists(dir / "other"));
    EXPECT_EQ(Rows(dir / "clips/info", "SELECT * FROM velmora_tbl_file_memo"),
              (Table{{"gone.mp4", "kept"}}));
}

// ---- With annotations

constexpr double k0101 = 100101000000;  // 20100101_000000
constexpr double k0102 = 100102000000;  // 20100102_000000

TEST_F(CatalogueTest, RescanDropsAnnotationsOfDeletedRecordings) {
    Add("A/20100101_000000_I1.mp4");
    Add("A/20100102_000000_I1.mp4");
    for (double recId : {k0101, k0102}) {
        AnnotationStore store;
        ASSERT_TRUE(store.LoadAnnotations(root(), "A/", recId, 60));
        ASSERT_EQ(store.AddBookmark(5), 1);
        ASSERT_EQ(store.SaveMemo("memo"), 1);
    }
    ASSERT_EQ(Scan(100).annotations.commits, 1);
    // Opened after the scan: its memo row has no generation yet.
    Add("A/20100103_000000_I1.mp4");
    {
        AnnotationStore store;
        ASSERT_TRUE(store.LoadAnnotations(root(), "A/", 100103000000, 60));
        ASSERT_EQ(store.AddBookmark(9), 1);
    }
    fs::remove(dir / "A/20100102_000000_I1.mp4");
    fs::remove(dir / "A/20100103_000000_I1.mp4");
    const CatalogueScan second = Scan(200);
    EXPECT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.annotations.commits, 1);
    EXPECT_EQ(Rows(dir / "A/info", "SELECT * FROM velmora_tbl_rec_bookmark"),
              (Table{{"100101000000", "005", "200"}}));
    EXPECT_EQ(Rows(dir / "A/info", "SELECT * FROM velmora_tbl_rec_memo ORDER BY RecId"),
              (Table{{"100101000000", "memo", "200"}, {"100103000000", "", "<null>"}}));
}

TEST_F(CatalogueTest, FolderWhoseMarkingFailedIsNotSwept) {
    Add("A/20100101_000000_I1.mp4");
    Add("B/20100101_000000_I1.mp4");
    const std::vector<std::string> rows = {
        "INSERT INTO velmora_tbl_rec_bookmark VALUES ('100101000000', '005', '1')",
        "INSERT INTO velmora_tbl_rec_bookmark VALUES ('100102000000', '007', '1')",
    };
    test::CreateInfo(dir / "A/info", rows);
    test::CreateInfo(dir / "B/info", rows);

    // A's database is busy while the scan marks it, and free again right after.
    auto lock = std::make_unique<CppSQLite3DB>();
    lock->open(dir / "A/info");
    lock->query("BEGIN IMMEDIATE");
    std::vector<std::string> failed;
    const CatalogueScan scan = Scan(300, false, [&](const ScanProgress& p) {
        if (p.phase == ScanProgress::Phase::Annotations && p.outcome == MarkOutcome::Failed) {
            failed.push_back(p.folder);
            lock.reset();
        }
    });
    EXPECT_EQ(failed, std::vector<std::string>{"A"});
    EXPECT_EQ(scan.annotations.failedFolders, std::vector<std::string>{"A"});
    EXPECT_EQ(Rows(dir / "A/info", "SELECT * FROM velmora_tbl_rec_bookmark ORDER BY TimeIndex"),
              (Table{{"100101000000", "005", "1"}, {"100102000000", "007", "1"}}));
    EXPECT_EQ(Rows(dir / "B/info", "SELECT * FROM velmora_tbl_rec_bookmark"),
              (Table{{"100101000000", "005", "300"}}));
}

}  // namespace
}  // namespace nv

// Other cameras' file names read by themselves, and how their recordings show in the list.

#include "recordings/foreign_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordings/catalogue.h"
#include "recordings/rec_list_model.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

TEST(ForeignNames, EachFamilyGivesStartKindAndChannel) {
    struct Case {
        const char* name;
        const char* folder;
        std::string_view family;
        double recId;
        std::uint8_t kind;
        char channel;
    };
    const Case cases[] = {
        {"2024_0315_173951_0012F.MP4", "DCIM/Movie", kFamilyYearMonthday, 240315173951, kKindNormal,
         'F'},
        {"2024_0315_173952_0013R.MP4", "DCIM/Movie/RO", kFamilyYearMonthday, 240315173952,
         kKindEvent, 'R'},
        {"2024_0315_173951_001B.mov", "Parking", kFamilyYearMonthday, 240315173951, kKindParking,
         'B'},
        {"2024_0315_173951_000123.MP4", "", kFamilyYearMonthday, 240315173951, kKindNormal, 'F'},
        {"2024_03_15_173951_02_I.MP4", "Normal", kFamilyYmdCounter, 240315173951, kKindNormal, 'I'},
        {"2024_03_06_072552_D.MP4", "Event", kFamilyYmdCounter, 240306072552, kKindEvent, 'D'},
        {"2024_03_06_072552_3.mp4", "", kFamilyYmdCounter, 240306072552, kKindNormal, '3'},
        {"20240315_173951_NF.mp4", "Record", kFamilyKindChannel, 240315173951, kKindNormal, 'F'},
        {"20240315_173951_ER.mp4", "Record", kFamilyKindChannel, 240315173951, kKindEvent, 'R'},
        {"20240315_173951_PF.mp4", "", kFamilyKindChannel, 240315173951, kKindParking, 'F'},
        {"20240315_173951_MI.mp4", "", kFamilyKindChannel, 240315173951, kKindEvent, 'I'},
        // The name's own kind wins over its folder's.
        {"20240315_173951_NB.MOV", "Event", kFamilyKindChannel, 240315173951, kKindNormal, 'B'},
        {"REC_2024_03_06_07_25_52_F.MP4", "cont_rec", kFamilyRecEvt, 240306072552, kKindNormal,
         'F'},
        {"REC_2024_03_06_07_25_52_R.MP4", "parking_rec", kFamilyRecEvt, 240306072552, kKindParking,
         'R'},
        {"EVT_2024_03_06_07_25_52_F.MP4", "cont_rec", kFamilyRecEvt, 240306072552, kKindEvent, 'F'},
        {"MAN_2024_03_06_07_25_52_F.MP4", "", kFamilyRecEvt, 240306072552, kKindEvent, 'F'},
        {"FILE211202-151504-000406F.MOV", "Movie", kFamilyFileCounter, 211202151504, kKindNormal,
         'F'},
        {"NO20240315-173951-000123B.MP4", "Normal/Back", kFamilyFileCounter, 240315173951,
         kKindNormal, 'B'},
        {"EV20240315-173951-000124F.MP4", "Normal/Front", kFamilyFileCounter, 240315173951,
         kKindEvent, 'F'},
        {"PA20240229-000000-000125F.MP4", "", kFamilyFileCounter, 240229000000, kKindParking, 'F'},
        {"2099_1231_235959_001F.MP4", "", kFamilyYearMonthday, 991231235959, kKindNormal, 'F'},
        // AVI and MPEG-TS under the same names.
        {"2024_0315_173951_0012F.AVI", "", kFamilyYearMonthday, 240315173951, kKindNormal, 'F'},
        {"20240315_173951_ER.avi", "", kFamilyKindChannel, 240315173951, kKindEvent, 'R'},
        {"FILE211202-151504-000406F.TS", "", kFamilyFileCounter, 211202151504, kKindNormal, 'F'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ForeignName> n = ParseForeignName(c.name, c.folder);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->family, c.family);
        EXPECT_DOUBLE_EQ(n->recId, c.recId);
        EXPECT_EQ(n->kind, c.kind);
        EXPECT_EQ(n->channel, c.channel);
    }
}

TEST(ForeignNames, LookAlikesAreNoRecordings) {
    const char* const names[] = {
        // The recorder's own names, whatever sits at index 17 but a channel letter.
        "20101231_235959_E1.mp4",
        "20240315_173951_Nf.mp4",
        "abcdefghijklmnopqrstuv",
        // A channel letter at index 17 makes a name another camera's; it must still read.
        "2024031x_173951_NF.mp4",
        "20240315_173951_nF.mp4",
        "20240315-173951_NF.mp4",
        // Dates and times that do not exist.
        "2024_1315_173951_0012F.MP4",
        "2023_0229_173951_0012F.MP4",
        "2024_0431_173951_0012F.MP4",
        "2024_0315_243951_0012F.MP4",
        "2024_0315_176051_0012F.MP4",
        "2024_0315_173960_0012F.MP4",
        "1999_0315_173951_0012F.MP4",
        "2024_00_15_173951_F.MP4",
        "REC_2024_02_30_07_25_52_F.MP4",
        "FILE211302-151504-000406F.MOV",
        "NO20240315-253951-000123F.MP4",
        // Wrong lengths, letters where digits go, unknown prefixes and channels.
        "2024_0315_17395_0012F.MP4",
        "2024_0315_173951_12F.MP4",
        "2024_0315_173951_0000012F.MP4",
        "2024_0315_173951_0012X.MP4",
        "2024_0315_173951_0012FR.MP4",
        "2024_O315_173951_0012F.MP4",
        "2024_03_15_173951_02_X.MP4",
        "2024_03_15_173951__F.MP4",
        "REC_2024_03_06_07_25_52.MP4",
        "XYZ_2024_03_06_07_25_52_F.MP4",
        "rec_2024_03_06_07_25_52_F.MP4",
        "FILE211202-151504-000406.MOV",
        "XX20240315-173951-000123F.MP4",
        "NO20240315-173951-000123Z.MP4",
        // Sidecars and other extensions.
        "20240315_173951_N.gps",
        "20240315_173951_N.3gf",
        "2024_0315_173951_0012F.JPG",
        "2024_0315_173951_0012F.MP4.part",
        "2024_0315_173951_0012F.mkv",
        "2024_0315_173951_0012F.tsx",
        "2024_0315_173951_0012F",
        "",
    };
    for (const char* name : names) EXPECT_FALSE(ParseForeignName(name, "")) << name;
    // Index 17 counts characters, not bytes: with a wide character before it the letter is
    // still at 17, so the name is not the recorder's, and it does not read as a date either.
    EXPECT_FALSE(IsRecordingName("2024031가_173951_NF.mp4"));
    EXPECT_FALSE(ParseForeignName("2024031가_173951_NF.mp4", ""));
    // The byte at 17 is an 'F', the character at 17 the recorder's digit.
    EXPECT_TRUE(IsRecordingName("녹화101231_2359F9_E1.mp4"));
    EXPECT_TRUE(IsRecordingName("20101231_235959_E1.mp4"));
    EXPECT_FALSE(IsRecordingName("20240315_173951_NF.mp4"));
    EXPECT_FALSE(IsRecordingName("2024031x_173951_NF.mp4"));
}

TEST(ForeignNames, FoldersGiveKindAndChannelFoldersShareAKey) {
    const struct {
        const char* folder;
        std::uint8_t kind;
    } kinds[] = {
        {"", kKindNormal},
        {"DCIM/Movie", kKindNormal},
        {"DCIM/Movie/RO", kKindEvent},
        {"DCIM/Movie/ro", kKindEvent},
        {"Movie/Locked", kKindEvent},
        {"evt_rec", kKindEvent},
        {"manual_rec", kKindEvent},
        {"Emergency", kKindEvent},
        {"parking_rec", kKindParking},
        {"motion_rec", kKindParking},
        {"Parking/Front", kKindParking},
        {"Event/Back", kKindEvent},
        // The deepest folder that names a kind wins.
        {"Parking/RO", kKindEvent},
        {"Event/Parking", kKindParking},
        {"ROAD", kKindNormal},
    };
    for (const auto& k : kinds) EXPECT_EQ(KindOfFolder(k.folder), k.kind) << k.folder;

    const auto key = [](const char* name, const char* folder) {
        return ParseForeignName(name, folder)->groupKey;
    };
    const std::string front = key("NO20240315-173951-000123F.MP4", "Normal/Front");
    EXPECT_EQ(front, key("NO20240315-173951-000123B.MP4", "Normal/Back"));
    EXPECT_EQ(front, key("NO20240315-173951-000123B.MP4", "Normal/rear"));
    EXPECT_NE(front, key("EV20240315-173951-000123B.MP4", "Normal/Back"));  // another kind
    EXPECT_NE(front, key("NO20240315-173951-000123B.MP4", "Other/Back"));
    EXPECT_NE(key("2024_0315_173951_0012F.MP4", "Movie"),
              key("2024_0315_173951_0012R.MP4", "Movie/RO"));
}

TEST(ForeignNames, ChannelFilesPairWithinTwoSecondsAcrossDays) {
    const struct {
        const char* front;
        const char* rear;
        bool oneRecording;
    } cases[] = {
        {"2024_0315_173951_0012F.MP4", "2024_0315_173952_0013R.MP4", true},
        {"2024_0315_173951_0012F.MP4", "2024_0315_173953_0013R.MP4", true},
        {"2024_0315_173951_0012F.MP4", "2024_0315_173954_0013R.MP4", false},
        // A leap day's last second and the first of March are one second apart.
        {"2024_0229_235959_0012F.MP4", "2024_0301_000000_0013R.MP4", true},
        {"2023_1231_235959_0012F.MP4", "2024_0101_000000_0013R.MP4", true},
        {"2023_0228_235959_0012F.MP4", "2023_0301_000000_0013R.MP4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.front) + " " + c.rear);
        test::TempDir card;
        test::WriteFile(card / c.front, "video");
        test::WriteFile(card / c.rear, "video");
        ScanOptions options;
        options.readOnly = true;
        const CatalogueScan scan = ScanCatalogue(card.path(), options);
        ASSERT_EQ(scan.entries.size(), c.oneRecording ? 1u : 2u);
        EXPECT_EQ(scan.entries[0].fileName(), c.front);
        if (c.oneRecording) {
            EXPECT_EQ(scan.entries[0].channels().size(), 2u);
        }
    }
}

TEST(ForeignNames, CameraOrderFrontRearThenTheRest) {
    const struct {
        const char* channels;
        int rank;
    } ranks[] = {{"FA1", 0}, {"RB2", 1}, {"ITC3", 2}, {"D4", 3}};
    for (const auto& r : ranks) {
        for (const char* c = r.channels; *c; ++c) EXPECT_EQ(ChannelRank(*c), r.rank) << *c;
    }
}

TEST(ForeignNames, ListShowsParkingWithEventsAndTheChannelCount) {
    std::vector<RecordingEntry> catalogue(4);
    catalogue[0] = MakeCatalogueEntry("20240315_090000_I1.mp4", "");
    catalogue[1].recId = 240315100000;
    catalogue[1].kind = kKindParking;
    catalogue[1].extra().family = std::string(kFamilyKindChannel);
    catalogue[1].extra().fileName = "20240315_100000_PF.mp4";
    catalogue[1].extra().channels = {{"", "20240315_100000_PF.mp4", 'F'}};
    catalogue[2] = catalogue[1];
    catalogue[2].recId = 240315110000;
    catalogue[2].kind = kKindNormal;
    catalogue[2].extra().channels = {{"", "a.mp4", 'F'}, {"", "b.mp4", 'I'}, {"", "c.mp4", 'R'}};
    catalogue[3] = MakeCatalogueEntry("20240315_120000_E1.mp4", "");

    const bool all[3] = {true, true, false};
    const ListContent content = BuildListContent(catalogue, all, true, 2, 1);
    ASSERT_EQ(content.rows.size(), 4u);
    // Our own rows are as they always were; a one-channel file has no mark.
    EXPECT_EQ(content.rows[0].text, "024.03.15 - 09h00m00s");
    EXPECT_EQ(content.rows[1].text, "324.03.15 - 10h00m00s");
    EXPECT_EQ(content.rows[2].text, "024.03.15 - 11h00m00s\t3ch");
    EXPECT_EQ(ShownRowText(content.rows[2].text), "24.03.15 - 11h00m00s\t3ch");
    EXPECT_EQ(content.currentRow, 2);

    const bool normalOnly[3] = {true, false, false};
    std::vector<int> listed;
    for (const ListRow& row : BuildListContent(catalogue, normalOnly, false, -1, 1).rows) {
        listed.push_back(row.entry);
    }
    EXPECT_EQ(listed, (std::vector<int>{2, 0}));
    const bool eventsOnly[3] = {false, true, false};
    listed.clear();
    for (const ListRow& row : BuildListContent(catalogue, eventsOnly, true, -1, 1).rows) {
        listed.push_back(row.entry);
    }
    EXPECT_EQ(listed, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace nv

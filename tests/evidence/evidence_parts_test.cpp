// The parts of the evidence package that need no recordings: the hash, the checksum lines, the
// choice of recordings, the card's volume and root, sidecars and configuration files, the
// destination check and the report's text.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "evidence/card_volume.h"
#include "evidence/checksums.h"
#include "evidence/evidence_files.h"
#include "evidence/evidence_report.h"
#include "evidence/sha256.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using test::TempDir;
using test::WriteFile;

// Hashes the whole message with a single Update, so an empty message also sends a zero-length
// Update through the engine. The piecewise test below covers the other way of feeding it.
std::string Digest(const std::string& data, Sha256::Engine engine) {
    Sha256 hash(engine);
    hash.Update(data.data(), data.size());
    return hash.FinalHex();
}

// Fixed digests that owe nothing to another library. The lengths are 0, 3, 56 and 1,000,000 bytes;
// at 56 the padding no longer fits, since 56 + 1 marker byte + 8 length bytes = 65, so a second
// block is needed.
TEST(Sha256, KnownDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Both engines must give identical text, or a digest would depend on which engine had computed
    // it.
    for (const auto engine : {Sha256::Engine::Best, Sha256::Engine::Portable}) {
        for (const auto& [data, digest] : cases) {
            EXPECT_EQ(Digest(data, engine), digest) << data.size() << " bytes";
        }
    }
}

// Lengths on both sides of the one- and two-block padding edges, fed in pieces of every size.
TEST(Sha256, AgreesWithQtAcrossBlockEdgesAndPieces) {
    // A fixed seed keeps the data and the piece sizes the same on every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    // Padding adds at least 9 bytes: 55 + 9 = 64 just fills one block and 56 spills into a second;
    // 119 + 9 = 128 just fills two and 120 needs a third.
    for (const std::size_t size :
         {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 1000u, 4109u}) {
        std::string data(size, '\0');
        for (char& c : data) c = char(random());
        const QByteArray expected =
            QCryptographicHash::hash(QByteArrayView(data.data(), qsizetype(size)),
                                     QCryptographicHash::Sha256)
                .toHex();
        for (const auto engine : {Sha256::Engine::Best, Sha256::Engine::Portable}) {
            Sha256 hash(engine);
            // A piece is 0 to 139 bytes. Zero leaves `at` where it was and the loop draws again,
            // which also checks that an empty Update changes nothing; above 128 a piece spans more
            // than two blocks. Size 0 skips the loop, so the digest is taken without any Update.
            for (std::size_t at = 0; at < size;) {
                const std::size_t piece = std::min<std::size_t>(size - at, random() % 140);
                hash.Update(data.data() + at, piece);
                at += piece;
            }
            EXPECT_EQ(hash.FinalHex(), expected.toStdString()) << size << " bytes";
            // The object starts over after its digest.
            hash.Update("abc", 3);
            EXPECT_EQ(hash.FinalHex(),
                      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        }
    }
}

// Each line is written and then parsed back, so writer and parser must agree on the escaping. A
// backslash, newline or carriage return in the path is escaped and the line gains a leading
// backslash; a space or a star needs neither.
TEST(Checksums, LinesAsCoreutilsWritesAndReadsThem) {
    const std::string h(64, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"originals/NORMAL/x.mp4", h + "  originals/NORMAL/x.mp4\n"},
        {"sp ace*", h + "  sp ace*\n"},
        {"a\\b", "\\" + h + "  a\\\\b\n"},
        {"n\nl", "\\" + h + "  n\\nl\n"},
        {"c\rr", "\\" + h + "  c\\rr\n"},
    };
    for (const auto& [path, line] : cases) {
        EXPECT_EQ(ChecksumLine(h, path), line);
        // The parser takes a line without its newline, so the last character is cut off.
        const auto parsed = ParseChecksumLine(line.substr(0, line.size() - 1));
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->path, path);
        EXPECT_EQ(parsed->sha256, h);
    }
    // The binary-mode marker and upper-case digits are read too.
    const auto binary = ParseChecksumLine(std::string(64, 'A') + " *f");
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->sha256, h);
    EXPECT_EQ(binary->path, "f");
    // In order: a digit short, one space instead of two, no path, 64 characters with one not
    // hexadecimal, an unknown escape, a backslash with nothing after it, and a tab as separator.
    // The fourth shows that checking the length alone is not enough.
    for (const std::string& bad :
         {std::string(63, 'a') + "  f", h + " f", h + "  ", std::string(63, 'a') + "g  f",
          "\\" + h + "  a\\qb", "\\" + h + "  a\\", h + "\tf"}) {
        EXPECT_FALSE(ParseChecksumLine(bad)) << bad;
    }
}

// The path is judged component by component and is refused, not tidied up. A component that is
// empty, "." or ".." fails, which covers doubled and trailing slashes, while "..a" is an ordinary
// name.
TEST(Checksums, PathsThatStayInsideThePackage) {
    const std::pair<const char*, bool> cases[] = {
        {"originals/NORMAL/x.mp4", true},
        {"a", true},
        {"..a/b", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"a/../../x", false},
        {"a//b", false},
        {"./a", false},
        {"a/", false},
        {"a/.", false},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(IsSafeRelativePath(path), safe) << path;
}

// A trip of one-minute files that run 0.2 s into the next (one runs 1.5 s into it), an event
// file inside it, a later trip, a parked recording and a file without a start.
class Selection : public ::testing::Test {
  protected:
    // Each start comes from the file name and each length from the table. The file of 10:08:00
    // runs 61.5 s, to 10:09:01.5, and so overlaps the next by 1.5 s. The 10:09:00 file ends at
    // 10:10:00.2, leaving almost 20 minutes before 10:30:00, which makes that one a separate trip.
    void SetUp() override {
        const std::pair<const char*, double> files[] = {
            {"NORMAL/20261214_100000_I1.mp4", 60.2},  {"NORMAL/20261214_100100_I1.mp4", 60.2},
            {"NORMAL/20261214_100200_I1.mp4", 60.2},  {"NORMAL/20261214_100300_I1.mp4", 60.2},
            {"EVENT/20261214_100330_E1.mp4", 20.0},   {"NORMAL/20261214_100400_I1.mp4", 60.2},
            {"NORMAL/20261214_100500_I1.mp4", 60.2},  {"NORMAL/20261214_100600_I1.mp4", 60.2},
            {"NORMAL/20261214_100700_I1.mp4", 60.2},  {"NORMAL/20261214_100800_I1.mp4", 61.5},
            {"NORMAL/20261214_100900_I1.mp4", 60.2},  {"NORMAL/20261214_103000_I1.mp4", 60.2},
            {"PARKING/20261214_110000_P1.mp4", 60.2}, {"notes.mp4", 10.0},
        };
        for (const auto& [rel, seconds] : files) {
            const std::string path(rel);
            const std::size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
            catalogue.push_back(MakeCatalogueEntry(
                slash == std::string::npos ? path : path.substr(slash + 1), folder));
            // The key must be spelled just as Build asks for it, root included: the lookup uses
            // operator[], which answers 0 seconds for an unlisted path instead of reporting it
            // missing.
            lengths["/card/" + path] = seconds;
        }
        trips.Build("/card/", catalogue, TripOptions{}, TripEdits{},
                    [&](const std::string& p) -> std::optional<double> { return lengths[p]; });
    }
    // The position in the catalogue is the number by which the trips and the selection know a
    // recording. The name is given without its extension; -1 means that no entry has it.
    int Entry(const std::string& name) const {
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            if (catalogue[i].baseName == name) return int(i);
        }
        return -1;
    }
    // Keeps the time of day, so "20261214_100330_E1" becomes "100330". A set ignores order and
    // would hide duplicates. A base name under nine characters, such as "notes", would make substr
    // throw, so that case compares entry numbers instead.
    std::set<std::string> Names(const std::vector<int>& entries) const {
        std::set<std::string> out;
        for (int e : entries) out.insert(catalogue[std::size_t(e)].baseName.substr(9, 6));
        return out;
    }
    std::vector<RecordingEntry> catalogue;
    std::map<std::string, double> lengths;
    TripIndex trips;
};

TEST_F(Selection, MinutesAroundARecordingWithinItsTrip) {
    // `before` and `after` are minutes around the chosen recording; `trip` takes its whole trip
    // even when both are 0.
    struct Case {
        const char* chosen;
        int before, after;
        bool trip;
        std::set<std::string> expected;
    };
    // For 10:05:00 with two minutes either side the span is 10:03:00 to 10:08:00.2. The 10:02:00
    // file reaches 0.2 s into it and the 10:08:00 file starts 0.2 s before its end, so both stay
    // out: an overlap of 0.2 s is ignored and one of 1.5 s counts.
    const Case cases[] = {
        // The trip's first recording: nothing before it.
        {"20261214_100000_I1", 2, 2, false, {"100000", "100100", "100200"}},
        // In the middle: two minutes either side, the event file within them.
        {"20261214_100500_I1",
         2,
         2,
         false,
         {"100300", "100330", "100400", "100500", "100600", "100700"}},
        {"20261214_100500_I1", 1, 0, false, {"100400", "100500"}},
        // Minutes 0: the recording alone, its neighbours' 0.2 s overlap not counted...
        {"20261214_100500_I1", 0, 0, false, {"100500"}},
        // ...but an event file copying part of it, and a neighbour overlapping it by 1.5 s, are.
        {"20261214_100300_I1", 0, 0, false, {"100300", "100330"}},
        {"20261214_100800_I1", 0, 0, false, {"100800", "100900"}},
        {"20261214_100900_I1", 0, 0, false, {"100800", "100900"}},
        // The trip's last recording: the next trip starts 20 minutes later and is not taken.
        {"20261214_100900_I1", 2, 2, false, {"100700", "100800", "100900"}},
        {"20261214_100900_I1",
         60,
         60,
         false,
         {"100000", "100100", "100200", "100300", "100330", "100400", "100500", "100600", "100700",
          "100800", "100900"}},
        {"20261214_100330_E1", 0, 0, false, {"100300", "100330"}},
        {"20261214_100500_I1",
         0,
         0,
         true,
         {"100000", "100100", "100200", "100300", "100330", "100400", "100500", "100600", "100700",
          "100800", "100900"}},
        {"20261214_103000_I1", 2, 2, false, {"103000"}},
        {"20261214_110000_P1", 60, 60, false, {"110000"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(SelectEvidenceEntries(trips, Entry(c.chosen), c.before, c.after, c.trip)),
                  c.expected)
            << c.chosen << " " << c.before << "/" << c.after << (c.trip ? " trip" : "");
    }
    // Without a start on the camera clock a recording stands alone.
    const int notes = Entry("notes");
    EXPECT_EQ(SelectEvidenceEntries(trips, notes, 60, 60, true), std::vector<int>{notes});
}

TEST(CardVolume, MountInfoAndDiskLinks) {
    TempDir dir;
    // The space in the name exercises both escapes: \040 in the mount table and \x20 in the label
    // link.
    const std::string mount = dir / "CARD ONE";
    std::filesystem::create_directories(mount + "/DCIM");
    // An ordinary file plays the device node; the links are matched to it by where they lead.
    WriteFile(dir / "dev-sdb1", "");
    std::filesystem::create_directories(dir / "disk/by-uuid");
    std::filesystem::create_directories(dir / "disk/by-label");
    std::filesystem::create_symlink(dir / "dev-sdb1", dir / "disk/by-uuid/1234-ABCD");
    // A dangling link among the others must be passed over without ending the search.
    std::filesystem::create_symlink("/nonexistent", dir / "disk/by-uuid/FFFF-0000");
    std::filesystem::create_symlink(dir / "dev-sdb1", dir / "disk/by-label/CARD\\x20ONE");
    struct stat st {};
    // The mount lines need the real device number of the temporary folder, because the lookup
    // compares it with that of the path.
    ASSERT_EQ(::stat(mount.c_str(), &st), 0);
    const std::string number =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::string escaped = mount;
    escaped.replace(escaped.find(' '), 1, "\\040");
    // Three candidates for one path. The root line has the right device but a shorter mount point;
    // the DCIM line has the longest mount point but another device, 0:99; the card line wins. Its
    // optional field "shared:7" shows that the type and source must be found after the lone dash,
    // not at a fixed column.
    const std::string mountinfo = "22 1 " + number + " / / rw,relatime - ext4 /dev/vda1 rw\n" +
                                  "40 22 " + number + " / " + escaped +
                                  " rw,nosuid shared:7 - vfat " + dir / "dev-sdb1" + " rw\n" +
                                  "41 22 0:99 / " + escaped + "/DCIM rw - tmpfs tmpfs rw\n";
    const VolumeInfo v = VolumeOf(mount + "/DCIM", mountinfo, dir / "disk");
    EXPECT_EQ(v.mountPoint, mount);  // of the path's own device, the longest
    EXPECT_EQ(v.fsType, "vfat");
    EXPECT_EQ(v.uuid, "1234-ABCD");
    EXPECT_EQ(v.label, "CARD ONE");
    EXPECT_TRUE(IsRemovableVolume(v));
    // Nothing known: no links.
    const VolumeInfo bare = VolumeOf(mount, mountinfo, dir / "no-disk");
    EXPECT_EQ(bare.uuid, "");
    EXPECT_EQ(bare.label, "");

    // Octal \040 gives a space and \x41 gives "A". \x4g lacks a second hexadecimal digit and \9 is
    // not octal, so both stay as written.
    EXPECT_EQ(UnescapeMountText("a\\040b\\x41\\x4g\\9"), "a bA\\x4g\\9");
    // exfat counts as removable wherever it is mounted, while ext4 and xfs count only through a
    // mount point under /media or /run/media.
    const std::pair<VolumeInfo, bool> kinds[] = {
        {{"/", "ext4", "/dev/vda1", "", ""}, false},
        {{"/tmp", "tmpfs", "tmpfs", "", ""}, false},
        {{"/home", "btrfs", "/dev/vda2", "", ""}, false},
        {{"/srv/card", "exfat", "/dev/sdc1", "", ""}, true},
        {{"/media/user/DISK", "ext4", "/dev/sdd1", "", ""}, true},
        {{"/run/media/user/X", "xfs", "/dev/sdd1", "", ""}, true},
    };
    for (const auto& [volume, removable] : kinds) {
        EXPECT_EQ(IsRemovableVolume(volume), removable) << volume.mountPoint;
    }
}

// The refusal is a text, empty when the destination is acceptable. Paths are compared after links
// and ".." are resolved, and by whole components, so "cardigan" is not taken to lie inside "card".
// Destinations that do not exist yet must be judged too.
TEST(CardVolume, DestinationsOnTheCardAreRefused) {
    TempDir dir;
    std::filesystem::create_directories(dir / "card/NORMAL");
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_symlink(dir / "card", dir / "link-to-card");
    std::filesystem::create_symlink(dir / "card/NORMAL", dir / "elsewhere/normal");
    const std::pair<std::string, bool> cases[] = {
        {dir / "card", true},
        {dir / "card/", true},
        {dir / "card/package", true},
        {dir / "card/NORMAL/a/b", true},
        {dir / "elsewhere/../card/x", true},
        {dir / "link-to-card/package", true},
        {dir / "elsewhere/normal/package", true},
        {dir / "cardigan", false},
        {dir / "card-package", false},
        {dir / "elsewhere/package", false},
        {dir / "new/deep/package", false},
    };
    for (const auto& [out, refused] : cases) {
        EXPECT_EQ(!DestinationRefusal(dir / "card", out).empty(), refused) << out;
    }
}

TEST(CardFiles, SidecarsAndConfigurationFiles) {
    TempDir dir;
    // Near misses sit beside the real matches: another recording's sidecar, a longer name with the
    // same beginning, a second extension after the right one, and a configuration file one folder
    // too deep.
    for (const char* name :
         {"Record/20240315_100000_NF.mp4", "Record/20240315_100000_NR.mp4",
          "Record/20240315_100000_N.gps", "Record/20240315_100000_N.3gf", "Record/other.gps",
          "Record/20240315_1.nmea", "Record/X.mp4", "Record/X.GPS", "Record/X.nmea",
          "Record/X.gps.txt", "Record/XY.nmea", "setup.cfg", "CONFIG/TIME.CFG",
          "CONFIG/deeper/setup.cfg", "CONFIG/setup.cfg.bak"}) {
        WriteFile(dir / name, "x");
    }
    std::filesystem::create_directories(dir / "Record/Y.gps");  // a folder is no sidecar
    // Directory order is unspecified, so the lists are sorted before they are compared.
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // The reader's choice per kind by the name's start, or the exact base name.
    EXPECT_EQ(sorted(SidecarsOf(dir / "Record/20240315_100000_NF.mp4")),
              (std::vector<std::string>{"20240315_1.nmea", "20240315_100000_N.3gf",
                                        "20240315_100000_N.gps"}));
    // The extension matches in either case. X.gps.txt fails on its last extension, and XY.nmea
    // fails because a short name must match exactly and not just by its beginning.
    EXPECT_EQ(sorted(SidecarsOf(dir / "Record/X.mp4")),
              (std::vector<std::string>{"X.GPS", "X.nmea"}));
    // Only the card's top folder and CONFIG directly beneath it are searched, and the results are
    // paths relative to the card.
    EXPECT_EQ(sorted(ConfigFilesOf(dir.path())),
              (std::vector<std::string>{"CONFIG/TIME.CFG", "setup.cfg"}));
}

TEST(CardFiles, TheCardRootOfAFile) {
    TempDir dir;
    struct Case {
        const char* file;
        const char* root;
    };
    // These must exist before the guesses are made: for "video", the CONFIG folder inside is what
    // stops the climb at a name that would otherwise be passed, as "b/Video" is.
    WriteFile(dir / "own/CONFIG/setup.cfg", "");
    WriteFile(dir / "video/CONFIG/setup.cfg", "");
    const Case cases[] = {
        {"own/NORMAL/20261214_100000_I1.mp4", "own"},
        {"plain/EVENT/20261214_100000_E1.mp4", "plain"},
        {"video/NORMAL/20261214_100000_I1.mp4", "video"},  // a named folder holding the config
        {"a/DCIM/Movie/RO/2024_0315_091500_0003F.MP4", "a"},
        {"b/Video/Event/2024_03_15_094500_A.MP4", "b"},
        {"c/Normal/Front/NO20240315-113000-000001F.MP4", "c"},
        {"d/cont_rec/REC_2024_03_15_10_30_00_F.MP4", "d"},
        {"e/20261214_100000_I1.mp4", "e"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / c.file, "");
        EXPECT_EQ(GuessCardRoot(dir / c.file), dir / c.root) << c.file;
    }
    // Never more than three folders above the file's own.
    WriteFile(dir / "x/DCIM/Movie/RO/Front/f.MP4", "");
    // The file's own folder is Front; RO, Movie and DCIM are the three above it, so the climb ends
    // at DCIM. In the "a" case above, the third step just reaches the root.
    EXPECT_EQ(GuessCardRoot(dir / "x/DCIM/Movie/RO/Front/f.MP4"), dir / "x/DCIM");
}

TEST(Report, TextFromTheCardAndTheUserIsEscaped) {
    EvidenceReport r;
    r.program = "NuvoViewer 1.1.0";
    // Holds each character that needs escaping plus a line break. An ampersand must be escaped
    // once only, or "&lt;" would turn into "&amp;lt;".
    r.caseText = "<b>Case</b> & \"x\"\nsecond line";
    r.cameraModel = "<i>cam</i>";
    r.recordings.push_back({"NORMAL/<a>.mp4", "2026-12-14 08:00:00", "", "", 6});
    r.originals.push_back({"NORMAL/<a>.mp4", 12, std::string(64, 'f')});
    r.hasTrack = true;
    // 1234.5 m is 1.2345 km, printed with two decimals as 1.23.
    r.metres = 1234.5;
    r.averageKmh = 42;
    r.maxKmh = 61;
    const std::string html = EvidenceReportHtml(r);
    EXPECT_NE(html.find("&lt;b&gt;Case&lt;/b&gt; &amp; &quot;x&quot;<br>second line"),
              std::string::npos);
    EXPECT_NE(html.find("&lt;i&gt;cam&lt;/i&gt;"), std::string::npos);
    // The same name is in both the recordings and the originals, so this fails if either table
    // prints it raw.
    EXPECT_EQ(html.find("<a>"), std::string::npos);
    EXPECT_NE(html.find("Distance 1.23 km. Speed from GPS, not calibrated: average 42 km/h, "
                        "maximum 61 km/h"),
              std::string::npos);
    EXPECT_NE(html.find("offset not known"), std::string::npos);
    // The digest has to appear whole, as 64 unbroken characters, so that it can be searched for
    // and compared.
    EXPECT_NE(html.find(std::string(64, 'f')), std::string::npos);
}

}  // namespace
}  // namespace nv

// Evidence packages of generated cards: the recorder's own card of trips with its configuration
// folder, and another camera's card of every naming family. The real sha256sum checks each
// package; the card is compared before and after.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "device_config/device_settings.h"
#include "evidence/card_snapshot.h"
#include "evidence/checksums.h"
#include "evidence/evidence_files.h"
#include "evidence/evidence_package.h"
#include "recgen.h"
#include "support/process.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavutil/log.h>
}

namespace nv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::TempDir;
using test::WriteFile;

// sha256sum -c in the package folder, as a recipient would run it.
int Sha256sumCheck(const std::string& folder) {
    // The folder is handed over as $1, with "sh" filling $0, so spaces or quotes in the path are
    // never parsed by the shell. The cd is needed because the listed paths are relative to the
    // package, and the && makes a failed cd count as a failed check.
    return test::Run(
               {"/bin/sh", "-c", "cd \"$1\" && sha256sum --quiet -c SHA256SUMS", "sh", folder})
        .status;
}

// A parse error is recorded without stopping the test; the object returned is then empty, so later
// lookups give default values and fail in their own checks.
QJsonObject Manifest(const std::string& folder) {
    const std::string bytes = ReadFile(folder + "/package.json");
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes;
    return doc.object();
}

// Paths are relative to the folder and held in a set, so the order of the directory walk does not
// matter. Directories are left out; links and FIFOs to anything but a directory would be listed.
std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_directory()) out.insert(fs::relative(e.path(), folder).string());
    }
    return out;
}

// Both cards are generated once, as writing the recordings is shared work, and tests that must
// alter a card build their own. The out folder is new for each test and lies outside the cards,
// which a destination has to.
class EvidencePackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_QUIET);
        cards = new TempDir;
        std::string error;
        // The camera clock three minutes ahead of the fixes' UTC.
        ASSERT_TRUE(recgen::WriteTripCard(cards->path() + "/trip", 180, &error)) << error;
        ASSERT_TRUE(recgen::WriteDemoConfigFolder(cards->path() + "/trip", &error)) << error;
        // Adds the second configuration file that the package should collect; the info file below
        // plays the same part for the NORMAL folder.
        ASSERT_TRUE(WriteTimeFile(cards->path() + "/trip/CONFIG", 2026, 12, 14, 8, 0, 0, &error));
        WriteFile(cards->path() + "/trip/NORMAL/info", "the folder's annotations");
        ASSERT_TRUE(recgen::WriteForeignCard(cards->path() + "/foreign", "all", &error)) << error;
    }
    static void TearDownTestSuite() { delete cards; }

    static std::string Card(const std::string& rel) { return cards->path() + "/" + rel; }

    // Builds a request by finding the file on its card; with an empty root the root is worked out
    // from the path. If nothing is found, the failure is recorded and a blank request comes back.
    // The time span keeps its defaults, and the destination is the same for each call, so a test
    // that makes a second package has to set another.
    EvidenceRequest RequestFor(const std::string& file, const std::string& root = {}) {
        std::string error;
        auto card = FindRecordingOnCard(file, root, &error);
        EXPECT_TRUE(card) << error;
        EvidenceRequest r;
        if (!card) return r;
        r.root = card->root;
        r.catalogue = card->catalogue;
        r.entry = card->entry;
        r.outFolder = out / "package";
        return r;
    }

    static TempDir* cards;
    TempDir out;
};
TempDir* EvidencePackage::cards = nullptr;

TEST_F(EvidencePackage, TheRecorderCardsRecordingsAroundOneUntouched) {
    // Taken before the package is made and compared afterwards. It includes folder modification
    // times, so even a temporary file created and removed on the card would normally show.
    const auto before = Snapshot(Card("trip"));
    EvidenceRequest r = RequestFor(Card("trip/NORMAL/20261214_080006_I1.mp4"));
    ASSERT_EQ(r.root, Card("trip/"));
    // Quotes, a line feed, a backslash, angle brackets and non-ASCII letters must all come back
    // unchanged from package.json further down.
    r.caseText = "Collision at the \"Main St\" lights\n— 정지 \\ <end>";
    std::int64_t lastDone = -1, lastTotal = 0;
    // Starting at -1 lets a first report of 0 pass. Progress may never go back and must end with
    // done equal to total; returning true tells the maker to go on.
    r.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        return true;
    };
    const EvidenceResult result = MakeEvidencePackage(r);
    ASSERT_TRUE(result.complete) << result.message;
    const std::string pkg = result.folder;
    EXPECT_EQ(lastDone, lastTotal);

    // The first trip: the recordings two minutes either side of 080006 and the event copy; the
    // second trip (from 080045) stays out. Sidecar-free card: channels, info and configuration.
    const std::set<std::string> originals = {"originals/NORMAL/20261214_080000_I1.mp4",
                                             "originals/NORMAL/20261214_080006_I1.mp4",
                                             "originals/NORMAL/20261214_080012_I1.mp4",
                                             "originals/EVENT/20261214_080010_E1.mp4",
                                             "originals/NORMAL/20261214_080028_I1.mp4",
                                             "originals/NORMAL/info",
                                             "originals/CONFIG/setup.cfg",
                                             "originals/CONFIG/time.cfg"};
    std::set<std::string> expected = originals;
    expected.insert({"derived/report-working-copy.pdf", "package.json", "SHA256SUMS"});
    EXPECT_EQ(FilesUnder(pkg), expected);

    // Byte for byte, with the card's modification times, and checked by sha256sum itself.
    for (const std::string& rel : originals) {
        // Cutting the 10 characters of "originals/" gives the path on the card:
        // "originals/NORMAL/info" becomes "NORMAL/info".
        const std::string source = Card("trip/" + rel.substr(10));
        EXPECT_EQ(ReadFile(pkg + "/" + rel), ReadFile(source)) << rel;
        struct stat a {
        }, b{};
        ASSERT_EQ(::stat(source.c_str(), &a), 0);
        ASSERT_EQ(::stat((pkg + "/" + rel).c_str(), &b), 0);
        // Seconds and nanoseconds are compared separately, so a copy whose time was rounded to
        // whole seconds is caught.
        EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << rel;
        EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << rel;
    }
    EXPECT_EQ(Sha256sumCheck(pkg), 0);
    EXPECT_EQ(ReadFile(pkg + "/derived/report-working-copy.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(Snapshot(Card("trip")), before);

    const QJsonObject m = Manifest(pkg);
    EXPECT_EQ(m["program"].toString(), "NuvoViewer");
    EXPECT_EQ(m["version"].toString().toStdString(), EvidenceProgramVersion());
    EXPECT_TRUE(m["created_utc"].toString().endsWith('Z'));
    EXPECT_FALSE(m["user"].toString().isEmpty());
    EXPECT_FALSE(m["host"].toString().isEmpty());
    EXPECT_EQ(m["card"].toObject()["path"].toString().toStdString(), Card("trip"));
    EXPECT_EQ(m["case"].toString(), QString::fromUtf8(r.caseText.c_str()));
    EXPECT_TRUE(m["complete"].toBool());
    EXPECT_FALSE(m.contains("incomplete_reason"));
    // The offset is worked out from the recordings' fixes, hence the tolerance of a second, while
    // its text form must be exact. A camera start of 08:00:00 less three minutes gives the
    // 07:57:00 UTC expected below.
    EXPECT_NEAR(m["clock"].toObject()["offset_seconds"].toDouble(), 180.0, 1.0);
    EXPECT_EQ(m["clock"].toObject()["offset"].toString(), "UTC+00:03:00");
    const QJsonArray recordings = m["recordings"].toArray();
    // Four recordings from NORMAL and the one from EVENT; the info and configuration files are
    // listed under files instead.
    ASSERT_EQ(recordings.size(), 5);
    const QJsonObject first = recordings[0].toObject();
    EXPECT_EQ(first["file"].toString(), "originals/NORMAL/20261214_080000_I1.mp4");
    EXPECT_EQ(first["camera_start"].toString(), "2026-12-14T08:00:00");
    EXPECT_EQ(first["corrected_start_utc"].toString(), "2026-12-14T07:57:00Z");
    EXPECT_NEAR(first["length_seconds"].toDouble(), 6.0, 0.1);
    // Every file but the manifest and the checksums, with its size, time and hash.
    std::set<std::string> listed;
    for (const QJsonValue& v : m["files"].toArray()) {
        const QJsonObject f = v.toObject();
        const std::string path = f["path"].toString().toStdString();
        listed.insert(path);
        EXPECT_EQ(f["size"].toDouble(), double(fs::file_size(pkg + "/" + path))) << path;
        EXPECT_EQ(f["sha256"].toString().toStdString(), test::Sha256Of(pkg + "/" + path));
        EXPECT_TRUE(f["modified_utc"].toString().endsWith('Z'));
    }
    // The manifest cannot hold its own hash, and the checksum file is written from the finished
    // files, so neither appears in the manifest's list.
    expected.erase("package.json");
    expected.erase("SHA256SUMS");
    EXPECT_EQ(listed, expected);
    // Eight originals and the report make 9, and package.json makes 10. SHA256SUMS is not counted,
    // as it cannot list itself.
    EXPECT_EQ(result.files, int(expected.size()) + 1);

    const VerifyResult verified = VerifyPackage(pkg);
    EXPECT_TRUE(verified.ok) << verified.error;
    EXPECT_EQ(verified.listed, int(expected.size()) + 1);  // package.json is listed too
}

TEST_F(EvidencePackage, AnotherCamerasCardWithItsChannelsAndSidecars) {
    const auto before = Snapshot(Card("foreign"));
    // The root found from a file filed two named folders down.
    EvidenceRequest guessed = RequestFor(Card("foreign/DCIM/Movie/2024_0315_090000_0001F.MP4"));
    EXPECT_EQ(guessed.root, Card("foreign/"));
    const EvidenceResult one = MakeEvidencePackage(guessed);
    ASSERT_TRUE(one.complete) << one.message;
    // The two channels are paired although the second starts one second later and carries the next
    // number in its name.
    EXPECT_EQ(FilesUnder(one.folder + "/originals"),
              (std::set<std::string>{"DCIM/Movie/2024_0315_090000_0001F.MP4",
                                     "DCIM/Movie/2024_0315_090001_0002R.MP4"}));
    EXPECT_EQ(Sha256sumCheck(one.folder), 0);

    // Sidecars that leave the channel letter out come along with both channels.
    EvidenceRequest r =
        RequestFor(Card("foreign/BlackVue/Record/20240315_100000_NR.mp4"), Card("foreign"));
    // The first package already fills the default folder, and a folder with something in it is
    // refused.
    r.outFolder = out / "second";
    const EvidenceResult two = MakeEvidencePackage(r);
    ASSERT_TRUE(two.complete) << two.message;
    EXPECT_EQ(
        FilesUnder(two.folder + "/originals"),
        (std::set<std::string>{
            "BlackVue/Record/20240315_100000_NF.mp4", "BlackVue/Record/20240315_100000_NR.mp4",
            "BlackVue/Record/20240315_100000_N.gps", "BlackVue/Record/20240315_100000_N.3gf"}));
    EXPECT_EQ(Sha256sumCheck(two.folder), 0);
    EXPECT_TRUE(VerifyPackage(two.folder).ok);
    // One comparison at the end covers both packages made from this card.
    EXPECT_EQ(Snapshot(Card("foreign")), before);
}

TEST_F(EvidencePackage, VerifyFindsAChangedByteAMissingFileAndAnExtraOne) {
    EvidenceRequest r = RequestFor(Card("trip/NORMAL/20261214_080045_I1.mp4"));
    // With no minutes on either side the package stays small and the list of findings below is
    // easy to predict.
    r.beforeMinutes = r.afterMinutes = 0;
    const EvidenceResult result = MakeEvidencePackage(r);
    ASSERT_TRUE(result.complete) << result.message;
    const std::string pkg = result.folder;
    ASSERT_TRUE(VerifyPackage(pkg).ok);

    const std::string video = "originals/NORMAL/20261214_080045_I1.mp4";
    std::string bytes = ReadFile(pkg + "/" + video);
    ASSERT_GT(bytes.size(), 1000u);
    // Flips one bit in the middle and keeps the size, so a check of names and sizes alone would
    // miss it.
    bytes[bytes.size() / 2] ^= 1;
    fs::permissions(pkg + "/" + video, fs::perms::owner_write, fs::perm_options::add);
    WriteFile(pkg + "/" + video, bytes);
    fs::remove(pkg + "/derived/report-working-copy.pdf");
    WriteFile(pkg + "/originals/NORMAL/added.mp4", "x");
    WriteFile(pkg + "/notes.txt", "y");

    const VerifyResult v = VerifyPackage(pkg);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.changed, std::vector<std::string>{video});
    EXPECT_EQ(v.missing, std::vector<std::string>{"derived/report-working-copy.pdf"});
    EXPECT_EQ(v.unlisted, (std::vector<std::string>{"notes.txt", "originals/NORMAL/added.mp4"}));
    // The changed and the missing file are the two listed ones that do not match. The two added
    // files were never listed, so they do not lower this number.
    EXPECT_EQ(v.matched, v.listed - 2);
    EXPECT_NE(Sha256sumCheck(pkg), 0);

    // Lines that reach outside the package are not followed.
    WriteFile(pkg + "/SHA256SUMS", ReadFile(pkg + "/SHA256SUMS") + std::string(64, '0') +
                                       "  ../outside\n" + "not a line\n");
    // The first added line has the right form but its path leaves the folder, the second has no
    // hash at all; both are reported as bad lines.
    EXPECT_EQ(VerifyPackage(pkg).badLines.size(), 2u);
}

// A link or FIFO under a sidecar's or the configuration's name is skipped with a note and never
// opened; a name with a backslash and a line feed is copied and listed as coreutils escapes it.
TEST_F(EvidencePackage, LinksFifosAndOddNamesOnTheCard) {
    // A card of its own, since the odd entries made below would otherwise end up in the packages
    // of other tests.
    TempDir card;
    recgen::RecordingSpec spec;
    spec.durationMs = 2000;
    spec.start = {2026, 12, 14, 9, 0, 0};
    std::string error;
    fs::create_directories(card / "NORMAL");
    ASSERT_TRUE(recgen::WriteRecording(spec, card / "NORMAL/20261214_090000_I1.mp4", &error));
    WriteFile(out / "secret", "not on the card");
    // The link has a sidecar's name but leads to a file off the card. Had it been followed, the
    // package would contain the text of that file.
    fs::create_symlink(out / "secret", card / "NORMAL/20261214_090000_I1.gps");
    // Opening a FIFO for reading blocks until a writer comes, so a package maker that opened this
    // one would hang the test.
    ASSERT_EQ(::mkfifo((card / "NORMAL/info").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((card / "setup.cfg").c_str(), 0644), 0);
    // The name starts with the recording's own name, which makes it a sidecar, and goes on with a
    // space, a backslash and a line feed.
    const std::string odd = "NORMAL/20261214_090000_I1 \\odd\nname.nmea";
    WriteFile(card / odd, "$GPRMC,not a fix\n");
    const auto before = Snapshot(card.path());

    const EvidenceResult result =
        MakeEvidencePackage(RequestFor(card / "NORMAL/20261214_090000_I1.mp4"));
    ASSERT_TRUE(result.complete) << result.message;
    EXPECT_EQ(FilesUnder(result.folder + "/originals"),
              (std::set<std::string>{"NORMAL/20261214_090000_I1.mp4", odd}));
    // In the list the backslash is doubled and the line feed becomes a backslash and n. The search
    // starts at the two spaces after the hash; the sha256sum run below checks the rest of the
    // line's form.
    EXPECT_NE(ReadFile(result.folder + "/SHA256SUMS")
                  .find("  originals/NORMAL/20261214_090000_I1 \\\\odd\\nname.nmea\n"),
              std::string::npos);
    EXPECT_TRUE(VerifyPackage(result.folder).ok);
    const QJsonArray skipped = Manifest(result.folder)["not_copied"].toArray();
    // The three are the link and the two FIFOs. Leaving them out does not make the package
    // incomplete, but the message has to mention it.
    EXPECT_EQ(skipped.size(), 3);
    EXPECT_NE(result.message.find("not copied"), std::string::npos);
    EXPECT_EQ(Sha256sumCheck(result.folder), 0);
    EXPECT_EQ(Snapshot(card.path()), before);
}

TEST_F(EvidencePackage, DestinationsRefused) {
    const auto before = Snapshot(Card("trip"));
    EvidenceRequest r = RequestFor(Card("trip/NORMAL/20261214_080006_I1.mp4"));
    // The last path only turns out to be on the card once its ".." is resolved to trip/x, so
    // comparing the text with the card's NORMAL folder would not do. The card's root itself is
    // refused too.
    for (const std::string& inside : {Card("trip/package"), Card("trip/NORMAL/package"),
                                      Card("trip"), Card("trip/NORMAL/../x")}) {
        r.outFolder = inside;
        const EvidenceResult result = MakeEvidencePackage(r);
        EXPECT_FALSE(result.complete);
        // An empty folder in the result means that nothing was created, unlike a package that was
        // begun and then stopped.
        EXPECT_EQ(result.folder, "");
        EXPECT_NE(result.message.find("on the card"), std::string::npos) << result.message;
    }
    EXPECT_EQ(Snapshot(Card("trip")), before);

    // An existing folder with something in it, or a file: left as they were.
    WriteFile(out / "used/keep.txt", "mine");
    WriteFile(out / "a-file", "mine too");
    for (const std::string& taken : {out / "used", out / "a-file"}) {
        r.outFolder = taken;
        const EvidenceResult result = MakeEvidencePackage(r);
        EXPECT_FALSE(result.complete);
        EXPECT_FALSE(result.message.empty());
    }
    EXPECT_EQ(FilesUnder(out / "used"), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(ReadFile(out / "a-file"), "mine too");
    // An empty folder is taken.
    fs::create_directories(out / "empty");
    r.outFolder = out / "empty";
    // Keeps the copy short; what matters here is that the folder is accepted.
    r.beforeMinutes = r.afterMinutes = 0;
    EXPECT_TRUE(MakeEvidencePackage(r).complete);
}

// However it stops, the folder says it is incomplete and why, and has no SHA256SUMS.
void ExpectIncomplete(const EvidenceResult& result, const std::string& why) {
    EXPECT_FALSE(result.complete);
    // Stops this helper early, because the paths below would otherwise point at the root of the
    // file system.
    ASSERT_FALSE(result.folder.empty());
    EXPECT_NE(result.message.find(why), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(result.folder + "/SHA256SUMS"));
    const QJsonObject m = Manifest(result.folder);
    // The default of true makes a manifest without this key fail as well.
    EXPECT_FALSE(m["complete"].toBool(true));
    // The folder must explain itself without the program that made it, so the stored reason equals
    // the message given to the caller.
    EXPECT_EQ(m["incomplete_reason"].toString().toStdString(), result.message);
    const VerifyResult v = VerifyPackage(result.folder);
    EXPECT_FALSE(v.ok);
    EXPECT_NE(v.error.find(why), std::string::npos) << v.error;
}

TEST_F(EvidencePackage, ACancelLeavesAnIncompletePackage) {
    EvidenceRequest r = RequestFor(Card("trip/NORMAL/20261214_080006_I1.mp4"));
    int calls = 0;
    // The first two calls always go on. From the third, the answer is false as soon as bytes have
    // been copied, so the cancel falls in the middle of the work and not before it has begun.
    r.progress = [&](std::int64_t done, std::int64_t) { return ++calls < 3 || done == 0; };
    ExpectIncomplete(MakeEvidencePackage(r), "cancelled");
}

TEST_F(EvidencePackage, ACardTakenOutLeavesAnIncompletePackage) {
    TempDir card;
    std::string error;
    // The card is a subfolder so that one rename can take it away at once, while the temporary
    // folder stays for cleaning up.
    fs::create_directories(card / "c/NORMAL");
    for (const char* name : {"20261214_090000_I1.mp4", "20261214_090002_I1.mp4"}) {
        recgen::RecordingSpec spec;
        spec.durationMs = 2000;
        // Character 14 is the last digit of the time in the name, so the starts are seconds 0 and
        // 2. With two seconds each, the second recording follows directly on the first.
        spec.start = {2026, 12, 14, 9, 0, name[14] - '0'};
        ASSERT_TRUE(recgen::WriteRecording(spec, card / ("c/NORMAL/" + std::string(name)), &error));
    }
    EvidenceRequest r = RequestFor(card / "c/NORMAL/20261214_090000_I1.mp4");
    // The card goes once the first file is copied.
    r.progress = [&](std::int64_t done, std::int64_t) {
        // The check for existence keeps the rename to a single time; a second one would throw, as
        // the folder has gone by then.
        if (done > 0 && fs::exists(card / "c")) fs::rename(card / "c", card / "gone");
        return true;
    };
    ExpectIncomplete(MakeEvidencePackage(r), "the card was taken out");
}

TEST_F(EvidencePackage, AFullDiskLeavesAnIncompletePackage) {
    const std::string small = out / "small";
    fs::create_directories(small);
    // 64k is too little for the recordings, so the copy runs out of space. Without the right to
    // mount, the test is skipped.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    // Destroyed at the end of the test, after the incomplete package has been inspected and before
    // the fixture removes the folder that holds the mount.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small};
    EvidenceRequest r = RequestFor(Card("trip/NORMAL/20261214_080006_I1.mp4"));
    r.outFolder = small + "/package";
    ExpectIncomplete(MakeEvidencePackage(r), "the destination is full");
}

TEST_F(EvidencePackage, FramesAndAClipAddedAsWorkingCopies) {
    // The space after \xd8 also ends the hex escape; an "a" directly behind it would be read as
    // another hex digit.
    WriteFile(out / "frames/20261214_080006_front.jpg", "\xff\xd8 a frame");
    EvidenceRequest r = RequestFor(Card("trip/NORMAL/20261214_080006_I1.mp4"));
    r.beforeMinutes = r.afterMinutes = 0;
    r.extraDerived = {out / "frames/20261214_080006_front.jpg"};
    // Seconds 5 to 6.5 of the recording run on into the next one.
    r.clip = ClipRange{5, 6.5};
    std::int64_t lastDone = 0, lastTotal = 0;
    r.progress = [&](std::int64_t done, std::int64_t total) {
        lastDone = done;
        lastTotal = total;
        return true;
    };
    // On a worker thread, as the viewer makes it.
    EvidenceResult result;
    // Joined at once, so the request, the result and the counters captured by reference outlive
    // the thread and are never used by two threads at a time.
    std::thread([&] { result = MakeEvidencePackage(r); }).join();
    ASSERT_TRUE(result.complete) << result.message;
    // The added frame is copied byte for byte, with "-working-copy" put before its extension so
    // that it cannot be mistaken for an original.
    EXPECT_EQ(ReadFile(result.folder + "/derived/20261214_080006_front-working-copy.jpg"),
              "\xff\xd8 a frame");
    // In an MP4 file the first four bytes give the size of the first box and the next four its
    // type, "ftyp".
    EXPECT_EQ(ReadFile(result.folder + "/derived/clip-working-copy.mp4").substr(4, 4), "ftyp");
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(Sha256sumCheck(result.folder), 0);
    // The originals stay those of the recording alone.
    EXPECT_EQ(FilesUnder(result.folder + "/originals/NORMAL"),
              (std::set<std::string>{"20261214_080006_I1.mp4", "info"}));

    // A clip where nothing was recorded: the package stays incomplete and says why.
    r.outFolder = out / "no-clip";
    // Seconds 500 to 510 lie far beyond the end of the card's trip.
    r.clip = ClipRange{500, 510};
    ExpectIncomplete(MakeEvidencePackage(r), "the clip could not be made");
}

}  // namespace
}  // namespace nv

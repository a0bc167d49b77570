/*
 * Exercises the bookmarks and memo kept in a folder's SQLite "info" file, from both sides that
 * write to it. A store is loaded with a root, a folder and a key; it then answers from its memo
 * and flags and writes changes through to the file. The tests read the result back over a separate
 * connection or with a second store, so a value held only in memory would not pass. The scan
 * functions stamp rows with the number of the running scan and delete rows that carry a different
 * stamp. Other tests cover memo length and keys made from file names, whose rows live in tables of
 * their own.
 */
#include "annotations/annotation_store.h"
#include "annotations/memo_length.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "annotations/annotations_test_util.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using test::CreateInfo;
using test::ReadFile;
using test::Rows;
using test::WriteFile;
using Table = std::vector<std::vector<std::string>>;

// The century is dropped, and the twelve digits left are far below 2^53, so a double holds them
// exactly.
constexpr double kRecId = 101231235959;  // 20101231_235959

// Folder A exists before each test but its info file does not, so a test decides whether the store
// creates the file or finds one. The store is declared after the folder and is therefore destroyed
// first, while the folder object still exists.
class AnnotationStoreTest : public ::testing::Test {
  protected:
    // The store gets root and folder as strings that already end in a slash, with an empty folder
    // meaning the root itself. The scan functions take the folder without the slash, as "A".
    std::string root() const { return dir.path() + "/"; }
    std::string info() const { return dir / "A/info"; }
    void SetUp() override { std::filesystem::create_directories(dir / "A"); }

    test::TempDir dir;
    AnnotationStore store{200};
};

TEST_F(AnnotationStoreTest, FirstOpeningCreatesTablesAndAnEmptyMemoRow) {
    EXPECT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 30));
    EXPECT_EQ(store.memo(), "");
    ASSERT_NE(store.bookmarkFlags(), nullptr);
    EXPECT_EQ(*store.bookmarkFlags(), std::vector<std::uint8_t>(30, 0));
    // The third column, ReadId, stays NULL until a scan stamps the row. That NULL is what later
    // protects a new memo row from being swept.
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_rec_memo"),
              (Table{{"101231235959", "", "<null>"}}));
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_rec_bookmark"), Table{});

    // Reopening finds the row instead of adding another.
    EXPECT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 30));
    EXPECT_EQ(Rows(info(), "SELECT count(*) FROM velmora_tbl_rec_memo"), (Table{{"1"}}));
}

TEST_F(AnnotationStoreTest, IdentifierOf2009KeepsItsLeadingZero) {
    // Only eleven digits, because the year 09 loses its zero as a number. The text in the database
    // must be padded back to twelve, or a lookup by text would miss the recorder's own rows.
    const double recId2009 = 91231235959;
    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", recId2009, 30));
    ASSERT_EQ(store.SaveMemo("old year"), 1);
    ASSERT_EQ(store.AddBookmark(3), 1);
    EXPECT_EQ(Rows(info(), "SELECT RecId FROM velmora_tbl_rec_memo"), (Table{{"091231235959"}}));
    EXPECT_EQ(Rows(info(), "SELECT RecId FROM velmora_tbl_rec_bookmark"),
              (Table{{"091231235959"}}));

    // A second store has no memory of the first one's values, so what it reports must come from
    // the file.
    AnnotationStore again;
    ASSERT_TRUE(again.LoadAnnotations(root(), "A/", recId2009, 30));
    EXPECT_EQ(again.memo(), "old year");
    EXPECT_EQ((*again.bookmarkFlags())[3], 1);
}

TEST_F(AnnotationStoreTest, PositionsAreStoredWithAtLeastThreeDigits) {
    // Short positions are padded and long ones are not cut: 7 becomes "007" while 1000 stays
    // "1000". The column is declared VARCHAR(3), but SQLite does not enforce that length.
    const struct {
        int position;
        const char* stored;
    } cases[] = {{0, "000"}, {7, "007"}, {45, "045"}, {1000, "1000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // A timeline of 2000 seconds gives position 1000 a flag too. Each pass removes its
        // bookmark at the end, so the next one starts from an empty table.
        ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 2000));
        ASSERT_EQ(store.AddBookmark(c.position), 1);
        EXPECT_EQ((*store.bookmarkFlags())[c.position], 1);
        // A new bookmark gets an empty ReadId where a new memo row gets NULL. The scan has to
        // treat both as not yet stamped.
        EXPECT_EQ(Rows(info(), "SELECT RecId, TimeIndex, ReadId FROM velmora_tbl_rec_bookmark"),
                  (Table{{"101231235959", c.stored, ""}}));

        AnnotationStore reader;
        ASSERT_TRUE(reader.LoadAnnotations(root(), "A/", kRecId, 2000));
        EXPECT_EQ((*reader.bookmarkFlags())[c.position], 1);
        EXPECT_EQ(reader.ReadBookmarkPositions(), std::vector<int>{c.position});

        ASSERT_EQ(store.RemoveBookmark(c.position), 1);
        EXPECT_EQ((*store.bookmarkFlags())[c.position], 0);
        EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_rec_bookmark"), Table{});
    }
}

TEST_F(AnnotationStoreTest, FlagsCoverOnlyTheTimeline) {
    // The rows sit around the edges of a ten second timeline: 9 is the last second inside, 10 is
    // the first outside, and -1 lies before the start. The row at 002 belongs to a recording one
    // second earlier and must not show up here.
    CreateInfo(info(),
               {
                   "INSERT INTO velmora_tbl_rec_memo VALUES ('101231235959', 'm', '5')",
                   "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235959', '009', '5')",
                   "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235959', '010', '5')",
                   "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235959', '099', '5')",
                   "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235959', '-01', '5')",
                   "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235958', '002', '5')",
               });
    // durationSec 10: seconds 0-9; below one second: 100 percentage slots.
    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 10));
    // Of the five bookmarks stored, only 9 falls on a slot. The others must be skipped, since
    // writing their flags would run outside the vector.
    std::vector<std::uint8_t> expected(10, 0);
    expected[9] = 1;
    EXPECT_EQ(*store.bookmarkFlags(), expected);
    EXPECT_EQ(store.memo(), "m");
    EXPECT_EQ(store.AddBookmark(50), 1);  // stored, but no flag to set
    EXPECT_EQ(*store.bookmarkFlags(), expected);

    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 1));
    EXPECT_EQ(store.bookmarkFlags()->size(), 1u);  // one second: one slot

    // A length of zero switches to percentage slots, so bookmarks that were out of range at ten
    // seconds now have a flag. Slot 50 comes from the bookmark added above, which was stored
    // although it had no flag at the time.
    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 0));
    ASSERT_EQ(store.bookmarkFlags()->size(), 100u);
    for (int slot : {9, 10, 50, 99}) EXPECT_EQ((*store.bookmarkFlags())[slot], 1) << slot;
    // The position list is not limited by the timeline: it comes in ascending order and includes
    // "-01" as -1. The other recording's 2 is absent.
    EXPECT_EQ(store.ReadBookmarkPositions(), (std::vector<int>{-1, 9, 10, 50, 99}));
}

TEST_F(AnnotationStoreTest, MemoIsStoredByteForByte) {
    // These texts hold characters with a meaning in SQL, in LIKE patterns or in line handling,
    // plus text outside ASCII. The empty memo comes last, after a non-empty one was saved, so it
    // also shows that a memo can be cleared.
    const std::string memos[] = {
        "O'Neil",
        "back\\slash and \"quotes\"",
        "100% _done_",
        "two\nlines\r\n",
        "메모 ◑",
        "'); DROP TABLE velmora_tbl_rec_memo; --",
        "",
    };
    for (const auto& memo : memos) {
        ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 30));
        ASSERT_EQ(store.SaveMemo(memo), 1);
        EXPECT_EQ(store.memo(), memo);
        AnnotationStore reader;
        ASSERT_TRUE(reader.LoadAnnotations(root(), "A/", kRecId, 30));
        EXPECT_EQ(reader.memo(), memo);
    }
    // Seven saves leave one row, so saving replaces the memo of a recording instead of adding
    // another.
    EXPECT_EQ(Rows(info(), "SELECT count(*) FROM velmora_tbl_rec_memo"), (Table{{"1"}}));
}

TEST_F(AnnotationStoreTest, FileThatIsNoDatabaseIsKeptAsBackupAndReplaced) {
    const std::string text = "not a database, just some text\n";
    WriteFile(info(), text);
    // The backup name is already taken here. The older backup gives way to the file being
    // replaced, so only the latest one is kept.
    WriteFile(dir / "A/info.bak", "an older backup");
    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 30));
    EXPECT_EQ(ReadFile(dir / "A/info.bak"), text);
    EXPECT_EQ(store.memo(), "");
    ASSERT_NE(store.bookmarkFlags(), nullptr);
    // The replacement must be a working database with both tables, not merely an empty file.
    EXPECT_EQ(store.AddBookmark(4), 1);
    EXPECT_EQ(Rows(info(), "SELECT RecId, RecMemo FROM velmora_tbl_rec_memo"),
              (Table{{"101231235959", ""}}));
}

TEST_F(AnnotationStoreTest, UnrecoverableFilesLeaveAnEmptyMemoAndNoFlags) {
    // The two booleans are the expected results: the memo table decides what loading and saving a
    // memo return, the bookmark table what adding a bookmark returns.
    struct Case {
        const char* name;
        void (*prepare)(const std::string& info);
        bool memoTableUsable;
        bool bookmarkTableUsable;
    };
    const Case cases[] = {
        {"info is a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         false, false},
        {"info is a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false, false},
        {"only the bookmark table",
         [](const std::string& p) { test::Exec(p, test::kCreateTables[0]); }, false, true},
        // The memo is read; reading the bookmarks fails: no flags, playback goes on.
        {"only the memo table", [](const std::string& p) { test::Exec(p, test::kCreateTables[1]); },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a folder of its own, because the previous case leaves an info entry
        // behind that the next could not create again.
        test::TempDir local;
        const std::string path = local / "info";
        c.prepare(path);
        AnnotationStore s(50);
        EXPECT_EQ(s.LoadAnnotations(local.path() + "/", "", kRecId, 30), c.memoTableUsable);
        EXPECT_EQ(s.memo(), "");
        // Flags stay null in all four cases, even where one table works. Callers have to check the
        // pointer after a load that returned true as well.
        EXPECT_EQ(s.bookmarkFlags(), nullptr);
        EXPECT_EQ(s.SaveMemo("kept?"), c.memoTableUsable ? 1 : 0);
        // With only the bookmark table present, loading returns false and yet a bookmark can be
        // stored. A failed load therefore does not mean that later writes fail, and the missing
        // table is not added to the existing file.
        EXPECT_EQ(s.AddBookmark(3), c.bookmarkTableUsable ? 1 : 0);
        EXPECT_EQ(s.bookmarkFlags(), nullptr);
        // Nothing is moved aside here, unlike a plain file that is no database: the folder, the
        // FIFO and the incomplete databases stay where they are.
        EXPECT_FALSE(std::filesystem::exists(local / "info.bak"));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

// The calls report 0 instead of throwing, both before the first load and after closing, so a
// caller needs no open check of its own.
TEST_F(AnnotationStoreTest, NothingLoadedFailsQuietly) {
    EXPECT_EQ(store.AddBookmark(1), 0);
    EXPECT_EQ(store.RemoveBookmark(1), 0);
    EXPECT_EQ(store.SaveMemo("x"), 0);
    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", kRecId, 30));
    store.CloseAnnotations();
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.AddBookmark(1), 0);
    EXPECT_EQ(store.SaveMemo("x"), 0);
    // The rejected text must not linger as the memo, or the user would see something that was
    // never stored.
    EXPECT_EQ(store.memo(), "");
}

// ---- The scan side

class ScanBookkeepingTest : public AnnotationStoreTest {
  protected:
    void SetUp() override {
        // The base class makes folder A, and SQLite creates a missing file but not a missing
        // folder, so this has to run before the database is written.
        AnnotationStoreTest::SetUp();
        // 111 is still on the card, 222 is gone; 333 is gone but its memo row was made after
        // the last scan; 111 got a bookmark after the last scan.
        CreateInfo(info(),
                   {
                       "INSERT INTO velmora_tbl_rec_memo VALUES ('000000000111', 'a', '7')",
                       "INSERT INTO velmora_tbl_rec_memo VALUES ('000000000222', 'b', '7')",
                       "INSERT INTO velmora_tbl_rec_memo VALUES ('000000000333', 'c', NULL)",
                       "INSERT INTO velmora_tbl_rec_bookmark VALUES ('000000000111', '005', '7')",
                       "INSERT INTO velmora_tbl_rec_bookmark VALUES ('000000000111', '010', '')",
                       "INSERT INTO velmora_tbl_rec_bookmark VALUES ('000000000222', '005', '7')",
                   });
    }
    // Sorting makes the comparisons independent of the order in which SQLite happens to return the
    // rows.
    Table memos() { return Rows(info(), "SELECT * FROM velmora_tbl_rec_memo ORDER BY RecId"); }
    Table bookmarks() {
        return Rows(info(), "SELECT * FROM velmora_tbl_rec_bookmark ORDER BY RecId, TimeIndex");
    }
    // The scan functions open this connection themselves and have closed it again when they
    // return, on success as on failure. The caller only lends the object.
    CppSQLite3DB scanDb;
};

// With scan number 9, both bookmarks of 111 go to "9", from "7" and from empty alike. The rows of
// 222 keep their "7" and are deleted, while 333 survives because its NULL shows it was never
// stamped. Marking has to come before sweeping, or 111 would be deleted too. One commit covers
// both steps.
TEST_F(ScanBookkeepingTest, MarkAndSweepKeepsOnlyRecordingsStillThere) {
    int commits = 0;
    EXPECT_EQ(MarkRecordingPresent(scanDb, root(), "A", {111}, 9, true, &commits),
              MarkOutcome::Done);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(scanDb.isOpen());
    EXPECT_EQ(memos(), (Table{{"000000000111", "a", "9"}, {"000000000333", "c", "<null>"}}));
    EXPECT_EQ(bookmarks(), (Table{{"000000000111", "005", "9"}, {"000000000111", "010", "9"}}));
}

TEST_F(ScanBookkeepingTest, FailedMarkingChangesNothing) {
    CppSQLite3DB other;
    other.open(info());
    // This takes the write lock at once, so the scan cannot start writing. Reading is still
    // possible, which lets the next line take its copy while the lock is held.
    other.query("BEGIN IMMEDIATE");
    const Table before = bookmarks();
    // Limits the wait for the lock to 20 milliseconds, so the expected failure comes quickly.
    scanDb.setBusyTimeout(20);
    int commits = 0;
    EXPECT_EQ(MarkRecordingPresent(scanDb, root(), "A", {111}, 9, true, &commits),
              MarkOutcome::Failed);
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(scanDb.isOpen());
    other.query("ROLLBACK");
    EXPECT_EQ(bookmarks(), before);
}

TEST_F(ScanBookkeepingTest, ManyRecordingsOfOneFolderAreAllMarked) {
    // 1234 identifiers without any rows come first and 111 is last, so marking that stopped
    // partway through the list would leave its bookmarks with the old stamp and they would be
    // swept.
    std::vector<double> recIds;
    for (int i = 0; i < 1234; ++i) recIds.push_back(1000 + i);
    recIds.push_back(111);
    EXPECT_EQ(MarkRecordingPresent(scanDb, root(), "A", recIds, 9, true), MarkOutcome::Done);
    EXPECT_EQ(bookmarks(), (Table{{"000000000111", "005", "9"}, {"000000000111", "010", "9"}}));
}

TEST_F(ScanBookkeepingTest, FolderWithoutInfoGetsNone) {
    // Folder B does not exist at all. Marking reports that there is no info file and must not
    // create one.
    EXPECT_EQ(MarkRecordingPresent(scanDb, root(), "B", {111}, 9, true), MarkOutcome::NoInfoFile);
    EXPECT_FALSE(std::filesystem::exists(dir / "B/info"));
    std::filesystem::create_directories(dir / "C/info");  // a folder named info
    EXPECT_EQ(MarkRecordingPresent(scanDb, root(), "C", {111}, 9, true), MarkOutcome::NoInfoFile);
}

TEST_F(ScanBookkeepingTest, RootIsSweptOnlyWhenTheScanFoundSomething) {
    CreateInfo(root() + "info",
               {
                   "INSERT INTO velmora_tbl_rec_memo VALUES ('000000000444', 'r', '7')",
               });
    // Nothing found anywhere: nothing is touched.
    AnnotationBookkeeping none = MarkAndSweepAnnotations(scanDb, root(), {}, 9);
    // With no recordings to mark, a sweep would take each stamped row for a leftover and delete
    // it, so an empty scan result has to leave the files alone.
    EXPECT_EQ(none.commits, 0);
    EXPECT_EQ(Rows(root() + "info", "SELECT count(*) FROM velmora_tbl_rec_memo"), (Table{{"1"}}));

    std::vector<std::string> seen;
    AnnotationBookkeeping done = MarkAndSweepAnnotations(
        scanDb, root(), {{"A", {111}}, {"B", {555}}}, 9,
        [&](const std::string& folder, MarkOutcome) { seen.push_back(folder); });
    // The root is visited first although it is not in the list, and its row 444 is swept because
    // nothing marked it. B is reported to the callback but has no info file, so it counts neither
    // as opened nor as failed; the two commits belong to the root and A.
    EXPECT_EQ(done.commits, 2);
    EXPECT_EQ(done.databasesOpened, 2);
    EXPECT_TRUE(done.failedFolders.empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"", "A", "B"}));
    EXPECT_EQ(Rows(root() + "info", "SELECT count(*) FROM velmora_tbl_rec_memo"), (Table{{"0"}}));
    EXPECT_EQ(memos(), (Table{{"000000000111", "a", "9"}, {"000000000333", "c", "<null>"}}));
}

TEST(MemoLength, AsciiOneEverythingElseTwo) {
    // Some literals are split in two because a hex escape takes in as many hex digits as follow,
    // so the letter "a" would otherwise become part of the byte before it.
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\nb", 3},
        {"\xC3\xA9", 2},      // "é": two bytes in UTF-8
        {"\xEA\xB0\x80", 2},  // one Hangul syllable
        {"\xEA\xB0\x80"
         "a",
         3},
        {"\xF0\x9F\x98\x80", 2},  // outside the basic plane: still one character
        {"\xFF"
         "a",
         3},  // a stray byte counts as a character
        {std::string(150 * 3, '\0'), 450},
    };
    // The last case holds 450 zero bytes and counts 450, so the length must come from the string's
    // size and not from a terminator.
    for (const auto& [text, expected] : cases) EXPECT_EQ(MemoLength(text), expected);
    std::string hangul;
    for (int i = 0; i < 150; ++i) hangul += "\xEA\xB0\x80";
    // 150 Hangul syllables at two each make 300, which is exactly the limit.
    EXPECT_EQ(MemoLength(hangul), kMemoLimit);
}

TEST_F(AnnotationStoreTest, ReadingStoredAnnotationsCreatesNothing) {
    // No info: nothing stored, nothing made.
    StoredAnnotations none = ReadStoredAnnotations(root(), "A/", kRecId);
    EXPECT_FALSE(none.read);
    EXPECT_FALSE(std::filesystem::exists(info()));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "A"));

    CreateInfo(info(), {"INSERT INTO velmora_tbl_rec_memo VALUES ('101231235959', 'memo', '1')",
                        "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235959', '010', '1')",
                        "INSERT INTO velmora_tbl_rec_bookmark VALUES ('101231235959', '005', '')"});
    const std::string before = ReadFile(info());
    const StoredAnnotations stored = ReadStoredAnnotations(root(), "A/", kRecId);
    EXPECT_TRUE(stored.read);
    EXPECT_EQ(stored.memo, "memo");
    // The bookmarks were inserted as 10 and then 5, so the ascending order comes from the reader.
    EXPECT_EQ(stored.bookmarks, (std::vector<int>{5, 10}));
    // A file never annotated by name has no table of ours yet: nothing stored, still read.
    const StoredAnnotations byName =
        ReadStoredAnnotations(root(), "A/", AnnotationKey::ForFile("clip.mp4"));
    EXPECT_TRUE(byName.read);
    EXPECT_EQ(byName.memo, "");
    EXPECT_TRUE(byName.bookmarks.empty());
    EXPECT_EQ(ReadFile(info()), before);
    // One entry in the folder means the read left no journal or backup file beside info.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "A"), {}), 1);
}

TEST_F(AnnotationStoreTest, FilesNamedOtherwiseAreKeyedByNameBesideTheRecordersRows) {
    CreateInfo(info(), {"INSERT INTO velmora_tbl_rec_memo VALUES ('101231235959', 'ours', '1')"});
    const Table recorderRows = Rows(info(), "SELECT * FROM velmora_tbl_rec_memo");
    {
        AnnotationStore a{200};
        ASSERT_TRUE(a.LoadAnnotations(root(), "A/", AnnotationKey::ForFile("a.mp4"), 60));
        EXPECT_EQ(a.memo(), "");
        EXPECT_EQ(a.SaveMemo("clip a"), 1);
        EXPECT_EQ(a.AddBookmark(10), 1);
    }
    // Another name, even one that reads as the same identifier, sees none of it.
    AnnotationStore b{200};
    ASSERT_TRUE(b.LoadAnnotations(root(), "A/", AnnotationKey::ForFile("b.mp4"), 60));
    EXPECT_EQ(b.memo(), "");
    EXPECT_EQ((*b.bookmarkFlags())[10], 0);
    // Loading another key into a store already in use replaces its memo and flags with those of
    // the new key.
    ASSERT_TRUE(b.LoadAnnotations(root(), "A/", AnnotationKey::ForFile("a.mp4"), 60));
    EXPECT_EQ(b.memo(), "clip a");
    EXPECT_EQ((*b.bookmarkFlags())[10], 1);
    EXPECT_EQ(b.RemoveBookmark(10), 1);
    // Rows kept by name have no ReadId column, so there is no stamp by which a sweep could judge
    // them.
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_file_memo"), (Table{{"a.mp4", "clip a"}}));
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_file_bookmark"), Table{});
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_rec_memo"), recorderRows);
    EXPECT_TRUE(HoldsFileAnnotations(info()));

    // The scan's sweep never touches them.
    CppSQLite3DB scanDb;
    // The recorder's row carries stamp 1, not 777, and nothing marked it, so it goes. This shows
    // that the sweep really ran when the rows kept by name are still there afterwards.
    EXPECT_EQ(SweepAnnotations(scanDb, root(), "A", 777), MarkOutcome::Done);
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_rec_memo"), Table{});
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_file_memo"), (Table{{"a.mp4", "clip a"}}));
}

TEST_F(AnnotationStoreTest, LoadingByNameCreatesNothingUntilAStore) {
    // Loading by identifier creates the file at once, but loading by name does not, even when
    // writing at load is asked for.
    ASSERT_TRUE(store.LoadAnnotations(root(), "A/", AnnotationKey::ForFile("clip.mp4"), 30,
                                      InfoWrites::kAtLoad));
    EXPECT_EQ(store.ReadBookmarkPositions(), std::vector<int>{});
    // Removing a bookmark that was never stored counts as success and is no reason to create the
    // file.
    EXPECT_EQ(store.RemoveBookmark(5), 1);
    EXPECT_FALSE(std::filesystem::exists(info()));
    EXPECT_FALSE(HoldsFileAnnotations(info()));
    EXPECT_EQ(store.AddBookmark(5), 1);
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_file_bookmark"),
              (Table{{"clip.mp4", "005"}}));
    // The first stored bookmark also brings an empty memo row for the same name.
    EXPECT_EQ(Rows(info(), "SELECT * FROM velmora_tbl_file_memo"), (Table{{"clip.mp4", ""}}));
}

}  // namespace
}  // namespace nv

#pragma once
// Bookmarks and memos of recordings, kept in the SQLite file "info" of every recordings folder
// on the card.
//
// Two users: the main window opens the "info" of the playing recording's folder and reads and
// writes that recording's rows (AnnotationStore); the catalogue scan marks the rows of every
// recording it found with the scan's generation and deletes the rows of recordings that are
// gone (MarkAndSweepAnnotations).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "annotations/cpp_sqlite3.h"

namespace nv {

inline constexpr const char* kBookmarkTable = "velmora_tbl_rec_bookmark";
inline constexpr const char* kMemoTable = "velmora_tbl_rec_memo";
inline constexpr const char* kInfoFileName = "info";
// Tables of our own, in the same "info", for files not named as the recorder names its
// recordings: keyed by the file's name, never seen by the recorder's tables or their sweep.
inline constexpr const char* kFileBookmarkTable = "velmora_tbl_file_bookmark";
inline constexpr const char* kFileMemoTable = "velmora_tbl_file_memo";
// Slots of the timeline of a recording shorter than one second (read as a percentage).
inline constexpr int kShortRecordingSlots = 100;

// A recording identifier as stored: "%012.0f" (12 digits with leading zeros).
std::string FormatRecId(double recId);
// A bookmark position as stored: "%03d".
std::string FormatTimeIndex(int position);
// The generation of a scan started now: seconds since 1970-01-01 UTC, as a 32-bit number.
std::int32_t ScanGeneration();
// Number of bookmark flags of a recording: one per second, or 100 when shorter than a second.
int BookmarkSlotCount(int durationSec);

// Whose rows a recording's bookmarks and memo are: a recording named as the recorder names them
// by its identifier, in the recorder's tables; any other file by its name, in our own tables.
struct AnnotationKey {
    // A recording of the recorder is keyed by its identifier alone.
    AnnotationKey(double recordingId = 0)
        : recId(recordingId) {}  // NOLINT(google-explicit-constructor)
    static AnnotationKey ForFile(std::string name) {
        AnnotationKey key;
        key.fileName = std::move(name);
        return key;
    }
    bool byFileName() const { return !fileName.empty(); }

    double recId = 0;
    std::string fileName;
};

// What is stored for one recording, read without changing anything on the disk.
struct StoredAnnotations {
    bool read = false;  // false: the "info" is missing or could not be read (nothing stored)
    std::string memo;
    std::vector<int> bookmarks;  // ascending, without repeats
};
// Reads root + folder + "info" without creating or changing any file: a folder without one
// gives nothing stored.
StoredAnnotations ReadStoredAnnotations(const std::string& root, const std::string& folder,
                                        const AnnotationKey& key,
                                        int busyTimeoutMs = kDefaultBusyTimeoutMs);
// True when the "info" at path holds bookmarks or memos of files keyed by name.
bool HoldsFileAnnotations(const std::string& path);

// When a recording's "info" may be written: at once (a card's recording), or only when the user
// stores a bookmark or a memo (a file opened by itself, whose folder is not ours to change).
enum class InfoWrites { kAtLoad, kOnFirstStore };

// The playback side: one connection, open while a recording is loaded.
class AnnotationStore {
  public:
    explicit AnnotationStore(int busyTimeoutMs = kDefaultBusyTimeoutMs);

    // Opens root + folder + "info" (folder: the recording's relative folder with a trailing
    // "/", or empty), creating the file, its tables and the recording's memo row when missing;
    // an "info" that is not a database is kept as "info.bak" and replaced by a new one. Reads
    // the memo and the bookmark flags. Never throws: when nothing can be read the memo is
    // empty, there are no flags and the result is false.
    // With kOnFirstStore an "info" that is there is only read, a missing one stays missing,
    // and either is made ready as above by the first bookmark or memo stored. A file keyed by
    // name is always loaded so.
    bool LoadAnnotations(const std::string& root, const std::string& folder,
                         const AnnotationKey& key, int durationSec,
                         InfoWrites writes = InfoWrites::kAtLoad);
    // 1 on success, 0 on a database error (flags unchanged).
    int AddBookmark(int position);
    int RemoveBookmark(int position);
    // Stores the memo exactly as given: 1 on success, 0 on a database error (the memo shown
    // stays what it was).
    int SaveMemo(const std::string& text);
    void CloseAnnotations();
    // A card that may not be written: every load only reads, as with kOnFirstStore, and every
    // store (a bookmark added or removed, a memo) is refused with 0 without touching the disk.
    // Holds for the loads that follow until changed.
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }

    bool isOpen() const { return db_.isOpen(); }
    const std::string& memo() const { return memo_; }
    // One byte per timeline slot, 1 where a bookmark exists; null when reading them failed.
    const std::vector<std::uint8_t>* bookmarkFlags() const { return flags_ ? &*flags_ : nullptr; }
    // Every bookmark position stored for the loaded recording, ascending, without repeats;
    // nothing on a database error.
    std::optional<std::vector<int>> ReadBookmarkPositions();

  private:
    bool RecoverAnnotations(int errorCode, const std::string& path);
    // Opens the "info" for writing, made ready, when the load left that to the first store.
    bool ReadyForStore();
    void ReadBookmarkFlags(int durationSec);

    CppSQLite3DB db_;
    bool byFileName_ = false;
    std::string keyText_;  // the identifier as stored, or the file's name
    std::string path_;
    bool storeDeferred_ = false;
    bool readOnly_ = false;
    std::string memo_;
    std::optional<std::vector<std::uint8_t>> flags_;
};

// ---- The scan side

enum class MarkOutcome {
    NoInfoFile,  // the folder has no "info": nothing to do (the scan never creates one)
    Done,
    Failed,  // busy, locked, read-only or damaged: nothing of this folder changed
};

// The path of a folder's "info" for the scan (folder relative, without trailing "/").
std::string ScanInfoPath(const std::string& root, const std::string& folder);

// Opens the folder's "info" once and, in one transaction, writes the generation into the rows
// of the given recordings and, with sweep, deletes every row whose generation differs (rows of
// recordings no longer on the card, bookmarks added since the last scan of recordings now
// gone). A failure rolls the whole folder back, so a folder is never swept without its marks.
MarkOutcome MarkRecordingPresent(CppSQLite3DB& db, const std::string& root,
                                 const std::string& folder, const std::vector<double>& recIds,
                                 std::int32_t generation, bool sweep, int* commits = nullptr);
// Deletes the rows of every recording not marked with the generation.
MarkOutcome SweepAnnotations(CppSQLite3DB& db, const std::string& root, const std::string& folder,
                             std::int32_t generation, int* commits = nullptr);

struct FolderRecordings {
    std::string folder;  // relative, without trailing "/"; empty for the root
    std::vector<double> recIds;
    // False when the folder's listing broke off: recordings may be missing from recIds, so the
    // folder is marked but not swept.
    bool listedWhole = true;
};

struct AnnotationBookkeeping {
    int databasesOpened = 0;
    int commits = 0;
    std::vector<std::string> failedFolders;  // kept as they were, not swept in this scan
};

// The scan's bookkeeping after all recordings were found: every folder with recordings is
// marked and swept; the root's "info" is swept even when the root holds no recording (unless
// the root was listed only in part). Does nothing when the scan found no recording at all. onFolder
// is told each folder's outcome.
AnnotationBookkeeping MarkAndSweepAnnotations(
    CppSQLite3DB& db, const std::string& root, const std::vector<FolderRecordings>& found,
    std::int32_t generation,
    const std::function<void(const std::string& folder, MarkOutcome outcome)>& onFolder = {});

}  // namespace nv

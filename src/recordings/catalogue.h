#pragma once
// The catalogue of recordings under a recordings root: one scan walks the root and three levels
// of subfolders, recognises recordings by their 22-character names (and other cameras' channel
// files by their naming families, foreign_names.h), orders them by start time, keeps the
// annotation store's bookkeeping and removes folders left empty. A card holding other cameras'
// files is only read.
//
// The scan has no window of its own: a caller (the list window's loading step, the command-line
// tool) runs ScanCatalogue and may follow its progress through an observer.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annotation_store.h"
#include "annotations/cpp_sqlite3.h"
#include "recordings/recording_name.h"

namespace nv {

// One camera channel of a recording whose channels are separate files.
struct ChannelFile {
    std::string folder;    // relative folder with a trailing "/", or empty for the root
    std::string fileName;  // the whole file name
    char channel = 'F';    // the channel letter or digit as the name writes it
};

// What only a file opened by itself or another camera's recording has. Kept out of line: a card
// holds thousands of the recorder's own recordings, and each entry's size is paid in memory
// touched by every scan.
struct RecordingExtra {
    // A file opened by itself keeps its own name here, whatever its extension. Another
    // camera's recording keeps camera 1's file name here, so folder + fileName is always
    // camera 1's file.
    std::string fileName;
    // Another camera's naming family ("year_monthday", "kind_channel", ...); empty for a file
    // opened by itself.
    std::string family;
    // Another camera's recording written one file per channel: every channel file, camera 1
    // first, then camera 2, then the rest. Empty for recordings in one file.
    std::vector<ChannelFile> channels;
};

struct RecordingEntry {
    std::string folder;    // relative folder with a trailing "/", or empty for the root
    std::string baseName;  // the file name without its extension
    double recId = 0;      // YYMMDDhhmmss
    std::uint8_t kind = kKindNormal;

    RecordingEntry() = default;
    RecordingEntry(const RecordingEntry& other);
    RecordingEntry& operator=(const RecordingEntry& other);
    RecordingEntry(RecordingEntry&&) noexcept = default;
    RecordingEntry& operator=(RecordingEntry&&) noexcept = default;
    ~RecordingEntry() = default;

    // Empty for the entries of a scan of the recorder's own names (baseName + ".mp4").
    const std::string& fileName() const;
    // Empty for the recorder's own names and for a file opened by itself.
    const std::string& family() const;
    const std::vector<ChannelFile>& channels() const;
    // The out-of-line part, made on first use.
    RecordingExtra& extra();

  private:
    std::unique_ptr<RecordingExtra> extra_;
};

// Which files of one folder, in listing order, give catalogue entries of the recorder's own:
// names of 22 characters (IsRecordingName), and of several files listed one after the other
// with one base name (one recording with several extensions) only the first.
class FolderRecordingFilter {
  public:
    bool Accept(std::string_view fileName);

  private:
    std::string lastBaseName_;
};

// root + folder + baseName + ".mp4" (root + folder + fileName for a file opened by itself).
std::string RecordingPath(const std::string& root, const RecordingEntry& entry);
// Every file of an entry, camera 1 first: its channel files, or the one file of the entry.
std::vector<std::string> ChannelPaths(const std::string& root, const RecordingEntry& entry);
// The name shown for an entry: its file name.
std::string RecordingFileName(const RecordingEntry& entry);
// The catalogue entry of a collected file.
RecordingEntry MakeCatalogueEntry(const std::string& fileName, const std::string& folder);
// "/" appended unless the path is empty or already ends with one.
std::string RecordingsRoot(const std::string& path);
// A card taken out: the root no longer exists or cannot be listed.
bool IsRecordingsRootGone(const std::string& root);
// A folder the viewer may not write to: on a file system mounted read-only, or not writable
// for this user (a write-protected card, a folder without write permission).
bool IsCardReadOnly(const std::string& root);

struct ScanOptions {
    // List only: no annotation bookkeeping and nothing removed.
    bool readOnly = false;
    // The scan generation; taken at the start of the scan when not given.
    std::optional<std::int32_t> generation;
    // Busy time-out of the scan's database connection.
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
};

struct ScanProgress {
    enum class Phase { Listing, Annotations, Done };
    Phase phase = Phase::Listing;
    int foldersListed = 0;
    int recordingsFound = 0;
    // Annotations phase: the folder just handled and how it went.
    std::string folder;
    MarkOutcome outcome = MarkOutcome::NoInfoFile;
};
// Called on the thread that runs the scan, after each folder listed and each folder's
// annotations, and once at the end.
using ScanObserver = std::function<void(const ScanProgress&)>;

struct CatalogueScan {
    std::vector<RecordingEntry> entries;  // stable ascending order by recId
    bool rootListed = false;              // false: the root is missing or unreadable
    std::int32_t generation = 0;
    int foldersListed = 0;
    std::vector<std::string> unreadableFolders;  // relative; left untouched
    AnnotationBookkeeping annotations;
    // The card holds files of another camera's naming: the scan changed nothing on it, and
    // annotations are written only when the user stores one.
    bool foreignCard = false;
};

// The one entry of a regular file opened by itself, with its folder (ending with "/") in *root;
// nothing when the path is not a regular file. A name in the recorder's pattern
// (YYYYMMDD_hhmmss_K1.ext) gives its start and kind as in a scan. Any other name is a Normal
// recording whose start is its container's creation time when it holds a plausible one (a copy
// keeps it), else the file's modification time, in local time; 0 when there is none.
std::optional<RecordingEntry> SingleFileEntry(const std::string& path, std::string* root);

// The creation time of an ISO media file's movie header (`moov`/`mvhd`), as seconds since 1970
// (UTC); nothing when the file has none, or one before 2000 or more than a day ahead of now
// (the zero some tools write, a clock never set).
std::optional<std::time_t> ContainerCreationTime(const std::string& path);

// What an ISO media file's movie header says: its creation time (as above) and its length in
// seconds (0 when unknown). Nothing when the file has no movie header.
struct MovieHeader {
    std::optional<std::time_t> created;
    double durationSec = 0;
};
std::optional<MovieHeader> ReadMovieHeader(const std::string& path);

// The rows of an entry's bookmarks and memo, for the viewer and the command line alike: a
// recording named as the recorder names them by its identifier; any other file (another camera's
// channel files by camera 1's) by its name.
AnnotationKey AnnotationKeyOf(const RecordingEntry& entry);

CatalogueScan ScanCatalogue(const std::string& root, const ScanOptions& options = {},
                            const ScanObserver& observer = {});

}  // namespace nv

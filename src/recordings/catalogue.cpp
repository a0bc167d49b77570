#include "recordings/catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "base/regular_file.h"
#include "recordings/foreign_names.h"

namespace nv {

namespace {

// The root and three levels of folders below it are searched.
constexpr int kMaxDepth = 3;

enum class EntryType { Folder, File, Other };

// A symbolic link is never a folder to walk: it could lead off the card or back into the walk,
// and the scan deletes files and removes folders. A link to a file is read like the file.
EntryType TypeOf(DIR* dir, const dirent* entry) {
    switch (entry->d_type) {
        case DT_DIR:
            return EntryType::Folder;
        case DT_REG:
            return EntryType::File;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return EntryType::Other;
    }
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryType::Other;
    }
    if (S_ISDIR(info.st_mode)) return EntryType::Folder;
    if (S_ISREG(info.st_mode)) return EntryType::File;
    if (!S_ISLNK(info.st_mode)) return EntryType::Other;
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) return EntryType::Other;
    return S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
}

class CatalogueScanner {
  public:
    CatalogueScanner(const std::string& root, const ScanOptions& options,
                     const ScanObserver& observer)
        : root_(root), options_(options), observer_(observer) {}

    CatalogueScan ScanCatalogue();

  private:
    // Lists one folder (the root as the empty relative folder, depth 0) and, below depth 3,
    // the subfolders with short enough names. A subfolder is opened by its name in its parent
    // (parentFd) without following a link. Returns false when it could not be listed whole.
    bool ScanSubfolder(const std::string& folder, int depth, int parentFd = -1,
                       const std::string& name = {});
    void FillCatalogueEntries();
    void GroupChannelFiles(std::vector<std::pair<RecordingEntry, std::size_t>>* entries) const;
    void RemoveEmptyFolders() const;
    void KeepAnnotations();
    void Report(ScanProgress::Phase phase, const std::string& folder = {},
                MarkOutcome outcome = MarkOutcome::NoInfoFile);

    const std::string root_;
    const ScanOptions& options_;
    const ScanObserver& observer_;
    // The recorder's own files found, kept small: a card holds thousands, and every byte of
    // each is memory the scan touches for the first time. Grown without moving what is there.
    struct OwnFile {
        double recId = 0;
        std::uint32_t order = 0;   // walking position
        std::uint32_t folder = 0;  // into folders_
        std::uint32_t nameAt = 0;  // base name: names_[nameAt, nameAt + nameSize)
        std::uint8_t nameSize = 0;
        std::uint8_t kind = kKindNormal;
    };
    std::deque<OwnFile> collected_;
    std::string names_;
    // The relative folders that hold files of ours, in walking order.
    std::vector<std::string> folders_;
    // Another camera's channel files, in walking order.
    struct ChannelFileFound {
        std::string folder;
        std::string fileName;
        ForeignName name;
        std::size_t order = 0;
    };
    std::vector<ChannelFileFound> channelFiles_;
    std::size_t filesWalked_ = 0;
    // Folders left without recordings, children before their parent, with the identity they
    // had when listed: they go only after the whole walk, once the card is known to be ours.
    struct EmptyFolder {
        std::string folder;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<EmptyFolder> emptyFolders_;
    // Folders whose listing broke off: their recordings count, but nothing in them is swept.
    std::unordered_set<std::string> partlyListed_;
    CatalogueScan result_;
};

void CatalogueScanner::Report(ScanProgress::Phase phase, const std::string& folder,
                              MarkOutcome outcome) {
    if (!observer_) return;
    ScanProgress progress;
    progress.phase = phase;
    progress.foldersListed = result_.foldersListed;
    progress.recordingsFound = static_cast<int>(collected_.size() + channelFiles_.size());
    progress.folder = folder;
    progress.outcome = outcome;
    observer_(progress);
}

bool CatalogueScanner::ScanSubfolder(const std::string& folder, int depth, int parentFd,
                                     const std::string& name) {
    const int fd = folder.empty() ? ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : ::openat(parentFd, name.c_str(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        if (!folder.empty()) result_.unreadableFolders.push_back(folder);
        return false;
    }
    int subfolders = 0;
    int accepted = 0;
    std::uint32_t folderIndex = 0;
    FolderRecordingFilter filter;
    const FolderReading folderReading = ReadFolder(folder);
    bool readError = false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            readError = errno != 0;
            break;
        }
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        const EntryType type = TypeOf(dir, entry);
        if (type == EntryType::Folder) {
            ++subfolders;
            if (depth < kMaxDepth && CharacterCount(entryName) <= kMaxFolderNameLength) {
                const std::string name(entryName);
                ScanSubfolder(folder.empty() ? name : folder + "/" + name, depth + 1, ::dirfd(dir),
                              name);
            }
        } else if (type == EntryType::File) {
            const std::size_t order = filesWalked_++;
            // A name of the recorder's is never read as another camera's: the families are
            // tried only on names that cannot be ours.
            if (IsRecordingName(entryName)) {
                if (filter.Accept(entryName)) {
                    // Subfolders listed in between add their own folders: this one's is kept.
                    if (accepted == 0) {
                        folderIndex = static_cast<std::uint32_t>(folders_.size());
                        folders_.push_back(folder);
                    }
                    const std::string_view base = BaseNameView(entryName);
                    collected_.push_back({RecIdOf(entryName), static_cast<std::uint32_t>(order),
                                          folderIndex, static_cast<std::uint32_t>(names_.size()),
                                          static_cast<std::uint8_t>(base.size()),
                                          KindOf(entryName)});
                    names_ += base;
                    ++accepted;
                }
            } else if (std::optional<ForeignName> foreign =
                           ParseForeignName(entryName, folderReading)) {
                // Listed whatever its size, as the recorder's own names are: a stat of every
                // file would cost as much as the whole listing.
                result_.foreignCard = true;
                channelFiles_.push_back(
                    {folder, std::string(entryName), std::move(*foreign), order});
            }
        }
    }
    ++result_.foldersListed;
    Report(ScanProgress::Phase::Listing, folder);
    if (readError) {
        // Listing broke off (a card pulled out, a read error): judge nothing in it as empty.
        ::closedir(dir);
        partlyListed_.insert(folder);
        if (!folder.empty()) result_.unreadableFolders.push_back(folder);
        return false;
    }
    if (subfolders == 0 && accepted == 0) {
        struct stat info {};
        if (::fstat(::dirfd(dir), &info) == 0) {
            emptyFolders_.push_back({folder, info.st_dev, info.st_ino});
        }
    }
    ::closedir(dir);
    return true;
}

void CatalogueScanner::RemoveEmptyFolders() const {
    for (const EmptyFolder& empty : emptyFolders_) {
        // The chosen folder itself is the user's: it is never removed.
        if (empty.folder.empty()) continue;
        // Nothing left to annotate: the folder's database and the folder itself go. Removing
        // the folder fails harmlessly when other files remain in it. The folder is reached again
        // one component at a time without following a link, and only when it is still the
        // folder the walk listed.
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int parentFd = -1;
        std::string name;
        std::size_t from = 0;
        while (fd >= 0 && from < empty.folder.size()) {
            const std::size_t slash = empty.folder.find('/', from);
            name = empty.folder.substr(from, slash == std::string::npos ? slash : slash - from);
            from = slash == std::string::npos ? empty.folder.size() : slash + 1;
            const int next =
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (parentFd >= 0) ::close(parentFd);
            parentFd = fd;
            fd = next;
        }
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_dev == empty.device &&
            info.st_ino == empty.inode) {
            // Bookmarks and memos of files named otherwise than ours are no recording's rows
            // to sweep: an "info" holding them stays, and so does its folder.
            if (!HoldsFileAnnotations(ScanInfoPath(root_, empty.folder))) {
                ::unlinkat(fd, kInfoFileName, 0);
            }
            ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        }
        if (fd >= 0) ::close(fd);
        if (parentFd >= 0) ::close(parentFd);
    }
}

void CatalogueScanner::FillCatalogueEntries() {
    std::vector<std::pair<RecordingEntry, std::size_t>> grouped;
    GroupChannelFiles(&grouped);
    // Equal identifiers keep their walking order. Both lists are put in order on their own and
    // merged, so each entry is built once in its place.
    std::sort(collected_.begin(), collected_.end(), [](const OwnFile& a, const OwnFile& b) {
        return a.recId != b.recId ? a.recId < b.recId : a.order < b.order;
    });
    std::sort(grouped.begin(), grouped.end(), [](const auto& a, const auto& b) {
        return a.first.recId != b.first.recId ? a.first.recId < b.first.recId : a.second < b.second;
    });
    result_.entries.reserve(collected_.size() + grouped.size());
    auto own = collected_.begin();
    auto other = grouped.begin();
    while (own != collected_.end() || other != grouped.end()) {
        const bool takeOwn = other == grouped.end() ||
                             (own != collected_.end() &&
                              (own->recId != other->first.recId ? own->recId < other->first.recId
                                                                : own->order < other->second));
        if (!takeOwn) {
            result_.entries.push_back(std::move(other->first));
            ++other;
            continue;
        }
        RecordingEntry& entry = result_.entries.emplace_back();
        entry.baseName.assign(names_, own->nameAt, own->nameSize);
        const std::string& folder = folders_[own->folder];
        if (!folder.empty()) entry.folder = folder + "/";
        entry.kind = own->kind;
        entry.recId = own->recId;
        ++own;
    }
}

void CatalogueScanner::GroupChannelFiles(
    std::vector<std::pair<RecordingEntry, std::size_t>>* entries) const {
    // Channel files of one family, kind and folder (channel folders set aside) that start
    // within this many seconds of each other are one recording.
    constexpr std::int64_t kSameStart = 2;
    constexpr std::size_t kCameras = 4;
    std::unordered_map<std::string, std::vector<std::size_t>> byKey;
    for (std::size_t i = 0; i < channelFiles_.size(); ++i) {
        byKey[channelFiles_[i].name.groupKey].push_back(i);
    }
    for (auto& [key, files] : byKey) {
        std::stable_sort(files.begin(), files.end(), [this](std::size_t a, std::size_t b) {
            return channelFiles_[a].name.startSeconds < channelFiles_[b].name.startSeconds;
        });
        struct Group {
            std::int64_t start = 0;
            std::array<int, kCameras> cameras{-1, -1, -1, -1};
        };
        std::vector<Group> groups;
        std::size_t open = 0;  // the first group still within reach
        for (const std::size_t i : files) {
            const ChannelFileFound& f = channelFiles_[i];
            const auto camera = static_cast<std::size_t>(ChannelRank(f.name.channel));
            while (open < groups.size() && groups[open].start < f.name.startSeconds - kSameStart)
                ++open;
            // The earliest recording that lacks this camera takes the file; a second file for a
            // camera already filled is a recording of its own.
            Group* group = nullptr;
            for (std::size_t g = open; g < groups.size() && !group; ++g) {
                if (groups[g].cameras[camera] < 0) group = &groups[g];
            }
            if (!group) {
                groups.push_back({f.name.startSeconds, {-1, -1, -1, -1}});
                group = &groups.back();
            }
            group->cameras[camera] = static_cast<int>(i);
        }
        for (const Group& group : groups) {
            RecordingEntry entry;
            std::size_t order = SIZE_MAX;
            for (const int i : group.cameras) {
                if (i < 0) continue;
                const ChannelFileFound& f = channelFiles_[static_cast<std::size_t>(i)];
                const std::string folder = f.folder.empty() ? std::string() : f.folder + "/";
                RecordingExtra& extra = entry.extra();
                if (extra.channels.empty()) {
                    entry.folder = folder;
                    extra.fileName = f.fileName;
                    entry.baseName = f.fileName.substr(0, f.fileName.rfind('.'));
                    entry.recId = f.name.recId;
                    entry.kind = f.name.kind;
                    extra.family = std::string(f.name.family);
                }
                extra.channels.push_back({folder, f.fileName, f.name.channel});
                order = std::min(order, f.order);
            }
            entries->emplace_back(std::move(entry), order);
        }
    }
}

void CatalogueScanner::KeepAnnotations() {
    std::vector<FolderRecordings> found;
    found.reserve(folders_.size() + 1);
    for (const std::string& folder : folders_) {
        found.push_back({folder, {}, !partlyListed_.contains(folder)});
    }
    for (const OwnFile& file : collected_) found[file.folder].recIds.push_back(file.recId);
    // A root listed in part may hold recordings not seen: its database is not swept either.
    if (partlyListed_.contains("") &&
        std::find(folders_.begin(), folders_.end(), "") == folders_.end()) {
        found.push_back({"", {}, false});
    }
    CppSQLite3DB scanDb;
    scanDb.setBusyTimeout(options_.busyTimeoutMs);
    result_.annotations =
        MarkAndSweepAnnotations(scanDb, root_, found, result_.generation,
                                [this](const std::string& folder, MarkOutcome outcome) {
                                    Report(ScanProgress::Phase::Annotations, folder, outcome);
                                });
}

CatalogueScan CatalogueScanner::ScanCatalogue() {
    result_.generation = options_.generation ? *options_.generation : ScanGeneration();
    collected_.clear();
    names_.clear();
    folders_.clear();
    result_.rootListed = ScanSubfolder("", 0);
    FillCatalogueEntries();
    // Another camera's card keeps what that camera wrote: nothing on it is removed or created.
    // A tree without a single recording of ours is no card of ours (a fresh card before its
    // first recording, a home folder chosen by mistake): nothing in it is ours to tidy either.
    if (!options_.readOnly && !result_.foreignCard && !collected_.empty()) {
        RemoveEmptyFolders();
        KeepAnnotations();
    }
    collected_.clear();
    Report(ScanProgress::Phase::Done);
    return std::move(result_);
}

// The relative folder a scan of the card would give a file in this folder: its last three
// components, the deepest a scan enters.
std::string ScanFolderOf(const std::string& folderPath) {
    std::string_view rest(folderPath);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::size_t from = rest.size();
    for (int level = 0; level < kMaxDepth && from != std::string_view::npos && from > 0; ++level) {
        from = rest.rfind('/', from - 1);
    }
    if (from != std::string_view::npos && from < rest.size() && rest[from] == '/') ++from;
    if (from == std::string_view::npos) from = 0;
    return std::string(rest.substr(from));
}

// YYYYMMDD_hhmmss_K1.ext: a name the recorder writes, whose start and kind it gives.
bool IsRecorderPatternName(const std::string& name) {
    const auto digits = [&name](std::size_t from, std::size_t count) {
        return std::all_of(name.begin() + std::ptrdiff_t(from),
                           name.begin() + std::ptrdiff_t(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    return IsRecordingName(name) && name.size() == kRecordingNameLength && digits(0, 8) &&
           name[8] == '_' && digits(9, 6) && name[15] == '_';
}

}  // namespace

RecordingEntry::RecordingEntry(const RecordingEntry& other)
    : folder(other.folder),
      baseName(other.baseName),
      recId(other.recId),
      kind(other.kind),
      extra_(other.extra_ ? std::make_unique<RecordingExtra>(*other.extra_) : nullptr) {}

RecordingEntry& RecordingEntry::operator=(const RecordingEntry& other) {
    if (this != &other) *this = RecordingEntry(other);
    return *this;
}

namespace {
const RecordingExtra kNoExtra;
}  // namespace

const std::string& RecordingEntry::fileName() const {
    return (extra_ ? *extra_ : kNoExtra).fileName;
}
const std::string& RecordingEntry::family() const {
    return (extra_ ? *extra_ : kNoExtra).family;
}
const std::vector<ChannelFile>& RecordingEntry::channels() const {
    return (extra_ ? *extra_ : kNoExtra).channels;
}
RecordingExtra& RecordingEntry::extra() {
    if (!extra_) extra_ = std::make_unique<RecordingExtra>();
    return *extra_;
}

AnnotationKey AnnotationKeyOf(const RecordingEntry& entry) {
    // Scan entries of the recorder's own keep no file name.
    if (entry.fileName().empty() ||
        (entry.family().empty() && IsRecorderPatternName(entry.fileName()))) {
        return AnnotationKey(entry.recId);
    }
    return AnnotationKey::ForFile(EscapeName(entry.fileName()));
}

bool FolderRecordingFilter::Accept(std::string_view fileName) {
    if (!IsRecordingName(fileName)) return false;
    const std::string_view baseName = BaseNameView(fileName);
    if (baseName == lastBaseName_) return false;
    lastBaseName_.assign(baseName);
    return true;
}

std::string RecordingPath(const std::string& root, const RecordingEntry& entry) {
    return root + entry.folder + RecordingFileName(entry);
}

std::vector<std::string> ChannelPaths(const std::string& root, const RecordingEntry& entry) {
    if (entry.channels().empty()) return {RecordingPath(root, entry)};
    std::vector<std::string> paths;
    paths.reserve(entry.channels().size());
    for (const ChannelFile& c : entry.channels()) paths.push_back(root + c.folder + c.fileName);
    return paths;
}

std::string RecordingFileName(const RecordingEntry& entry) {
    return entry.fileName().empty() ? entry.baseName + ".mp4" : entry.fileName();
}

std::optional<RecordingEntry> SingleFileEntry(const std::string& path, std::string* root) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const std::size_t slash = path.rfind('/');
    *root = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    const bool recorderName = IsRecorderPatternName(name);
    // Another camera's name gives its start and kind too; its folders may tell the kind, read
    // as a scan of the card reads them.
    const std::optional<ForeignName> foreign =
        recorderName ? std::nullopt : ParseForeignName(name, ScanFolderOf(*root));
    RecordingEntry entry;
    if (recorderName) {
        entry = MakeCatalogueEntry(name, {});
    } else if (foreign) {
        entry.baseName = name.substr(0, name.rfind('.'));
        entry.kind = foreign->kind;
        entry.recId = foreign->recId;
    } else {
        const std::size_t dot = name.rfind('.');
        entry.baseName = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        entry.kind = kKindNormal;
        std::tm local{};
        const std::time_t modified = ContainerCreationTime(path).value_or(info.st_mtime);
        if (modified > 0 && ::localtime_r(&modified, &local)) {
            entry.recId = (local.tm_year % 100) * 1e10 + (local.tm_mon + 1) * 1e8 +
                          local.tm_mday * 1e6 + local.tm_hour * 1e4 + local.tm_min * 1e2 +
                          local.tm_sec;
        }
    }
    entry.extra().fileName = name;
    return entry;
}

std::optional<MovieHeader> ReadMovieHeader(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    const std::int64_t fileSize = ::fstat(fd, &info) == 0 ? std::int64_t(info.st_size) : 0;
    auto readAt = [fd](std::int64_t at, void* to, std::size_t n) {
        return ::pread(fd, to, n, off_t(at)) == ssize_t(n);
    };
    auto be = [](const unsigned char* p, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
        return v;
    };
    // The boxes of [from, to): the first of that type, as (payload start, payload end).
    auto find = [&](std::int64_t from, std::int64_t to,
                    const char* type) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        for (int boxes = 0; from + 8 <= to && boxes < 256; ++boxes) {
            unsigned char h[16];
            if (!readAt(from, h, 8)) return std::nullopt;
            std::int64_t size = std::int64_t(be(h, 4));
            std::int64_t header = 8;
            if (size == 1) {
                if (!readAt(from + 8, h + 8, 8)) return std::nullopt;
                const std::uint64_t large = be(h + 8, 8);
                if (large > std::uint64_t(to - from)) return std::nullopt;
                size = std::int64_t(large);
                header = 16;
            } else if (size == 0) {
                size = to - from;
            }
            if (size < header || size > to - from) return std::nullopt;
            if (std::memcmp(h + 4, type, 4) == 0) return std::pair(from + header, from + size);
            from += size;
        }
        return std::nullopt;
    };
    std::optional<MovieHeader> header;
    if (const auto moov = find(0, fileSize, "moov")) {
        if (const auto mvhd = find(moov->first, moov->second, "mvhd")) {
            unsigned char m[36];
            const std::int64_t n = std::min<std::int64_t>(mvhd->second - mvhd->first, 36);
            if (n >= 12 && readAt(mvhd->first, m, std::size_t(n))) {
                header.emplace();
                // Version 1 has 64-bit times and duration, version 0 32-bit ones.
                const bool v1 = m[0] == 1;
                const int scaleAt = v1 ? 20 : 12;
                const int durationAt = scaleAt + 4;
                if (n >= durationAt + (v1 ? 8 : 4)) {
                    const std::uint64_t scale = be(m + scaleAt, 4);
                    const std::uint64_t duration = be(m + durationAt, v1 ? 8 : 4);
                    const bool unknown = duration == (v1 ? ~std::uint64_t(0) : 0xFFFFFFFFu);
                    if (scale > 0 && !unknown)
                        header->durationSec = double(duration) / double(scale);
                }
                const std::uint64_t since1904 = v1 ? be(m + 4, 8) : be(m + 4, 4);
                constexpr std::uint64_t kFrom1904To1970 = 2082844800;
                const std::int64_t t = std::int64_t(since1904 - kFrom1904To1970);
                constexpr std::int64_t k2000 = 946684800;
                if (since1904 > kFrom1904To1970 && t >= k2000 &&
                    t <= std::int64_t(std::time(nullptr)) + 86400) {
                    header->created = std::time_t(t);
                }
            }
        }
    }
    ::close(fd);
    return header;
}

std::optional<std::time_t> ContainerCreationTime(const std::string& path) {
    const std::optional<MovieHeader> header = ReadMovieHeader(path);
    return header ? header->created : std::nullopt;
}

RecordingEntry MakeCatalogueEntry(const std::string& fileName, const std::string& folder) {
    RecordingEntry entry;
    entry.baseName = BaseNameOf(fileName);
    entry.folder = folder.empty() ? std::string() : folder + "/";
    entry.kind = KindOf(fileName);
    entry.recId = RecIdOf(fileName);
    return entry;
}

std::string RecordingsRoot(const std::string& path) {
    // No folder chosen is no root at all, never the file system's root.
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

bool IsRecordingsRootGone(const std::string& root) {
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return true;
    ::closedir(dir);
    return false;
}

bool IsCardReadOnly(const std::string& root) {
    struct statvfs fs {};
    if (::statvfs(root.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return true;
    return ::access(root.c_str(), W_OK) != 0;
}

CatalogueScan ScanCatalogue(const std::string& root, const ScanOptions& options,
                            const ScanObserver& observer) {
    return CatalogueScanner(RecordingsRoot(root), options, observer).ScanCatalogue();
}

}  // namespace nv

#include "recordings/catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace nv {

namespace {

// The root and three levels of folders below it are searched.
constexpr int kMaxDepth = 3;

enum class EntryType { Folder, File, Other };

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
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) return EntryType::Other;
    if (S_ISDIR(info.st_mode)) return EntryType::Folder;
    if (S_ISREG(info.st_mode)) return EntryType::File;
    return EntryType::Other;
}

class CatalogueScanner {
  public:
    CatalogueScanner(const std::string& root, const ScanOptions& options,
                     const ScanObserver& observer)
        : root_(root), options_(options), observer_(observer) {}

    CatalogueScan ScanCatalogue();

  private:
    // Lists one folder (the root as the empty relative folder, depth 0) and, below depth 3,
    // the subfolders with short enough names. Returns false when it could not be listed.
    bool ScanSubfolder(const std::string& folder, int depth);
    void FillCatalogueEntries();
    void KeepAnnotations();
    void Report(ScanProgress::Phase phase, const std::string& folder = {},
                MarkOutcome outcome = MarkOutcome::NoInfoFile);

    const std::string root_;
    const ScanOptions& options_;
    const ScanObserver& observer_;
    std::vector<CRecListData> collected_;
    CatalogueScan result_;
};

void CatalogueScanner::Report(ScanProgress::Phase phase, const std::string& folder,
                              MarkOutcome outcome) {
    if (!observer_) return;
    ScanProgress progress;
    progress.phase = phase;
    progress.foldersListed = result_.foldersListed;
    progress.recordingsFound = static_cast<int>(collected_.size());
    progress.folder = folder;
    progress.outcome = outcome;
    observer_(progress);
}

bool CatalogueScanner::ScanSubfolder(const std::string& folder, int depth) {
    const std::string path = folder.empty() ? root_ : root_ + folder + "/";
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        if (!folder.empty()) result_.unreadableFolders.push_back(folder);
        return false;
    }
    int subfolders = 0;
    int accepted = 0;
    FolderRecordingFilter filter;
    bool readError = false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            readError = errno != 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const EntryType type = TypeOf(dir, entry);
        if (type == EntryType::Folder) {
            ++subfolders;
            if (depth < kMaxDepth && CharacterCount(name) <= kMaxFolderNameLength) {
                ScanSubfolder(folder.empty() ? name : folder + "/" + name, depth + 1);
            }
        } else if (type == EntryType::File) {
            if (filter.Accept(name)) {
                collected_.push_back({folder, name});
                ++accepted;
            }
        }
    }
    ::closedir(dir);
    ++result_.foldersListed;
    Report(ScanProgress::Phase::Listing, folder);
    if (readError) {
        // Listing broke off (a card pulled out, a read error): judge nothing in it as empty.
        if (!folder.empty()) result_.unreadableFolders.push_back(folder);
        return false;
    }
    if (subfolders == 0 && accepted == 0 && !options_.readOnly) {
        // Nothing left to annotate: the folder's database and the folder itself go. Removing
        // the folder fails harmlessly when other files remain in it.
        ::unlink((path + kInfoFileName).c_str());
        ::rmdir(path.c_str());
    }
    return true;
}

void CatalogueScanner::FillCatalogueEntries() {
    result_.entries.reserve(collected_.size());
    for (const auto& data : collected_) {
        result_.entries.push_back(MakeCatalogueEntry(data.fileName, data.folder));
    }
    // Equal identifiers keep their walking order.
    std::stable_sort(
        result_.entries.begin(), result_.entries.end(),
        [](const RecordingEntry& a, const RecordingEntry& b) { return a.recId < b.recId; });
}

void CatalogueScanner::KeepAnnotations() {
    std::vector<FolderRecordings> found;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& data : collected_) {
        auto [it, inserted] = index.try_emplace(data.folder, found.size());
        if (inserted) found.push_back({data.folder, {}});
        found[it->second].recIds.push_back(RecIdOf(data.fileName));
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
    result_.rootListed = ScanSubfolder("", 0);
    FillCatalogueEntries();
    if (!options_.readOnly) KeepAnnotations();
    collected_.clear();
    Report(ScanProgress::Phase::Done);
    return std::move(result_);
}

}  // namespace

bool FolderRecordingFilter::Accept(const std::string& fileName) {
    std::string baseName = BaseNameOf(fileName);
    if (baseName == lastBaseName_ || !IsRecordingName(fileName)) return false;
    lastBaseName_ = std::move(baseName);
    return true;
}

std::string RecordingPath(const std::string& root, const RecordingEntry& entry) {
    return root + entry.folder + entry.baseName + ".mp4";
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

CatalogueScan ScanCatalogue(const std::string& root, const ScanOptions& options,
                            const ScanObserver& observer) {
    return CatalogueScanner(RecordingsRoot(root), options, observer).ScanCatalogue();
}

}  // namespace nv

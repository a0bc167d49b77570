// Which healthy recording stands for a cut one: the nearest in time of the same camera family
// and the same tracks, found through the catalogue (or, for a file of any name, beside it).

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "recovery/recovery.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCandidates = 12;

// Seconds of a recording identifier (YYMMDDhhmmss), on a line where only differences count.
double SecondsOf(double recId) {
    const long long id = static_cast<long long>(recId);
    std::tm tm{};
    tm.tm_year = static_cast<int>(id / 10000000000LL) + 100;
    tm.tm_mon = static_cast<int>(id / 100000000LL % 100) - 1;
    tm.tm_mday = static_cast<int>(id / 1000000LL % 100);
    tm.tm_hour = static_cast<int>(id / 10000LL % 100);
    tm.tm_min = static_cast<int>(id / 100LL % 100);
    tm.tm_sec = static_cast<int>(id % 100);
    return static_cast<double>(timegm(&tm));
}

bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// The file of entry that holds the channel letter, or empty.
std::string ChannelFileOf(const std::string& root, const RecordingEntry& entry, char channel,
                          std::size_t position) {
    const std::vector<std::string> paths = ChannelPaths(root, entry);
    if (entry.channels().empty()) return position == 0 && !paths.empty() ? paths[0] : "";
    for (std::size_t i = 0; i < entry.channels().size() && i < paths.size(); ++i) {
        if (entry.channels()[i].channel == channel) return paths[i];
    }
    return {};
}

std::string ReferenceFor(const std::string& root, const std::vector<RecordingEntry>& entries,
                         std::size_t index, const std::string& cutFile, char channel,
                         std::size_t position, std::string* message) {
    const RecordingEntry& cut = entries[index];
    std::vector<std::pair<double, std::size_t>> near;
    const double at = SecondsOf(cut.recId);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (j == index || entries[j].family() != cut.family()) continue;
        near.emplace_back(std::fabs(SecondsOf(entries[j].recId) - at), j);
    }
    std::sort(near.begin(), near.end());
    std::string firstRefusal;
    std::size_t tried = 0;
    for (const auto& [distance, j] : near) {
        if (tried >= kMaxCandidates) break;
        const std::string candidate = ChannelFileOf(root, entries[j], channel, position);
        if (candidate.empty() || SamePath(candidate, cutFile) ||
            DetectCut(candidate) != CutKind::NotCut) {
            continue;
        }
        ++tried;
        std::string why;
        if (CheckReference(cutFile, candidate, &why)) return candidate;
        if (firstRefusal.empty()) firstRefusal = why;
    }
    *message = "No healthy recording of the same camera with the same tracks was found near " +
               fs::path(cutFile).filename().string() +
               (firstRefusal.empty() ? std::string(".") : std::string(": ") + firstRefusal);
    return {};
}

}  // namespace

std::vector<ReferenceChoice> FindReference(const std::string& root,
                                           const std::vector<RecordingEntry>& entries,
                                           std::size_t index) {
    std::vector<ReferenceChoice> out;
    if (index >= entries.size()) return out;
    const RecordingEntry& entry = entries[index];
    const std::vector<std::string> paths = ChannelPaths(root, entry);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (DetectCut(paths[i]) == CutKind::NotCut) continue;
        ReferenceChoice choice;
        choice.cutFile = paths[i];
        const char channel = i < entry.channels().size() ? entry.channels()[i].channel : 0;
        choice.reference =
            ReferenceFor(root, entries, index, paths[i], channel, i, &choice.message);
        out.push_back(std::move(choice));
    }
    return out;
}

std::string FindReferenceNear(const std::string& cutFile, std::string* message) {
    std::error_code ec;
    const fs::path file = fs::absolute(cutFile, ec).lexically_normal();
    const fs::path folder = file.parent_path();
    std::string why = "No healthy recording of the same camera with the same tracks was found.";
    // Another camera files its channels a level or two below the card's root.
    const fs::path parent = folder.parent_path();
    for (const fs::path& root : {parent, parent.parent_path(), folder}) {
        if (root.empty() || root == root.root_path()) continue;
        ScanOptions options;
        options.readOnly = true;
        const std::string r = RecordingsRoot(root.string());
        const CatalogueScan scan = ScanCatalogue(r, options);
        for (std::size_t i = 0; i < scan.entries.size(); ++i) {
            const std::vector<std::string> paths = ChannelPaths(r, scan.entries[i]);
            for (std::size_t k = 0; k < paths.size(); ++k) {
                if (!SamePath(paths[k], file.string())) continue;
                const char channel = k < scan.entries[i].channels().size()
                                         ? scan.entries[i].channels()[k].channel
                                         : 0;
                std::string m;
                const std::string found =
                    ReferenceFor(r, scan.entries, i, paths[k], channel, k, &m);
                if (!found.empty()) return found;
                why = m;
            }
        }
    }
    // A file of any name: the files beside it with its extension, nearest in time first.
    struct stat st {};
    const double at = ::stat(file.c_str(), &st) == 0 ? static_cast<double>(st.st_mtime) : 0;
    std::vector<std::pair<double, std::string>> near;
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string e = it->path().extension().string();
        std::transform(e.begin(), e.end(), e.begin(), ::tolower);
        if (e != ext || !it->is_regular_file(ec) || SamePath(it->path().string(), file.string())) {
            continue;
        }
        struct stat other {};
        if (::stat(it->path().c_str(), &other) != 0) continue;
        near.emplace_back(std::fabs(static_cast<double>(other.st_mtime) - at), it->path().string());
    }
    std::sort(near.begin(), near.end());
    std::size_t tried = 0;
    for (const auto& [distance, path] : near) {
        if (tried >= kMaxCandidates) break;
        if (DetectCut(path) != CutKind::NotCut) continue;
        ++tried;
        std::string m;
        if (CheckReference(file.string(), path, &m)) return path;
    }
    if (message) *message = why;
    return {};
}

std::vector<RecoveryResult> RecoverEntry(const std::string& root,
                                         const std::vector<RecordingEntry>& entries,
                                         std::size_t index, const std::string& folder,
                                         const RecoveryProgress& progress) {
    std::vector<RecoveryResult> out;
    for (const ReferenceChoice& choice : FindReference(root, entries, index)) {
        if (choice.reference.empty()) {
            RecoveryResult r;
            r.message = choice.message;
            out.push_back(r);
            continue;
        }
        RecoveryRequest request;
        request.cutFile = choice.cutFile;
        request.referenceFile = choice.reference;
        request.outFolder = folder;
        request.progress = progress;
        out.push_back(RecoverRecording(request));
        if (out.back().cancelled) break;
    }
    return out;
}

}  // namespace nv

/*
 * Decides which recordings belong in a package and which card files come with them, and finds the
 * card folder and catalogue entry for a single recording file. SelectEvidenceEntries yields
 * catalogue indices; CollectEvidenceSources turns such indices into paths relative to the root,
 * with SidecarsOf and ConfigFilesOf adding the files that go with the videos. FindRecordingOnCard
 * works the other way, from a file to a root and an index, with GuessCardRoot supplying the root
 * when none is named. The functions share no state, and folder listings are sorted by name, so
 * results do not depend on directory order.
 */
#include "evidence/evidence_files.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "device_config/device_settings.h"
#include "evidence/card_volume.h"

namespace nv {

namespace {

// A card folder holding more names than this is not listed further.
constexpr int kMaxFolderEntries = 20000;
// Steps GuessCardRoot climbs above the file's own folder, which makes at most four candidates.
constexpr int kCardLevels = 3;

// The unsigned char parameter matters: a byte above 127 passed on as a negative char would be
// undefined behaviour in tolower.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

struct Name {
    std::string name;
    bool folder = false;  // a real folder, not a link to one
};

// A folder that cannot be opened looks the same to callers as an empty one. The limit counts names
// as the file system hands them out, "." and ".." included, before the sort, so in a larger folder
// the file system decides which names are kept.
std::vector<Name> ListFolder(const std::string& folder) {
    std::vector<Name> out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return out;
    int n = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (++n > kMaxFolderEntries) break;
        Name item{e->d_name, e->d_type == DT_DIR};
        if (item.name == "." || item.name == "..") continue;
        // Some file systems do not report the type with the name. lstat keeps the rule of the
        // field: a link to a folder stays a non-folder.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            item.folder =
                ::lstat((folder + "/" + item.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const Name& a, const Name& b) { return a.name < b.name; });
    return out;
}

bool IsConfigName(const std::string& name) {
    const std::string lower = Lower(name);
    return lower == kSetupFileName || lower == kTimeFileName;
}

// Looks at the folder's own files before opening its subfolders, one level down and no deeper.
bool HoldsConfig(const std::string& folder) {
    for (const Name& n : ListFolder(folder)) {
        if (!n.folder && IsConfigName(n.name)) return true;
    }
    for (const Name& n : ListFolder(folder)) {
        if (!n.folder) continue;
        for (const Name& inner : ListFolder(folder + "/" + n.name)) {
            if (!inner.folder && IsConfigName(inner.name)) return true;
        }
    }
    return false;
}

// Folder names recorders give the folders of their recordings.
bool IsRecordingFolderName(const std::string& name) {
    static const std::set<std::string> kNames = {
        "normal",  "event",      "parking",     "manual",    "dcim",   "movie",  "video",
        "record",  "ro",         "front",       "back",      "rear",   "inside", "cont_rec",
        "evt_rec", "manual_rec", "parking_rec", "emergency", "motion", "photo"};
    return kNames.count(Lower(name)) > 0;
}

// Absolute path with links resolved, or empty when the path does not exist. realpath allocates the
// text with malloc, hence the deleter.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// "/media/card" gives "/media", and both "/media" and a name without a slash give "/", so a climb
// by repeated calls ends at "/".
std::string Parent(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

std::string BaseName(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

// With a start of 1000, a length of 60 and one minute either side, the span is 940 to 1120. A
// neighbour running from 880 to 941 shares exactly 1 second and is left out; one ending at 942
// shares 2 and is taken.
std::vector<int> SelectEvidenceEntries(const TripIndex& trips, int entry, int beforeMinutes,
                                       int afterMinutes, bool wholeTrip) {
    const int in = trips.InputOfEntry(entry);
    const int t = trips.TripOfEntry(entry);
    if (in < 0 || t < 0) return {entry};
    const Trip& trip = trips.trips()[std::size_t(t)];
    const std::vector<TripInput>& inputs = trips.inputs();
    const TripInput& chosen = inputs[std::size_t(in)];
    // Negative minutes count as zero, and an unknown length leaves the chosen recording as a
    // single moment.
    const double from = double(chosen.start) - 60.0 * std::max(0, beforeMinutes);
    const double to =
        double(chosen.start) + std::max(0.0, chosen.durationSec) + 60.0 * std::max(0, afterMinutes);
    std::vector<int> out;
    for (int m : trip.members) {
        const TripInput& x = inputs[std::size_t(m)];
        bool take = m == in || wholeTrip;
        if (!take) {
            const double start = double(x.start);
            if (x.durationSec > 0) {
                const double end = start + x.durationSec;
                take = std::min(end, to) - std::max(start, from) > kSelectionOverlapSec;
            } else {
                // No length known: by its start alone.
                take = start >= from && start < to;
            }
        }
        if (take) out.push_back(x.entry);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> SidecarsOf(const std::string& videoPath) {
    const std::size_t slash = videoPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : videoPath.substr(0, slash);
    const std::string file = slash == std::string::npos ? videoPath : videoPath.substr(slash + 1);
    // A name whose only dot comes first has no extension and is its own stem.
    const std::size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    std::vector<std::string> out;
    std::map<std::string, std::string> bestNear;  // kind -> the reader's choice by prefix
    std::set<std::string> exactKinds;
    for (const Name& n : ListFolder(folder)) {
        if (n.folder) continue;
        const std::size_t d = n.name.rfind('.');
        if (d == std::string::npos || d == 0) continue;
        const std::string ext = Lower(n.name.substr(d));
        if (ext != ".gps" && ext != ".3gf" && ext != ".nmea") continue;
        const std::string other = n.name.substr(0, d);
        if (other == stem) {
            out.push_back(n.name);
            // Either name may be the longer one. For the video stem "A001_F", "A001.gps" is a near
            // match, while "A00.gps" is too short to count.
            exactKinds.insert(ext);
        } else if (other.size() >= 4 && (other.rfind(stem, 0) == 0 || stem.rfind(other, 0) == 0)) {
            // Names are sorted: the first one is the one the reader prefers.
            bestNear.emplace(ext, n.name);
        }
    }
    // Decided after the whole listing, because an exact name may sort after a near one of the same
    // kind.
    for (const auto& [kind, name] : bestNear) {
        if (!exactKinds.count(kind)) out.push_back(name);
    }
    return out;
}

std::vector<std::string> ConfigFilesOf(const std::string& rootIn) {
    std::string root = rootIn;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::string> out;
    const std::vector<Name> top = ListFolder(root);
    for (const Name& n : top) {
        if (!n.folder && IsConfigName(n.name)) out.push_back(n.name);
    }
    for (const Name& n : top) {
        if (!n.folder) continue;
        for (const Name& inner : ListFolder(root + "/" + n.name)) {
            if (!inner.folder && IsConfigName(inner.name)) out.push_back(n.name + "/" + inner.name);
        }
    }
    return out;
}

EvidenceSources CollectEvidenceSources(const std::string& rootIn,
                                       const std::vector<RecordingEntry>& catalogue,
                                       const std::vector<int>& entries) {
    const std::string root = RecordingsRoot(rootIn);
    EvidenceSources out;
    std::set<std::string> seen;
    // Keeps the order of first mention, so a sidecar shared by two channels is listed once, beside
    // the first.
    auto add = [&](const std::string& rel) {
        if (!rel.empty() && seen.insert(rel).second) out.files.push_back(rel);
    };
    std::vector<std::string> folders;
    for (int e : entries) {
        if (e < 0 || e >= int(catalogue.size())) continue;
        for (const std::string& path : ChannelPaths(root, catalogue[std::size_t(e)])) {
            if (path.compare(0, root.size(), root) != 0) continue;
            const std::string rel = path.substr(root.size());
            add(rel);
            const std::size_t slash = rel.rfind('/');
            // Either empty or ending in a slash, so a file name can be appended directly.
            const std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(folder);
            }
            for (const std::string& sidecar : SidecarsOf(path)) add(folder + sidecar);
        }
    }
    for (const std::string& folder : folders) {
        struct stat st {};
        const std::string rel = folder + kInfoFileName;
        if (::lstat((root + rel).c_str(), &st) == 0) add(rel);
    }
    for (const std::string& rel : ConfigFilesOf(root)) {
        add(rel);
        out.configFiles.push_back(rel);
    }
    return out;
}

// For "/media/CARD/DCIM/Movie/a.mp4" the candidates start with the folders Movie, DCIM and CARD.
// The first two are recorder names and are passed over, unless one is a mount point or holds
// configuration files; CARD is returned.
std::string GuessCardRoot(const std::string& file) {
    const std::string real = RealPath(file);
    if (real.empty()) return {};
    std::vector<std::string> candidates;
    std::string folder = Parent(real);
    for (int level = 0; level <= kCardLevels; ++level) {
        candidates.push_back(folder);
        // Nothing above a mount point becomes a candidate, since it lies on another volume.
        if (folder == "/" || IsMountPoint(folder)) break;
        folder = Parent(folder);
    }
    // Up through the folders a recorder names, unless a folder shows it is the card's top.
    for (const std::string& c : candidates) {
        if (c == "/" || HoldsConfig(c) || IsMountPoint(c) || !IsRecordingFolderName(BaseName(c))) {
            return c;
        }
    }
    // Reached when all candidates have recorder names; the highest one is taken.
    return candidates.back();
}

std::optional<RecordingOnCard> FindRecordingOnCard(const std::string& file,
                                                   const std::string& rootIn, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<RecordingOnCard> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail(file + ": not a recording file");
    }
    // Both the file and the root are resolved before they are compared, so a link on the way to
    // either does not make them look unrelated.
    const std::string real = RealPath(file);
    const std::string guessed = rootIn.empty() ? GuessCardRoot(file) : RealPath(rootIn);
    if (guessed.empty()) return fail("cannot find the card folder of " + file);
    const std::string root = RecordingsRoot(guessed);
    // A prefix test on text. It relies on the root ending in a slash; otherwise "/media/card2/a"
    // would pass as lying in "/media/card".
    if (real.compare(0, root.size(), root) != 0) {
        return fail(file + " does not lie in the card folder " + rootIn);
    }
    ScanOptions options;
    options.readOnly = true;
    CatalogueScan scan = ScanCatalogue(root, options);
    if (!scan.rootListed) return fail("cannot read the folder " + root);
    const std::string rel = real.substr(root.size());
    for (std::size_t i = 0; i < scan.entries.size(); ++i) {
        // Any channel's file identifies the recording, so the rear camera's file leads to the same
        // entry as the front's.
        for (const std::string& path : ChannelPaths(root, scan.entries[i])) {
            if (path.compare(root.size(), std::string::npos, rel) != 0) continue;
            RecordingOnCard out;
            out.root = root;
            // The entries are moved out in the middle of the loop over them, so the return has to
            // follow before the loop looks at them again.
            out.catalogue = std::move(scan.entries);
            out.entry = int(i);
            return out;
        }
    }
    return fail(file + " is not a recording the catalogue of " + root + " lists");
}

}  // namespace nv

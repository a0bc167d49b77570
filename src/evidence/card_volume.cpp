/*
 * Finds the mounted volume behind a path and decides whether an output folder may be used for a
 * given card. VolumeOf resolves the path, picks the best matching mountinfo line, then searches
 * the by-uuid and by-label folders for links to the same device. DestinationRefusal compares
 * resolved paths first, then device numbers, and asks for the kind of volume only when the devices
 * are equal. Nothing is kept between calls, so a card mounted later is seen by the next one.
 */
#include "evidence/card_volume.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "base/regular_file.h"

namespace nv {

namespace {

// realpath allocates the result when given no buffer, hence the free as deleter. An empty string
// means that the path could not be resolved, for example because it does not exist.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// a is b or a folder inside b.
bool IsAtOrUnder(const std::string& a, const std::string& b) {
    // The root already ends in its slash, so the general test below would look for a second one
    // and fail for "/mnt".
    if (b == "/") return !a.empty() && a.front() == '/';
    // The slash after the prefix keeps "/mnt/card2" from counting as inside "/mnt/card".
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The name of the link in folder whose target is the device (by its number or its path).
std::string LinkNameOf(const std::string& folder, dev_t device, const std::string& source) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    // Resolved once before the loop, so that a source which is itself a link can equal the
    // resolved target of another link.
    const std::string sourceReal = source.empty() ? std::string() : RealPath(source);
    std::string found;
    int n = 0;
    while (const dirent* e = ::readdir(dir)) {
        // Bounds the time spent on a huge folder; a link beyond this point is not found.
        if (++n > 10000) break;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string link = folder + "/" + name;
        struct stat st {};
        if (::stat(link.c_str(), &st) != 0) continue;
        // The device number settles the common case. The path comparison helps where a file system
        // reports a number other than its block device's, as btrfs does.
        if ((S_ISBLK(st.st_mode) && st.st_rdev == device) ||
            (!sourceReal.empty() && RealPath(link) == sourceReal)) {
            found = UnescapeMountText(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The file system holding a folder's nearest existing ancestor; false when none can be looked at.
bool DeviceOf(const std::string& path, dev_t* device) {
    // Looks at this one path only; climbing to an existing ancestor is done by the loop in
    // DestinationRefusal.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    *device = st.st_dev;
    return true;
}

}  // namespace

std::string UnescapeMountText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            // "\x20" gives 2 * 16 + 0 = 32, a space. Skipping three more characters here, plus the
            // loop's own step, passes the whole escape.
            out += char(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' &&
                   text[i + 1] <= '3' && text[i + 2] >= '0' && text[i + 2] <= '7' &&
                   text[i + 3] >= '0' && text[i + 3] <= '7') {
            // The first digit is at most 3, so the value fits a byte: "\040" gives 4 * 8 = 32.
            // Decoded bytes are not looked at again, so "\134040" becomes the four characters
            // "\040".
            out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

VolumeInfo VolumeOf(const std::string& path) {
    std::string mountinfo;
    // If the text stays empty, no line matches and the mount point, type and source are empty, but
    // the uuid and label can still be found by device number.
    ReadRegularFile("/proc/self/mountinfo", &mountinfo);
    return VolumeOf(path, mountinfo, "/dev/disk");
}

VolumeInfo VolumeOf(const std::string& path, const std::string& mountinfo,
                    const std::string& diskFolder) {
    VolumeInfo info;
    const std::string real = RealPath(path);
    struct stat st {};
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return info;
    // Written as major:minor, the form of the third mountinfo field.
    const std::string number =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // The longest mount point above the path, of the path's own device when one is.
    std::size_t best = 0;
    bool bestOwnDevice = false;
    std::istringstream lines(mountinfo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string field; fields >> field;) f.push_back(field);
        // A varying number of optional fields may follow the first six; a lone "-" ends them. In
        // "36 35 8:17 / /mnt/card rw - vfat /dev/sdb1 rw" the dash is at 6, the type at 7 and the
        // source at 8.
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (f.size() < 5 || dash + 2 >= f.size()) continue;
        // Decoded only after the split, because an escaped space would otherwise cut the path in
        // two.
        const std::string mountPoint = UnescapeMountText(f[4]);
        if (!IsAtOrUnder(real, mountPoint)) continue;
        const bool own = f[2] == number;
        // A line with the path's own device beats any other, however long. Among equals the
        // longest mount point wins, and on a tie the later line, since a later mount on the same
        // folder covers the earlier one.
        if ((own && !bestOwnDevice) || (own == bestOwnDevice && mountPoint.size() >= best)) {
            best = mountPoint.size();
            bestOwnDevice = own;
            info.mountPoint = mountPoint;
            info.fsType = f[dash + 1];
            info.source = UnescapeMountText(f[dash + 2]);
        }
    }
    // Only a path can be the target of a /dev/disk link ("tmpfs", "server:/share" are not).
    const std::string source = info.source.rfind('/', 0) == 0 ? info.source : std::string();
    info.uuid = LinkNameOf(diskFolder + "/by-uuid", st.st_dev, source);
    info.label = LinkNameOf(diskFolder + "/by-label", st.st_dev, source);
    return info;
}

bool IsMountPoint(const std::string& folder) {
    struct stat self {
    }, parent{};
    if (::stat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    if (::stat((folder + "/..").c_str(), &parent) != 0) return false;
    // Crossing a mount changes the device between a folder and its parent. The root is its own
    // parent, so it is recognised by the equal inode.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool IsRemovableVolume(const VolumeInfo& volume) {
    static const char* const kCardFileSystems[] = {"vfat",  "msdos",   "exfat", "ntfs",
                                                   "ntfs3", "fuseblk", "udf",   "iso9660"};
    for (const char* type : kCardFileSystems) {
        if (volume.fsType == type) return true;
    }
    for (const char* top : {"/media/", "/run/media/", "/mnt/"}) {
        // A prefix test; the closing slash lets "/media/USB" match but not "/mediaset".
        if (volume.mountPoint.rfind(top, 0) == 0) return true;
    }
    return false;
}

std::string DestinationRefusal(const std::string& cardRoot, const std::string& out) {
    namespace fs = std::filesystem;
    const std::string root = RealPath(cardRoot);
    if (root.empty()) return "cannot find the card folder " + cardRoot;
    std::error_code ec;
    // Resolves links in the part that exists and keeps the rest as written, since the destination
    // may not have been created yet. RealPath would fail on it.
    const fs::path target = fs::weakly_canonical(fs::absolute(fs::path(out), ec), ec);
    if (ec || target.empty()) return "cannot resolve the destination " + out;
    std::string dest = target.lexically_normal().string();
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    if (IsAtOrUnder(dest, root)) return "the destination " + out + " is on the card itself";
    // The nearest existing folder above the destination tells its file system.
    fs::path existing = target;
    dev_t destDevice = 0;
    // Climbs one folder at a time: for "/home/new/pkg" with only "/home" present, the third try
    // succeeds. At the root there is no relative part left, which ends the loop.
    while (!DeviceOf(existing.string(), &destDevice)) {
        if (!existing.has_relative_path()) return "cannot find the destination " + out;
        existing = existing.parent_path();
    }
    dev_t cardDevice = 0;
    if (!DeviceOf(root, &cardDevice)) return "cannot find the card folder " + cardRoot;
    // An equal device alone is no reason to refuse, because a card copied to a disk shares that
    // disk with other folders.
    if (destDevice == cardDevice && IsRemovableVolume(VolumeOf(root))) {
        return "the destination " + out + " is on the card's file system";
    }
    return {};
}

}  // namespace nv

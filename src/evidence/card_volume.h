#pragma once
// Where a card is mounted and what the system knows of its volume, and whether a folder lies on
// the card: the evidence package names the card it came from and is never written onto it.

#include <string>

namespace nv {

struct VolumeInfo {
    std::string mountPoint;  // empty when unknown
    std::string fsType;
    std::string source;  // what was mounted, as the system lists it ("/dev/sdb1")
    // Empty when the system does not know them (no /dev/disk/by-uuid or by-label link).
    std::string uuid;
    std::string label;
};

// The volume holding path, from /proc/self/mountinfo and the links in /dev/disk.
VolumeInfo VolumeOf(const std::string& path);
// The same from a mountinfo text and a folder holding by-uuid/ and by-label/.
VolumeInfo VolumeOf(const std::string& path, const std::string& mountinfo,
                    const std::string& diskFolder);

// mountinfo's and /dev/disk's escapes: "\040" (octal) and "\x20" (hexadecimal).
std::string UnescapeMountText(const std::string& text);

// A card's kind of volume: a file system recorders and cameras write (FAT, exFAT, NTFS, UDF),
// or one mounted where removable media are (/media, /run/media, /mnt).
bool IsRemovableVolume(const VolumeInfo& volume);

// Why a package may not be written to out for the card at cardRoot; empty when it may. Refused:
// out is the card root or inside it (after resolving links), or out lies on the card's own file
// system when that is a removable volume. A card copied into a folder of a disk is a folder
// there: the same file system is then allowed outside that folder.
std::string DestinationRefusal(const std::string& cardRoot, const std::string& out);

// A folder that is the top of a mounted file system.
bool IsMountPoint(const std::string& folder);

}  // namespace nv

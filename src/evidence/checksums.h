#pragma once
// "SHA256SUMS" of an evidence package in GNU coreutils' form, so that `sha256sum -c SHA256SUMS`
// in the package folder checks it, and the package's own check of the same file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

inline constexpr const char* kChecksumsFileName = "SHA256SUMS";

// "<64 hex>  <path>\n". A path holding a backslash, line feed or carriage return is written as
// coreutils writes it: the line starts with a backslash and those three become "\\", "\n", "\r".
std::string ChecksumLine(const std::string& sha256, const std::string& path);

struct ChecksumEntry {
    std::string sha256;  // lower case
    std::string path;    // unescaped
};
// One line as sha256sum -c reads it (text or binary mode marker); nothing when malformed.
std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line);

// A relative path that stays inside the folder: not empty, not absolute, no "." or ".."
// component, no empty component, no NUL.
bool IsSafeRelativePath(std::string_view path);

struct VerifyResult {
    bool ok = false;  // every listed file there and unchanged, nothing unlisted, no bad line
    int listed = 0;
    int matched = 0;
    std::int64_t bytes = 0;  // bytes hashed
    std::vector<std::string> missing;
    std::vector<std::string> changed;   // different bytes, or no longer a regular file
    std::vector<std::string> unlisted;  // in the folder, not in SHA256SUMS (itself aside)
    std::vector<std::string> badLines;  // "line N: reason"
    // Set when the folder could not be checked at all (no SHA256SUMS); with the package's own
    // reason when its package.json says it is incomplete.
    std::string error;
};

// Called with the bytes hashed so far and the total listed; false cancels (the result is then
// not ok, with error "cancelled").
using VerifyProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Re-hashes every file SHA256SUMS lists and looks for files it does not list.
VerifyResult VerifyPackage(const std::string& folder, const VerifyProgress& progress = {});

}  // namespace nv

/*
 * Writes and reads checksum lines in the form sha256sum uses, and checks a package folder against
 * its list. VerifyPackage reads the list, sorts its lines into usable entries and bad ones, hashes
 * each entry's file, and finally walks the folder for files nobody listed. Differences are
 * collected rather than ending the run, so one call reports them all; an unreadable list, a cancel
 * or a listing error returns early with the error text set. The verdict is computed last, from all
 * the collected lists.
 */
#include "evidence/checksums.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "base/regular_file.h"
#include "evidence/file_copy.h"

namespace nv {

namespace {

// A SHA256SUMS longer than this is not one we wrote.
constexpr std::size_t kMaxChecksumsBytes = 64u << 20;
// Tested after the file has been read, so it limits what is handed to the JSON parser.
constexpr std::size_t kMaxManifestBytes = 64u << 20;

// True for an empty text as well; ParseChecksumLine makes sure of the 64 characters before it
// asks.
bool IsLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The reason an incomplete package's manifest gives; empty when it gives none.
std::string IncompleteReason(const std::string& folder) {
    std::string bytes;
    if (!ReadRegularFile(folder + "/package.json", &bytes) || bytes.size() > kMaxManifestBytes) {
        return {};
    }
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())));
    const QJsonObject o = doc.object();
    // A missing "complete" counts as true. Text that is not JSON gives an empty object and so ends
    // here too, with no reason.
    if (o.value("complete").toBool(true)) return {};
    return o.value("incomplete_reason").toString().toStdString();
}

}  // namespace

// ParseChecksumLine undoes this, so the two must change together. The hash is written as given.
std::string ChecksumLine(const std::string& sha256, const std::string& path) {
    // One such character switches the whole line to the escaped form, marked by a leading
    // backslash. A raw line feed in a name would otherwise end the line early.
    const bool escape = path.find_first_of("\\\n\r") != std::string::npos;
    std::string line;
    // The extra 4 are the marker, two spaces and the line feed; escapes in the name may still make
    // the string grow.
    line.reserve(sha256.size() + path.size() + 4);
    if (escape) line += '\\';
    line += sha256;
    line += "  ";
    for (char c : path) {
        if (!escape) {
            line += c;
        } else if (c == '\\') {
            // The path a\b is written as a\\b, so that a reader can tell it from an escape.
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    line += '\n';
    return line;
}

// Expects the line without its line feed. Anything that does not fit the form exactly gives
// nullopt instead of a partial entry.
std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line) {
    bool escaped = false;
    if (!line.empty() && line.front() == '\\') {
        escaped = true;
        line.remove_prefix(1);
    }
    // 64 hash digits, two separators and at least one character of name; the marker has already
    // been removed.
    if (line.size() < 64 + 2 + 1) return std::nullopt;
    ChecksumEntry entry;
    entry.sha256 = std::string(line.substr(0, 64));
    // Upper-case digits are accepted but folded, because VerifyPackage compares the hashes as
    // plain strings.
    std::transform(entry.sha256.begin(), entry.sha256.end(), entry.sha256.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c; });
    // The second separator is a space for text mode or "*" for binary mode; both are read alike.
    if (!IsLowerHex(entry.sha256) || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
        return std::nullopt;
    }
    const std::string_view name = line.substr(66);
    // Without the marker a backslash is an ordinary character of the name, so nothing is decoded.
    if (!escaped) {
        entry.path = std::string(name);
        return entry;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            entry.path += name[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none, and
        // the line is refused.
        if (++i == name.size()) return std::nullopt;
        switch (name[i]) {
            case '\\':
                entry.path += '\\';
                break;
            case 'n':
                entry.path += '\n';
                break;
            case 'r':
                entry.path += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return entry;
}

// Judges the text alone and touches no disk, so links are not considered here.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // With no further slash the length is npos, which takes the rest of the path.
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // The empty part covers "a//b" and a trailing slash as in "a/". "a/../b" is refused
        // although it would stay inside, so each file has just one accepted spelling.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

VerifyResult VerifyPackage(const std::string& folderIn, const VerifyProgress& progress) {
    namespace fs = std::filesystem;
    VerifyResult result;
    std::string folder = folderIn;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string text, error;
    if (!ReadRegularFile(folder + "/" + kChecksumsFileName, &text, &error)) {
        const std::string reason = IncompleteReason(folder);
        result.error = errno == ENOENT ? std::string("no ") + kChecksumsFileName +
                                             " in the folder: not a finished package"
                                       : error;
        if (!reason.empty()) result.error += " (package.json: " + reason + ")";
        return result;
    }
    if (text.size() > kMaxChecksumsBytes) {
        result.error = std::string(kChecksumsFileName) + " is too large";
        return result;
    }

    std::vector<ChecksumEntry> entries;
    // Used twice: to catch a path that is listed again, and in the folder walk to tell listed
    // files from unlisted ones.
    std::set<std::string> listed;
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line feed.
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Empty lines are skipped but still counted, so the numbers in the messages match the
        // file.
        if (line.empty()) continue;
        const auto entry = ParseChecksumLine(line);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!entry) {
            result.badLines.push_back(where + "not a checksum line");
        } else if (!IsSafeRelativePath(entry->path)) {
            result.badLines.push_back(where + "a path outside the folder");
        } else if (!listed.insert(entry->path).second) {
            result.badLines.push_back(where + "listed twice");
        } else {
            entries.push_back(*entry);
        }
    }
    // Counts usable entries only; refused lines appear in badLines instead.
    result.listed = int(entries.size());

    // Added up beforehand so that progress has a fixed total. A file that is missing or not
    // regular adds nothing.
    std::int64_t total = 0;
    for (const ChecksumEntry& e : entries) {
        struct stat st {};
        if (::lstat((folder + "/" + e.path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            total += st.st_size;
        }
    }
    std::vector<char> buffer;
    bool cancelled = false;
    for (const ChecksumEntry& e : entries) {
        const std::string path = folder + "/" + e.path;
        struct stat st {};
        // ENOTDIR arises when a parent in the listed path is now a file. Other failures go on to
        // the hashing, and if that fails the entry ends up among the changed ones.
        if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            result.missing.push_back(e.path);
            continue;
        }
        std::int64_t size = 0;
        // The callback reports bytes of the current file only; adding the earlier files' bytes
        // gives overall progress.
        const std::int64_t before = result.bytes;
        const auto hash = HashRegularFile(path, buffer, &error, &size,
                                          progress ? CopyProgress([&](std::int64_t done) {
                                              return progress(before + done, total);
                                          })
                                                   : CopyProgress());
        // A cancel is recognised by this exact error text. The interrupted file is counted neither
        // as matched nor as changed.
        if (!hash && error == "cancelled") {
            cancelled = true;
            break;
        }
        result.bytes += size;
        if (hash && *hash == e.sha256) {
            ++result.matched;
        } else {
            result.changed.push_back(e.path);
        }
    }
    if (cancelled) {
        // The counts and lists so far stay in the result but cover only part of the package, and
        // the folder walk is left out.
        result.error = "cancelled";
        return result;
    }

    // Everything in the folder but folders themselves; links are listed, never followed.
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) {
        result.error = "cannot list " + folder + ": " + ec.message();
        return result;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            result.error = "cannot list " + folder + ": " + ec.message();
            return result;
        }
        // Asks about the link itself, so a link to a folder is not taken for a folder and is
        // reported when unlisted.
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_directory(status)) continue;
        // Cuts the folder and one slash: "/pkg/a/b" becomes "a/b", the form used in the list. This
        // needs the trailing slashes removed at the start.
        const std::string rel = it->path().string().substr(folder.size() + 1);
        if (rel == kChecksumsFileName || listed.count(rel)) continue;
        result.unlisted.push_back(rel);
    }
    // Directory order is unspecified; sorting gives the same report on every run.
    std::sort(result.unlisted.begin(), result.unlisted.end());
    // An empty list has no differences to report, so the last condition is what keeps it from
    // passing.
    result.ok = result.missing.empty() && result.changed.empty() && result.unlisted.empty() &&
                result.badLines.empty() && result.matched == result.listed && result.listed > 0;
    return result;
}

}  // namespace nv

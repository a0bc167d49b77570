/*
 * Reads, changes and writes INI files while keeping the lines it does not touch, comments and
 * unknown entries included. Parse stores the text as a list of lines with no index; value and
 * setValue scan that list each time, tracking whether the latest section header matches. text
 * joins the lines again, and save hands the result to WriteFileAtomically, which fills a temporary
 * file and renames it over the target.
 */
#include "base/ini_file.h"

#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace nv {

namespace {

std::string trim(const std::string& s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Folds just A to Z, whatever the locale; other bytes must match exactly.
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "[NAME]" gives NAME; other lines give nothing.
std::optional<std::string> sectionName(const std::string& line) {
    const std::string t = trim(line);
    // Blanks inside the brackets are dropped too, so "[ SYSTEM ]" names SYSTEM. A line with text
    // after the bracket is no header.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// "VALUE" or 'VALUE' gives VALUE, as the platform's profile reader does.
std::string unquote(const std::string& t) {
    // Quotes go only as a matching pair, so a lone quote stays. Callers trim first, which lets
    // blanks inside the quotes survive.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        return t.substr(1, t.size() - 2);
    return t;
}

bool isComment(const std::string& t) {
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

}  // namespace

IniFile IniFile::Load(const std::string& path) {
    // An unreadable file looks empty here. Code that will save the result needs LoadForUpdate, or
    // it could replace settings it failed to read.
    return LoadForUpdate(path).value_or(IniFile());
}

std::optional<IniFile> IniFile::LoadForUpdate(const std::string& path) {
    std::string text;
    if (!ReadRegularFile(path, &text)) {
        // A missing file is a valid empty start; any other failure gives nullopt. This depends on
        // errno still holding the reason from ReadRegularFile.
        if (errno == ENOENT || errno == ENOTDIR) return IniFile();
        return std::nullopt;
    }
    return Parse(text);
}

IniFile IniFile::Parse(const std::string& text) {
    IniFile ini;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Drops the CR of a CRLF line end, so such a file is saved with plain line feeds.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ini.lines_.push_back(line);
    }
    return ini;
}

std::optional<std::string> IniFile::value(const std::string& section,
                                          const std::string& key) const {
    bool inSection = false;
    for (const auto& line : lines_) {
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        const std::string t = trim(line);
        if (isComment(t)) continue;
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        // The first match wins, as in setValue. The value runs to the end of the line: "a=b ; c"
        // gives "b ; c".
        if (sameName(trim(t.substr(0, eq)), key)) return unquote(trim(t.substr(eq + 1)));
    }
    return std::nullopt;
}

void IniFile::setValue(const std::string& section, const std::string& key,
                       const std::string& value) {
    const std::string entry = key + "=" + value;
    bool inSection = false;
    std::optional<std::size_t> lastOfSection;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = sectionName(lines_[i])) {
            inSection = sameName(*name, section);
            if (inSection) lastOfSection = i;
            continue;
        }
        if (!inSection) continue;
        const std::string t = trim(lines_[i]);
        // Remembers the last line that is not blank, so a new entry lands before the blank lines
        // that separate sections. With "[A]", "x=1", "", "[B]" this is 1 for A, and the entry goes
        // in at 2.
        if (!t.empty()) lastOfSection = i;
        if (isComment(t)) continue;
        const auto eq = t.find('=');
        if (eq != std::string::npos && sameName(trim(t.substr(0, eq)), key)) {
            // The whole line is replaced, with its old indentation, quotes and spelling of the
            // key.
            lines_[i] = entry;
            return;
        }
    }
    if (lastOfSection) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*lastOfSection) + 1, entry);
        return;
    }
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + section + "]");
    lines_.push_back(entry);
}

std::string IniFile::text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += '\n';
    }
    return out;
}

bool IniFile::save(const std::string& path, std::string* error) const {
    return WriteFileAtomically(path, text(), error, /*createParents=*/true);
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error,
                         bool createParents) {
    auto setError = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    const std::filesystem::path target(path);
    std::error_code ec;
    if (createParents && target.has_parent_path()) {
        // The error code is not examined: if the folder is still missing, mkstemp fails and
        // reports it.
        std::filesystem::create_directories(target.parent_path(), ec);
    }

    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // replaces the X's in this string, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return setError(path);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close and unlink may change errno, which setError turns into the message.
            const int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            return setError(path);
        }
        // write may take fewer bytes than asked; the loop goes on with the rest.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return setError(path);
    }
    ::chmod(temp.c_str(), 0644);
    // Until this step the old file is untouched, and a reader opening the path sees either the old
    // content or the new, not a half-written mix.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return setError(path);
    }
    return true;
}

}  // namespace nv

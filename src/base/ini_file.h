#pragma once
// A small INI reader and writer (UTF-8). Section and key names match without regard to case;
// everything it does not change (other sections, other keys, comments, order) is kept as it was.

#include <optional>
#include <string>
#include <vector>

namespace nv {

class IniFile {
  public:
    // Reads a file; a missing or unreadable file gives an empty document.
    static IniFile Load(const std::string& path);
    // Reads a file that is about to be changed: a missing file gives an empty document, a file
    // that exists but cannot be read (no permission, not a regular file) gives nothing, so that
    // it is never replaced by what little the program knows of it.
    static std::optional<IniFile> LoadForUpdate(const std::string& path);
    static IniFile Parse(const std::string& text);

    // A value in single or double quotes is given without them.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    void setValue(const std::string& section, const std::string& key, const std::string& value);

    std::string text() const;
    // Writes a temporary file beside the target and renames it into place, so the file is
    // either the old one or the new one, never half written. Creates missing parent folders.
    bool save(const std::string& path, std::string* error = nullptr) const;

  private:
    std::vector<std::string> lines_;
};

// Replaces a file's content atomically (temporary file in the same folder, then rename). Missing
// parent folders are created only when asked: a card that was pulled out must not have its
// folders made again on the local disk.
bool WriteFileAtomically(const std::string& path, const std::string& content,
                         std::string* error = nullptr, bool createParents = false);

}  // namespace nv

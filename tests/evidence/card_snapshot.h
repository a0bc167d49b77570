#pragma once
// What a folder holds, to show that making a package left a card exactly as it was: every
// name, its kind, size, modification time and, for files, a hash of its bytes.

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace nv::test {

struct EntryState {
    unsigned mode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::string content;  // SHA-256 of a regular file, the target of a link
    friend bool operator==(const EntryState&, const EntryState&) = default;
};

inline std::string Sha256Of(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

inline std::map<std::string, EntryState> Snapshot(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, EntryState> out;
    auto add = [&](const std::string& path, const std::string& rel) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        EntryState s;
        s.mode = st.st_mode;
        s.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (S_ISREG(st.st_mode)) s.content = Sha256Of(path);
        if (S_ISLNK(st.st_mode)) s.content = fs::read_symlink(path).string();
        out[rel] = s;
    };
    add(root, ".");
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        add(e.path().string(), fs::relative(e.path(), root).string());
    }
    return out;
}

}  // namespace nv::test

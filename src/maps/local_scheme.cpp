/*
 * Gives local files addresses under the program's own scheme and decides which file, if there is
 * one, such an address reaches. One table for the whole process, guarded by one mutex, holds the
 * served folders, so a folder must be added before an address below it can resolve. Paths are
 * percent-encoded on the way out and decoded on the way in, and the decision compares real places
 * on disk. For tile templates, one function finds the folder to serve and another builds the
 * address for the page.
 */
#include "maps/local_scheme.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <mutex>

namespace nv {

namespace {

struct Served {
    LocalHost host;
    QString folder;  // absolute, cleaned
    LocalFiles files;
    std::vector<std::string> names;
};

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

// The returned reference may be used only while Lock() is held, reading included.
std::vector<Served>& Table() {
    static std::vector<Served> t;
    return t;
}

const char* HostName(LocalHost host) {
    return host == LocalHost::kMap ? "map" : "report";
}

bool IsPicture(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == u"png" || s == u"jpg" || s == u"jpeg" || s == u"gif" || s == u"webp";
}

// The path as the address carries it: unreserved characters, "/" and the tile tokens' braces
// as they are, everything else percent-encoded.
std::string EncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '{' || c == '}') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

void ServeLocalFolder(LocalHost host, const std::string& folder, LocalFiles files,
                      const std::vector<std::string>& names) {
    if (folder.empty()) return;
    // The absolute, cleaned form lets different spellings of one folder meet in the same entry
    // below.
    QString clean = QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
    std::lock_guard<std::mutex> lock(Lock());
    for (Served& s : Table()) {
        // The same host, folder and rule merge into one entry with new names appended; a different
        // rule for the folder gets its own entry, and either can then serve a file.
        if (s.host == host && s.folder == clean && s.files == files) {
            for (const std::string& n : names) {
                if (std::find(s.names.begin(), s.names.end(), n) == s.names.end()) {
                    s.names.push_back(n);
                }
            }
            return;
        }
    }
    Table().push_back({host, clean, files, names});
}

std::string LocalUrlText(LocalHost host, const std::string& absolutePath) {
    return std::string(kLocalScheme) + "://" + HostName(host) + EncodePath(absolutePath);
}

QUrl LocalUrl(LocalHost host, const QString& absolutePath) {
    return QUrl(QString::fromStdString(LocalUrlText(host, absolutePath.toStdString())));
}

QString ResolveLocalUrl(const QUrl& url) {
    if (url.scheme() != QLatin1String(kLocalScheme)) return {};
    LocalHost host;
    if (url.host() == QLatin1String("map")) {
        host = LocalHost::kMap;
    } else if (url.host() == QLatin1String("report")) {
        host = LocalHost::kReport;
    } else {
        return {};
    }
    // Decoding comes before cleaning, so a ".." written with percent codes is resolved here too.
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (!path.startsWith(u'/') || path.contains(QChar(0))) return {};
    const QFileInfo file(path);
    // Links are followed to where they lead; that place must be served too.
    const QString real = file.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; folders are refused as well.
    if (real.isEmpty() || !QFileInfo(real).isFile()) return {};
    std::lock_guard<std::mutex> lock(Lock());
    for (const Served& s : Table()) {
        if (s.host != host) continue;
        // The root is resolved like the file, or a served folder that is itself a link would never
        // match.
        const QString root = QFileInfo(s.folder).canonicalFilePath();
        if (root.isEmpty()) continue;
        // The closing slash keeps "/a/tiles" from matching "/a/tiles2/x.png".
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        if (!real.startsWith(prefix)) continue;
        switch (s.files) {
            case LocalFiles::kAll:
                return real;
            case LocalFiles::kImages:
                if (IsPicture(real)) return real;
                break;
            case LocalFiles::kNamed: {
                // Named files directly in the folder, reached by their own name (not a link
                // with a served name that leads to another file of the folder).
                const QString name = file.fileName();
                // A file in a subfolder gives "sub/a.png" here, which differs from "a.png". The
                // break leaves only the switch, so later entries may still serve the file.
                if (real.mid(prefix.size()) != name) break;
                if (std::find(s.names.begin(), s.names.end(), name.toStdString()) !=
                    s.names.end()) {
                    return real;
                }
                break;
            }
        }
    }
    return {};
}

std::string FileTileFolder(const std::string& tiles) {
    const std::string prefix = "file://";
    if (tiles.compare(0, prefix.size(), prefix) != 0) return {};
    std::string path = tiles.substr(prefix.size());
    // Without a token the whole path is taken, and the folder is that of the last slash. A token
    // inside a name cuts back to the folder above: "/tiles/a{z}/{x}.png" gives "/tiles".
    const size_t token = path.find('{');
    std::string head = path.substr(0, token);
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos) return {};
    head =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(head.substr(0, slash))).toStdString();
    if (head.empty() || head.front() != '/') return {};
    return QDir::cleanPath(QString::fromStdString(head)).toStdString();
}

std::string PageTileAddress(const std::string& tiles) {
    const std::string folder = FileTileFolder(tiles);
    if (folder.empty()) return tiles;
    const std::string prefix = "file://";
    // Decoded first because LocalUrlText encodes again: "%20" would otherwise become "%2520".
    const std::string path =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(tiles.substr(prefix.size())))
            .toStdString();
    return LocalUrlText(LocalHost::kMap, path);
}

}  // namespace nv

#pragma once
// The program's own URL scheme: the map pages, Leaflet, file tiles and the report are served to
// the browser engine through "nuvoviewer://HOST/ABSOLUTE/PATH" instead of file: addresses, so web
// content never has local file access. Only folders handed out here are served, each with a rule
// for which of its files; everything else is refused. No Widgets: the browser side is in
// web_page.cpp.

#include <QString>
#include <QUrl>
#include <string>
#include <vector>

namespace nv {

inline constexpr const char* kLocalScheme = "nuvoviewer";

// Each host is its own origin: the report's pictures cannot be read by a map page's script.
enum class LocalHost {
    kMap,     // "map": the map page, its pictures, Leaflet, file tiles
    kReport,  // "report": the report and its pictures
};

enum class LocalFiles {
    kNamed,   // only the given names, directly in the folder
    kImages,  // pictures (png, jpg, jpeg, gif, webp) anywhere below the folder
    kAll,     // every regular file below the folder
};

// Serves files of a folder under a host from now on (for the rest of the run).
void ServeLocalFolder(LocalHost host, const std::string& folder, LocalFiles files,
                      const std::vector<std::string>& names = {});

// The address of a local file (or, for a tile template, of a path with {z}-style tokens).
QUrl LocalUrl(LocalHost host, const QString& absolutePath);
std::string LocalUrlText(LocalHost host, const std::string& absolutePath);

// The file an address stands for when it is served; empty when it is refused.
QString ResolveLocalUrl(const QUrl& url);

// A "file://" tile template ("file:///home/me/tiles/{z}/{x}/{y}.png"): the folder before its
// first token ("/home/me/tiles"); empty for any other address.
std::string FileTileFolder(const std::string& tiles);
// The tile template the page uses: a file template through the scheme, others unchanged.
std::string PageTileAddress(const std::string& tiles);

}  // namespace nv

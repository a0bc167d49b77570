/*
 * Builds the HTML of the map page from a template in the program's resources and puts it on disk
 * with its button pictures. The settings are read first, then the variant is chosen from them, and
 * both go to the writing step, which also opens the needed folders to the browser through the
 * local scheme. Setting values enter the page only through the escaping functions here, one for
 * HTML attributes and one for script strings. Writing and deleting use the same file names, so a
 * later delete finds what was written.
 */
#include "maps/map_page.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

#include "base/app_paths.h"
#include "base/ini_file.h"
#include "maps/local_scheme.h"

// The page templates and button pictures live in a static library: register them first.
static void InitMapResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside nv. The
    // static makes the registration run once, however often a resource is read.
    static const bool done = [] {
        Q_INIT_RESOURCE(maps);
        return true;
    }();
    (void)done;
}

namespace nv {

namespace {

// The name the page uses for a picture and the number of its resource: 209 is read from
// ":/maps/209.png".
struct Picture {
    const char* file;
    int resource;
};
constexpr Picture kPictures[] = {
    {"_small_map.png", 209},  {"_large_map.png", 202},   {"_map_daum.png", 203},
    {"_map_google.png", 204}, {"_mode_normal.png", 205}, {"_mode_satellite.png", 206},
    {"_scroll_on.png", 208},  {"_scroll_off.png", 207},  {"_zoom_in.png", 210},
    {"_zoom_out.png", 211},
};

// A button: identifier, picture, place (CSS), the script its click runs. Lower button of a pair
// first: the later one is drawn above it.
struct Button {
    const char* id;
    const char* picture;
    const char* place;
    const char* click;
};

// The style and scroll pairs sit at the right edge. The map switch of the Google and Daum page
// takes the outermost place, so there both move 25px further left: style from 2px to 27px, scroll
// from 27px to 52px.
std::string Buttons(MapPageVariant variant) {
    const bool daum = variant == MapPageVariant::kGoogleDaum;
    const std::vector<Button> buttons = {
        {"btnZoomIn", "_zoom_in.png", "top:3px;left:3px", "zoomIn()"},
        {"btnZoomOut", "_zoom_out.png", "top:22px;left:3px", "zoomOut()"},
        {"btnChangeMapGoogle", "_map_google.png", "top:2px;right:2px", "changeMapMode('0')"},
        {"btnChangeMapDaum", "_map_daum.png", "top:2px;right:2px", "changeMapMode('1')"},
        {"btnChangeNormal", "_mode_normal.png", daum ? "top:2px;right:27px" : "top:2px;right:2px",
         "changeMapStyle('0')"},
        {"btnChangeSatellite", "_mode_satellite.png",
         daum ? "top:2px;right:27px" : "top:2px;right:2px", "changeMapStyle('1')"},
        {"btnScrollOn", "_scroll_on.png", daum ? "top:2px;right:52px" : "top:2px;right:27px",
         "changeMapScroll('1')"},
        {"btnScrollOff", "_scroll_off.png", daum ? "top:2px;right:52px" : "top:2px;right:27px",
         "changeMapScroll('0')"},
        {"btnSmallMap", "_small_map.png", "bottom:2px;left:2px", "report('changeSmallMap')"},
        {"btnLargeMap", "_large_map.png", "bottom:2px;left:2px", "report('changeLargeMap')"},
    };
    std::string out;
    for (const Button& b : buttons) {
        const std::string id = b.id;
        // Without Daum there is nothing to switch to, and the places above are already chosen for
        // a page without these two.
        if (!daum && (id == "btnChangeMapGoogle" || id == "btnChangeMapDaum")) continue;
        // Nothing is escaped because the texts are constants from the table; their scripts use
        // single quotes, since the onclick attribute is in double quotes.
        out += "<div id=\"" + id + "\" class=\"btn\" style=\"" + b.place + "\" onclick=\"" +
               b.click + "\"><img class=\"png24\" src=\"" + b.picture + "\" alt=\"\"></div>\n";
    }
    return out;
}

// A text inside an HTML attribute.
std::string HtmlAttribute(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A text as a script string literal that cannot end the string or the script element.
std::string ScriptString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Empty when the resource cannot be opened; callers then go on with an empty text or picture.
std::string Resource(const QString& path) {
    InitMapResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Fills every "@KEY@" of the template in one pass: a value is never read again, so a setting
// that holds "@ATTRIBUTION@" stays that text.
std::string Substitute(const std::string& text,
                       const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        bool matched = false;
        if (text[at] == '@') {
            for (const auto& [key, value] : values) {
                // The closing "@" is part of each key, so no key can be the start of a longer one
                // and the order of the list does not matter. An "@" that starts no key is copied
                // like other text.
                if (text.compare(at, key.size(), key) == 0) {
                    out += value;
                    at += key.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) out += text[at++];
    }
    return out;
}

bool IsHttps(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

std::string Attribution(const std::string& tiles) {
    const QUrl url(QString::fromStdString(tiles));
    const QString host = url.host();
    if (host.endsWith(QLatin1String("openstreetmap.org"))) {
        return "\u00a9 OpenStreetMap contributors";
    }
    return host.toStdString();
}

}  // namespace

MapSettings ReadMapSettings(const std::string& settingsFile) {
    MapSettings s;
    const IniFile ini = IniFile::Load(settingsFile);
    auto read = [&](const char* key, std::string& into) {
        // A missing key leaves the member's default in place.
        if (auto v = ini.value(kMapSection, key)) into = *v;
    };
    read("GOOGLE_SCRIPT", s.googleScript);
    read("DAUM_SCRIPT", s.daumScript);
    read("DAUM_KEY", s.daumKey);
    read("TILES", s.tiles);
    read("SATELLITE_TILES", s.satelliteTiles);
    // A provider script reads whatever its page may read, and an address other than https: can
    // be replaced on its way: such a setting gives the keyless map.
    for (const auto& [key, value] :
         {std::pair<const char*, std::string*>{"GOOGLE_SCRIPT", &s.googleScript},
          {"DAUM_SCRIPT", &s.daumScript}}) {
        // Empty is allowed, as it means the provider is not used. One refused address clears both
        // scripts: a plain http: DAUM_SCRIPT also turns Google off, because an empty googleScript
        // is what makes ChooseMapPage return the keyless page. The loop ends there, so just one
        // message is printed.
        if (value->empty() || IsHttps(*value)) continue;
        std::fprintf(stderr,
                     "nuvoviewer: %s in section MAP of %s is not an https: address; the keyless "
                     "map is shown\n",
                     key, settingsFile.c_str());
        s.googleScript.clear();
        s.daumScript.clear();
        break;
    }
    return s;
}

// Only the Google script decides between keyless and provider pages; a Daum script alone still
// gives the keyless one.
MapPageVariant ChooseMapPage(int languageIndex, const MapSettings& settings) {
    if (settings.googleScript.empty()) return MapPageVariant::kKeyless;
    return languageIndex == 0 ? MapPageVariant::kGoogleDaum : MapPageVariant::kGoogle;
}

std::string DaumScriptAddress(const MapSettings& settings) {
    if (settings.daumScript.empty()) return {};
    QUrl url(QString::fromStdString(settings.daumScript));
    QUrlQuery query(url);
    // An apikey already in the address is dropped first, so it cannot appear twice:
    // "?apikey=a&v=3" with the key "b" becomes "?v=3&apikey=b". With an empty DAUM_KEY the address
    // ends up without one.
    query.removeAllQueryItems(QStringLiteral("apikey"));
    if (!settings.daumKey.empty()) {
        query.addQueryItem(QStringLiteral("apikey"), QString::fromStdString(settings.daumKey));
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string MapPageText(MapPageVariant variant, const MapSettings& settings) {
    if (variant == MapPageVariant::kKeyless) {
        // A settings file can set TILES to nothing; the default address then stands in.
        const std::string tiles = settings.tiles.empty() ? kDefaultTiles : settings.tiles;
        return Substitute(
            Resource(QStringLiteral(":/maps/keyless.html")),
            {
                {"@LEAFLET@", HtmlAttribute(LocalUrlText(LocalHost::kMap, kLeafletFolder))},
                {"@TILES@", ScriptString(PageTileAddress(tiles))},
                {"@SATELLITE_TILES@", ScriptString(PageTileAddress(settings.satelliteTiles))},
                {"@ATTRIBUTION@", ScriptString(Attribution(tiles))},
                {"@BUTTONS@", Buttons(variant)},
            });
    }
    const bool daum = variant == MapPageVariant::kGoogleDaum;
    std::string scripts;
    if (!settings.googleScript.empty()) {
        scripts += "<script src=\"" + HtmlAttribute(settings.googleScript) + "\"></script>\n";
    }
    const std::string daumAddress = DaumScriptAddress(settings);
    // DaumScriptAddress is empty when no script is set, and then no script element is written for
    // it.
    if (daum && !daumAddress.empty()) {
        scripts += "<script src=\"" + HtmlAttribute(daumAddress) + "\"></script>\n";
    }
    return Substitute(Resource(QStringLiteral(":/maps/google.html")),
                      {
                          {"@SCRIPTS@", scripts},
                          {"@DAUM_AREA@", daum ? "<div id=\"daumMap\"></div>" : ""},
                          {"@WITH_DAUM@", daum ? "true" : "false"},
                          {"@BUTTONS@", Buttons(variant)},
                      });
}

const std::vector<std::string_view>& MapFileNames() {
    static const std::vector<std::string_view> names = [] {
        // The views stay valid for the whole run because they point at string constants.
        std::vector<std::string_view> n = {kMapPageFile};
        for (const Picture& p : kPictures) n.push_back(p.file);
        return n;
    }();
    return names;
}

int WriteMapFiles(const std::string& folder, MapPageVariant variant, const MapSettings& settings) {
    // File names are appended directly to dir, so it must end in a slash.
    const std::string dir = WithTrailingSlash(folder);
    QDir().mkpath(QString::fromStdString(dir));
    // The page, Leaflet and the tiles of a tile folder reach the browser through the program's
    // scheme; nothing else of the disk does.
    std::vector<std::string> names;
    for (std::string_view n : MapFileNames()) names.emplace_back(n);
    // Only the exact names written below are opened, so other files in the work folder stay out of
    // the page's reach.
    ServeLocalFolder(LocalHost::kMap, dir, LocalFiles::kNamed, names);
    if (variant == MapPageVariant::kKeyless) {
        ServeLocalFolder(LocalHost::kMap, kLeafletFolder, LocalFiles::kAll);
        for (const std::string& t : {settings.tiles, settings.satelliteTiles}) {
            const std::string tileFolder = FileTileFolder(t);
            if (!tileFolder.empty())
                ServeLocalFolder(LocalHost::kMap, tileFolder, LocalFiles::kImages);
        }
    }
    int written = 0;
    auto write = [&](const std::string& name, const QByteArray& bytes) {
        QFile f(QString::fromStdString(dir + name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        // A short write leaves the file on disk but does not count, so a result below the number
        // of MapFileNames() tells that something is incomplete.
        if (f.write(bytes) == bytes.size()) ++written;
    };
    write(kMapPageFile, QByteArray::fromStdString(MapPageText(variant, settings)));
    for (const Picture& p : kPictures) {
        write(p.file,
              QByteArray::fromStdString(Resource(QStringLiteral(":/maps/%1.png").arg(p.resource))));
    }
    return written;
}

// Only the files are removed, never the folder. A file that is already gone is not counted.
int DeleteMapFiles(const std::string& folder) {
    const std::string dir = WithTrailingSlash(folder);
    int removed = 0;
    for (std::string_view name : MapFileNames()) {
        if (QFile::remove(QString::fromStdString(dir + std::string(name)))) ++removed;
    }
    return removed;
}

}  // namespace nv

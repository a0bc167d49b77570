// The map protocol without a browser: callbacks, state, script call texts, settings and the
// page files.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>

#include <unistd.h>
#include <QUrl>
#include <filesystem>

#include "maps/local_scheme.h"
#include "maps/map_page.h"
#include "maps/map_state.h"
#include "support/decimal_comma_locale.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

// Checks the map's text interfaces without starting a browser. Addresses coming from the page go
// through ParseMapCallback and ApplyMapCallback into a MapState; calls going to the page are built
// by ScriptCallText from numbers made by FormatCoordinate and TrackText. Settings read from an ini
// file choose a page variant, MapPageText fills that page in, and WriteMapFiles puts it on disk,
// from where ResolveLocalUrl turns scheme addresses back into file paths. That last function is
// given nothing but an address, so its answers depend on what earlier calls have handed out. This
// constant is the page address the callbacks are judged against.
constexpr const char* kPage = "file:///run/nv/_map.html";

// Kind and permission are separate answers: a recognised callback still has allowed false, because
// it is a message and must not navigate the page away. Among these cases only the page's own full
// address may load.
TEST(MapCallback, ReadsEveryAddressOfThePage) {
    struct Case {
        const char* address;
        MapCallbackKind kind;
        bool allowed;
        const char* first;
        const char* second;
    };
    // Names match in any letter case. Values must be complete and numeric: "16&4" splits into "16"
    // and "4", while a missing half, or text after the number, turns the whole address into
    // kIgnored with both values empty.
    const Case cases[] = {
        {kPage, MapCallbackKind::kPage, true, "", ""},
        {"changezoom:16&4", MapCallbackKind::kZoom, false, "16", "4"},
        {"CHANGEZOOM:16&4", MapCallbackKind::kZoom, false, "16", "4"},
        {"changeZoom:3&12", MapCallbackKind::kZoom, false, "3", "12"},
        {"changestyle:1", MapCallbackKind::kStyle, false, "1", ""},
        {"ChangeScroll:0", MapCallbackKind::kScroll, false, "0", ""},
        {"changemode:1", MapCallbackKind::kMode, false, "1", ""},
        // Addresses without a scheme arrive relative to the page's folder.
        {"file:///run/nv/changeSmallMap", MapCallbackKind::kSmallMap, false, "", ""},
        {"file:///run/nv/CHANGELARGEMAP", MapCallbackKind::kLargeMap, false, "", ""},
        // Anything else is cancelled, the page's name elsewhere too.
        {"https://example.com/", MapCallbackKind::kIgnored, false, "", ""},
        {"https://example.com/_map.html", MapCallbackKind::kIgnored, false, "", ""},
        {"file:///etc/_map.html", MapCallbackKind::kIgnored, false, "", ""},
        {"about:blank", MapCallbackKind::kIgnored, false, "", ""},
        // Values the page could not have sent never reach the state.
        {"changezoom:16", MapCallbackKind::kIgnored, false, "", ""},
        {"changezoom:&4", MapCallbackKind::kIgnored, false, "", ""},
        {"changezoom:16&4);alert(1", MapCallbackKind::kIgnored, false, "", ""},
        {"changestyle:1\");x(\"", MapCallbackKind::kIgnored, false, "", ""},
        {"changestyle:", MapCallbackKind::kIgnored, false, "", ""},
    };
    for (const Case& c : cases) {
        // Puts the address into each failure message, since the checks below look the same for all
        // cases.
        SCOPED_TRACE(c.address);
        const MapCallback cb = ParseMapCallback(c.address, kPage);
        EXPECT_EQ(cb.kind, c.kind);
        EXPECT_EQ(cb.allowed, c.allowed);
        EXPECT_EQ(cb.first, c.first);
        EXPECT_EQ(cb.second, c.second);
    }
}

// ApplyMapCallback returns whether the state changed, so a caller can tell when there is something
// new to keep.
TEST(MapCallback, ChangesOnlyItsOwnStateText) {
    MapState s;
    EXPECT_TRUE(ApplyMapCallback(ParseMapCallback("changeZoom:16&4", kPage), s));
    EXPECT_EQ(s.googleZoom, "16");
    EXPECT_EQ(s.daumLevel, "4");
    EXPECT_TRUE(ApplyMapCallback(ParseMapCallback("changeStyle:1", kPage), s));
    EXPECT_TRUE(ApplyMapCallback(ParseMapCallback("changeScroll:0", kPage), s));
    EXPECT_TRUE(ApplyMapCallback(ParseMapCallback("changeMode:1", kPage), s));
    // The same value a second time is no change, hence false.
    EXPECT_FALSE(ApplyMapCallback(ParseMapCallback("changeMode:1", kPage), s));
    EXPECT_FALSE(ApplyMapCallback(ParseMapCallback("file:///x/changeLargeMap", kPage), s));
    // The whole state is compared, which catches a callback that writes into a neighbouring text.
    // The values go by member order, so this line must follow when members of MapState are moved
    // or added.
    const MapState expected{"16", "4", "1", "0", "1", "1"};
    EXPECT_EQ(s, expected);
}

// A call text is made only when the function name is known and each argument is a plain number or
// a list of track points; otherwise the result is empty and nothing can be run in the page. The
// script itself tests that the function exists, so a call to a page that lacks it returns false
// instead of throwing.
TEST(MapScript, CallsCarryNumbersOnly) {
    EXPECT_EQ(ScriptCallText("moveMap", {"37.501690", "126.789332"}),
              "(function(){if(typeof window.moveMap!=='function')return false;"
              "window.moveMap(\"37.501690\",\"126.789332\");return true;})()");
    EXPECT_TRUE(ScriptCallText("setLargeMapOptions", {}));
    EXPECT_TRUE(ScriptCallText("changeZoom", {"15", "-1"}));
    EXPECT_TRUE(ScriptCallText("setTrack", {"37.5,126.7;37.6,126.8"}));
    // The argument is a valid number here, so it is the name that gets refused.
    EXPECT_FALSE(ScriptCallText("alert", {"1"}));
    EXPECT_FALSE(ScriptCallText("setMarker", {"1\");alert(\"x"}));
    EXPECT_FALSE(ScriptCallText("setMarker", {""}));
    // Exponents are refused although they are numbers in C++ and in JavaScript; FormatCoordinate
    // writes fixed decimals and has no need of them.
    EXPECT_FALSE(ScriptCallText("centerMap", {"37.5", "1e9"}));
    EXPECT_FALSE(ScriptCallText("centerMap", {"37.5.1", "126.7"}));  // two dots
    EXPECT_FALSE(ScriptCallText("centerMap", {"37..5", "126.7"}));
    EXPECT_FALSE(ScriptCallText("setTrack", {"37.5,126.7\")"}));
}

TEST(MapScript, CoordinatesAndTheMapsRule) {
    // Six decimals, rounded: the seventh digit, 2, is dropped and the zero before it is kept.
    EXPECT_EQ(FormatCoordinate(37.5016902), "37.501690");
    EXPECT_EQ(FormatCoordinate(-0.5), "-0.500000");
    // A decimal comma in the process locale must not reach the page.
    if (test::UseDecimalCommaLocale()) {
        EXPECT_EQ(FormatCoordinate(126.789332), "126.789332");
        EXPECT_EQ(TrackText({{48.137, 11.575}}), "48.137000,11.575000");
        // The locale belongs to the whole process, so it has to be put back before other checks
        // run. Where no comma locale is installed, this block is skipped.
        test::UseCLocale();
    }
    // Anywhere on the globe but 0, 0 (a receiver without a fix).
    const struct {
        // One coordinate may be 0, on the equator or the Greenwich meridian; both together may
        // not, and -0.0 counts as 0. The limits themselves, 90 and -180, are still valid, while
        // 90.1 and -180.1 are not.
        double latitude, longitude;
        bool shown;
    } positions[] = {
        {37.5, 126.8, true}, {-33.9, 151.2, true}, {40.7, -74.0, true}, {-22.9, -43.2, true},
        {0.0, 32.5, true},   {51.5, 0.0, true},    {9.5, 10.0, true},   {90.0, -180.0, true},
        {0.0, 0.0, false},   {-0.0, 0.0, false},   {90.1, 10.0, false}, {10.0, -180.1, false},
        {NAN, 126.8, false},
    };
    for (const auto& p : positions) {
        EXPECT_EQ(IsMapPosition(p.latitude, p.longitude), p.shown)
            << p.latitude << "," << p.longitude;
    }
    // The 0, 0 point is left out along with its separator, so four points give three entries and
    // no empty one between semicolons.
    EXPECT_EQ(TrackText({{37.5, 126.8}, {-9.5, -0.5}, {0, 0}, {37.6, 126.9}}),
              "37.500000,126.800000;-9.500000,-0.500000;37.600000,126.900000");
    // Ties the two sides together: what the formatter writes, minus sign included, must pass the
    // argument check.
    EXPECT_TRUE(ScriptCallText("moveMap", {FormatCoordinate(-33.9), FormatCoordinate(-70.6)}));
}

TEST(MapSettingsTest, DefaultsAndSection) {
    test::TempDir dir;
    // A missing file is no error and gives the defaults.
    const MapSettings none = ReadMapSettings(dir / "missing.ini");
    EXPECT_EQ(none.googleScript, "");
    EXPECT_EQ(none.tiles, kDefaultTiles);
    EXPECT_EQ(none.satelliteTiles, "");
    // TILES stands in another section and must not be picked up. The addresses contain "="
    // themselves, so a value has to run on past its first one.
    test::WriteFile(
        dir / "s.ini",
        "[SYSTEM]\nTILES=elsewhere\n[MAP]\nGOOGLE_SCRIPT=https://g.example/js?sensor=false\n"
        "DAUM_SCRIPT=https://d.example/js?v=2&apikey=old\nDAUM_KEY=0123456789abcdef\n"
        "SATELLITE_TILES=https://s.example/{z}/{x}/{y}.jpg\n");
    const MapSettings s = ReadMapSettings(dir / "s.ini");
    EXPECT_EQ(s.googleScript, "https://g.example/js?sensor=false");
    EXPECT_EQ(s.tiles, kDefaultTiles);
    EXPECT_EQ(s.satelliteTiles, "https://s.example/{z}/{x}/{y}.jpg");
    // The separate key replaces the apikey already in the address instead of adding a second one;
    // v=2 stays.
    EXPECT_EQ(DaumScriptAddress(s), "https://d.example/js?v=2&apikey=0123456789abcdef");

    // Without scripts the choice is keyless whatever the first argument. With both scripts, 0
    // gives the page with both providers, and 1 and 2 give Google alone.
    EXPECT_EQ(ChooseMapPage(0, none), MapPageVariant::kKeyless);
    EXPECT_EQ(ChooseMapPage(1, none), MapPageVariant::kKeyless);
    EXPECT_EQ(ChooseMapPage(0, s), MapPageVariant::kGoogleDaum);
    EXPECT_EQ(ChooseMapPage(1, s), MapPageVariant::kGoogle);
    EXPECT_EQ(ChooseMapPage(2, s), MapPageVariant::kGoogle);
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(MapPageTextTest, VariantsAndSettingsInThePage) {
    MapSettings s;
    s.googleScript = "https://g.example/js?a=1&sensor=false";
    s.daumScript = "https://d.example/js";
    s.daumKey = "abc";
    const std::string both = MapPageText(MapPageVariant::kGoogleDaum, s);
    // Inside an HTML attribute "&" has to become "&amp;"; the browser turns it back before
    // loading.
    EXPECT_NE(both.find("<script src=\"https://g.example/js?a=1&amp;sensor=false\">"),
              std::string::npos);
    // The address has no query yet, so the key starts one with "?".
    EXPECT_NE(both.find("https://d.example/js?apikey=abc"), std::string::npos);
    EXPECT_NE(both.find("id=\"btnChangeMapDaum\""), std::string::npos);
    EXPECT_NE(both.find("var withDaum = true;"), std::string::npos);
    EXPECT_NE(both.find("id=\"btnChangeNormal\" class=\"btn\" style=\"top:2px;right:27px\""),
              std::string::npos);

    const std::string google = MapPageText(MapPageVariant::kGoogle, s);
    EXPECT_EQ(google.find("id=\"btnChangeMapDaum\""), std::string::npos);
    EXPECT_EQ(google.find("id=\"btnChangeMapGoogle\""), std::string::npos);
    // The Daum settings are still filled in; the variant alone must keep them out of the page.
    EXPECT_EQ(google.find("d.example"), std::string::npos);
    EXPECT_NE(google.find("var withDaum = false;"), std::string::npos);
    // Without the provider buttons this one moves to the edge, from right:27px to right:2px.
    EXPECT_NE(google.find("id=\"btnChangeNormal\" class=\"btn\" style=\"top:2px;right:2px\""),
              std::string::npos);

    // A tile address cannot end the script it is written into.
    s.tiles = "https://t.example/{z}/{x}/{y}.png\"</script><script>alert(1)</script>";
    // The count is compared with that of a page made from default settings, so the page's own
    // scripts may change in number without breaking this check.
    const std::string keyless = MapPageText(MapPageVariant::kKeyless, s);
    EXPECT_EQ(Count(keyless, "</script>"),
              Count(MapPageText(MapPageVariant::kKeyless, MapSettings()), "</script>"));
    EXPECT_NE(keyless.find("nuvoviewer://map/usr/share/javascript/leaflet/leaflet.js"),
              std::string::npos);
    // The keyless page must reach its local files through the program's scheme, never by file
    // addresses.
    EXPECT_EQ(keyless.find("file:"), std::string::npos);
    EXPECT_NE(keyless.find("\"t.example\""), std::string::npos);  // the tile host is credited
    EXPECT_NE(
        MapPageText(MapPageVariant::kKeyless, MapSettings()).find("OpenStreetMap contributors"),
        std::string::npos);
}

// A setting that holds another placeholder keeps it: the page is filled in one pass.
TEST(MapPageTextTest, PlaceholdersInSettingsStayText) {
    MapSettings s;
    s.tiles = "https://t.example/{z}/{x}/{y}.png?a=@SATELLITE_TILES@";
    s.satelliteTiles = "https://s.example/{z}/{x}/{y}.jpg?c=@ATTRIBUTION@&b=@BUTTONS@@TILES@";
    const std::string page = MapPageText(MapPageVariant::kKeyless, s);
    EXPECT_NE(page.find("var tiles = \"https://t.example/{z}/{x}/{y}.png?a=@SATELLITE_TILES@\";"),
              std::string::npos)
        << page;
    EXPECT_NE(
        page.find(
            "var satelliteTiles = "
            "\"https://s.example/{z}/{x}/{y}.jpg?c=@ATTRIBUTION@\\u0026b=@BUTTONS@@TILES@\";"),
        std::string::npos)
        << page;
    EXPECT_NE(page.find("var attribution = \"t.example\";"), std::string::npos);
    // A second pass would expand the @BUTTONS@ inside the setting and give the page another set of
    // buttons.
    EXPECT_EQ(Count(page, "id=\"btnZoomIn\""), 1u);

    MapSettings g;
    g.googleScript = "https://g.example/js?x=@SCRIPTS@@WITH_DAUM@";
    const std::string google = MapPageText(MapPageVariant::kGoogle, g);
    EXPECT_NE(google.find("<script src=\"https://g.example/js?x=@SCRIPTS@@WITH_DAUM@\">"),
              std::string::npos);
    EXPECT_NE(google.find("var withDaum = false;"), std::string::npos);
}

// Provider scripts come over https: only; any other address gives the keyless page.
TEST(MapSettingsTest, ScriptsOnlyOverHttps) {
    test::TempDir dir;
    // Each address is tried in both places, first as the Google script beside a good Daum one,
    // then the other way round. For argument 0 one bad script is enough to fall back to the
    // keyless page.
    for (const char* bad :
         {"http://g.example/js?sensor=false", "file:///tmp/g.js", "ftp://g.example/js",
          "//g.example/js", "javascript:alert(1)", "https:///nohost.js", "g.example/js"}) {
        SCOPED_TRACE(bad);
        test::WriteFile(dir / "s.ini", std::string("[MAP]\nGOOGLE_SCRIPT=") + bad +
                                           "\nDAUM_SCRIPT=https://d.example/js\n");
        const MapSettings s = ReadMapSettings(dir / "s.ini");
        EXPECT_EQ(s.googleScript, "");
        EXPECT_EQ(ChooseMapPage(0, s), MapPageVariant::kKeyless);
        test::WriteFile(dir / "s.ini", std::string("[MAP]\nGOOGLE_SCRIPT=https://g.example/js\n"
                                                   "DAUM_SCRIPT=") +
                                           bad + "\n");
        EXPECT_EQ(ChooseMapPage(0, ReadMapSettings(dir / "s.ini")), MapPageVariant::kKeyless);
    }
    // The scheme is compared without regard to case, and argument 1 needs no Daum script.
    test::WriteFile(dir / "s.ini", "[MAP]\nGOOGLE_SCRIPT=HTTPS://g.example/js?sensor=false\n");
    EXPECT_EQ(ChooseMapPage(1, ReadMapSettings(dir / "s.ini")), MapPageVariant::kGoogle);
}

// The pages reach the disk only through the program's scheme, and only the files handed out.
TEST(LocalScheme, ServesOnlyWhatWasHandedOut) {
    test::TempDir dir;
    const std::string work = dir / "work";
    // This must run before the changes below: it creates the folder and the files that the links
    // then replace.
    WriteMapFiles(work, MapPageVariant::kKeyless, MapSettings());
    test::WriteFile(dir / "work/secret.txt", "x");
    test::WriteFile(dir / "other/_map.html", "x");
    // A served name that leads out of the folder.
    std::filesystem::remove(dir / "work/_large_map.png");
    // The old file was removed first because a link cannot be created over an existing name.
    std::filesystem::create_symlink(dir / "other/_map.html", dir / "work/_large_map.png");
    // A served name that leads to another served file of the same folder.
    std::filesystem::remove(dir / "work/_small_map.png");
    std::filesystem::create_symlink(dir / "work/_zoom_in.png", dir / "work/_small_map.png");
    auto url = [](LocalHost host, const std::string& path) {
        return LocalUrl(host, QString::fromStdString(path));
    };
    const QString page = QString::fromStdString(work + "/_map.html");
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kMap, work + "/_map.html")), page);
    // The host says which part of the program the file belongs to, and the absolute path follows
    // it.
    EXPECT_EQ(url(LocalHost::kMap, work + "/_map.html").toString(),
              QString::fromStdString("nuvoviewer://map" + work + "/_map.html"));
    EXPECT_FALSE(ResolveLocalUrl(url(LocalHost::kMap, work + "/_zoom_in.png")).isEmpty());
    // Other files of the folder, other folders, climbing out, links out, other hosts.
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kMap, work + "/secret.txt")), QString());
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kMap, dir / "other/_map.html")), QString());
    // Written out by hand so that the ".." is in the address that reaches ResolveLocalUrl.
    EXPECT_EQ(ResolveLocalUrl(
                  QUrl(QString::fromStdString("nuvoviewer://map" + work + "/../other/_map.html"))),
              QString());
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kMap, work + "/_large_map.png")), QString());
    // The target would be served under its own name, yet the link is refused: a served name has to
    // be the file itself.
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kMap, work + "/_small_map.png")), QString());
    // The right file under the wrong host: what was handed out for the map is not open to reports.
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kReport, work + "/_map.html")), QString());
    EXPECT_EQ(ResolveLocalUrl(url(LocalHost::kMap, "/etc/passwd")), QString());
    EXPECT_EQ(ResolveLocalUrl(QUrl("nuvoviewer://elsewhere" + page)), QString());
    EXPECT_EQ(ResolveLocalUrl(QUrl::fromLocalFile(page)), QString());
    // Leaflet, for the keyless page.
    if (std::filesystem::exists(std::string(kLeafletFolder) + "/leaflet.js")) {
        EXPECT_FALSE(
            ResolveLocalUrl(url(LocalHost::kMap, std::string(kLeafletFolder) + "/leaflet.js"))
                .isEmpty());
    }
}

// A file tile template is served through the scheme, pictures of its folder only.
TEST(LocalScheme, FileTilesThroughTheScheme) {
    test::TempDir dir;
    test::WriteFile(dir / "my tiles/15/1/2.png", "png");
    test::WriteFile(dir / "my tiles/notes.txt", "x");
    test::WriteFile(dir / "my tiles2/15/1/2.png", "png");  // only its name starts alike
    MapSettings s;
    // The folder name holds a space on purpose, to test the way from path to address and back.
    s.tiles =
        QUrl::fromLocalFile(QString::fromStdString(dir / "my tiles")).toString().toStdString() +
        "/{z}/{x}/{y}.png";
    // The folder is the part before {z}, as a plain path without the closing slash.
    EXPECT_EQ(FileTileFolder(s.tiles), dir / "my tiles");
    EXPECT_EQ(FileTileFolder("https://t.example/{z}/{x}/{y}.png"), "");
    // Here the folder would be the root of the disk, which would open all of it to the page, so no
    // folder is given.
    EXPECT_EQ(FileTileFolder("file:///{z}/{x}/{y}.png"), "");
    const std::string page = MapPageText(MapPageVariant::kKeyless, s);
    const std::string address = "nuvoviewer://map" + dir.path() + "/my%20tiles/{z}/{x}/{y}.png";
    // The space becomes %20, but the braces must stay as they are, since Leaflet looks for {z},
    // {x} and {y}.
    EXPECT_NE(page.find("var tiles = \"" + address + "\";"), std::string::npos) << page;
    // Needed before the lookups below, which carry no settings of their own.
    WriteMapFiles(dir / "work", MapPageVariant::kKeyless, s);
    EXPECT_EQ(ResolveLocalUrl(QUrl(QString::fromStdString("nuvoviewer://map" + dir.path() +
                                                          "/my%20tiles/15/1/2.png"))),
              QString::fromStdString(dir / "my tiles/15/1/2.png"));
    EXPECT_EQ(ResolveLocalUrl(QUrl(QString::fromStdString("nuvoviewer://map" + dir.path() +
                                                          "/my%20tiles/notes.txt"))),
              QString());
    // A bare comparison of beginnings would let "my tiles2" pass as part of "my tiles"; the match
    // has to end at a folder boundary.
    EXPECT_EQ(ResolveLocalUrl(QUrl(QString::fromStdString("nuvoviewer://map" + dir.path() +
                                                          "/my%20tiles2/15/1/2.png"))),
              QString());
}

// Width and height of a PNG from its header.
std::pair<int, int> PngSize(const std::string& path) {
    // A file that cannot be opened reads as empty and ends up as {0, 0} below, which matches no
    // expected size.
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    // A PNG starts with 8 signature bytes, then the length and type of the header chunk, 4 bytes
    // each. Width therefore sits at 16 and height at 20, and 24 bytes are needed to read both.
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        // Big-endian. The casts to unsigned char keep bytes from 0x80 up from turning negative and
        // spoiling the sum.
        return (int((unsigned char)b[at]) << 24) | (int((unsigned char)b[at + 1]) << 16) |
               (int((unsigned char)b[at + 2]) << 8) | int((unsigned char)b[at + 3]);
    };
    return {be(16), be(20)};
}

TEST(MapFiles, WrittenAndDeletedOnce) {
    test::TempDir dir;
    const std::string work = dir / "work";
    EXPECT_EQ(WriteMapFiles(work, MapPageVariant::kKeyless, MapSettings()), 11);
    for (std::string_view name : MapFileNames()) {
        SCOPED_TRACE(std::string(name));
        const std::string path = work + "/" + std::string(name);
        // The page is not a picture, so it has no size to check.
        if (name == kMapPageFile) continue;
        const bool zoom = name == "_zoom_in.png" || name == "_zoom_out.png";
        EXPECT_EQ(PngSize(path), std::make_pair(zoom ? 18 : 24, zoom ? 18 : 24));
    }
    EXPECT_EQ(DeleteMapFiles(work), 11);
    // The result counts files really removed, so a second call finds nothing and gives 0.
    EXPECT_EQ(DeleteMapFiles(work), 0);
}

}  // namespace
}  // namespace nv

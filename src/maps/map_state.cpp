/*
 * Translates both ways between the host and the script of a map page. Coming in, a navigation
 * address is parsed into a callback, which is then applied to the state texts; going out, a
 * function name and arguments become one script text. Both directions let through only plain
 * numbers, known names and track lists, so the texts need no escaping when they are put into a
 * script. The track text is built from the same coordinate format and meets the looser check that
 * its function has.
 */
#include "maps/map_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "base/geo_position.h"

namespace nv {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// An optional minus and one to six digits; a lone "-" fails.
bool IsWholeNumber(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty() || s.size() > 6) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The names ScriptCallText accepts; a new page function must be added here before the host can
// call it.
constexpr std::array kPageFunctions = {
    "moveMap",         "centerMap",          "setMarker",
    "changeZoom",      "changeMapStyle",     "changeMapMode",
    "changeMapScroll", "setPrintMapOptions", "setLargeMapOptions",
    "setTrack",        "clearPosition",
};

}  // namespace

MapCallback ParseMapCallback(std::string_view address, std::string_view pageAddress) {
    MapCallback cb;
    // The comparison is exact and comes first, before lower-casing. All other results leave
    // allowed at false, so the navigation is cancelled even when the callback is understood.
    if (!pageAddress.empty() && address == pageAddress) {
        cb.kind = MapCallbackKind::kPage;
        cb.allowed = true;
        return cb;
    }
    // The callback is the last path element ("changeSmallMap" arrives relative to the page's
    // folder); the scheme of "changeZoom:..." arrives lower-cased.
    const size_t cut = address.find_last_of("/\\");
    // ".../changeSmallMap" becomes "changesmallmap"; without a slash the whole address is taken.
    const std::string text =
        Lower(cut == std::string_view::npos ? address : address.substr(cut + 1));
    if (text == "changesmallmap") {
        cb.kind = MapCallbackKind::kSmallMap;
        return cb;
    }
    if (text == "changelargemap") {
        cb.kind = MapCallbackKind::kLargeMap;
        return cb;
    }
    const size_t colon = text.find(':');
    auto after = [&] {
        // The value starts after the first colon. A text with something before the prefix, such as
        // "x:changescroll:1", yields "changescroll:1", which is no number and is ignored.
        return colon == std::string::npos ? std::string() : text.substr(colon + 1);
    };
    if (text.find("changezoom:") != std::string::npos) {
        const size_t amp = text.find('&');
        // "changezoom:15&3" gives zoom 15 and level 3. Without "&", or with it before the colon,
        // the kind stays kIgnored.
        if (amp == std::string::npos || amp < colon) return cb;
        const std::string zoom = text.substr(colon + 1, amp - colon - 1);
        const std::string level = text.substr(amp + 1);
        // Both must be numbers, so that zoom and level change together or not at all.
        if (!IsWholeNumber(zoom) || !IsWholeNumber(level)) return cb;
        cb.kind = MapCallbackKind::kZoom;
        cb.first = zoom;
        cb.second = level;
        return cb;
    }
    struct Named {
        const char* prefix;
        MapCallbackKind kind;
    };
    for (const Named& n : {Named{"changescroll:", MapCallbackKind::kScroll},
                           Named{"changestyle:", MapCallbackKind::kStyle},
                           Named{"changemode:", MapCallbackKind::kMode}}) {
        if (text.find(n.prefix) == std::string::npos) continue;
        const std::string value = after();
        if (!IsWholeNumber(value)) return cb;
        cb.kind = n.kind;
        cb.first = value;
        return cb;
    }
    return cb;
}

bool ApplyMapCallback(const MapCallback& cb, MapState& state) {
    // The copy is compared at the end, so a page that reports the value already held gives false.
    const MapState before = state;
    switch (cb.kind) {
        case MapCallbackKind::kZoom:
            state.googleZoom = cb.first;
            state.daumLevel = cb.second;
            break;
        case MapCallbackKind::kScroll:
            state.mapScroll = cb.first;
            break;
        case MapCallbackKind::kStyle:
            state.mapStyle = cb.first;
            break;
        case MapCallbackKind::kMode:
            state.mapMode = cb.first;
            break;
        default:
            break;
    }
    return !(before == state);
}

bool IsScriptNumber(std::string_view s) {
    // Digits with at most one dot may follow: ".5" and "5." pass, while ".", "+1" and "1e5" fail.
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty() || s.size() > 24) return false;
    bool digit = false, dot = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::string FormatCoordinate(double degrees) {
    // "nan" or "inf" would fail the number check in ScriptCallText.
    if (!std::isfinite(degrees)) degrees = 0;
    // "%f" whatever the process locale (a decimal comma would break the page's numbers).
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

bool IsMapPosition(double latitude, double longitude) {
    return IsFixPosition(latitude, longitude);
}

std::optional<std::string> ScriptCallText(std::string_view name,
                                          const std::vector<std::string>& arguments) {
    // The name is pasted into the script unquoted, so only listed names may get this far.
    if (std::find(kPageFunctions.begin(), kPageFunctions.end(), name) == kPageFunctions.end()) {
        return std::nullopt;
    }
    const bool track = name == "setTrack";
    // The wrapper makes the script's value false when the page lacks the function and true after
    // the call. moveMap with "37.5" and "127" ends in window.moveMap("37.5","127").
    std::string call = "(function(){if(typeof window." + std::string(name) +
                       "!=='function')return false;window." + std::string(name) + "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A track is one text of many numbers, so only its characters are checked. An empty track
        // passes as "", while an empty argument of another function is refused.
        const bool ok = track ? std::all_of(a.begin(), a.end(),
                                            [](char c) {
                                                return (c >= '0' && c <= '9') || c == '.' ||
                                                       c == '-' || c == ',' || c == ';';
                                            })
                              : IsScriptNumber(a);
        if (!ok) return std::nullopt;
        if (i) call += ',';
        call += '"' + a + '"';
    }
    call += ");return true;})()";
    return call;
}

std::string TrackText(const std::vector<TrackPoint>& points) {
    std::string out;
    for (const TrackPoint& p : points) {
        // Skipped before the separator is added, so a bad point leaves no empty entry between
        // semicolons. With no usable point the text is empty.
        if (!IsMapPosition(p.latitude, p.longitude)) continue;
        if (!out.empty()) out += ';';
        out += FormatCoordinate(p.latitude) + ',' + FormatCoordinate(p.longitude);
    }
    return out;
}

}  // namespace nv

#include "base/startup.h"

#include <QLocale>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/app_paths.h"
#include "base/settings.h"

namespace nv {

int ChooseLanguageIndex(std::string_view isoLanguage) {
    if (isoLanguage == "ko") return 0;
    if (isoLanguage == "ja") return 2;
    return 1;
}

namespace {

// "ko_KR.UTF-8@euro" -> "ko"; "C", "POSIX", "C.UTF-8" -> "en".
std::string LanguageOfLocale(std::string locale) {
    locale = locale.substr(0, locale.find_first_of("_.@"));
    for (char& c : locale) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (locale == "c" || locale == "posix") return "en";
    return locale;
}

}  // namespace

std::string EnvironmentLanguage(const std::function<std::string(const char* name)>& get) {
    const std::string list = get("LANGUAGE");
    const std::string first = list.substr(0, list.find(':'));
    if (!first.empty()) return LanguageOfLocale(first);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = get(name);
        if (!value.empty()) return LanguageOfLocale(value);
    }
    return {};
}

int SystemLanguageIndex(const std::string& settingsFile) {
    if (!settingsFile.empty()) {
        const std::string chosen = ReadSettingsLanguage(settingsFile);
        if (chosen == "en" || chosen == "ko") return ChooseLanguageIndex(chosen);
    }
    std::string language = EnvironmentLanguage([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    if (language.empty()) language = LanguageOfLocale(QLocale::system().name().toStdString());
    return ChooseLanguageIndex(language);
}

int ChooseLayoutIndex(int screenWidth, int screenHeight) {
    if (screenWidth <= 800 || screenHeight <= 480) return 0;
    if (screenWidth <= 1024 || screenHeight <= 600) return 1;
    return 2;
}

bool PreferX11(std::string_view waylandDisplay, std::string_view x11Display,
               std::string_view chosenPlatform, bool platformArgument) {
    return !waylandDisplay.empty() && !x11Display.empty() && chosenPlatform.empty() &&
           !platformArgument;
}

DrawingSetup ChooseDrawingSetup(const std::function<std::string(const char* name)>& get) {
    DrawingSetup setup;
    const bool glChosen = !get("QT_XCB_GL_INTEGRATION").empty();
    const bool quickChosen = !get("QT_QUICK_BACKEND").empty() || !get("QSG_RHI_BACKEND").empty();
    // A Qt Quick backend of the user's own may need OpenGL.
    if (!glChosen && !quickChosen) setup.set.emplace_back("QT_XCB_GL_INTEGRATION", "none");
    if (!quickChosen) setup.set.emplace_back("QT_QUICK_BACKEND", "software");
    if (get("QTWEBENGINE_CHROMIUM_FLAGS").empty()) {
        setup.set.emplace_back("QTWEBENGINE_CHROMIUM_FLAGS",
                               "--disable-gpu --renderer-process-limit=1");
    }
    setup.shareOpenGl = glChosen || quickChosen;
    return setup;
}

const std::vector<std::string_view>& WorkFileNames() {
    static const std::vector<std::string_view> names = {
        // map page
        "_map.html", "_small_map.png", "_large_map.png", "_map_daum.png", "_map_google.png",
        "_mode_normal.png", "_mode_satellite.png", "_scroll_on.png", "_scroll_off.png",
        "_zoom_in.png", "_zoom_out.png",
        // report
        "_blank.gif", "_dot.gif", "_footer.gif", "_info_bg.gif", "_memo_bg.gif", "_top_bg.gif",
        "_screen_front.bmp", "_screen_rear.bmp", "_map.bmp", "_capture.html", "_report.html"};
    return names;
}

int DeleteWorkFiles(const std::string& workFolder) {
    int removed = 0;
    const std::string folder = WithTrailingSlash(workFolder);
    for (const auto name : WorkFileNames()) {
        const std::string path = folder + std::string(name);
        if (std::remove(path.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace nv

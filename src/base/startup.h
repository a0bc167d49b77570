#pragma once
// Values the viewer derives from its environment at start, and the work files it removes at exit.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nv {

// Column of the text table for a language given as an ISO 639 code ("en", "ja", "ko", "de",
// ...): Korean 0, Japanese 2 (which reads the English texts), every other language 1 (English).
int ChooseLanguageIndex(std::string_view isoLanguage);
// The user's language from the environment, in the order gettext reads it: the first entry of
// LANGUAGE, then LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" gives "de"; "C" and "POSIX" give
// "en"); empty when none is set. get: the value of an environment variable, empty when unset.
std::string EnvironmentLanguage(const std::function<std::string(const char* name)>& get);
// The column for this process: the settings' "LANGUAGE" of section "SYSTEM" ("en", "ko"; "auto"
// or anything else: the environment's language, else the system locale's).
int SystemLanguageIndex(const std::string& settingsFile = {});

// Screen layout class: 0 when W <= 800 or H <= 480; else 1 when W <= 1024 or H <= 600; else 2.
int ChooseLayoutIndex(int screenWidth, int screenHeight);

// Whether to run on X11 (XWayland) instead of the platform Qt would choose: in a Wayland session
// the windows that follow the main window cannot be placed by the program. Only when an X server
// is there too and the user has chosen no platform (QT_QPA_PLATFORM, -platform).
bool PreferX11(std::string_view waylandDisplay, std::string_view x11Display,
               std::string_view chosenPlatform, bool platformArgument);

// What the viewer draws with when the user has chosen nothing: every window, the map pages
// included, is drawn in software, so no window is composed through OpenGL (which an X server
// without a graphics card runs on the processor, and which loads a shader compiler), and the
// browser engine keeps its pages in one renderer process. Each variable already set is kept.
struct DrawingSetup {
    std::vector<std::pair<std::string, std::string>> set;  // environment variables to set
    bool shareOpenGl = true;  // Qt::AA_ShareOpenGLContexts, needed only when OpenGL draws
};
// get: the value of an environment variable, empty when unset.
DrawingSetup ChooseDrawingSetup(const std::function<std::string(const char* name)>& get);

// Names of the work files the exit sequence removes, map page files first, then report files.
const std::vector<std::string_view>& WorkFileNames();

// Deletes the work files from the work folder; a file that does not exist is skipped. The folder
// stays. Returns how many files were removed.
int DeleteWorkFiles(const std::string& workFolder);

}  // namespace nv

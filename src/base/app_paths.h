#pragma once
// Where the program keeps its files. Built once at start-up; tests build their own.

#include <string>

namespace nv {

struct AppPaths {
    std::string settingsFile;   // the INI file with section "SYSTEM"
    std::string captureFolder;  // saved frames; ends with "/"
    std::string workFolder;     // private work files (map page, report); ends with "/"
    std::string dataFolder;     // what the program keeps of cards it reads; ends with "/"
    std::string cacheFolder;    // what it may read again from the cards; ends with "/"

    // The user's folders: $XDG_CONFIG_HOME/nuvoviewer/nuvoviewer.ini,
    // <pictures>/NuvoViewer/capture/, $XDG_RUNTIME_DIR/nuvoviewer/ (else the temporary
    // location plus "nuvoviewer-<uid>"), $XDG_DATA_HOME/nuvoviewer/, $XDG_CACHE_HOME/nuvoviewer/.
    static AppPaths FromEnvironment();
    // Everything below one folder, for tests and for a portable run.
    static AppPaths InFolder(const std::string& base);
};

// Appends "/" unless the path is empty or already ends with one.
std::string WithTrailingSlash(std::string path);

// Creates the folder (and its parents) when missing and makes it private (mode 0700). Refuses a
// folder, or a link, owned by another user: the work files must not be readable or replaceable
// by anyone else. Returns false with a reason in *error.
bool EnsurePrivateFolder(const std::string& path, std::string* error = nullptr);

}  // namespace nv

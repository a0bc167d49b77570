// Reads the #include lines of src/ and names every one that runs against the layers: base at the
// ground, the logic areas over it (each on those below it), the skin on base, the windows on
// both, the programs on top. A new folder must be given its place here first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace nv {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kLogic = {
    "base",   "media", "annotations", "recordings", "telemetry", "maps",      "device_config",
    "report", "trips", "recovery",    "export",     "evidence",  "controller"};

// What each folder may include besides itself.
std::map<std::string, std::set<std::string>> AllowedIncludes() {
    std::map<std::string, std::set<std::string>> allowed = {
        {"base", {}},
        {"media", {"base"}},
        {"annotations", {"base"}},
        {"recordings", {"base", "annotations"}},
        {"telemetry", {"base", "media"}},
        {"maps", {"base"}},
        {"device_config", {"base"}},
        {"report", {"base", "media", "annotations", "recordings", "telemetry", "maps"}},
        {"trips", {"base", "media", "annotations", "recordings", "telemetry"}},
        {"recovery", {"base", "media", "annotations", "recordings", "telemetry"}},
        {"export", {"base", "media", "annotations", "recordings", "telemetry", "maps"}},
        {"evidence",
         {"base", "media", "annotations", "recordings", "telemetry", "device_config", "trips",
          "export"}},
        {"controller",
         {"base", "media", "annotations", "recordings", "telemetry", "maps", "device_config",
          "report", "trips", "recovery", "export", "evidence"}},
        {"skin", {"base"}},
    };
    // Windows: the logic, the skin, and the window folders before them in this order.
    const char* windows[] = {"ui/video",      "ui/recordings", "ui/telemetry",     "ui/annotations",
                             "ui/maps",       "ui/report",     "ui/device_config", "ui/export",
                             "ui/fullscreen", "ui/main_window"};
    std::set<std::string> below = kLogic;
    below.insert("skin");
    for (const char* w : windows) {
        allowed[w] = below;
        below.insert(w);
    }
    allowed["app"] = below;
    allowed["cli"] = kLogic;
    return allowed;
}

// "ui/maps/map_dlg.h" -> "ui/maps"; "base/ini_file.h" -> "base".
std::string FolderOf(const std::string& path) {
    const auto slash = path.find('/');
    if (slash == std::string::npos) return {};
    std::string top = path.substr(0, slash);
    if (top == "ui") {
        const auto second = path.find('/', slash + 1);
        if (second != std::string::npos) return path.substr(0, second);
    }
    return top;
}

TEST(Layers, EveryIncludePointsDown) {
    const char* sourceDir = std::getenv("NV_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const fs::path src = fs::path(sourceDir) / "src";
    const auto allowed = AllowedIncludes();
    const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
    std::string faults;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        ++files;
        const std::string rel = fs::relative(entry.path(), src).generic_string();
        const std::string from = FolderOf(rel);
        const auto rule = allowed.find(from);
        if (rule == allowed.end()) {
            faults += rel + ": folder '" + from + "' has no layer\n";
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string to = FolderOf(m[1].str());
            if (to.empty() || to == from || rule->second.count(to)) continue;
            faults += rel + ":" + std::to_string(number) + ": includes " + m[1].str() + "\n";
        }
    }
    EXPECT_GT(files, 100);  // the walk found the tree
    EXPECT_EQ(faults, "") << "includes against the layers:\n" << faults;
}

}  // namespace
}  // namespace nv

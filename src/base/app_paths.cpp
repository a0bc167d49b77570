/*
 * Works out which files and folders the program uses, either from the user's environment or below
 * one given folder, and prepares a private folder on request. The two AppPaths builders compose
 * strings and create nothing on disk. EnsurePrivateFolder does touch the disk: it creates or
 * tightens one folder and reports what stopped it.
 */
#include "base/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace nv {

namespace {

// A variable set to an empty string counts as unset; otherwise a blank XDG value would give a path
// relative to the current folder.
std::string envOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

std::string homeFolder() {
    return envOr("HOME", QDir::homePath().toStdString());
}

}  // namespace

std::string WithTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

AppPaths AppPaths::FromEnvironment() {
    AppPaths paths;
    const std::string config = envOr("XDG_CONFIG_HOME", homeFolder() + "/.config");
    paths.settingsFile = WithTrailingSlash(config) + "nuvoviewer/nuvoviewer.ini";

    std::string pictures =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
    if (pictures.empty()) pictures = homeFolder() + "/Pictures";
    paths.captureFolder = WithTrailingSlash(pictures) + "NuvoViewer/capture/";

    const std::string data = envOr("XDG_DATA_HOME", homeFolder() + "/.local/share");
    paths.dataFolder = WithTrailingSlash(data) + "nuvoviewer/";
    const std::string cache = envOr("XDG_CACHE_HOME", homeFolder() + "/.cache");
    paths.cacheFolder = WithTrailingSlash(cache) + "nuvoviewer/";

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        paths.workFolder = WithTrailingSlash(runtime) + "nuvoviewer/";
    } else {
        // Users may share the temporary folder, so the user id keeps their work folders apart:
        // /tmp and id 1000 give /tmp/nuvoviewer-1000/.
        const std::string temp = QDir::tempPath().toStdString();
        paths.workFolder =
            WithTrailingSlash(temp) + "nuvoviewer-" + std::to_string(::getuid()) + "/";
    }
    return paths;
}

AppPaths AppPaths::InFolder(const std::string& base) {
    AppPaths paths;
    const std::string root = WithTrailingSlash(base);
    paths.settingsFile = root + "config/nuvoviewer.ini";
    paths.captureFolder = root + "capture/";
    paths.workFolder = root + "work/";
    paths.dataFolder = root + "data/";
    paths.cacheFolder = root + "cache/";
    return paths;
}

bool EnsurePrivateFolder(const std::string& path, std::string* error) {
    auto setError = [&](const std::string& text) {
        if (error) *error = path + ": " + text;
        return false;
    };
    // With a trailing slash lstat would follow a link and describe its target; without one it
    // describes the link itself. A lone "/" is kept.
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) return setError(std::strerror(errno));
        std::error_code ec;
        const auto parent = std::filesystem::path(folder).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // EEXIST means something appeared here after the first lstat. The second lstat fetches its
        // details, so it passes the same checks as a folder found at once.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return setError(std::strerror(errno));
        }
        if (::lstat(folder.c_str(), &st) != 0) return setError(std::strerror(errno));
    }
    // A link stops here whoever owns it, because lstat does not follow it.
    if (!S_ISDIR(st.st_mode)) return setError("not a folder");
    if (st.st_uid != ::geteuid()) return setError("owned by another user");
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return setError(std::strerror(errno));
    }
    return true;
}

}  // namespace nv

#pragma once
// A locale with a decimal comma (de_DE.UTF-8) for the whole test process: the C library's
// numbers (setlocale) and Qt's default locale. When the system has not generated it, it is built
// once with localedef (package "locales") into a folder of the test's own, found through LOCPATH.

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nv::test {

inline bool UseDecimalCommaLocale() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    const std::string folder = (std::filesystem::temp_directory_path() / "nvtest-locales").string();
    const std::string made = folder + "/de_DE.UTF-8";
    if (!std::filesystem::exists(made)) {
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(made)) return false;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// Back to the C library's default and Qt's system locale.
inline void UseCLocale() {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

}  // namespace nv::test

// nuvoviewer-cli setup read|write and time write: the recorder's configuration files.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "base/cli_registry.h"
#include "device_config/device_settings.h"

namespace {

using nv::cli::Args;

// What the file holds, one NAME=VALUE line per key it has a line for; a value the file lacks
// (the default, or what the record held) is marked so.
void PrintSettings(const nv::DeviceSettings& settings, const std::set<std::string>& taken) {
    int count = 0;
    const nv::DeviceSettingField* fields = nv::DeviceSettingFields(&count);
    for (int i = 0; i < count; ++i) {
        if (!fields[i].inFile) continue;
        std::printf("%s=%s%s\n", fields[i].name,
                    nv::GetDeviceSetting(settings, fields[i].name).c_str(),
                    taken.contains(fields[i].name) ? "" : " (default)");
    }
}

std::string WritableKeys() {
    int count = 0;
    const nv::DeviceSettingField* fields = nv::DeviceSettingFields(&count);
    std::string keys;
    for (int i = 0; i < count; ++i) {
        if (!fields[i].writable) continue;
        if (!keys.empty()) keys += ", ";
        keys += fields[i].name;
    }
    return keys;
}

const nv::DeviceSettingField* FindField(const std::string& name) {
    int count = 0;
    const nv::DeviceSettingField* fields = nv::DeviceSettingFields(&count);
    for (int i = 0; i < count; ++i) {
        if (name == fields[i].name) return &fields[i];
    }
    return nullptr;
}

int SetupCommand(const Args& args) {
    if (args.size() < 2) return nv::cli::usageError("setup");
    const std::string& action = args[0];
    const std::string& folder = args[1];
    if (!std::filesystem::is_directory(folder)) return nv::cli::fail(folder + ": not a folder");

    nv::DeviceSettings settings;
    nv::ApplyDefaults(settings);
    std::string readError;
    std::set<std::string> taken;
    const bool hadFile = nv::ReadSetupFile(folder, settings, &readError, &taken);
    const bool missing = !hadFile && errno == ENOENT;
    if (action == "read" && args.size() == 2) {
        if (!hadFile) return nv::cli::fail("cannot read " + readError);
        PrintSettings(settings, taken);
        return nv::cli::kExitOk;
    }
    if (action != "write") return nv::cli::usageError("setup");
    // A file that is there but cannot be read is not replaced by defaults.
    if (!hadFile && !missing)
        return nv::cli::fail("cannot read " + readError + "; nothing written");
    for (std::size_t i = 2; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        const std::string name = args[i].substr(0, eq == std::string::npos ? args[i].size() : eq);
        // A value the file has no place for is never reported as written.
        if (const nv::DeviceSettingField* field = FindField(name); field && !field->writable) {
            std::fprintf(
                stderr,
                "nuvoviewer-cli: setup.cfg cannot hold %s%s; nothing written. The keys "
                "it holds: %s\n",
                name.c_str(),
                field->inFile ? " (its line always holds the recorder's product name)" : "",
                WritableKeys().c_str());
            return nv::cli::kExitUsage;
        }
        if (eq == std::string::npos ||
            !nv::SetDeviceSetting(settings, name, args[i].substr(eq + 1))) {
            int low = 0, high = 0;
            if (nv::DeviceSettingRange(name, &low, &high)) {
                std::fprintf(stderr,
                             "nuvoviewer-cli: %s must be a whole number from %d to %d: %s\n",
                             name.c_str(), low, high, args[i].c_str());
            } else {
                std::fprintf(stderr, "nuvoviewer-cli: not a setting or not a valid value: %s\n",
                             args[i].c_str());
            }
            return nv::cli::kExitUsage;
        }
    }
    std::string error;
    if (!nv::WriteSetupFile(folder, settings, &error)) return nv::cli::fail(error);
    // What the file now holds, read back from it.
    nv::DeviceSettings written;
    nv::ApplyDefaults(written);
    taken.clear();
    if (!nv::ReadSetupFile(folder, written, &error, &taken)) return nv::cli::fail(error);
    PrintSettings(written, taken);
    return nv::cli::kExitOk;
}

bool ParseNumber(const std::string& text, int* value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    *value = std::stoi(text);
    return true;
}

int TimeCommand(const Args& args) {
    if (args.size() != 8 || args[0] != "write") return nv::cli::usageError("time");
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (!ParseNumber(args[static_cast<std::size_t>(i) + 2], &v[i])) {
            std::fprintf(stderr, "nuvoviewer-cli: Input Valid Date\n");
            return nv::cli::kExitUsage;
        }
    }
    if (!nv::IsValidClock(v[0], v[1], v[2], v[3], v[4], v[5])) {
        std::fprintf(stderr, "nuvoviewer-cli: Input Valid Date\n");
        return nv::cli::kExitUsage;
    }
    if (v[0] < nv::kFirstClockYear || v[0] > nv::kLastClockYear) {
        std::fprintf(stderr,
                     "nuvoviewer-cli: Input Valid Date (time.cfg holds the years %d to %d)\n",
                     nv::kFirstClockYear, nv::kLastClockYear);
        return nv::cli::kExitUsage;
    }
    std::string error;
    if (!nv::WriteTimeFile(args[1], v[0], v[1], v[2], v[3], v[4], v[5], &error)) {
        return nv::cli::fail(error);
    }
    return nv::cli::kExitOk;
}

}  // namespace

NV_CLI_COMMAND("setup", "read DIR | write DIR NAME=VALUE...",
               "show or write the recorder's setup.cfg in DIR", 50, SetupCommand);
NV_CLI_COMMAND("time", "write DIR YYYY MM DD hh mm ss",
               "write the recorder's time.cfg in DIR (the clock must be valid)", 51, TimeCommand);

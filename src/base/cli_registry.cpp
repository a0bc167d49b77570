/*
 * Holds the command table that the Registrar objects fill during static initialization, and the
 * helpers that look up commands and report errors.
 */
#include "base/cli_registry.h"

#include <algorithm>
#include <cstdio>

namespace nv::cli {

namespace {
std::vector<Command>& registry() {
    // A local static is built on first use, so registrars in other source files can run in
    // whatever order.
    static std::vector<Command> all;
    return all;
}
}  // namespace

void registerCommand(const Command& command) {
    auto& all = registry();
    all.push_back(command);
    // Commands with equal order stay as registered. Adding one can move the others, so earlier
    // pointers from findCommand no longer hold.
    std::stable_sort(all.begin(), all.end(),
                     [](const Command& a, const Command& b) { return a.order < b.order; });
}

const std::vector<Command>& commands() {
    return registry();
}

const Command* findCommand(const std::string& name) {
    for (const auto& command : registry()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "nuvoviewer-cli: %s\n", message.c_str());
    return kExitFailure;
}

int usageError(const Command& command) {
    std::fprintf(stderr, "usage: nuvoviewer-cli %s %s\n", command.name, command.usage);
    if (command.options) std::fprintf(stderr, "%s", command.options);
    return kExitUsage;
}

// An unregistered name is printed as the usage itself.
int usageError(const char* name) {
    if (const Command* command = findCommand(name)) return usageError(*command);
    std::fprintf(stderr, "usage: nuvoviewer-cli %s\n", name);
    return kExitUsage;
}

}  // namespace nv::cli

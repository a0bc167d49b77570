#pragma once
// Commands of nuvoviewer-cli. Each area registers its own commands from its own source file
// with NV_CLI_COMMAND, so the tool grows without one file knowing every area.

#include <string>
#include <vector>

namespace nv::cli {

using Args = std::vector<std::string>;
// Returns the process exit status. Output goes to stdout, errors to stderr.
using CommandFn = int (*)(const Args& args);

struct Command {
    const char* name;
    const char* usage;    // arguments, for example "ROOT" or "get|set FILE [TEXT]"
    const char* summary;  // one line for --help
    int order;            // position in --help
    CommandFn run;
    // Lines describing the options ("  --name VALUE  what it does\n"), for a command with
    // more options than its usage line can show: printed by --help and with a usage error.
    const char* options = nullptr;
};

void registerCommand(const Command& command);
const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);

// Exit statuses shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Prints "nuvoviewer-cli: <message>" to stderr and returns kExitFailure.
int fail(const std::string& message);
// Prints the usage line of a command to stderr and returns kExitUsage.
int usageError(const Command& command);
int usageError(const char* name);

struct Registrar {
    explicit Registrar(const Command& command) { registerCommand(command); }
};

}  // namespace nv::cli

#define NV_CLI_CONCAT2(a, b) a##b
#define NV_CLI_CONCAT(a, b) NV_CLI_CONCAT2(a, b)
#define NV_CLI_COMMAND(name, usage, summary, order, fn) \
    static const ::nv::cli::Registrar NV_CLI_CONCAT(    \
        nvCliRegistrar_, __LINE__)(::nv::cli::Command{name, usage, summary, order, fn})
#define NV_CLI_COMMAND_WITH_OPTIONS(name, usage, summary, order, fn, options) \
    static const ::nv::cli::Registrar NV_CLI_CONCAT(                          \
        nvCliRegistrar_, __LINE__)(::nv::cli::Command{name, usage, summary, order, fn, options})

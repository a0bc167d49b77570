#pragma once
// What nuvoviewer-cli says about itself, all from the command registry: --help, its manual page
// and its bash completion, so none of them drifts from the commands.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cli_registry.h"

namespace nv::cli {

// The help: usage, each command's usage and summary, the options of those that list them, and
// how names are written.
std::string HelpText();

// The manual page nuvoviewer-cli(1); version as in "1.2.0".
std::string ManPage(std::string_view version);

// A bash script completing the commands, each command's options and first words, option values
// its usage lists ("--format table|csv"), and file names.
std::string BashCompletion();

// What a command's usage and option lines offer for completion.
struct CompletionWords {
    std::vector<std::string> actions;  // words its first argument can be ("get", "set")
    std::vector<std::string> options;  // "--format", in the order they appear
    // Options whose value is one of a few words: "--format" -> {"table", "csv", ...}.
    std::vector<std::pair<std::string, std::vector<std::string>>> values;
};
CompletionWords WordsOf(const Command& command);

}  // namespace nv::cli

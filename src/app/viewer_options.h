#pragma once
// The viewer's command line, one table for its parser, its --help and its manual page.

#include <span>
#include <string>
#include <string_view>

class QCommandLineParser;

namespace nv {

struct ViewerOption {
    const char* shortName;  // "h", or nullptr
    const char* name;       // "play"; the parser knows the option by it
    const char* valueName;  // "BASENAME", or nullptr for a switch
    const char* description;
    bool hidden = false;  // left out of --help and the manual
};

std::span<const ViewerOption> ViewerOptions();

// Every option of the table, for parsing.
void AddViewerOptions(QCommandLineParser& parser);

// What --help prints: usage lines, description, options and the argument, wrapped to 80 columns.
std::string ViewerHelp();

// The manual page nuvoviewer(1); version as in "1.2.0".
std::string ViewerManPage(std::string_view version);

}  // namespace nv

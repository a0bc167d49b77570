// nuvoviewer-cli: the viewer's logic without windows, for listing cards, exporting tracks and
// black-box tests.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_registry.h"

#ifndef NV_VERSION
#define NV_VERSION "0"
#endif

namespace {

void printHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: nuvoviewer-cli COMMAND [ARGS...]\n"
                 "       nuvoviewer-cli --help | --version\n\n"
                 "Commands:\n");
    std::size_t width = 0;
    for (const auto& c : nv::cli::commands()) {
        width = std::max(width, std::strlen(c.name) + 1 + std::strlen(c.usage));
    }
    for (const auto& c : nv::cli::commands()) {
        std::string head = std::string(c.name) + " " + c.usage;
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), head.c_str(), c.summary);
    }
    std::fprintf(out, "\nOutput is UTF-8 on stdout; errors go to stderr with a non-zero status.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return nv::cli::kExitUsage;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(stdout);
        return nv::cli::kExitOk;
    }
    if (first == "--version") {
        std::printf("nuvoviewer-cli %s\n", NV_VERSION);
        return nv::cli::kExitOk;
    }
    const nv::cli::Command* command = nv::cli::findCommand(first);
    if (!command) {
        std::fprintf(stderr,
                     "nuvoviewer-cli: unknown command '%s'\n"
                     "Run 'nuvoviewer-cli --help' for the list of commands.\n",
                     first.c_str());
        return nv::cli::kExitUsage;
    }
    nv::cli::Args args(argv + 2, argv + argc);
    try {
        return command->run(args);
    } catch (const std::exception& e) {
        return nv::cli::fail(e.what());
    } catch (...) {
        return nv::cli::fail("unexpected error");
    }
}

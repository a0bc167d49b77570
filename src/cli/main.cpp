// nuvoviewer-cli: the viewer's logic without windows, for listing cards, exporting tracks and
// black-box tests.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/cli_registry.h"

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
    for (const auto& c : nv::cli::commands()) {
        if (c.options) std::fprintf(out, "\nOptions of %s:\n%s", c.name, c.options);
    }
    std::fprintf(out,
                 "\nOutput is UTF-8 on stdout; errors go to stderr with a non-zero status.\n"
                 "In names, a backslash is written \\\\, a line feed \\n, a tab \\t, a carriage\n"
                 "return \\r, and any other control byte or byte that is not UTF-8 \\xHH.\n");
}

// Output that could not be written (a full disk, a closed pipe) fails the command.
int CheckOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int code = errno;
        nv::cli::fail(std::string("cannot write the output: ") + std::strerror(code));
        return status == nv::cli::kExitOk ? nv::cli::kExitFailure : status;
    }
    return status;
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
        return CheckOutput(nv::cli::kExitOk);
    }
    if (first == "--version") {
        std::printf("nuvoviewer-cli %s\n", NV_VERSION);
        return CheckOutput(nv::cli::kExitOk);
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
    int status;
    try {
        status = command->run(args);
    } catch (const std::exception& e) {
        status = nv::cli::fail(e.what());
    } catch (...) {
        status = nv::cli::fail("unexpected error");
    }
    return CheckOutput(status);
}

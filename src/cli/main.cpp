// nuvoviewer-cli: the viewer's logic without windows, for listing cards, exporting tracks and
// black-box tests.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/cli_docs.h"
#include "base/cli_registry.h"

#ifndef NV_VERSION
#define NV_VERSION "0"
#endif

namespace {

void printHelp(std::FILE* out) {
    const std::string help = nv::cli::HelpText();
    std::fwrite(help.data(), 1, help.size(), out);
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
    // For the build: the manual page and the bash completion, from the same table as --help.
    if (first == "--manpage" || first == "--bash-completion") {
        const std::string text =
            first == "--manpage" ? nv::cli::ManPage(NV_VERSION) : nv::cli::BashCompletion();
        std::fwrite(text.data(), 1, text.size(), stdout);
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

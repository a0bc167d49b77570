// nuvoviewer-cli catalogue ROOT / scan ROOT: the catalogue of a card, one line per recording.

#include <cstdio>
#include <string>

#include "base/cli_registry.h"
#include "recordings/catalogue.h"

namespace {

int ListCatalogue(const nv::cli::Args& args, bool fullScan) {
    const char* name = fullScan ? "scan" : "catalogue";
    if (args.size() != 1 || args[0].empty()) return nv::cli::usageError(name);
    nv::ScanOptions options;
    options.readOnly = !fullScan;
    const nv::CatalogueScan scan = nv::ScanCatalogue(args[0], options);
    if (!scan.rootListed) return nv::cli::fail("cannot read the folder " + args[0]);
    for (const auto& folder : scan.unreadableFolders) {
        std::fprintf(stderr, "nuvoviewer-cli: warning: cannot read the folder %s/\n",
                     nv::EscapeName(folder).c_str());
    }
    if (fullScan && scan.foreignCard) {
        std::fprintf(stderr,
                     "nuvoviewer-cli: note: the card holds another camera's recordings; nothing "
                     "on it was changed\n");
    }
    for (const auto& folder : scan.annotations.failedFolders) {
        std::fprintf(stderr,
                     "nuvoviewer-cli: warning: the annotations of the folder %s/ were left as "
                     "they were (database busy, read-only or damaged)\n",
                     nv::EscapeName(folder).c_str());
    }
    // One write a line: a card lists thousands.
    std::string line;
    for (const auto& entry : scan.entries) {
        line = nv::FormatRecId(entry.recId);
        line += '\t';
        line += std::to_string(entry.kind);
        line += '\t';
        line += nv::EscapeName(entry.folder);
        line += '\t';
        line += nv::EscapeName(entry.baseName);
        // Another camera's recording: its naming family, then each channel file, camera 1
        // first, as CHANNEL=FOLDER/FILE.
        if (!entry.family().empty()) {
            line += '\t';
            line += entry.family();
            for (const nv::ChannelFile& c : entry.channels()) {
                line += '\t';
                line += c.channel;
                line += '=';
                line += nv::EscapeName(c.folder + c.fileName);
            }
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return nv::cli::kExitOk;
}

int RunCatalogue(const nv::cli::Args& args) {
    return ListCatalogue(args, false);
}
int RunScan(const nv::cli::Args& args) {
    return ListCatalogue(args, true);
}

}  // namespace

NV_CLI_COMMAND("catalogue", "ROOT", "list the recordings of a card (changes nothing)", 10,
               RunCatalogue);
NV_CLI_COMMAND("scan", "ROOT",
               "the viewer's scan: update the annotations, remove empty folders, list", 11,
               RunScan);

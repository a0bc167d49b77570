// nuvoviewer-cli memo / bookmark: a recording's memo and bookmarks, through the annotation store
// on the "info" file of the recording's folder, exactly as the viewer keeps them.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "annotations/annotation_store.h"
#include "base/cli_registry.h"
#include "cli/annotations_cli.h"
#include "recordings/recording_name.h"

namespace nv {

namespace {

RecordingDurationProbe& DurationProbe() {
    static RecordingDurationProbe probe;
    return probe;
}

struct RecordingFile {
    std::string folder;  // the recording's folder with a trailing "/" (empty: the current one)
    double recId = 0;
};

// The recording's folder and identifier, or an error message.
bool ResolveRecording(const std::string& file, RecordingFile* recording, std::string* error) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        *error = "no such recording: " + file;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "not a recording file: " + file;
        return false;
    }
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (!IsRecordingName(name)) {
        *error = "not a recording name (22 characters, such as 20101231_235959_E1.mp4): " + name;
        return false;
    }
    recording->folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    recording->recId = RecIdOf(name);
    return true;
}

// A whole non-negative number of decimal digits only.
bool ParsePosition(const std::string& text, int* position) {
    if (text.empty() || text.size() > 9) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *position = std::stoi(text);
    return true;
}

int RunMemo(const cli::Args& args) {
    const bool get = args.size() == 2 && args[0] == "get";
    const bool set = args.size() == 3 && args[0] == "set";
    if (!get && !set) return cli::usageError("memo");
    RecordingFile recording;
    std::string error;
    if (!ResolveRecording(args[1], &recording, &error)) return cli::fail(error);
    AnnotationStore store;
    if (!store.LoadAnnotations(recording.folder, "", recording.recId, 0)) {
        return cli::fail("cannot read the annotations in " + recording.folder + kInfoFileName);
    }
    if (set) {
        // What is stored must be exactly what was given; the database holds UTF-8 text.
        if (!IsWellFormedUtf8(args[2]))
            return cli::fail("the memo is not UTF-8 text; nothing stored");
        if (!store.SaveMemo(args[2])) {
            return cli::fail("cannot store the memo in " + recording.folder + kInfoFileName);
        }
        return cli::kExitOk;
    }
    std::fwrite(store.memo().data(), 1, store.memo().size(), stdout);
    std::fputc('\n', stdout);
    return cli::kExitOk;
}

int RunBookmark(const cli::Args& args) {
    const bool list = args.size() == 2 && args[0] == "list";
    const bool add = args.size() == 3 && args[0] == "add";
    const bool remove = args.size() == 3 && args[0] == "remove";
    if (!list && !add && !remove) return cli::usageError("bookmark");
    int position = 0;
    if (!list && !ParsePosition(args[2], &position)) {
        return cli::fail("SECOND must be a whole number of seconds: " + args[2]);
    }
    RecordingFile recording;
    std::string error;
    if (!ResolveRecording(args[1], &recording, &error)) return cli::fail(error);

    // With a known length only the positions of the recording's timeline count.
    std::optional<int> slots;
    if (const auto& probe = DurationProbe()) {
        if (const auto durationMs = probe(args[1]); durationMs && *durationMs >= 0) {
            slots = BookmarkSlotCount(static_cast<int>(
                std::min<std::int64_t>(*durationMs / 1000, std::numeric_limits<int>::max())));
        }
    }
    if (add && slots && position >= *slots) {
        return cli::fail("second " + args[2] + " lies beyond the recording's timeline (" +
                         std::to_string(*slots) + " positions)");
    }

    AnnotationStore store;
    const std::string info = recording.folder + kInfoFileName;
    if (!store.LoadAnnotations(recording.folder, "", recording.recId, slots ? *slots : 0)) {
        return cli::fail("cannot read the annotations in " + info);
    }
    auto positions = store.ReadBookmarkPositions();
    if (!positions) return cli::fail("cannot read the bookmarks in " + info);
    const bool present =
        std::find(positions->begin(), positions->end(), position) != positions->end();
    if ((add && !present) || (remove && present)) {
        // Like the graph window: a position is added only where no bookmark is.
        if (!(add ? store.AddBookmark(position) : store.RemoveBookmark(position))) {
            return cli::fail("cannot store the bookmark in " + info);
        }
        positions = store.ReadBookmarkPositions();
        if (!positions) return cli::fail("cannot read the bookmarks in " + info);
    }
    for (int p : *positions) {
        if (p >= 0 && (!slots || p < *slots)) std::printf("%d\n", p);
    }
    return cli::kExitOk;
}

}  // namespace

void SetRecordingDurationProbe(RecordingDurationProbe probe) {
    DurationProbe() = std::move(probe);
}

}  // namespace nv

NV_CLI_COMMAND("memo", "get|set FILE [TEXT]", "show or store the memo of a recording", 40,
               nv::RunMemo);
NV_CLI_COMMAND("bookmark", "list|add|remove FILE [SECOND]",
               "list, add or remove bookmarks of a recording (seconds, ascending)", 41,
               nv::RunBookmark);

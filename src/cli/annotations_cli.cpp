// nuvoviewer-cli memo / bookmark: a recording's memo and bookmarks, through the annotation store
// on the "info" file of the recording's folder, exactly as the viewer keeps them.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annotations/annotation_store.h"
#include "annotations/memo_length.h"
#include "base/cli_registry.h"
#include "cli/annotations_cli.h"
#include "recordings/catalogue.h"
#include "recordings/recording_name.h"

namespace nv {

namespace {

RecordingDurationProbe& DurationProbe() {
    static RecordingDurationProbe probe;
    return probe;
}

// The graph window's bookmark pins, the only bookmarks the viewer shows: every 5 seconds from 5
// up to 2 before the end of the timeline, on a timeline of more than 15 positions.
constexpr int kBookmarkStep = 5;
constexpr int kFewestPinnedSlots = 16;
constexpr int kPinsEndBefore = 2;

struct RecordingFile {
    std::string folder;  // the recording's folder with a trailing "/"
    AnnotationKey key;   // the rows the viewer keeps for the file
};

// The recording's folder and key, as the viewer keys a file it lists, or an error message.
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
    const std::optional<RecordingEntry> entry = SingleFileEntry(file, &recording->folder);
    if (!entry) {
        *error = "not a recording file: " + file;
        return false;
    }
    recording->key = AnnotationKeyOf(*entry);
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

void PrintBookmarks(const std::vector<int>& positions, const std::optional<int>& slots) {
    for (int p : positions) {
        if (p >= 0 && (!slots || p < *slots)) std::printf("%d\n", p);
    }
}

int RunMemo(const cli::Args& args) {
    const bool get = args.size() == 2 && args[0] == "get";
    const bool set = args.size() == 3 && args[0] == "set";
    if (!get && !set) return cli::usageError("memo");
    RecordingFile recording;
    std::string error;
    if (!ResolveRecording(args[1], &recording, &error)) return cli::fail(error);
    const std::string info = recording.folder + kInfoFileName;
    if (get) {
        // Reading creates nothing: a folder without its "info" has no memo stored.
        const StoredAnnotations stored = ReadStoredAnnotations(recording.folder, "", recording.key);
        if (!stored.read && ::access(info.c_str(), F_OK) == 0) {
            return cli::fail("cannot read the annotations in " + info);
        }
        std::fwrite(stored.memo.data(), 1, stored.memo.size(), stdout);
        std::fputc('\n', stdout);
        return cli::kExitOk;
    }
    // What is stored must be exactly what was given; the database holds UTF-8 text.
    if (!IsWellFormedUtf8(args[2])) return cli::fail("the memo is not UTF-8 text; nothing stored");
    if (const int length = MemoLength(args[2]); length > kMemoLimit) {
        return cli::fail("the memo is " + std::to_string(length) + " long and the viewer keeps " +
                         std::to_string(kMemoLimit) +
                         " (a character outside ASCII counts 2); nothing stored");
    }
    AnnotationStore store;
    if (!store.LoadAnnotations(recording.folder, "", recording.key, 0, InfoWrites::kOnFirstStore) ||
        !store.SaveMemo(args[2])) {
        return cli::fail("cannot store the memo in " + info);
    }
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
    const std::string info = recording.folder + kInfoFileName;
    // Reading creates nothing: a folder without its "info" has no bookmark stored.
    const StoredAnnotations stored = ReadStoredAnnotations(recording.folder, "", recording.key);
    if (!stored.read && ::access(info.c_str(), F_OK) == 0) {
        return cli::fail("cannot read the bookmarks in " + info);
    }
    if (list) {
        PrintBookmarks(stored.bookmarks, slots);
        return cli::kExitOk;
    }
    const bool present = std::find(stored.bookmarks.begin(), stored.bookmarks.end(), position) !=
                         stored.bookmarks.end();
    if (remove && !present) {
        return cli::fail("no bookmark at second " + args[2] + "; nothing removed");
    }
    if (add && (position % kBookmarkStep != 0 || position == 0)) {
        const int below = std::max(kBookmarkStep, position - position % kBookmarkStep);
        const std::string near =
            position < kBookmarkStep
                ? std::to_string(below) + " is"
                : std::to_string(below) + " and " + std::to_string(below + kBookmarkStep) + " are";
        return cli::fail("the viewer's bookmarks are at every " + std::to_string(kBookmarkStep) +
                         " seconds from " + std::to_string(kBookmarkStep) + ": second " + args[2] +
                         " is none of them (" + near + "); nothing stored");
    }
    if (add && slots && (*slots < kFewestPinnedSlots || position > *slots - kPinsEndBefore)) {
        return cli::fail("second " + args[2] +
                         " lies beyond the bookmarks the viewer shows on this recording's "
                         "timeline (" +
                         std::to_string(*slots) + " positions); nothing stored");
    }
    if (add && present) {
        // Like the graph window: a position is added only where no bookmark is.
        PrintBookmarks(stored.bookmarks, slots);
        return cli::kExitOk;
    }
    AnnotationStore store;
    if (!store.LoadAnnotations(recording.folder, "", recording.key, slots ? *slots : 0,
                               InfoWrites::kOnFirstStore) ||
        !(add ? store.AddBookmark(position) : store.RemoveBookmark(position))) {
        return cli::fail("cannot store the bookmark in " + info);
    }
    const auto positions = store.ReadBookmarkPositions();
    if (!positions) return cli::fail("cannot read the bookmarks in " + info);
    PrintBookmarks(*positions, slots);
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

// nuvoviewer-cli export run as a user would: a clip of a recording, of a trip, of another
// camera's channel file; and every way it can fail leaves no file and a non-zero status.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "clip_probe.h"

namespace nv {
namespace {

// What one run leaves behind. A status of -1 means that the shell did not exit normally, so it
// can't be taken for one of the tool's own codes, 0, 1 or 2.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the command line tool under /bin/sh; `prefix` runs first in the same shell (limits).
CliRun Cli(const std::string& args, const std::string& prefix = "") {
    // One folder serves all the runs of this process: each run overwrites the two logs, which is
    // why they are read into the result before returning. It is kept apart from the tests' output
    // folders so that those can be checked for being empty.
    static test::TempDir logs;
    const char* bin = std::getenv("NV_BINARY_DIR");
    // Neither the prefix nor the arguments are quoted here, so a prefix may be assignments that
    // the tool inherits (HOME=...) or whole commands ending in a semicolon, and callers quote
    // their own paths. A hang is killed after 120 s; timeout then exits with 124, which fits no
    // expected status.
    const std::string command = prefix + " timeout 120 " + std::string(bin ? bin : ".") +
                                "/nuvoviewer-cli " + args + " >'" + (logs / "out") + "' 2>'" +
                                (logs / "err") + "'";
    CliRun run;
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code: on Linux an exit with 1 arrives as 256.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = test::ReadFile(logs / "out");
    run.err = test::ReadFile(logs / "err");
    return run;
}

// Keeps spaces and shell characters literal. The path must hold no single quote itself, as that
// would end the quoting.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Counts entries under any name, so a half-written file left under a temporary name shows too.
// Throws if the folder does not exist.
bool Empty(const std::string& folder) {
    return std::filesystem::is_empty(folder);
}

TEST(ExportCli, WritesAClipAndSaysSo) {
    const test::Recordings& src = test::Sources();
    test::TempDir out;
    // One second at 30 pictures a second gives 30 frames, and two 320x180 cameras side by side
    // give 640x180. The output is compared whole, so the order of its lines is fixed as well.
    const CliRun run =
        Cli("export " + Quoted(src.first) + " --from 1 --to 2 --out " + Quoted(out / "clip.mp4") +
            " --layout side --size source --overlay none");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "file=" + (out / "clip.mp4") +
                           "\nduration_ms=1000\nframes=30\nsize=640x180\nsound=yes\n");
    // Progress goes to the error stream, which leaves standard output as plain key=value lines.
    EXPECT_NE(run.err.find("export: 100%"), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadClip(out / "clip.mp4").pictures.size(), 30u);

    // The defaults: side by side at 1080p with every overlay drawn.
    const CliRun defaults = Cli("export " + Quoted(src.first) + " --from 0.5 --to 1 --out " +
                                Quoted(out / "defaults.mp4") + " --no-sound");
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_NE(defaults.out.find("size=1920x1080\nsound=no\n"), std::string::npos) << defaults.out;
}

TEST(ExportCli, ATripAcrossRecordings) {
    const test::Recordings& src = test::Sources();
    test::TempDir out;
    // The trip's own settings and lengths stay in this home, not the user's.
    const std::string home =
        "HOME=" + Quoted(out / "home") + " XDG_CONFIG_HOME= XDG_DATA_HOME= " + "XDG_CACHE_HOME= ";
    // Three seconds of the trip's timeline, across the two recordings: 90 pictures.
    const CliRun run =
        Cli("export --trip " + Quoted(src.root) + " 20261214_093000_N1 --from 2.5 --to 5.5 --out " +
                Quoted(out / "trip.mp4") + " --size source --overlay none",
            home);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("frames=90\n"), std::string::npos) << run.out;
    // The command line is well formed and just the lookup fails, hence status 1 and not the 2 of a
    // usage error.
    const CliRun unknown = Cli("export --trip " + Quoted(src.root) + " 20991231_000000_N1 " +
                                   "--from 0 --to 1 --out " + Quoted(out / "none.mp4"),
                               home);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no trip holds the recording"), std::string::npos) << unknown.err;
}

TEST(ExportCli, AnotherCamerasChannelFileBringsItsSiblings) {
    test::TempDir card, out;
    std::string error;
    ASSERT_TRUE(recgen::WriteForeignCard(card.path(), "kind_channel", &error)) << error;
    const std::string rear = card / "BlackVue/Record/20240315_100000_NR.mp4";
    // Checked first, so that a change in the generated card's names is reported here and not as a
    // failed export.
    ASSERT_TRUE(std::filesystem::exists(rear));
    const CliRun side =
        Cli("export " + Quoted(rear) + " --from 0 --to 1 --out " + Quoted(out / "side.mp4") +
            " --layout side --size source --overlay none");
    ASSERT_EQ(side.status, 0) << side.err;
    // Two 160x90 pictures side by side make 320x90. With the rear file alone, side would fall back
    // to a single camera's picture.
    EXPECT_NE(side.out.find("size=320x90\n"), std::string::npos) << side.out;
    EXPECT_TRUE(std::filesystem::exists(out / "side.mp4"));
}

TEST(ExportCli, EveryFailureLeavesNothing) {
    const test::Recordings& src = test::Sources();
    test::TempDir out;
    const std::string clip = " --from 0 --to 3 --size 1080 --out ";
    struct Case {
        const char* name;
        // For the failing write, ulimit caps files at 16 blocks. Crossing the cap normally raises
        // SIGXFSZ and kills the process; the trap ignores the signal, the tool inherits that, and
        // the write returns an error it can report and clean up after.
        std::string prefix;
        // The card's root is joined to the name without a separator, so it has to end in a slash.
        std::string target;
        const char* message;
    };
    const Case cases[] = {
        {"a folder that is not there", "", out / "missing/x.mp4", "cannot write into"},
        {"the recordings' own folder", "", src.root + "x.mp4", "will not write on the card"},
        // The file system says the file may grow no further, as a full disk does.
        {"a write that fails", "trap '' XFSZ; ulimit -f 16;", out / "x.mp4", "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli("export " + Quoted(src.first) + clip + Quoted(c.target), c.prefix);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
        // The folder is shared by the cases, so something left by one also fails those after it.
        EXPECT_TRUE(Empty(out.path()));
        EXPECT_FALSE(std::filesystem::exists(src.root + "x.mp4"));
    }
}

TEST(ExportCli, AFullDiskLeavesNothing) {
    const test::Recordings& src = test::Sources();
    test::TempDir out;
    std::filesystem::create_directories(out / "disk");
    // A 64 KB file system of its own, seen only by this command.
    const std::string disk = out / "disk";
    // Lies outside the small file system, which vanishes together with the command that mounted
    // it.
    const std::string listing = out / "listing";
    const char* bin = std::getenv("NV_BINARY_DIR");
    // The mount is private to the inner shell, so that shell must also list the folder before it
    // ends. Exit code 99 marks a failed mount; otherwise the tool's status is kept in s and passed
    // on. The backslashes stop the outer shell from expanding $? and $s before the inner one runs.
    const std::string command = "unshare -m sh -c \"mount -t tmpfs -o size=64k tmpfs '" + disk +
                                "' 2>/dev/null || exit 99; " + "timeout 120 '" +
                                std::string(bin ? bin : ".") + "/nuvoviewer-cli' export '" +
                                src.first + "' --from 0 --to 3 --size 1080 --out '" + disk +
                                "/x.mp4' >/dev/null 2>'" + (out / "err") + "'; s=\\$?; ls -A '" +
                                disk + "' >'" + listing + "'; exit \\$s\" 2>/dev/null";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 99 || (code != 1 && !std::filesystem::exists(listing))) {
        GTEST_SKIP() << "no private tmpfs here (needs unshare and mount)";
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(test::ReadFile(out / "err").find("No space left on device"), std::string::npos)
        << test::ReadFile(out / "err");
    // ls -A also names dot files, so a hidden temporary file would appear here.
    EXPECT_EQ(test::ReadFile(listing), "");
}

TEST(ExportCli, UsageErrors) {
    const test::Recordings& src = test::Sources();
    test::TempDir out;
    const std::string file = Quoted(src.first), to = Quoted(out / "x.mp4");
    for (const std::string& args : {
             "export " + file + " --from 1 --to 2",     // no --out
             "export " + file + " --to 2 --out " + to,  // no --from
             "export " + file + " --from 1 --to 2 --out " + to + " --layout wide",
             "export " + file + " --from 1 --to 2 --out " + to + " --size 4k",
             "export " + file + " --from 1 --to 2 --out " + to + " --overlay time,fog",
             "export " + file + " --from one --to 2 --out " + to,
             "export " + file + " --trip " + Quoted(src.root) + " X --from 1 --to 2 --out " + to,
         }) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("usage: nuvoviewer-cli export"), std::string::npos) << run.err;
    }
    // Both times parse, so this is not a usage error: the export itself refuses the range with
    // status 1.
    const CliRun backwards = Cli("export " + file + " --from 2 --to 1 --out " + to);
    EXPECT_EQ(backwards.status, 1);
    EXPECT_TRUE(Empty(out.path()));
}

}  // namespace
}  // namespace nv

// nuvoviewer-cli evidence and verify on a generated card, run as a user would: the package, its
// check, what the check finds, and the refusals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nv::test::ReadFile;
using nv::test::TempDir;
using nv::test::WriteFile;

// The status stays -1 when the command could not be started or did not exit by itself, so a crash
// cannot be taken for one of the exit codes the tests expect.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// The command with its stdout and stderr, the user's settings kept out of it.
Outcome Cli(const TempDir& home, std::vector<std::string> args) {
    args.insert(args.begin(), NV_CLI);
    // Output goes to files, not pipes, so a command that prints a lot cannot block while the test
    // waits for it. Each run truncates the files of the run before.
    const std::string outFile = home / "stdout", errFile = home / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Inherited XDG_ variables are dropped as the rest of the environment is copied, so these two
    // are the only ones the command sees and no name appears twice.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (home / "config"),
                                    "XDG_DATA_HOME=" + (home / "data")};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_", 4) != 0) env.push_back(*e);
    }
    // These arrays point into the strings of args and env, so neither vector may change until the
    // spawn is done. Both lists must end in a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    Outcome o;
    // posix_spawn returns 0 on success and takes a path without searching PATH. Waiting for the
    // child before reading its files makes sure that they hold all its output.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    o.out = ReadFile(outFile);
    o.err = ReadFile(errFile);
    return o;
}

// The card is generated once and shared by the tests of this suite, so a test must leave it as it
// found it. The home folder is a member and is new for each test, which keeps packages and
// captured output apart.
class EvidenceCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        card = new TempDir;
        ASSERT_EQ(nv::test::Run({NV_GEN, "trip-card", card->path()}).status, 0);
    }
    static void TearDownTestSuite() { delete card; }
    static std::string File(const std::string& name) { return card->path() + "/NORMAL/" + name; }
    static TempDir* card;
    TempDir home;
};
TempDir* EvidenceCli::card = nullptr;

TEST_F(EvidenceCli, APackageAndItsCheck) {
    // The space in the name checks that the path passes whole through the arguments and the
    // printed output.
    const std::string pkg = home / "case 12";
    const Outcome made = Cli(home, {"evidence", File("20261214_080045_I1.mp4"), "--out", pkg,
                                    "--before", "0", "--after", "1", "--case", "Case 12"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out.substr(0, made.out.find('\n')), "package=" + pkg);
    // 080045 with 080051 and 080106 (its trip's next minute), the report and package.json.
    EXPECT_NE(made.out.find("\nfiles=5\n"), std::string::npos) << made.out;
    EXPECT_TRUE(fs::exists(pkg + "/originals/NORMAL/20261214_080106_I1.mp4"));
    // With --before 0 nothing earlier than the chosen recording is taken.
    EXPECT_FALSE(fs::exists(pkg + "/originals/NORMAL/20261214_080028_I1.mp4"));

    const Outcome ok = Cli(home, {"verify", pkg});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_EQ(ok.out, "listed=5 matched=5 missing=0 changed=0 unlisted=0\n");

    // A changed byte, a missing file and an added one, each named.
    const std::string video = pkg + "/originals/NORMAL/20261214_080045_I1.mp4";
    std::string bytes = ReadFile(video);
    // One bit changes and the size stays the same, so the hash has to reveal it.
    bytes[100] ^= 0x20;
    // Write permission is added first, so that the file's mode cannot stop the rewrite below.
    fs::permissions(video, fs::perms::owner_write, fs::perm_options::add);
    WriteFile(video, bytes);
    fs::remove(pkg + "/originals/NORMAL/20261214_080051_I1.mp4");
    WriteFile(pkg + "/derived/extra\nname.jpg", "x");
    const Outcome bad = Cli(home, {"verify", pkg});
    EXPECT_EQ(bad.status, 1);
    // Findings come in the order missing, changed, unlisted, with a tab before the path. The line
    // feed in the added name is printed as a backslash and n, which keeps one finding to a line.
    // Of 5 listed files, one is missing and one changed, leaving 3 matched; the extra file counts
    // apart.
    EXPECT_EQ(bad.out,
              "missing\toriginals/NORMAL/20261214_080051_I1.mp4\n"
              "changed\toriginals/NORMAL/20261214_080045_I1.mp4\n"
              "unlisted\tderived/extra\\nname.jpg\n"
              "listed=5 matched=3 missing=1 changed=1 unlisted=1\n");
}

TEST_F(EvidenceCli, Refusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::string file = File("20261214_080045_I1.mp4");
    const std::string out = home / "p";
    // Status 2 stands for arguments that cannot be accepted, 1 for a well-formed request that
    // fails. 1441 minutes is one more than a day's 24 * 60, and the clip "5,3" ends before it
    // starts.
    const Case usage[] = {
        {{"evidence"}, 2},
        {{"evidence", file}, 2},
        {{"evidence", "--out", out}, 2},
        {{"evidence", file, "--out", out, "--trip", "--before", "1"}, 2},
        {{"evidence", file, "--out", out, "--before", "-1"}, 2},
        {{"evidence", file, "--out", out, "--after", "1441"}, 2},
        {{"evidence", file, "--out", out, "--before", "x"}, 2},
        {{"evidence", file, "--out", out, "--clip", "5,3"}, 2},
        {{"evidence", file, "--out", out, "--clip", "5"}, 2},
        {{"evidence", file, "--out", out, "--bogus"}, 2},
        {{"verify"}, 2},
        {{"verify", out, out}, 2},
        // Not a recording of a card, a folder that is not a package.
        {{"evidence", home / "nothing.mp4", "--out", out}, 1},
        {{"verify", home.path()}, 1},
        // Inside the card, and a folder already in use.
        {{"evidence", file, "--out", card->path() + "/EVENT/p"}, 1},
        {{"evidence", file, "--out", home.path()}, 1},
    };
    for (const Case& c : usage) {
        EXPECT_EQ(Cli(home, c.args).status, c.status) << c.args.back();
    }
    // No refusal may leave a folder behind. The next run also relies on this, as it uses the same
    // destination.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(card->path() + "/EVENT/p"));
    // The longest span taken is a day either side.
    const Outcome day =
        Cli(home, {"evidence", file, "--out", out, "--after", "1440", "--before", "0"});
    EXPECT_EQ(day.status, 0) << day.err;
    // A clip of what was never recorded: an incomplete package, and why.
    const Outcome clip =
        Cli(home, {"evidence", file, "--out", home / "clip", "--trip", "--clip", "100,102.5"});
    EXPECT_EQ(clip.status, 1);
    EXPECT_NE(clip.err.find("incomplete: the clip could not be made"), std::string::npos)
        << clip.err;
    // Checking an incomplete package repeats the reason recorded in package.json, so whoever
    // receives the folder also learns why it is not whole.
    EXPECT_NE(Cli(home, {"verify", home / "clip"}).err.find("package.json: the clip"),
              std::string::npos);
}

TEST_F(EvidenceCli, AFullDestinationFails) {
    const std::string small = home / "small";
    fs::create_directories(small);
    // Mounting needs privileges that an ordinary test run may lack; the test is then skipped, not
    // failed.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    // Unmounts on every way out of the test. As a local it is destroyed before the fixture's home
    // folder, which could not be removed with a file system still mounted inside it.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small};
    const Outcome o =
        Cli(home, {"evidence", File("20261214_080000_I1.mp4"), "--out", small + "/p", "--trip"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("is incomplete: the destination is full"), std::string::npos) << o.err;
    // The checksum list is absent from a package that stopped, while package.json is still there
    // to say so.
    EXPECT_FALSE(fs::exists(small + "/p/SHA256SUMS"));
    EXPECT_NE(ReadFile(small + "/p/package.json").find("\"complete\": false"), std::string::npos);
}

TEST_F(EvidenceCli, HelpNamesTheCommands) {
    const Outcome help = Cli(home, {"--help"});
    EXPECT_NE(help.out.find("evidence FILE --out DIR"), std::string::npos);
    EXPECT_NE(help.out.find("verify DIR"), std::string::npos);
}

}  // namespace

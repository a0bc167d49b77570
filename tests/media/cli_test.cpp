// nuvoviewer-cli info and records, run as a user would.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "media_fixture.h"

namespace nv {
namespace {

struct CliRun {
    int status;
    std::string out;
};

CliRun Cli(const std::string& args) {
    const char* bin = std::getenv("NV_BINARY_DIR");
    const std::string command = std::string(bin ? bin : ".") + "/nuvoviewer-cli " + args + " 2>&1";
    CliRun run{-1, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

TEST(MediaCli, InfoAndRecords) {
    recgen::RecordingSpec spec = test::Spec(1, recgen::Audio::Pcm);
    spec.explicitRecords = true;
    spec.records = {{0, std::string("M\0\0\0\x01\x02\x03", 7)}, {1500, "G$GPRMC,x"}};
    const std::string path = test::Recording("cli.mp4", spec);

    const CliRun info = Cli("info '" + path + "'");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, "duration_ms=3000\nvideo_count=1\naudio=pcm\nrecords=2\n");

    const CliRun records = Cli("records '" + path + "'");
    EXPECT_EQ(records.status, 0);
    EXPECT_EQ(records.out, "0\t4d000000010203\n1500\t47244750524d432c78\n");
}

TEST(MediaCli, BadFilesAreErrors) {
    test::TempDir dir;
    test::WriteFile(dir / "bad.mp4", "not a recording");
    for (const std::string& args :
         {"info '" + dir / "bad.mp4" + "'", "records '" + dir / "missing.mp4" + "'"}) {
        SCOPED_TRACE(args);
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("nuvoviewer-cli: ", 0), 0u) << run.out;
    }
    EXPECT_EQ(Cli("info").status, 2);
}

}  // namespace
}  // namespace nv

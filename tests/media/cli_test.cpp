// nuvoviewer-cli run as a user would: info, records and probe, and what every command does with
// output it cannot write, files that are not regular files, and values the recorder cannot take.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "media_fixture.h"

namespace nv {
namespace {

// Runs the command line tool through the shell and checks its exit status and its text. Each test
// builds its input with the recording generator or plain files, hands a command string to Cli and
// looks at the CliRun that comes back; when stdout is sent to a file, the test reads that file
// separately from the captured stderr. Across the tests 0 is success, 1 a failure with a file or
// the output, and 2 arguments that are refused. The argument text is parsed by a shell, so paths
// are put in single quotes first.
struct CliRun {
    int status;
    std::string out;
};

// stdout and stderr together; with `out`, stdout goes there and only stderr is returned. A run
// that takes more than 20 seconds is ended (status 124).
CliRun Cli(const std::string& args, const std::string& out = {}, const std::string& env = {}) {
    const char* bin = std::getenv("NV_BINARY_DIR");
    // The order of the redirections matters: 2>&1 first points stderr at the pipe, and a later
    // >file then moves only stdout. The other way round both would land in the file and the
    // returned text would be empty. An empty env leaves a bare `env`, which just runs the program.
    const std::string command = "timeout 20 env " + env + " " + std::string(bin ? bin : ".") +
                                "/nuvoviewer-cli " + args + " 2>&1" +
                                (out.empty() ? "" : " >" + out);
    // The status stays -1 when the pipe cannot be opened, so it matches no exit status a test
    // expects.
    CliRun run{-1, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
        // Reached only after reading to end of file, so a command with much output is not held up
        // by a full pipe; pclose then waits for the shell and gives its wait status.
        const int status = ::pclose(pipe);
        // A wait status is not an exit code and has to be unpacked. The 124 of a timed out run
        // arrives here as a normal exit, while a shell ended by a signal gives -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

TEST(MediaCli, InfoAndRecords) {
    recgen::RecordingSpec spec = test::Spec(1, recgen::Audio::Pcm);
    spec.explicitRecords = true;
    // The length 7 is needed because the payload holds zero bytes; built from the bare literal,
    // the string would end after "M".
    spec.records = {{0, std::string("M\0\0\0\x01\x02\x03", 7)}, {1500, "G$GPRMC,x"}};
    const std::string path = test::Recording("cli.mp4", spec);

    const CliRun info = Cli("info '" + path + "'");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, "duration_ms=3000\nvideo_count=1\naudio=pcm\nrecords=2\n");

    const CliRun records = Cli("records '" + path + "'");
    EXPECT_EQ(records.status, 0);
    // One line for each record: time, a tab, then the payload in hex, so the zero bytes stay
    // visible. "M", three zeros, 1, 2, 3 becomes 4d 000000 010203.
    EXPECT_EQ(records.out, "0\t4d000000010203\n1500\t47244750524d432c78\n");
}

TEST(MediaCli, ProbeNamesEachCamerasDecoder) {
    const std::string path = test::Recording("probe.mp4", test::Spec(2, recgen::Audio::None));
    // Without a graphics card (or with it turned off) every camera decodes in software.
    const CliRun off = Cli("probe '" + path + "'", "", "NUVOVIEWER_HWDEC=no");
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.out,
              "vaapi_device=no\n"
              "camera1=software codec=h264 size=320x180\n"
              "camera2=software codec=h264 size=320x180\n");
    // With the card allowed, a machine that has one names it; either way both cameras decode.
    const CliRun any = Cli("probe '" + path + "'");
    EXPECT_EQ(any.status, 0);
    for (const char* camera : {"camera1=", "camera2="}) {
        const auto at = any.out.find(camera);
        // Ends the test when the camera is missing, because npos would make the offsets below
        // meaningless.
        ASSERT_NE(at, std::string::npos) << any.out;
        // Takes the word between "camera1=" (8 characters) and the next space. With the label at
        // 16 and the space at 32, the length is 32 - 16 - 8 = 8, which is "software".
        const std::string decoder = any.out.substr(at + 8, any.out.find(' ', at) - at - 8);
        EXPECT_TRUE(decoder == "software" || decoder == "vaapi") << any.out;
    }
}

TEST(MediaCli, BadFilesAreErrors) {
    test::TempDir dir;
    test::WriteFile(dir / "bad.mp4", "not a recording");
    // The slash binds tighter than the plus, so each path is joined first and the quotes are then
    // put around the whole of it.
    for (const std::string& args :
         {"info '" + dir / "bad.mp4" + "'", "records '" + dir / "missing.mp4" + "'",
          "probe '" + dir / "bad.mp4" + "'"}) {
        SCOPED_TRACE(args);
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the program's name.
        EXPECT_EQ(run.out.rfind("nuvoviewer-cli: ", 0), 0u) << run.out;
    }
    // A missing argument is a usage error and gives 2, unlike the 1 of a file that cannot be read.
    EXPECT_EQ(Cli("info").status, 2);
}

// Single quotes keep the shell from splitting or expanding the path. The path itself must not
// contain a single quote.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

TEST(MediaCli, UnwritableOutputFailsEveryCommand) {
    const std::string file = Quoted(test::Recording("out.mp4", test::Spec(1, recgen::Audio::None)));
    test::TempDir dir;
    test::WriteFile(dir / "setup.cfg", "SPK Vol : 2\r\n");
    test::WriteFile(dir / "card/20100101_000000_I1.mp4", "");
    // Gives the list command below a bookmark to print. It also shows that an empty recording
    // takes a pin at 5.
    ASSERT_EQ(Cli("bookmark add " + Quoted(dir / "card/20100101_000000_I1.mp4") + " 5").status, 0);
    const std::string commands[] = {
        "info " + file,
        "records " + file,
        "probe " + file,
        "telemetry " + file,
        "telemetry " + file + " --format gpx",
        "setup read " + Quoted(dir.path()),
        "catalogue " + Quoted(dir / "card"),
        "bookmark list " + Quoted(dir / "card/20100101_000000_I1.mp4"),
        "memo get " + Quoted(dir / "card/20100101_000000_I1.mp4"),
        "--help",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // On Linux every write to /dev/full fails with "no space left", while opening it works.
        // Only stdout goes there, so the error message still comes back through the pipe.
        const CliRun run = Cli(command, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("cannot write the output"), std::string::npos) << run.out;
    }
}

TEST(MediaCli, WhatIsNotARegularFileFailsAtOnce) {
    test::TempDir dir;
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. A command
    // that simply opened it would hang until the timeout and return 124 instead of 1.
    const std::string fifo = dir / "20100101_000000_I1.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo/setup.cfg").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder/setup.cfg");
    const std::string commands[] = {
        "info " + Quoted(fifo),
        "records " + Quoted(fifo),
        "probe " + Quoted(fifo),
        "telemetry " + Quoted(fifo),
        "bookmark list " + Quoted(fifo),
        "setup read " + Quoted(dir / "fifo"),
        "setup read " + Quoted(dir / "folder"),             // like a missing file
        "setup write " + Quoted(dir / "fifo") + " BEEP=0",  // not replaced by defaults
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CliRun run = Cli(command);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("nuvoviewer-cli: ", 0), 0u) << run.out;
        // The first newline is also the last character, so there is exactly one line. Empty output
        // would pass this check alone (npos equals 0 - 1), but the prefix check above catches it.
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;  // one line
    }
    // The refused setup write must leave the FIFO in place, not put a regular file over it.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo/setup.cfg"));
}

TEST(MediaCli, TelemetryErrorIsOneLineNamingTheFileOnce) {
    test::TempDir dir;
    test::WriteFile(dir / "zero.mp4", "");
    test::WriteFile(dir / "junk.mp4", std::string(4096, 'j'));
    // Claims 2^28 seconds: refused as damaged, nothing sized by the claim.
    test::WriteFile(
        dir / "long.mp4",
        test::ClaimDuration(test::Recording("out.mp4", test::Spec(1, recgen::Audio::None)),
                            std::uint64_t{1} << 28));
    for (const char* name : {"zero.mp4", "junk.mp4", "long.mp4"}) {
        SCOPED_TRACE(name);
        const CliRun run = Cli("telemetry " + Quoted(dir / name));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("nuvoviewer-cli: ", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        const std::size_t first = run.out.find(name);
        ASSERT_NE(first, std::string::npos) << run.out;
        // Searching again from just past the first hit finds a second mention, such as a message
        // that wraps another one already carrying the path.
        EXPECT_EQ(run.out.find(name, first + 1), std::string::npos) << run.out;
    }
}

TEST(MediaCli, BookmarksGoOnlyWhereTheGraphWindowShowsThem) {
    // Pins every 5 s from 5 up to 2 s before the end, on a timeline of more than 15 seconds.
    test::TempDir dir;
    // Length of the recording, second to pin, expected exit status. At 20 s the last allowed
    // moment is 18, so 15 passes, 18 is off the 5 s grid and 20 is too late. At 22 s the limit is
    // 20 itself, which is still allowed. A 15 s recording is not longer than 15, so even 5 is
    // refused.
    const struct {
        int seconds;
        int second;
        int status;
    } cases[] = {{20, 5, 0}, {20, 15, 0}, {20, 18, 1}, {20, 20, 1}, {22, 20, 0}, {15, 5, 1}};
    for (const auto& c : cases) {
        // The length goes into the name, so 20 s gives 000030 and 22 s gives 000032. Cases of
        // equal length share one recording, which is written once and keeps the pins of earlier
        // cases.
        const std::string name = "20100101_0000" + std::to_string(10 + c.seconds) + "_I1.mp4";
        const std::string file = dir / name;
        if (!std::filesystem::exists(file)) {
            recgen::RecordingSpec spec = test::Spec(1, recgen::Audio::None);
            spec.width = 64;
            spec.height = 36;
            spec.fps = 5;
            spec.durationMs = c.seconds * 1000;
            std::string error;
            ASSERT_TRUE(recgen::WriteRecording(spec, file, &error)) << error;
        }
        const std::string args = "bookmark add " + Quoted(file) + " " + std::to_string(c.second);
        SCOPED_TRACE(args);
        EXPECT_EQ(Cli(args).status, c.status);
    }
}

TEST(MediaCli, SetupAndTimeRefuseValuesTheRecorderCannotTake) {
    test::TempDir dir;
    const std::string folder = Quoted(dir.path());
    // Some cases pair a good value with a bad one: a single refused value must stop the whole
    // write, not just its own part.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"setup write " + folder + " SPK_VOLUME=99", 2},
        {"setup write " + folder + " SPK_VOLUME=-1", 2},
        {"setup write " + folder + " RESOLUTION=3", 2},
        {"setup write " + folder + " SHOCK_SENSITIVITY_X=11", 2},
        {"setup write " + folder + " BEEP=2 SPK_VOLUME=5", 2},
        // setup.cfg has no line for these, and its product name line is fixed.
        {"setup write " + folder + " PARKING_MODE=0", 2},
        {"setup write " + folder + " SPK_VOLUME=5 CHANNEL=2", 2},
        {"setup write " + folder + " PARKING_SHOCK_SENSITIVITY_Z=1", 2},
        {"setup write " + folder + " PRODUCT_NAME=mine", 2},
        {"time write " + folder + " 99999 1 1 0 0 0", 2},
        {"time write " + folder + " 1999 12 31 23 59 59", 2},
        {"time write " + folder + " 2100 1 1 0 0 0", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_EQ(run.out.rfind("nuvoviewer-cli: ", 0), 0u) << run.out;
        // The folder starts without either file, so their absence shows that nothing was written.
        // This holds only while the accepted writes come after the loop.
        EXPECT_FALSE(std::filesystem::exists(dir / "setup.cfg"));
        EXPECT_FALSE(std::filesystem::exists(dir / "time.cfg"));
    }
    EXPECT_NE(Cli("setup write " + folder + " SPK_VOLUME=99").out.find("0 to 5"),
              std::string::npos);
    // The ends of the ranges are taken.
    EXPECT_EQ(
        Cli("setup write " + folder + " SPK_VOLUME=5 RESOLUTION=0 SHOCK_SENSITIVITY_Z=10").status,
        0);
    EXPECT_NE(test::ReadFile(dir / "setup.cfg").find("SPK Vol                 : 5\r\n"),
              std::string::npos);
    EXPECT_EQ(Cli("time write " + folder + " 2099 12 31 23 59 59").status, 0);
    // The year is stored with two digits, so 2099 becomes 99. Together with the refused 1999 and
    // 2100 this pins the upper end of the range and the century.
    EXPECT_EQ(test::ReadFile(dir / "time.cfg"), "99/12/31\r\n23:59:59");
}

TEST(MediaCli, TelemetryNamesAnotherCamerasCarrierOrSaysThereIsNone) {
    test::TempDir dir;
    recgen::RecordingSpec spec = test::Spec(1, recgen::Audio::None);
    // Leaves out the recorder's own telemetry track, so the boxes appended below are the only
    // positions in the file.
    spec.metadataTrack = false;
    const std::string path = dir / "other.mp4";
    std::string error;
    ASSERT_TRUE(recgen::WriteRecording(spec, path, &error)) << error;
    recgen::DateTime clock;
    const auto route = recgen::ForeignRoute(3, -33.9, 18.4, 20.0, clock);
    std::vector<std::string> boxes;
    const std::int32_t accel[3] = {0, 0, 0};
    for (const auto& f : route)
        boxes.push_back(recgen::GpsBox(f, recgen::GpsBoxLayout::At40, accel));
    ASSERT_TRUE(recgen::AppendGpsBoxes(path, boxes, recgen::GpsIndex::PairsOnly, &error)) << error;

    const CliRun table = Cli("telemetry " + Quoted(path), dir / "table.txt");
    EXPECT_EQ(table.status, 0);
    // The carrier note goes to stderr, which keeps the table on stdout free of it; only stderr is
    // returned here.
    EXPECT_EQ(table.out, "carrier=gps-boxes\n");
    EXPECT_NE(test::ReadFile(dir / "table.txt").find("1 0 0 0 0 37 -33.9"), std::string::npos)
        << test::ReadFile(dir / "table.txt");
    const CliRun gpx = Cli("telemetry " + Quoted(path) + " --format gpx", dir / "track.gpx");
    EXPECT_EQ(gpx.status, 0);
    EXPECT_NE(test::ReadFile(dir / "track.gpx").find("lat=\"-33.9"), std::string::npos)
        << test::ReadFile(dir / "track.gpx");

    // A file without any telemetry says so, and still succeeds: a track without points, rows
    // without positions.
    const std::string plain = dir / "plain.mp4";
    // The same spec again, but with no boxes appended, so this file has no telemetry of either
    // kind.
    ASSERT_TRUE(recgen::WriteRecording(spec, plain, &error)) << error;
    for (const char* format : {"table", "csv", "gpx"}) {
        SCOPED_TRACE(format);
        const CliRun none =
            Cli("telemetry " + Quoted(plain) + " --format " + format, dir / "none.txt");
        EXPECT_EQ(none.status, 0);
        EXPECT_EQ(none.out, "no telemetry\n");
        const std::string text = test::ReadFile(dir / "none.txt");
        // A missing position must be left blank; zeros would read as a real place at latitude 0,
        // longitude 0.
        EXPECT_EQ(text.find("0.000000"), std::string::npos) << text;
        EXPECT_EQ(text.find("trkpt"), std::string::npos) << text;
    }
    // Our own records, even without a fix, are telemetry.
    recgen::RecordingSpec own = test::Spec(1, recgen::Audio::None);
    own.gapSeconds = {0, 1, 2, 3};
    const std::string ours = dir / "ours.mp4";
    ASSERT_TRUE(recgen::WriteRecording(own, ours, &error)) << error;
    const CliRun csv = Cli("telemetry " + Quoted(ours) + " --format csv", dir / "ours.csv");
    EXPECT_EQ(csv.status, 0);
    // The recorder's own track gets neither a carrier note nor "no telemetry", so stderr stays
    // empty.
    EXPECT_EQ(csv.out, "");
    const std::string rows = test::ReadFile(dir / "ours.csv");
    // A row that ends in two empty fields, followed directly by the row starting with 1: seconds
    // without a fix keep their rows and lose only the position.
    EXPECT_NE(rows.find(",0,,\n1,"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("0.000000"), std::string::npos) << rows;
}

}  // namespace
}  // namespace nv

// nuvoviewer-cli setup: what the recorder's setup.cfg can hold, as a user meets it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

nv::test::RunResult RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), NV_CLI);
    return nv::test::Run(args);
}

// stderr and stdout together.
nv::test::RunResult RunCliMerged(std::vector<std::string> args) {
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", NV_CLI});
    return nv::test::Run(args);
}

TEST(SetupCliTest, TheFileSaysWhatItHoldsAndRefusesWhatItCannot) {
    nv::test::TempDir dir;
    nv::test::WriteFile(dir / "setup.cfg", "SPK Vol : 4\r\nREC Video FPS : 2\r\n");
    const auto r = RunCliMerged({"setup", "write", dir.path(), "SPK_VOLUME=1", "PARKING_MODE=0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("setup.cfg cannot hold PARKING_MODE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The keys it holds: HW_VERSION, SW_VERSION, SHOCK_SENSITIVITY_X"),
              std::string::npos);
    EXPECT_EQ(nv::test::ReadFile(dir / "setup.cfg"), "SPK Vol : 4\r\nREC Video FPS : 2\r\n");

    // Read lists the file's keys; those it lacks show their default, marked.
    const auto read = RunCli({"setup", "read", dir.path()});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out,
              "PRODUCT_NAME= (default)\nHW_VERSION= (default)\nSW_VERSION= (default)\n"
              "SHOCK_SENSITIVITY_X=3 (default)\nSHOCK_SENSITIVITY_Y=3 (default)\n"
              "SHOCK_SENSITIVITY_Z=3 (default)\nRESOLUTION=2 (default)\nFRAME_RATE=1\n"
              "BITRATE=2 (default)\nDISPLAY=0 (default)\nVOICE_RECORD=1 (default)\n"
              "SPK_VOLUME=4\nBEEP=1 (default)\n");

    // A value it can hold is written and shown as read back from the file.
    const auto write = RunCli({"setup", "write", dir.path(), "SPK_VOLUME=1", "RESOLUTION=0"});
    EXPECT_EQ(write.status, 0);
    EXPECT_NE(write.out.find("\nRESOLUTION=0\nFRAME_RATE=1\n"), std::string::npos) << write.out;
    EXPECT_NE(write.out.find("\nSPK_VOLUME=1\n"), std::string::npos);
    EXPECT_EQ(write.out.find("(default)"), std::string::npos);
    EXPECT_NE(nv::test::ReadFile(dir / "setup.cfg").find("REC Video Resolution    : 1\r\n"),
              std::string::npos);
}

}  // namespace

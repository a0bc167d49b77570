/*
 * Checks the decisions taken while the viewer starts: language, window layout, display platform,
 * drawing backend, and the folders it uses. The choosing functions get their input as arguments or
 * through a lookup function, so tables of cases can drive them without touching the real
 * environment. SystemLanguageIndex and AppPaths::FromEnvironment read the process environment
 * itself, so their tests set variables first. The folder tests work on real files and check modes,
 * types and owners.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <map>

#include "base/app_paths.h"
#include "base/startup.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using test::TempDir;
using test::WriteFile;

// Korean for Korean users, English for every other language.
TEST(StartupTest, LanguageIndexFromTheLanguage) {
    EXPECT_EQ(ChooseLanguageIndex("en"), 1);
    // Japanese has an index of its own, though the text table answers it with the English text.
    EXPECT_EQ(ChooseLanguageIndex("ja"), 2);
    EXPECT_EQ(ChooseLanguageIndex("ko"), 0);
    EXPECT_EQ(ChooseLanguageIndex("de"), 1);
    EXPECT_EQ(ChooseLanguageIndex("fr"), 1);
    EXPECT_EQ(ChooseLanguageIndex(""), 1);
}

// LANGUAGE, LC_ALL, LC_MESSAGES and LANG in gettext's order; the setting overrides them.
TEST(StartupTest, LanguageFromTheEnvironmentAndTheSetting) {
    // Each case gives the variables that are set and the bare language code expected. Territory,
    // encoding and modifier are cut off, so "sr_RS@latin" gives "sr"; of a list such as "ko:en"
    // the first entry counts, here even against LC_ALL=de_DE. An empty variable is passed over
    // like an absent one, and C and POSIX mean English.
    const struct {
        std::map<std::string, std::string> env;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "ko_KR.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr"},
        {{{"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ko_KR.eucKR"}}, "ko"},
        {{{"LC_ALL", "de_DE"}, {"LANGUAGE", "ko:en"}}, "ko"},
        {{{"LANGUAGE", ""}, {"LANG", "ko_KR.UTF-8"}}, "ko"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "sr_RS@latin"}}, "sr"},
    };
    for (const auto& c : cases) {
        // The lookup returns an empty string for an absent variable, so the function cannot tell
        // absent from empty.
        EXPECT_EQ(EnvironmentLanguage([&](const char* name) {
                      const auto it = c.env.find(name);
                      return it == c.env.end() ? std::string() : it->second;
                  }),
                  c.expected);
    }
    TempDir dir;
    const std::string settings = dir / "nuvoviewer.ini";
    WriteFile(settings, "[SYSTEM]\nLANGUAGE=ko\n");
    EXPECT_EQ(SystemLanguageIndex(settings), 0);
    WriteFile(settings, "[SYSTEM]\nLANGUAGE= EN \n");
    EXPECT_EQ(SystemLanguageIndex(settings), 1);
    // "auto" leaves the choice to the environment. LANGUAGE comes first in the order, so setting
    // it decides the result whatever locale the machine running the test has; it is removed
    // afterwards for the tests that follow.
    WriteFile(settings, "[SYSTEM]\nLANGUAGE=auto\n");
    ::setenv("LANGUAGE", "ko", 1);
    EXPECT_EQ(SystemLanguageIndex(settings), 0);
    ::setenv("LANGUAGE", "de", 1);
    EXPECT_EQ(SystemLanguageIndex(settings), 1);
    ::unsetenv("LANGUAGE");
}

TEST(StartupTest, LayoutClassThresholds) {
    struct Case {
        int w, h, expected;
    };
    // Class 0 is a width up to 800 or a height up to 480, class 2 needs more than 1024 by more
    // than 600, and the rest is class 1. The cases sit on the edges: 801x481 just leaves class 0,
    // 1025x601 just reaches class 2, and 1920x600 stays in class 1 because of its height alone.
    const Case cases[] = {
        {800, 1080, 0}, {1920, 480, 0}, {801, 481, 1},   {1024, 768, 1},
        {1920, 600, 1}, {1025, 601, 2}, {1920, 1080, 2}, {640, 480, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseLayoutIndex(c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
}

TEST(StartupTest, X11IsPreferredInAWaylandSessionWithXWayland) {
    // X11 is chosen only when both displays are there and the user named no platform, neither in
    // the environment nor as an argument. Each later row changes one of these conditions and must
    // turn the answer to false.
    const struct {
        const char *wayland, *display, *platform;
        bool argument, x11;
    } cases[] = {
        {"wayland-0", ":0", "", false, true},
        {"wayland-0", "", "", false, false},           // no X server to fall back on
        {"", ":0", "", false, false},                  // plain X11 session
        {"wayland-0", ":0", "wayland", false, false},  // the user's choice stands
        {"wayland-0", ":0", "", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PreferX11(c.wayland, c.display, c.platform, c.argument), c.x11)
            << c.wayland << " " << c.display << " " << c.platform << " " << c.argument;
    }
}

TEST(StartupTest, DrawingInSoftwareUnlessTheUserChoseOtherwise) {
    using Env = std::map<std::string, std::string>;
    // expected holds only the variables to be added. One the user has already set must not appear
    // there, or it would be overwritten: in the last case the user's own browser flags stay and
    // nothing at all is set.
    const struct {
        Env env;
        Env expected;  // what is set
        bool shareOpenGl;
    } cases[] = {
        {{},
         {{"QT_XCB_GL_INTEGRATION", "none"},
          {"QT_QUICK_BACKEND", "software"},
          {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --renderer-process-limit=1"}},
         false},
        // A user who asks for OpenGL gets it, with the shared contexts the browser needs.
        {{{"QT_XCB_GL_INTEGRATION", "xcb_glx"}},
         {{"QT_QUICK_BACKEND", "software"},
          {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --renderer-process-limit=1"}},
         true},
        {{{"QSG_RHI_BACKEND", "opengl"}, {"QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"}}, {}, true},
    };
    for (const auto& c : cases) {
        const DrawingSetup setup = ChooseDrawingSetup([&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        });
        // Copied into a map so that the order in which the variables are listed does not matter.
        EXPECT_EQ(Env(setup.set.begin(), setup.set.end()), c.expected);
        EXPECT_EQ(setup.shareOpenGl, c.shareOpenGl);
    }
}

TEST(StartupTest, DeleteWorkFilesSkipsMissingAndKeepsFolderAndOtherFiles) {
    TempDir dir;
    WriteFile(dir / "_map.html", "x");
    WriteFile(dir / "_report.html", "x");
    WriteFile(dir / "_screen_rear.bmp", "x");
    WriteFile(dir / "notes.txt", "mine");
    // The result counts files really removed: three of the known names exist here, and the second
    // call below finds none and returns 0.
    EXPECT_EQ(DeleteWorkFiles(dir.path()), 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "_map.html"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
    EXPECT_EQ(DeleteWorkFiles(dir.path()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
    EXPECT_EQ(WorkFileNames().size(), 22u);
}

TEST(AppPathsTest, EnvironmentFolders) {
    TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    const AppPaths p = AppPaths::FromEnvironment();
    EXPECT_EQ(p.settingsFile, dir / "cfg/nuvoviewer/nuvoviewer.ini");
    EXPECT_EQ(p.workFolder, dir / "run/nuvoviewer/");
    // Only the last 20 characters, the length of the expected ending, are compared, because the
    // front depends on the user's own folders.
    EXPECT_EQ(p.captureFolder.substr(p.captureFolder.size() - 20), "/NuvoViewer/capture/");
    unsetenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the work folder falls back to a path whose name starts with
    // "nuvoviewer-".
    EXPECT_NE(AppPaths::FromEnvironment().workFolder.find("nuvoviewer-"), std::string::npos);
}

TEST(AppPathsTest, PrivateWorkFolder) {
    TempDir dir;
    const std::string work = dir / "a/b/work/";
    std::string error;
    // The parents a and b do not exist either, so the call has to create the whole path.
    ASSERT_TRUE(EnsurePrivateFolder(work, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(work.c_str(), 0777);  // loosened by someone: tightened again
    ASSERT_TRUE(EnsurePrivateFolder(work));
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    WriteFile(dir / "file", "x");
    EXPECT_FALSE(EnsurePrivateFolder(dir / "file", &error));
    ::symlink(work.c_str(), (dir / "link").c_str());
    // The link leads to a folder that has just passed the check, so the refusal must come from
    // looking at the link itself and not at its target.
    EXPECT_FALSE(EnsurePrivateFolder(dir / "link"));  // a link could point anywhere
}

TEST(AppPathsTest, FolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    TempDir dir;
    const std::string work = dir / "theirs";
    // The mode is already right, which leaves the owner as the only reason for a refusal.
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(EnsurePrivateFolder(work, &error));
    EXPECT_NE(error.find("another user"), std::string::npos);
}

}  // namespace
}  // namespace nv

// A folder listing that breaks off partway (a read error from the card) must not get the
// folder's annotations swept. The error is injected by wrapping readdir at link time.

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "annotations/annotations_test_util.h"
#include "recordings/catalogue.h"
#include "support/temp_dir.h"

namespace {

// The listing of the folder whose path ends with gBreakFolder fails with EIO right after it
// returned the entry named gBreakAfter.
std::string gBreakFolder;
std::string gBreakAfter;
DIR* gBrokenDir = nullptr;

std::string FolderOf(DIR* dir) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(::dirfd(dir));
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" dirent* __real_readdir(DIR* dir);

extern "C" dirent* __wrap_readdir(DIR* dir) {
    if (dir == gBrokenDir) {
        errno = EIO;
        return nullptr;
    }
    dirent* entry = __real_readdir(dir);
    if (entry && !gBreakFolder.empty() && entry->d_name == gBreakAfter &&
        EndsWith(FolderOf(dir), gBreakFolder)) {
        gBrokenDir = dir;
    }
    return entry;
}

namespace nv {
namespace {

using Table = std::vector<std::vector<std::string>>;

TEST(CatalogueReadError, FolderListedInPartIsMarkedButNotSwept) {
    struct Case {
        const char* breakFolder;
        const char* breakAfter;
        const char* info;    // the database that must keep its rows
        const char* marked;  // a recording seen before the break: marked by the scan
    };
    // A breaks after its first recording; the root breaks after its folder B.
    for (const Case& c : {Case{"/A", "20100101_000000_I1.mp4", "A/info", "100101000000"},
                          Case{"/card", "B", "info", nullptr}}) {
        SCOPED_TRACE(c.breakFolder);
        test::TempDir dir;
        const std::string card = dir / "card";
        test::WriteFile(card + "/A/20100101_000000_I1.mp4", "");
        test::WriteFile(card + "/A/20100102_000000_I1.mp4", "");
        test::WriteFile(card + "/B/20100103_000000_I1.mp4", "");
        test::WriteFile(card + "/20100104_000000_I1.mp4", "");
        const std::string info = card + "/" + c.info;
        test::CreateInfo(info,
                         {"INSERT INTO velmora_tbl_rec_memo VALUES ('100101000000', 'a', '1')",
                          "INSERT INTO velmora_tbl_rec_memo VALUES ('100102000000', 'b', '1')",
                          "INSERT INTO velmora_tbl_rec_memo VALUES ('100104000000', 'c', '1')"});
        gBreakFolder = c.breakFolder;
        gBreakAfter = c.breakAfter;
        gBrokenDir = nullptr;
        ScanOptions options;
        options.generation = 7;
        options.busyTimeoutMs = 50;
        const CatalogueScan scan = ScanCatalogue(card, options);
        gBreakFolder.clear();
        ASSERT_NE(gBrokenDir, nullptr) << "the listing did not reach the entry";

        const Table rows = test::Rows(info,
                                      "SELECT RecId, ReadId FROM velmora_tbl_rec_memo "
                                      "ORDER BY RecId");
        // Nothing deleted: the recordings not listed may well be on the card.
        ASSERT_EQ(rows.size(), 3u);
        if (c.marked) {
            EXPECT_EQ(rows[0], (std::vector<std::string>{c.marked, "7"}));
        }
    }
}

}  // namespace
}  // namespace nv

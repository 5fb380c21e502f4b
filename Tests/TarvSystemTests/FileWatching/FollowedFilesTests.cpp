#include "TarvSystem/FileWatching/FollowedFiles.hpp"

#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarv::system {
namespace {

using testing::ScratchFolder;
using Points = std::vector<std::pair<std::string, std::string>>;

// Where a followed file is watched from, one row per kind of path, in a
// scratch home: "dot/ignore" a file; ".gitignore" a relative link to it,
// "abs" an absolute one, "hop" a link to that link; "loop" a link to itself.
TEST(FollowedFilesTest, AFileIsWatchedFromItsFolderAndFromEveryPlaceALinkLeadsTo) {
    ScratchFolder home;
    home.write("dot/ignore", "*.log\n");
    std::filesystem::create_symlink("dot/ignore", home / ".gitignore");
    std::filesystem::create_symlink(home / "dot/ignore", home / "abs");
    std::filesystem::create_symlink(".gitignore", home / "hop");
    std::filesystem::create_symlink("loop", home / "loop");
    const std::string h = home.path();
    struct Case {
        std::string path;
        Points points;
    };
    const Case cases[] = {
        {h + "/dot/ignore", {{h + "/dot", "ignore"}}},
        {h + "/not-yet", {{h, "not-yet"}}},
        {h + "/.gitignore", {{h, ".gitignore"}, {h + "/dot", "ignore"}}},
        {h + "/abs", {{h, "abs"}, {h + "/dot", "ignore"}}},
        {h + "/hop", {{h, "hop"}, {h, ".gitignore"}, {h + "/dot", "ignore"}}},
        {h + "/loop", {{h, "loop"}}},
        // Folders not there yet: the nearest one that is, for the next name.
        {h + "/.config/git/ignore", {{h, ".config"}}},
        {h + "/dot/git/ignore", {{h + "/dot", "git"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FollowedFiles::watchPoints(c.path), c.points) << c.path;
    }
}

}  // namespace
}  // namespace tarv::system

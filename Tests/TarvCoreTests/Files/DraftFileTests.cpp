#include "TarvCore/Files/DraftFile.hpp"

#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarv::core {
namespace {

using testing::ScratchFolder;

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The draft's name is taken by a link someone planted: nothing is written
// through it. A writer that can give another name goes on under it; one
// whose name is fixed fails at once, and the target stays as it was. A
// target that cannot be replaced (a folder) leaves no draft behind. Modes
// are exact whatever the umask.
TEST(DraftFile, NeverWritesThroughALinkAndLeavesNoDraftBehind) {
    struct Case {
        const char* name;
        std::vector<std::string> drafts;  // the names the writer gives, in turn
        bool targetIsFolder;
        std::optional<std::string_view> failedStep;
    };
    const Case cases[] = {
        {"a fresh name", {"d1"}, false, std::nullopt},
        {"the planted name, then a fresh one", {"planted", "d2"}, false, std::nullopt},
        {"only the planted name", {"planted"}, false, "create"},
        {"a folder in the way", {"d1"}, true, "replace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string outside = scratch.write("outside", "theirs\n");
        std::filesystem::create_directory(scratch / "git");
        std::filesystem::create_symlink(outside, scratch / "git/planted");
        const std::string target = scratch / "git/target";
        if (c.targetIsFolder) {
            std::filesystem::create_directory(target);
            scratch.write("git/target/inside", "x\n");
        } else {
            scratch.write("git/target", "old\n");
        }
        std::size_t asked = 0;
        const mode_t before = ::umask(0277);
        const auto failure = DraftFile::replaceAt(AT_FDCWD, target, "new\n", 0600, [&] {
            const std::string& name = c.drafts[std::min(asked, c.drafts.size() - 1)];
            ++asked;
            return scratch / ("git/" + name);
        });
        ::umask(before);
        EXPECT_EQ(ScratchFolder::read(outside), "theirs\n");
        if (c.failedStep) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->step, *c.failedStep);
            EXPECT_LE(asked, 2u);
            if (!c.targetIsFolder) {
                EXPECT_EQ(ScratchFolder::read(target), "old\n");
            }
            EXPECT_EQ(namesIn(scratch / "git"), (std::vector<std::string>{"planted", "target"}));
        } else {
            EXPECT_FALSE(failure.has_value()) << failure->step << " " << failure->error;
            EXPECT_EQ(ScratchFolder::read(target), "new\n");
            EXPECT_EQ(ScratchFolder::mode(target), 0600u);
            EXPECT_EQ(namesIn(scratch / "git"), (std::vector<std::string>{"planted", "target"}));
        }
    }
}

}  // namespace
}  // namespace tarv::core

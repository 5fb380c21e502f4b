// The files the program reads itself from a git folder, replaced by what a
// hostile repository or another user can put there: each read ends at once,
// holds no more than the bound, and reads as "not there" where the reader
// has no use for an error (the merge message, the history's origin, the
// record of a restore left behind).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Service/HistoryOrigin.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"

namespace tarv::engine {
namespace {

// Puts something odd at `path`.
using Oddity = std::function<void(const std::string& path)>;

struct Odd {
    const char* name;
    Oddity make;
};

const std::vector<Odd>& oddities() {
    static const std::vector<Odd> all = {
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a file past the bound",
         [](const std::string& path) {
             std::ofstream(path) << "x";
             std::filesystem::resize_file(path, core::FileStore::gitFileLimit + 1);
         }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a link to a regular file",
         [](const std::string& path) {
             std::ofstream(path + ".target") << "Merge branch 'x'\n";
             std::filesystem::create_symlink(path + ".target", path);
         }},
    };
    return all;
}

// Runs `read` with `name` of the repository's git folder made odd each way;
// `check` looks at what it came to.
template <class Read, class Check>
void eachOddity(const std::string& name, Read read, Check check) {
    for (const Odd& odd : oddities()) {
        tarv::testing::TempGitRepo repo;
        repo.writeFile("a.txt", "a\n");
        repo.commitAll("first");
        const std::string path = repo.path() + "/.git/" + name;
        std::filesystem::remove(path);
        odd.make(path);
        EXPECT_TRUE(tarv::testing::endsWithoutAWriter(path, [&] { check(read(repo), odd.name); })) << odd.name;
    }
}

TEST(GitFolderFiles, AnOddMergeMessageIsNoMessage) {
    eachOddity(
        "MERGE_MSG",
        [](const tarv::testing::TempGitRepo& repo) {
            return testing::liveClient(repo)->pendingMergeMessage(repo.path(), std::stop_token{});
        },
        [](const std::optional<std::string>& message, const char* name) {
            EXPECT_EQ(message, std::nullopt) << name;
        });
}

TEST(GitFolderFiles, AnOddShallowFileMakesNoHistoryOrigin) {
    eachOddity(
        "shallow",
        [](const tarv::testing::TempGitRepo& repo) {
            const GitExecutor executor = testing::realExecutor(repo);
            const auto locations = HistoryOrigin::locate(executor, repo.path(), std::stop_token{});
            EXPECT_TRUE(locations);
            return locations ? HistoryOrigin::read(*locations, testing::DiskFiles{}) : std::nullopt;
        },
        [](const std::optional<std::string>& origin, const char* name) { EXPECT_EQ(origin, std::nullopt) << name; });
}

TEST(GitFolderFiles, AnOddRestoreRecordIsNoRecord) {
    eachOddity(
        std::string(RestoreJournal::fileName),
        [](const tarv::testing::TempGitRepo& repo) {
            return testing::liveClient(repo)->unfinishedRestore(repo.path(), std::stop_token{});
        },
        [](const std::optional<core::UnfinishedRestore>& record, const char* name) {
            EXPECT_EQ(record, std::nullopt) << name;
        });
}

}  // namespace
}  // namespace tarv::engine

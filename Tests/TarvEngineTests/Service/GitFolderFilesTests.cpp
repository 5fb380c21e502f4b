// The files the program reads itself from a git folder, replaced by what a
// hostile repository or another user can put there: each read ends at once,
// holds no more than the bound, and reads as "not there" where the reader
// has no use for an error (the merge message, the history's origin, the
// record of a restore left behind). Many files, each within the bound, hold
// no more together than one may.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Parsers/BoundedFields.hpp"
#include "TarvEngine/Parsers/LogParser.hpp"
#include "TarvEngine/Service/HistoryOrigin.hpp"
#include "TarvEngine/Service/HistoryStream.hpp"
#include "TarvEngineTests/Commands/ForwardedDiskFiles.hpp"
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
        [](const tarv::testing::TempGitRepo& repo) -> std::optional<std::string> {
            try {
                return testing::liveClient(repo)->pendingMergeMessage(repo.path(), std::stop_token{});
            } catch (const std::filesystem::filesystem_error& error) {
                // Past the bound it is said to be too long to edit, and
                // nothing of it is held.
                EXPECT_EQ(error.code(), std::errc::file_too_large);
                return std::nullopt;
            }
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

// The live store, counting the bytes its reads of git-folder files hand
// over: what a reader came to hold, whatever it kept of them.
class CountingFiles final : public testing::ForwardedDiskFiles {
public:
    mutable std::size_t handedOver = 0;

    std::optional<core::Bytes> readFile(const std::string& path, std::size_t limit) const override {
        auto bytes = ForwardedDiskFiles::readFile(path, limit);
        if (bytes) handedOver += bytes->size();
        return bytes;
    }
};

// A sparse file of `size` bytes at `path`: as long as a real one to every
// reader, nothing on the disk.
void sparse(const std::string& path, std::uintmax_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    std::filesystem::resize_file(path, size);
}

std::optional<std::string> historyOrigin(const tarv::testing::TempGitRepo& repo, const core::FileStore& files) {
    const auto locations = HistoryOrigin::locate(testing::realExecutor(repo), repo.path(), std::stop_token{});
    EXPECT_TRUE(locations);
    return locations ? HistoryOrigin::read(*locations, files) : std::nullopt;
}

// Files each within the bound of a git-folder file, which the readers of
// small ones held whole or added up: the reader holds (what the store handed
// over plus what it answers) no more than its own bound.
TEST(GitFolderFiles, LargeFilesAreNotHeldPastTheReadersBound) {
    struct Case {
        const char* name;
        std::function<void(const std::string& gitFolder)> make;
        // Runs the reader; the bytes its answer holds.
        std::function<std::size_t(const tarv::testing::TempGitRepo&, const core::FileStore&)> read;
        std::size_t bound;
    };
    const auto origin = [](const tarv::testing::TempGitRepo& repo, const core::FileStore& files) -> std::size_t {
        const auto reading = historyOrigin(repo, files);
        return reading ? reading->size() : 0;
    };
    const Case cases[] = {
        {"twenty replace refs of 2 MiB each",
         [](const std::string& gitFolder) {
             for (int i = 10; i < 30; ++i) {
                 sparse(gitFolder + "/refs/replace/" + std::string(38, 'a') + std::to_string(i), std::size_t{2} << 20);
             }
         },
         origin, std::size_t{1} << 20},
        {"packed refs and shallow, past the history's bound together",
         [](const std::string& gitFolder) {
             sparse(gitFolder + "/packed-refs", HistoryOrigin::readingLimit / 2 + 1);
             sparse(gitFolder + "/shallow", HistoryOrigin::readingLimit / 2 + 1);
         },
         origin, HistoryOrigin::readingLimit},
        {"a merge message one byte past its bound",
         [](const std::string& gitFolder) {
             sparse(gitFolder + "/MERGE_MSG", GitReadCommands::mergeMessageLimit + 1);
         },
         [](const tarv::testing::TempGitRepo& repo, const core::FileStore& files) -> std::size_t {
             try {
                 const auto message =
                     GitReadCommands{testing::realExecutor(repo)}.pendingMergeMessage(repo.path(), files, {});
                 ADD_FAILURE() << "read as a message of " << (message ? message->size() : 0) << " bytes";
                 return message ? message->size() : 0;
             } catch (const std::filesystem::filesystem_error& error) {
                 EXPECT_EQ(error.code(), std::errc::file_too_large) << "said to be too long to edit";
                 return 0;
             }
         },
         std::size_t{1} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::TempGitRepo repo;
        repo.writeFile("a.txt", "a\n");
        repo.commitAll("first");
        c.make(repo.path() + "/.git");
        const CountingFiles files;
        const std::size_t answered = c.read(repo, files);
        EXPECT_LE(files.handedOver + answered, c.bound)
            << "handed over " << files.handedOver << ", answered " << answered;
    }
}

// Writes `head`, then `size` bytes of one repeated letter and `tail` to
// `path`, a megabyte at a time.
void writeLongLine(const std::string& path, const std::string& head, std::size_t size, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string block(std::size_t{1} << 20, 's');
    for (std::size_t left = size; left > 0; left -= std::min(left, block.size())) {
        out.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
    }
    out << tail;
}

// A commit whose subject is one line of 300 MiB and whose author's name is
// a MiB, and a stash whose message is one line of 300 MiB: each listing
// holds a prefix of each, cut with "…", never the line (nor, for the
// kept-open history, anything between pages).
TEST(GitFolderFiles, HugeSubjectsAndNamesAreHeldAsAPrefix) {
    constexpr std::size_t huge = std::size_t{300} << 20;
    tarv::testing::TempGitRepo repo;
    repo.writeFile("a.txt", "a\n");
    const std::string first = repo.commitAll("first");
    const std::string tree = repo.revParse("HEAD^{tree}");
    const std::string file = repo.makeFolder("object") + "/commit";
    writeLongLine(file,
                  "tree " + tree + "\nparent " + first + "\nauthor " + std::string(std::size_t{1} << 20, 'a') +
                      " <a@example.com> 1600000000 +0000\ncommitter C <c@example.com> 1600000000 +0000\n\n",
                  huge, "\n");
    std::string commit = repo.git({"hash-object", "-t", "commit", "-w", file});
    commit.pop_back();
    repo.git({"update-ref", "refs/heads/main", commit});
    repo.git({"update-ref", "refs/stash", first});
    writeLongLine(repo.path() + "/.git/logs/refs/stash",
                  std::string(40, '0') + " " + first + " C <c@example.com> 1600000000 +0000\tOn main: ", huge, "\n");
    std::filesystem::remove(file);

    // Two fields of a few KiB, and for the stream less than one read ahead.
    const std::size_t bound = 2 * (BoundedFields::nameLimit + 3) + 2 * HistoryStream::readSize;
    const GitExecutor executor = testing::realExecutor(repo);
    const auto held = [](const std::vector<core::Commit>& commits) {
        EXPECT_FALSE(commits.empty());
        std::size_t bytes = 0;
        for (const auto& commit : commits) bytes += commit.summary.size() + commit.authorName.size();
        return commits.empty() || !commits[0].summary.ends_with("\u2026") ? huge : bytes;
    };
    struct Case {
        const char* name;
        std::function<std::size_t()> read;
    };
    const Case cases[] = {
        {"a page of the kept-open history, and what the stream keeps",
         [&] {
             auto streaming = std::dynamic_pointer_cast<core::ProcessStreaming>(executor.runner);
             HistoryStream stream(streaming->start(executor.spec({"log", "-z", "--format=" +
                                                                  std::string(LogParser::format)},
                                                                 repo.path(), {})),
                                  repo.path(), {}, "", 0);
             const auto page = stream.next(1, {});
             return page ? held(*page) + stream.heldBytes() : huge;
         }},
        {"a plain page of the history", [&] { return held(GitReadCommands{executor}.history(repo.path(), 0, 2, {})); }},
        {"the live client's history", [&] { return held(testing::liveClient(repo)->history(repo.path(), 0, 2, {})); }},
        {"the stash list",
         [&] {
             const auto stashes = GitReadCommands{executor}.stashes(repo.path(), 10, {});
             EXPECT_EQ(stashes.size(), 1u);
             return stashes.empty() || !stashes[0].message.ends_with("\u2026") ? huge : stashes[0].message.size();
         }},
    };
    for (const Case& c : cases) EXPECT_LE(c.read(), bound) << c.name;
}

}  // namespace
}  // namespace tarv::engine

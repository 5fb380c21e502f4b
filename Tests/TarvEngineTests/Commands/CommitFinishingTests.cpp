// Finishing a commit once its git has ended, on real git: one finisher at a
// time, and the one that comes second only reads what the first found.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"

namespace tarv::engine {
namespace {

namespace fs = std::filesystem;
using namespace CommitIndexFiles;

// How many of this process's descriptors are open on `path`.
int openOn(const std::string& path) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == path) ++count;
    }
    return count;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The program finishes its commit while git's keeper does (it holds the
// record): once the keeper has finished, and the lock it released is taken
// by another git that changed the index, the program takes the keeper's
// outcome and leaves the user's index alone.
TEST(CommitFinishing, TheProgramAfterTheKeeperLeavesTheIndexAlone) {
    tarv::testing::TempGitRepo repo;
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    const std::string base = trimmed(repo.git({"rev-parse", "HEAD"}));
    repo.writeFile("a.txt", "made\n");
    repo.commitAll("made");
    const std::string index = repo.path() + "/.git/tarv-commit-index-0123456789abcdef";
    fs::copy_file(repo.path() + "/.git/index", index);
    const Record record{"refs/heads/main", base, base, ""};
    writeRecord(repo.path(), index, record);
    const std::string recordPath = index + std::string(recordSuffix);

    const int keeper = ::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::flock(keeper, LOCK_EX), 0);
    std::optional<Outcome> finished;
    std::thread program([&] {
        finished = finish(testing::realExecutor(repo), repo.path(), index, GitEnding::succeeded, record,
                          Finisher::program, {});
    });
    while (openOn(recordPath) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // The keeper finishes: what it found is kept, the record goes; then
    // another git stages a file.
    std::ofstream(index + std::string(outcomeSuffix)) << "made\nparents " << base << "\n";
    fs::remove(recordPath);
    repo.writeFile("c.txt", "c\n");
    repo.git({"add", "c.txt"});
    const std::string staged = repo.git({"ls-files", "-s"});
    ::close(keeper);
    program.join();

    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(*finished, (Outcome{true, base, false}));
    EXPECT_EQ(repo.git({"ls-files", "-s"}), staged);
}

// A commit of this process is in its finishing step while a finisher holds
// its record, or once the outcome is there; not while git runs, not for a
// commit whose mark this process does not hold, nor in another git folder.
TEST(CommitFinishing, ACommitOfThisProcessIsSeenFinishing) {
    tarv::testing::TempGitRepo repo;
    const std::string gitDirectory = repo.path() + "/.git";
    const std::string other = repo.makeFolder("other");
    const std::string name = "/tarv-commit-index-0123456789abcdef";
    struct Row {
        const char* what;
        bool ownMark;       // this process holds the commit's mark open
        bool recordLocked;  // a finisher holds the record
        bool outcome;       // the outcome is there
        bool expected;
    };
    const Row rows[] = {
        {"git runs", true, false, false, false},
        {"the finishing step runs", true, true, false, true},
        {"the step has run", true, false, true, true},
        {"another program's commit finishes", false, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string index = gitDirectory + name;
        std::ofstream(index + std::string(ownerSuffix)) << "locked\n";
        std::ofstream(index + std::string(recordSuffix)) << "refs/heads/main\n\n\n";
        if (row.outcome) std::ofstream(index + std::string(outcomeSuffix)) << "made\n";
        const int mark = row.ownMark ? ::open((index + std::string(ownerSuffix)).c_str(), O_RDONLY | O_CLOEXEC) : -1;
        const int finisher = ::open((index + std::string(recordSuffix)).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(finisher, 0);
        if (row.recordLocked) {
            ASSERT_EQ(::flock(finisher, LOCK_EX), 0);
        }

        EXPECT_EQ(finishingHere(gitDirectory), row.expected);
        EXPECT_FALSE(finishingHere(other));

        ::close(finisher);
        if (mark >= 0) ::close(mark);
        for (auto suffix : {ownerSuffix, recordSuffix, outcomeSuffix}) fs::remove(index + std::string(suffix));
    }
}

}  // namespace
}  // namespace tarv::engine

// A commit whose program stopped while git still committed, on real git and
// real processes: git's keeper finishes it once git has ended; where that
// failed, it is completed wherever a write meets it, a settling that fails
// keeps everything for the next try and says why, and a process left
// holding its mark is named.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Safety/ProcessLook.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"
#include "TarvEngineTests/Service/TurnReports.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::TempGitRepo;
const std::stop_token none;

// Waits until `done` holds (a hang is the test's own timeout to catch).
bool eventually(const std::function<bool()>& done) {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

// Waits until the process `pid` (not a child of this one) has ended (a hang
// is the test's own timeout to catch).
bool processEnds(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, -1)) < 0 && errno == EINTR) {
    }
    const bool done = ready == 1;
    ::close(fd);
    return done;
}

pid_t pidIn(const std::string& file) {
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

struct InterruptedCommit : ::testing::Test {
    TempGitRepo repo;
    std::shared_ptr<GitRepositoryClientLive> client = testing::liveClient(repo);
    const std::string& path = repo.path();
    const std::string started = repo.home() + "/hook-started";
    const std::string go = repo.home() + "/hook-go";

    // a.txt edited and b.txt staged apart from it, on top of "base".
    void SetUp() override {
        repo.writeFile("a.txt", "a\n");
        repo.writeFile("b.txt", "b\n");
        repo.writeFile("c.txt", "c\n");
        repo.commitAll("base");
        repo.writeFile("b.txt", "staged\n");
        repo.git({"add", "b.txt"});
        repo.writeFile("a.txt", "edited\n");
    }

    // What a hook runs so that the keeper's finishing fails (the user's
    // index cannot be built while its lock is there), as a finishing that
    // was cut short would: the commit is left to be settled.
    static constexpr const char* blockFinishing = "touch \"$GIT_INDEX_FILE-next.lock\"\n";

    // Lets a later settling of the commit left behind go through.
    void unblockFinishing() { std::filesystem::remove(leftCommit() + "-next.lock"); }

    // A program commits a.txt as "Slow" and is killed while the commit's
    // pre-commit hook runs; `hookTail` runs when the hook is let go, before
    // it lets git commit. Git then commits on its own and its keeper
    // finishes: both waited for.
    void commitOutlivingItsProgram(const std::string& hookTail = "") {
        repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\necho $PPID > '" + started + ".new'\nmv '" + started +
                                                    ".new' '" + started + "'\nwhile [ ! -e '" + go +
                                                    "' ]; do sleep 0.02; done\n" + hookTail + "exit 0\n");
        ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            try {
                testing::liveClient(repo)->commitIncluding(path, {"Slow", "", {}}, {"a.txt"}, none);
            } catch (...) {
            }
            ::_exit(0);
        }
        const bool hookRan = eventually([&] { return std::filesystem::exists(started); });
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
        ASSERT_TRUE(hookRan);
        const pid_t git = pidIn(started);
        ASSERT_GT(git, 0);
        const pid_t keeper = ProcessLook::parent(git);
        ASSERT_GT(keeper, 1);
        std::ofstream(go).put('\n');
        ASSERT_TRUE(processEnds(git));
        ASSERT_TRUE(processEnds(keeper));
        repo.removeFile(".git/hooks/pre-commit");
        ASSERT_EQ(repo.git({"log", "--format=%s"}), "Slow\nbase\n");
    }

    // As commitOutlivingItsProgram, with the hook leaving a process behind
    // that holds the commit's mark until `leftGo` exists; its id.
    pid_t commitLeavingAHolder(const std::string& leftGo) {
        const std::string leftStarted = repo.home() + "/left-started";
        commitOutlivingItsProgram(std::string(blockFinishing) + "(while [ ! -e '" + leftGo +
                                  "' ]; do sleep 0.02; done) &\necho $! > '" + leftStarted + ".new'\nmv '" +
                                  leftStarted + ".new' '" + leftStarted + "'\n");
        unblockFinishing();
        return pidIn(leftStarted);
    }

    // The program's files in the git folder, and any lock there.
    std::vector<std::string> gitFolderFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path + "/.git")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("tarv-commit") || name.ends_with(".lock")) found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The private index of the one commit whose files are in the git folder.
    std::string leftCommit() const {
        for (const auto& entry : std::filesystem::directory_iterator(path + "/.git")) {
            const std::string name = entry.path().string();
            if (name.ends_with("-owner")) return name.substr(0, name.size() - 6);
        }
        return {};
    }
};

// Git's keeper finishes the commit of a program that was killed: once it
// has ended, the repository is as `git commit` leaves it (no index.lock,
// the user's index follows the commit and keeps b.txt staged), before any
// opening; the opening then only clears the program's files.
TEST_F(InterruptedCommit, GitsKeeperFinishesItWithoutTheProgram) {
    commitOutlivingItsProgram();
    EXPECT_FALSE(std::filesystem::exists(path + "/.git/index.lock"));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(repo.git({"diff", "--cached", "--", "a.txt"}), "");
    EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), "edited\n");

    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{false, {}}));
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// The next commit finds the user's index.lock belonging to the commit left
// behind (its finishing cut short): it completes that commit (the user's
// index follows it, b.txt still staged) and goes on with its own.
TEST_F(InterruptedCommit, TheNextCommitCompletesItAndGoesOn) {
    commitOutlivingItsProgram(blockFinishing);
    unblockFinishing();
    ASSERT_TRUE(std::filesystem::exists(path + "/.git/index.lock"));
    repo.writeFile("c.txt", "next\n");

    client->commitIncluding(path, {"Next", "", {}}, {"c.txt"}, none);
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Next\nSlow\nbase\n");
    EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), "edited\n");
    EXPECT_EQ(repo.git({"show", "HEAD:c.txt"}), "next\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// Settling fails once (a git left running holds the lock of the index it
// builds for the user): the opening says why, and the mark, the record and
// the user's index.lock stay. Once that lock is gone, the next opening
// completes the commit: the user's index follows it and keeps b.txt staged.
TEST_F(InterruptedCommit, ASettlingThatFailsKeepsEverythingForTheNextTry) {
    commitOutlivingItsProgram(blockFinishing);
    const std::string index = leftCommit();
    ASSERT_FALSE(index.empty());
    repo.writeFile(".git/" + std::filesystem::path(index).filename().string() + "-next.lock", "");
    const auto before = gitFolderFiles();

    const auto failed = client->settleLeftovers(path, none);
    EXPECT_FALSE(failed.commitFinished);
    ASSERT_EQ(failed.unsettled.size(), 1u);
    EXPECT_TRUE(failed.unsettled[0].holders.empty());
    EXPECT_TRUE(failed.unsettled[0].indexLocked);
    EXPECT_NE(failed.unsettled[0].failure.find("-next.lock"), std::string::npos) << failed.unsettled[0].failure;
    EXPECT_EQ(gitFolderFiles(), before);

    repo.removeFile(".git/" + std::filesystem::path(index).filename().string() + "-next.lock");
    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// The hook left a process running: it holds neither the commit's mark nor
// the repository's turn (only a write's own gits do), so the opening
// completes the commit left behind while it still runs, the next commit
// goes on, and a wait for the leftovers' release has nothing to wait for.
TEST_F(InterruptedCommit, AProcessAHookLeftRunningHoldsNothing) {
    const std::string leftGo = repo.home() + "/left-go";
    const pid_t left = commitLeavingAHolder(leftGo);
    ASSERT_GT(left, 0);
    repo.writeFile("c.txt", "next\n");

    EXPECT_FALSE(client->awaitLeftoversRelease(path, none));
    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
    client->commitIncluding(path, {"Next", "", {}}, {"c.txt"}, none);
    EXPECT_EQ(::kill(left, 0), 0) << "the process left was to run on";
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Next\nSlow\nbase\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
    std::ofstream(leftGo).put('\n');
    EXPECT_TRUE(processEnds(left));
}

// A discard whose program was killed while a process it left holds the
// record's mark is not offered while that process runs; the wait for it
// ends with it, and the discard is offered then.
TEST_F(InterruptedCommit, ADiscardHeldByAProcessLeftRunningIsOfferedOnceItEnds) {
    repo.git({"update-ref", "refs/tarv/snapshots/left", "HEAD"});
    testing::Gate execed;
    testing::Gate holding;
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        RestoreJournal journal(path + "/.git");
        journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/left", {"a.txt"}});
        ::dup2(*journal.ownerDescriptor(), 9);
        ::dup2(holding.read, 0);
        ::execl("/bin/sh", "sh", "-c", "exec cat >/dev/null", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    execed.open();
    holding.closeRead();
    char byte = 0;
    ASSERT_EQ(::read(execed.read, &byte, 1), 0) << "the program ends in the process it leaves";
    EXPECT_EQ(client->unfinishedRestore(path, none), std::nullopt);

    bool released = false;
    std::jthread waiter([&] { released = client->awaitLeftoversRelease(path, none); });
    testing::untilWaitingFor(program);
    holding.open();
    waiter.join();
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(released);
    const auto offered = client->unfinishedRestore(path, none);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->reference, "refs/tarv/snapshots/left");
    EXPECT_EQ(offered->paths, std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace tarv::engine

// A commit whose program stopped while git still committed, on real git and
// real processes: git's keeper finishes it once git has ended; where that
// failed, it is completed wherever a write meets it, a settling that fails
// keeps everything for the next try and says why, and a process left
// holding its mark is named.
#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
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

#include "Support/RepoClientSync.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Safety/ProcessLook.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"
#include "TarvEngineTests/Service/TurnReports.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::processEnds;
using tarv::testing::TempGitRepo;
const std::stop_token none;

// Waits until `done` holds; a state that never comes fails the test.
bool eventually(const std::function<bool()>& done) {
    return tarv::testing::eventually(done, std::chrono::milliseconds(20));
}

pid_t pidIn(const std::string& file) {
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

// Runs `write` in a child program, SIGKILLs that program once a hook that
// waits for `go` has written its git's id to `started`, then lets the hook
// go on; true once git and its keeper have ended without the program.
::testing::AssertionResult programKilledWhileItsHookWaits(const std::function<void()>& write,
                                                          const std::string& started, const std::string& go) {
    const pid_t program = ::fork();
    if (program < 0) return ::testing::AssertionFailure() << "fork failed";
    if (program == 0) {
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    const bool hookRan = eventually([&] { return std::filesystem::exists(started); });
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    if (!hookRan) return ::testing::AssertionFailure() << "the hook never ran";
    const pid_t git = pidIn(started);
    if (git <= 0) return ::testing::AssertionFailure() << "the hook wrote no git id";
    const pid_t keeper = ProcessLook::parent(git);
    if (keeper <= 1) return ::testing::AssertionFailure() << "git has no keeper";
    std::ofstream(go).put('\n');
    if (!processEnds(git) || !processEnds(keeper)) return ::testing::AssertionFailure() << "git or its keeper never ended";
    return ::testing::AssertionSuccess();
}

// Runs every git for real; the run of the commit's git (the one with a
// finishing step) then ends in `ending`, as if it had been cancelled or
// given up once git had ended: without the keeper's step when
// `withoutStep` (the keeper was killed before it could run it).
struct CommitEndingRunner final : core::ProcessRunning {
    core::ProcessError ending;
    bool withoutStep;
    system::PosixProcessRunner real;

    CommitEndingRunner(core::ProcessError ending, bool withoutStep)
        : ending(std::move(ending)), withoutStep(withoutStep) {}

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        if (spec.keeperAfterward.empty()) return real.run(spec, stop);
        core::ProcessSpec changed = spec;
        if (withoutStep) changed.keeperAfterward.clear();
        real.run(changed, stop);
        throw ending;
    }
};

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

    // What a hook runs so that the keeper's finishing fails before it
    // touches anything (the record it reads is a link, which it leaves to
    // the program), as a finishing that was cut short would: the commit is
    // left to be settled.
    static constexpr const char* blockFinishing =
        "mv \"$GIT_INDEX_FILE-record\" \"$GIT_INDEX_FILE-kept\"\nln -s \"$GIT_INDEX_FILE-kept\" "
        "\"$GIT_INDEX_FILE-record\"\n";

    // Lets a later settling of the commit left behind go through.
    void unblockFinishing() { std::filesystem::rename(leftCommit() + "-kept", leftCommit() + "-record"); }

    // A program commits a.txt as "Slow" and is killed while the commit's
    // pre-commit hook runs; `hookTail` runs when the hook is let go, before
    // it lets git commit. Git then commits on its own and its keeper
    // finishes: both waited for.
    void commitOutlivingItsProgram(const std::string& hookTail = "") {
        repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\necho $PPID > '" + started + ".new'\nmv '" + started +
                                                    ".new' '" + started + "'\nwhile [ ! -e '" + go +
                                                    "' ]; do sleep 0.02; done\n" + hookTail + "exit 0\n");
        ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
        ASSERT_TRUE(programKilledWhileItsHookWaits(
            [&] { testing::liveClient(repo)->commitIncluding(path, {"Slow", "", {}}, {"a.txt"}, none); }, started,
            go));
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

    // Runs `git update-index --index-info` on the index `index` and kills
    // it while it waits for its input: the lock it holds stays. Whether it
    // did.
    bool leaveIndexLockOf(const std::string& index) {
        int input[2];
        if (::pipe(input) != 0) return false;
        const pid_t git = ::fork();
        if (git == 0) {
            ::dup2(input[0], 0);
            ::close(input[1]);
            ::setenv("GIT_INDEX_FILE", index.c_str(), 1);
            if (::chdir(path.c_str()) != 0) ::_exit(127);
            ::execlp("git", "git", "update-index", "-z", "--index-info", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        const std::string lock = index + ".lock";
        eventually([&] { return std::filesystem::exists(lock) || ::waitpid(git, nullptr, WNOHANG) == git; });
        ::kill(git, SIGKILL);
        ::waitpid(git, nullptr, 0);
        ::close(input[1]);
        return std::filesystem::exists(lock);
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

    // Commits what is staged as "Made" and plants the files a commit of it
    // that a program left behind would have (with no process holding its
    // mark): a private index (a copy of the user's, mode 4755), the record
    // of that commit, its owner mark, and the user's index.lock linked as
    // its lock. The private index.
    std::string plantLeftover(const std::string& name) {
        const std::string base = repo.revParse("HEAD");
        repo.commit("Made");
        const std::string index = path + "/.git/" + name;
        std::filesystem::copy_file(path + "/.git/index", index);
        EXPECT_EQ(::chmod(index.c_str(), 04755), 0);
        repo.writeFile(".git/" + name + "-record", "refs/heads/main\n" + base + "\n" + base + "\n");
        repo.writeFile(".git/" + name + "-owner", "locked\n");
        repo.writeFile(".git/index.lock", "");
        EXPECT_EQ(::link((path + "/.git/index.lock").c_str(), (index + "-lock").c_str()), 0);
        return index;
    }

    // The permission bits git gives an index it makes anew here.
    mode_t newIndexMode(const std::string& name) const {
        const std::string fresh = path + "/.git/" + name;
        EXPECT_EQ(repo.run({"read-tree", "HEAD"}, std::nullopt, {}, {{"GIT_INDEX_FILE", fresh}}).exitCode, 0);
        struct stat info {};
        EXPECT_EQ(::lstat(fresh.c_str(), &info), 0);
        std::filesystem::remove(fresh);
        return info.st_mode & 07777;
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

// Settling fails once (what finishing found cannot be kept: a folder
// stands where it goes): the opening says why, naming the file relative to
// the repository, and the mark, the record and the user's index.lock stay.
// Once that is gone, the next opening completes the commit: the user's
// index follows it and keeps b.txt staged.
TEST_F(InterruptedCommit, ASettlingThatFailsKeepsEverythingForTheNextTry) {
    commitOutlivingItsProgram(blockFinishing);
    unblockFinishing();
    const std::string index = leftCommit();
    ASSERT_FALSE(index.empty());
    const std::string name = std::filesystem::path(index).filename().string();
    std::filesystem::create_directory(index + "-outcome");
    const auto before = gitFolderFiles();

    const auto failed = client->settleLeftovers(path, none);
    EXPECT_FALSE(failed.commitFinished);
    ASSERT_EQ(failed.unsettled.size(), 1u);
    const auto& unsettled = failed.unsettled[0];
    EXPECT_TRUE(unsettled.holders.empty());
    EXPECT_TRUE(unsettled.indexLocked);
    for (const auto& said : {unsettled.failure, unsettled.englishFailure}) {
        EXPECT_NE(said.find("'.git/" + name + "-outcome'"), std::string::npos) << said;
        EXPECT_EQ(said.find(repo.path()), std::string::npos) << said;
        EXPECT_EQ(said.find("GitError"), std::string::npos) << said;
    }
    EXPECT_NE(unsettled.failure, unsettled.englishFailure);
    EXPECT_EQ(gitFolderFiles(), before);

    std::filesystem::remove(index + "-outcome");
    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// The keeper's finishing was cut short while git built the index for the
// user (killed, a lock left beside what it built): the opening settles the
// commit all the same, with an index of its own, and sweeps what the dead
// git left. Locks of both an earlier and the present naming.
TEST_F(InterruptedCommit, ALockADeadGitLeftBesideTheNewIndexBlocksNothing) {
    commitOutlivingItsProgram(blockFinishing);
    unblockFinishing();
    const std::string index = leftCommit();
    ASSERT_FALSE(index.empty());
    for (const std::string& next : {index + "-next", index + "-next-0123abcd"}) {
        ASSERT_TRUE(leaveIndexLockOf(next)) << next;
    }

    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
    EXPECT_FALSE(std::filesystem::exists(path + "/.git/index.lock"));
    EXPECT_EQ(repo.git({"diff", "--cached", "--", "a.txt"}), "");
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

// A commit run cancelled once git and its keeper's finishing step have
// ended is what git did: made, so no failure, and nothing left behind.
TEST_F(InterruptedCommit, ACommitRunCancelledAfterGitIsWhatGitDid) {
    auto runner = std::make_shared<CommitEndingRunner>(core::ProcessError::cancelled(), false);
    auto ending = testing::liveClient(repo, runner);
    EXPECT_NO_THROW(ending->commitIncluding(path, {"Slow", "", {}}, {"a.txt"}, none));
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Slow\nbase\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// A commit run given up while git may still run (abandoned, its keeper
// killed before the finishing step) keeps its record, the mark and the
// user's index.lock: the next opening completes it (the index follows the
// commit, b.txt still staged).
TEST_F(InterruptedCommit, AnAbandonedCommitRunKeepsItsRecordForTheNextOpening) {
    auto runner = std::make_shared<CommitEndingRunner>(core::ProcessError::abandoned(1), true);
    auto ending = testing::liveClient(repo, runner);
    EXPECT_THROW(ending->commitIncluding(path, {"Slow", "", {}}, {"a.txt"}, none), core::ProcessError);
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Slow\nbase\n");
    EXPECT_TRUE(std::filesystem::exists(path + "/.git/index.lock"));
    const std::string index = leftCommit();
    ASSERT_FALSE(index.empty());
    EXPECT_TRUE(std::filesystem::exists(index + "-record"));

    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  b.txt\n");
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// The program is killed while the undo's git moves the branch (a slow
// reference-transaction hook): git's keeper finishes the undo once git has
// ended, without the program and before any opening, as a finished undo
// leaves it: the branch back on "base", index.lock gone and the new index
// in place, the commit's change unstaged.
TEST_F(InterruptedCommit, AnUndoOutlivingItsProgramEndsOnDisk) {
    client->commitIncluding(path, {"Slow", "", {}}, {"a.txt"}, none);
    std::string tip = repo.git({"rev-parse", "HEAD"});
    tip.pop_back();
    repo.writeFile(".git/hooks/reference-transaction",
                   "#!/bin/sh\ninput=$(cat)\ncase \"$1 $input\" in\ncommitted*' refs/heads/main'*)\n  if [ ! -e '" +
                       started + "' ]; then\n    echo $PPID > '" + started + ".new'\n    mv '" + started + ".new' '" +
                       started + "'\n    while [ ! -e '" + go + "' ]; do sleep 0.02; done\n  fi;;\nesac\nexit 0\n");
    ::chmod((path + "/.git/hooks/reference-transaction").c_str(), 0755);
    ASSERT_TRUE(programKilledWhileItsHookWaits(
        [&] { testing::liveClient(repo)->undoLastCommit(path, core::ShownHead{std::string("main"), tip}, none); },
        started, go));

    EXPECT_EQ(repo.git({"log", "--format=%s"}), "base\n");
    EXPECT_FALSE(std::filesystem::exists(path + "/.git/index.lock"));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.txt\n M b.txt\n");
}

// The program's own finishing fails once git has ended (whether the write
// was made cannot be noted: a folder stands where that goes): the failure
// names what it finished, the undo of a commit or a commit, in each
// language, and everything stays for the next try.
TEST_F(InterruptedCommit, AFinishingThatFailsNamesWhatItFinished) {
    client->commitIncluding(path, {"First", "", {}}, {"a.txt"}, none);
    std::string tip = repo.git({"rev-parse", "HEAD"});
    tip.pop_back();
    repo.writeFile(".git/hooks/reference-transaction",
                   "#!/bin/sh\nfor owner in '" + path +
                       "'/.git/tarv-commit-index-*-owner; do mkdir -p \"${owner%-owner}-outcome\"; done\nexit 0\n");
    ::chmod((path + "/.git/hooks/reference-transaction").c_str(), 0755);
    auto ending = testing::liveClient(repo, std::make_shared<CommitEndingRunner>(core::ProcessError::cancelled(), true));
    const struct {
        const char* name;
        std::function<void()> write;
        std::string spanish;
        std::string english;
    } cases[] = {
        {"undo", [&] { ending->undoLastCommit(path, core::ShownHead{std::string("main"), tip}, none); },
         "No se pudo terminar de deshacer el commit: ", "The undo of the commit could not be finished: "},
        {"commit", [&] { ending->commitIncluding(path, {"Again", "", {}}, {"a.txt"}, none); },
         "No se pudo acabar el commit: ", "The commit could not be finished: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "no failure";
        } catch (const core::GitError& error) {
            const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
            ASSERT_NE(refused, nullptr) << error.description();
            EXPECT_EQ(refused->message.rfind(c.spanish, 0), 0u) << refused->message;
            EXPECT_EQ(refused->englishMessage.rfind(c.english, 0), 0u) << refused->englishMessage;
        }
        EXPECT_TRUE(std::filesystem::exists(path + "/.git/index.lock"));
        const std::string index = leftCommit();
        ASSERT_FALSE(index.empty());
        std::filesystem::remove(index + "-outcome");
        EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
        EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
    }
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Again\nbase\n");
}

// Leftovers of a commit whose record cannot be one (a sparse file of 255
// MiB) are cleared at the opening without reading it, and said; the lock
// the commit held goes, and the user's index stays as it was.
TEST_F(InterruptedCommit, ARecordThatCannotBeOneIsClearedAndSaid) {
    const std::string name = "tarv-commit-index-00112233445566ff";
    const std::string index = path + "/.git/" + name;
    repo.writeFile(".git/index.lock", "");
    ASSERT_EQ(::link((path + "/.git/index.lock").c_str(), (index + "-lock").c_str()), 0);
    repo.writeFile(".git/" + name + "-owner", "git commit\n");
    const int record = ::open((index + "-record").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(record, 0);
    ASSERT_EQ(::ftruncate(record, off_t{255} << 20), 0);
    ::close(record);
    const std::string staged = repo.git({"ls-files", "-s"});

    core::SettledLeftovers cleared;
    cleared.clearedRecords = {".git/" + name + "-record"};
    EXPECT_EQ(client->settleLeftovers(path, none), cleared);
    EXPECT_FALSE(std::filesystem::exists(path + "/.git/index.lock"));
    EXPECT_EQ(repo.git({"ls-files", "-s"}), staged);
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// A commit stopped while its pre-commit hook runs was never made, and
// nothing says it was: the commit fails, the branch stays, the user's
// index is as it was (a.txt unstaged, b.txt staged) and nothing is left.
TEST_F(InterruptedCommit, ACommitStoppedInItsHookIsNotMadeAndLeavesTheIndex) {
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\n: > '" + started + "'\nwhile [ ! -e '" + go +
                                                "' ]; do sleep 0.02; done\nexit 0\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    const std::string staged = repo.git({"ls-files", "-s"});
    std::stop_source stopping;
    bool reportedMade = false;
    std::jthread committing([&] {
        try {
            client->commitIncluding(path, {"Stopped", "", {}}, {"a.txt"}, stopping.get_token());
            reportedMade = true;
        } catch (...) {
        }
    });
    eventually([&] { return std::filesystem::exists(started); });
    stopping.request_stop();
    committing.join();
    std::ofstream(go).put('\n');

    EXPECT_FALSE(reportedMade);
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "base\n");
    EXPECT_EQ(repo.git({"ls-files", "-s"}), staged);
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// A program was killed mid-commit (git committed, its finishing cut short);
// then the user removed index.lock and staged c.txt. The opening clears the
// commit's files but keeps the user's index: once the lock is no longer
// the commit's, another git may have written the index.
TEST_F(InterruptedCommit, AnIndexStagedOnceItsLockWasRemovedIsKept) {
    commitOutlivingItsProgram(blockFinishing);
    unblockFinishing();
    ASSERT_TRUE(std::filesystem::exists(path + "/.git/index.lock"));
    repo.removeFile(".git/index.lock");
    repo.writeFile("c.txt", "staged by the user\n");
    repo.git({"add", "c.txt"});
    const std::string staged = repo.git({"ls-files", "-s"});

    EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{false, {}}));
    EXPECT_EQ(repo.git({"ls-files", "-s"}), staged);
    EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
}

// A commit left behind whose private index carries set-id bits (4755) is
// completed with the user's index in the mode git gives a new index under
// the same umask: 0666 less the umask, widened by the repository's sharing
// mode (the key with no value is git's "group"; the last of several
// values counts), never set-id.
TEST_F(InterruptedCommit, AnIndexInstalledFromALeftoverHasTheModeOfANewIndex) {
    const struct {
        const char* sharing;  // lines of the [core] section
        mode_t umask;
        const char* name;
    } rows[] = {
        {"", 022, "tarv-commit-index-00112233445566aa"},
        {"sharedRepository = group", 022, "tarv-commit-index-00112233445566bb"},
        {"sharedRepository", 022, "tarv-commit-index-00112233445566dd"},
        {"sharedRepository", 077, "tarv-commit-index-00112233445566ee"},
        {"sharedRepository =", 022, "tarv-commit-index-00112233445566ff"},
        {"sharedRepository = all\n\tsharedRepository", 077, "tarv-commit-index-0011223344556600"},
        {"sharedRepository\n\tsharedRepository = umask", 022, "tarv-commit-index-0011223344556611"},
    };
    const std::string config = repo.readFile(".git/config");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sharing) + ", umask " + std::to_string(row.umask));
        repo.writeFile(".git/config", config + "[core]\n\t" + row.sharing + "\n");
        const struct Restored {
            mode_t umask;
            ~Restored() { ::umask(umask); }
        } restored{::umask(row.umask)};
        repo.writeFile("c.txt", std::string(row.name) + "\n");
        repo.git({"add", "c.txt"});
        plantLeftover(row.name);
        const mode_t expected = newIndexMode("fresh-index");

        EXPECT_EQ(client->settleLeftovers(path, none), (core::SettledLeftovers{true, {}}));
        struct stat installed {};
        ASSERT_EQ(::lstat((path + "/.git/index").c_str(), &installed), 0);
        EXPECT_EQ(installed.st_mode & 07777, expected);
        EXPECT_EQ(installed.st_mode & 07000, 0u);
        EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{});
    }
}

// A commit left behind with a file of another user's (as root, a file given
// to another uid stands for it) is left as it is, at an opening and by the
// next commit, which is refused: the user's index and every file stay, and
// what is said names the file and its owner. No try of this user's finishes
// it: the opening names that user (by name where the system knows one, by
// uid otherwise), and the refused commit says who can finish it and what
// to remove by hand, the user's index.lock (a link to the commit's lock)
// first, as a lock left by a program that ended is said.
TEST_F(InterruptedCommit, ALeftoverWithAnotherUsersFileIsLeftAloneAndSaid) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    const struct passwd* named = ::getpwnam("nobody");
    const std::string name = "tarv-commit-index-00112233445566cc";
    for (const char* suffix : {"", "-record", "-owner", "-lock"}) {
        SCOPED_TRACE(suffix);
        // Every row but the first with a user the system names, where it has one.
        const bool withName = named && std::string_view(suffix).size() > 4;
        const uid_t another = withName ? named->pw_uid : 54321;
        const std::string who = withName ? std::string(named->pw_name) : "uid 54321";
        repo.writeFile("c.txt", std::string("row ") + suffix + "\n");
        repo.git({"add", "c.txt"});
        const std::string index = plantLeftover(name);
        ASSERT_EQ(::lchown((index + suffix).c_str(), another, static_cast<gid_t>(-1)), 0);
        const std::string before = repo.readFile(".git/index");
        const auto files = gitFolderFiles();

        const auto found = client->settleLeftovers(path, none);
        ASSERT_EQ(found.unsettled.size(), 1u);
        EXPECT_FALSE(found.commitFinished);
        EXPECT_TRUE(found.unsettled[0].holders.empty());
        EXPECT_TRUE(found.unsettled[0].indexLocked);
        const std::string named = "'.git/" + name + suffix + "'";
        for (const auto& said : {found.unsettled[0].failure, found.unsettled[0].englishFailure}) {
            EXPECT_NE(said.find(named), std::string::npos) << said;
            EXPECT_NE(said.find("(" + who + ")"), std::string::npos) << said;
        }
        EXPECT_NE(found.unsettled[0].failure, found.unsettled[0].englishFailure);
        EXPECT_EQ(found.unsettled[0].otherUser, std::optional<unsigned>(another));
        EXPECT_EQ(found.unsettled[0].otherUserName, withName ? who : "");
        const std::string removable =
            "'.git/" + name + "', '.git/" + name + "-lock', '.git/" + name + "-owner', '.git/" + name + "-record'";
        try {
            client->commitIncluding(path, {"Next", "", {}}, {"a.txt"}, none);
            ADD_FAILURE() << "the commit went on";
        } catch (const core::GitError& error) {
            const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
            ASSERT_NE(refused, nullptr);
            const std::string& english = refused->englishMessage;
            EXPECT_NE(english.find(named), std::string::npos) << english;
            EXPECT_NE(english.find("(" + who + "). Its files were left as they are."), std::string::npos) << english;
            EXPECT_NE(english.find(". Only that user can finish it, by opening this repository with Tarv. If that "
                                   "cannot be, first check that no git is working in this repository. Then remove "
                                   "'.git/index.lock', and after it " +
                                   removable + ". Then try again:"),
                      std::string::npos)
                << english;
            EXPECT_EQ(english.find("tried again"), std::string::npos) << english;
            EXPECT_NE(refused->message.find("Después borra '.git/index.lock', y tras él " + removable +
                                            ". Luego vuelve a intentarlo:"),
                      std::string::npos)
                << refused->message;
        }
        EXPECT_EQ(repo.readFile(".git/index"), before);
        EXPECT_EQ(gitFolderFiles(), files);
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Made\n");

        // Cleared by hand for the next row.
        for (const auto& file : files) std::filesystem::remove(path + "/.git/" + file);
        std::filesystem::remove(index);
    }
}

}  // namespace
}  // namespace tarv::engine

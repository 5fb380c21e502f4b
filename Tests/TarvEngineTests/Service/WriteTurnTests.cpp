// The repository's write turn across processes, on real git and real
// processes: a write waits while another process holds the turn, says who,
// can be given up, and goes on once the holder ends; the gits of a write
// hold the turn, so one that a killed copy of the program left running
// keeps it to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"
#include "TarvEngine/Safety/ProcessLook.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/TurnReports.hpp"

namespace tarv::engine {
namespace {

using namespace std::chrono_literals;
using tarv::testing::eventually;
using tarv::testing::TempGitRepo;
const std::stop_token none;

using testing::TurnReports;

// Makes the file `go` when it goes: a hook that waits for it goes on
// however the test ends, and a write's thread can then be joined.
class LetGo {
public:
    explicit LetGo(std::string go) : go_(std::move(go)) {}
    ~LetGo() { std::ofstream(go_).put('\n'); }
    LetGo(const LetGo&) = delete;
    LetGo& operator=(const LetGo&) = delete;

private:
    std::string go_;
};

struct WriteTurn : ::testing::Test {
    TempGitRepo repo;
    std::shared_ptr<GitRepositoryClientLive> client = testing::liveClient(repo);
    const std::string& path = repo.path();
    const std::string turn = path + "/.git/tarv-write-turn";

    void SetUp() override {
        repo.writeFile("a.txt", "a\n");
        repo.commitAll("base");
    }
    bool tagged(const std::string& name) const {
        return repo.run({"rev-parse", "-q", "--verify", "refs/tags/" + name}).exitCode == 0;
    }
};

// A process holding the turn (as a git that a killed copy of the program
// left running does) is named while a write waits. The first write is
// given up: it fails as cancelled, having written nothing. The second goes
// on once the holder ends.
TEST_F(WriteTurn, AWriteWaitsForTheHolderNamesItCanBeGivenUpAndGoesOnOnceItEnds) {
    const std::string head = repo.revParse("HEAD");
    testing::LeftHolder holder(turn, "exec cat >/dev/null");
    holder.awaitExec("cat");
    TurnReports reports(*client, path);

    // One write waits for the turn, a second is queued behind it: one call
    // gives both up.
    std::optional<core::ProcessError> cancelled[2];
    const auto tagging = [&](int which) {
        try {
            client->createTag(path, "given-up-" + std::to_string(which), head, none);
        } catch (const core::ProcessError& error) {
            cancelled[which] = error;
        }
    };
    std::jthread givenUp(tagging, 0);
    const core::MarkHolder named = reports.awaitHolder(holder.pid());
    EXPECT_EQ(named.command, "cat");
    EXPECT_EQ(named.name, "cat");
    EXPECT_FALSE(named.isThisProgram);
    EXPECT_FALSE(named.isThisProcess);
    std::jthread queued(tagging, 1);
    eventually([&] { return client->writeQueue()->waiting(path) == 1; });
    client->cancelWriteTurnWaits(path);
    givenUp.join();
    queued.join();
    for (const auto& each : cancelled) EXPECT_EQ(each, core::ProcessError::cancelled());
    EXPECT_FALSE(tagged("given-up-0"));
    EXPECT_FALSE(tagged("given-up-1"));
    reports.awaitNoWait();

    std::jthread waiting([&] { client->createTag(path, "v1", head, none); });
    reports.awaitHolder(holder.pid());
    EXPECT_FALSE(tagged("v1"));
    holder.first.open();
    waiting.join();
    EXPECT_TRUE(tagged("v1"));
    reports.awaitNoWait();
}

// The worktrees of a repository share its turn (and its branches and
// stashes): a write in a linked worktree waits while the main one's turn is
// held.
TEST_F(WriteTurn, ALinkedWorktreeSharesTheRepositorysTurn) {
    const std::string linked = repo.root() + "/linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    const std::string head = repo.revParse("HEAD");
    testing::LeftHolder holder(turn, "exec cat >/dev/null");
    TurnReports reports(*client, linked);
    std::jthread waiting([&] { client->createTag(linked, "v1", head, none); });
    reports.awaitHolder(holder.pid());
    EXPECT_FALSE(tagged("v1"));
    holder.first.open();
    waiting.join();
    EXPECT_TRUE(tagged("v1"));
}

// The descriptor of `pid` open on the file `file` (its name under
// /proc/PID/fd); empty when it has none.
std::string descriptorOn(pid_t pid, const struct stat& file) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        struct stat opened {};
        if (::stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino) {
            return entry.path().filename().string();
        }
    }
    return {};
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// Every git of a write holds the turn through its keeper, the git's parent,
// and neither git nor its hook has it; git and its hooks leave git's upkeep
// to later commands; once the write is over the turn is free. While the
// hook runs, the turn's holder is this process, committing, its hook
// running.
TEST_F(WriteTurn, TheGitsOfAWriteHoldTheTurnAndLeaveUpkeepToLater) {
    const std::string seen = repo.home() + "/seen";
    const std::string go = repo.home() + "/go";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\n{ echo $$ $PPID; git config gc.auto; } > '" + seen +
                                                ".new'\nmv '" + seen + ".new' '" + seen + "'\nuntil [ -e '" + go +
                                                "' ]; do sleep 0.02; done\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("a.txt", "changed\n");
    std::jthread committing([&] { client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none); });
    // Whatever ends the test, the hook goes on before the commit is joined.
    const LetGo letGo(go);
    eventually([&] { return std::filesystem::exists(seen); });
    std::ifstream said(seen);
    pid_t hook = 0;
    pid_t git = 0;
    std::string gcAuto;
    said >> hook >> git >> gcAuto;
    EXPECT_EQ(gcAuto, "0");

    struct stat file {};
    ASSERT_EQ(::stat(turn.c_str(), &file), 0);
    EXPECT_EQ(descriptorOn(hook, file), "") << "the hook has the turn";
    EXPECT_EQ(descriptorOn(git, file), "") << "git has the turn";
    const pid_t keeper = parentOf(git);
    const std::string kept = descriptorOn(keeper, file);
    ASSERT_NE(kept, "") << "git's keeper has no turn";
    const std::string fdinfo = tarv::testing::processReadFile("/proc/" + std::to_string(keeper) + "/fdinfo/" + kept);
    EXPECT_NE(fdinfo.find("lock:"), std::string::npos) << "the keeper's descriptor holds no lock";
    // Read-write, as a lock on NFS needs: the access mode is the flags' last
    // octal digit.
    const auto flags = fdinfo.find("flags:\t");
    ASSERT_NE(flags, std::string::npos);
    EXPECT_EQ(fdinfo[fdinfo.find('\n', flags) - 1], '2') << fdinfo;

    const int fd = ::open(turn.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto holders = MarkHolders::lockHolders(fd);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, ::getpid());
    EXPECT_TRUE(holders[0].isThisProcess);
    EXPECT_EQ(holders[0].gitCommand, "commit");
    EXPECT_TRUE(holders[0].runsHook);

    std::ofstream(go).put('\n');
    committing.join();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the turn is free once the write is over";
    ::close(fd);
}

// A hook that leaves a process running in a session of its own (a job with
// `&`, a daemon) leaves it no turn: the next write does not wait for it.
TEST_F(WriteTurn, WhatAHookLeavesRunningHoldsNoTurn) {
    const std::string left = repo.home() + "/left";
    const tarv::testing::ProcessKilledAtScopeEnd killed(left);
    repo.writeFile(".git/hooks/post-commit", "#!/bin/sh\nsetsid sleep 3600 >/dev/null 2>&1 </dev/null &\necho $! > '" +
                                                 left + ".new'\nmv '" + left + ".new' '" + left + "'\n");
    ::chmod((path + "/.git/hooks/post-commit").c_str(), 0755);
    repo.writeFile("a.txt", "changed\n");
    client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none);
    ASSERT_TRUE(std::filesystem::exists(left));
    const pid_t sleeping = std::stoi(tarv::testing::processReadFile(left));
    EXPECT_FALSE(tarv::testing::processIsGone(sleeping));
    client->createTag(path, "next", repo.revParse("HEAD"), none);
    EXPECT_TRUE(tagged("next"));
}

// A shell that opens the turn's file itself, read-only, and locks it; once
// its input has a line it lets go as `then` says.
class ShellHolder {
public:
    ShellHolder(const std::string& turn, const std::string& then) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(gate.read, 0);
            const std::string script = "exec 9<'" + turn + "'; flock -x 9; read _; " + then;
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        gate.closeRead();
    }
    ~ShellHolder() {
        gate.open();
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    void letGo() { EXPECT_EQ(::write(gate.write, "\n", 1), 1); }

    testing::Gate gate;

private:
    pid_t pid_ = -1;
};

bool lockable(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// However the turn is let go, a waiting write goes on: a holder that closes
// its read-only descriptor and lives on, one that ends, another copy of the
// program whose write ends while it runs on. Only what holds the lock is
// named: never a process that merely has the file open.
TEST_F(WriteTurn, AWaitingWriteGoesOnHoweverTheTurnIsLetGo) {
    std::filesystem::remove(turn);
    std::ofstream(turn).put('\n');
    const std::string go = repo.home() + "/go";
    const std::string started = repo.home() + "/started";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\ntouch '" + started + "'\nwhile [ ! -e '" + go +
                                                "' ]; do sleep 0.02; done\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    testing::Gate bystanding;
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        ::dup2(bystanding.read, 0);
        const std::string script = "exec 9<'" + turn + "'; exec cat";
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bystanding.closeRead();

    struct Case {
        const char* name;
        std::string then;  // for a shell holder; empty: another copy
        bool livesOn;
    };
    const Case cases[] = {
        {"closes its read-only descriptor and lives on", "exec 9<&-; exec cat", true},
        {"ends", "exit 0", false},
        {"another copy finishes its write", "", true},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = "v" + std::to_string(++row);
        std::filesystem::remove(go);
        std::filesystem::remove(started);
        std::optional<ShellHolder> shell;
        testing::Gate living;
        pid_t copy = -1;
        if (!c.then.empty()) {
            shell.emplace(turn, c.then);
        } else {
            repo.writeFile("a.txt", tag + "\n");
            copy = ::fork();
            if (copy == 0) {
                living.open();
                try {
                    testing::liveClient(repo)->commitIncluding(path, {tag, "", {}}, {"a.txt"}, none);
                } catch (...) {
                }
                char byte = 0;
                [[maybe_unused]] const auto got = ::read(living.read, &byte, 1);
                ::_exit(0);
            }
            living.closeRead();
            eventually([&] { return std::filesystem::exists(started); });
        }
        const pid_t holder = shell ? shell->pid() : copy;
        eventually([&] { return !lockable(turn); });

        TurnReports reports(*client, path);
        std::jthread waiting([&] { client->createTag(path, tag, "HEAD", none); });
        const core::MarkHolder named = reports.awaitHolder(holder);
        EXPECT_EQ(named.isThisProgram, !shell);
        EXPECT_FALSE(named.isThisProcess);
        if (shell) {
            EXPECT_EQ(named.name, "sh");
        }
        EXPECT_EQ(named.gitCommand, shell ? "" : "commit");
        EXPECT_EQ(named.runsHook, !shell);
        EXPECT_FALSE(tagged(tag));
        if (shell) {
            shell->letGo();
        } else {
            std::ofstream(go).put('\n');
        }
        waiting.join();
        EXPECT_TRUE(tagged(tag));
        EXPECT_FALSE(reports.everNamed(bystander));
        if (c.livesOn) {
            EXPECT_FALSE(tarv::testing::processIsGone(holder)) << "the holder was to live on";
        }
        if (copy > 0) {
            living.open();
            ::waitpid(copy, nullptr, 0);
        }
    }
    bystanding.open();
    ::waitpid(bystander, nullptr, 0);
}

// Three copies of the program commit at once, each its own file: the turn
// passes from one to the next as each lets it go, so all three commits
// land and none of the copies waits on after the last release (a hang
// here is caught by the suite's time-out).
TEST_F(WriteTurn, ThreeCopiesCommittingAtOnceAllFinish) {
    const std::vector<std::string> files = {"b0.txt", "b1.txt", "b2.txt"};
    testing::Gate start;
    std::vector<pid_t> copies;
    for (const auto& file : files) {
        repo.writeFile(file, file + "\n");
        const pid_t copy = ::fork();
        if (copy == 0) {
            start.open();
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(start.read, &byte, 1);
            try {
                testing::liveClient(repo)->commitIncluding(path, {"add " + file, "", {}}, {file}, none);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        copies.push_back(copy);
    }
    start.closeRead();
    start.open();
    for (const pid_t copy : copies) {
        int status = -1;
        ASSERT_EQ(::waitpid(copy, &status, 0), copy);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy's commit failed";
    }
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "4\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

// A write of this program on a linked worktree waits while its write on
// the main worktree holds the repository's turn, and names this process.
TEST_F(WriteTurn, AWaitOnThisProgramsOwnWriteNamesThisProcess) {
    const std::string linked = repo.root() + "/linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    const std::string go = repo.home() + "/go";
    const std::string started = repo.home() + "/started";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\ntouch '" + started + "'\nwhile [ ! -e '" + go +
                                                "' ]; do sleep 0.02; done\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("a.txt", "changed\n");
    std::jthread committing([&] { client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none); });
    eventually([&] { return std::filesystem::exists(started); });
    TurnReports reports(*client, linked);
    std::jthread tagging([&] { client->createTag(linked, "v1", "HEAD", none); });
    const core::MarkHolder named = reports.awaitHolder(::getpid());
    EXPECT_TRUE(named.isThisProcess);
    EXPECT_EQ(named.gitCommand, "commit");
    std::ofstream(go).put('\n');
    committing.join();
    tagging.join();
    EXPECT_TRUE(tagged("v1"));
}

// The turn's file is made with the permissions git gives its files under
// the repository's core.sharedRepository, whatever the umask; the key with
// no value at all is git's "group", as is the last of several values.
TEST_F(WriteTurn, TheTurnFileFollowsTheRepositorysSharing) {
    struct Case {
        const char* setting;  // lines of the [core] section; none: not set
        unsigned mode;
    };
    const Case cases[] = {{nullptr, 0600},
                          {"sharedRepository = group", 0660},
                          {"sharedRepository = all", 0664},
                          {"sharedRepository = 0640", 0640},
                          {"sharedRepository", 0660},
                          {"sharedRepository =", 0600},
                          {"sharedRepository = all\n\tsharedRepository", 0660}};
    const mode_t before = ::umask(077);
    const std::string config = repo.readFile(".git/config");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "not set");
        std::filesystem::remove(turn);
        repo.writeFile(".git/config", c.setting ? config + "[core]\n\t" + c.setting + "\n" : config);
        client->createTag(path, "v1", "HEAD", none);
        repo.git({"tag", "-d", "v1"});
        struct stat file {};
        ASSERT_EQ(::stat(turn.c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, c.mode);
    }
    ::umask(before);
}

// A turn's file that is no regular file (a link, a folder, a FIFO, a
// socket) is refused, and nothing is written; the file the link names
// stays as it was.
TEST_F(WriteTurn, ATurnFileThatIsNoRegularFileIsRefused) {
    const std::string head = repo.revParse("HEAD");
    const std::string elsewhere = repo.home() + "/elsewhere";
    std::ofstream(elsewhere) << "kept\n";
    const std::function<void()> makes[] = {
        [&] { std::filesystem::create_symlink(elsewhere, turn); },
        [&] { std::filesystem::create_directory(turn); },
        [&] { ASSERT_EQ(::mkfifo(turn.c_str(), 0600), 0); },
        [&] {
            const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(turn.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, turn.c_str());
            ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(listening);
        },
    };
    const char* names[] = {"link", "folder", "FIFO", "socket"};
    for (std::size_t i = 0; i < std::size(makes); ++i) {
        SCOPED_TRACE(names[i]);
        std::filesystem::remove_all(turn);
        makes[i]();
        // Said in the program's words, in both languages.
        const std::string why =
            i == 0 ? "' is a symbolic link. Nothing was written." : "' is not a regular file. Nothing was written.";
        try {
            client->createTag(path, "v1", head, none);
            ADD_FAILURE() << "the turn's file was not refused";
        } catch (const core::GitError& error) {
            const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
            ASSERT_NE(refused, nullptr) << error.description();
            EXPECT_EQ(refused->englishMessage, "The write turn of this repository cannot be taken: '" + turn + why);
            EXPECT_EQ(refused->message.rfind("No se puede tomar el turno de escritura del repositorio: '", 0), 0u);
        }
        EXPECT_FALSE(tagged("v1"));
    }
    std::ifstream file(elsewhere);
    std::string kept;
    std::getline(file, kept);
    EXPECT_EQ(kept, "kept");
}

// A git folder wrapped by a script that holds `git stash drop` until the
// file `go` exists (and says its id in `started`) before it runs git.
std::string slowDropGit(const TempGitRepo& repo, const std::string& started, const std::string& go) {
    const std::string wrapper = repo.home() + "/slow-git";
    std::ofstream(wrapper) << "#!/bin/sh\ncase \"$*\" in *'stash drop'*)\n  echo $$ > '" << started << ".new'\n  mv '"
                           << started << ".new' '" << started << "'\n  while [ ! -e '" << go
                           << "' ]; do sleep 0.02; done;;\nesac\nexec '" << testing::installedGitPath() << "' \"$@\"\n";
    ::chmod(wrapper.c_str(), 0755);
    return wrapper;
}

// A copy of the program drops stash X, and is killed while its
// `git stash drop stash@{0}` still runs. This program's stash waits for
// that git, names it, and is made only once X is gone: the orphaned drop
// removes X, never the new stash.
TEST_F(WriteTurn, AStashWaitsForTheDropAKilledCopyLeftRunning) {
    repo.writeFile("a.txt", "x\n");
    repo.git({"stash", "push", "-q", "-m", "X"});
    const std::string x = repo.revParse("stash@{0}");
    const std::string started = repo.home() + "/drop-started";
    const std::string go = repo.home() + "/drop-go";
    const std::string wrapper = slowDropGit(repo, started, go);

    const pid_t copy = ::fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        try {
            testing::clientWithGit(repo, wrapper)->dropStash(repo.path(), x, none);
        } catch (...) {
        }
        ::_exit(0);
    }
    eventually([&] { return std::filesystem::exists(started); });
    ::kill(copy, SIGKILL);
    ::waitpid(copy, nullptr, 0);
    pid_t drop = 0;
    std::ifstream(started) >> drop;

    repo.writeFile("a.txt", "mine\n");
    TurnReports reports(*client, path);
    std::jthread stashing([&] { client->stash(path, "mine", none); });
    reports.awaitHolder(drop);
    std::ofstream(go).put('\n');
    stashing.join();

    EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: tarv: mine\n");
    EXPECT_EQ(repo.git({"show", "stash@{0}:a.txt"}), "mine\n");
    EXPECT_EQ(repo.readFile("a.txt"), "a\n");
}

// The English words of a refusal.
std::string englishOf(const core::GitError& error) {
    const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
    return refused ? refused->englishMessage : error.description();
}

// A keeper killed while its git runs a hook of the commit: that git is
// stopped with it (it never writes without the turn), and the commit is
// over only once that git has ended. Killed in the pre-commit hook, the
// commit says in the program's words that nothing was committed and leaves
// the user's index and files as they were; killed in the post-commit hook,
// the commit was made and is finished as one. The hook is ended with its
// git, and the turn is let go only once it has ended.
TEST_F(WriteTurn, AKilledKeeperEndsItsGitAndTheCommitSaysWhatGitDid) {
    struct Case {
        const char* hook;
        bool made;
    };
    for (const Case c : {Case{"pre-commit", false}, Case{"post-commit", true}}) {
        SCOPED_TRACE(c.hook);
        const std::string seen = repo.home() + "/seen-" + c.hook;
        const std::string go = repo.home() + "/go-" + c.hook;
        const std::string hookPath = path + "/.git/hooks/" + c.hook;
        repo.writeFile(std::string(".git/hooks/") + c.hook, "#!/bin/sh\necho $$ $PPID > '" + seen + ".new'\nmv '" +
                                                             seen + ".new' '" + seen + "'\nuntil [ -e '" + go +
                                                             "' ]; do sleep 0.02; done\n");
        ::chmod(hookPath.c_str(), 0755);
        repo.writeFile("a.txt", std::string("changed in ") + c.hook + "\n");
        const std::string head = repo.revParse("HEAD");
        std::optional<core::GitError> failed;
        std::jthread committing([&] {
            try {
                client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none);
            } catch (const core::GitError& error) {
                failed = error;
            }
        });
        const LetGo letGo(go);
        eventually([&] { return std::filesystem::exists(seen); });
        pid_t hook = 0;
        pid_t git = 0;
        std::ifstream(seen) >> hook >> git;
        ::kill(parentOf(git), SIGKILL);
        committing.join();

        EXPECT_TRUE(tarv::testing::processIsGone(git)) << "the commit was over while its git ran";
        const std::string status = c.made ? "" : " M a.txt\n";
        if (c.made) {
            EXPECT_FALSE(failed) << englishOf(*failed);
            EXPECT_EQ(repo.git({"rev-parse", "HEAD~1"}), head + "\n");
            EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), std::string("changed in ") + c.hook + "\n");
        } else {
            ASSERT_TRUE(failed);
            EXPECT_NE(englishOf(*failed).find(
                          "git was ended by a signal before the commit was made; nothing was committed"),
                      std::string::npos)
                << englishOf(*failed);
            EXPECT_EQ(repo.revParse("HEAD"), head);
        }
        EXPECT_EQ(repo.git({"status", "--porcelain"}), status);
        EXPECT_TRUE(tarv::testing::processWaitUntil([&] { return lockable(turn); }, 60s))
            << "the turn was never let go after the keeper was killed";
        EXPECT_TRUE(tarv::testing::processIsGone(hook)) << "the turn was let go while the hook ran";
        const std::string after = repo.revParse("HEAD");
        std::ofstream(go).put('\n');
        eventually([&] { return tarv::testing::processIsGone(hook); });
        EXPECT_EQ(repo.revParse("HEAD"), after);
        EXPECT_EQ(repo.git({"status", "--porcelain"}), status);
        std::filesystem::remove(hookPath);
    }
}

// A hook's helper that starts a child which ends at once, then leaves git's
// group and never reaps it, leaves a zombie in git's group for as long as
// it runs. Whether the commit's keeper is asked to end (a stop) or killed,
// the turn is let go once git has ended: a zombie holds nothing.
TEST_F(WriteTurn, AZombieAHookLeftInGitsGroupHoldsNoTurn) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "the keeper asked to end" : "the keeper killed");
        const std::string seen = repo.home() + "/seen";
        const std::string helper = repo.home() + "/helper";
        const std::string go = repo.home() + "/go";
        std::filesystem::remove(seen);
        std::filesystem::remove(helper);
        std::filesystem::remove(go);
        const tarv::testing::ProcessKilledAtScopeEnd left(helper);
        // setsid leaves the group in place (the subshell leads no group),
        // and the sleep it becomes never reaps the child started before,
        // which ends once told (a shell would reap what ended before).
        const std::string end = repo.home() + "/end";
        std::filesystem::remove(end);
        repo.writeFile(".git/hooks/pre-commit",
                       "#!/bin/sh\n((until [ -e '" + end + "' ]; do sleep 0.01; done) & exec setsid sh -c 'echo $$ > \"" + helper + ".new\"; mv \"" + helper +
                           ".new\" \"" + helper + "\"; exec sleep 3600') &\nuntil [ -e '" + helper +
                           "' ]; do sleep 0.02; done\necho $PPID > '" + seen + ".new'\nmv '" + seen + ".new' '" + seen +
                           "'\nuntil [ -e '" + go + "' ]; do sleep 0.02; done\n");
        ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
        repo.writeFile("a.txt", signal == SIGTERM ? "stopped\n" : "killed\n");
        std::jthread committing([&] {
            try {
                client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none);
            } catch (const core::GitError&) {
            }
        });
        const LetGo letGo(go);
        eventually([&] { return std::filesystem::exists(seen); });
        pid_t git = 0;
        std::ifstream(seen) >> git;
        pid_t helperPid = 0;
        std::ifstream(helper) >> helperPid;
        eventually([&] {
            return tarv::testing::processReadFile("/proc/" + std::to_string(helperPid) + "/cmdline")
                .starts_with("sleep");
        });
        std::ofstream(end).put('\n');
        eventually([&] {
            for (const int child : ProcessLook::children(helperPid)) {
                if (::getpgid(child) == git && tarv::testing::processIsGone(child)) return true;
            }
            return false;
        });
        ::kill(parentOf(git), signal);
        EXPECT_TRUE(tarv::testing::processWaitUntil([&] { return lockable(turn); }, 60s))
            << "the turn was held for the zombie";
        committing.join();
        EXPECT_FALSE(tarv::testing::processIsGone(helperPid)) << "the helper, out of git's group, is left alone";
        repo.git({"checkout", "--", "a.txt"});
    }
    std::filesystem::remove(path + "/.git/hooks/pre-commit");
}

// A keeper killed while its git's pre-commit hook runs a git that would
// stage a file: the hook (which ignores SIGTERM) is ended before the turn is
// let go, and nothing is staged after the screen said nothing was
// committed.
TEST_F(WriteTurn, AHookOfAGitWhoseKeeperWasKilledWritesNothingOnceTheTurnIsFree) {
    const std::string seen = repo.home() + "/seen";
    const std::string go = repo.home() + "/go";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\ntrap '' TERM\necho $$ $PPID > '" + seen + ".new'\nmv '" + seen +
                                                ".new' '" + seen + "'\nuntil [ -e '" + go +
                                                "' ]; do sleep 0.02; done\ngit add b.txt\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("a.txt", "changed\n");
    repo.writeFile("b.txt", "not to be staged\n");
    std::optional<core::GitError> failed;
    std::jthread committing([&] {
        try {
            client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none);
        } catch (const core::GitError& error) {
            failed = error;
        }
    });
    const LetGo letGo(go);
    ASSERT_TRUE(tarv::testing::processWaitUntil([&] { return std::filesystem::exists(seen); }, 60s))
        << "the hook never ran";
    pid_t hook = 0;
    pid_t git = 0;
    std::ifstream(seen) >> hook >> git;
    ::kill(parentOf(git), SIGKILL);
    ASSERT_TRUE(tarv::testing::processWaitUntil([&] { return lockable(turn); }, 60s))
        << "the turn was never let go after the keeper was killed";
    EXPECT_TRUE(tarv::testing::processIsGone(hook)) << "the turn was let go while the hook still ran";
    std::ofstream(go).put('\n');
    committing.join();
    ASSERT_TRUE(failed);
    // SIGTERM, or SIGKILL when git waited past the grace for its hook.
    EXPECT_NE(englishOf(*failed).find("nothing was committed (signal SIG"), std::string::npos)
        << englishOf(*failed);
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.txt\n?? b.txt\n");
}

// A stash push whose git is ended by a signal says what the repository
// shows: that the stash was stored when it was, else that git was ended.
TEST_F(WriteTurn, AStashPushEndedByASignalSaysWhetherTheStashWasStored) {
    struct Case {
        const char* name;
        const char* push;  // what the wrapper does for `stash push`
        bool stored;
    };
    const Case cases[] = {{"ended after storing", "\"$GIT\" \"$@\"; kill -TERM $$", true},
                          {"ended before storing", "kill -TERM $$", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"stash", "clear"});
        const std::string wrapper = repo.home() + "/ended-git";
        std::ofstream(wrapper) << "#!/bin/sh\nGIT='" << testing::installedGitPath()
                               << "'\ncase \"$*\" in *'stash push'*) " << c.push << ";; esac\nexec \"$GIT\" \"$@\"\n";
        ::chmod(wrapper.c_str(), 0755);
        repo.writeFile("a.txt", "mine\n");
        std::string english;
        std::string spanish;
        bool warned = false;
        try {
            testing::clientWithGit(repo, wrapper)->stash(path, "mine", none);
        } catch (const core::WriteWarnings& warnings) {
            warned = true;
            english = warnings.englishSaid;
            spanish = warnings.said;
        } catch (const core::GitError& error) {
            english = error.description();
        }
        EXPECT_EQ(warned, c.stored) << english;
        if (c.stored) {
            EXPECT_EQ(english,
                      "The stash was saved, but git was stopped before it finished (signal SIGTERM). Your changes "
                      "are in the stash list; some may still be in the working tree.");
            EXPECT_EQ(spanish,
                      "El stash se guardó, pero git se detuvo antes de acabar (señal SIGTERM). Tus cambios están en "
                      "la lista de stashes; algunos pueden seguir en el árbol de trabajo.");
            EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: tarv: mine\n");
        } else {
            EXPECT_EQ(repo.git({"stash", "list"}), "");
        }
        repo.git({"checkout", "--", "a.txt"});
    }
}

// A holder that is stopped (SIGSTOP) is named as stopped: it lets go of
// nothing until it is continued, and the wait can be given up.
TEST_F(WriteTurn, AStoppedHolderIsNamedAsStopped) {
    testing::LeftHolder holder(turn, "exec cat >/dev/null");
    holder.awaitExec("cat");
    ::kill(holder.pid(), SIGSTOP);
    struct Continued {
        pid_t pid;
        ~Continued() { ::kill(pid, SIGCONT); }
    } const continued{holder.pid()};
    eventually([&] { return ProcessLook::isStopped(holder.pid()); });
    TurnReports reports(*client, path);
    std::optional<core::ProcessError> cancelled;
    std::jthread waiting([&] {
        try {
            client->createTag(path, "v1", "HEAD", none);
        } catch (const core::ProcessError& error) {
            cancelled = error;
        }
    });
    EXPECT_TRUE(reports.awaitHolder(holder.pid()).stopped);
    client->cancelWriteTurnWaits(path);
    waiting.join();
    EXPECT_EQ(cancelled, core::ProcessError::cancelled());
    EXPECT_FALSE(tagged("v1"));
}

// The keeper's guard: its child that runs the keeper's program too.
pid_t guardOf(pid_t keeper) {
    const auto keeperLine = ProcessLook::arguments(keeper);
    for (const int child : ProcessLook::children(keeper)) {
        if (ProcessLook::arguments(child) == keeperLine) return child;
    }
    return 0;
}

// A write of this program whose keeper alone is stopped, or its guard, or
// whose git is, holds the turn until it is continued: it is named as
// stopped.
TEST_F(WriteTurn, AWriteWhoseKeeperOrGitIsStoppedIsNamedAsStopped) {
    const std::string linked = repo.root() + "/linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    const std::string seen = repo.home() + "/seen";
    const std::string go = repo.home() + "/go";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\necho $PPID > '" + seen + ".new'\nmv '" + seen + ".new' '" +
                                                seen + "'\nuntil [ -e '" + go + "' ]; do sleep 0.02; done\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    enum class Stopped { keeper, guard, git };
    for (const Stopped which : {Stopped::keeper, Stopped::guard, Stopped::git}) {
        const bool keeperAlone = which == Stopped::keeper;
        SCOPED_TRACE(keeperAlone ? "the keeper alone" : which == Stopped::guard ? "its guard" : "its git");
        std::filesystem::remove(seen);
        std::filesystem::remove(go);
        repo.writeFile("a.txt", keeperAlone ? "kept\n" : which == Stopped::guard ? "guarded\n" : "git\n");
        std::jthread committing([&] { client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none); });
        const LetGo letGo(go);
        eventually([&] { return std::filesystem::exists(seen); });
        pid_t git = 0;
        std::ifstream(seen) >> git;
        const pid_t stopped = keeperAlone ? parentOf(git) : which == Stopped::guard ? guardOf(parentOf(git)) : git;
        ASSERT_GT(stopped, 0);
        ::kill(stopped, SIGSTOP);
        struct Continued {
            pid_t pid;
            ~Continued() { ::kill(pid, SIGCONT); }
        } const continued{stopped};
        eventually([&] { return ProcessLook::isStopped(stopped); });
        TurnReports reports(*client, linked);
        const std::string tag = keeperAlone ? "v1" : which == Stopped::guard ? "v3" : "v2";
        std::jthread tagging([&] { client->createTag(linked, tag, "HEAD", none); });
        const core::MarkHolder named = reports.awaitHolder(::getpid());
        EXPECT_TRUE(named.stopped);
        EXPECT_EQ(named.gitCommand, "commit");
        ::kill(stopped, SIGCONT);
        std::ofstream(go).put('\n');
        committing.join();
        tagging.join();
        EXPECT_TRUE(tagged(tag));
    }
}

// A shell's `git commit -a` whose pre-commit hook runs has closed
// index.lock meanwhile: a commit here names that git as one that may be
// running a hook, and never says a program that ended left the lock.
TEST_F(WriteTurn, AnIndexLockOfAShellsCommitInItsHookNamesThatGit) {
    const std::string started = repo.home() + "/started";
    const std::string go = repo.home() + "/go";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\ntouch '" + started + "'\nuntil [ -e '" + go +
                                                "' ]; do sleep 0.02; done\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("a.txt", "shell\n");
    repo.writeFile("b.txt", "mine\n");
    // A shell's git: its parent is the shell, not this process.
    std::jthread shell([&] {
        tarv::testing::runProgram("/bin/sh", {"-c", "git commit -qam shell; true"}, path, repo.environment());
    });
    const LetGo letGo(go);
    eventually([&] { return std::filesystem::exists(started); });
    const std::string lock = path + "/.git/index.lock";
    ASSERT_TRUE(std::filesystem::exists(lock));
    ASSERT_TRUE(MarkHolders::of(lock).empty()) << "git has index.lock open during its hook";

    std::optional<core::GitError> refused;
    try {
        client->commitIncluding(path, {"Mine", "", {}}, {"b.txt"}, none);
    } catch (const core::GitError& error) {
        refused = error;
    }
    ASSERT_TRUE(refused);
    const std::string said = englishOf(*refused);
    EXPECT_NE(said.find("a git is working in this repository (process "), std::string::npos) << said;
    EXPECT_NE(said.find("git commit -qam shell"), std::string::npos) << said;
    EXPECT_NE(said.find("Remove " + lock + " only if no git is working in this repository."), std::string::npos)
        << said;
    EXPECT_EQ(said.find("a program that ended"), std::string::npos) << said;
    std::ofstream(go).put('\n');
    shell.join();
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "shell\n");
}

// Copy A commits (its hook waits) and the turn file is removed by hand: a
// copy that starts a write afterwards takes a new file, but waits on the
// git folder, naming A, instead of writing beside A's git; once A has
// ended it goes on.
TEST_F(WriteTurn, ARemovedTurnFileLetsNoSecondWriterIn) {
    const std::string started = repo.home() + "/started";
    const std::string go = repo.home() + "/go";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\ntouch '" + started + "'\nuntil [ -e '" + go +
                                                "' ]; do sleep 0.02; done\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("a.txt", "mine\n");
    const std::string head = repo.revParse("HEAD");
    const LetGo letGo(go);
    const pid_t copyA = ::fork();
    ASSERT_GE(copyA, 0);
    if (copyA == 0) {
        try {
            testing::liveClient(repo)->commitIncluding(path, {"A", "", {}}, {"a.txt"}, none);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    eventually([&] { return std::filesystem::exists(started); });
    ASSERT_TRUE(std::filesystem::remove(turn));

    TurnReports reports(*client, path);
    std::optional<core::GitError> failed;
    std::jthread copyB([&] {
        try {
            client->createTag(path, "v1", head, none);
        } catch (const core::GitError& error) {
            failed = error;
        }
    });
    reports.awaitHolder(copyA);
    EXPECT_FALSE(tagged("v1")) << "a write began beside another write's git";
    std::ofstream(go).put('\n');
    int status = -1;
    ::waitpid(copyA, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    copyB.join();
    EXPECT_FALSE(failed) << englishOf(*failed);
    EXPECT_TRUE(tagged("v1"));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "A\n");
}

// A git of a write refuses on an index.lock another process holds: the
// write names that process in the program's words, never passing on git's
// advice to remove the file.
TEST_F(WriteTurn, AnIndexLockAGitRefusesOnIsNamedWithItsHolder) {
    repo.git({"branch", "other"});
    testing::LeftHolder holder(path + "/.git/index.lock", "exec cat >/dev/null");
    holder.awaitExec("cat");
    const pid_t holding = holder.pid();

    std::optional<core::GitError> refused;
    try {
        client->switchBranch(path, "other", none);
    } catch (const core::GitError& error) {
        refused = error;
    }
    holder.first.open();
    holder.reap();
    ASSERT_TRUE(refused);
    const std::string said = englishOf(*refused);
    EXPECT_NE(said.find("index.lock is held by process " + std::to_string(holding) + " (cat)"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("manually"), std::string::npos) << said;
}

}  // namespace
}  // namespace tarv::engine

// The repository's write turn across processes, on real git and real
// processes: a write waits while another process holds the turn, says who,
// can be given up, and goes on once the holder ends; the gits of a write
// hold the turn, so one that a killed copy of the program left running
// keeps it to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/TurnReports.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::eventually;
using tarv::testing::TempGitRepo;
const std::stop_token none;

using testing::TurnReports;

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
    TurnReports reports(*client, path);

    std::optional<core::ProcessError> cancelled;
    std::thread givenUp([&] {
        try {
            client->createTag(path, "given-up", head, none);
        } catch (const core::ProcessError& error) {
            cancelled = error;
        }
    });
    const core::MarkHolder named = reports.awaitHolder(holder.pid());
    EXPECT_EQ(named.command, "cat");
    EXPECT_FALSE(named.isThisProgram);
    client->cancelWriteTurnWaits(path);
    givenUp.join();
    EXPECT_EQ(cancelled, core::ProcessError::cancelled());
    EXPECT_FALSE(tagged("given-up"));
    reports.awaitNoWait();

    std::thread waiting([&] { client->createTag(path, "v1", head, none); });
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
    std::thread waiting([&] { client->createTag(linked, "v1", head, none); });
    reports.awaitHolder(holder.pid());
    EXPECT_FALSE(tagged("v1"));
    holder.first.open();
    waiting.join();
    EXPECT_TRUE(tagged("v1"));
}

// Every git of a write holds the turn (its hooks see it held), and leaves
// git's upkeep to later commands; once the write is over the turn is free.
TEST_F(WriteTurn, TheGitsOfAWriteHoldTheTurnAndLeaveUpkeepToLater) {
    const std::string seen = repo.home() + "/seen";
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\n{ flock -n '" + turn +
                                                "' true && echo free || echo held; git config gc.auto; } > '" + seen +
                                                "'\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    repo.writeFile("a.txt", "changed\n");
    client->commitIncluding(path, {"Change", "", {}}, {"a.txt"}, none);
    std::ifstream file(seen);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "held\n0\n");
    const int fd = ::open(turn.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the turn is free once the write is over";
    ::close(fd);
}

// A turn's file that is a link or a folder is refused, and nothing is
// written; the file the link names stays as it was.
TEST_F(WriteTurn, ATurnFileThatIsNoRegularFileIsRefused) {
    const std::string head = repo.revParse("HEAD");
    const std::string elsewhere = repo.home() + "/elsewhere";
    std::ofstream(elsewhere) << "kept\n";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "folder");
        std::filesystem::remove_all(turn);
        if (link) {
            std::filesystem::create_symlink(elsewhere, turn);
        } else {
            std::filesystem::create_directory(turn);
        }
        EXPECT_THROW(client->createTag(path, "v1", head, none), core::GitError);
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
            auto runner = std::make_shared<system::PosixProcessRunner>();
            GitLocator locator{runner, std::make_shared<system::LocalFileSystem>(), wrapper, std::nullopt};
            auto provider = std::make_shared<GitExecutorProvider>(
                locator, runner, GitEnvironment::Isolation{repo.home(), repo.globalConfig()}, std::nullopt,
                repo.environment());
            GitRepositoryClientLive(provider, std::make_shared<system::LocalFileStore>(),
                                    std::make_shared<system::SystemClock>())
                .dropStash(repo.path(), x, none);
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
    std::thread stashing([&] { client->stash(path, "mine", none); });
    reports.awaitHolder(drop);
    std::ofstream(go).put('\n');
    stashing.join();

    EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: tarv: mine\n");
    EXPECT_EQ(repo.git({"show", "stash@{0}:a.txt"}), "mine\n");
    EXPECT_EQ(repo.readFile("a.txt"), "a\n");
}

}  // namespace
}  // namespace tarv::engine

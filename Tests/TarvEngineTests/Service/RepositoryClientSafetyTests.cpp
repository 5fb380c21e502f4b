// The live client never writes where the user did not open, and leaves
// nothing of its own behind in the repository, on real git.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "Support/RepoClientSync.hpp"
#include "Support/EnvironmentScope.hpp"
#include "Support/RepoClientGatedRunner.hpp"
#include "TarvEngineTests/Service/TurnReports.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/ProcessLook.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::EnvironmentScope;
using tarv::testing::processEnds;
using tarv::testing::TempGitRepo;
const std::stop_token none;

struct RepositoryClientSafety : ::testing::Test {
    TempGitRepo repo;
    std::shared_ptr<GitRepositoryClientLive> client = testing::liveClient(repo);
    const std::string& path = repo.path();
};

// A repository opened inside another whose ".git" is moved away: its reads
// and writes fail, and none of them reaches the repository above (whose
// staged state stays as it was).
TEST_F(RepositoryClientSafety, AVanishedRepositoryIsAnErrorNotTheOneAbove) {
    repo.writeFile("outer.txt", "outer\n");
    repo.commitAll("outer");
    repo.writeFile("outer.txt", "staged in the outer repository\n");
    repo.git({"add", "outer.txt"});
    const std::string inner = path + "/inner";
    repo.git({"init", "-q", inner});
    repo.writeFile("inner/x.txt", "x\n");
    ASSERT_EQ(client->repositoryRoot(inner, none), inner);
    ASSERT_EQ(client->status(inner, none).files.size(), 1u);

    std::filesystem::rename(inner + "/.git", path + "/moved-away.git");
    const std::string staged = repo.git({"diff", "--cached", "--name-only"});
    EXPECT_THROW(client->status(inner, none), core::GitError);
    EXPECT_THROW(client->commitIncluding(inner, {"Inner", "", {}}, {"x.txt"}, none), core::GitError);
    EXPECT_THROW(client->discard(inner, {{"x.txt", std::nullopt, core::ChangeKind::untracked}}, none),
                 core::GitError);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), staged);
    EXPECT_EQ(repo.readFile("inner/x.txt"), "x\n");
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "outer\n");
}

// Started with git's locating variables naming another repository (from a
// hook, an alias, a shell set up for that one), the program still reads and
// commits the folder it opened; the other repository is not touched.
TEST_F(RepositoryClientSafety, GitsLocatingVariablesDoNotRedirectReadsOrCommits) {
    TempGitRepo other;
    other.writeFile("o.txt", "other\n");
    other.commitAll("other");
    other.writeFile("o.txt", "edited in the other\n");
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    repo.writeFile("a.txt", "changed\n");
    const std::string otherGit = other.path() + "/.git";
    {
        const EnvironmentScope scopes[] = {
            {"GIT_DIR", otherGit},
            {"GIT_WORK_TREE", other.path()},
            {"GIT_INDEX_FILE", otherGit + "/index"},
            {"GIT_OBJECT_DIRECTORY", otherGit + "/objects"},
            {"GIT_COMMON_DIR", otherGit},
        };
        ASSERT_EQ(client->repositoryRoot(path, none), path);
        const auto files = client->status(path, none).files;
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].path, "a.txt");
        client->commitIncluding(path, {"Mine", "", {}}, {"a.txt"}, none);
    }

    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Mine\nbase\n");
    EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), "changed\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_EQ(other.git({"log", "--format=%s"}), "other\n");
    EXPECT_EQ(other.git({"status", "--porcelain"}), " M o.txt\n");
}

// Started from a hook or an alias, the program inherits what git sets for
// them besides the repository's place: configuration from git's command
// line, another shallow or graft file, replacement refs elsewhere, no
// implicit working tree. None of it reaches the reads of the folder opened.
TEST_F(RepositoryClientSafety, WhatGitSetsForAHookDoesNotChangeTheReads) {
    repo.writeFile("a.txt", "one\n");
    repo.commitAll("one");
    repo.writeFile("a.txt", "two\n");
    const std::string two = repo.commitAll("two");
    repo.writeFile("a.txt", "three\n");
    const std::string three = repo.commitAll("three");
    repo.git({"update-ref", "refs/elsewhere/" + three,
              repo.git({"commit-tree", "-m", "replaced", three + "^{tree}"}).substr(0, three.size())});
    repo.writeFile("a.txt", "changed\n");
    repo.writeFile("new.txt", "new\n");
    const std::string shallow = repo.root() + "/shallow";
    const std::string grafts = repo.root() + "/grafts";
    const std::string excludes = repo.root() + "/excludes";
    std::ofstream(shallow) << two << "\n";
    std::ofstream(grafts) << three << "\n";
    std::ofstream(excludes) << "new.txt\n";

    const auto read = [&] {
        const auto status = client->status(path, none);
        std::vector<std::string> files;
        for (const auto& file : status.files) files.push_back(file.path);
        std::vector<std::string> summaries;
        for (const auto& commit : client->history(path, 0, 10, none)) summaries.push_back(commit.summary);
        return std::make_pair(files, summaries);
    };
    const auto expected = std::make_pair(std::vector<std::string>{"a.txt", "new.txt"},
                                         std::vector<std::string>{"three", "two", "one"});
    ASSERT_EQ(read(), expected);
    const EnvironmentScope scopes[] = {
        {"GIT_CONFIG_PARAMETERS", "'status.showuntrackedfiles'='no'"},
        {"GIT_CONFIG_COUNT", "1"},
        {"GIT_CONFIG_KEY_0", "core.excludesFile"},
        {"GIT_CONFIG_VALUE_0", excludes},
        {"GIT_SHALLOW_FILE", shallow},
        {"GIT_GRAFT_FILE", grafts},
        {"GIT_REPLACE_REF_BASE", "refs/elsewhere/"},
        {"GIT_IMPLICIT_WORK_TREE", "0"},
        {"GIT_CONFIG", excludes},
        {"GIT_NO_REPLACE_OBJECTS", "1"},
    };
    // A client started afresh, as the program would be from the hook.
    client = testing::liveClient(repo);
    EXPECT_EQ(read(), expected);
}

// Temporary indexes (and their locks) that a snapshot stopped or killed by
// an earlier run left in the git folder go when the repository is opened
// (a write of its own, queued like every other):
// those whose owner mark nobody holds, and those without a mark once old.
// Another copy's snapshot in progress (its mark held, or new and unmarked)
// and the git folder's other files stay.
TEST_F(RepositoryClientSafety, OpeningRemovesWhatAStoppedSnapshotLeft) {
    const std::string git = path + "/.git/";
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {"tarv-snapshot-index-17-3", "tarv-snapshot-index-17-3.lock",
                             "tarv-snapshot-index-17-3-staged.lock"}) {
        repo.writeFile(std::string(".git/") + name, "");
        std::filesystem::last_write_time(git + name, old);
    }
    for (const char* name : {"tarv-snapshot-index-18-1-7-0", "tarv-snapshot-index-19-1-8-0",
                             "tarv-snapshot-index-19-1-8-0-staged", "tarv-snapshot-index-20-1-9-0",
                             "tarv-snapshot-index-20-1-9-0-staged.lock", "tarv-other"}) {
        repo.writeFile(std::string(".git/") + name, "");
    }
    const OwnerMark running(git + "tarv-snapshot-index-19-1-8-0-owner", "test");
    repo.writeFile(".git/tarv-snapshot-index-20-1-9-0-owner", "locked\n");

    EXPECT_EQ(client->settleLeftovers(path, none), core::SettledLeftovers{});
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(git)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tarv")) left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    // The write turn's file stays: only its lock is taken and given.
    EXPECT_EQ(left, (std::vector<std::string>{"tarv-other", "tarv-snapshot-index-18-1-7-0",
                                              "tarv-snapshot-index-19-1-8-0", "tarv-snapshot-index-19-1-8-0-owner",
                                              "tarv-snapshot-index-19-1-8-0-staged", "tarv-write-turn"}));
}

// Waits until `done` holds; a state that never comes fails the test.
bool eventually(const std::function<bool()>& done) {
    return tarv::testing::eventually(done, std::chrono::milliseconds(20));
}

// The program is killed while git's commit still runs (a slow pre-commit
// hook): git, in a session of its own, finishes by itself, and its keeper
// then finishes the commit. Once they have ended the user's index matches
// what git did, before any opening: the commit's content where the hook
// let it through, what it was where the hook refused; what was staged
// outside the selection stays staged either way, and no index.lock is left.
// The opening finds nothing to complete and leaves nothing of the
// program's in the git folder. An opening while the hook still runs waits
// for that git, which holds the repository's turn, and leaves the commit
// alone meanwhile: git reads its index again after the hook.
TEST_F(RepositoryClientSafety, ACommitThatOutlivesTheProgramLeavesTheIndexMatchingIt) {
    struct Case {
        const char* name;
        int hookExit;
        bool openedWhileTheHookRuns;
        // What the hook does first (a formatter rewrites and stages a.txt).
        std::string hookWork;
        std::string log;
        std::string committedA;
        std::string status;
    };
    const std::vector<Case> cases{
        {"the hook lets the commit through", 0, false, "", "Slow\nbase\n", "edited\n", "M  b.txt\n"},
        {"the hook refuses the commit", 1, false, "", "base\n", "a\n", " M a.txt\nM  b.txt\n"},
        {"opened again while the hook runs", 0, true, "", "Slow\nbase\n", "edited\n", "M  b.txt\n"},
        {"the hook formats what is committed", 0, false, "echo formatted > a.txt\ngit add a.txt\n",
         "Slow\nbase\n", "formatted\n", "M  b.txt\n"},
    };
    repo.writeFile("a.txt", "a\n");
    repo.writeFile("b.txt", "b\n");
    const std::string base = repo.commitAll("base");
    const std::string started = repo.home() + "/hook-started";
    const std::string go = repo.home() + "/hook-go";
    const auto gitFolderFiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path + "/.git")) {
            const std::string name = entry.path().filename().string();
            // The write turn's file stays: only its lock is taken and given.
            if ((name.starts_with("tarv") && name != "tarv-write-turn") || name.ends_with(".lock")) {
                found.push_back(name);
            }
        }
        return found;
    };
    for (const auto& c : cases) {
        repo.git({"reset", "-q", "--hard", base});
        std::filesystem::remove(started);
        std::filesystem::remove(go);
        repo.writeFile("b.txt", "staged\n");
        repo.git({"add", "b.txt"});
        repo.writeFile("a.txt", "edited\n");
        // The hook tells git's process id (its parent) once it runs.
        repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\n" + c.hookWork + "echo $PPID > '" + started +
                                                    ".new'\nmv '" + started +
                                                    ".new' '" + started + "'\nwhile [ ! -e '" + go +
                                                    "' ]; do sleep 0.02; done\nexit " + std::to_string(c.hookExit) +
                                                    "\n");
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
        ASSERT_TRUE(hookRan) << c.name;
        pid_t git = 0;
        std::ifstream(started) >> git;
        ASSERT_GT(git, 0) << c.name;
        // Git's keeper finishes the commit once git has ended.
        const pid_t keeper = ProcessLook::parent(git);
        ASSERT_GT(keeper, 1) << c.name;
        core::SettledLeftovers settled;
        if (c.openedWhileTheHookRuns) {
            // The killed program's git holds the repository's turn: the
            // opening waits for it, naming it, and touches nothing meanwhile.
            const auto before = gitFolderFiles();
            std::jthread opening([&] { settled = client->settleLeftovers(path, none); });
            testing::TurnReports reports(*client, path);
            const core::MarkHolder named = reports.awaitHolder(git);
            EXPECT_NE(named.command.find("commit"), std::string::npos) << c.name << ": " << named.command;
            EXPECT_EQ(gitFolderFiles(), before) << c.name;
            std::ofstream(go).put('\n');
            opening.join();
            ASSERT_TRUE(processEnds(keeper)) << c.name;
        } else {
            std::ofstream(go).put('\n');
            ASSERT_TRUE(processEnds(keeper)) << c.name;
            EXPECT_FALSE(std::filesystem::exists(path + "/.git/index.lock")) << c.name;
            EXPECT_EQ(repo.git({"status", "--porcelain"}), c.status) << c.name;
            settled = client->settleLeftovers(path, none);
        }

        // Nothing is left to finish: the keeper did, and the opening only
        // clears the program's files.
        EXPECT_EQ(settled, (core::SettledLeftovers{false, {}})) << c.name;
        EXPECT_EQ(repo.git({"log", "--format=%s"}), c.log) << c.name;
        EXPECT_EQ(repo.git({"ls-tree", "--name-only", "HEAD"}), "a.txt\nb.txt\n") << c.name;
        EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), c.committedA) << c.name;
        EXPECT_EQ(repo.git({"status", "--porcelain"}), c.status) << c.name;
        EXPECT_EQ(gitFolderFiles(), std::vector<std::string>{}) << c.name;
    }
}

// The program is killed while the git of a discard still writes (a slow
// smudge filter of the file it puts back): that git runs on to its end,
// holding the repository's turn and the record of the discard, so a start
// meanwhile waits for it, naming it; once git has ended, that start finds
// the discard and its undo brings the change back.
TEST_F(RepositoryClientSafety, ADiscardWhoseGitOutlivesTheProgramIsFoundOnlyOnceThatGitEnds) {
    const std::string started = repo.home() + "/filter-started";
    const std::string go = repo.home() + "/filter-go";
    const std::string filter = repo.home() + "/slow-smudge";
    {
        std::ofstream script(filter);
        script << "#!/bin/sh\necho $PPID > '" << started << ".new'\nmv '" << started << ".new' '" << started
               << "'\nwhile [ ! -e '" << go << "' ]; do sleep 0.02; done\nexec cat\n";
    }
    ::chmod(filter.c_str(), 0755);
    repo.setConfig("filter.slow.smudge", filter);
    repo.writeFile(".gitattributes", "a.txt filter=slow\n");
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    repo.writeFile("a.txt", "edited\n");
    const auto files = client->status(path, none).files;
    ASSERT_EQ(files.size(), 1u);

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        try {
            testing::liveClient(repo)->discard(path, files, none);
        } catch (...) {
        }
        ::_exit(0);
    }
    const bool filterRan = eventually([&] { return std::filesystem::exists(started); });
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_TRUE(filterRan);
    pid_t git = 0;
    std::ifstream(started) >> git;
    ASSERT_GT(git, 0);

    const auto next = testing::liveClient(repo);
    std::optional<core::UnfinishedRestore> found;
    std::jthread opening([&] { found = next->unfinishedRestore(path, none); });
    testing::TurnReports reports(*next, path);
    reports.awaitHolder(git);
    std::ofstream(go).put('\n');
    opening.join();
    ASSERT_TRUE(processEnds(git));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->step, core::UnfinishedRestore::Step::discard);
    EXPECT_EQ(repo.readFile("a.txt"), "a\n");
    next->restoreSnapshot(path, found->reference, found->paths, none);
    EXPECT_EQ(repo.readFile("a.txt"), "edited\n");
    EXPECT_EQ(next->unfinishedRestore(path, none), std::nullopt);
}

// A shell's git and the program commit at once, x.txt and y.txt (two
// copies of the program never do: they take the repository's turn one after
// the other). The shell's commit is held in its pre-commit hook, with the
// user's index locked; the program's is held where it is about to take that
// lock, after everything it does before it. Only then does the shell's
// finish, and the program's goes on. A commit that read HEAD before it held
// the lock builds on the old tip every time here (x.txt then leaves the
// branch); both commits must hold what they chose, one on top of the other.
TEST_F(RepositoryClientSafety, TwoCommitsAtOnceKeepBothChanges) {
    repo.writeFile("base.txt", "base\n");
    repo.commitAll("base");
    repo.writeFile("x.txt", "x\n");
    repo.writeFile("y.txt", "y\n");
    const std::string started = repo.home() + "/hook-started";
    const std::string go = repo.home() + "/hook-go";
    // Only the shell's commit's hook waits.
    repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\nif mkdir '" + repo.home() + "/first' 2>/dev/null; then\n"
                                                "touch '" + started + "'\nwhile [ ! -e '" + go +
                                                "' ]; do sleep 0.02; done\nfi\n");
    ::chmod((path + "/.git/hooks/pre-commit").c_str(), 0755);
    // The commit's look for its git folder, the last step before the lock
    // (after its look for a merge in progress).
    auto merging = std::make_shared<std::atomic<bool>>(false);
    auto gated = std::make_shared<tarv::testing::GatedRunner>(
        std::make_shared<system::PosixProcessRunner>(), [merging](const core::ProcessSpec& spec) {
            const auto has = [&](std::string_view word) {
                return std::find(spec.arguments.begin(), spec.arguments.end(), word) != spec.arguments.end();
            };
            if (has("MERGE_HEAD")) merging->store(true);
            if (!merging->load() || !has("--absolute-git-dir")) return false;
            merging->store(false);
            return true;
        });
    auto second = testing::liveClient(repo, gated);

    repo.git({"add", "x.txt"});
    std::jthread a([&] { repo.commit("X"); });
    eventually([&] { return std::filesystem::exists(started); });
    std::jthread b([&] { second->commitIncluding(path, {"Y", "", {}}, {"y.txt"}, none); });
    eventually([&] { return gated->held() == 1; });
    std::ofstream(go).put('\n');
    a.join();
    gated->open();
    b.join();

    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Y\nX\nbase\n");
    EXPECT_EQ(repo.git({"ls-tree", "--name-only", "HEAD"}), "base.txt\nx.txt\ny.txt\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

// A commit acts on the tip the screen showed. Another write comes between
// the screen and the commit (held at its first git until the other has
// run): a shell's mixed reset, or a shell that moves a detached HEAD
// (another copy of the program waits for the repository's turn instead).
// The commit is refused with what changed, and nothing it would have
// written is there: no commit, the index and the files as the other left
// them, nothing of the commit's own in the git folder.
TEST_F(RepositoryClientSafety, ACommitGoesOnlyOnTheTipTheScreenShowed) {
    struct Case {
        const char* name;
        bool detached;
        std::function<void(const core::ShownHead&)> meanwhile;
        std::string said;
    };
    repo.writeFile("a.txt", "a\n");
    const std::string base = repo.commitAll("base");
    repo.writeFile("b.txt", "b\n");
    const std::string tip = repo.commitAll("tip");
    const std::vector<Case> cases = {
        {"a shell's mixed reset", false, [&](const core::ShownHead&) { repo.git({"reset", "-q", "--mixed", base}); },
         "La rama main se movió: la pantalla mostraba " + tip.substr(0, 7) + " y ahora está en " +
             base.substr(0, 7) + ". No se ha tocado nada."},
        {"a shell moves the detached HEAD", true,
         [&](const core::ShownHead&) { repo.git({"checkout", "-q", "--detach", base}); },
         "HEAD (sin rama) se movió: la pantalla mostraba " + tip.substr(0, 7) + " y ahora está en " +
             base.substr(0, 7) + ". No se ha tocado nada."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"switch", "-q", "main"});
        repo.git({"reset", "-q", "--hard", tip});
        if (c.detached) repo.git({"checkout", "-q", "--detach"});
        repo.writeFile("a.txt", "edited\n");
        const core::ShownHead shown = testing::shownHead(repo);
        core::CommitSelection selection{{"a.txt"}};
        selection.shownHead = shown;

        auto once = std::make_shared<std::atomic<bool>>(false);
        auto gated = std::make_shared<tarv::testing::GatedRunner>(
            std::make_shared<system::PosixProcessRunner>(), [once](const core::ProcessSpec& request) {
                return tarv::testing::GatedRunner::argument("MERGE_HEAD")(request) && !once->exchange(true);
            });
        std::string said = "no error";
        std::jthread committing([&] {
            try {
                testing::liveClient(repo, gated)->commit(path, {"Mine", "", {}}, selection, none);
            } catch (const core::GitError& error) {
                said = error.description();
                if (const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value)) {
                    said = refused->message;
                }
            }
        });
        eventually([&] { return gated->held() == 1; });
        c.meanwhile(shown);
        const std::string head = repo.revParse("HEAD");
        const std::string index = repo.git({"ls-files", "-s"});
        gated->open();
        committing.join();

        EXPECT_EQ(said, c.said);
        EXPECT_EQ(repo.revParse("HEAD"), head);
        EXPECT_EQ(repo.git({"ls-files", "-s"}), index);
        EXPECT_EQ(repo.readFile("a.txt"), "edited\n");
        EXPECT_FALSE(repo.exists(".git/index.lock"));
        for (const auto& entry : std::filesystem::directory_iterator(path + "/.git")) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("tarv-commit-index-")) << entry.path();
        }
        EXPECT_EQ(repo.git({"log", "--all", "--format=%s", "--grep=Mine"}), "");
    }
}

// A runner that hands every run to git, except where `picks` chooses: there
// the run is carried out and then reported as a process that could not be
// started (`Failing::afterGit`: git did its work, the program lost its
// outcome), or it and every run after it cannot be started at all
// (`Failing::fromThenOn`: the system's process limit reached).
class FailingRunner final : public core::ProcessRunning {
public:
    enum class Failing { afterGit, fromThenOn };

    FailingRunner(std::function<bool(const core::ProcessSpec&)> picks, Failing failing)
        : picks_(std::move(picks)), failing_(failing) {}

    core::ProcessResult run(const core::ProcessSpec& request, std::stop_token stop) override {
        const bool picked = picks_(request);
        if (failing_ == Failing::fromThenOn && (failed_ || picked)) {
            failed_ = true;
            throw core::ProcessError::spawnFailed(EAGAIN);
        }
        auto result = real_.run(request, stop);
        if (picked) throw core::ProcessError::spawnFailed(EAGAIN);
        return result;
    }

private:
    system::PosixProcessRunner real_;
    std::function<bool(const core::ProcessSpec&)> picks_;
    Failing failing_;
    std::atomic<bool> failed_{false};
};

// The discard's checkout of HEAD's files into the working tree.
bool discardsCheckout(const core::ProcessSpec& request) {
    const auto has = [&](std::string_view word) {
        return std::find(request.arguments.begin(), request.arguments.end(), word) != request.arguments.end();
    };
    return has("checkout-index") && has("--stdin");
}

// A discard that git completed is reported as completed, whatever fails
// after; one that stops part-way hands on its snapshot and names the files
// it already changed (a file git removed before it failed to write HEAD's
// copy too: still listed, but gone), and the snapshot brings every file
// back. Each row discards an untracked file and staged or edited tracked
// ones.
TEST(RepositoryClientDiscard, APartWayDiscardSaysWhatItDidAndACompletedOneIsReportedAsSuch) {
    struct Case {
        const char* name;
        // Sets the repository up once the changes are made.
        std::function<void(TempGitRepo&)> arrange;
        std::function<std::shared_ptr<core::ProcessRunning>()> runner;
        // Sorted; none: the discard completes.
        std::optional<std::vector<std::string>> discarded;
    };
    const auto real = [] { return std::make_shared<system::PosixProcessRunner>(); };
    const std::vector<Case> cases = {
        {"HEAD's copy of the staged file is lost",
         [](TempGitRepo& repo) {
             std::string blob = repo.git({"rev-parse", "HEAD:a.txt"});
             blob.pop_back();
             std::filesystem::remove(repo.path() + "/.git/objects/" + blob.substr(0, 2) + "/" + blob.substr(2));
         },
         // The file git could not write is put back as it was.
         real, std::vector<std::string>{"b.txt", "u.txt"}},
        {"a required smudge filter fails for the second file",
         [](TempGitRepo& repo) {
             repo.setConfig("filter.broken.clean", "cat");
             repo.setConfig("filter.broken.smudge", "false");
             repo.setConfig("filter.broken.required", "true");
             repo.writeFile(".git/info/attributes", "b.txt filter=broken\n");
         },
         // The file git could not write is put back as it was.
         real, std::vector<std::string>{"a.txt", "u.txt"}},
        {"no process can be started from the checkout on", [](TempGitRepo&) {},
         [] { return std::make_shared<FailingRunner>(discardsCheckout, FailingRunner::Failing::fromThenOn); },
         std::vector<std::string>{"u.txt"}},
        {"git wrote every file, then its outcome was lost", [](TempGitRepo&) {},
         [] { return std::make_shared<FailingRunner>(discardsCheckout, FailingRunner::Failing::afterGit); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        const std::string& path = repo.path();
        repo.writeFile("a.txt", "committed a\n");
        repo.writeFile("b.txt", "committed b\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "staged a\n");
        repo.git({"add", "a.txt"});
        repo.writeFile("b.txt", "edited b\n");
        repo.writeFile("u.txt", "untracked\n");
        c.arrange(repo);
        auto client = testing::liveClient(repo);
        const auto files = client->status(path, none).files;
        ASSERT_EQ(files.size(), 3u);

        std::string snapshot;
        try {
            snapshot = testing::liveClient(repo, c.runner())->discard(path, files, none);
            EXPECT_FALSE(c.discarded) << "reported as completed";
        } catch (const core::UnfinishedDiscard& unfinished) {
            snapshot = unfinished.snapshot;
            std::vector<std::string> discarded = unfinished.discarded;
            std::sort(discarded.begin(), discarded.end());
            EXPECT_EQ(std::optional(discarded), c.discarded);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the discard failed before its snapshot: " << error.what();
        }
        ASSERT_TRUE(snapshot.starts_with("refs/tarv/snapshots/")) << snapshot;
        EXPECT_FALSE(repo.exists("u.txt"));
        if (!c.discarded) {
            EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
            EXPECT_FALSE(client->unfinishedRestore(path, none).has_value()) << "the discard's record is ended";
        }

        repo.removeFile(".git/info/attributes");
        client->restoreSnapshot(path, snapshot, {"a.txt", "b.txt", "u.txt"}, none);
        EXPECT_EQ(repo.readFile("u.txt"), "untracked\n");
        EXPECT_EQ(repo.readFile("b.txt"), "edited b\n");
        EXPECT_EQ(repo.readFile("a.txt"), "staged a\n");
        EXPECT_EQ(repo.git({"show", ":a.txt"}), "staged a\n");
    }
}

// A runner that hands every run to git but the discard's checkout, which
// fails as git does when it cannot write (before it changes anything).
class RefusingCheckout final : public core::ProcessRunning {
public:
    core::ProcessResult run(const core::ProcessSpec& request, std::stop_token stop) override {
        if (!discardsCheckout(request)) return real_.run(request, stop);
        return {128, {}, core::toBytes("fatal: unable to write new index file\n")};
    }

private:
    system::PosixProcessRunner real_;
};

// A discard that fails before it changes a file leaves no undo: it fails
// as git did, with nothing to finish at the next start (its snapshot stays
// as a ref). One that changed a staged file's index entry only names that
// file, for its undo to take back alone: an edit made since to a file it
// never changed stays as it is, and nothing is said kept.
TEST(RepositoryClientDiscard, OnlyAWriteThatChangedSomethingLeavesAnUndo) {
    struct Case {
        const char* name;
        bool staged;
        // Sorted; none: the discard fails as git did.
        std::optional<std::vector<std::string>> discarded;
    };
    const Case cases[] = {
        {"nothing staged: nothing changed", false, std::nullopt},
        // The index is written only after git wrote the files, so a refused
        // checkout leaves the staged entry as the user staged it.
        {"a staged file: its entry stays staged", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        const std::string& path = repo.path();
        repo.writeFile("a.txt", "committed a\n");
        repo.writeFile("b.txt", "committed b\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "staged a\n");
        if (c.staged) repo.git({"add", "a.txt"});
        repo.writeFile("b.txt", "edited b\n");
        auto client = testing::liveClient(repo);
        const auto files = client->status(path, none).files;
        ASSERT_EQ(files.size(), 2u);

        std::string snapshot;
        try {
            testing::liveClient(repo, std::make_shared<RefusingCheckout>())->discard(path, files, none);
            ADD_FAILURE() << "reported as completed";
        } catch (const core::UnfinishedDiscard& unfinished) {
            ASSERT_TRUE(c.discarded) << "a discard that changed nothing hands on an undo";
            EXPECT_EQ(unfinished.discarded, *c.discarded);
            EXPECT_TRUE(unfinished.onlyThose);
            snapshot = unfinished.snapshot;
        } catch (const core::GitError& error) {
            EXPECT_FALSE(c.discarded) << error.description();
            EXPECT_NE(error.description().find("unable to write new index file"), std::string::npos);
        }
        EXPECT_EQ(repo.readFile("a.txt"), "staged a\n");
        EXPECT_EQ(repo.readFile("b.txt"), "edited b\n");
        EXPECT_EQ(repo.git({"for-each-ref", "--count=1", "--format=%(refname:short)", "refs/tarv/snapshots/"}).empty(),
                  false)
            << "the snapshot stays";
        if (!c.discarded) {
            EXPECT_EQ(client->unfinishedRestore(path, none), std::nullopt) << "nothing to finish";
            EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), c.staged ? "a.txt\n" : "");
            continue;
        }

        repo.writeFile("b.txt", "edited again\n");
        const auto outcome = client->restoreSnapshot(path, snapshot, *c.discarded, none);
        EXPECT_EQ(outcome, core::SnapshotRestore{}) << "nothing is said kept";
        EXPECT_EQ(repo.readFile("b.txt"), "edited again\n");
        EXPECT_EQ(repo.git({"show", ":a.txt"}), "staged a\n");
        EXPECT_EQ(repo.readFile("a.txt"), "staged a\n");
    }
}

// Undo never writes over the only copy of anything. A path that changed
// since its discard (edited again, made again after an untracked file's
// discard, or only its line endings changed) is first kept, as it is, in a
// recovery point under refs/tarv/ that the result names; a path as the
// discard left it, or removed since, is simply restored. The files have
// CRLF line endings in the working tree, so what the discard left is not
// HEAD's bytes.
TEST(RepositoryClientUndo, KeepsWhatChangedSinceTheDiscard) {
    enum class After { nothing, write, remove };
    struct Case {
        const char* name;
        core::ChangeKind kind;  // of a.txt when it was discarded
        After after;
        std::string written;                // after the discard (After::write)
        std::optional<std::string> kept;    // a.txt in the recovery point; none: no recovery point
    };
    const Case cases[] = {
        {"edited again", core::ChangeKind::modified, After::write, "later edit\r\n", "later edit\r\n"},
        {"made again", core::ChangeKind::untracked, After::write, "made again\n", "made again\n"},
        {"line endings only", core::ChangeKind::modified, After::write, "committed\n", "committed\n"},
        {"as the discard left it", core::ChangeKind::modified, After::nothing, "", std::nullopt},
        {"removed since", core::ChangeKind::modified, After::remove, "", std::nullopt},
        {"untracked, still gone", core::ChangeKind::untracked, After::nothing, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        const auto client = testing::liveClient(repo);
        repo.writeFile(".gitattributes", "*.txt text eol=crlf\n");
        if (c.kind == core::ChangeKind::modified) repo.writeFile("a.txt", "committed\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "discarded\n");
        const auto files = client->status(repo.path(), none).files;
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files[0].kind, c.kind);
        const std::string snapshot = client->discard(repo.path(), files, none);
        if (c.after == After::write) repo.writeFile("a.txt", c.written);
        if (c.after == After::remove) repo.removeFile("a.txt");
        const std::string refsBefore = repo.git({"for-each-ref", "refs/tarv/"});

        const core::SnapshotRestore outcome = client->restoreSnapshot(repo.path(), snapshot, {"a.txt"}, none);
        EXPECT_EQ(repo.readFile("a.txt"), "discarded\n");
        if (!c.kept) {
            EXPECT_EQ(outcome, core::SnapshotRestore{});
            EXPECT_EQ(repo.git({"for-each-ref", "refs/tarv/"}), refsBefore);
            continue;
        }
        ASSERT_TRUE(outcome.keptEdits && outcome.keptEdits->starts_with("refs/tarv/")) << refsBefore;
        EXPECT_EQ(outcome.editedPaths, std::vector<std::string>{"a.txt"});
        EXPECT_EQ(repo.git({"cat-file", "blob", *outcome.keptEdits + ":a.txt"}), *c.kept);
    }
}

// A submodule with edits inside it is listed as one, and committing it
// alone fails with what git said (on its standard output) about it.
TEST_F(RepositoryClientSafety, ADirtySubmoduleIsNamedAndItsCommitSaysWhy) {
    repo.writeFile("x.txt", "x\n");
    const std::string sub = path + "/sub";
    repo.git({"init", "-q", sub});
    repo.writeFile("sub/i.txt", "i\n");
    repo.git({"add", "i.txt"}, sub);
    repo.git({"commit", "-q", "-m", "inner"}, sub);
    repo.commitAll("outer with a submodule");
    repo.writeFile("sub/i.txt", "changed inside\n");

    const auto files = client->status(path, none).files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "sub");
    EXPECT_TRUE(files[0].isSubmodule);

    try {
        client->commitIncluding(path, {"Sub", "", {}}, {"sub"}, none);
        ADD_FAILURE() << "nothing can be committed";
    } catch (const core::GitError& error) {
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        ASSERT_NE(failed, nullptr) << error.description();
        EXPECT_NE(failed->stderr.find("sub (modified content)"), std::string::npos) << failed->stderr;
    }
}

}  // namespace
}  // namespace tarv::engine

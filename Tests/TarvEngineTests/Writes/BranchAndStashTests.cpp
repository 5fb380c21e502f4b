// Branches, tags, stashes, worktrees and ignoring on the real git.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Support/FileSystemErrors.hpp"
#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"

namespace tarv::engine {
namespace {

using core::ChangeKind;
using core::FileChange;
using testing::refusal;

// The refusal of a branch deletion `action` throws; none when it throws
// none.
std::optional<core::BranchNotDeleted> notDeleted(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::BranchNotDeleted& refused) {
        return refused;
    }
    return std::nullopt;
}

struct BranchTest : testing::RealRepository {
    std::string base;
    void SetUp() override {
        repo.writeFile("a.txt", "a\n");
        base = repo.commitAll("base");
    }
    std::string currentBranch() { return repo.git({"symbolic-ref", "--short", "HEAD"}); }
};

// The switch tells the branch git is on afterwards, read from HEAD: the
// local branch git made for a remote-tracking one, not the name picked. A
// name that resolves to nothing (a branch deleted since it was listed) is
// refused in this program's words, not git's "fatal: invalid reference".
TEST_F(BranchTest, SwitchToLocalRemoteTrackingAndMissingBranches) {
    repo.git({"branch", "local"});
    EXPECT_EQ(writes.switchBranch(repo.path(), "local", none), (core::BranchSwitch{"local", std::nullopt}));
    EXPECT_EQ(currentBranch(), "local\n");

    repo.git({"remote", "add", "origin", repo.root() + "/remote.git"});
    repo.git({"update-ref", "refs/remotes/origin/feature", "HEAD"});
    EXPECT_EQ(writes.switchBranch(repo.path(), "origin/feature", none), (core::BranchSwitch{"feature", std::nullopt}));
    EXPECT_EQ(currentBranch(), "feature\n");
    EXPECT_EQ(repo.git({"config", "branch.feature.merge"}), "refs/heads/feature\n");

    // git's own guess: the one remote-tracking branch of that name.
    repo.git({"update-ref", "refs/remotes/origin/guessed", "HEAD"});
    EXPECT_EQ(writes.switchBranch(repo.path(), "guessed", none), (core::BranchSwitch{"guessed", std::nullopt}));

    EXPECT_EQ(writes.createBranch(repo.path(), "made", std::nullopt, none), "made");
    EXPECT_EQ(currentBranch(), "made\n");

    repo.git({"branch", "topic"});
    repo.git({"branch", "-D", "topic"});
    EXPECT_EQ(refusal([&] { writes.switchBranch(repo.path(), "topic", none); }), "La rama topic no existe");
    EXPECT_EQ(currentBranch(), "made\n");
}

// git switches but cannot clean up everything on the way: the branch
// "nested" records a nested repository (a gitlink) whose folder holds files
// of its own, which git will not remove when leaving it. The switch is done,
// and git's warning comes with it instead of being dropped.
TEST_F(BranchTest, ASwitchThatGitReportsProblemsInIsDoneAndSaysSo) {
    repo.git({"switch", "-q", "-c", "nested"});
    testing::commitNestedRepository(repo);

    try {
        writes.switchBranch(repo.path(), "main", none);
        ADD_FAILURE() << "git's warning was dropped";
    } catch (const core::WriteWarnings& warnings) {
        EXPECT_EQ(warnings.command, "git switch main");
        EXPECT_EQ(warnings.said, "warning: unable to rmdir 'mod': Directory not empty");
        EXPECT_EQ(warnings.branch, "main");
    }
    EXPECT_EQ(currentBranch(), "main\n");
    EXPECT_TRUE(repo.exists("mod/x.txt"));

    // A switch git has nothing to say about stays quiet.
    writes.switchBranch(repo.path(), "nested", none);
    EXPECT_EQ(currentBranch(), "nested\n");
}

// Leaving a detached HEAD that has commits of its own keeps them under a
// backup ref first (git would leave them in the reflog only); a HEAD with
// nothing of its own, or on a branch, keeps nothing.
TEST_F(BranchTest, SwitchingAwayFromADetachedHeadKeepsItsOwnCommits) {
    struct Case {
        const char* name;
        // Puts HEAD where the switch starts; returns the commit to keep, or
        // empty when nothing is left behind.
        std::function<std::string()> start;
    };
    const std::string backup = "refs/tarv/backups/detached";
    const auto detachedCommit = [&](const std::string& text) {
        repo.git({"switch", "-q", "--detach", "main"});
        repo.writeFile("d.txt", text);
        return repo.commitAll(text);
    };
    const std::vector<Case> cases = {
        {"a commit of its own", [&] { return detachedCommit("one\n"); }},
        {"another one, the older backup kept beside it", [&] { return detachedCommit("two\n"); }},
        {"at a branch's commit", [&] {
             repo.git({"switch", "-q", "--detach", "main"});
             return std::string();
         }},
        {"commits on a remote-tracking ref only", [&] {
             const std::string commit = detachedCommit("pushed\n");
             repo.git({"update-ref", "refs/remotes/origin/pushed", commit});
             return std::string();
         }},
        {"on a branch", [&] {
             repo.git({"switch", "-q", "-c", "side", "main"});
             return std::string();
         }},
    };
    std::vector<std::string> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string commit = c.start();
        const auto backups = repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/backups/"});
        const auto result = writes.switchBranch(repo.path(), "main", none).keptRef;
        EXPECT_EQ(currentBranch(), "main\n");
        if (commit.empty()) {
            EXPECT_EQ(result, std::nullopt);
            EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/backups/"}), backups);
            continue;
        }
        EXPECT_EQ(result, backup);
        EXPECT_EQ(repo.revParse(backup), commit);
        kept.push_back(commit);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(repo.revParse(backup + "-1"), kept[0]);
}

TEST_F(BranchTest, DeletionKeepsTheTipAndCanBeUndone) {
    repo.git({"switch", "-q", "-c", "topic"});
    repo.writeFile("t.txt", "t\n");
    const std::string tip = repo.commitAll("topic work");
    repo.git({"switch", "-q", "main"});

    EXPECT_EQ(refusal([&] { writes.deleteBranch(repo.path(), "main", false, none); }),
              "No se puede eliminar la rama en la que estás");
    EXPECT_EQ(refusal([&] { writes.deleteBranch(repo.path(), "absent", false, none); }), "La rama absent no existe");

    // Not merged into HEAD: refused as git refuses it, nothing is backed up.
    const auto unmerged = notDeleted([&] { writes.deleteBranch(repo.path(), "topic", false, none); });
    ASSERT_TRUE(unmerged);
    EXPECT_EQ(unmerged->unmergedInto, "HEAD");
    EXPECT_EQ(repo.revParse("refs/heads/topic"), tip);
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "refs/tarv/backups/deleted/topic"}).exitCode, 1);

    writes.deleteBranch(repo.path(), "topic", true, none);
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "refs/heads/topic"}).exitCode, 1);
    EXPECT_EQ(repo.revParse("refs/tarv/backups/deleted/topic"), tip);
}

// A backup that cannot be written (another program holds its ref locked)
// refuses the deletion: the branch survives with its settings, and the
// failure is reported.
TEST_F(BranchTest, ABranchWhoseBackupCannotBeWrittenIsNotLost) {
    repo.git({"branch", "feature"});
    repo.setConfig("branch.feature.description", "keep me");
    repo.writeFile(".git/refs/tarv/backups/deleted/feature.lock", "");

    auto failure = testing::commandFailure([&] { writes.deleteBranch(repo.path(), "feature", true, none); });
    EXPECT_EQ(failure.command, "git update-ref --stdin");
    EXPECT_NE(failure.stderr.find("refs/tarv/backups/deleted/feature"), std::string::npos) << failure.stderr;
    EXPECT_EQ(repo.revParse("refs/heads/feature"), base);
    EXPECT_EQ(repo.git({"config", "branch.feature.description"}), "keep me\n");
}

// A branch or tag of 249 characters in 50 components: its backup as one
// escaped component would be 347 bytes, more than a file name holds.
std::string longName(char last) {
    std::string name = "abcd";
    for (int i = 1; i < 50; ++i) name += "/abc" + std::string(1, i == 49 ? last : 'd');
    return name;
}

// Each deletion's backup goes to the folder + the name where that is free,
// else to another name in the folder (the clash is a file and a folder of
// one name: "a" and "a/b", in either order), and names of any length stay
// deletable. Backups already there (older deletions, or an escaped name an
// earlier version wrote) stay held. Every tip deleted stays held, and the
// read a branch's delete confirmation makes names the place then used.
TEST_F(BranchTest, BackupsTakeTheirOwnNameWhereItIsFree) {
    struct Step {
        std::string name;
        std::string backup;  // below the folder
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Backups already there, each on a commit of its own.
        std::vector<std::string> filed = {};
    };
    const std::string tooLong = core::BackupNames::flat(longName('d'));
    const Case cases[] = {
        {"a free name", {{"feature/x", "feature/x"}, {"main2", "main2"}}},
        {"a, then a/b", {{"a", "a"}, {"a/b", "a%2Fb"}, {"a/b/c", "a%2Fb%2Fc"}}},
        {"a/b, then a", {{"a/b", "a/b"}, {"a", "a%"}}},
        {"the same name twice", {{"x/y", "x/y"}, {"x/y", "x/y"}}},
        {"an escaped backup of the name is there", {{"feature/x", "feature/x"}}, {"feature%2Fx"}},
        {"an escaped backup where the name clashes", {{"a/b", "a%2Fb"}, {"a/b", "a%2Fb"}}, {"a", "a%2Fb"}},
        {"an over-long name, free", {{longName('d'), longName('d')}}},
        {"an over-long name that clashes",
         {{longName('d'), tooLong}, {longName('e'), core::BackupNames::flat(longName('e'))}},
         {"abcd"}},
    };
    ASSERT_LE(tooLong.size(), core::BackupNames::maxComponent);
    ASSERT_NE(tooLong, core::BackupNames::flat(longName('e')));
    const std::string tree = repo.revParse(base + "^{tree}");
    int made = 0;
    const auto commit = [&](const std::string& message) {
        std::string id = repo.git({"commit-tree", "-p", base, "-m", message + std::to_string(++made), tree});
        id.pop_back();
        return id;
    };
    struct Kind {
        const char* name;
        std::string folder;
        std::function<void(const std::string&, const std::string&)> make;
        // Deletes and returns the backup it names, if it names one.
        std::function<std::optional<std::string>(const std::string&)> remove;
    };
    const Kind kinds[] = {
        {"branches", std::string(core::BackupNames::deletedFolder),
         [&](const std::string& name, const std::string& id) { repo.git({"branch", "-f", name, id}); },
         [&](const std::string& name) {
             // What the confirmation reads beforehand is the place used.
             const std::string read =
                 BackupRefs{writes.executor}.nameFor(repo.path(), core::BackupNames::deletedFolder, name, none);
             std::string kept = writes.deleteBranch(repo.path(), name, true, none);
             EXPECT_EQ(read, kept);
             return std::optional(std::move(kept));
         }},
        {"tags", std::string(core::BackupNames::tagsFolder),
         [&](const std::string& name, const std::string& id) { repo.git({"tag", "-f", name, id}); },
         [&](const std::string& name) {
             writes.deleteTag(repo.path(), name, none);
             return std::optional<std::string>();
         }},
    };
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            std::vector<std::string> kept;
            for (const auto& old : c.filed) {
                kept.push_back(commit(old));
                repo.git({"update-ref", kind.folder + old, kept.back()});
            }
            for (const auto& step : c.steps) {
                kept.push_back(commit(step.name));
                kind.make(step.name, kept.back());
                const std::optional<std::string> said = kind.remove(step.name);
                const std::string backup = kind.folder + step.backup;
                EXPECT_EQ(repo.revParse(backup), kept.back()) << step.name;
                if (said) {
                    EXPECT_EQ(*said, backup);
                }
            }
            const std::string held =
                repo.git({"for-each-ref", "--format=%(objectname)", "refs/tarv/backups/"});
            for (const auto& id : kept) EXPECT_NE(held.find(id), std::string::npos) << id;
            // Cleared for the next case.
            std::string clear;
            const std::string refs = repo.git({"for-each-ref", "--format=%(refname)", "refs/tarv/"});
            for (const auto& ref : core::text::split(refs, '\n')) {
                if (!ref.empty()) clear += "delete " + std::string(ref) + "\n";
            }
            repo.run({"update-ref", "--stdin"}, std::nullopt, clear);
        }
    }
}

// A deletion git refuses takes its backup back also where it took the place
// of an escaped backup an earlier version wrote: that one is where it was.
TEST_F(BranchTest, ARefusedDeletionGivesAnEscapedBackupItsPlaceBack) {
    const std::string folder(core::BackupNames::deletedFolder);
    repo.git({"update-ref", folder + "a", base});
    repo.git({"switch", "-q", "-c", "a/b"});
    repo.writeFile("b.txt", "older\n");
    const std::string older = repo.commitAll("older a/b");
    repo.git({"update-ref", folder + "a%2Fb", older});
    repo.writeFile("b.txt", "b\n");
    const std::string tip = repo.commitAll("a/b");
    repo.git({"switch", "-q", "main"});
    const std::string before = repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/"});

    repo.writeFile(".git/refs/heads/a/b.lock", "");
    testing::commandFailure([&] { writes.deleteBranch(repo.path(), "a/b", true, none); });
    repo.removeFile(".git/refs/heads/a/b.lock");
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/"}), before);

    EXPECT_EQ(writes.deleteBranch(repo.path(), "a/b", true, none), folder + "a%2Fb");
    EXPECT_EQ(repo.revParse(folder + "a%2Fb"), tip);
    EXPECT_EQ(repo.revParse(folder + "a%2Fb-1"), older);
}

// As git refuses it, a branch in use in another worktree is not deleted,
// forced or not: checked out there, or with HEAD detached there by a rebase
// or a bisection of it. The refusal names the worktree; nothing is written.
TEST_F(BranchTest, ABranchInUseInAnotherWorktreeIsNotDeleted) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> inWorktree;
    };
    const Case cases[] = {
        {"checked out there", {}},
        {"rebased there", {{"rebase", "--exec", "false", "HEAD~1"}}},
        {"bisected there", {{"bisect", "start", "HEAD", "HEAD~2"}}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = repo.root() + "/wt" + std::to_string(++number);
        repo.git({"worktree", "add", "-q", "-b", "topic", folder});
        for (const char* message : {"1", "2", "3"}) repo.git({"commit", "-q", "--allow-empty", "-m", message}, folder);
        for (const auto& command : c.inWorktree) repo.run(command, folder);
        const std::string tip = repo.revParse("refs/heads/topic");
        for (const bool force : {false, true}) {
            const std::string said = refusal([&] { writes.deleteBranch(repo.path(), "topic", force, none); });
            EXPECT_TRUE(said.starts_with("No se puede eliminar la rama topic: está en uso en el worktree ")) << said;
            EXPECT_TRUE(said.ends_with("/wt" + std::to_string(number))) << said;
        }
        EXPECT_EQ(repo.revParse("refs/heads/topic"), tip);
        EXPECT_EQ(repo.git({"for-each-ref", "refs/tarv/"}), "");
        repo.git({"worktree", "remove", "--force", folder});
        repo.git({"branch", "-D", "topic"});
    }
}

// As git does: a branch with an upstream that resolves must be merged there
// (being in HEAD is not enough), else in HEAD; and the branch's settings go
// with it.
TEST_F(BranchTest, AnUnforcedDeletionLooksWhereGitLooksAndTakesTheSettingsAlong) {
    repo.git({"remote", "add", "origin", repo.root() + "/remote.git"});
    repo.writeFile("t.txt", "t\n");
    repo.git({"add", "t.txt"});
    const std::string ahead = repo.commit("ahead");
    repo.git({"reset", "-q", "--hard", base});
    struct Case {
        const char* name;
        std::optional<std::string> upstreamAt;
        std::string headAt;
        std::optional<std::string> unmergedInto;
    };
    const Case cases[] = {
        {"in its upstream, not in HEAD", ahead, base, std::nullopt},
        {"in HEAD, not in its upstream", base, ahead, "origin/topic"},
        {"an upstream gone, in HEAD", std::nullopt, ahead, std::nullopt},
        {"an upstream gone, not in HEAD", std::nullopt, base, "HEAD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"reset", "-q", "--hard", c.headAt});
        repo.git({"branch", "topic", ahead});
        repo.setConfig("branch.topic.remote", "origin");
        repo.setConfig("branch.topic.merge", "refs/heads/topic");
        repo.setConfig("branch.topic.description", "mine");
        if (c.upstreamAt) repo.git({"update-ref", "refs/remotes/origin/topic", *c.upstreamAt});
        const auto refused = notDeleted([&] { writes.deleteBranch(repo.path(), "topic", false, none); });
        EXPECT_EQ(refused ? refused->unmergedInto : std::nullopt, c.unmergedInto);
        const bool deleted = repo.run({"rev-parse", "--verify", "-q", "refs/heads/topic"}).exitCode == 1;
        EXPECT_EQ(deleted, !c.unmergedInto);
        EXPECT_EQ(repo.run({"config", "--get-regexp", "^branch\\.topic\\."}).exitCode, deleted ? 1 : 0);
        if (!deleted) writes.deleteBranch(repo.path(), "topic", true, none);
        EXPECT_EQ(repo.run({"config", "--get-regexp", "^branch\\.topic\\."}).exitCode, 1);
        repo.run({"update-ref", "-d", "refs/remotes/origin/topic"});
    }
}

// An annotated tag, a tag of that tag and a lightweight tag each keep the
// commit they name; a tag of a file names none, and is said not to exist
// as a tag of a commit, as before.
TEST_F(BranchTest, TagDeletionKeepsThePeeledCommit) {
    repo.git({"tag", "-a", "-m", "release", "v1"});
    repo.git({"tag", "-a", "-m", "nested", "v1-again", "v1"});
    repo.git({"tag", "light"});
    repo.git({"tag", "file", base + ":a.txt"});
    EXPECT_NE(repo.revParse("refs/tags/v1"), base);
    for (const char* name : {"v1", "v1-again", "light"}) {
        writes.deleteTag(repo.path(), name, none);
        EXPECT_EQ(repo.revParse(std::string("refs/tarv/backups/tags/") + name), base) << name;
    }
    EXPECT_EQ(repo.git({"tag", "--list"}), "file\n");
    EXPECT_EQ(refusal([&] { writes.deleteTag(repo.path(), "v1", none); }), "La etiqueta v1 no existe");
    EXPECT_EQ(refusal([&] { writes.deleteTag(repo.path(), "file", none); }), "La etiqueta file no existe");
}

// git refuses to leave a detached HEAD whose commit a local change is in
// the way of: HEAD still holds its commits, so the backup taken for the
// switch goes again, and an older backup stays where it was.
TEST_F(BranchTest, ARefusedSwitchLeavesNoBackupBehind) {
    const std::string backup(GitWriteCommands::detachedBackup);
    const auto backups = [&] {
        return repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/backups/"});
    };
    repo.git({"switch", "-q", "--detach", "main"});
    repo.writeFile("d.txt", "first\n");
    const std::string first = repo.commitAll("first detached");
    writes.switchBranch(repo.path(), "main", none);
    ASSERT_EQ(repo.revParse(backup), first);

    repo.git({"switch", "-q", "--detach", "main"});
    repo.writeFile("d.txt", "second\n");
    const std::string second = repo.commitAll("second detached");
    repo.writeFile("d.txt", "edited\n");
    const std::string before = backups();
    auto refused = testing::commandFailure([&] { writes.switchBranch(repo.path(), "main", none); });
    EXPECT_EQ(refused.command, "git switch main");
    EXPECT_EQ(repo.revParse("HEAD"), second);
    EXPECT_EQ(backups(), before);
    EXPECT_EQ(repo.revParse(backup), first);
}

// A deletion keeps its backup and deletes in one ref transaction: when git
// refuses it (another program holds the branch's, the tag's or the
// backup's ref locked, or moves the branch between the read and the write),
// nothing is deleted and no backup is left, an older backup of that name
// included (the transaction would have moved it to a numbered name).
TEST_F(BranchTest, ARefusedDeletionTransactionWritesNothing) {
    repo.git({"switch", "-q", "-c", "topic"});
    repo.writeFile("t.txt", "t\n");
    const std::string tip = repo.commitAll("topic");
    repo.git({"switch", "-q", "main"});
    repo.git({"tag", "-a", "-m", "v", "v1", tip});
    repo.setConfig("branch.topic.description", "mine");
    repo.git({"update-ref", "refs/tarv/backups/deleted/topic", base});
    repo.git({"update-ref", "refs/tarv/backups/tags/v1", base});
    const auto refs = [&] {
        return repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads/", "refs/tags/", "refs/tarv/"});
    };
    const std::string before = refs();
    std::string moved;
    const auto commandIs = [](const std::vector<std::string>& command, const std::vector<std::string>& words) {
        return command.size() >= words.size() && std::equal(words.begin(), words.end(), command.begin());
    };
    const GitWriteCommands racing{testing::executorWithWriteBefore(
        repo, [&](const auto& command) { return commandIs(command, {"update-ref", "--stdin"}); },
        [&] {
            moved = repo.git({"commit-tree", "-p", tip, "-m", "made meanwhile", repo.revParse(tip + "^{tree}")});
            moved.pop_back();
            repo.git({"update-ref", "refs/heads/topic", moved, tip});
        })};
    struct Case {
        const char* name;
        std::string lock;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"the branch locked", ".git/refs/heads/topic.lock",
         [&] { testing::commandFailure([&] { writes.deleteBranch(repo.path(), "topic", true, none); }); }},
        {"the backup locked", ".git/refs/tarv/backups/deleted/topic.lock",
         [&] { testing::commandFailure([&] { writes.deleteBranch(repo.path(), "topic", true, none); }); }},
        {"a numbered backup's name locked", ".git/refs/tarv/backups/deleted/topic-1.lock",
         [&] { testing::commandFailure([&] { writes.deleteBranch(repo.path(), "topic", true, none); }); }},
        {"the tag locked", ".git/refs/tags/v1.lock",
         [&] { testing::commandFailure([&] { writes.deleteTag(repo.path(), "v1", none); }); }},
        {"the tag's backup locked", ".git/refs/tarv/backups/tags/v1.lock",
         [&] { testing::commandFailure([&] { writes.deleteTag(repo.path(), "v1", none); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.writeFile(c.lock, "");
        c.remove();
        repo.removeFile(c.lock);
        EXPECT_EQ(refs(), before);
        EXPECT_EQ(repo.git({"config", "branch.topic.description"}), "mine\n");
    }
    {
        SCOPED_TRACE("the branch moved meanwhile");
        const auto refused = notDeleted([&] { racing.deleteBranch(repo.path(), "topic", true, none); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->unmergedInto, std::nullopt);
        EXPECT_EQ(repo.revParse("refs/heads/topic"), moved);
        EXPECT_EQ(repo.revParse("refs/tarv/backups/deleted/topic"), base);
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "refs/tarv/backups/deleted/topic-1"}).exitCode, 1);
    }
}

TEST_F(BranchTest, StashesSaveEverythingAndComeBack) {
    EXPECT_EQ(refusal([&] { writes.stash(repo.path(), "wip", none); }), "No hay cambios que guardar");

    repo.writeFile("a.txt", "changed\n");
    repo.writeFile("new.txt", "untracked\n");
    writes.stash(repo.path(), "wip", none);
    EXPECT_EQ(repo.git({"stash", "list", "--format=%gs"}), "On main: tarv: wip\n");
    EXPECT_EQ(testing::disk(repo), (std::map<std::string, std::string>{{"a.txt", "a\n"}}));

    writes.restoreStash(repo.path(), repo.revParse("stash@{0}"), none);
    EXPECT_EQ(testing::disk(repo),
              (std::map<std::string, std::string>{{"a.txt", "changed\n"}, {"new.txt", "untracked\n"}}));
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    // The backup that kept the stash while it was restored is gone once it
    // is done, and so is it when the stash stays listed.
    const std::string dropped(GitWriteCommands::droppedStashBackup);
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", dropped}).exitCode, 1);

    // A pop that conflicts keeps the stash, and says so in the screen's
    // terms: where the conflicts are resolved, none of git's advice.
    writes.stash(repo.path(), "again", none);
    repo.writeFile("a.txt", "other\n");
    repo.commitAll("other");
    const std::string again = repo.revParse("stash@{0}");
    EXPECT_EQ(refusal([&] { writes.restoreStash(repo.path(), again, none); }),
              "El stash se aplicó con conflictos en 1 archivo (a.txt). Aparecen en conflicto en Cambios, donde "
              "puedes resolverlos; el stash sigue en la lista.");
    EXPECT_EQ(repo.git({"ls-files", "-u", "--", "a.txt"}).empty(), false);
    EXPECT_EQ(repo.git({"stash", "list", "--format=%gs"}), "On main: tarv: again\n");
    // Over the conflicts still in the index git applies nothing, and says
    // so itself: no conflicts of this restore are claimed.
    EXPECT_NE(testing::commandFailure([&] { writes.restoreStash(repo.path(), again, none); }).stderr.find("needs merge"),
              std::string::npos);
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", dropped}).exitCode, 1);
    repo.git({"reset", "-q", "--hard"});
    writes.dropStash(repo.path(), again, none);
    EXPECT_EQ(repo.git({"stash", "list"}), "");
}

// In a repository whose files are kept with CRLF line endings git warns on
// every stash that it will convert the LF files; that is routine, and the
// stash and its restore are simply done.
TEST_F(BranchTest, LineEndingWarningsOfAStashAreNoProblem) {
    repo.writeFile(".gitattributes", "* text eol=crlf\n");
    repo.commitAll("line endings");
    const auto change = [&] {
        repo.writeFile("a.txt", "changed\n");
        repo.writeFile("new.txt", "untracked\n");
    };
    change();
    ASSERT_NE(repo.run({"stash", "push", "--include-untracked"}).err.find("LF will be replaced by CRLF"),
              std::string::npos);
    repo.git({"stash", "drop"});
    change();

    EXPECT_NO_THROW(writes.stash(repo.path(), "wip", none));
    EXPECT_EQ(repo.git({"stash", "list", "--format=%gs"}), "On main: tarv: wip\n");
    EXPECT_NO_THROW(writes.restoreStash(repo.path(), repo.revParse("stash@{0}"), none));
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    EXPECT_TRUE(repo.exists("new.txt"));
}

// git restored the stash but reported a problem on the way (here the folder
// of a nested repository whose entry the stash removes, which it cannot
// remove): the restore is done, and git's words come with it.
TEST_F(BranchTest, AStashRestoreThatGitReportsProblemsInIsDoneAndSaysSo) {
    testing::commitNestedRepository(repo);
    repo.git({"update-index", "--force-remove", "mod"});
    writes.stash(repo.path(), "unrecord", none);
    const std::string stashed = repo.revParse("stash@{0}");

    try {
        writes.restoreStash(repo.path(), stashed, none);
        ADD_FAILURE() << "git's warning was dropped";
    } catch (const core::WriteWarnings& warnings) {
        EXPECT_EQ(warnings.command, "git stash apply " + stashed);
        EXPECT_EQ(warnings.said, "warning: unable to rmdir 'mod': Directory not empty");
    }
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    EXPECT_TRUE(repo.exists("mod/x.txt"));
}

// A merge or a replay that takes the nested repository's entry away is done,
// and git's warning about its folder comes with it.
TEST_F(BranchTest, AMergeOrReplayThatGitReportsProblemsInIsDoneAndSaysSo) {
    testing::commitNestedRepository(repo);
    const std::string withEntry = repo.revParse("HEAD");
    repo.git({"switch", "-q", "-c", "drop"});
    repo.git({"rm", "-q", "--cached", "mod"});
    repo.commit("drop the nested repository");
    const std::string drop = repo.revParse("HEAD");
    repo.git({"switch", "-q", "main"});
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string command;
    };
    const std::vector<Case> cases = {
        {"a fast-forward merge", [&] { writes.merge(repo.path(), "drop", none); }, "git merge --no-edit drop"},
        {"a cherry-pick", [&] { writes.cherryPick(repo.path(), drop, none); }, "git cherry-pick " + drop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "git's warning was dropped";
        } catch (const core::WriteWarnings& warnings) {
            EXPECT_EQ(warnings.command, c.command);
            EXPECT_EQ(warnings.said, "warning: unable to rmdir 'mod': Directory not empty");
        }
        EXPECT_EQ(repo.git({"ls-tree", "--name-only", "HEAD"}), "a.txt\n");
        EXPECT_TRUE(repo.exists("mod/x.txt"));
        repo.git({"reset", "-q", "--hard", withEntry});
    }
}

// A dropped stash stays reachable: the latest drop under the backup name,
// each earlier one moved to the first free numbered name, and the backup
// brings the stash's untracked file back.
TEST_F(BranchTest, DroppingAStashKeepsABackup) {
    const std::string backup(GitWriteCommands::droppedStashBackup);
    std::vector<std::string> dropped;
    for (const char* content : {"first\n", "second\n", "third\n"}) {
        repo.writeFile("a.txt", content);
        repo.writeFile("new.txt", content);
        writes.stash(repo.path(), content, none);
        dropped.push_back(repo.revParse("stash@{0}"));
        writes.dropStash(repo.path(), dropped.back(), none);
    }
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    EXPECT_EQ(repo.revParse(backup), dropped[2]);
    EXPECT_EQ(repo.revParse(backup + "-1"), dropped[0]);
    EXPECT_EQ(repo.revParse(backup + "-2"), dropped[1]);

    repo.git({"stash", "apply", "-q", backup + "-1"});
    EXPECT_EQ(testing::disk(repo),
              (std::map<std::string, std::string>{{"a.txt", "first\n"}, {"new.txt", "first\n"}}));

    // A stash that is no longer listed is refused, backing up nothing.
    EXPECT_EQ(refusal([&] { writes.dropStash(repo.path(), dropped[0], none); }),
              "Ese stash ya no está en la lista: no se ha tocado nada");
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", backup + "-3"}).exitCode, 1);
}

// git removes a stash from the list by its place. Another copy saves a
// stash just before this one's removal runs: git takes the new stash from
// that place. It goes back into the list with its own message; the stash
// shown stays, and the write says so; a drop takes its own backup back.
TEST_F(BranchTest, ARemovalThatGitTookAnotherStashForPutsItBack) {
    struct Case {
        const char* name;
        // What the write said: a drop's refusal, a restore's notice.
        std::function<std::string(const GitWriteCommands&, const std::string&)> write;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"drop", [&](const auto& w, const auto& shown) { return refusal([&] { w.dropStash(repo.path(), shown, none); }); },
         "Otro programa cambió la lista de stashes justo antes del borrado, y git quitó otro stash en su lugar; ese "
         "stash se ha devuelto a la lista, arriba del todo. El stash elegido sigue en la lista; vuelve a intentarlo."},
        {"restore",
         [&](const auto& w, const auto& shown) {
             return testing::notice([&] { w.restoreStash(repo.path(), shown, none); });
         },
         "Los cambios del stash se han aplicado, pero otro programa cambió la lista de stashes justo antes de que "
         "el stash aplicado se borrara de ella, y git quitó otro stash en su lugar; ese stash se ha devuelto a la "
         "lista, arriba del todo. El stash aplicado sigue en la lista."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"stash", "clear"});
        repo.git({"reset", "-q", "--hard"});
        repo.git({"clean", "-q", "-f"});
        repo.writeFile("a.txt", "shown\n");
        writes.stash(repo.path(), "shown", none);
        const std::string shown = repo.revParse("stash@{0}");
        repo.writeFile("b.txt", "the other copy's\n");
        std::string saved;
        const GitWriteCommands racing{testing::executorWithWriteBefore(
            repo,
            [](const auto& command) {
                return command.size() > 1 && command[0] == "stash" && (command[1] == "drop" || command[1] == "pop");
            },
            [&] {
                repo.git({"stash", "push", "-q", "--include-untracked", "-m", "elsewhere"});
                saved = repo.revParse("stash@{0}");
            })};
        EXPECT_EQ(c.write(racing, shown), c.said);
        EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), saved + "\n" + shown + "\n");
        EXPECT_EQ(repo.git({"stash", "list", "--format=%gs"}), "On main: elsewhere\nOn main: tarv: shown\n");
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", std::string(GitWriteCommands::leftStashBackup)}).exitCode,
                  1);
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", std::string(GitWriteCommands::droppedStashBackup)}).exitCode,
                  1);
    }
}

// A stash log cut by hand without rewriting what the next entry says it
// followed (`git reflog delete` without --rewrite): git's drop then prints
// the id of the stash deleted before, not of the one it removed. What the
// removal took is read from the list: the stash shown left it, its backup
// stays (a drop) and nothing deleted before comes back.
TEST_F(BranchTest, ARemovalIsJudgedByTheListNotByTheIdGitPrints) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        bool backupKept;
    };
    const std::vector<Case> cases = {
        {"drop", [&](const std::string& shown) { writes.dropStash(repo.path(), shown, none); }, true},
        {"restore", [&](const std::string& shown) { writes.restoreStash(repo.path(), shown, none); }, false},
    };
    const std::string dropped(GitWriteCommands::droppedStashBackup);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"stash", "clear"});
        repo.git({"reset", "-q", "--hard"});
        repo.git({"update-ref", "-d", dropped});
        std::vector<std::string> made;
        for (const char* content : {"zero\n", "one\n", "two\n", "three\n", "four\n"}) {
            repo.writeFile("a.txt", content);
            writes.stash(repo.path(), content, none);
            made.insert(made.begin(), repo.revParse("stash@{0}"));
        }
        // made: four, three, two, one, zero (newest first).
        repo.git({"reflog", "delete", "refs/stash@{2}"});
        const std::string shown = made[3];
        c.write(shown);
        EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), made[0] + "\n" + made[1] + "\n" + made[4] + "\n")
            << "nothing deleted before came back";
        if (c.backupKept) {
            EXPECT_EQ(repo.revParse(dropped), shown);
        } else {
            EXPECT_EQ(repo.readFile("a.txt"), "one\n");
            EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", dropped}).exitCode, 1);
        }
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", std::string(GitWriteCommands::leftStashBackup)}).exitCode,
                  1);
    }
}

// Another program removes an older stash just before this one's removal
// runs: both left the list. The stash shown is removed (its backup kept);
// the other stays removed, as that program meant, and is neither kept nor
// blamed on this write.
TEST_F(BranchTest, AnotherStashThatLeftBesideTheRemovedOneStaysRemoved) {
    struct Case {
        const char* name;
        std::function<void(const GitWriteCommands&, const std::string&)> write;
    };
    const std::vector<Case> cases = {
        {"drop", [&](const auto& w, const auto& shown) { w.dropStash(repo.path(), shown, none); }},
        {"restore", [&](const auto& w, const auto& shown) { w.restoreStash(repo.path(), shown, none); }},
    };
    const std::string left(GitWriteCommands::leftStashBackup);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"stash", "clear"});
        repo.git({"reset", "-q", "--hard"});
        std::vector<std::string> made;
        for (const char* content : {"oldest\n", "middle\n", "shown\n"}) {
            repo.writeFile("a.txt", content);
            writes.stash(repo.path(), content, none);
            made.insert(made.begin(), repo.revParse("stash@{0}"));
        }
        const GitWriteCommands racing{testing::executorWithWriteBefore(
            repo,
            [](const auto& command) { return command.size() > 1 && command[0] == "stash" && command[1] == "drop"; },
            [&] { repo.git({"stash", "drop", "-q", "stash@{2}"}); })};
        EXPECT_EQ(testing::notice([&] { c.write(racing, made[0]); }), "no notice");
        EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), made[1] + "\n");
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", left}).exitCode, 1);
    }
}

// A stash log of thousands of entries: the list is read a page at a time,
// and a drop still removes the stash shown and keeps it.
TEST_F(BranchTest, AStashLogOfManyEntriesIsReadAPageAtATime) {
    repo.writeFile("a.txt", "real\n");
    writes.stash(repo.path(), "real", none);
    const std::string real = repo.revParse("stash@{0}");
    // Older entries below the real one, all naming its commit.
    const std::string logPath = repo.path() + "/.git/logs/refs/stash";
    const std::string newest = repo.readFile(".git/logs/refs/stash");
    {
        std::ofstream log(logPath, std::ios::trunc);
        for (int i = 0; i < 3000; ++i) log << real << ' ' << real << " A <a@example.com> 1600000000 +0000\tOn main: pad\n";
        log << newest;
    }
    const auto page = reads.stashes(repo.path(), 501, none);
    ASSERT_EQ(page.size(), 501u);
    EXPECT_EQ(page[0].message, "real");
    EXPECT_EQ(page[1].message, "pad");
    EXPECT_EQ(page[500].reference, "stash@{500}");

    const auto entries = [&] {
        const std::string log = repo.readFile(".git/logs/refs/stash");
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    };
    const std::size_t before = entries();
    writes.dropStash(repo.path(), real, none);
    EXPECT_EQ(entries(), before - 1);
    EXPECT_EQ(repo.revParse(std::string(GitWriteCommands::droppedStashBackup)), real);
}

// A stash far down a long list, reached in the picker page by page: a page
// further down keeps each entry's place in the whole list, and a drop finds
// the stash past the first window it reads and removes only it.
TEST_F(BranchTest, AStashFarDownALongListIsReachedAndDropped) {
    repo.writeFile("a.txt", "deep\n");
    writes.stash(repo.path(), "deep", none);
    const std::string deep = repo.revParse("stash@{0}");
    repo.writeFile("a.txt", "pad\n");
    writes.stash(repo.path(), "pad", none);
    const std::string pad = repo.revParse("stash@{0}");
    // 1500 newer entries, all naming the padding stash, above the deep one.
    const std::string log = repo.readFile(".git/logs/refs/stash");
    const std::string deepLine = log.substr(0, log.find('\n') + 1);
    {
        std::ofstream out(repo.path() + "/.git/logs/refs/stash", std::ios::trunc);
        out << deepLine;
        for (int i = 0; i < 1500; ++i) out << deep << ' ' << pad << " A <a@example.com> 1600000000 +0000\tOn main: pad\n";
    }
    const auto page = reads.stashes(repo.path(), 1499, 2, none);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].reference, "stash@{1499}");
    EXPECT_EQ(page[1].reference, "stash@{1500}");
    EXPECT_EQ(page[1].commit, deep);

    writes.dropStash(repo.path(), deep, none);
    const std::string after = repo.git({"stash", "list", "--format=%H"});
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1500);
    EXPECT_EQ(after.find(deep), std::string::npos);
    EXPECT_EQ(repo.revParse(std::string(GitWriteCommands::droppedStashBackup)), deep);
}

// Another program writes between two gits of one write: between a
// restore's apply and its removal from the list (which then takes another
// stash of the list), and between a deletion's look at the branch and the
// deletion (a commit lands on the branch). Nothing is lost: the stash git
// took goes back, under its own message; the branch
// that moved is not deleted, and the refusal says so. The stash being
// restored is kept under the dropped-stash backup from before git applies
// it until it is done.
TEST_F(BranchTest, AnotherProgramsWriteBetweenTheGitsOfAWriteLosesNothing) {
    const std::string dropped(GitWriteCommands::droppedStashBackup);
    const auto absent = [&](const std::string& ref) {
        return repo.run({"rev-parse", "--verify", "-q", ref}).exitCode == 1;
    };
    const auto commandIs = [](const std::vector<std::string>& command, std::vector<std::string> words) {
        return command.size() >= words.size() && std::equal(words.begin(), words.end(), command.begin());
    };

    {
        SCOPED_TRACE("restore beside a stash saved before its removal");
        repo.writeFile("a.txt", "shown\n");
        writes.stash(repo.path(), "shown", none);
        const std::string shown = repo.revParse("stash@{0}");
        repo.writeFile("b.txt", "newer\n");
        writes.stash(repo.path(), "newer", none);
        const std::string newer = repo.revParse("stash@{0}");
        std::string keptWhileApplying;
        std::string elsewhere;
        auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
        const GitWriteCommands racing{testing::executorCalling(repo, recorder, [&](const auto& command) {
            if (commandIs(command, {"stash", "apply"})) keptWhileApplying = repo.revParse(dropped);
            if (commandIs(command, {"stash", "drop"})) {
                repo.git({"stash", "push", "-q", "--include-untracked", "-m", "elsewhere"});
                elsewhere = repo.revParse("stash@{0}");
            }
        })};
        EXPECT_EQ(testing::notice([&] { racing.restoreStash(repo.path(), shown, none); }),
                  "Los cambios del stash se han aplicado, pero otro programa cambió la lista de stashes justo antes de "
                  "que el stash aplicado se borrara de ella, y git quitó otro stash en su lugar; ese stash se ha "
                  "devuelto a la lista, arriba del todo. El stash aplicado sigue en la lista.");
        EXPECT_EQ(keptWhileApplying, shown);
        EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), newer + "\n" + elsewhere + "\n" + shown + "\n");
        EXPECT_EQ(repo.git({"stash", "list", "--format=%gs"}),
                  "On main: tarv: newer\nOn main: elsewhere\nOn main: tarv: shown\n");
        bool storedAfterDrop = false;
        bool dropRan = false;
        for (const auto& run : recorder->specs()) {
            dropRan |= std::ranges::find(run.arguments, "drop") != run.arguments.end();
            storedAfterDrop |= dropRan && std::ranges::find(run.arguments, "store") != run.arguments.end();
        }
        EXPECT_TRUE(storedAfterDrop) << "a git after the removal puts it back";
        EXPECT_TRUE(absent(dropped));
        repo.git({"stash", "clear"});
        repo.git({"reset", "-q", "--hard"});
        repo.git({"clean", "-q", "-f"});
    }
    {
        SCOPED_TRACE("branch deletion beside a commit");
        repo.git({"branch", "topic"});
        const std::string read = repo.revParse("refs/heads/topic");
        std::string made;
        auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
        const GitWriteCommands racing{testing::executorCalling(repo, recorder, [&](const auto& command) {
            if (!commandIs(command, {"update-ref", "--stdin"})) return;
            const std::string tree = repo.revParse(read + "^{tree}");
            made = repo.git({"commit-tree", "-p", read, "-m", "made meanwhile", tree});
            made.pop_back();
            repo.git({"update-ref", "refs/heads/topic", made, read});
        })};
        const auto refused = notDeleted([&] { racing.deleteBranch(repo.path(), "topic", true, none); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->branch, "topic");
        EXPECT_EQ(refused->unmergedInto, std::nullopt);
        EXPECT_EQ(repo.revParse("refs/heads/topic"), made);
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "refs/tarv/backups/deleted/topic"}).exitCode, 1)
            << "nothing was deleted, so nothing is kept";
    }
}

// The picker listed the stashes, then another terminal made one: every row
// still acts on its own stash, found where it is now; one dropped meanwhile
// is refused and nothing is written.
TEST_F(BranchTest, AStashIsFoundByItsCommitWhereverItMovedSinceTheListing) {
    for (const char* content : {"oldest\n", "middle\n"}) {
        repo.writeFile("a.txt", content);
        writes.stash(repo.path(), content, none);
    }
    const std::string middle = repo.revParse("stash@{0}");
    const std::string oldest = repo.revParse("stash@{1}");
    repo.writeFile("a.txt", "made elsewhere\n");
    repo.git({"stash", "push", "-q", "-m", "elsewhere"});
    const std::string elsewhere = repo.revParse("stash@{0}");
    const auto listed = [&] { return repo.git({"stash", "list", "--format=%H"}); };

    writes.dropStash(repo.path(), middle, none);
    EXPECT_EQ(listed(), elsewhere + "\n" + oldest + "\n");
    EXPECT_EQ(repo.revParse(std::string(GitWriteCommands::droppedStashBackup)), middle);

    writes.restoreStash(repo.path(), oldest, none);
    EXPECT_EQ(listed(), elsewhere + "\n");
    EXPECT_EQ(repo.readFile("a.txt"), "oldest\n");

    for (const auto& gone : {middle, oldest, std::string()}) {
        EXPECT_EQ(refusal([&] { writes.dropStash(repo.path(), gone, none); }),
                  "Ese stash ya no está en la lista: no se ha tocado nada");
        EXPECT_EQ(refusal([&] { writes.restoreStash(repo.path(), gone, none); }),
                  "Ese stash ya no está en la lista: no se ha tocado nada");
    }
    EXPECT_EQ(listed(), elsewhere + "\n");
    EXPECT_EQ(repo.readFile("a.txt"), "oldest\n");
}

TEST_F(BranchTest, WorktreesForNewAndExistingBranches) {
    repo.git({"branch", "existing"});
    const std::string one = repo.root() + "/wt one";
    const std::string two = repo.root() + "/-wt two";
    writes.addWorktree(repo.path(), one, "existing", none);
    writes.addWorktree(repo.path(), two, "fresh", none);
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}, one), "existing\n");
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}, two), "fresh\n");
    EXPECT_EQ(repo.revParse("refs/heads/fresh"), base);

    writes.removeWorktree(repo.path(), two, none);
    EXPECT_FALSE(std::filesystem::exists(two));
}

// Both words of a refusal thrown by `action`: Spanish, then English.
std::pair<std::string, std::string> refusalWords(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::GitError& error) {
        if (const auto* invalid = std::get_if<core::GitError::InvalidArgument>(&error.value)) {
            return {invalid->message, invalid->englishMessage};
        }
        return {"other GitError: " + error.description(), ""};
    }
    return {"no error", ""};
}

// git keeps a worktree that is locked or holds changes not committed: said
// in the screen's terms (what happened, what can be done from here), never
// with git's advice of force options the screen does not offer; the
// worktree stays.
TEST_F(BranchTest, AWorktreeGitKeepsIsSaidInTheScreensTerms) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;
        std::string spanish;
        std::string english;
    };
    const std::string locked = " está bloqueado, así que no se ha quitado: se queda como está mientras siga bloqueado";
    const std::string lockedEn = " is locked, so it was not removed: it stays as it is while it is locked";
    const std::string changes =
        " tiene cambios sin commit (archivos modificados o sin seguimiento), así que no se ha quitado y no se "
        "pierden. Ábrelo desde la lista de worktrees para hacer commit de ellos, guardarlos en un stash o "
        "descartarlos; después podrás quitarlo.";
    const std::string changesEn =
        " has changes that are not committed (modified or untracked files), so it was not removed and they are not "
        "lost. Open it from the worktree list to commit, stash or discard them; then it can be removed.";
    const Case cases[] = {
        {"locked with a reason", [&](const std::string& at) { repo.git({"worktree", "lock", "--reason", "on a USB disk", at}); },
         " (motivo del bloqueo: on a USB disk)" + locked, " (lock reason: on a USB disk)" + lockedEn},
        {"locked", [&](const std::string& at) { repo.git({"worktree", "lock", at}); }, locked, lockedEn},
        {"a file modified", [](const std::string& at) { std::ofstream(at + "/a.txt") << "dirty\n"; },
         changes, changesEn},
        {"a file not tracked", [](const std::string& at) { std::ofstream(at + "/new.txt") << "new\n"; },
         changes, changesEn},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = repo.root() + "/kept-" + std::to_string(++made);
        writes.addWorktree(repo.path(), at, "kept-" + std::to_string(made), none);
        c.prepare(at);
        const auto [spanish, english] = refusalWords([&] { writes.removeWorktree(repo.path(), at, none); });
        EXPECT_EQ(spanish, "El worktree " + at + c.spanish);
        EXPECT_EQ(english, "The worktree " + at + c.english);
        EXPECT_TRUE(std::filesystem::exists(at));
    }
}

// The .gitignore is edited as bytes: a Latin-1 line and a CR LF line stay
// exactly, the rule is added once, the tracked file stops being tracked and
// its working file stays.
TEST_F(BranchTest, IgnoringEditsTheIgnoreFileAsBytes) {
    const std::string before = "# caf\xe9\r\n*.tmp";
    repo.writeFile(".gitignore", before);
    ::chmod((repo.path() + "/.gitignore").c_str(), 0640);
    repo.writeFile("a[1].txt", "tracked\n");
    repo.writeFile("a1.txt", "tracked too\n");
    repo.commitAll("more");
    repo.writeFile("a[1].txt", "modified\n");

    const FileChange tracked{"a[1].txt", std::nullopt, ChangeKind::modified};
    writes.ignore(repo.path(), tracked, *files, none);
    const std::string after = before + "\n/a\\[1].txt\n";
    EXPECT_EQ(repo.readFile(".gitignore"), after);
    EXPECT_EQ(repo.git({"ls-files", "--", "a1.txt", "a[1].txt"}), "a1.txt\n");
    EXPECT_EQ(repo.readFile("a[1].txt"), "modified\n");
    struct stat info {};
    ::stat((repo.path() + "/.gitignore").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Twice: the file stays as it is, the untrack call still runs (and finds
    // nothing to do).
    writes.ignore(repo.path(), tracked, *files, none);
    EXPECT_EQ(repo.readFile(".gitignore"), after);

    // An untracked file only gets its rule; a repository without .gitignore
    // gets one.
    repo.removeFile(".gitignore");
    repo.writeFile("new file ", "x\n");
    writes.ignore(repo.path(), {"new file ", std::nullopt, ChangeKind::untracked}, *files, none);
    EXPECT_EQ(repo.readFile(".gitignore"), "/new file\\ \n");
    EXPECT_EQ(repo.git({"status", "--porcelain", "--", "new file "}), "");
}

// A .gitignore that is a symbolic link (committed so, pointing at a file
// outside the repository) is never read or written through, as git itself
// refuses to: nothing is written, the target is not copied in, the link and
// the index stay as they were.
TEST_F(BranchTest, IgnoringRefusesAnIgnoreFileThatIsASymbolicLink) {
    const std::string secret = repo.makeFolder("outside") + "/secret";
    std::ofstream(secret) << "password=hunter2\n";
    ASSERT_EQ(::symlink(secret.c_str(), (repo.path() + "/.gitignore").c_str()), 0);
    repo.writeFile("build.log", "tracked\n");
    repo.commitAll("a linked ignore file");
    const std::string index = testing::indexListing(repo);

    for (const ChangeKind kind : {ChangeKind::untracked, ChangeKind::modified}) {
        const FileChange file{"build.log", std::nullopt, kind};
        EXPECT_EQ(tarv::testing::errorNumberOf([&] { writes.ignore(repo.path(), file, *files, none); }), ELOOP);
        EXPECT_EQ(std::filesystem::read_symlink(repo.path() + "/.gitignore"), secret);
        EXPECT_EQ(tarv::testing::ScratchFolder::read(secret), "password=hunter2\n");
        EXPECT_EQ(testing::indexListing(repo), index) << "nothing untracked";
    }
}

// A .gitignore that is no regular file or far larger than a list of
// patterns is refused before anything is touched: a FIFO of that name would
// otherwise hold the repository's write lane for good, a huge file be read
// whole into memory.
TEST_F(BranchTest, IgnoringRefusesAnIgnoreFileThatIsNoRegularFileOrTooLarge) {
    repo.writeFile("build.log", "tracked\n");
    repo.commitAll("a log");
    const std::string index = testing::indexListing(repo);
    const std::string path = repo.path() + "/.gitignore";
    const std::string huge = "*.tmp\n" + std::string(2 * 1024 * 1024, '#') + "\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        int error;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, EINVAL},
        {"a folder", [&] { std::filesystem::create_directory(path); }, EISDIR},
        {"a file past the bound", [&] { repo.writeFile(".gitignore", huge); }, EFBIG},
    };
    for (const Case& c : cases) {
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        int error = 0;
        EXPECT_TRUE(tarv::testing::endsWithoutAWriter(path, [&] {
            error = tarv::testing::errorNumberOf(
                [&] { writes.ignore(repo.path(), {"build.log", std::nullopt, ChangeKind::modified}, *files, none); });
        })) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
        EXPECT_EQ(testing::indexListing(repo), index) << c.name << ": nothing untracked";
        std::filesystem::remove_all(path);
    }
}

}  // namespace
}  // namespace tarv::engine

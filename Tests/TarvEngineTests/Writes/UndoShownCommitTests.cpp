// Undoing the commit the screen showed, on the real git: another writer
// moving HEAD between the screen's read and the undo (or a reset or a
// history edit, which move the branch shown too), history that is
// shallow or grafted where the undo would step back, and what counts as
// published for the undo and for a history edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using core::HistoryEdit;
using testing::refusal;

std::string shortId(const std::string& commit) { return commit.substr(0, 7); }

struct UndoShownCommitTest : testing::RealRepository {
    std::string base;
    std::string shown;
    void SetUp() override {
        repo.writeFile("a.txt", "base\n");
        base = repo.commitAll("base");
        repo.writeFile("a.txt", "shown\n");
        shown = repo.commitAll("shown");
    }
    bool hasBackup() {
        for (const char* ref :
             {"refs/tarv/backups/undone", "refs/tarv/backups/pre-reset", "refs/tarv/backups/pre-rebase"}) {
            if (repo.run({"rev-parse", "--verify", "-q", ref}).exitCode == 0) return true;
        }
        return false;
    }
};

// The screen showed "shown" on main; something else moved HEAD before the
// undo, a reset or a history edit ran. None of them writes anything, touches
// a ref or leaves a backup, and each says what changed.
TEST_F(UndoShownCommitTest, HeadMovedSinceTheScreenReadItIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(tarv::testing::TempGitRepo&)> interfere;
        std::function<std::string(tarv::testing::TempGitRepo&)> refusal;
    };
    const std::string unchanged = ". No se ha tocado nada.";
    const std::vector<Case> cases = {
        {"a commit made by another program",
         [](auto& r) {
             r.writeFile("a.txt", "theirs\n");
             r.commitAll("theirs");
         },
         [&](auto& r) {
             return "La rama main se movió: la pantalla mostraba " + shortId(shown) + " y ahora está en " +
                    shortId(r.revParse("HEAD")) + unchanged;
         }},
        {"the commit taken back by git already",
         [](auto& r) { r.git({"reset", "-q", "--soft", "HEAD~1"}); },
         [&](auto&) {
             return "La rama main se movió: la pantalla mostraba " + shortId(shown) + " y ahora está en " +
                    shortId(base) + unchanged;
         }},
        {"another branch at the same commit",
         [](auto& r) { r.git({"switch", "-q", "-c", "other"}); },
         [&](auto&) {
             return "Ya no estás donde mostraba la pantalla: mostraba main y ahora estás en other" + unchanged;
         }},
        {"a detached HEAD at the same commit",
         [](auto& r) { r.git({"switch", "-q", "--detach"}); },
         [&](auto&) {
             return "Ya no estás donde mostraba la pantalla: mostraba main y ahora estás en HEAD (sin rama)" +
                    unchanged;
         }},
    };
    const core::ShownHead screen = testing::shownHead(repo);
    ASSERT_EQ(screen, (core::ShownHead{"main", shown}));
    testing::FilesWithTemporaryFolder scriptFiles{repo.makeFolder("tmp")};
    const auto edit = [&](HistoryEdit change) {
        return [&, change] { writes.editHistory(repo.path(), change, screen, scriptFiles, none); };
    };
    bool kept = false;
    const std::vector<std::pair<const char*, std::function<void()>>> writesOfTheScreen = {
        {"undo", [&] { writes.undoLastCommit(repo.path(), screen, [&] { kept = true; }, none); }},
        {"soft reset", [&] { writes.reset(repo.path(), base, core::ResetMode::soft, screen, none); }},
        {"mixed reset", [&] { writes.reset(repo.path(), base, core::ResetMode::mixed, screen, none); }},
        {"squash", edit(HistoryEdit::squashIntoParent(shown))},
        {"move down", edit(HistoryEdit::moveDown(shown))},
    };
    for (const auto& [write, call] : writesOfTheScreen) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(write) + ", " + c.name);
            c.interfere(repo);
            const std::string head = repo.revParse("HEAD");
            const std::string index = testing::indexListing(repo);
            const std::string where = repo.git({"rev-parse", "--symbolic-full-name", "HEAD"});
            EXPECT_EQ(refusal(call), c.refusal(repo));
            EXPECT_FALSE(kept);
            EXPECT_FALSE(hasBackup());
            EXPECT_EQ(repo.revParse("HEAD"), head);
            EXPECT_EQ(repo.git({"rev-parse", "--symbolic-full-name", "HEAD"}), where);
            EXPECT_EQ(testing::indexListing(repo), index);
            EXPECT_FALSE(repo.exists(".git/index.lock"));
            repo.git({"switch", "-q", "-f", "main"});
            repo.git({"reset", "-q", "--hard", shown});
            repo.run({"branch", "-q", "-D", "other"});
        }
    }
}

// While the undo runs it holds the user's index lock: git commit cannot
// slip in. A ref update that needs no lock still cannot be overwritten: the
// branch moves only from the commit shown, the commit kept is exactly the
// one shown, and the refusal says where it is kept.
TEST_F(UndoShownCommitTest, WhileItRunsTheIndexIsLockedAndTheBranchMovesOnlyFromTheCommitShown) {
    const core::ShownHead screen = testing::shownHead(repo);
    repo.writeFile("a.txt", "edited\n");
    repo.git({"add", "a.txt"});
    std::string other;
    tarv::testing::TempGitRepo::Output commitDuringUndo;
    const std::string said = refusal([&] {
        writes.undoLastCommit(
            repo.path(), screen,
            [&] {
                commitDuringUndo = repo.run({"commit", "-q", "-m", "during"});
                other = repo.git({"commit-tree", "-p", shown, "-m", "elsewhere", shown + "^{tree}"});
                other.pop_back();
                repo.git({"update-ref", "refs/heads/main", other});
            },
            none);
    });
    EXPECT_NE(commitDuringUndo.exitCode, 0);
    EXPECT_NE(commitDuringUndo.err.find("index.lock"), std::string::npos) << commitDuringUndo.err;
    EXPECT_EQ(said,
              "La rama main se movió mientras se deshacía el commit; no se ha deshecho nada. El commit mostrado se "
              "guarda en refs/tarv/backups/undone.");
    EXPECT_EQ(repo.revParse("HEAD"), other);
    EXPECT_EQ(repo.revParse("refs/tarv/backups/undone"), shown);
    // The index was not replaced: the staged edit is still there.
    EXPECT_EQ(testing::blob(repo, ":0", "a.txt"), "edited\n");
    EXPECT_FALSE(repo.exists(".git/index.lock"));
}

// The backup and the branch's move are one ref transaction: where git
// cannot write the backup (a folder of refs holds its name), the branch and
// the index stay as they were and no backup is left.
TEST_F(UndoShownCommitTest, ABackupGitCannotWriteMovesNothing) {
    repo.git({"update-ref", "refs/tarv/backups/undone/clash", base});
    repo.writeFile("b.txt", "staged\n");
    repo.git({"add", "b.txt"});
    const std::string index = testing::indexListing(repo);
    EXPECT_THROW(writes.undoLastCommit(repo.path(), testing::shownHead(repo), [] {}, none), core::GitError);
    EXPECT_EQ(repo.revParse("HEAD"), shown);
    EXPECT_EQ(testing::indexListing(repo), index);
    EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", "refs/tarv/backups/undone"}).exitCode, 1);
    EXPECT_FALSE(repo.exists(".git/index.lock"));
}

TEST_F(UndoShownCommitTest, TakesBackExactlyTheCommitShown) {
    repo.writeFile("b.txt", "new\n");
    repo.git({"add", "b.txt"});
    EXPECT_EQ(writes.undoLastCommit(repo.path(), testing::shownHead(repo), [] {}, none).summary, "shown");
    EXPECT_EQ(repo.revParse("HEAD"), base);
    EXPECT_EQ(repo.revParse("refs/tarv/backups/undone"), shown);
    EXPECT_EQ(repo.readFile("a.txt"), "shown\n");
    // A mixed reset: the index is the parent's tree, the working tree stays.
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.txt\n?? b.txt\n");
    EXPECT_FALSE(repo.exists(".git/index.lock"));

    // On a detached HEAD the undo moves HEAD itself.
    repo.git({"switch", "-q", "--detach"});
    repo.writeFile("a.txt", "detached\n");
    const std::string detached = repo.commitAll("detached");
    writes.undoLastCommit(repo.path(), testing::shownHead(repo), [] {}, none);
    EXPECT_EQ(repo.revParse("HEAD"), base);
    EXPECT_EQ(repo.run({"symbolic-ref", "-q", "HEAD"}).exitCode, 1);
    EXPECT_EQ(repo.revParse("refs/tarv/backups/undone"), detached);
    EXPECT_EQ(repo.revParse("main"), base);
}

// The new index is the user's with only the entries that differ from the
// parent's laid over: whatever the commit did to a path (changed, added,
// removed, made executable) and whatever is staged elsewhere, it ends as
// the parent's tree, as a mixed reset leaves it, and no working file moves.
TEST_F(UndoShownCommitTest, TheIndexBecomesTheParentsTreeWhateverTheCommitAndTheStagedChanges) {
    repo.writeFile("d.txt", "to delete\n");
    repo.writeFile("x.sh", "run\n");
    repo.writeFile("dir/keep.txt", "keep\n");
    const std::string parent = repo.commitAll("parent");
    repo.writeFile("a.txt", "changed\n");
    repo.git({"rm", "-q", "d.txt"});
    repo.writeFile("dir/new.txt", "added\n");
    std::filesystem::permissions(repo.path() + "/x.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    repo.commitAll("the commit");
    repo.writeFile("dir/keep.txt", "staged elsewhere\n");
    repo.writeFile("s.txt", "staged new\n");
    repo.git({"add", "dir/keep.txt", "s.txt"});
    repo.writeFile("a.txt", "edited after\n");

    writes.undoLastCommit(repo.path(), testing::shownHead(repo), [] {}, none);
    EXPECT_EQ(repo.revParse("HEAD"), parent);
    EXPECT_EQ(repo.git({"write-tree"}), repo.git({"rev-parse", parent + "^{tree}"}));
    EXPECT_EQ(repo.readFile("a.txt"), "edited after\n");
    EXPECT_EQ(repo.readFile("dir/keep.txt"), "staged elsewhere\n");
    EXPECT_EQ(repo.readFile("dir/new.txt"), "added\n");
    EXPECT_FALSE(repo.exists("d.txt"));
    EXPECT_EQ(repo.git({"status", "--porcelain"}),
              " M a.txt\n D d.txt\n M dir/keep.txt\n M x.sh\n?? dir/new.txt\n?? s.txt\n");
    EXPECT_FALSE(repo.exists(".git/index.lock"));
}

// A commit whose parent this repository does not have (the boundary of a
// shallow clone or fetch) or does not walk to (a graft) is no first commit:
// the undo refuses instead of leaving the branch unborn with every file new.
TEST_F(UndoShownCommitTest, AShallowOrGraftedParentIsRefused) {
    const std::string source = "file://" + repo.path();
    struct Case {
        const char* name;
        // Makes a repository whose HEAD is the boundary; returns its path.
        std::function<std::string(UndoShownCommitTest&)> make;
    };
    const std::vector<Case> cases = {
        {"a shallow clone with its own commit undone, its remote removed",
         [&](UndoShownCommitTest& f) {
             const std::string clone = f.repo.makeFolder("clone");
             f.repo.git({"clone", "-q", "--depth", "1", source, clone});
             f.repo.git({"remote", "remove", "origin"}, clone);
             f.repo.git({"commit", "-q", "--allow-empty", "-m", "local"}, clone);
             f.writes.undoLastCommit(clone, testing::shownHead(f.repo, clone), [] {}, f.none);
             return clone;
         }},
        {"a shallow fetch without a remote-tracking ref",
         [&](UndoShownCommitTest& f) {
             const std::string fetched = f.repo.makeFolder("fetched");
             f.repo.git({"init", "-q", "-b", "main", fetched});
             f.repo.git({"fetch", "-q", "--depth", "1", source, "main"}, fetched);
             f.repo.git({"update-ref", "refs/heads/main", "FETCH_HEAD"}, fetched);
             f.repo.git({"reset", "-q", "--hard"}, fetched);
             return fetched;
         }},
        {"a graft file that hides the parent",
         [&](UndoShownCommitTest& f) {
             const std::string clone = f.repo.makeFolder("grafted");
             f.repo.git({"clone", "-q", source, clone});
             f.repo.git({"remote", "remove", "origin"}, clone);
             std::ofstream(clone + "/.git/info/grafts") << f.shown << "\n";
             return clone;
         }},
        {"a graft that hides the parent",
         [&](UndoShownCommitTest& f) {
             f.repo.git({"replace", "--graft", "HEAD"});
             return f.repo.path();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(*this);
        const std::string head = repo.git({"rev-parse", "HEAD"}, path);
        EXPECT_EQ(head, shown + "\n");
        const std::string undone = repo.run({"rev-parse", "-q", "--verify", "refs/tarv/backups/undone"}, path).out;
        bool kept = false;
        EXPECT_EQ(refusal([&] {
                      writes.undoLastCommit(path, testing::shownHead(repo, path), [&] { kept = true; }, none);
                  }),
                  "El commit anterior no está en este clon (historial superficial o injertado): deshacerlo vaciaría "
                  "la rama; no se ha tocado nada");
        EXPECT_FALSE(kept);
        EXPECT_EQ(repo.git({"rev-parse", "refs/heads/main"}, path), head);
        EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", "refs/tarv/backups/undone"}, path).out, undone);
        EXPECT_EQ(repo.git({"status", "--porcelain"}, path), "");
    }
}

// The message comes back as git shows it, whatever the commit object holds
// beside it: one that names another encoding comes back in UTF-8, and a
// line of the message that looks like a header is message. A replaced
// object anywhere makes the undo read the commit one step at a time.
TEST_F(UndoShownCommitTest, TheMessageComesBackAsGitShowsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> config;
        std::string message, summary, description;
        bool replaceABlob = false;
    };
    const std::vector<Case> cases = {
        {"a line like a parent header", {}, "Summary\n\nparent " + std::string(40, '1'), "Summary",
         "parent " + std::string(40, '1')},
        {"Latin-1, named in the commit", {"-c", "i18n.commitEncoding=ISO-8859-1"}, "Caf\xe9\n\nd\xe9j\xe0",
         "Caf\xc3\xa9", "d\xc3\xa9j\xc3\xa0"},
        {"Latin-1 with a replaced object", {"-c", "i18n.commitEncoding=ISO-8859-1"}, "Caf\xe9\n\nparent 1",
         "Caf\xc3\xa9", "parent 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.replaceABlob) {
            repo.writeFile("one", "one\n");
            repo.writeFile("two", "two\n");
            const std::string one = repo.git({"hash-object", "-w", "one"});
            const std::string two = repo.git({"hash-object", "-w", "two"});
            repo.git({"replace", one.substr(0, one.size() - 1), two.substr(0, two.size() - 1)});
            std::filesystem::remove(repo.path() + "/one");
            std::filesystem::remove(repo.path() + "/two");
        }
        repo.writeFile("a.txt", std::string(c.name) + "\n");
        std::vector<std::string> commit = c.config;
        commit.insert(commit.end(), {"commit", "-q", "-a", "-m", c.message});
        repo.git(commit);
        const auto message = writes.undoLastCommit(repo.path(), testing::shownHead(repo), [] {}, none);
        EXPECT_EQ(message.summary, c.summary);
        EXPECT_EQ(message.description, c.description);
        EXPECT_EQ(repo.revParse("HEAD"), shown);
        EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    }
}

// What counts as published differs. Undo never takes back a commit that any
// remote-tracking ref holds; a history edit is refused only when the commit
// is already in the branch's upstream, where rewriting it would need a force
// push, and a branch without an upstream has nothing to force.
TEST_F(UndoShownCommitTest, UndoRefusesAnyPublishedCommitAHistoryEditOnlyOneInTheUpstream) {
    repo.writeFile("a.txt", "third\n");
    const std::string third = repo.commitAll("third");
    repo.git({"remote", "add", "origin", repo.root() + "/origin.git"});
    const auto track = [](tarv::testing::TempGitRepo& r) {
        r.setConfig("branch.main.remote", "origin");
        r.setConfig("branch.main.merge", "refs/heads/main");
    };
    struct Case {
        const char* name;
        std::function<void(tarv::testing::TempGitRepo&)> publish;
        bool editRefused;
    };
    const std::vector<Case> cases = {
        {"in the upstream",
         [&](auto& r) {
             r.git({"update-ref", "refs/remotes/origin/main", third});
             track(r);
         },
         true},
        {"only on another remote's ref, the upstream behind",
         [&](auto& r) {
             r.git({"update-ref", "refs/remotes/origin/main", base});
             track(r);
             r.git({"update-ref", "refs/remotes/mirror/topic", third});
         },
         false},
        {"on a remote-tracking ref, the branch without an upstream",
         [&](auto& r) { r.git({"update-ref", "refs/remotes/origin/main", third}); }, false},
    };
    testing::FilesWithTemporaryFolder scriptFiles{repo.makeFolder("tmp")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"reset", "-q", "--hard", third});
        for (const char* ref : {"refs/remotes/origin/main", "refs/remotes/mirror/topic", "refs/tarv/backups/pre-rebase"}) {
            repo.run({"update-ref", "-d", ref});
        }
        repo.run({"config", "--unset", "branch.main.remote"});
        repo.run({"config", "--unset", "branch.main.merge"});
        c.publish(repo);

        EXPECT_EQ(refusal([&] { writes.undoLastCommit(repo.path(), testing::shownHead(repo), [] {}, none); }),
                  "Ese commit ya se subió; no se puede deshacer desde aquí");
        EXPECT_EQ(repo.revParse("HEAD"), third);
        EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", "refs/tarv/backups/undone"}).exitCode, 1);

        const auto squash = [&] {
            return writes.editHistory(repo.path(), HistoryEdit::squashIntoParent(third), testing::shownHead(repo),
                                      scriptFiles, none);
        };
        if (c.editRefused) {
            EXPECT_EQ(refusal(squash), "Ese commit ya se subió: reescribirlo obligaría a forzar el push");
            EXPECT_EQ(repo.revParse("HEAD"), third);
            EXPECT_EQ(repo.run({"rev-parse", "-q", "--verify", "refs/tarv/backups/pre-rebase"}).exitCode, 1);
        } else {
            EXPECT_EQ(squash(), core::OperationResult::completed());
            EXPECT_EQ(repo.revParse("HEAD~1"), base);
            EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), "shown\n\nthird\n\n");
        }
    }
}

}  // namespace
}  // namespace tarv::engine

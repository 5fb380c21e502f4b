// History edits (squash, move up, move down) on real linear histories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "TarvEngine/Safety/ScriptFolder.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using core::HistoryEdit;
using core::OperationResult;
using testing::refusal;

struct HistoryEditTest : testing::RealRepository {
    // The temporary folder has a single quote in its name: the script
    // folder's path must survive the shell.
    std::string temporary = repo.makeFolder("it's tmp");
    testing::FilesWithTemporaryFolder scriptFiles{temporary};
    std::vector<std::string> ids;  // c1 .. c5, oldest first

    void SetUp() override {
        for (int i = 1; i <= 5; ++i) {
            repo.writeFile("f" + std::to_string(i) + ".txt", std::to_string(i) + "\n");
            ids.push_back(repo.commitAll("m" + std::to_string(i)));
        }
    }
    // Subjects from oldest to newest.
    std::string subjects() { return repo.git({"log", "--reverse", "--format=%s"}); }
    OperationResult edit(const HistoryEdit& edit) {
        return writes.editHistory(repo.path(), edit, testing::shownHead(repo), scriptFiles, none);
    }
    std::vector<std::string> scriptFolders() { return scriptFiles.contentsOfDirectory(temporary); }
};

TEST_F(HistoryEditTest, SquashMoveUpAndMoveDown) {
    struct Case {
        const char* name;
        std::function<HistoryEdit(const std::vector<std::string>&)> edit;
        std::string subjects;
    };
    const std::vector<Case> cases{
        {"squash m4 into m3", [](auto& c) { return HistoryEdit::squashIntoParent(c[3]); }, "m1\nm2\nm3\nm5\n"},
        {"move m3 up", [](auto& c) { return HistoryEdit::moveUp(c[2]); }, "m1\nm2\nm4\nm3\nm5\n"},
        {"move m3 down", [](auto& c) { return HistoryEdit::moveDown(c[2]); }, "m1\nm3\nm2\nm4\nm5\n"},
        {"squash m2 into the root", [](auto& c) { return HistoryEdit::squashIntoParent(c[1]); }, "m1\nm3\nm4\nm5\n"},
        {"move the root up", [](auto& c) { return HistoryEdit::moveUp(c[0]); }, "m2\nm1\nm3\nm4\nm5\n"},
        {"by an abbreviated id", [](auto& c) { return HistoryEdit::moveDown(c[4].substr(0, 8)); },
         "m1\nm2\nm3\nm5\nm4\n"},
        {"by a revision relative to HEAD", [](auto&) { return HistoryEdit::moveUp("HEAD~1"); }, "m1\nm2\nm3\nm5\nm4\n"},
    };
    const std::string tip = ids.back();
    const std::string tree = repo.revParse("HEAD^{tree}");
    for (const auto& c : cases) {
        EXPECT_EQ(edit(c.edit(ids)), OperationResult::completed()) << c.name;
        EXPECT_EQ(subjects(), c.subjects) << c.name;
        EXPECT_EQ(repo.revParse("HEAD^{tree}"), tree) << c.name;
        EXPECT_EQ(repo.revParse("refs/tarv/backups/pre-rebase"), tip) << c.name;
        EXPECT_TRUE(scriptFolders().empty()) << c.name;
        repo.git({"reset", "-q", "--hard", tip});
    }
}

TEST_F(HistoryEditTest, SquashedMessageIsParentThenTarget) {
    repo.writeFile("g.txt", "g\n");
    repo.git({"add", "g.txt"});
    repo.commit("Parent\n\nbody one\n\n\n", {"--cleanup=verbatim"});
    repo.writeFile("h.txt", "h\n");
    repo.git({"add", "h.txt"});
    repo.commit("Target\n\n\n", {"--cleanup=verbatim"});
    EXPECT_EQ(edit(HistoryEdit::squashIntoParent("HEAD")), OperationResult::completed());
    const std::string object = repo.git({"cat-file", "-p", "HEAD"});
    EXPECT_EQ(object.substr(object.find("\n\n") + 2), "Parent\n\nbody one\n\nTarget\n");
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "6\n");
    EXPECT_EQ(testing::treePaths(repo, "HEAD").size(), 7u);
}

TEST_F(HistoryEditTest, Refusals) {
    repo.git({"switch", "-q", "-c", "side", ids[2]});
    repo.writeFile("side.txt", "s\n");
    const std::string side = repo.commitAll("side");
    repo.git({"switch", "-q", "main"});

    const std::vector<std::pair<std::string, HistoryEdit>> cases{
        {"Revisión inválida: HEAD ~1", HistoryEdit::moveUp("HEAD ~1")},
        {"El commit no está en la rama actual", HistoryEdit::moveUp(side)},
        {"El commit no está en la rama actual", HistoryEdit::moveUp("no-such-thing")},
        {"Ya es el commit más reciente", HistoryEdit::moveUp(ids[4])},
        {"Es el primer commit: no tiene uno anterior", HistoryEdit::moveDown(ids[0])},
        {"Es el primer commit: no tiene uno anterior", HistoryEdit::squashIntoParent(ids[0])},
    };
    for (const auto& [expected, request] : cases) {
        EXPECT_EQ(refusal([&] { edit(request); }), expected);
    }

    // A tracked change blocks; an untracked file does not.
    repo.writeFile("f1.txt", "dirty\n");
    EXPECT_EQ(refusal([&] { edit(HistoryEdit::moveUp(ids[3])); }),
              "Guarda o descarta tus cambios antes de reescribir el historial");
    repo.git({"checkout", "-q", "--", "f1.txt"});
    repo.writeFile("untracked.txt", "u\n");

    // Commits already in the upstream cannot be rewritten; newer ones can.
    const std::string remote = repo.makeFolder("remote.git");
    repo.git({"init", "-q", "--bare", remote});
    repo.git({"remote", "add", "origin", remote});
    repo.git({"push", "-q", "origin", ids[2] + ":refs/heads/main"});
    repo.git({"fetch", "-q", "origin"});
    repo.git({"branch", "-q", "--set-upstream-to=origin/main"});
    EXPECT_EQ(refusal([&] { edit(HistoryEdit::moveUp(ids[2])); }),
              "Ese commit ya se subió: reescribirlo obligaría a forzar el push");
    EXPECT_EQ(edit(HistoryEdit::moveUp(ids[3])), OperationResult::completed());
    EXPECT_EQ(subjects(), "m1\nm2\nm3\nm5\nm4\n");

    // A merge commit inside the range.
    repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    repo.writeFile("after.txt", "a\n");
    const std::string after = repo.commitAll("after");
    EXPECT_EQ(refusal([&] { edit(HistoryEdit::squashIntoParent(repo.revParse("HEAD~1"))); }),
              "Hay commits de merge en medio: no se puede reescribir con seguridad");
    EXPECT_EQ(repo.revParse("HEAD"), after);
    EXPECT_TRUE(scriptFolders().empty());
}

// Moving two commits that change the same line past each other stops on a
// conflict: the backup and the private script folder stay for continue or
// abort.
TEST_F(HistoryEditTest, ConflictLeavesTheScriptFolderAndTheBackup) {
    repo.writeFile("f1.txt", "changed by m6\n");
    repo.commitAll("m6");
    repo.writeFile("f1.txt", "changed by m7\n");
    const std::string tip = repo.commitAll("m7");
    auto result = edit(HistoryEdit::moveUp("HEAD~1"));
    EXPECT_EQ(result, OperationResult::conflicts({"f1.txt"}));
    EXPECT_EQ(repo.revParse("refs/tarv/backups/pre-rebase"), tip);
    const auto folders = scriptFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].size(), std::string("tarv-rebase-").size() + 36);
    struct stat info {};
    ASSERT_EQ(::lstat((temporary + "/" + folders[0]).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    writes.abortOperation(repo.path(), *files, [](core::RepositoryOperation) {}, none);
    EXPECT_EQ(repo.revParse("HEAD"), tip);
}

// Another copy switches to another branch, or commits, just as the edit's
// rebase starts. git is told the branch shown and, before it changes
// anything, the script in place of its editor checks that it rewrites
// exactly that branch from the tip shown with HEAD still on it: the edit is
// refused, saying what changed, and every branch keeps its commits.
TEST_F(HistoryEditTest, AnEditRewritesTheBranchAndTipShownOrNothing) {
    repo.git({"switch", "-q", "-c", "other", ids[2]});
    repo.writeFile("other.txt", "o\n");
    const std::string otherTip = repo.commitAll("other's own");
    repo.git({"switch", "-q", "main"});
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"a switch", [&] { repo.git({"switch", "-q", "other"}); },
         "Ya no estás donde mostraba la pantalla: mostraba main y ahora estás en other. No se ha tocado nada."},
        {"a commit", [&] {
             repo.writeFile("new.txt", "n\n");
             repo.commitAll("meanwhile");
         },
         "La rama main se movió: la pantalla mostraba "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const core::ShownHead shown = testing::shownHead(repo);
        std::string mainThen;
        const GitWriteCommands racing{testing::executorWithWriteBefore(
            repo, [](const auto& command) { return command.size() > 1 && command[0] == "rebase"; },
            [&] {
                c.meanwhile();
                mainThen = repo.revParse("refs/heads/main");
            })};
        const std::string said = refusal(
            [&] { racing.editHistory(repo.path(), HistoryEdit::squashIntoParent(ids[4]), shown, scriptFiles, none); });
        EXPECT_TRUE(said.starts_with(c.said)) << said;
        EXPECT_EQ(repo.revParse("refs/heads/other"), otherTip);
        EXPECT_EQ(repo.revParse("refs/heads/main"), mainThen);
        EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "REBASE_HEAD"}).exitCode, 1);
        EXPECT_TRUE(scriptFolders().empty());
        repo.git({"switch", "-q", "main"});
        repo.git({"reset", "-q", "--hard", ids[4]});
    }
}

// A reset while another copy points HEAD at another branch (the last step
// of its switch) moves the branch shown, from the tip shown, and no other.
// Should any branch's commits end up on no branch and in no backup
// meanwhile (here a branch deleted from a shell), they are kept and the
// reset, which is done, comes with a notice saying where.
TEST_F(HistoryEditTest, AResetMovesTheBranchShownAndKeepsWhatFellOffAnyBranch) {
    repo.git({"switch", "-q", "-c", "other", ids[2]});
    repo.writeFile("other.txt", "o\n");
    const std::string otherTip = repo.commitAll("other's own");
    repo.git({"switch", "-q", "-c", "side", ids[2]});
    repo.writeFile("side.txt", "s\n");
    const std::string sideTip = repo.commitAll("side's own");
    repo.git({"switch", "-q", "main"});
    struct Case {
        const char* name;
        core::ResetMode mode;
        std::vector<std::string> meanwhile;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"soft, HEAD moved to other", core::ResetMode::soft, {"symbolic-ref", "HEAD", "refs/heads/other"}, "no notice"},
        {"mixed, HEAD moved to other", core::ResetMode::mixed, {"symbolic-ref", "HEAD", "refs/heads/other"},
         "no notice"},
        {"a branch deleted", core::ResetMode::mixed, {"branch", "-q", "-D", "side"},
         "Otro programa cambió el repositorio durante la reescritura; los commits que quedaron fuera de toda rama "
         "se guardan en refs/tarv/backups/orphaned."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const core::ShownHead shown = testing::shownHead(repo);
        const GitWriteCommands racing{testing::executorWithWriteBefore(
            repo,
            [](const auto& command) {
                return command[0] == "reset" || (command[0] == "update-ref" && command[1] == "-m");
            },
            [&] { repo.git(c.meanwhile); })};
        EXPECT_EQ(testing::notice([&] { racing.reset(repo.path(), ids[3], c.mode, shown, none); }), c.said);
        EXPECT_EQ(repo.revParse("refs/heads/main"), ids[3]);
        EXPECT_EQ(repo.revParse("refs/tarv/backups/pre-reset"), ids[4]);
        EXPECT_EQ(repo.revParse("refs/heads/other"), otherTip);
        repo.git({"symbolic-ref", "HEAD", "refs/heads/main"});
        repo.git({"reset", "-q", "--hard", ids[4]});
    }
    EXPECT_EQ(repo.revParse("refs/tarv/backups/orphaned"), sideTip);
}

// Each backup of a tip a write moves the branch off keeps the one before it:
// the newest holds the plain name, the older one the first numbered name.
TEST_F(HistoryEditTest, TwoWritesInARowKeepBothBackups) {
    struct Case {
        const char* name;
        std::string backup;
        std::function<void()> write;
    };
    const std::vector<Case> cases = {
        {"reset", std::string(GitWriteCommands::preResetBackup),
         [&] { writes.reset(repo.path(), "HEAD~1", core::ResetMode::soft, testing::shownHead(repo), none); }},
        {"rebase", std::string(GitWriteCommands::preRebaseBackup),
         [&] { EXPECT_EQ(writes.rebase(repo.path(), ids[0], none), OperationResult::completed()); }},
        {"history edit", std::string(GitWriteCommands::preRebaseBackup),
         [&] { EXPECT_EQ(edit(HistoryEdit::moveUp("HEAD~1")), OperationResult::completed()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"reset", "-q", "--hard", ids[4]});
        std::vector<std::string> tips;
        for (const char* name : {"first", "second"}) {
            repo.writeFile(std::string(name) + ".txt", name);
            tips.push_back(repo.commitAll(name));
            c.write();
        }
        EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/tarv/backups/"}),
                  c.backup + " " + tips[1] + "\n" + c.backup + "-1 " + tips[0] + "\n");
        for (const auto& ref : {c.backup, c.backup + "-1"}) repo.git({"update-ref", "-d", ref});
    }
}

// A write that git refuses moves no backup: a reset whose branch another
// program moved after the check (the reset names the tip it moves from, so
// git refuses and the other program's move stays), a rebase over unstaged
// changes, and a history edit whose branch gained a commit just before git
// started.
TEST_F(HistoryEditTest, AWriteGitRefusesMovesNoBackup) {
    struct Case {
        const char* name;
        std::string backup;
        std::function<bool(const std::vector<std::string>&)> at;
        std::function<void()> meanwhile;
        std::function<void(const GitWriteCommands&, const core::ShownHead&)> write;
        std::string said;
        std::string branchAfter;
    };
    std::string made;
    const std::vector<Case> cases = {
        {"reset beside a move of its branch", std::string(GitWriteCommands::preResetBackup),
         [](const auto& command) { return command[0] == "update-ref" && command[1] == "-m"; },
         [&] { repo.git({"update-ref", "refs/heads/main", ids[2]}); },
         [&](const auto& w, const auto& shown) { w.reset(repo.path(), ids[3], core::ResetMode::soft, shown, none); },
         "Otro programa cambió el repositorio durante la reescritura; los commits que quedaron fuera de toda rama "
         "se guardan en refs/tarv/backups/orphaned.",
         ids[2]},
        {"rebase over unstaged changes", std::string(GitWriteCommands::preRebaseBackup),
         [](const auto&) { return false; }, [] {},
         [&](const auto& w, const auto&) {
             repo.writeFile("f1.txt", "unstaged\n");
             w.rebase(repo.path(), ids[0], none);
         },
         "", ids[4]},
        {"history edit beside a commit", std::string(GitWriteCommands::preRebaseBackup),
         [](const auto& command) { return command[0] == "rebase"; },
         [&] {
             repo.writeFile("g.txt", "g\n");
             made = repo.commitAll("made meanwhile");
         },
         [&](const auto& w, const auto& shown) {
             w.editHistory(repo.path(), HistoryEdit::moveUp(ids[3]), shown, scriptFiles, none);
         },
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.git({"reset", "-q", "--hard", ids[4]});
        repo.git({"update-ref", c.backup, ids[0]});
        const core::ShownHead shown = testing::shownHead(repo);
        const GitWriteCommands racing{testing::executorWithWriteBefore(repo, c.at, c.meanwhile)};
        try {
            c.write(racing, shown);
            ADD_FAILURE() << "git did not refuse";
        } catch (const core::GitError& error) {
            if (!c.said.empty()) {
                EXPECT_EQ(refusal([&] { throw error; }), c.said);
            }
        }
        EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname) %(objectname)", c.backup, c.backup + "-*"}),
                  c.backup + " " + ids[0] + "\n");
        EXPECT_EQ(repo.revParse("refs/heads/main"), c.branchAfter.empty() ? made : c.branchAfter);
        repo.git({"update-ref", "-d", c.backup});
    }
}

// An edit killed midway leaves its script folder behind. The next edit (as
// the next opening of a repository) removes the folders whose owner is
// gone; a folder whose program still runs, one just being made and one a
// stopped rebase still needs stay until they are done with.
TEST_F(HistoryEditTest, ScriptFoldersWhoseOwnerIsGoneAreRemoved) {
    const std::string listed = repo.git({"rev-parse", "--absolute-git-dir"});
    const std::string gitDir = listed.substr(0, listed.size() - 1);
    const auto made = [&](const std::string& name) {
        const std::string path = temporary + "/" + name;
        ScriptFolder::create(path);
        return path;
    };
    // Killed: its mark is still there, held by nobody.
    const std::string killed = made("tarv-rebase-killed");
    scriptFiles.writeFile(killed + "/owner", core::toBytes("locked\n"));
    scriptFiles.writeFile(killed + "/gitdir", core::toBytes(gitDir));
    scriptFiles.writeFile(killed + "/todo", core::toBytes("pick " + ids[4] + "\n"));
    const std::string running = made("tarv-rebase-running");
    const OwnerMark owner = ScriptFolder::claim(running, gitDir, scriptFiles);
    made("tarv-rebase-starting");

    EXPECT_EQ(edit(HistoryEdit::moveUp(ids[3])), OperationResult::completed());
    auto left = scriptFolders();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"tarv-rebase-running", "tarv-rebase-starting"}));

    // A rebase stopped on a conflict with a squash's message step still to
    // run from its folder keeps the folder until the rebase is over.
    scriptFiles.removeItem(temporary + "/tarv-rebase-starting");
    repo.writeFile("f1.txt", "changed by m6\n");
    repo.commitAll("m6");
    repo.writeFile("f1.txt", "changed by m7\n");
    repo.commitAll("m7");
    ASSERT_EQ(edit(HistoryEdit::moveUp("HEAD~1")), OperationResult::conflicts({"f1.txt"}));
    auto folders = scriptFolders();
    folders.erase(std::find(folders.begin(), folders.end(), "tarv-rebase-running"));
    ASSERT_EQ(folders.size(), 1u);
    const std::string stopped = temporary + "/" + folders[0];
    const std::string todo = gitDir + "/rebase-merge/git-rebase-todo";
    const auto listedSteps = scriptFiles.readFile(todo, core::FileStore::gitFileLimit);
    ASSERT_TRUE(listedSteps);
    std::string steps(core::byteView(*listedSteps));
    steps += "exec git commit --amend -q --no-verify -F " + ScriptFolder::shellQuoted(stopped + "/message") + "\n";
    scriptFiles.writeFile(todo, core::toBytes(steps));
    ScriptFolder::removeLeftovers(scriptFiles, temporary);
    EXPECT_EQ(scriptFolders().size(), 2u);
    writes.abortOperation(repo.path(), scriptFiles, [](core::RepositoryOperation) {}, none);
    ScriptFolder::removeLeftovers(scriptFiles, temporary);
    EXPECT_EQ(scriptFolders(), std::vector<std::string>{"tarv-rebase-running"});
}

TEST_F(HistoryEditTest, TheScriptFolderIsNeverTakenOver) {
    const std::string path = temporary + "/" + ScriptFolder::newName();
    ScriptFolder::create(path);
    EXPECT_THROW(ScriptFolder::create(path), std::filesystem::filesystem_error);
    std::filesystem::create_symlink(temporary, temporary + "/link");
    EXPECT_THROW(ScriptFolder::create(temporary + "/link"), std::filesystem::filesystem_error);
    EXPECT_EQ(ScriptFolder::shellQuoted("/tmp/it's"), "'/tmp/it'\\''s'");
    EXPECT_NE(ScriptFolder::newName(), ScriptFolder::newName());
}

}  // namespace
}  // namespace tarv::engine

// What is on disk before and after each operation that can lose work, in one
// table: the working tree's files, and what the operation promises about the
// history and the recovery points.
#include <gtest/gtest.h>

#include "TarvEngineTests/Safety/GuardedDiscard.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using core::HistoryEdit;
using core::OperationResult;
using Files = std::map<std::string, std::string>;
using tarv::testing::TempGitRepo;
using testing::disk;

// Fixture for one table row, built directly in the loop below rather than by TEST_F; TestBody is
// overridden empty only so the type can be constructed. Each Runner gets its own repository, so
// rows never see each other's state.
struct Runner : testing::RealRepository {
    // History edits keep their script folder inside the test's folder.
    testing::FilesWithTemporaryFolder scriptFiles{repo.makeFolder("tmp")};
    void TestBody() override {}
};

// One row of the table: a named preparation, the operation, the expected working tree and any
// further checks. check defaults to a no-op, so a row may leave it out.
struct Operation {
    const char* name;
    // Makes the repository's state before the operation.
    std::function<void(TempGitRepo&)> prepare;
    // Runs the operation; may check what it returned.
    std::function<void(Runner&)> run;
    // The working tree afterwards; none: exactly as before.
    std::optional<Files> after;
    // Further promises (history, refs, index).
    std::function<void(Runner&)> check = [](Runner&) {};
};

// Leaves a history whose subjects are "first\nsecond\n", with a.txt added by the first commit and
// b.txt by the second.
void twoCommits(TempGitRepo& repo) {
    repo.writeFile("a.txt", "a1\n");
    repo.commitAll("first");
    repo.writeFile("b.txt", "b1\n");
    repo.commitAll("second");
}

// main and other both change c.txt from "base", so merging or rebasing onto other conflicts on
// c.txt alone. t.txt exists only on other and keep.txt is untouched on both; the repository ends
// on main.
void conflictingBranches(TempGitRepo& repo) {
    repo.writeFile("c.txt", "base\n");
    repo.writeFile("keep.txt", "keep\n");
    repo.commitAll("base");
    repo.git({"switch", "-q", "-c", "other"});
    repo.writeFile("c.txt", "theirs\n");
    repo.writeFile("t.txt", "from other\n");
    repo.commitAll("theirs");
    repo.git({"switch", "-q", "main"});
    repo.writeFile("c.txt", "ours\n");
    repo.commitAll("ours");
}

// Commit subjects oldest first, one per line.
std::string subjects(testing::RealRepository& f) { return f.repo.git({"log", "--reverse", "--format=%s"}); }

TEST(DiskBeforeAndAfter, OperationsThatCanLoseWork) {
    // Changes of every kind, for commit and discard.
    auto dirty = [](TempGitRepo& repo) {
        // A base commit, then one change of each kind: m.txt edited and extended, d.txt deleted,
        // old.txt renamed in the index, u.txt untracked, and a binary x.bin. keep.txt stays
        // unchanged as a control.
        repo.writeFile("m.txt", "m1\nm2\n");
        repo.writeFile("d.txt", "d\n");
        repo.writeFile("keep.txt", "keep\n");
        repo.writeFile("old.txt", "renamed\n");
        repo.commitAll("base");
        repo.writeFile("m.txt", "m1 edited\nm2\nm3\n");
        repo.removeFile("d.txt");
        repo.git({"mv", "old.txt", "new.txt"});
        repo.writeFile("u.txt", "untracked\n");
        // The length 3 is needed because the bytes begin with a NUL, which would end a plain C
        // string at once.
        repo.writeFile("x.bin", std::string("\x00\xff\xfe", 3));
    };
    // Those changes as the status lists them, for the discard.
    const auto dirtyChanges = [](Runner& f) {
        // The status entries for every dirty path; the rename is listed under its new name.
        return testing::listedChanges(f.snapshots, f.repo.path(), {"m.txt", "d.txt", "new.txt", "u.txt", "x.bin"});
    };

    const std::vector<Operation> operations{
        {"commit of whole files and one chosen line", dirty,
         [](auto& f) {
             // Commits d.txt's deletion and u.txt whole, plus only the added "m3" line of m.txt;
             // the edit to m.txt's first line stays unstaged, so the disk must not change.
             const core::Diff diff = f.diffOf("m.txt");
             auto chosen = testing::linesWhere(diff, [](const core::DiffLine& l) { return l.text == "m3"; });
             f.writes.commit(f.repo.path(), f.message("Pick"),
                             core::CommitSelection{{"d.txt", "u.txt"}, {{"m.txt", false, diff, chosen}}}, false,
                             f.none);
         },
         std::nullopt,
         [](auto& f) {
             // Traced: the base "m1\nm2\n" plus the chosen "m3" gives "m1\nm2\nm3\n". d.txt is
             // gone from HEAD, and x.bin was never chosen, so it is absent too.
             EXPECT_EQ(testing::blob(f.repo, "HEAD", "m.txt"), "m1\nm2\nm3\n");
             EXPECT_EQ(testing::blob(f.repo, "HEAD", "d.txt"), "<none>");
             EXPECT_EQ(testing::blob(f.repo, "HEAD", "u.txt"), "untracked\n");
             EXPECT_EQ(testing::blob(f.repo, "HEAD", "x.bin"), "<none>");
         }},
        {"discard after a snapshot", dirty,
         [&](auto& f) {
             // Every change is undone on disk: m.txt and d.txt return to the base, new.txt goes
             // back to old.txt, and the untracked u.txt and x.bin are removed.
             const auto made = testing::discardGuarded(f.snapshots, f.repo.path(), dirtyChanges(f), 100);
             EXPECT_TRUE(made.quiet());
         },
         Files{{"d.txt", "d\n"}, {"keep.txt", "keep\n"}, {"m.txt", "m1\nm2\n"}, {"old.txt", "renamed\n"}},
         [](auto& f) {
             EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "");
         }},
        {"discard, then undo from the snapshot", dirty,
         [&](auto& f) {
             const auto made = testing::discardGuarded(f.snapshots, f.repo.path(), dirtyChanges(f), 100);
             // Restoring from the snapshot's reference and paths must give back the tree exactly
             // as before the discard, untracked and binary files included.
             EXPECT_EQ(testing::undoGuarded(f.snapshots, f.repo.path(), made.reference, made.paths, 101),
                       core::SnapshotRestore{});
         },
         std::nullopt},
        {"undo of the last commit", twoCommits,
         [](auto& f) {
             // The returned summary names the undone commit. b.txt stays on disk and only becomes
             // untracked.
             EXPECT_EQ(f.writes.undoLastCommit(f.repo.path(), testing::shownHead(f.repo), [] {}, f.none).summary,
                       "second");
         },
         std::nullopt,
         [](auto& f) {
             EXPECT_EQ(subjects(f), "first\n");
             EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "?? b.txt\n");
         }},
        {"undo of a repository's first commit",
         [](TempGitRepo& repo) {
             repo.writeFile("a.txt", "a\n");
             repo.writeFile("dir/b.txt", "b\n");
             repo.commitAll("only");
         },
         [](auto& f) { f.writes.undoLastCommit(f.repo.path(), testing::shownHead(f.repo), [] {}, f.none); },
         std::nullopt,
         [](auto& f) {
             // With no parent to return to, HEAD becomes unborn yet still points at main, the
             // index is emptied, and both files remain on disk as untracked.
             EXPECT_EQ(f.repo.run({"rev-parse", "--verify", "-q", "HEAD"}).exitCode, 1);
             EXPECT_EQ(f.repo.git({"symbolic-ref", "HEAD"}), "refs/heads/main\n");
             EXPECT_EQ(testing::indexListing(f.repo), "");
             EXPECT_EQ(f.repo.git({"status", "--porcelain", "--untracked-files=all"}), "?? a.txt\n?? dir/b.txt\n");
         }},
        {"merge with conflicts", conflictingBranches,
         [](auto& f) {
             // The conflict leaves markers in c.txt and brings in t.txt from other, while keep.txt
             // is untouched.
             EXPECT_EQ(f.writes.merge(f.repo.path(), "other", f.none), core::MergeResult::conflicts({"c.txt"}));
         },
         Files{{"c.txt", "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> other\n"},
               {"keep.txt", "keep\n"},
               {"t.txt", "from other\n"}}},
        {"rebase with conflicts, then abort", conflictingBranches,
         [](auto& f) {
             // After the abort, the files and history match the start, and the pre-rebase backup
             // still holds the tip the rebase began from.
             EXPECT_EQ(f.writes.rebase(f.repo.path(), "other", f.none), OperationResult::conflicts({"c.txt"}));
             f.writes.abortOperation(f.repo.path(), *f.files, [](core::RepositoryOperation) {}, f.none);
         },
         std::nullopt,
         [](auto& f) {
             EXPECT_EQ(subjects(f), "base\nours\n");
             EXPECT_EQ(f.repo.revParse("refs/tarv/backups/pre-rebase"), f.repo.revParse("HEAD"));
         }},
        {"squash of a commit into its parent", twoCommits,
         [](auto& f) {
             // A third commit is made first so that squashing second into first leaves a commit
             // above the rewritten range.
             f.repo.writeFile("c.txt", "c\n");
             f.repo.commitAll("third");
             EXPECT_EQ(
                 f.writes.editHistory(f.repo.path(), HistoryEdit::squashIntoParent("HEAD~1"),
                                      testing::shownHead(f.repo), f.scriptFiles, f.none),
                 OperationResult::completed());
         },
         Files{{"a.txt", "a1\n"}, {"b.txt", "b1\n"}, {"c.txt", "c\n"}},
         [](auto& f) {
             EXPECT_EQ(subjects(f), "first\nthird\n");
             EXPECT_EQ(f.repo.git({"log", "-1", "--format=%B", "HEAD~1"}), "first\n\nsecond\n\n");
         }},
        {"move of a commit", twoCommits,
         [](auto& f) {
             // Moving HEAD down swaps its order with first; the files on disk stay the same.
             EXPECT_EQ(f.writes.editHistory(f.repo.path(), HistoryEdit::moveDown("HEAD"), testing::shownHead(f.repo),
                                            f.scriptFiles, f.none),
                       OperationResult::completed());
         },
         std::nullopt, [](auto& f) { EXPECT_EQ(subjects(f), "second\nfirst\n"); }},
        {"deletion of a branch, then its restore from the backup", twoCommits,
         [](auto& f) {
             // topic points at HEAD~1; its deletion must leave a backup under
             // refs/tarv/backups/deleted/, and a branch made again from that backup must land on
             // the same commit.
             f.repo.git({"branch", "topic", "HEAD~1"});
             f.writes.deleteBranch(f.repo.path(), "topic", true, f.none);
             EXPECT_EQ(f.repo.run({"rev-parse", "--verify", "-q", "refs/heads/topic"}).exitCode, 1);
             f.repo.git({"branch", "topic", "refs/tarv/backups/deleted/topic"});
         },
         std::nullopt, [](auto& f) { EXPECT_EQ(f.repo.revParse("refs/heads/topic"), f.repo.revParse("HEAD~1")); }},
    };

    // The state before each operation is read only after its preparation, so that state is what
    // the run is compared against.
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        Runner f;
        operation.prepare(f.repo);
        const Files before = disk(f.repo);
        operation.run(f);
        // A row with no expected tree asserts that the disk is byte for byte what it was before
        // the run.
        EXPECT_EQ(disk(f.repo), operation.after.value_or(before));
        operation.check(f);
    }
}

}  // namespace
}  // namespace tarv::engine

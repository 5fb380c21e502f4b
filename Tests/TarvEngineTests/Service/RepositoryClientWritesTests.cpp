// Working-tree and reference writes through the live client on real git.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using testing::refusal;
using tarv::testing::TempGitRepo;
// none is a default-constructed stop_token with no stop state, so stop_requested() is always false
// and no call here is ever cancelled.
const std::stop_token none;

// Builds a CommitMessage from a summary and a description, with the third member left empty; tests
// compare these against what headMessage reads back, e.g. message("Add a", "Only a.").
core::CommitMessage message(std::string summary, std::string description = "") {
    return core::CommitMessage{std::move(summary), std::move(description), {}};
}

// Reduces a status listing to its paths, in the order status gave them, so an expectation can be a
// plain vector such as {"b.txt"}.
std::vector<std::string> paths(const std::vector<core::FileChange>& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.path);
    return result;
}

// Each test gets a fresh temporary repository and a live client on it; members initialize in
// declaration order, so repo must stay declared before client and path, which both read it.
struct RepositoryClientWrites : ::testing::Test {
    TempGitRepo repo;
    std::shared_ptr<GitRepositoryClientLive> client = testing::liveClient(repo);
    // A reference into repo's own string, valid only as long as the fixture lives.
    const std::string& path = repo.path();

    // Strips trailing newlines and spaces, so a one-line output such as rev-parse's "<hash>\n"
    // compares equal to a bare hash.
    std::string trimmedGit(const std::vector<std::string>& arguments) {
        std::string out = repo.git(arguments);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // symbolic-ref --short prints the branch name only while HEAD is attached to a branch; it
    // fails when HEAD is detached.
    std::string currentBranch() { return trimmedGit({"symbolic-ref", "--short", "HEAD"}); }
};

TEST_F(RepositoryClientWrites, CommitTakesOnlyTheSelectionAndAmendRewritesTheMessage) {
    repo.writeFile("a.txt", "a\n");
    repo.writeFile("b.txt", "b\n");
    // Amending before any commit exists is refused with the client's Spanish message.
    EXPECT_EQ(refusal([&] { client->amend(path, message("Nothing yet"), {}, none); }),
              "No hay ningún commit que modificar");

    // a.txt and b.txt are both new but only a.txt is selected; status afterwards listing b.txt
    // alone shows the selection bounded the commit.
    client->commitIncluding(path, message("Add a", "Only a."), {"a.txt"}, none);
    EXPECT_EQ(client->headMessage(path, none)->message, message("Add a", "Only a."));
    EXPECT_EQ(paths(client->status(path, none).files), std::vector<std::string>{"b.txt"});

    // The tree is captured first: an amend with an empty selection must change only the message,
    // so the tree stays the same and history still holds one commit, not two.
    const std::string tree = trimmedGit({"rev-parse", "HEAD^{tree}"});
    client->amend(path, message("Add the letter a"), {}, none);
    EXPECT_EQ(client->headMessage(path, none)->message, message("Add the letter a"));
    EXPECT_EQ(trimmedGit({"rev-parse", "HEAD^{tree}"}), tree);
    EXPECT_EQ(client->history(path, 0, 100, none).size(), 1u);
}

// An amend is bound to the commit whose message it loaded: a commit made
// outside after the message was loaded is never rewritten in its place.
// Bound to the commit HEAD is at, the amend goes through.
TEST_F(RepositoryClientWrites, AnAmendRewritesOnlyTheCommitWhoseMessageItLoaded) {
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("first");
    repo.writeFile("b.txt", "b\n");
    const std::string second = repo.commitAll("second");
    // The loaded message carries the commit it was read from, second; the amend below is bound to
    // it through shownHead.
    const auto loaded = client->headMessage(path, none);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (core::HeadMessage{second, message("second")}));

    repo.writeFile("c.txt", "c\n");
    // A commit made behind the client's back after the message was loaded, so main now stands past
    // the commit the amend was prepared for.
    const std::string outside = repo.commitAll("Important outside work");
    core::CommitSelection selection;
    selection.shownHead = core::ShownHead{"main", loaded->commit};
    try {
        client->amend(path, loaded->message, selection, none);
        ADD_FAILURE() << "the amend went through";
    } catch (const core::GitError& error) {
        // The refusal must be the InvalidArgument alternative; any other GitError fails here and
        // prints its description.
        const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
        ASSERT_NE(refused, nullptr) << error.description();
        // Both commits are named by their first seven characters: the one whose message was loaded
        // and the one main is at now.
        EXPECT_EQ(refused->englishMessage,
                  "The amend was not made: it loaded the message of " + second.substr(0, 7) +
                      ", and the branch main is now at " + outside.substr(0, 7) +
                      ". Nothing was touched. To go on, cancel amending (\u201CCancel amending the commit\u201D in the "
                      "command palette), then amend again (\u201CAmend the last commit\u201D) to load the message of "
                      "the commit it is at now.");
    }
    // All three commits remain and HEAD is still outside, so the refused amend wrote nothing.
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Important outside work\nsecond\nfirst\n");
    EXPECT_EQ(trimmedGit({"rev-parse", "HEAD"}), outside);

    // Reloading binds the selection to the current HEAD; the amend then rewrites outside's message
    // and leaves the earlier commits alone.
    const auto again = client->headMessage(path, none);
    ASSERT_TRUE(again);
    selection.shownHead = core::ShownHead{"main", again->commit};
    client->amend(path, message("Important outside work, reworded"), selection, none);
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "Important outside work, reworded\nsecond\nfirst\n");
}

// A merge whose only conflict was resolved to the current side has a result
// equal to HEAD and nothing to include: the commit that completes it
// records both parents. Once the merge has ended, an empty commit is
// refused as before.
TEST_F(RepositoryClientWrites, AMergeResolvedWhollyToTheCurrentSideCompletesWithNothingIncluded) {
    repo.writeFile("a.txt", "base\n");
    repo.commitAll("base");
    // Both branches change a.txt away from base, so merging rb3 into main conflicts on that file.
    repo.git({"switch", "-q", "-c", "rb3"});
    repo.writeFile("a.txt", "theirs\n");
    const std::string theirs = repo.commitAll("theirs");
    repo.git({"switch", "-q", "main"});
    repo.writeFile("a.txt", "ours\n");
    const std::string ours = repo.commitAll("ours");
    ASSERT_TRUE(std::holds_alternative<core::MergeResult::Conflicts>(client->merge(path, "rb3", none).value));
    // Taking our side puts back exactly ours' content, so status lists no files while the merge is
    // still in progress.
    client->resolve(path, "a.txt", core::ConflictResolution::mine, none);
    const auto status = client->status(path, none);
    EXPECT_TRUE(status.files.empty());
    EXPECT_EQ(status.operation, core::RepositoryOperation::merge);

    core::CommitSelection selection;
    selection.shownHead = testing::shownHead(repo);
    // completesMerge lets a commit with nothing included go through; rev-list --parents prints the
    // commit followed by its parents, here ours first, then theirs.
    selection.completesMerge = true;
    client->commit(path, message("Merge branch 'rb3'"), selection, none);
    EXPECT_EQ(trimmedGit({"rev-list", "--parents", "-n", "1", "HEAD"}),
              trimmedGit({"rev-parse", "HEAD"}) + " " + ours + " " + theirs);
    // The merge commit's tree is ours' tree, and clearing operation to nullopt shows the merge
    // state is gone.
    EXPECT_EQ(trimmedGit({"rev-parse", "HEAD^{tree}"}), trimmedGit({"rev-parse", ours + "^{tree}"}));
    EXPECT_EQ(repo.readFile("a.txt"), "ours\n");
    EXPECT_EQ(client->status(path, none).operation, std::nullopt);

    // Once the merge has ended, the same selection, completesMerge still set, is refused as empty,
    // and the last subject is still the merge's.
    selection.shownHead = testing::shownHead(repo);
    EXPECT_EQ(refusal([&] { client->commit(path, message("Merge branch 'rb3'"), selection, none); }),
              "No hay archivos incluidos en el commit");
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Merge branch 'rb3'\n");
}

TEST_F(RepositoryClientWrites, DiscardKeepsASnapshotThatBringsTheFilesBack) {
    repo.writeFile("kept.txt", "committed\n");
    repo.writeFile("old-name.txt", "moved\n");
    repo.commitAll("Base");
    repo.writeFile("kept.txt", "edited\n");
    repo.writeFile("new.txt", "untracked\n");
    // git mv stages a rename, so status reports three entries: modified kept.txt, untracked
    // new.txt, and the rename.
    repo.git({"mv", "old-name.txt", "new-name.txt"});

    auto files = client->status(path, none).files;
    ASSERT_EQ(files.size(), 3u);
    // rfind with position 0 only matches at the start, so this checks the returned reference lies
    // under refs/tarv/snapshots/.
    const std::string reference = client->discard(path, files, none);
    EXPECT_EQ(reference.rfind("refs/tarv/snapshots/", 0), 0u) << reference;
    EXPECT_TRUE(client->status(path, none).files.empty());
    EXPECT_EQ(repo.readFile("kept.txt"), "committed\n");
    EXPECT_FALSE(repo.exists("new.txt"));

    // The restore is given both sides of the rename; afterwards new-name.txt is back and
    // old-name.txt gone, as before the discard.
    client->restoreSnapshot(path, reference, {"kept.txt", "new.txt", "new-name.txt", "old-name.txt"}, none);
    EXPECT_EQ(repo.readFile("kept.txt"), "edited\n");
    EXPECT_EQ(repo.readFile("new.txt"), "untracked\n");
    EXPECT_EQ(repo.readFile("new-name.txt"), "moved\n");
    EXPECT_FALSE(repo.exists("old-name.txt"));
}

TEST_F(RepositoryClientWrites, AFailedSnapshotDiscardsNothing) {
    repo.writeFile("a.txt", "committed\n");
    repo.commitAll("Base");
    repo.writeFile("a.txt", "edited\n");
    repo.writeFile("new.txt", "untracked\n");
    auto files = client->status(path, none).files;
    // A file where the snapshots' folder belongs: the snapshot's reference
    // cannot be written.
    repo.writeFile(".git/refs/tarv/snapshots", "in the way\n");
    // The discard throws while the edit and the untracked file remain as they were: nothing in the
    // tree moved before the snapshot reference existed.
    EXPECT_THROW(client->discard(path, files, none), core::GitError);
    EXPECT_EQ(repo.readFile("a.txt"), "edited\n");
    EXPECT_EQ(repo.readFile("new.txt"), "untracked\n");
    // After the failure the client's write queue keeps no entry for this repository.
    EXPECT_FALSE(client->writeQueue()->knows(path));
}

TEST_F(RepositoryClientWrites, StashesRoundTripWithTheirMessage) {
    repo.writeFile("a.txt", "one\n");
    repo.commitAll("Base");
    // With a clean working tree there is nothing to stash, so the stash is refused.
    EXPECT_EQ(refusal([&] { client->stash(path, "nothing", none); }), "No hay cambios que guardar");

    repo.writeFile("a.txt", "two\n");
    // new.txt is untracked, yet the stash removes it and restoreStash brings it back, so untracked
    // files go into the stash too.
    repo.writeFile("new.txt", "untracked\n");
    client->stash(path, "work in progress", none);
    EXPECT_TRUE(client->status(path, none).files.empty());
    auto stashes = client->stashes(path, 10, none);
    ASSERT_EQ(stashes.size(), 1u);
    EXPECT_EQ(stashes[0].message, "work in progress");
    // The reflog subject shows the stored message carries a "tarv: " prefix that stashes() does
    // not return.
    EXPECT_EQ(trimmedGit({"log", "-1", "--format=%gs", "-g", "refs/stash"}), "On main: tarv: work in progress");

    // restoreStash takes the stash's commit id; the empty list afterwards shows restoring also
    // removes the entry.
    client->restoreStash(path, stashes[0].commit, none);
    EXPECT_EQ(repo.readFile("a.txt"), "two\n");
    EXPECT_EQ(repo.readFile("new.txt"), "untracked\n");
    EXPECT_TRUE(client->stashes(path, 10, none).empty());

    client->stash(path, "again", none);
    // dropStash removes the entry without applying it, so new.txt stays gone.
    client->dropStash(path, client->stashes(path, 10, none).at(0).commit, none);
    EXPECT_TRUE(client->stashes(path, 10, none).empty());
    EXPECT_FALSE(repo.exists("new.txt"));
}

TEST_F(RepositoryClientWrites, IgnoreAddsTheRuleAndStopsTrackingTheFile) {
    repo.writeFile("build.log", "old\n");
    repo.commitAll("Base");
    repo.writeFile("build.log", "new\n");
    client->ignore(path, core::FileChange{"build.log", std::nullopt, core::ChangeKind::modified, false, true}, none);
    // The rule lands in .gitignore, the file keeps its new content, and an empty ls-files shows it
    // is no longer in the index.
    EXPECT_NE(repo.readFile(".gitignore").find("build.log"), std::string::npos);
    EXPECT_EQ(repo.readFile("build.log"), "new\n");
    EXPECT_EQ(trimmedGit({"ls-files", "build.log"}), "");
}

TEST_F(RepositoryClientWrites, TagsAreAnnotatedAndDeletedWithABackup) {
    repo.writeFile("a.txt", "one\n");
    const std::string first = repo.commitAll("First");
    repo.commitAll("Second");
    // cat-file -t answers "tag" only for an annotated tag object; its subject is the tag's own
    // name.
    client->createTag(path, "v1.0", first, none);
    EXPECT_EQ(trimmedGit({"cat-file", "-t", "v1.0"}), "tag");
    EXPECT_EQ(trimmedGit({"tag", "-l", "--format=%(contents:subject)", "v1.0"}), "v1.0");
    EXPECT_EQ(client->tags(path, none), (std::vector<core::Tag>{{"v1.0", first}}));

    client->deleteTag(path, "v1.0", none);
    EXPECT_TRUE(client->tags(path, none).empty());
    // The deleted tag leaves a backup reference that resolves to first, and a second deletion is
    // refused as the tag no longer exists.
    EXPECT_EQ(repo.revParse("refs/tarv/backups/tags/v1.0"), first);
    EXPECT_EQ(refusal([&] { client->deleteTag(path, "v1.0", none); }), "La etiqueta v1.0 no existe");
}

TEST_F(RepositoryClientWrites, BranchesAreCreatedRenamedSwitchedAndDeletedWithABackup) {
    repo.writeFile("a.txt", "one\n");
    const std::string first = repo.commitAll("First");
    const std::string second = repo.commitAll("Second");

    // createBranch switches to the new branch; without a start it branches from HEAD, with one it
    // starts there, so HEAD becomes first.
    client->createBranch(path, "feature", std::nullopt, none);
    EXPECT_EQ(currentBranch(), "feature");
    client->createBranch(path, "older", first, none);
    EXPECT_EQ(currentBranch(), "older");
    EXPECT_EQ(repo.revParse("HEAD"), first);
    // A commit only on older leaves it not merged into main.
    repo.commitAll("Only on older");

    client->renameBranch(path, "feature", "renamed", none);
    client->switchBranch(path, "renamed", none);
    EXPECT_EQ(currentBranch(), "renamed");
    EXPECT_EQ(refusal([&] { client->deleteBranch(path, "renamed", false, none); }),
              "No se puede eliminar la rama en la que estás");

    client->switchBranch(path, "main", none);
    client->deleteBranch(path, "renamed", false, none);
    // The deleted branch's tip, second, stays reachable under refs/tarv/backups/deleted/.
    EXPECT_EQ(repo.revParse("refs/tarv/backups/deleted/renamed"), second);
    // An unmerged branch needs the forced deletion.
    EXPECT_THROW(client->deleteBranch(path, "older", false, none), core::BranchNotDeleted);
    // Only main and older remain.
    std::vector<std::string> names;
    for (const auto& branch : client->branches(path, none)) names.push_back(branch.name);
    EXPECT_EQ(names.size(), 2u);
}

// git refuses to delete a branch that is not merged into the current one;
// the refusal names another branch that holds its tip, if any does, so the
// question does not claim its commits are in no other branch.
TEST_F(RepositoryClientWrites, AnUnmergedBranchIsToldWhetherAnotherBranchHoldsItsTip) {
    repo.writeFile("a.txt", "one\n");
    const std::string first = repo.commitAll("First");
    repo.writeFile("a.txt", "two\n");
    repo.commitAll("Second");
    repo.git({"branch", "side"});
    // side stays at main's tip; alone starts at first and gains one commit, lone, which fetched
    // also points at; other, checked out last, sits at first, so neither side nor alone is merged
    // into HEAD.
    repo.git({"branch", "alone", first});
    repo.git({"switch", "-q", "alone"});
    repo.writeFile("a.txt", "only on alone\n");
    const std::string lone = repo.commitAll("Only on alone");
    repo.git({"branch", "fetched", lone});
    repo.git({"switch", "-q", "-c", "other", first});
    // Returns the refusal when deletion throws BranchNotDeleted, or nullopt when the branch was
    // actually deleted.
    const auto refused = [&](const std::string& name) -> std::optional<core::BranchNotDeleted> {
        try {
            client->deleteBranch(path, name, false, none);
        } catch (const core::BranchNotDeleted& error) {
            return error;
        }
        return std::nullopt;
    };

    // "side" is main's tip: not merged into "other", but in main.
    auto side = refused("side");
    ASSERT_TRUE(side);
    EXPECT_EQ(side->unmergedInto, "HEAD");
    EXPECT_EQ(side->heldBy, "main");

    // "alone" holds a commit that only "fetched" has too; once "fetched" is
    // gone, only a remote-tracking branch holds it, and once that is gone,
    // no branch does.
    EXPECT_EQ(refused("alone")->heldBy, "fetched");
    // A remote-tracking reference at lone plus an origin/HEAD pointing to it; heldBy names
    // origin/alone, not the symbolic origin/HEAD.
    repo.git({"update-ref", "refs/remotes/origin/alone", lone});
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/alone"});
    repo.git({"branch", "-D", "fetched"});
    EXPECT_EQ(refused("alone")->heldBy, "origin/alone");
    // Removing both leaves no branch at all holding lone, so heldBy is nullopt.
    repo.git({"update-ref", "-d", "refs/remotes/origin/alone"});
    repo.git({"symbolic-ref", "--delete", "refs/remotes/origin/HEAD"});
    auto alone = refused("alone");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->unmergedInto, "HEAD");
    EXPECT_EQ(alone->heldBy, std::nullopt);
    EXPECT_EQ(repo.revParse("refs/heads/alone"), lone) << "a refusal writes nothing";
}

TEST_F(RepositoryClientWrites, WorktreesAreAddedForNewAndExistingBranchesAndRemoved) {
    repo.writeFile("a.txt", "one\n");
    repo.commitAll("First");
    repo.git({"branch", "existing"});
    // Both worktree folders sit under repo.root(), outside the repository's own folder.
    const std::string fresh = repo.root() + "/repo-fresh";
    const std::string reused = repo.root() + "/repo-existing";
    // A new name creates its branch; an existing name checks that branch out.
    client->addWorktree(path, fresh, "fresh", none);
    client->addWorktree(path, reused, "existing", none);
    std::map<std::string, std::optional<std::string>> branches;
    // Keyed by path; the listing includes the main worktree, on main.
    for (const auto& worktree : client->worktrees(path, none)) branches[worktree.path] = worktree.branch;
    EXPECT_EQ(branches, (std::map<std::string, std::optional<std::string>>{
                            {path, "main"}, {fresh, "fresh"}, {reused, "existing"}}));

    // Removing one worktree leaves the main one and reused.
    client->removeWorktree(path, fresh, none);
    EXPECT_EQ(client->worktrees(path, none).size(), 2u);
}

}  // namespace
}  // namespace tarv::engine

/*
 * Tests the value types for repository state: FileChange's defaults and path split, OptionalPath
 * as its originalPath, WorkingTreeStatus's conflict filter, Commit's short SHA, and equality and
 * hashing across the rest. Hash cases build unordered sets of near-duplicates and count what
 * remains, so a field that equality ignores shows as a wrong size.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "TarvCore/Models/Branch.hpp"
#include "TarvCore/Models/Commit.hpp"
#include "TarvCore/Models/CommitFile.hpp"
#include "TarvCore/Models/HistoryEdit.hpp"
#include "TarvCore/Models/MergeResult.hpp"
#include "TarvCore/Models/OperationResult.hpp"
#include "TarvCore/Models/StashEntry.hpp"
#include "TarvCore/Models/Tag.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"
#include "TarvCore/Models/Worktree.hpp"

namespace tarv::core {
namespace {

// Members not named keep their defaults: no original path, not staged, unstaged.
TEST(FileChangeTest, DefaultsWhenBuiltFromPathAndKind) {
    const FileChange change{.path = "a.txt", .kind = ChangeKind::added};
    EXPECT_EQ(change.originalPath, std::nullopt);
    EXPECT_FALSE(change.hasStagedChanges);
    EXPECT_TRUE(change.hasUnstagedChanges);
}

// The split falls after the last '/', which stays in directory, so directory() + fileName()
// rebuilds each path. A trailing slash leaves fileName empty, and no slash leaves directory empty.
TEST(FileChangeTest, DirectoryAndFileNameSplitAtTheLastSlash) {
    struct Row {
        std::string path, directory, fileName;
    };
    const std::vector<Row> rows = {
        {"src/ui/main.c", "src/ui/", "main.c"}, {"README", "", "README"}, {"docs/", "docs/", ""},
        {"a/b/c", "a/b/", "c"},                 {"c", "", "c"},           {"/c", "/", "c"},
        {"", "", ""},
        // Paths that are not UTF-8 keep their bytes.
        {"d\xE9j\xE0/f\xFF.txt", "d\xE9j\xE0/", "f\xFF.txt"},
    };
    for (const auto& r : rows) {
        const FileChange change{.path = r.path, .kind = ChangeKind::modified};
        EXPECT_EQ(change.directory(), r.directory) << r.path;
        EXPECT_EQ(change.fileName(), r.fileName) << r.path;
        EXPECT_EQ(change.directory() + change.fileName(), r.path);
    }
}

// A status can hold a million entries: one is its path and a few bytes.
static_assert(sizeof(FileChange) <= sizeof(std::string) + 16);

// OptionalPath is its own type that reads like std::optional: it is set from a string,
// dereferences, tests as bool, resets, and converts with toOptional. A copy keeps its value when
// the source is later changed, and an empty std::optional gives a default OptionalPath.
TEST(FileChangeTest, OriginalPathReadsAsAnOptionalAndCopiesDeep) {
    FileChange moved{"new.txt", "old.txt", ChangeKind::renamed, true, false};
    FileChange copy = moved;
    moved.originalPath = "other.txt";
    EXPECT_EQ(copy.originalPath, "old.txt");
    EXPECT_EQ(copy.originalPath->size(), 7u);
    EXPECT_NE(copy, moved);
    copy = moved;
    EXPECT_EQ(copy, moved);
    copy.originalPath.reset();
    EXPECT_FALSE(copy.originalPath);
    EXPECT_EQ(copy.originalPath, std::nullopt);
    EXPECT_EQ(moved.originalPath.toOptional(), std::optional<std::string>("other.txt"));
    EXPECT_EQ(OptionalPath(std::optional<std::string>()), OptionalPath());
}

// Both operand orders are tested for == and !=, so each overload must agree with how two
// std::optional values compare, including two empties being equal.
TEST(FileChangeTest, OriginalPathComparesWithAnOptionalAsTheOptionalWould) {
    using Maybe = std::optional<std::string>;
    struct Row {
        OptionalPath path;
        Maybe other;
        bool equal;
    };
    const Row rows[] = {
        {OptionalPath(), Maybe(), true},
        {OptionalPath(), Maybe("a"), false},
        {OptionalPath("a"), Maybe(), false},
        {OptionalPath("a"), Maybe("a"), true},
        {OptionalPath("a"), Maybe("b"), false},
    };
    for (const auto& row : rows) {
        // value_or only labels the failure message.
        const auto shown = row.path.toOptional().value_or("(none)") + " vs " + row.other.value_or("(none)");
        EXPECT_EQ(row.path == row.other, row.equal) << shown;
        EXPECT_EQ(row.other == row.path, row.equal) << shown;
        EXPECT_EQ(row.path != row.other, !row.equal) << shown;
        EXPECT_EQ(row.other != row.path, !row.equal) << shown;
    }
}

// conflictedFiles chooses by kind whatever the staged flags, keeping file order. A default status
// equals one built from empty parts, and a set operation alone makes two statuses unequal.
TEST(WorkingTreeStatusTest, ConflictedFilesKeepOrderAndFields) {
    const FileChange a{"a", std::nullopt, ChangeKind::conflicted, false, true};
    const FileChange b{"b", std::nullopt, ChangeKind::modified, true, false};
    const FileChange c{"c", "old", ChangeKind::conflicted, true, true};
    const WorkingTreeStatus status{.files = {a, b, c}};
    EXPECT_EQ(status.conflictedFiles(), (std::vector<FileChange>{a, c}));
    EXPECT_TRUE(WorkingTreeStatus{.files = {b}}.conflictedFiles().empty());
    EXPECT_EQ(WorkingTreeStatus{}, (WorkingTreeStatus{BranchStatus{}, {}, std::nullopt}));
    EXPECT_NE(WorkingTreeStatus{}, (WorkingTreeStatus{.operation = RepositoryOperation::merge}));
}

// Up to seven characters are taken, and a shorter SHA comes back whole.
TEST(CommitTest, ShortSHAIsTheFirstSevenCharacters) {
    Commit commit{
        .sha = "0123456789abcdef0123456789abcdef01234567", .authorName = "n", .authorEmail = "e", .summary = "s"};
    EXPECT_EQ(commit.shortSHA(), "0123456");
    commit.sha = "abc";
    EXPECT_EQ(commit.shortSHA(), "abc");
}

TEST(RepositoryValuesTest, HashingCoversEveryFieldInOrder) {
    // Swapped parents make unequal commits with different hashes, so parent order counts in both.
    const Commit ab{"s", {"a", "b"}, "n", "e", 1, "x"};
    const Commit ba{"s", {"b", "a"}, "n", "e", 1, "x"};
    EXPECT_NE(ab, ba);
    EXPECT_NE(std::hash<Commit>{}(ab), std::hash<Commit>{}(ba));

    // The first two are identical and merge, so the set keeps two.
    const std::unordered_set<FileChange> files = {
        {"a", std::nullopt, ChangeKind::modified, false, true},
        {"a", std::nullopt, ChangeKind::modified, false, true},
        {"a", "", ChangeKind::modified, false, true},  // present-but-empty differs from absent
    };
    EXPECT_EQ(files.size(), 2u);

    // Branch, CommitFile and StashEntry each differ here by one flag or optional and stay apart,
    // while identical tags merge.
    EXPECT_EQ((std::unordered_set<Branch>{{"main"}, {"main"}, {"main", true}}.size()), 2u);
    EXPECT_EQ((std::unordered_set<CommitFile>{{"p", ChangeKind::added, std::nullopt, std::nullopt},
                                              {"p", ChangeKind::added, 0, std::nullopt}}
                   .size()),
              2u);
    EXPECT_EQ((std::unordered_set<StashEntry>{{"stash@{0}", "m", std::nullopt, 1}, {"stash@{0}", "m", "main", 1}}.size()),
              2u);
    EXPECT_EQ((std::unordered_set<Tag>{{"v1", "c"}, {"v1", "c"}}.size()), 1u);
}

// Each result or edit equals itself whether built through its factory or its case struct. It
// differs from another case or another payload, even when an empty conflict list meets completed.
TEST(RepositoryValuesTest, ResultsAndEditsCompareByCaseAndPayload) {
    EXPECT_EQ(OperationResult::conflicts({"a"}), OperationResult(OperationResult::Conflicts{{"a"}}));
    EXPECT_NE(OperationResult::conflicts({}), OperationResult::completed());
    EXPECT_NE(MergeResult::conflicts({"a"}), MergeResult::conflicts({"b"}));
    EXPECT_NE(MergeResult::fastForward(), MergeResult::merged());
    EXPECT_NE(HistoryEdit::moveUp("c1"), HistoryEdit::moveDown("c1"));
    EXPECT_EQ(HistoryEdit::squashIntoParent("c1"), HistoryEdit(HistoryEdit::SquashIntoParent{"c1"}));
    EXPECT_NE((Worktree{"/w", std::nullopt, "h", true}), (Worktree{"/w", "main", "h", true}));
}

}  // namespace
}  // namespace tarv::core

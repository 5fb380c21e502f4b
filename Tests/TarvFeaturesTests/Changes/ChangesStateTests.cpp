/*
 * Tests for ChangesState, the state behind the changes screen. They cover how the filter narrows
 * the visible files, which status entry counts as the selected one, and how exclusions and partial
 * line selections combine into the commit selection. They also check when a conflict document is
 * active and which lines of the loaded diff count as selected. Each test builds a
 * WorkingTreeStatus through the small helpers below and calls the state's queries directly. The
 * longest test checks the state's answers against plain linear scans over many combinations of
 * selection, list row, exclusions and filter.
 */
#include "TarvFeatures/Changes/ChangesState.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "../Diff/DiffFixtures.hpp"
#include "TarvCore/Models/ConflictDocument.hpp"

namespace tarv::features {
namespace {

using core::ChangeKind;
using testing::diffOf;
using testing::LineKind;

// Builds a change with the given kind and original path; the two trailing booleans are always
// false then true for every file made here.
core::FileChange file(std::string path, ChangeKind kind = ChangeKind::modified,
                      std::optional<std::string> originalPath = std::nullopt) {
    return core::FileChange{std::move(path), std::move(originalPath), kind, false, true};
}

// Only the file list is set; the branch fields keep their defaults until a test assigns them.
core::WorkingTreeStatus statusOf(std::vector<core::FileChange> files) {
    core::WorkingTreeStatus status;
    status.files = std::move(files);
    return status;
}

std::vector<std::string> pathsOf(const VisibleFiles& files) {
    std::vector<std::string> paths;
    // VisibleFiles is read through a signed size and operator[], so the paths come out in the
    // visible order.
    for (std::int64_t i = 0; i < files.size(); ++i) paths.push_back(files[i].path);
    return paths;
}

// Two removed and two added lines: change lines (0,0) (0,1) (0,2) (0,3).
core::Diff changed() {
    // The trailing context line takes no change index, which is why the four refs (0,0) to (0,3)
    // make up every selectable line.
    return diffOf({{LineKind::removed, LineKind::removed, LineKind::added, LineKind::added, LineKind::context}});
}

TEST(ChangesState, StartsEmpty) {
    const ChangesState state;
    EXPECT_EQ(state.filter, core::EditableText(""));
    // The filter is single-line text, so it never holds a newline.
    EXPECT_FALSE(state.filter.allowsNewlines());
    EXPECT_EQ(state.diff, DiffViewState(false));
    EXPECT_EQ(state.list, core::ListScroll{});
    EXPECT_TRUE(state.excluded.empty() && state.insideSubmodules.empty() && state.partial.empty() &&
                state.conflicts.empty());
    EXPECT_EQ(state.conflictOffset + state.conflictCursor, 0);
}

TEST(ChangesState, VisibleFilesFollowTheFilter) {
    const auto status = statusOf({file("src/Main.swift"), file("README.md"), file("docs/Café.md"),
                                  file("new.txt", ChangeKind::renamed, "src/old.txt"), file("kit/ß.txt")});
    struct Case {
        std::string filter;
        std::vector<std::string> paths;
    };
    // The filter is trimmed, so blank text shows every file. It matches case-insensitively as a
    // substring of the whole path, folder included. For example, "C/m" lower-cases to "c/m", which
    // occurs in "src/main.swift" across the slash.
    const Case cases[] = {
        {"", {"src/Main.swift", "README.md", "docs/Café.md", "new.txt", "kit/ß.txt"}},
        {"  \t", {"src/Main.swift", "README.md", "docs/Café.md", "new.txt", "kit/ß.txt"}},
        {"MAIN", {"src/Main.swift"}},
        {" readme ", {"README.md"}},
        {"src", {"src/Main.swift"}},  // the original path of a rename is not searched
        {"CAFÉ", {"docs/Café.md"}},   // both sides lower-cased beyond ASCII
        {"é", {"docs/Café.md"}},
        {"\u212A", {"kit/ß.txt"}},  // the Kelvin sign lower-cases to "k"
        {"ß.t", {"kit/ß.txt"}},
        {"xyz", {}},
        {"C/m", {"src/Main.swift"}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps one filter from carrying into the next.
        ChangesState state;
        state.filter.setText(c.filter);
        EXPECT_EQ(pathsOf(state.visibleFiles(status)), c.paths) << c.filter;
    }
}

TEST(ChangesState, SelectedFileIsTheFirstWithThePath) {
    // Two entries share the path "b", and the lookup must resolve to the first one, the added file
    // at index 1.
    const auto status = statusOf({file("a"), file("b", ChangeKind::added), file("b")});
    ChangesState state;
    EXPECT_EQ(state.selectedFile(status), nullptr);
    state.selectedPath = "b";
    EXPECT_EQ(state.selectedFile(status), &status.files[1]);
    state.selectedPath = "c";
    EXPECT_EQ(state.selectedFile(status), nullptr);
}

// The per-key shortcuts (the selected file looked for at the list's
// selection, the included count taken from the sizes of the exceptions)
// give the answers of a plain scan of the status, whatever the list's
// selection, the filter and the status.
TEST(ChangesState, ShortcutsAnswerLikeAScanOfTheStatus) {
    // Reference answer: the first file whose path equals the selected path, ignoring the list row
    // and the filter entirely.
    const auto scanSelected = [](const ChangesState& state, const core::WorkingTreeStatus& status) {
        const core::FileChange* found = nullptr;
        for (const auto& f : status.files) {
            if (!found && state.selectedPath && f.path == *state.selectedPath) found = &f;
        }
        return found;
    };
    // Reference count: each status file the state includes, checked one at a time.
    const auto scanCount = [](const ChangesState& state, const core::WorkingTreeStatus& status) {
        return static_cast<std::int64_t>(std::count_if(status.files.begin(), status.files.end(),
                                                       [&](const auto& f) { return state.includes(f.path); }));
    };
    const std::vector<std::optional<std::string>> selections = {std::nullopt, "a", "b", "dir/c", "gone"};
    // The rows include nullopt, -1 and 40, which are outside a three- or four-entry list, so a
    // shortcut that looks at the row must still end on the path's answer.
    const std::vector<std::optional<std::int64_t>> rows = {std::nullopt, -1, 0, 1, 2, 3, 40};
    // Left out of the commit, as the reducer keeps them: paths of the status.
    const std::vector<std::set<std::string>> exclusions = {{}, {"a"}, {"a", "b", "dir/c"}};
    for (const auto& selected : selections) {
        for (const auto& row : rows) {
            for (const auto& excluded : exclusions) {
                // Variant 0 is plain. Variant 1 filters to "c", so rows index a one-entry list.
                // Variant 2 puts a submodule first, shifting every row by one.
                for (int variant = 0; variant < 3; ++variant) {
                    auto status = statusOf({file("a"), file("b", ChangeKind::conflicted), file("dir/c")});
                    ChangesState state;
                    state.excluded = excluded;
                    state.selectedPath = selected;
                    state.list.selected = row;
                    // Only "b" has a document, and "b" is the conflicted file, so activeConflict
                    // must return it exactly when "b" is selected.
                    state.conflicts["b"] = core::ConflictDocument::parse("<<<<<<< ours\nx\n=======\ny\n>>>>>>> theirs\n");
                    if (variant == 1) state.filter.setText("c");  // rows index the filtered list
                    if (variant == 2) {  // a submodule with changes only inside, first
                        status.files.insert(status.files.begin(), file("sub"));
                        status.files.front().isSubmodule = true;
                        state.insideSubmodules = {"sub"};
                    }
                    // Labels failures, for example "a row -1 excluded 1 variant 2".
                    const std::string name = selected.value_or("none") + " row " +
                                             (row ? std::to_string(*row) : "none") + " excluded " +
                                             std::to_string(excluded.size()) + " variant " + std::to_string(variant);
                    const auto* expected = scanSelected(state, status);
                    EXPECT_EQ(state.selectedFile(status), expected) << name;
                    const bool conflicted = expected && expected->kind == ChangeKind::conflicted;
                    // The expected pointer is into state.conflicts, so activeConflict must return
                    // the stored document itself.
                    EXPECT_EQ(state.activeConflict(status), conflicted ? &state.conflicts.at("b") : nullptr) << name;
                    EXPECT_EQ(state.includedCount(status), scanCount(state, status)) << name;
                }
            }
        }
    }
}

TEST(ChangesState, CommitSelectionTakesWholeAndPartialFilesInStatusOrder) {
    const auto status = statusOf({
        file("moved.txt", ChangeKind::renamed, "old.txt"),
        file("excluded.txt"),
        file("untracked.txt", ChangeKind::untracked),
        file("added.txt", ChangeKind::added),
        file("modified.txt"),
        file("whole.txt"),
    });
    // One partial selection is reused for all three files: line (0,1) chosen from changed().
    const PartialFileSelection part{{{0, 1}}, changed()};
    ChangesState state;
    state.excluded = {"excluded.txt"};
    // One file is excluded, three are partial, and moved.txt and whole.txt go in whole.
    state.partial = {{"untracked.txt", part}, {"added.txt", part}, {"modified.txt", part}};

    const core::CommitSelection selection = state.commitSelection(status);
    // A rename puts both its new and original paths into wholePaths, one after the other. Partial
    // files stay out of wholePaths.
    EXPECT_EQ(selection.wholePaths, (std::vector<std::string>{"moved.txt", "old.txt", "whole.txt"}));
    ASSERT_EQ(selection.partials.size(), 3u);
    // The boolean is true for the untracked and added files and false for the modified one. Each
    // partial carries its diff and chosen lines.
    EXPECT_EQ(selection.partials[0], (core::PartialSelection{"untracked.txt", true, changed(), {{0, 1}}}));
    EXPECT_EQ(selection.partials[1], (core::PartialSelection{"added.txt", true, changed(), {{0, 1}}}));
    EXPECT_EQ(selection.partials[2], (core::PartialSelection{"modified.txt", false, changed(), {{0, 1}}}));

    std::vector<std::string> included;
    // Partial files still count as included, so only excluded.txt drops out, giving five paths in
    // status order and a count of 5.
    for (const auto& f : state.includedChanges(status)) included.push_back(f.path);
    EXPECT_EQ(included, (std::vector<std::string>{"moved.txt", "untracked.txt", "added.txt", "modified.txt",
                                                  "whole.txt"}));
    EXPECT_EQ(state.includedCount(status), 5);

    // The commit carries the branch and tip the screen shows, checked under
    // the index lock.
    auto onMain = status;
    onMain.branch.head = "main";
    onMain.branch.objectID = "c1";
    EXPECT_EQ(state.commitSelection(onMain).shownHead, (core::ShownHead{"main", "c1"}));
    // The shown head comes from the status, even for a state with nothing excluded or partial.
    EXPECT_EQ(ChangesState().commitSelection(onMain).shownHead, (core::ShownHead{"main", "c1"}))
        << "an amend of the message alone";
    onMain.branch.head.reset();
    EXPECT_EQ(state.commitSelection(onMain).shownHead, (core::ShownHead{std::nullopt, "c1"}));
    onMain.branch.objectID.reset();
    // With no object ID the shown tip is the empty string.
    EXPECT_EQ(state.commitSelection(onMain).shownHead, (core::ShownHead{std::nullopt, ""})) << "no commit yet";

    ChangesState nothing;
    // Excluding every path gives an empty selection, although the status still lists files.
    for (const auto& f : status.files) nothing.excluded.insert(f.path);
    EXPECT_TRUE(nothing.commitSelection(status).isEmpty());
    EXPECT_EQ(nothing.includedCount(status), 0);
}

TEST(ChangesState, ActiveConflictNeedsAConflictedSelectionAndItsDocument) {
    const auto status = statusOf({file("c.txt", ChangeKind::conflicted), file("m.txt")});
    const core::ConflictDocument document = core::ConflictDocument::parse("a\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> b\n");
    struct Case {
        std::optional<std::string> selected;
        std::vector<std::string> documents;
        bool active;
    };
    // A document is active only if the selected file is conflicted in the status and a document is
    // stored under its path.
    const Case cases[] = {
        {"c.txt", {"c.txt"}, true},
        {"c.txt", {}, false},         // not arrived yet
        {"m.txt", {"m.txt"}, false},  // a stale document of a file no longer conflicted
        {std::nullopt, {"c.txt"}, false},
        {"gone.txt", {"gone.txt"}, false},
    };
    for (const Case& c : cases) {
        ChangesState state;
        state.selectedPath = c.selected;
        // Each case copies the document into its own fresh state.
        for (const auto& path : c.documents) state.conflicts.emplace(path, document);
        const core::ConflictDocument* active = state.activeConflict(status);
        EXPECT_EQ(active != nullptr, c.active) << c.selected.value_or("none");
        if (active) {
            EXPECT_EQ(active, &state.conflicts.at("c.txt"));
        }
    }
}

TEST(ChangesState, SelectionOfTheSelectedFile) {
    // The four change lines of changed(), which a whole-file selection expands to.
    const std::set<core::LineRef> all = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    struct Case {
        std::string name;
        std::optional<std::string> selected;
        bool diffLoaded;
        bool included;
        std::optional<std::set<core::LineRef>> partial;
        SelectedLines selection;
        std::set<core::LineRef> lines;
    };
    // Precedence: no selected path or no loaded diff gives none. Otherwise a partial entry gives
    // exactly its lines, an included file without one gives all, and an excluded file gives none.
    const Case cases[] = {
        {"no selection", std::nullopt, true, true, std::nullopt, SelectedLines::none(), {}},
        {"diff loading", "f", false, true, std::nullopt, SelectedLines::none(), {}},
        {"partial", "f", true, true, std::set<core::LineRef>{{0, 2}}, SelectedLines::some({{0, 2}}), {{0, 2}}},
        {"whole", "f", true, true, std::nullopt, SelectedLines::all(), all},
        {"excluded", "f", true, false, std::nullopt, SelectedLines::none(), {}},
    };
    for (const Case& c : cases) {
        ChangesState state;
        state.selectedPath = c.selected;
        if (c.diffLoaded) state.diff.setDiff(changed());
        if (!c.included) state.excluded.insert("f");
        // The partial entry is keyed by the same path as selectedPath, which is what makes it
        // apply.
        if (c.partial) state.partial["f"] = PartialFileSelection{*c.partial, changed()};
        EXPECT_EQ(state.selection(), c.selection) << c.name;
        // selectedLines turns all() into the concrete lines of the loaded diff, here the four refs
        // in `all`.
        EXPECT_EQ(state.selectedLines(), c.lines) << c.name;
    }
}

TEST(SelectedLines, Contains) {
    EXPECT_FALSE(SelectedLines::none().contains({0, 0}));
    // all() holds any ref, even (7,9), which is in no diff here.
    EXPECT_TRUE(SelectedLines::all().contains({7, 9}));
    EXPECT_TRUE(SelectedLines::some({{1, 2}}).contains({1, 2}));
    // A LineRef is ordered, so (1,2) and (2,1) are different lines.
    EXPECT_FALSE(SelectedLines::some({{1, 2}}).contains({2, 1}));
}

}  // namespace
}  // namespace tarv::features

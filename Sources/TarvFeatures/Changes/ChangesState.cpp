/*
 * Answers the Changes tab's queries against a given status, changing neither. What the next commit
 * takes is worked out from exception sets: a path counts as included unless it is in `excluded` or
 * is an inside-only submodule. A `partial` entry overrides whole inclusion in `commitSelection`,
 * `selection` and `selectedLines`. Lookups return pointers into the status passed in rather than
 * copies.
 */
#include "TarvFeatures/Changes/ChangesState.hpp"

#include <algorithm>

namespace tarv::features {

VisibleFiles ChangesState::visibleFiles(const core::WorkingTreeStatus& status) const {
    return VisibleFiles(*this, status);
}

const core::FileChange* ChangesState::selectedFile(const core::WorkingTreeStatus& status) const {
    // With no selected path there is nothing to find, and no scan is done.
    if (!selectedPath) return nullptr;
    // The reducer keeps the list's selection on the selected file's row, and
    // with a blank filter the rows are the status's files: look there first.
    // A status lists a path once, so a match there is the file.
    if (list.selected && *list.selected >= 0 && *list.selected < static_cast<std::int64_t>(status.files.size())) {
        const auto& candidate = status.files[static_cast<std::size_t>(*list.selected)];
        if (candidate.path == *selectedPath) return &candidate;
    }
    // Fallback when the list's selection is empty, out of range, or on another path (for example
    // under a filter, where the row index refers to the filtered list): the first file with the
    // path wins.
    for (const auto& file : status.files) {
        if (file.path == *selectedPath) return &file;
    }
    return nullptr;
}

bool ChangesState::includes(const std::string& path) const {
    return !excluded.contains(path) && !insideSubmodules.contains(path);
}

bool ChangesState::takesIncludeAll(const std::string& path) const {
    // An aside copy still in `excluded` is left to the user's own tick. A copy the user already
    // ticked is not in `excluded`, so it still counts for "include all".
    return !insideSubmodules.contains(path) && !(asideCopies.contains(path) && excluded.contains(path));
}

std::int64_t ChangesState::untickedCopies() const {
    // Counts the copies that are still excluded. Because the sets are disjoint by invariant, this
    // is also the part of `excluded` that consists of copies.
    return static_cast<std::int64_t>(
        std::count_if(asideCopies.begin(), asideCopies.end(), [&](const std::string& path) { return excluded.contains(path); }));
}

std::vector<core::FileChange> ChangesState::includedChanges(const core::WorkingTreeStatus& status) const {
    std::vector<core::FileChange> files;
    for (const auto& file : status.files) {
        if (includes(file.path)) files.push_back(file);
    }
    return files;
}

std::int64_t ChangesState::includedCount(const core::WorkingTreeStatus& status) const {
    // Both sets hold paths of the status only, and none in common.
    const std::size_t left = excluded.size() + insideSubmodules.size();
    // Subtracting the sets' sizes relies on both holding only status paths and never overlapping.
    // For example, 10 files, 3 excluded and 1 inside-only submodule give 6. The comparison keeps
    // the unsigned subtraction from wrapping when `left` is not smaller.
    return left >= status.files.size() ? 0 : static_cast<std::int64_t>(status.files.size() - left);
}

core::CommitSelection ChangesState::commitSelection(const core::WorkingTreeStatus& status) const {
    core::CommitSelection selection;
    // A head with no object id is passed on as an empty string.
    selection.shownHead = core::ShownHead{status.branch.head, status.branch.objectID.value_or("")};
    selection.completesMerge = status.operation == core::RepositoryOperation::merge;
    for (const auto& file : status.files) {
        if (!includes(file.path)) continue;
        // A file with line-level choices goes in only as a partial and never also as a whole path.
        if (const auto entry = partial.find(file.path); entry != partial.end()) {
            const bool isNewFile = file.kind == core::ChangeKind::untracked || file.kind == core::ChangeKind::added;
            selection.partials.push_back(
                core::PartialSelection{file.path, isNewFile, entry->second.diff, entry->second.lines});
            continue;
        }
        selection.wholePaths.push_back(file.path);
        // A moved file contributes its original path right after its own.
        if (file.originalPath) selection.wholePaths.push_back(*file.originalPath);
    }
    return selection;
}

const core::ConflictDocument* ChangesState::activeConflict(const core::WorkingTreeStatus& status) const {
    const core::FileChange* file = selectedFile(status);
    // A document for a file that is not conflicted is ignored, so the result is null.
    if (!file || file->kind != core::ChangeKind::conflicted) return nullptr;
    const auto document = conflicts.find(file->path);
    return document == conflicts.end() ? nullptr : &document->second;
}

SelectedLines ChangesState::selection() const {
    // Until the selected file's diff is loaded, nothing counts as selected, even when the file is
    // included.
    if (!selectedPath || !diff.diff()) return SelectedLines::none();
    if (const auto entry = partial.find(*selectedPath); entry != partial.end()) {
        return SelectedLines::some(entry->second.lines);
    }
    return includes(*selectedPath) ? SelectedLines::all() : SelectedLines::none();
}

std::set<core::LineRef> ChangesState::selectedLines() const {
    if (!selectedPath || !diff.diff()) return {};
    if (const auto entry = partial.find(*selectedPath); entry != partial.end()) return entry->second.lines;
    if (!includes(*selectedPath)) return {};
    // A file included whole with no partial entry selects every change line of the loaded diff.
    const std::vector<core::LineRef> lines = diff.diff()->changeLines();
    return std::set<core::LineRef>(lines.begin(), lines.end());
}

}  // namespace tarv::features

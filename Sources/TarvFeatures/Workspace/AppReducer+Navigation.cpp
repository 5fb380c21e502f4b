// Tabs, focus rings, scrolling, copying diff text and what the next commit
// includes, file by file.
#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "TarvCore/Ports/PlatformServices.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/PlatformJobs.hpp"

namespace tarv::features {

namespace {

constexpr std::array changesRing{WorkspaceFocus::files, WorkspaceFocus::diff, WorkspaceFocus::summary,
                                 WorkspaceFocus::description};
constexpr std::array historyRing{WorkspaceFocus::historyList, WorkspaceFocus::historyFiles,
                                 WorkspaceFocus::historyDiff};

template <std::size_t N>
WorkspaceFocus cycled(const std::array<WorkspaceFocus, N>& ring, WorkspaceFocus current, bool reverse) {
    const auto found = std::find(ring.begin(), ring.end(), current);
    const std::size_t index = found == ring.end() ? 0 : static_cast<std::size_t>(found - ring.begin());
    return ring[reverse ? (index + N - 1) % N : (index + 1) % N];
}

std::int64_t count(const auto& list) { return static_cast<std::int64_t>(list.size()); }

}  // namespace

AppEffect AppReducer::setTab(WorkspaceState& workspace, WorkspaceTab tab) const {
    workspace.tab = tab;
    workspace.changes.isFilterFocused = false;
    if (tab == WorkspaceTab::changes) {
        workspace.focus = WorkspaceFocus::files;
        return AppEffect::none();
    }
    workspace.focus = WorkspaceFocus::historyList;
    HistoryState& history = workspace.history;
    if (!history.commits.empty()) {
        if (!history.list.selected) return selectCommit(workspace, 0);
        return history.files.empty() ? loadCommitFiles(workspace) : AppEffect::none();
    }
    // Before the first status is in, the first page is read with the
    // opening's other reads, which start now.
    if (!workspace.openingRestRead) return readOpeningRest(workspace);
    if (history.isLoading) return AppEffect::none();
    history.isLoading = true;
    return loadHistory(workspace.path, 0);
}

void AppReducer::cycleFocus(WorkspaceState& workspace, bool reverse) const {
    workspace.focus = workspace.tab == WorkspaceTab::changes ? cycled(changesRing, workspace.focus, reverse)
                                                             : cycled(historyRing, workspace.focus, reverse);
    workspace.changes.isFilterFocused = false;
}

AppEffect AppReducer::scroll(WorkspaceState& workspace, Pane pane, std::int64_t by) const {
    const Viewports& sizes = workspace.viewports;
    HistoryState& history = workspace.history;
    switch (pane) {
        case Pane::files:
            workspace.changes.list.scroll(by, count(workspace.changes.visibleFiles(workspace.status)), sizes.fileList);
            return AppEffect::none();
        case Pane::diff:
            if (workspace.changes.activeConflict(workspace.status)) {
                scrollConflict(workspace, by);
            } else {
                workspace.changes.diff.scroll(by, sizes.diff);
            }
            return AppEffect::none();
        case Pane::historyList:
            history.list.scroll(by, count(history.commits), sizes.historyList);
            return loadMoreHistoryIfNeeded(workspace, history.list.offset + sizes.historyList);
        case Pane::historyFiles:
            history.filesList.scroll(by, count(history.files), sizes.historyFiles);
            return AppEffect::none();
        case Pane::historyDiff:
            history.diff.scroll(by, sizes.diff);
            return AppEffect::none();
    }
    return AppEffect::none();
}

AppEffect AppReducer::endDiffTextSelection(AppState& state, const std::optional<std::string>& copying) const {
    WorkspaceState& workspace = *state.workspace;
    if (!copying || copying->empty()) {
        (workspace.tab == WorkspaceTab::history ? workspace.history.diff : workspace.changes.diff).textSelection.reset();
        return AppEffect::none();
    }
    // No clipboard tool, or it failed: the "copied" toast must not stay on
    // screen as if it had worked.
    AppEffect copy = PlatformJobs::copy(dependencies_.platform, *copying);
    return AppEffect::merge(std::move(copy), showToast(state, core::Text::copied(), false));
}

void AppReducer::toggleInclude(WorkspaceState& workspace, const std::string& path) const {
    ChangesState& changes = workspace.changes;
    if (changes.insideSubmodules.contains(path)) return;
    changes.partial.erase(path);
    if (changes.excluded.erase(path)) return;
    // Only a path the status lists is left out: `excluded` stays within the
    // status.
    const auto& files = workspace.status.files;
    const auto listed = std::any_of(files.begin(), files.end(), [&](const core::FileChange& f) { return f.path == path; });
    if (listed) changes.excluded.insert(path);
}

void AppReducer::toggleAll(WorkspaceState& workspace) const {
    ChangesState& changes = workspace.changes;
    const auto visible = changes.visibleFiles(workspace.status);
    bool allIncluded = true;
    // A submodule with changes only inside it is never included, and a copy
    // set aside only by its own tick: neither counts, and ticking all leaves
    // them as they are. Unticking all leaves every file out.
    for (std::int64_t row = 0; row < visible.size() && allIncluded; ++row) {
        allIncluded = changes.includes(visible[row].path) || !changes.takesIncludeAll(visible[row].path);
    }
    for (std::int64_t row = 0; row < visible.size(); ++row) {
        const std::string& path = visible[row].path;
        if (changes.insideSubmodules.contains(path)) continue;
        if (allIncluded) {
            changes.partial.erase(path);
            changes.excluded.insert(path);
        } else if (changes.takesIncludeAll(path)) {
            changes.partial.erase(path);
            changes.excluded.erase(path);
        }
    }
}

}  // namespace tarv::features

/*
 * Tells, for any overlay, where its scroll state lives, how many rows its selection may index, and
 * whether Enter has something to act on. list finds the ListScroll through a compile-time check
 * for a payload member named list. count picks a row source for each payload type and recomputes
 * it from AppState, using the same filters the pickers draw with (RepositoryRows, BranchRows,
 * PaletteCommands). offersChoice joins the two: a picker's selection must fall inside count.
 */
#include "TarvFeatures/Overlay/OverlayRows.hpp"

#include <type_traits>
#include <variant>
#include <vector>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"
#include "TarvFeatures/Palette/PaletteCommands.hpp"
#include "TarvFeatures/Repositories/RepositoryRows.hpp"

namespace tarv::features::OverlayRows {

namespace {

// Sizes become signed 64-bit so they compare directly with the int64 selection indexes, with no
// signed/unsigned mix.
template <class Container>
std::int64_t sizeOf(const Container& container) {
    return static_cast<std::int64_t>(container.size());
}

// With no open workspace a function-local empty vector stands in, so the branch count is 0 rather
// than a null dereference; the returned reference stays valid after the call.
const std::vector<core::Branch>& branchesOf(const AppState& state) {
    static const std::vector<core::Branch> none;
    return state.workspace ? state.workspace->branches : none;
}

}  // namespace

core::ListScroll* list(Overlay& overlay) {
    return std::visit(
        [](auto& payload) -> core::ListScroll* {
            // Any alternative with a member named list qualifies; the others yield null without a
            // runtime branch.
            if constexpr (requires { payload.list; }) {
                return &payload.list;
            } else {
                return nullptr;
            }
        },
        overlay.value);
}

const core::ListScroll* list(const Overlay& overlay) {
    return std::visit(
        [](const auto& payload) -> const core::ListScroll* {
            if constexpr (requires { payload.list; }) {
                return &payload.list;
            } else {
                return nullptr;
            }
        },
        overlay.value);
}

// A branch must exist in this visit for a payload to get a nonzero count; every other kind falls
// to the final 0.
std::int64_t count(const AppState& state, const Overlay& overlay) {
    return std::visit(
        [&state](const auto& payload) -> std::int64_t {
            using Payload = std::remove_cvref_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, RepositoryPickerState>) {
                return sizeOf(RepositoryRows::selectable(state.repositories, payload.filter.text()));
            } else if constexpr (std::is_same_v<Payload, BranchPickerState>) {
                // The pull-request tab counts every loaded item and ignores the branch filter
                // text.
                if (payload.tab == BranchPickerState::Tab::pullRequests) return sizeOf(payload.pullRequests.items());
                // Branches are filtered by the typed text here too, so selection indexes match the
                // filtered rows drawn, not the full branch list.
                return sizeOf(BranchRows::selectable(branchesOf(state), payload.filter.text()));
            } else if constexpr (std::is_same_v<Payload, PaletteState>) {
                return sizeOf(PaletteCommands::results(state, payload.query.text()));
            } else if constexpr (std::is_same_v<Payload, TagPickerState>) {
                return sizeOf(payload.tags);
            } else if constexpr (std::is_same_v<Payload, WorktreePickerState>) {
                return sizeOf(payload.worktrees);
            } else if constexpr (std::is_same_v<Payload, ClonePromptState>) {
                return sizeOf(payload.matches());
            } else if constexpr (std::is_same_v<Payload, ContextMenuState>) {
                return sizeOf(payload.items);
            } else if constexpr (std::is_same_v<Payload, StashPickerState>) {
                return sizeOf(payload.entries);
            } else if constexpr (std::is_same_v<Payload, Overlay::Help>) {
                // Help and Message report the line counts stored in state.viewports, so the value
                // is whatever the last layout left there.
                return state.viewports.helpLines;
            } else if constexpr (std::is_same_v<Payload, Overlay::Message>) {
                return state.viewports.messageLines;
            } else {
                return 0;
            }
        },
        overlay.value);
}

bool offersChoice(const AppState& state, const Overlay& overlay) {
    const bool picks = std::visit(
        [](const auto& payload) {
            using Payload = std::remove_cvref_t<decltype(payload)>;
            return std::is_same_v<Payload, RepositoryPickerState> || std::is_same_v<Payload, BranchPickerState> ||
                   std::is_same_v<Payload, PaletteState> || std::is_same_v<Payload, TagPickerState> ||
                   std::is_same_v<Payload, WorktreePickerState> || std::is_same_v<Payload, ContextMenuState> ||
                   std::is_same_v<Payload, StashPickerState>;
        },
        overlay.value);
    // A kind that is not a picker or menu always has its own action on Enter.
    if (!picks) return true;
    const core::ListScroll* scroll = list(overlay);
    // A picker with no selection offers nothing; a stash picker opened on no entries starts with
    // selected empty.
    if (scroll == nullptr || !scroll->selected) return false;
    // The selection must still be inside the current rows: with 3 rows, index 2 passes and index 3
    // fails, as when a filter shrank the list below the selection.
    return *scroll->selected >= 0 && *scroll->selected < count(state, overlay);
}

}  // namespace tarv::features::OverlayRows

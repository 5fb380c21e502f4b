/*
 * Builds the key hints for the current state. entries picks a fixed table by situation: an open
 * overlay first, then the case with no workspace, then the workspace's focus, where an active
 * conflict refines the diff focus. Entries bound to a command take the keymap's current shortcut
 * and are left out when it has none. hints puts at most one Esc hint first, for stopping a wait or
 * else cancelling a running sync, each only when Esc has no binding of its own in that state, then
 * appends the table in order.
 */
#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Overlay/OverlayRows.hpp"
#include "TarvUI/Keymap/Keymap.hpp"

namespace tarv::ui {

using core::AppCommand;
using core::HintItem;
using features::WorkspaceFocus;

namespace {

// Entries of the hint table: fixed keys, or the current shortcut of a
// command (left out when the command has no key).
struct Entry {
    std::optional<std::string> keys;
    HintItem label;
};

// Fixed entries always carry keys, so they are never dropped.
Entry fixed(std::string keys, HintItem label) { return Entry{std::move(keys), label}; }

std::vector<Entry> entries(const Keymap& keymap, const features::AppState& state) {
    // The shortcut is optional, so an unbound command yields an entry without keys, which hints
    // later skips.
    const auto hint = [&](AppCommand command, HintItem label) { return Entry{keymap.shortcut(command), label}; };
    if (state.overlay) {
        // The help confirms nothing: it closes and scrolls.
        if (state.overlay->kind() == features::Overlay::Kind::help) {
            return {fixed("Esc", HintItem::close), fixed("\u2191\u2193", HintItem::scroll)};
        }
        // Enter is offered only where it chooses something: never on a
        // list that failed to read, is still loading or is empty.
        if (!features::OverlayRows::offersChoice(state, *state.overlay)) return {fixed("Esc", HintItem::close)};
        // Close and confirm are both offered once the overlay has a row to choose.
        return {fixed("Esc", HintItem::close), fixed("\u23CE", HintItem::confirm)};
    }
    if (!state.workspace) {
        // With no workspace open, the keys are fixed rather than looked up in the keymap.
        return {fixed("\u2303R", HintItem::repos), fixed("\u2303P", HintItem::palette), fixed("q", HintItem::quit)};
    }
    const auto& ws = *state.workspace;
    const Entry palette = hint(AppCommand::commandPalette, HintItem::palette);
    const Entry help = hint(AppCommand::help, HintItem::help);
    switch (ws.focus) {
        case WorkspaceFocus::files:
            // While the filter field has focus, both Esc and Enter leave it.
            if (ws.changes.isFilterFocused) return {fixed("Esc", HintItem::back), fixed("\u23CE", HintItem::back)};
            return {fixed("Tab", HintItem::panel), fixed("Space", HintItem::include),
                    hint(AppCommand::focusSummary, HintItem::write), hint(AppCommand::sync, HintItem::sync),
                    fixed("/", HintItem::filter), palette, help};
        case WorkspaceFocus::diff:
            // An active conflict replaces the usual diff hints: keep-current, incoming and both
            // keys while conflicts remain, then Enter to mark it resolved.
            if (const auto* conflict = ws.changes.activeConflict(ws.status)) {
                if (conflict->hasConflicts()) {
                    return {fixed("m", HintItem::keepCurrent), fixed("t", HintItem::keepIncoming),
                            fixed("b", HintItem::keepBoth), fixed("[ ]", HintItem::hunk), fixed("Esc", HintItem::back),
                            palette, help};
                }
                return {fixed("\u23CE", HintItem::resolved), fixed("Esc", HintItem::back), palette, help};
            }
            return {fixed("\u2191\u2193", HintItem::move), fixed("Space", HintItem::include), fixed("x", HintItem::hunk),
                    fixed("Esc", HintItem::back), fixed("Tab", HintItem::panel), palette, help};
        case WorkspaceFocus::summary:
        case WorkspaceFocus::description:
            return {hint(AppCommand::commit, HintItem::commit), fixed("Tab", HintItem::panel),
                    fixed("Esc", HintItem::back)};
        case WorkspaceFocus::historyList:
        case WorkspaceFocus::historyFiles:
            return {fixed("\u2191\u2193", HintItem::move), fixed("\u23CE", HintItem::open),
                    hint(AppCommand::copyPath, HintItem::copySHA), fixed("Tab", HintItem::panel), palette, help};
        case WorkspaceFocus::historyDiff:
            return {fixed("\u2191\u2193", HintItem::scroll), fixed("[ ]", HintItem::hunk), fixed("Esc", HintItem::back),
                    fixed("Tab", HintItem::panel), palette, help};
    }
    // Reached only for a focus outside the listed cases, which gives no hints.
    return {};
}

}  // namespace

bool Keymap::escapeCancelsSync(const features::AppState& state) const {
    // Esc can cancel only in the plain workspace, with no overlay and no text being edited.
    if (state.overlay || !state.workspace || state.isEditingText()) return false;
    const features::SyncState& sync = state.workspace->sync;
    // No hint appears without a running activity, or once a cancel is already under way.
    if (!sync.activity || sync.cancelling) return false;
    // Esc must have no binding in this state; otherwise that binding takes the key.
    return !resolve(terminal::KeyEvent{terminal::KeyCode::escape()}, state).has_value();
}

bool Keymap::escapeStopsWaiting(const features::AppState& state) const {
    if (state.overlay || !state.workspace || state.isEditingText()) return false;
    if (!state.workspace->writeTurnHolders) return false;
    return !resolve(terminal::KeyEvent{terminal::KeyCode::escape()}, state).has_value();
}

std::vector<Keymap::Hint> Keymap::hints(const features::AppState& state) const {
    std::vector<Hint> result;
    // Stopping the wait takes precedence, so the sync-cancel hint appears only when it does not
    // apply.
    if (escapeStopsWaiting(state)) result.push_back(Hint{"Esc", core::Text::stopWaitingHint()});
    if (!escapeStopsWaiting(state) && escapeCancelsSync(state)) {
        result.push_back(Hint{"Esc", core::Text::syncCancelHint()});
    }
    for (auto& entry : entries(*this, state)) {
        if (entry.keys) result.push_back(Hint{std::move(*entry.keys), core::Text::hint(entry.label)});
    }
    return result;
}

}  // namespace tarv::ui

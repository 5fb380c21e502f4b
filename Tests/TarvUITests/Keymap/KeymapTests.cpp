/*
 * Tests Keymap: the standard binding table grouped into six scopes, and resolve, which maps a key
 * event to actions by trying the focused pane's scope and then the global one. It also covers
 * overrides that rebind a command and strip its chords from every other binding. The rest covers
 * what is derived from the table: per-command shortcuts, status-bar hints, page moves, hunk jumps
 * and cancelling a sync with Esc. Helpers build key events and parsed chords, an AppState with
 * three changed files (the third conflicted), and lookups of a binding by key or by display label.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TarvCore/Rules/KeyChordParser.hpp"
#include "TarvUI/Keymap/Keymap.hpp"
#include "TarvUI/Keymap/KeymapDiagnostics.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::HintItem;
using core::KeyChord;
using features::AppAction;
using features::AppState;
using features::Pane;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using terminal::KeyCode;
using terminal::KeyEvent;
using terminal::Modifiers;
using Scope = Binding::Scope;
using Actions = std::vector<AppAction>;

// ch and key default to no modifiers, so an event with a modifier is a different key: "j" with alt
// resolves to nothing.
KeyEvent ch(std::string c, Modifiers m = {}) { return KeyEvent::character(std::move(c), m); }
KeyEvent key(KeyCode code, Modifiers m = {}) { return KeyEvent{std::move(code), m}; }
AppAction command(AppCommand c) { return AppAction(AppAction::Command{c}); }
// Dereferences the parse result, so only texts that parse may be passed.
KeyChord chord(const char* text) { return *core::KeyChordParser::parse(text); }

// Selecting a.txt gives the file-level actions a path to name, as in ToggleInclude{"a.txt"}.
AppState changesState(WorkspaceFocus focus) {
    AppState state = fixtures::stateWith({fixtures::file("a.txt"), fixtures::file("b.txt"),
                                          fixtures::file("c.txt", core::ChangeKind::conflicted)});
    state.workspace->focus = focus;
    state.workspace->changes.selectedPath = "a.txt";
    return state;
}

// Returns the first binding, in table order, of that scope whose keys include the event, or
// nullptr.
const Binding* bindingFor(const Keymap& keymap, Scope scope, const KeyEvent& event) {
    for (const Binding& b : keymap.bindings()) {
        if (b.scope == scope && std::find(b.keys.begin(), b.keys.end(), event) != b.keys.end()) return &b;
    }
    return nullptr;
}

// Returns the first binding of that scope whose display label matches, or nullptr.
const Binding* bindingOf(const Keymap& keymap, Scope scope, const std::string& display) {
    for (const Binding& b : keymap.bindings()) {
        if (b.scope == scope && b.display == display) return &b;
    }
    return nullptr;
}

// 75 bindings split as 19 + 12 + 20 + 13 + 7 + 4. Because consecutive same-scope bindings are
// merged into runs, the expected list also proves each scope is one contiguous block, in this
// order.
TEST(Keymap, DefaultsAreSixTablesInOrder) {
    const auto& bindings = Keymap::standard().bindings();
    ASSERT_EQ(bindings.size(), 75u);
    std::vector<std::pair<Scope, int>> runs;
    for (const Binding& b : bindings) {
        if (runs.empty() || runs.back().first != b.scope) runs.push_back({b.scope, 0});
        ++runs.back().second;
    }
    const std::vector<std::pair<Scope, int>> expected = {{Scope::global, 19},      {Scope::files, 12},
                                                         {Scope::diff, 20},        {Scope::historyDiff, 13},
                                                         {Scope::historyList, 7}, {Scope::historyFiles, 4}};
    EXPECT_EQ(runs, expected);

    std::vector<std::string> globalDisplays;
    // The first 19 bindings are the global block, so these are its labels in table order.
    for (int i = 0; i < 19; ++i) globalDisplays.push_back(bindings[static_cast<std::size_t>(i)].display);
    EXPECT_EQ(globalDisplays, (std::vector<std::string>{"1", "2", "Tab", "⇧Tab", "s", "⌃P", "⌃S", "⌃R", "⌃B", "n", "u",
                                                         "c", "r", "o", "v", "|", "y", "?", "q"}));
    std::vector<std::string> hinted;
    for (const Binding& b : bindings) {
        if (b.hint) hinted.push_back(std::string(scopeName(b.scope)) + " " + b.display);
    }
    EXPECT_EQ(hinted, (std::vector<std::string>{"global Tab", "global s", "global ⌃P", "global c", "global ?",
                                                "files Space", "diff Space", "diff x"}));
    // Index 17 is the global "?" binding, whose help is the command's text; index 2 is "Tab",
    // which takes a key-help text instead.
    EXPECT_EQ(bindings[17].help, core::Text::command(AppCommand::help));
    EXPECT_EQ(bindings[2].help, core::Text::keyHelp(core::KeyHelpItem::switchPane));
}

// Each case goes through both Keymap::standard and a keymap built from empty overrides, and the
// two must agree. An empty optional means no binding took the key. An empty action list means a
// binding took it and did nothing, as "m" in a diff without a conflict does. A key unbound in the
// focused scope, like "s" in the diff, falls through to the global scope.
TEST(Keymap, ResolveByFocusThenGlobal) {
    struct Case {
        const char* name;
        WorkspaceFocus focus;
        KeyEvent event;
        std::optional<Actions> expected;
    };
    const Case cases[] = {
        {"files down", WorkspaceFocus::files, ch("j"), Actions{WorkspaceAction::MoveFileSelection{1}}},
        {"files space", WorkspaceFocus::files, ch(" "), Actions{WorkspaceAction::ToggleInclude{"a.txt"}}},
        {"summary uses the files scope", WorkspaceFocus::summary, key(KeyCode::enter()),
         Actions{WorkspaceAction::Focus{WorkspaceFocus::diff}}},
        {"diff a toggles the file", WorkspaceFocus::diff, ch("a"), Actions{WorkspaceAction::ToggleInclude{"a.txt"}}},
        {"diff space toggles the line", WorkspaceFocus::diff, ch(" "), Actions{WorkspaceAction::ToggleCursorLine{}}},
        {"diff s falls through to sync", WorkspaceFocus::diff, ch("s"), Actions{command(AppCommand::sync)}},
        {"diff escape", WorkspaceFocus::diff, key(KeyCode::escape()), Actions{WorkspaceAction::Focus{WorkspaceFocus::files}}},
        {"diff home", WorkspaceFocus::diff, ch("g"), Actions{WorkspaceAction::MoveDiffCursorTo{0}}},
        {"diff end", WorkspaceFocus::diff, key(KeyCode::end()), Actions{WorkspaceAction::MoveDiffCursor{1000000}}},
        {"diff m without conflict", WorkspaceFocus::diff, ch("m"), Actions{}},
        {"history diff home", WorkspaceFocus::historyDiff, key(KeyCode::home()),
         Actions{WorkspaceAction::Scroll{Pane::historyDiff, -1000000}}},
        {"history diff down scrolls", WorkspaceFocus::historyDiff, ch("j"),
         Actions{WorkspaceAction::Scroll{Pane::historyDiff, 1}}},
        {"history diff escape", WorkspaceFocus::historyDiff, key(KeyCode::escape()),
         Actions{WorkspaceAction::Focus{WorkspaceFocus::historyFiles}}},
        {"history files left", WorkspaceFocus::historyFiles, key(KeyCode::left()),
         Actions{WorkspaceAction::Focus{WorkspaceFocus::historyList}}},
        {"history list enter", WorkspaceFocus::historyList, key(KeyCode::right()),
         Actions{WorkspaceAction::Focus{WorkspaceFocus::historyFiles}}},
        {"ctrl enter commits", WorkspaceFocus::files, key(KeyCode::enter(), Modifiers::control),
         Actions{command(AppCommand::commit)}},
        {"back tab", WorkspaceFocus::files, key(KeyCode::backTab(), Modifiers::shift),
         Actions{WorkspaceAction::CycleFocus{true}}},
        {"F5", WorkspaceFocus::historyList, key(KeyCode::function(5)), Actions{command(AppCommand::refresh)}},
        {"y copies the path on the Changes tab", WorkspaceFocus::files, ch("y"), Actions{command(AppCommand::copyPath)}},
        {"unbound", WorkspaceFocus::files, ch("z"), std::nullopt},
        {"j with alt is another key", WorkspaceFocus::files, ch("j", Modifiers::alt), std::nullopt},
    };
    const Keymap keymap{Keymap::Overrides{}};
    for (const Case& c : cases) {
        const AppState state = changesState(c.focus);
        EXPECT_EQ(Keymap::standard().resolve(c.event, state), c.expected) << c.name;
        EXPECT_EQ(keymap.resolve(c.event, state), c.expected) << c.name;
    }
}

// A default AppState has no workspace. Pane keys resolve to nothing, while global ones such as
// quit and the palette still work.
TEST(Keymap, WithoutWorkspaceOnlyGlobalKeysCount) {
    const AppState state;
    EXPECT_EQ(Keymap::standard().resolve(ch("j"), state), std::nullopt);
    EXPECT_EQ(Keymap::standard().resolve(ch("q"), state), (Actions{command(AppCommand::quit)}));
    EXPECT_EQ(Keymap::standard().resolve(ch(":"), state), (Actions{command(AppCommand::commandPalette)}));
    // Space needs a workspace with a selected file; the key is still consumed.
    EXPECT_EQ(Keymap::standard().bindings()[25].action(state), Actions{});
}

// On the history tab "y" resolves to copySHA, yet shortcut still reports "y" for copyPath and
// nothing for copySHA.
TEST(Keymap, YCopiesTheShaOnTheHistoryTab) {
    AppState state = changesState(WorkspaceFocus::historyList);
    state.workspace->tab = features::WorkspaceTab::history;
    EXPECT_EQ(Keymap::standard().resolve(ch("y"), state), (Actions{command(AppCommand::copySHA)}));
    EXPECT_EQ(Keymap::standard().shortcut(AppCommand::copyPath), "y");
    EXPECT_EQ(Keymap::standard().shortcut(AppCommand::copySHA), std::nullopt);
}

// The m, t and b choices apply to conflict 0. Enter is taken but does nothing while any conflict
// is unresolved, and once resolved it marks c.txt resolved; "m" then does nothing.
TEST(Keymap, ConflictKeysInTheChangesDiff) {
    struct Case {
        const char* name;
        bool unresolved;
        KeyEvent event;
        Actions expected;
    };
    const Case cases[] = {
        {"keep current", true, ch("m"), {WorkspaceAction::ChooseConflict{0, core::ConflictChoice::current}}},
        {"keep incoming", true, ch("t"), {WorkspaceAction::ChooseConflict{0, core::ConflictChoice::incoming}}},
        {"keep both", true, ch("b"), {WorkspaceAction::ChooseConflict{0, core::ConflictChoice::both}}},
        {"next conflict", true, ch("]"), {WorkspaceAction::MoveConflictCursor{1}}},
        {"previous conflict", true, ch("["), {WorkspaceAction::MoveConflictCursor{-1}}},
        // Enter is consumed by the diff binding while a conflict remains.
        {"enter while conflicts remain", true, key(KeyCode::enter()), {}},
        {"enter once resolved", false, key(KeyCode::enter()), {WorkspaceAction::MarkResolved{"c.txt"}}},
        {"m once resolved", false, ch("m"), {}},
    };
    for (const Case& c : cases) {
        AppState state = changesState(WorkspaceFocus::diff);
        fixtures::showConflict(*state.workspace, "c.txt", c.unresolved);
        EXPECT_EQ(Keymap::standard().resolve(c.event, state), std::optional<Actions>(c.expected)) << c.name;
    }
}

// A page moves by the visible rows minus one and a half-page by half the rows, never less than 1.
// For example, rows 12 give 11, rows 0 give 1, rows 21 with ctrl+d give 10, and rows 1 with ctrl+u
// give −1.
TEST(Keymap, PageMovesUseTheListSizes) {
    struct Case {
        WorkspaceFocus focus;
        std::int64_t rows;
        KeyEvent event;
        Actions expected;
    };
    const Case cases[] = {
        {WorkspaceFocus::files, 0, key(KeyCode::pageDown()), {WorkspaceAction::MoveFileSelection{1}}},
        {WorkspaceFocus::files, 1, key(KeyCode::pageUp()), {WorkspaceAction::MoveFileSelection{-1}}},
        {WorkspaceFocus::files, 2, key(KeyCode::pageDown()), {WorkspaceAction::MoveFileSelection{1}}},
        {WorkspaceFocus::files, 12, key(KeyCode::pageDown()), {WorkspaceAction::MoveFileSelection{11}}},
        {WorkspaceFocus::historyList, 9, key(KeyCode::pageUp()), {WorkspaceAction::MoveCommitSelection{-8}}},
        {WorkspaceFocus::diff, 20, key(KeyCode::pageUp()), {WorkspaceAction::MoveDiffCursor{-19}}},
        {WorkspaceFocus::diff, 21, ch("d", Modifiers::control), {WorkspaceAction::MoveDiffCursor{10}}},
        {WorkspaceFocus::diff, 1, ch("u", Modifiers::control), {WorkspaceAction::MoveDiffCursor{-1}}},
        {WorkspaceFocus::historyDiff, 2, ch("d", Modifiers::control), {WorkspaceAction::Scroll{Pane::historyDiff, 1}}},
        {WorkspaceFocus::historyDiff, 30, key(KeyCode::pageDown()), {WorkspaceAction::Scroll{Pane::historyDiff, 29}}},
    };
    for (const Case& c : cases) {
        AppState state = changesState(c.focus);
        // All three viewports get the same size, so whichever one the focused pane reads holds
        // c.rows.
        state.viewports.fileList = state.viewports.historyList = state.viewports.diff = c.rows;
        EXPECT_EQ(Keymap::standard().resolve(c.event, state), std::optional<Actions>(c.expected)) << c.rows;
    }
}

TEST(Keymap, HunkJump) {
    // Three hunks of 4 rows: headers at rows 0, 4 and 8.
    struct Case {
        const char* name;
        Pane pane;
        std::int64_t position;
        bool forward;
        Actions expected;
    };
    // In the changes diff the cursor jumps to the next hunk start after it, or the previous one
    // before it. The history diff scrolls by the gap from its offset to that start, so offset 1
    // forward to 4 scrolls 3 and offset 9 back to 8 scrolls −1. With nothing left in that
    // direction, the result is no actions.
    const Case cases[] = {
        {"next from inside the first", Pane::diff, 2, true, {WorkspaceAction::MoveDiffCursorTo{4}}},
        {"next from a header", Pane::diff, 4, true, {WorkspaceAction::MoveDiffCursorTo{8}}},
        {"none after the last", Pane::diff, 8, true, {}},
        {"previous from a header", Pane::diff, 4, false, {WorkspaceAction::MoveDiffCursorTo{0}}},
        {"previous from inside", Pane::diff, 6, false, {WorkspaceAction::MoveDiffCursorTo{4}}},
        {"none before the first", Pane::diff, 0, false, {}},
        {"history scrolls the hunk to the top", Pane::historyDiff, 1, true,
         {WorkspaceAction::Scroll{Pane::historyDiff, 3}}},
        {"history back", Pane::historyDiff, 9, false, {WorkspaceAction::Scroll{Pane::historyDiff, -1}}},
        {"history past the last start", Pane::historyDiff, 9, true, {}},
    };
    for (const Case& c : cases) {
        AppState state = changesState(WorkspaceFocus::diff);
        auto& view = c.pane == Pane::diff ? state.workspace->changes.diff : state.workspace->history.diff;
        view.setDiff(fixtures::diff(3, 1));
        ASSERT_EQ(view.hunkStarts(), (std::vector<std::int64_t>{0, 4, 8}));
        (c.pane == Pane::diff ? view.cursor : view.offset) = c.position;
        EXPECT_EQ(Keymap::jump(state, c.pane, c.forward), c.expected) << c.name;
    }
    AppState state = changesState(WorkspaceFocus::diff);
    // A loaded diff with no hunks, or no workspace at all, gives an empty action list rather than
    // none.
    EXPECT_EQ(Keymap::jump(state, Pane::diff, true), Actions{}) << "no diff loaded";
    EXPECT_EQ(Keymap::jump(AppState{}, Pane::diff, true), Actions{}) << "no workspace";
    fixtures::showConflict(*state.workspace, "c.txt", false);
    // With a conflict shown, a hunk jump moves the conflict cursor instead of going to a hunk
    // start.
    EXPECT_EQ(Keymap::jump(state, Pane::diff, false), (Actions{WorkspaceAction::MoveConflictCursor{-1}}));
}

TEST(Keymap, OverridesRebindCommandsAndTakeTheirChordsFromOthers) {
    // Moving commit onto ctrl+s keeps the table at 75 bindings; the global binding labelled with
    // that chord now lists only the control-s event.
    const Keymap commitOnCtrlS(Keymap::Overrides{{AppCommand::commit, {chord("ctrl+s")}}});
    const Binding* commit = bindingOf(commitOnCtrlS, Scope::global, "⌃S");
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->keys, (std::vector<KeyEvent>{ch("s", Modifiers::control)}));
    EXPECT_EQ(commitOnCtrlS.bindings().size(), 75u);

    // "j" claimed: every down binding keeps only the arrow, and its label.
    const Keymap jClaimed(Keymap::Overrides{{AppCommand::fetch, {chord("j")}}});
    for (Scope scope : {Scope::files, Scope::diff, Scope::historyDiff, Scope::historyList, Scope::historyFiles}) {
        const Binding* down = bindingFor(jClaimed, scope, key(KeyCode::down()));
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->keys, (std::vector<KeyEvent>{key(KeyCode::down())})) << scopeName(scope);
        EXPECT_EQ(down->display, "↓");
    }
    EXPECT_EQ(jClaimed.bindings().size(), 76u);
    EXPECT_EQ(jClaimed.bindings().back().command, AppCommand::fetch);
    EXPECT_EQ(jClaimed.bindings().back().scope, Scope::global);
    EXPECT_EQ(jClaimed.shortcut(AppCommand::fetch), "j");
    // Where the palette would not offer the command the key does nothing,
    // but it is consumed: no other binding sees it.
    AppState noRepository;
    EXPECT_EQ(jClaimed.resolve(ch("j"), noRepository), Actions{});
    // Where it would, the key runs the command.
    EXPECT_EQ(jClaimed.resolve(ch("j"), changesState(WorkspaceFocus::files)), (Actions{command(AppCommand::fetch)}));

    // An empty list unbinds the command; every other binding stays.
    const Keymap noChanges(Keymap::Overrides{{AppCommand::showChanges, {}}});
    // Unbinding showChanges removes its one binding (75 to 74), so "1" resolves to nothing while
    // "2" still shows history.
    EXPECT_EQ(noChanges.bindings().size(), 74u);
    EXPECT_EQ(noChanges.shortcut(AppCommand::showChanges), std::nullopt);
    EXPECT_EQ(noChanges.resolve(ch("1"), changesState(WorkspaceFocus::files)), std::nullopt);
    EXPECT_EQ(noChanges.shortcut(AppCommand::showHistory), "2");

    // An override replaces all of a command's default chords: with refresh on "R", neither F5 nor
    // "r" resolves any more.
    const Keymap refreshOnR(Keymap::Overrides{{AppCommand::refresh, {chord("R")}}});
    EXPECT_EQ(refreshOnR.shortcut(AppCommand::refresh), "R");
    EXPECT_EQ(refreshOnR.resolve(key(KeyCode::function(5)), changesState(WorkspaceFocus::files)), std::nullopt);
    EXPECT_EQ(refreshOnR.resolve(ch("r"), changesState(WorkspaceFocus::files)), std::nullopt);

    // Taking "s" for quit leaves sync without a key: it disappears.
    const Keymap quitOnS(Keymap::Overrides{{AppCommand::quit, {chord("s")}}});
    EXPECT_EQ(quitOnS.shortcut(AppCommand::sync), std::nullopt);
    EXPECT_EQ(quitOnS.resolve(ch("s"), changesState(WorkspaceFocus::files)), (Actions{command(AppCommand::quit)}));

    // Claiming F5 for another command leaves refresh its "r".
    const Keymap f5Claimed(Keymap::Overrides{{AppCommand::help, {chord("F5")}}});
    EXPECT_EQ(f5Claimed.shortcut(AppCommand::refresh), "r");
    EXPECT_EQ(f5Claimed.shortcut(AppCommand::help), core::KeyChordParser::display(chord("F5")));
    EXPECT_EQ(f5Claimed.resolve(key(KeyCode::function(5)), changesState(WorkspaceFocus::files)),
              (Actions{command(AppCommand::help)}));
}

// triggers reports whether the event is among the command's keys: ctrl+p and ":" both open the
// palette, but a plain "p" does not.
TEST(Keymap, TriggersAndShortcuts) {
    const Keymap& keymap = Keymap::standard();
    EXPECT_TRUE(keymap.triggers(AppCommand::commandPalette, ch("p", Modifiers::control)));
    EXPECT_TRUE(keymap.triggers(AppCommand::commandPalette, ch(":")));
    EXPECT_FALSE(keymap.triggers(AppCommand::commandPalette, ch("p")));
    EXPECT_FALSE(keymap.triggers(AppCommand::sync, ch("j")));
    // commandShortcuts has one entry per command, in command order; 20 of them have a key in the
    // standard table.
    const auto shortcuts = keymap.commandShortcuts();
    ASSERT_EQ(shortcuts.size(), core::appCommandCount);
    EXPECT_EQ(shortcuts[0], (Keymap::CommandShortcut{AppCommand::showChanges, "1"}));
    EXPECT_EQ(shortcuts[6], (Keymap::CommandShortcut{AppCommand::fetch, std::nullopt}));
    EXPECT_EQ(std::count_if(shortcuts.begin(), shortcuts.end(), [](const auto& s) { return s.shortcut.has_value(); }),
              20);
    EXPECT_EQ(KeymapDiagnostics::shortcut(AppCommand::toggleSplitDiff), "|");
}

// duplicateKeys describes every key bound twice within reach of one scope; the defaults must yield
// none.
TEST(Keymap, NoDuplicateKeysInTheDefaults) { EXPECT_EQ(KeymapDiagnostics::duplicateKeys(), std::vector<std::string>{}); }

TEST(Keymap, Hints) {
    using H = Keymap::Hint;
    const auto hint = [](const char* keys, HintItem item) { return H{keys, core::Text::hint(item)}; };
    struct Case {
        const char* name;
        AppState state;
        std::vector<H> expected;
    };
    AppState filter = changesState(WorkspaceFocus::files);
    filter.workspace->changes.isFilterFocused = true;
    AppState overlay = changesState(WorkspaceFocus::files);
    overlay.overlay = features::Overlay{features::Overlay::Message{core::Text::raw("t"), core::Text::raw("b"), {}}};
    AppState help = changesState(WorkspaceFocus::files);
    help.overlay = features::Overlay{features::Overlay::Help{}};
    AppState conflict = changesState(WorkspaceFocus::diff);
    fixtures::showConflict(*conflict.workspace, "c.txt", true);
    AppState resolved = changesState(WorkspaceFocus::diff);
    fixtures::showConflict(*resolved.workspace, "c.txt", false);
    // Enter is offered where it chooses a row, never on a list that failed,
    // is loading or is empty.
    const auto withOverlay = [](features::Overlay dialog) {
        AppState state = changesState(WorkspaceFocus::files);
        state.overlay = std::move(dialog);
        return state;
    };
    features::WorktreePickerState failedWorktrees;
    failedWorktrees.failure = "git worktree list failed";
    features::StashPickerState loadingStashes({});
    loadingStashes.isLoading = true;
    const auto worktrees = std::vector<core::Worktree>{core::Worktree{"/r", "main", "abc", true}};
    const std::vector<H> closeOnly{hint("Esc", HintItem::close)};
    const std::vector<H> closeOrConfirm{hint("Esc", HintItem::close), hint("⏎", HintItem::confirm)};
    // Dialogs offer close and confirm. Pickers that failed, are loading or list nothing offer
    // close only. With no workspace, only the global repository, palette and quit hints remain.
    const Case cases[] = {
        {"overlay", overlay, {hint("Esc", HintItem::close), hint("⏎", HintItem::confirm)}},
        {"a worktree list that failed", withOverlay(failedWorktrees), closeOnly},
        {"worktrees listed", withOverlay(features::WorktreePickerState(worktrees)), closeOrConfirm},
        {"stashes loading", withOverlay(loadingStashes), closeOnly},
        {"no tags", withOverlay(features::TagPickerState(std::vector<core::Tag>{})), closeOnly},
        {"no repositories known", withOverlay(features::RepositoryPickerState{}), closeOnly},
        {"a prompt", withOverlay(features::NewBranchState{}), closeOrConfirm},
        // The help confirms nothing.
        {"help", help, {hint("Esc", HintItem::close), hint("↑↓", HintItem::scroll)}},
        {"no workspace", AppState{}, {hint("⌃R", HintItem::repos), hint("⌃P", HintItem::palette), hint("q", HintItem::quit)}},
        {"filter", filter, {hint("Esc", HintItem::back), hint("⏎", HintItem::back)}},
        {"files", changesState(WorkspaceFocus::files),
         {hint("Tab", HintItem::panel), hint("Space", HintItem::include), hint("c", HintItem::write),
          hint("s", HintItem::sync), hint("/", HintItem::filter), hint("⌃P", HintItem::palette),
          hint("?", HintItem::help)}},
        {"conflict", conflict,
         {hint("m", HintItem::keepCurrent), hint("t", HintItem::keepIncoming), hint("b", HintItem::keepBoth),
          hint("[ ]", HintItem::hunk), hint("Esc", HintItem::back), hint("⌃P", HintItem::palette),
          hint("?", HintItem::help)}},
        {"resolved", resolved,
         {hint("⏎", HintItem::resolved), hint("Esc", HintItem::back), hint("⌃P", HintItem::palette),
          hint("?", HintItem::help)}},
        {"diff", changesState(WorkspaceFocus::diff),
         {hint("↑↓", HintItem::move), hint("Space", HintItem::include), hint("x", HintItem::hunk),
          hint("Esc", HintItem::back), hint("Tab", HintItem::panel), hint("⌃P", HintItem::palette),
          hint("?", HintItem::help)}},
        {"summary", changesState(WorkspaceFocus::description),
         {hint("⌃S", HintItem::commit), hint("Tab", HintItem::panel), hint("Esc", HintItem::back)}},
        {"history files", changesState(WorkspaceFocus::historyFiles),
         {hint("↑↓", HintItem::move), hint("⏎", HintItem::open), hint("y", HintItem::copySHA),
          hint("Tab", HintItem::panel), hint("⌃P", HintItem::palette), hint("?", HintItem::help)}},
        {"history diff", changesState(WorkspaceFocus::historyDiff),
         {hint("↑↓", HintItem::scroll), hint("[ ]", HintItem::hunk), hint("Esc", HintItem::back),
          hint("Tab", HintItem::panel), hint("⌃P", HintItem::palette), hint("?", HintItem::help)}},
    };
    // Each state's hint list must match exactly, order included.
    for (const Case& c : cases) EXPECT_EQ(Keymap::standard().hints(c.state), c.expected) << c.name;

    // Shortcut texts follow the overrides; an unbound command's hint goes.
    const Keymap keymap(Keymap::Overrides{{AppCommand::commandPalette, {}}, {AppCommand::help, {chord("ctrl+h")}}});
    const auto hints = keymap.hints(changesState(WorkspaceFocus::historyDiff));
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints.back(), (H{core::KeyChordParser::display(chord("ctrl+h")), core::Text::hint(HintItem::help)}));
}

// While a sync the user started runs, the way to cancel it leads the hints
// wherever Esc means nothing else; once asked, or where Esc goes back or an
// overlay is open, it is not offered.
TEST(Keymap, TheCancelOfASyncLeadsTheHintsWhereEscCancelsIt) {
    using H = Keymap::Hint;
    const H cancel{"Esc", core::Text::syncCancelHint()};
    const auto syncing = [](WorkspaceFocus focus, features::SyncState::Activity activity, bool cancelling = false) {
        AppState state = changesState(focus);
        state.workspace->sync.activity = activity;
        state.workspace->sync.cancelling = cancelling;
        return state;
    };
    using Activity = features::SyncState::Activity;
    AppState overlay = syncing(WorkspaceFocus::files, Activity::fetching);
    overlay.overlay = features::Overlay{features::Overlay::Help{}};
    struct Case {
        const char* name;
        AppState state;
        bool offered;
    };
    const Case cases[] = {
        {"files while fetching", syncing(WorkspaceFocus::files, Activity::fetching), true},
        {"history while pushing", syncing(WorkspaceFocus::historyList, Activity::pushing), true},
        {"files while pulling, cancel asked", syncing(WorkspaceFocus::files, Activity::pulling, true), false},
        {"diff while fetching: Esc goes back", syncing(WorkspaceFocus::diff, Activity::fetching), false},
        {"an overlay while fetching", overlay, false},
        {"files, nothing running", changesState(WorkspaceFocus::files), false},
    };
    // Expected hints come from the same state with no activity and no pending cancel. When the
    // cancel is offered it is put in front; with an overlay the overlay's own hints stand,
    // whatever the sync does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState idle = c.state;
        idle.workspace->sync.activity.reset();
        idle.workspace->sync.cancelling = false;
        std::vector<H> expected = Keymap::standard().hints(idle);
        if (c.offered) expected.insert(expected.begin(), cancel);
        if (c.state.overlay) expected = Keymap::standard().hints(overlay);
        EXPECT_EQ(Keymap::standard().hints(c.state), expected);
        EXPECT_EQ(Keymap::standard().escapeCancelsSync(c.state), c.offered);
    }
}

// keyEvent turns a chord into the event a terminal would send. The chord's first flag maps to
// control and the second to alt, and a space chord becomes the character " ".
TEST(Keymap, KeyEventOfAChord) {
    struct Case {
        KeyChord chord;
        KeyEvent event;
    };
    using Key = KeyChord::Key;
    const Case cases[] = {
        {KeyChord(Key::character("x")), ch("x")},
        {KeyChord(Key::character("x"), true, true), ch("x", Modifiers{Modifiers::control, Modifiers::alt})},
        {KeyChord(Key::function(5)), key(KeyCode::function(5))},
        {KeyChord(Key(Key::Space{})), ch(" ")},
        {KeyChord(Key(Key::Enter{}), true), key(KeyCode::enter(), Modifiers::control)},
        {KeyChord(Key(Key::Delete{})), key(KeyCode::deleteKey())},
        {KeyChord(Key(Key::PageDown{}), false, true), key(KeyCode::pageDown(), Modifiers::alt)},
    };
    for (const Case& c : cases) EXPECT_EQ(keyEvent(c.chord), c.event);
}

}  // namespace
}  // namespace tarv::ui

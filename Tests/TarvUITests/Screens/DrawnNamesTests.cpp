// Names and other texts from outside, drawn by every view that draws them:
// two different names never draw alike (a control is not a "·", a
// character drawn as nothing is not left out, a backslash typed as text is
// not a mark), and no control reaches the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TarvCore/Localization/Text.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvUI/Components/BranchPickerView.hpp"
#include "TarvUI/Components/DialogViews.hpp"
#include "TarvUI/Components/FileListView.hpp"
#include "TarvUI/Components/HistoryViews.hpp"
#include "TarvUI/Components/StashPickerView.hpp"
#include "TarvUI/Components/TagViews.hpp"
#include "TarvUI/Components/WorktreeViews.hpp"
#include "TarvUI/Layout/WorkspaceLayout.hpp"
#include "TarvUITests/Components/PaneTestFrame.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using terminal::Rect;
using terminal::Size;

// The screen every view draws into. The list views are given only a 10-, 4- or 6-row slice of its
// width, so their names land on the first rows.
const Size screen{120, 30};

// One view under test: a label that is printed with any failed expectation, and a function that
// puts a given text where that view shows a name and returns what was drawn.
struct View {
    const char* name;
    // Draws `text` where the view draws a name; the frame.
    std::function<UIFrame(const std::string& text)> draw;
};

// An app state with an open workspace and no changed files, for the pickers and dialogs that need
// a workspace but are handed their own entries.
features::AppState withWorkspace() { return fixtures::stateWith({}); }

// Builds a workspace whose one commit carries `text` in two of its fields, whose one changed file
// and one tag are named `text`, and whose commit is selected so the detail views have a commit to
// draw. The commit time is a fixed offset before the frame's clock, so its drawn age never varies
// between names.
features::WorkspaceState history(const std::string& text) {
    features::WorkspaceState ws("/repo", "repo", std::nullopt);
    ws.history.commits = {core::Commit{"aaaaaaa1111", {}, text, "a@example.com", test::frameNow - 60, text}};
    ws.history.list.selected = 0;
    ws.history.files = {core::CommitFile{text, core::ChangeKind::modified, 1, 1}};
    ws.tags = {core::Tag{text, "aaaaaaa1111"}};
    return ws;
}

// Each view that draws an outside name, built once on the first call and kept afterwards. Each
// entry builds a new state and frame per call, so one name's draw never shows in another's.
const std::vector<View>& views() {
    static const std::vector<View> all = {
        {"changes list",
         [](const std::string& text) {
             // The file named `text` is the workspace's only change, so it fills the list's first
             // row.
             auto state = fixtures::stateWith({fixtures::file(text)});
             UIFrame frame = fixtures::frame(screen);
             FileListView::draw(frame, *state.workspace, Rect(0, 0, screen.width, 10), true);
             return frame;
         }},
        {"history list (subject, author, tag)",
         [](const std::string& text) {
             UIFrame frame = test::paneFrame(screen.width, 10);
             HistoryViews::drawCommitList(frame, history(text), Rect(0, 0, screen.width, 10), true);
             return frame;
         }},
        {"history detail (subject, author)",
         [](const std::string& text) {
             UIFrame frame = test::paneFrame(screen.width, 4);
             HistoryViews::drawCommitHeader(frame, history(text), Rect(0, 0, screen.width, 4));
             return frame;
         }},
        {"history detail (files)",
         [](const std::string& text) {
             UIFrame frame = test::paneFrame(screen.width, 6);
             HistoryViews::drawCommitFiles(frame, history(text), Rect(0, 0, screen.width, 6), true);
             return frame;
         }},
        {"branches",
         [](const std::string& text) {
             features::AppState state = withWorkspace();
             core::Branch branch;
             branch.name = text;
             state.workspace->branches = {branch};
             UIFrame frame = fixtures::frame(screen);
             // The picker is placed by the workspace layout for this screen, tab and focus, as the
             // app would place it.
             BranchPickerView::draw(frame, state, features::BranchPickerState(),
                                    WorkspaceLayout::make(screen, state.workspace->tab, state.workspace->focus));
             return frame;
         }},
        {"tags",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             TagViews::picker(frame, withWorkspace(), features::TagPickerState({core::Tag{text, "abcdef0123"}}));
             return frame;
         }},
        {"stash list (message)",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             StashPickerView::draw(frame, withWorkspace(),
                                   features::StashPickerState({core::StashEntry{"stash@{0}", text, "main", 0, "c"}}));
             return frame;
         }},
        {"stash list (branch)",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             StashPickerView::draw(frame, withWorkspace(),
                                   features::StashPickerState({core::StashEntry{"stash@{0}", "m", text, 0, "c"}}));
             return frame;
         }},
        {"worktree list (path)",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             // `text` is the last part of a path behind a fixed prefix, so two paths differ only
             // where their names do.
             WorktreeViews::picker(frame, withWorkspace(),
                                   features::WorktreePickerState({core::Worktree{"/w/" + text, "main", "abc"}}));
             return frame;
         }},
        {"worktree list (branch)",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             WorktreeViews::picker(frame, withWorkspace(),
                                   features::WorktreePickerState({core::Worktree{"/w/x", text, "abc"}}));
             return frame;
         }},
        {"delete branch dialog",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             DialogViews::confirmDeleteBranch(frame, features::DeleteBranchState{text, false});
             return frame;
         }},
        {"refusal naming the branch it is merged into",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             // `text` is the branch named as the one merged into; "topic" stays fixed as the
             // branch being refused.
             DialogViews::message(frame, core::Text::errorTitle(), core::Text::branchNotFullyMerged("topic", text), {});
             return frame;
         }},
        {"git's message",
         [](const std::string& text) {
             UIFrame frame = fixtures::frame(screen);
             // `text` sits inside a raw, unlocalised message between a fixed prefix and a fixed
             // second line, as git's own output would arrive.
             DialogViews::message(frame, core::Text::errorTitle(), core::Text::raw("error: " + text + "\nhint: x"), {});
             return frame;
         }},
    };
    return all;
}

// Every name is drawn by every view; then each view's frames are compared pairwise.
TEST(DrawnNames, NoTwoNamesDrawAlikeInAnyView) {
    // Pairs that a rule dropping, dotting or spelling out characters
    // without care draws alike.
    const std::vector<std::string> names = {
        "tab\there\rcr.txt",
        "tab\xC2\xB7here\xC2\xB7" "cr.txt",  // real middle dots
        "ab\x1b[31mcd",
        "ab[31mcd",
        "ab\\u001B[31mcd",                   // a backslash typed as text
        "ab\\\\u001B[31mcd",
        "ab\xE2\x80\xAE" "dc",               // right-to-left override
        "abdc",
        "ab\\u202Edc",
        "ma\xE2\x80\x8Bin",                  // zero-width space
        "main",
        "ma\\u200Bin",
        "bell\x07\x7f",
        "bell\\u0007\\u007F",
        "ok\xFFz",                           // a byte that is no UTF-8
        "ok\xEF\xBF\xBDz",                   // U+FFFD itself
        "ok\\xFFz",
    };
    for (const View& view : views()) {
        std::vector<std::vector<std::string>> drawn;
        for (const std::string& name : names) {
            // A new frame per name, so no earlier draw is left on screen.
            const UIFrame frame = view.draw(name);
            // Checked for each name and view, so a failure points at the exact pair.
            EXPECT_FALSE(test::holdsControlCharacter(frame)) << view.name << ": " << ::testing::PrintToString(name);
            // The whole screen's rows are kept, so two names differing anywhere on screen count as
            // drawn differently.
            drawn.push_back(test::screenRows(frame));
        }
        // Each pair is compared once, with b always after a: 17 names give 136 comparisons per
        // view.
        for (std::size_t a = 0; a < names.size(); ++a) {
            for (std::size_t b = a + 1; b < names.size(); ++b) {
                EXPECT_NE(drawn[a], drawn[b]) << view.name << ": " << ::testing::PrintToString(names[a]) << " and "
                                              << ::testing::PrintToString(names[b]) << " draw alike";
            }
        }
    }
}

}  // namespace
}  // namespace tarv::ui

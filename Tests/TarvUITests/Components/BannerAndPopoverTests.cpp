/*
 * Tests three drawing components: the banner for a repository operation in progress, the banner
 * for held writes, and the popover frame. Each test builds a workspace state from fixtures and
 * draws into a frame of fixed size. It then checks the rendered rows, the styles of chosen cells
 * and the hit regions that map cells to actions. Hit regions are looked up by cell, and a region
 * added later covers one added earlier, which the popover tests depend on.
 */
#include <gtest/gtest.h>

#include "TarvUI/Components/HeldWorkBannerView.hpp"
#include "TarvUI/Components/OperationBannerView.hpp"
#include "TarvUI/Components/PopoverView.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::ChangeKind;
using core::RepositoryOperation;
using features::AppAction;
using terminal::Rect;
using terminal::Size;

// Each case sets the operation and the number of conflicted files. A missing operation draws blank
// rows. A merge never offers Continue, even with no conflicts, while rebase and revert offer it
// only when nothing is conflicted.
TEST(OperationBannerView, ButtonsByOperationAndConflicts) {
    const struct {
        std::optional<RepositoryOperation> operation;
        int conflicted;
        std::vector<std::string> rows;
    } cases[] = {
        {std::nullopt, 1, {"                              ", "                              "}},
        {RepositoryOperation::merge, 1, {" Merge · 1 conflict           ", "  Abort                       "}},
        {RepositoryOperation::merge, 0, {" Merge · ready to complete    ", "  Abort                       "}},
        {RepositoryOperation::rebase, 2, {" Rebase · 2 conflicts         ", "  Abort                       "}},
        {RepositoryOperation::rebase, 0, {" Rebase · no conflicts        ", "  Continue   Abort            "}},
        {RepositoryOperation::revert, 0, {" Revert · no conflicts        ", "  Continue   Abort            "}},
    };
    for (const auto& c : cases) {
        // One unconflicted file is always present, so only the added files count as conflicts: a
        // count of 2 adds "c0" and "c1" and gives the plural "2 conflicts".
        std::vector<core::FileChange> files = {fixtures::file("a")};
        for (int i = 0; i < c.conflicted; ++i) files.push_back(fixtures::file("c" + std::to_string(i), ChangeKind::conflicted));
        auto state = fixtures::stateWith(files);
        state.workspace->status.operation = c.operation;
        UIFrame frame = fixtures::frame(Size{30, 3});
        OperationBannerView::draw(frame, *state.workspace, Rect(0, 0, 30, 2));
        EXPECT_ROWS(frame, 0, c.rows);
        // The banner is given rows 0 and 1 of a 3-row frame, so a blank row 2 shows that nothing
        // is drawn outside its rect.
        EXPECT_EQ(fixtures::row(frame, 2), std::string(30, ' '));
        if (!c.operation) {
            // Without an operation the banner registers no clickable cell at all.
            EXPECT_TRUE(frame.hits.regions().empty());
            continue;
        }
        const Theme& t = frame.styles.theme;
        // The banner is textOnAccent on warning, bold. Column 29 is trailing padding on the button
        // row, so the style covers the whole row, not just the labels.
        const terminal::Style banner{t.textOnAccent.color(), t.warning.color(), terminal::Attributes::bold};
        EXPECT_EQ(fixtures::cell(frame, 29, 1).style, banner);
        // Column 1 starts the first button, which adds underline to the banner style; passing
        // nullopt for both colours keeps the banner's colours.
        EXPECT_EQ(fixtures::cell(frame, 1, 1).style, banner.with(std::nullopt, std::nullopt, terminal::Attributes::underline));
        // The layout to check is chosen from the expected row text itself.
        const bool continues = c.rows[1].find("Continue") != std::string::npos;
        // "Continue" spans columns 1 to 10, "Abort" starts at 12.
        if (continues) {
            EXPECT_EQ(fixtures::hit(frame, 10, 1), HitRegion::pressing({AppAction::Command{AppCommand::continueOperation}}));
            // Column 11 lies between the two buttons and must not act.
            EXPECT_FALSE(fixtures::hit(frame, 11, 1));
            EXPECT_EQ(fixtures::hit(frame, 12, 1), HitRegion::pressing({AppAction::Command{AppCommand::abortOperation}}));
            EXPECT_EQ(fixtures::hit(frame, 18, 1), HitRegion::pressing({AppAction::Command{AppCommand::abortOperation}}));
            // Abort's region ends at column 18, one cell after its last letter.
            EXPECT_FALSE(fixtures::hit(frame, 19, 1));
        } else {
            // With Continue absent, Abort is the first button and takes columns 1 to 7, the same
            // span as in the next test.
            EXPECT_EQ(fixtures::hit(frame, 1, 1), HitRegion::pressing({AppAction::Command{AppCommand::abortOperation}}));
            EXPECT_FALSE(fixtures::hit(frame, 8, 1));
        }
    }
}

// A session of mailed patches is named as such, not as a rebase, and offers
// the same buttons as other replays.
TEST(OperationBannerView, NamesAnAmSession) {
    std::vector<core::FileChange> files = {fixtures::file("a")};
    auto state = fixtures::stateWith(files);
    state.workspace->status.operation = RepositoryOperation::am;
    // The frame is 44 columns wide so the longer title fits uncut, and with no conflicted file the
    // am session shows Continue as a rebase does.
    UIFrame frame = fixtures::frame(Size{44, 2});
    OperationBannerView::draw(frame, *state.workspace, Rect(0, 0, 44, 2));
    EXPECT_ROWS(frame, 0,
                {" Applying patches (git am) · no conflicts   ", "  Continue   Abort                          "});
}

// While a git another copy of the program left still works on the
// operation, or this program's own replay runs, the banner says git works
// on it (naming another program's) and offers abort alone, never continue.
TEST(OperationBannerView, AGitStillWorkingOnTheOperationIsSaidAndOnlyAbortOffered) {
    // Holders are what the status read as still working on the operation; replaysRunning counts
    // this program's own replays. The expected titles stop at the 64th column mid-word, so the
    // title is cut at the width.
    const struct {
        const char* name;
        std::vector<core::MarkHolder> holders;
        std::int64_t replaysRunning;
        std::string title;
    } cases[] = {
        {"another program's git", {{4242, "git rebase main"}}, 0,
         " Rebase · git is still working on it: process 4242 (git rebase  "},
        {"another copy of the program", {{4242, "tarv", true}}, 0,
         " Rebase · git is still working on it: another copy of Tarv (pro "},
        {"this program's own rebase", {}, 1, " Rebase · git is working on it                                  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = fixtures::stateWith({fixtures::file("a")});
        state.workspace->status.operation = RepositoryOperation::rebase;
        // A non-empty holder list, or a running replay, replaces the conflict count with the
        // "still working" wording.
        state.workspace->status.operationHolders = c.holders;
        state.workspace->replaysRunning = c.replaysRunning;
        UIFrame frame = fixtures::frame(Size{64, 2});
        OperationBannerView::draw(frame, *state.workspace, Rect(0, 0, 64, 2));
        // "  Abort" plus 57 spaces fills the 64 columns: no case gets a Continue button.
        EXPECT_ROWS(frame, 0, {c.title, "  Abort" + std::string(57, ' ')});
        for (std::int64_t x = 1; x < 8; ++x) {
            EXPECT_EQ(fixtures::hit(frame, x, 1), HitRegion::pressing({AppAction::Command{AppCommand::abortOperation}}))
                << x;
        }
        // Every column from 8 to the right edge is dead, so no other button hides on the row.
        for (std::int64_t x = 8; x < 64; ++x) EXPECT_FALSE(fixtures::hit(frame, x, 1)) << x;
    }
}

// While a write waits for the repository's turn, the band says which of the
// user's writes waits and what holds the turn, in words, whole (wrapped),
// and offers to stop waiting; what an earlier run left that a process still
// holds is said the same way, with nothing offered.
TEST(HeldWorkBannerView, SaysWhoHoldsTheWorkWhole) {
    // waitingFor nullopt means no write waits. An empty list means a write waits on holders that
    // cannot be seen, which gives the "another user" wording. The shown name comes from the later
    // MarkHolder fields rather than the command line, so "git gc --auto" reads as "git gc".
    const struct {
        const char* name;
        std::optional<std::vector<core::MarkHolder>> waitingFor;
        std::optional<core::Text> notice;
        std::vector<std::string> rows;
        // The waiting commit was started as an amend; the box has left amend
        // mode since (or entered it, when not).
        bool amendStarted = false;
    } cases[] = {
        {"nothing held", std::nullopt, std::nullopt, {}},
        {"another copy of the program",
         std::vector<core::MarkHolder>{{4242, "tarv", true}},
         std::nullopt,
         {" Your commit waits for another copy ", " of Tarv (process 4242) to finish   ",
          " writing to this repository         ", "  Stop waiting                      "}},
        {"a git left running and another",
         std::vector<core::MarkHolder>{{12, "git gc --auto", false, "git", "gc"}, {13, "sleep 600", false, "sleep"}},
         std::nullopt,
         {" Your commit waits for git gc       ", " (process 12) and sleep (process    ",
          " 13) to finish writing to this      ", " repository                         ",
          "  Stop waiting                      "}},
        {"a program whose name holds ESC, shown by the rule for outside text",
         std::vector<core::MarkHolder>{{7, "c\x1b[2Jat", false, "c\x1b[2Jat"}},
         std::nullopt,
         {" Your commit waits for c\\u001B[2Jat ", " (process 7) to finish writing to   ",
          " this repository                    ", "  Stop waiting                      "}},
        {"an amend, the box out of amend mode since",
         std::vector<core::MarkHolder>{{4242, "tarv", true}},
         std::nullopt,
         {" Your amended commit waits for      ", " another copy of Tarv (process      ",
          " 4242) to finish writing to this    ", " repository                         ",
          "  Stop waiting                      "},
         true},
        {"holders this user cannot see",
         std::vector<core::MarkHolder>{},
         std::nullopt,
         {" Your commit waits: a process of    ", " another user is writing to this    ",
          " repository                         ", "  Stop waiting                      "}},
        {"a commit an earlier run left",
         std::nullopt,
         core::Text::unsettledCommit({{12, "git gc --auto"}}, "", false),
         {" A commit an earlier run left       ", " unfinished is still held by        ",
          " process 12 (git gc --auto). It is  ", " completed as soon as that process  ",
          " ends; ending it now (kill 12)      ", " allows it at once.                 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = fixtures::stateWith({fixtures::file("a")});
        state.workspace->isCommitting = true;
        // committingAmend and isAmending are always set opposite, so the wording must follow the
        // mode the commit started in: the amend case has isAmending false yet says "amended
        // commit".
        state.workspace->committingAmend = c.amendStarted;
        state.workspace->isAmending = !c.amendStarted;
        state.workspace->writeTurnHolders = c.waitingFor;
        state.workspace->heldNotice = c.notice;
        UIFrame frame = fixtures::frame(Size{36, 7});
        // Height is computed from the 36-column width before drawing and must equal the expected
        // row count, so the "nothing held" case takes 0 rows. The 7-row frame leaves room for the
        // longest case of 6.
        const std::int64_t height = HeldWorkBannerView::height(frame, *state.workspace, 36);
        EXPECT_EQ(height, static_cast<std::int64_t>(c.rows.size()));
        HeldWorkBannerView::draw(frame, *state.workspace, Rect(0, 0, 36, height));
        EXPECT_ROWS(frame, 0, c.rows);
        const bool waits = c.waitingFor.has_value();
        // A held notice alone offers nothing, so no hit region is registered.
        if (!waits) {
            EXPECT_TRUE(frame.hits.regions().empty());
            continue;
        }
        // The Stop waiting button is always on the last row, however many rows the wrapped text
        // took.
        const std::int64_t button = height - 1;
        EXPECT_EQ(fixtures::hit(frame, 1, button),
                  HitRegion::pressing({features::WorkspaceAction::StopWaitingForWriteTurn{}}));
        // Column 15 is past the button's region, which ends one cell after "Stop waiting".
        EXPECT_FALSE(fixtures::hit(frame, 15, button));
        const Theme& t = frame.styles.theme;
        const terminal::Style banner{t.textOnAccent.color(), t.warning.color(), terminal::Attributes::bold};
        // The text rows carry the banner style from column 0.
        EXPECT_EQ(fixtures::cell(frame, 0, 0).style, banner);
        EXPECT_EQ(fixtures::cell(frame, 1, button).style,
                  banner.with(std::nullopt, std::nullopt, terminal::Attributes::underline));
    }
}

TEST(PopoverView, FrameTitleAndContentArea) {
    UIFrame frame = fixtures::frame(Size{16, 5});
    // The content rect is inset by the border and one padding column on each side: x 1+2=3, width
    // 14-4=10, y 0+1=1, height 5-2=3.
    const Rect content = PopoverView::draw(frame, Rect(1, 0, 14, 5), "Title");
    EXPECT_EQ(content, Rect(3, 1, 10, 3));
    EXPECT_ROWS(frame, 0, (std::vector<std::string>{
                                               " ╭─ Title ────╮ ",
                                               " │            │ ",
                                               " │            │ ",
                                               " │            │ ",
                                               " ╰────────────╯ ",
                                           }));
    // Column 1 is the border's corner, which uses popoverBorder; inside, the popover style fills
    // the padding too.
    EXPECT_EQ(fixtures::cell(frame, 1, 0).style, frame.styles.popoverBorder);
    EXPECT_EQ(fixtures::cell(frame, 5, 2).style, frame.styles.popover);
    // Inside, the popover registers an empty HitRegion that swallows clicks without an action;
    // column 0 lies outside and stays unclaimed.
    EXPECT_EQ(fixtures::hit(frame, 7, 2), HitRegion{});
    EXPECT_FALSE(fixtures::hit(frame, 0, 2));
}

TEST(PopoverView, TinyPopoverHasNoContentButStillTakesClicks) {
    UIFrame frame = fixtures::frame(Size{10, 4});
    frame.hits.add(Rect(0, 0, 10, 4), HitRegion::pressing({AppAction::Command{AppCommand::quit}}));
    // A 4x2 rect leaves width 4-4=0 and height 2-2=0, so the content rect is empty at (4,2).
    EXPECT_EQ(PopoverView::draw(frame, Rect(2, 1, 4, 2), "T"), Rect(4, 2, 0, 0));
    // The popover, drawn later, lies on top of the button below it.
    EXPECT_EQ(fixtures::hit(frame, 3, 1), HitRegion{});
    // Cells outside the popover keep the quit region added first.
    EXPECT_EQ(fixtures::hit(frame, 0, 0), HitRegion::pressing({AppAction::Command{AppCommand::quit}}));
}

}  // namespace
}  // namespace tarv::ui

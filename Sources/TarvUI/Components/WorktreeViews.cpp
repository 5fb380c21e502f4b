/*
 * Draws the worktree dialogs. The picker lists each worktree's path on the left, with its branch
 * and status marks drawn right-aligned. When the list could not be read, it shows a failure dialog
 * in place of the rows. The new-worktree prompt takes a branch name and, below the field, previews
 * where the worktree will go or reports that the name is invalid. Both share the same
 * centred-dialog helpers, and the picker's row callback reads the app state only to tell which
 * worktree is open.
 */
#include "TarvUI/Components/WorktreeViews.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Geometry/Layout.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/PickerDialog.hpp"

namespace tarv::ui::WorktreeViews {

using terminal::Rect;

namespace {

// The branch, then what the worktree is: the main one, the one open, one
// whose folder is gone (and, when it is locked, that it must be unlocked
// before git prunes it).
std::string marks(const UIFrame& frame, const features::AppState& state, const core::Worktree& worktree) {
    // A worktree with no branch shows the localized detached text instead of the ⎇ glyph and name.
    std::string text = worktree.branch ? "\u2387 " + terminal::TextSlicing::withVisibleControls(*worktree.branch)
                                       : frame.text(core::Text::worktreeDetached());
    if (worktree.isMain) text += " \u00B7 " + frame.text(core::Text::worktreeMain());
    // The current mark needs an open workspace whose path equals the worktree's path exactly.
    if (state.workspace && state.workspace->path == worktree.path) {
        text += " \u00B7 " + frame.text(core::Text::worktreeCurrent());
    }
    // A missing folder always gets a mark, and the lock state only picks which text it uses.
    if (worktree.isMissing) {
        text += " \u00B7 " + frame.text(worktree.isLocked ? core::Text::worktreeMissingLocked()
                                                          : core::Text::worktreeMissing());
    }
    return text;
}

constexpr std::int64_t maxWidth = 90;
constexpr std::int64_t margin = 4;

// A list git could not read: the dialog says so where the rows would be,
// with git's whole reason below (made inert, wrapped to the box), and
// offers only a new worktree, which needs no row, and closing (no rows, no
// row regions).
void drawFailure(UIFrame& frame, const std::string& failure) {
    const PickerDialog::Layout layout{frame.text(core::Text::worktreesTitle()), std::string(),
                                      frame.text(core::Text::worktreesUnreadableHint()), 0, maxWidth, margin};
    PickerDialog::drawFailure(frame, layout, frame.text(core::Text::worktreeListFailed()), failure);
}

}  // namespace

void picker(UIFrame& frame, const features::AppState& state, const features::WorktreePickerState& picker) {
    if (picker.failure) {
        drawFailure(frame, *picker.failure);
        return;
    }
    // The loading text is passed as the empty text, so an empty worktree list reads as still
    // loading.
    const PickerDialog::Layout layout{frame.text(core::Text::worktreesTitle()), frame.text(core::Text::loading()),
                                      frame.text(core::Text::worktreesHint()),
                                      static_cast<std::int64_t>(picker.worktrees.size()), maxWidth, margin};
    PickerDialog::draw(frame, layout, picker.list, [&](std::int64_t i, const Rect& row, const terminal::Style& style) {
        const auto& worktree = picker.worktrees[static_cast<std::size_t>(i)];
        const std::string right = marks(frame, state, worktree);
        // The path gets what is left after the marks and 3 columns, at least 1: a 60-column row
        // with 20 columns of marks leaves 37.
        const std::int64_t pathWidth =
            std::max<std::int64_t>(row.size.width - terminal::DisplayWidth::width(right) - 3, 1);
        // Controls are made visible before truncating, so the width is measured on the text as
        // shown.
        frame.canvas.draw(" " + terminal::TextTruncation::middle(
                                          terminal::TextSlicing::withVisibleControls(worktree.path), pathWidth, std::nullopt), row.origin,
                          style);
        PickerDialog::drawRight(frame, row, style, right);
    });
}

void newWorktree(UIFrame& frame, const features::NewWorktreeState& prompt) {
    const terminal::Size screen = frame.canvas.bounds().size;
    // The box is at most 80 by 9, kept four columns narrower and two rows shorter than the screen.
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(screen.width - 4, 80),
                                          std::min<std::int64_t>(screen.height - 2, 9));
    const Rect c = DialogFrame::open(frame, box, frame.text(core::Text::newWorktreeTitle()));
    terminal::Layout::RowStack rows(c);
    rows.skip();
    const Rect branch = rows.take();
    rows.skip();
    const Rect message = rows.take();
    DialogFrame::textField(frame, branch, prompt.branch, frame.text(core::Text::newWorktreePlaceholder()));
    // An empty field shows no message; otherwise a valid name previews its destination dimmed and
    // an invalid one shows the error style.
    if (!prompt.branch.isEmpty()) {
        if (prompt.isValid()) {
            frame.canvas.draw(frame.text(core::Text::newWorktreeWillBe(prompt.destination())), message.origin,
                              frame.styles.popoverDim, message.size.width);
        } else {
            frame.canvas.draw(frame.text(core::Text::invalidBranchName()), message.origin,
                              DialogFrame::error(frame.styles), message.size.width);
        }
    }
    DialogFrame::drawButtons(
        frame, {DialogFrame::submit(frame, core::Text::buttonCreate()), DialogFrame::cancel(frame)}, rows.takeBottom());
}

}  // namespace tarv::ui::WorktreeViews

/*
 * Draws the workspace screen in a fixed order: toolbar, tab row, pane separators, then the active
 * tab, then the hint bar and toast. Later draws cover earlier cells, so the hint bar and toast end
 * on top. The changes tab shows the file list with its banners and commit box in the sidebar, and
 * the selected file's diff or conflict in the main pane. The history tab arranges the commit list,
 * the commit's files and its diff over whichever panes the layout has. Every rect comes from
 * `WorkspaceLayout`, and absent panes are skipped. Around views that paint their own rows, fills
 * cover only the cells those views leave.
 */
#include "TarvUI/Screens/WorkspaceScreen.hpp"

#include <algorithm>
#include <string>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvUI/Components/CommitBoxView.hpp"
#include "TarvUI/Components/ConflictView.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/DiffView.hpp"
#include "TarvUI/Components/FileListView.hpp"
#include "TarvUI/Components/HintBar.hpp"
#include "TarvUI/Components/HistoryViews.hpp"
#include "TarvUI/Components/OperationBannerView.hpp"
#include "TarvUI/Components/HeldWorkBannerView.hpp"
#include "TarvUI/Components/ToolbarView.hpp"

namespace tarv::ui::WorkspaceScreen {

using core::AppCommand;
using features::AppAction;
using features::WorkspaceFocus;
using features::WorkspaceState;
using features::WorkspaceTab;
using terminal::DisplayWidth::width;
using terminal::Point;
using terminal::Rect;
using terminal::Style;

namespace {

// The active tab's label is bold and underlined in the primary text colour; the other uses the
// secondary colour. Each label's press sends the command that shows its tab.
void drawTabs(UIFrame& frame, const WorkspaceState& ws, const WorkspaceLayout& layout) {
    const ThemeStyles& s = frame.styles;
    const Rect& tabs = layout.tabs;
    frame.canvas.fill(tabs, s.surface);
    const auto labelStyle = [&](WorkspaceTab tab) {
        return ws.tab == tab ? s.surface.with(s.theme.textPrimary.color(), std::nullopt,
                                              terminal::Attributes{terminal::Attributes::bold, terminal::Attributes::underline})
                             : s.surface.with(s.theme.textSecondary.color(), std::nullopt);
    };
    const std::int64_t y = tabs.minY();
    const std::string changes =
        frame.text(core::Text::tabChanges(static_cast<std::int64_t>(ws.status.files.size())));
    const std::string history = frame.text(core::Text::tabHistory());
    frame.canvas.draw(changes, Point{tabs.minX() + 1, y}, labelStyle(WorkspaceTab::changes));
    // The changes label starts one column in, and its hit region adds one column on each side of
    // the label.
    frame.hits.add(Rect(tabs.minX(), y, width(changes) + 2, 1),
                   HitRegion::pressing(actions(AppAction::Command{AppCommand::showChanges})));
    // The history label starts three columns after the changes label, and its region begins one
    // column before it, so one column between the two regions belongs to neither. With a 9-column
    // changes label, the changes region covers columns 0 to 10, column 11 is free, and the history
    // region starts at 12.
    const std::int64_t historyX = tabs.minX() + 1 + width(changes) + 3;
    frame.canvas.draw(history, Point{historyX, y}, labelStyle(WorkspaceTab::history));
    frame.hits.add(Rect(historyX - 1, y, width(history) + 2, 1),
                   HitRegion::pressing(actions(AppAction::Command{AppCommand::showHistory})));
    // A border line runs from the sidebar's right edge to the end of the tab row.
    if (layout.sidebar) {
        const std::int64_t from = layout.sidebar->maxX();
        frame.canvas.horizontalLine(y, from, std::max<std::int64_t>(tabs.maxX() - from, 0), s.border, " ");
    }
}

// Vertical lines are drawn at the right edge of the sidebar and of the middle pane, from below the
// tab row down to the hint bar. None is drawn when the layout has no main pane, or for a pane that
// reaches the canvas's last column.
void drawSeparators(UIFrame& frame, const WorkspaceLayout& layout) {
    if (!layout.main) return;
    const std::int64_t top = layout.tabs.maxY();
    const std::int64_t length = std::max<std::int64_t>(layout.hint.minY() - top, 0);
    const std::int64_t lastColumn = frame.canvas.bounds().size.width - 1;
    for (const auto& pane : {layout.sidebar, layout.middle}) {
        if (pane && pane->maxX() < lastColumn) frame.canvas.verticalLine(pane->maxX(), top, length, frame.styles.border);
    }
}

// Sidebar 20 rows high gives an 8-row box, 15 rows gives 7, and 12 rows gives 4.
std::int64_t commitBoxHeight(std::int64_t sidebarHeight) {
    if (sidebarHeight >= 18) return 8;
    if (sidebarHeight >= 13) return 7;
    return 4;
}

// The rows banners may take off the top of an area `height` rows high: none
// when it is 5 rows or fewer, else all but 4.
std::int64_t bannerRoom(std::int64_t height) { return height > 5 ? height - 4 : 0; }

// The band of work another program holds back, at the top of `area` when
// it has room; what is left of `area` below it.
Rect drawHeldBand(UIFrame& frame, const WorkspaceState& ws, const Rect& area) {
    // The band takes the fewer of the rows the banner wants and the rows `bannerRoom` allows. With
    // a 9-row area it may take up to 5.
    const std::int64_t rows =
        std::min(HeldWorkBannerView::height(frame, ws, area.size.width), bannerRoom(area.size.height));
    if (rows <= 0) return area;
    HeldWorkBannerView::draw(frame, ws, Rect(area.minX(), area.minY(), area.size.width, rows));
    return Rect(area.minX(), area.minY() + rows, area.size.width, area.size.height - rows);
}

// The commit box takes the bottom rows, and the list keeps the rest (never less than zero).
// Banners then come off the top of the list.
void drawChangesSidebar(UIFrame& frame, const WorkspaceState& ws, const Rect& sidebar) {
    const std::int64_t boxHeight = commitBoxHeight(sidebar.size.height);
    Rect list(sidebar.minX(), sidebar.minY(), sidebar.size.width,
              std::max<std::int64_t>(sidebar.size.height - boxHeight, 0));
    // An operation in progress is said first, then work another program
    // holds back, stacked; together they leave the list a few rows.
    const std::int64_t room = bannerRoom(list.size.height);
    // The operation banner needs two rows and is left out when fewer are free. The held band takes
    // whatever room the operation banner leaves. With a 14-row list (room 10), an operation and a
    // 3-row held band, the list starts 5 rows lower.
    const std::int64_t operationRows = ws.status.operation && room >= 2 ? 2 : 0;
    const std::int64_t heldRows =
        std::min(HeldWorkBannerView::height(frame, ws, list.size.width), room - operationRows);
    const std::int64_t bannerHeight = operationRows + std::max<std::int64_t>(heldRows, 0);
    if (bannerHeight > 0) {
        list = Rect(list.minX(), list.minY() + bannerHeight, list.size.width, list.size.height - bannerHeight);
    }
    // The file rows paint themselves; each cell is painted once.
    const Rect rows = FileListView::listRect(list);
    // `above` and `below` are kept inside the sidebar and `below` never above `above`, so neither
    // fill gets a negative height.
    const std::int64_t above = std::min(rows.minY(), sidebar.maxY());
    const std::int64_t below = std::clamp(rows.maxY(), above, sidebar.maxY());
    frame.canvas.fill(Rect(sidebar.minX(), sidebar.minY(), sidebar.size.width, above - sidebar.minY()),
                      frame.styles.surface);
    frame.canvas.fill(Rect(sidebar.minX(), below, sidebar.size.width, sidebar.maxY() - below), frame.styles.surface);
    // Both banners sit at the list's top before it was shrunk: the operation first, the held band
    // right under it.
    const std::int64_t top = list.minY() - bannerHeight;
    if (operationRows > 0) OperationBannerView::draw(frame, ws, Rect(list.minX(), top, list.size.width, operationRows));
    if (heldRows > 0) {
        HeldWorkBannerView::draw(frame, ws, Rect(list.minX(), top + operationRows, list.size.width, heldRows));
    }
    FileListView::drawHeader(frame, ws, list);
    // The file list shows focus only while the files pane has it and its filter field does not.
    FileListView::draw(frame, ws, rows, ws.focus == WorkspaceFocus::files && !ws.changes.isFilterFocused);
    CommitBoxView::draw(frame, ws, Rect(sidebar.minX(), sidebar.maxY() - boxHeight, sidebar.size.width, boxHeight));
}

// The selected file's directory and name, and its line counts once its
// diff is loaded.
void drawFileHeader(UIFrame& frame, const WorkspaceState& ws, const core::FileChange& file, const Rect& main) {
    const ThemeStyles& s = frame.styles;
    const std::int64_t x = main.minX();
    const std::int64_t y = main.minY();
    const std::int64_t w = main.size.width;
    // Control characters in the name stay visible ("a<LF>b" is not "ab").
    const std::string directory = terminal::TextTruncation::middle(
        terminal::TextSlicing::withVisibleControls(file.directory()), w < 2 ? 1 : w / 2, std::nullopt);
    const std::int64_t d = frame.canvas.draw(directory, Point{x + 1, y}, s.dim);
    // The name starts right after the columns the directory used, and leaves 16 columns for the
    // counts at the right, with at least 1 for itself.
    frame.canvas.draw(terminal::TextSlicing::withVisibleControls(file.fileName()), Point{x + 1 + d, y}, s.bold,
                      std::max<std::int64_t>(w - d - 16, 1));
    const auto& view = ws.changes.diff;
    // No counts without a loaded, non-binary diff that has stats.
    if (!view.diff() || view.diff()->isBinary || !view.stats()) return;
    const std::string deleted = std::to_string(view.stats()->deletions);
    const std::string added = std::to_string(view.stats()->additions);
    frame.canvas.drawRightAligned("\u2212" + deleted, x + w - 1, y, s.danger);
    // One blank column between the counts: "−" and the digits are one column each.
    const auto deletionsWidth = 1 + static_cast<std::int64_t>(deleted.size());
    // With 12 deletions, "−12" ends in the last column and "+N" ends four columns left of it,
    // leaving one blank column between them.
    frame.canvas.drawRightAligned("+" + added, x + w - 2 - deletionsWidth, y, s.success);
}

// In the diff pane of a copy set aside, whose content git is not asked
// for: what it is, and where it came from.
void drawCopyNote(UIFrame& frame, const WorkspaceState& ws, const core::FileChange& file, const Rect& pane) {
    // The copy's origin is looked up by path; without one, the note is built with no origin.
    const auto origin = ws.status.asideOrigins.find(file.path);
    const core::Text note = core::Text::asideCopyKept(
        origin == ws.status.asideOrigins.end() ? std::nullopt : std::optional<std::string>(origin->second));
    // The note starts two columns in and one row down, at least one column wide and one row
    // shorter than the pane.
    DialogFrame::drawWrapped(frame, frame.text(note), Point{pane.minX() + 2, pane.minY() + 1},
                             std::max<std::int64_t>(pane.size.width - 3, 1), pane.size.height - 1, frame.styles.dim);
}

void drawChangesMain(UIFrame& frame, const WorkspaceState& ws, const Rect& main) {
    const auto* document = ws.changes.activeConflict(ws.status);
    // The diff pane paints its own rows; each cell is painted once.
    frame.canvas.fill(document ? main : Rect(main.minX(), main.minY(), main.size.width, std::min<std::int64_t>(main.size.height, 1)),
                      frame.styles.background);
    if (const auto* file = ws.changes.selectedFile(ws.status)) drawFileHeader(frame, ws, *file, main);
    // The diff or conflict takes everything below the one-row file header.
    const Rect diff(main.minX(), main.minY() + 1, main.size.width, std::max<std::int64_t>(main.size.height - 1, 0));
    const bool focused = ws.focus == WorkspaceFocus::diff;
    if (document) {
        ConflictView::draw(frame, ws, *document, diff, focused);
        // A conflict replaces the diff, so neither the diff nor the copy note is drawn.
        return;
    }
    const features::SelectedLines selection = ws.changes.selection();
    DiffView::draw(frame, ws.changes.diff, diff, features::Pane::diff, focused, &selection);
    const auto* file = ws.changes.selectedFile(ws.status);
    // The note shows only for a copy set aside whose diff is not loaded, and only in a pane at
    // least 5 columns wide.
    if (file && file->isAsideCopy && !ws.changes.diff.diff() && diff.size.width >= 5) drawCopyNote(frame, ws, *file, diff);
}

void drawChanges(UIFrame& frame, const WorkspaceState& ws, const WorkspaceLayout& layout) {
    if (layout.sidebar) drawChangesSidebar(frame, ws, *layout.sidebar);
    if (layout.main) drawChangesMain(frame, ws, *layout.main);
}

void drawHistoryMain(UIFrame& frame, const WorkspaceState& ws, const Rect& main) {
    const ThemeStyles& s = frame.styles;
    // Only the top three rows are filled: two for the commit header and one for the border line;
    // the diff below paints itself.
    frame.canvas.fill(Rect(main.minX(), main.minY(), main.size.width, std::min<std::int64_t>(main.size.height, 3)),
                      s.background);
    HistoryViews::drawCommitHeader(frame, ws, Rect(main.minX(), main.minY(), main.size.width, 2));
    frame.canvas.horizontalLine(main.minY() + 2, main.minX(), main.size.width, s.border);
    DiffView::draw(frame, ws.history.diff,
                   Rect(main.minX(), main.minY() + 3, main.size.width, std::max<std::int64_t>(main.size.height - 3, 0)),
                   features::Pane::historyDiff, ws.focus == WorkspaceFocus::historyDiff, nullptr);
}

// The layout is taken by value because the held band shrinks the sidebar or main rect before the
// panes are drawn.
void drawHistory(UIFrame& frame, const WorkspaceState& ws, WorkspaceLayout layout) {
    const bool listFocused = ws.focus == WorkspaceFocus::historyList;
    const bool filesFocused = ws.focus == WorkspaceFocus::historyFiles;
    // A write that waits (a squash asked for here) is said on this tab too,
    // above the commits, or above the pane shown alone.
    if (layout.sidebar) {
        layout.sidebar = drawHeldBand(frame, ws, *layout.sidebar);
    } else if (layout.main) {
        layout.main = drawHeldBand(frame, ws, *layout.main);
    }
    if (const auto& sidebar = layout.sidebar) {
        // With a middle pane, or when the sidebar is shown alone with the list focused, the
        // sidebar holds the commit list only. Otherwise it splits into the list, a border row and
        // the commit's files.
        if (layout.middle || (!layout.main && listFocused)) {
            HistoryViews::drawCommitList(frame, ws, *sidebar, listFocused);
        } else {
            const std::int64_t h = sidebar->size.height;
            // The list gets 60% of the sidebar, but 6 rows when the sidebar is under 10 rows. A
            // 20-row sidebar gives 12 list rows, the border on row 12 and 7 rows of files.
            const std::int64_t listHeight = h * 60 < 600 ? 6 : h * 60 / 100;
            const std::int64_t x = sidebar->minX();
            const std::int64_t y = sidebar->minY();
            const std::int64_t w = sidebar->size.width;
            HistoryViews::drawCommitList(frame, ws, Rect(x, y, w, listHeight), listFocused);
            frame.canvas.horizontalLine(y + listHeight, x, w, frame.styles.border);
            HistoryViews::drawCommitFiles(frame, ws, Rect(x, y + listHeight + 1, w, std::max<std::int64_t>(h - listHeight - 1, 0)),
                                          filesFocused);
        }
    }
    if (layout.middle) HistoryViews::drawCommitFiles(frame, ws, *layout.middle, filesFocused);
    // Without a sidebar, focusing the files shows them in the main pane in place of the diff.
    if (!layout.sidebar && filesFocused && layout.main) {
        HistoryViews::drawCommitFiles(frame, ws, *layout.main, true);
        return;
    }
    if (layout.main) drawHistoryMain(frame, ws, *layout.main);
}

}  // namespace

// The toolbar goes first and the hint bar and toast last, so nothing drawn for the tabs covers
// them.
void draw(UIFrame& frame, const features::AppState& state, const WorkspaceState& ws, const WorkspaceLayout& layout) {
    ToolbarView::draw(frame, state, ws, layout);
    drawTabs(frame, ws, layout);
    drawSeparators(frame, layout);
    if (ws.tab == WorkspaceTab::history) {
        drawHistory(frame, ws, layout);
    } else {
        drawChanges(frame, ws, layout);
    }
    HintBar::draw(frame, state, layout);
    HintBar::drawToast(frame, state, layout);
}

}  // namespace tarv::ui::WorkspaceScreen

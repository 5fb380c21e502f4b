/*
 * Draws a file with merge conflicts as a scrolled list of rows. Plain text lines sit between
 * conflicts. Each conflict gets a header, a row of buttons that choose the current side, the
 * incoming side or both, then a label with the current side's lines and a label with the incoming
 * side's lines. rowCount and forEachRow walk the segments in the same order, so the scroll clamp,
 * the row count and the scroll bar agree. forEachRow hands out Row views that point into the
 * document and are used only during the call. Text and label rows scroll sideways by the diff's
 * horizontal offset, while headers and buttons stay put. A document with no conflicts left gets a
 * banner with a button that marks the file resolved.
 */
#include "TarvUI/Components/ConflictView.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include "TarvCore/Localization/Text.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/Grapheme.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Widgets/ScrollBar.hpp"
#include "TarvUI/Components/HitRegion.hpp"

namespace tarv::ui::ConflictView {
namespace {

using core::ConflictChoice;
using core::ConflictDocument;
using features::AppAction;
using features::WorkspaceAction;
using terminal::Point;
using terminal::Rect;
using terminal::Style;

constexpr std::string_view cursorMark = "\xE2\x96\x8C";  // ▌
constexpr std::string_view headerMark = "\xE2\x9A\xA1 ";  // ⚡
constexpr std::string_view labelMark = "\xE2\x96\x8E ";   // ▎
constexpr std::string_view resolvedMark = "\xE2\x9C\x93 ";  // ✓

// A choice button: its label text, the key letter shown with it, and the choice it sends.
struct Choice {
    core::Text label;
    std::string_view key;
    ConflictChoice choice;
};

// This order is the buttons' order from left to right.
std::array<Choice, 3> choices() {
    return {Choice{core::Text::conflictKeepCurrent(), "m", ConflictChoice::current},
            Choice{core::Text::conflictKeepIncoming(), "t", ConflictChoice::incoming},
            Choice{core::Text::conflictKeepBoth(), "b", ConflictChoice::both}};
}

// One row of the document, pointing into it (ConflictDocument::rows() in
// order, without copying the lines).
struct Row {
    // Each conflict yields a header, an actions row, the current label and its lines, then the
    // incoming label and its lines; text segments yield context rows.
    enum class Kind { context, header, actions, currentLabel, current, incomingLabel, incoming };
    Kind kind = Kind::context;
    // The index of the conflict among the document's conflicts, counting from 0; it is 0 for
    // context rows.
    std::int64_t block = 0;
    const core::ConflictBlock* conflict = nullptr;  // all but context rows
    const std::string* line = nullptr;              // text rows
};

std::int64_t rowCount(const ConflictDocument& document) {
    // This must count rows exactly as forEachRow emits them: a conflict's 4 fixed rows plus the
    // lines of both sides, so a conflict with 2 current and 3 incoming lines takes 9.
    std::int64_t count = 0;
    for (const auto& segment : document.segments) {
        if (const auto* text = std::get_if<ConflictDocument::Segment::Text>(&segment.value)) {
            count += static_cast<std::int64_t>(text->lines.size());
        } else {
            const auto& block = std::get<ConflictDocument::Segment::Conflict>(segment.value).block;
            count += 4 + static_cast<std::int64_t>(block.current.size() + block.incoming.size());
        }
    }
    return count;
}

// Calls `visit(index, row)` for the rows first ..< first + count, skipping
// whole segments before them.
template <class Visit>
void forEachRow(const ConflictDocument& document, std::int64_t first, std::int64_t count, Visit&& visit) {
    std::int64_t index = 0;
    std::int64_t blockIndex = 0;
    const std::int64_t end = first + count;
    // A single row advances the index by one and is visited only inside the window.
    const auto emit = [&](Row row) {
        if (index >= first && index < end) visit(index, row);
        ++index;
    };
    const auto emitLines = [&](const std::vector<std::string>& lines, Row::Kind kind, std::int64_t block,
                               const core::ConflictBlock* conflict) {
        const auto size = static_cast<std::int64_t>(lines.size());
        const std::int64_t from = std::clamp<std::int64_t>(first - index, 0, size);
        const std::int64_t to = std::clamp<std::int64_t>(end - index, 0, size);
        for (std::int64_t k = from; k < to; ++k) visit(index + k, Row{kind, block, conflict, &lines[static_cast<std::size_t>(k)]});
        index += size;
    };
    for (const auto& segment : document.segments) {
        // The walk stops once past the window, leaving later segments unread.
        if (index >= end) return;
        if (const auto* text = std::get_if<ConflictDocument::Segment::Text>(&segment.value)) {
            emitLines(text->lines, Row::Kind::context, 0, nullptr);
            continue;
        }
        const auto& block = std::get<ConflictDocument::Segment::Conflict>(segment.value).block;
        emit(Row{Row::Kind::header, blockIndex, &block, nullptr});
        emit(Row{Row::Kind::actions, blockIndex, &block, nullptr});
        emit(Row{Row::Kind::currentLabel, blockIndex, &block, nullptr});
        emitLines(block.current, Row::Kind::current, blockIndex, &block);
        emit(Row{Row::Kind::incomingLabel, blockIndex, &block, nullptr});
        emitLines(block.incoming, Row::Kind::incoming, blockIndex, &block);
        // blockIndex counts conflict segments only, giving the number the header shows and that
        // ChooseConflict sends.
        ++blockIndex;
    }
}

// The display columns start ..< start + width of a raw line (tabs to stops
// of 4, controls as "·", as TextSlicing::displayable shows it), reading the
// line only as far as those columns reach.
std::string visibleColumns(std::string_view raw, std::int64_t start, std::int64_t width) {
    // A width below 1 gives an empty string.
    if (width < 1) return {};
    const std::int64_t end = start + width;
    terminal::GraphemeCursor cursor(raw);
    terminal::Grapheme g;
    std::int64_t column = 0;
    std::size_t cut = 0;
    while (cursor.next(g)) {
        std::int64_t w = g.width;
        if (g.bytes == "\t") {
            // A tab reaches the next stop of 4: at column 6 it is 2 wide.
            w = 4 - column % 4;
        } else if (terminal::DisplayWidth::isControl(terminal::Utf8::decode(g.bytes, 0).scalar)) {
            w = 1;
        }
        // The walk stops at the first grapheme with a width that starts at or past the end column,
        // so zero-width graphemes right after the last visible one stay with it.
        if (column >= end && w > 0) break;
        column += w;
        // cut is the byte offset just past the last grapheme kept; the slice then works on that
        // prefix only.
        cut = cursor.position();
    }
    return terminal::TextSlicing::slice(terminal::TextSlicing::displayable(raw.substr(0, cut)), start, width);
}

struct Context {
    UIFrame& frame;
    const features::WorkspaceState& ws;
    const ConflictDocument& document;
    Rect area;
    // The columns the rows take: the area's width, less one when the scroll bar is shown.
    std::int64_t content = 0;  // C
    bool focused = false;
    // The number of conflicts, used in each header's count.
    std::int64_t blocks = 0;

    const ThemeStyles& styles() const { return frame.styles; }
    terminal::Canvas& canvas() const { return frame.canvas; }
};

// Incoming lines use the primary text colour on the focused selection background.
Style incomingStyle(const ThemeStyles& s) {
    return Style::plain.with(s.theme.textPrimary.color(), s.theme.selectionFocused.color());
}

// The current side uses the added-diff styles, the incoming side the selection colours, and
// headers and actions the hunk style; both labels are bold.
Style rowStyle(const ThemeStyles& s, Row::Kind kind) {
    switch (kind) {
        case Row::Kind::context: return s.diffContext;
        case Row::Kind::header:
        case Row::Kind::actions: return s.hunk;
        case Row::Kind::currentLabel: return s.diffAddedGutter.with(std::nullopt, std::nullopt, terminal::Attributes::bold);
        case Row::Kind::current: return s.diffAdded;
        case Row::Kind::incomingLabel: return incomingStyle(s).with(std::nullopt, std::nullopt, terminal::Attributes::bold);
        case Row::Kind::incoming: break;
    }
    return incomingStyle(s);
}

// How the choice buttons are laid out: as wide as their label plus
// `padding`, `gap` columns apart, the key letter in the label or not.
struct ButtonLayout {
    std::int64_t padding;
    std::int64_t gap;
    bool showsKey;
};

// From roomy to tight: the first layout in which all three buttons fit is
// used; when none does, the tightest, with the buttons that fit. The key
// letters left out of the tightest are in the hint bar and the help.
constexpr std::array<ButtonLayout, 3> buttonLayouts{
    ButtonLayout{4, 2, true}, ButtonLayout{2, 1, true}, ButtonLayout{2, 1, false}};

std::string buttonLabel(const UIFrame& frame, const Choice& choice, const ButtonLayout& layout) {
    std::string label = frame.text(choice.label);
    // The key letter is added in brackets after the label.
    if (layout.showsKey) label += " (" + std::string(choice.key) + ")";
    return label;
}

// The columns the three buttons take, the gaps between them included.
std::int64_t buttonsWidth(const UIFrame& frame, const ButtonLayout& layout) {
    // Starting at -gap counts gaps only between buttons: with labels 10, 11 and 8 wide, padding 4
    // and gap 2, the total is 14 + 15 + 12 + 2 * 2 = 45.
    std::int64_t width = -layout.gap;
    for (const Choice& choice : choices()) {
        width += terminal::DisplayWidth::width(buttonLabel(frame, choice, layout)) + layout.padding + layout.gap;
    }
    return width;
}

void drawButtons(const Context& c, std::int64_t block, std::int64_t y) {
    const ThemeStyles& s = c.styles();
    const Style style = s.buttonSecondary.with(std::nullopt, s.theme.surfaceRaised.color());
    // Buttons run from column 2 up to the content's right edge.
    const std::int64_t start = c.area.minX() + 2;
    const std::int64_t end = c.area.minX() + c.content;
    // The tightest layout is used when none fits.
    const ButtonLayout* layout = &buttonLayouts.back();
    for (const ButtonLayout& candidate : buttonLayouts) {
        if (start + buttonsWidth(c.frame, candidate) <= end) {
            layout = &candidate;
            break;
        }
    }
    std::int64_t x = start;
    for (const Choice& choice : choices()) {
        const std::string label = buttonLabel(c.frame, choice, *layout);
        const std::int64_t labelWidth = terminal::DisplayWidth::width(label);
        const std::int64_t width = labelWidth + layout->padding;
        // The first button that doesn't fit ends the row, so every button after it is dropped as
        // well.
        if (x + width > end) return;
        c.canvas().fill(Rect(x, y, width, 1), style);
        c.canvas().draw(label, Point{x + (width - labelWidth) / 2, y}, style);
        HitRegion region;
        // A press focuses the diff pane and chooses this side for this conflict.
        region.press = {WorkspaceAction::Focus{features::WorkspaceFocus::diff},
                        WorkspaceAction::ChooseConflict{block, choice.choice}};
        c.frame.hits.add(Rect(x, y, width, 1), std::move(region));
        x += width + layout->gap;
    }
}

void drawRow(const Context& c, const Row& row, std::int64_t y) {
    const ThemeStyles& s = c.styles();
    const Style style = rowStyle(s, row.kind);
    const std::int64_t x = c.area.minX();
    c.canvas().fill(Rect(x, y, c.content, 1), style);
    // The diff's horizontal offset scrolls text and label rows together, and their text starts at
    // column 3.
    const std::int64_t h = c.ws.changes.diff.horizontalOffset;
    const std::int64_t textWidth = std::max<std::int64_t>(0, c.content - 3);
    switch (row.kind) {
        case Row::Kind::context:
        case Row::Kind::current:
        case Row::Kind::incoming:
            c.canvas().draw(visibleColumns(*row.line, h, textWidth), Point{x + 3, y}, style, textWidth);
            return;
        case Row::Kind::currentLabel:
        case Row::Kind::incomingLabel: {
            const core::Text text = row.kind == Row::Kind::currentLabel
                                        ? core::Text::conflictCurrentLabel(row.conflict->currentLabel)
                                        : core::Text::conflictIncomingLabel(row.conflict->incomingLabel);
            const std::string label = std::string(labelMark) + c.frame.text(text);
            c.canvas().draw(visibleColumns(label, h, textWidth), Point{x + 3, y}, style, textWidth);
            return;
        }
        case Row::Kind::header: {
            // The cursor mark in column 0 shows which conflict is under the conflict cursor, and
            // only while the view has the focus.
            if (c.focused && row.block == c.ws.changes.conflictCursor) {
                c.canvas().draw(cursorMark, Point{x, y}, s.hunk.with(s.theme.accent.color(), std::nullopt));
            }
            // The title numbers conflicts from 1, out of the total.
            const std::string title =
                std::string(headerMark) + c.frame.text(core::Text::conflictTitle(row.block + 1, c.blocks));
            c.canvas().draw(title, Point{x + 2, y}, s.hunk.with(std::nullopt, std::nullopt, terminal::Attributes::bold),
                            std::max<std::int64_t>(0, c.content - 4));
            return;
        }
        case Row::Kind::actions: drawButtons(c, row.block, y); return;
    }
}

// The banner of a document without conflicts: the note and the button that
// marks the file resolved.
void drawResolvedBanner(UIFrame& frame, const std::string& path, const Rect& rect) {
    const ThemeStyles& s = frame.styles;
    // The note goes on the first row and the button on the second; the button is 4 columns wider
    // than its label.
    const std::string note = std::string(resolvedMark) + frame.text(core::Text::conflictNoMarkers());
    frame.canvas.draw(note, Point{rect.minX() + 1, rect.minY()}, s.success, std::max<std::int64_t>(0, rect.size.width - 2));
    const std::string label = frame.text(core::Text::conflictMarkResolvedButton()) + " (\xE2\x8F\x8E)";
    const std::int64_t labelWidth = terminal::DisplayWidth::width(label);
    const Rect button(rect.minX() + 1, rect.minY() + 1, labelWidth + 4, 1);
    frame.canvas.fill(button, s.button);
    frame.canvas.draw(label, Point{button.minX() + (button.size.width - labelWidth) / 2, button.minY()}, s.button);
    HitRegion region;
    // A press focuses the diff pane and marks the file at this path resolved.
    region.press = {WorkspaceAction::Focus{features::WorkspaceFocus::diff}, WorkspaceAction::MarkResolved{path}};
    frame.hits.add(button, std::move(region));
}

}  // namespace

void draw(UIFrame& frame, const features::WorkspaceState& ws, const ConflictDocument& document, Rect rect,
          bool focused) {
    // When the rect is too narrow or has no rows, nothing is added, not even the hit region.
    if (rect.size.width <= 6 || rect.size.height <= 0) return;
    HitRegion whole;
    // A press anywhere in the rect focuses the diff pane and scrolling there scrolls it; the
    // buttons' regions are added after this one.
    whole.press = {WorkspaceAction::Focus{features::WorkspaceFocus::diff}};
    whole.scroll = HitRegion::ScrollTarget{features::Pane::diff};
    frame.hits.add(rect, std::move(whole));

    frame.canvas.withClip(rect, [&](terminal::Canvas&) {
        const std::int64_t blocks = document.conflictCount();
        Rect area = rect;
        // With no conflicts left and a file selected, the banner takes two rows plus a blank one,
        // and the rows start below it.
        if (blocks == 0 && ws.changes.selectedPath) {
            drawResolvedBanner(frame, *ws.changes.selectedPath, rect);
            area = Rect(rect.minX(), rect.minY() + 3, rect.size.width, std::max<std::int64_t>(0, rect.size.height - 3));
            if (area.size.height <= 0) return;
        }
        // The frame's viewports record the size of the rows' area.
        frame.viewports.diff = area.size.height;
        frame.viewports.diffWidth = area.size.width;
        const std::int64_t count = rowCount(document);
        // A scroll bar appears only when the rows overflow, and it takes the last column.
        const bool scrollBar = count > area.size.height;
        const Context c{frame, ws, document, area, area.size.width - (scrollBar ? 1 : 0), focused, blocks};
        // The offset is clamped so the last page is full: 40 rows shown 15 at a time with an
        // offset of 30 start at row 25.
        const std::int64_t first =
            std::max<std::int64_t>(0, std::min(ws.changes.conflictOffset, std::max<std::int64_t>(0, count - area.size.height)));
        forEachRow(document, first, area.size.height, [&](std::int64_t index, const Row& row) {
            // A row's screen row is its index minus first, counted from the area's top.
            drawRow(c, row, area.minY() + index - first);
        });
        if (scrollBar) {
            terminal::ScrollBar::draw(frame.canvas, area.maxX() - 1, area.minY(), area.size.height, first, count,
                                      area.size.height, frame.styles.border, frame.styles.dim);
        }
    });
}

}  // namespace tarv::ui::ConflictView

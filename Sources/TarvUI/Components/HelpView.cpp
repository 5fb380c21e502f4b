/*
 * Gathers the help overlay's lines from the keymap and draws them in a centered popover. rows()
 * walks the bindings once per section, grouping key labels by their help text and packing each
 * group's labels with wrap(). lines() then splits descriptions that overflow a column. draw()
 * sizes the columns from the screen with columnCount() and columnWidth(), fills them column by
 * column from the clamped scroll offset, and reports the shown and total line counts for
 * scrolling.
 */
#include "TarvUI/Components/HelpView.hpp"

#include <algorithm>
#include <initializer_list>

#include "TarvCore/Models/KeyHelpItem.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvTerminal/Widgets/ScrollBar.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/PopoverView.hpp"
#include "TarvUI/Keymap/Keymap.hpp"

namespace tarv::ui::HelpView {

using core::KeyHelpItem;
using terminal::DisplayWidth::width;
using terminal::Point;
using terminal::Rect;

namespace {

// Width of the key column: wrap() packs labels into lines no wider than this, and draw() starts
// each description one column after it.
constexpr std::int64_t keyColumns = 12;

bool isOneCharacter(const std::string& label) {
    if (label.empty()) return false;
    const auto lead = static_cast<unsigned char>(label[0]);
    // Sequence length from the UTF-8 lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, else four. The label is one character only when its size matches, so "j" and a
    // three-byte arrow count, "gg" does not.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return label.size() == length;
}

struct Group {
    std::string text;
    std::vector<std::string> keys;
};

void addLabel(Group& group, const std::string& label) {
    auto& keys = group.keys;
    // Labels of one description keep no repeats. A one-character label already found inside a
    // longer one ("g" when "gg" is there) is skipped. A longer label drops any one-character
    // labels it contains, so a "g" added before "gg" is replaced by it.
    if (std::find(keys.begin(), keys.end(), label) != keys.end()) return;
    if (isOneCharacter(label) && std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
            return k.find(label) != std::string::npos;
        })) {
        return;
    }
    std::erase_if(keys, [&](const std::string& k) { return isOneCharacter(k) && label.find(k) != std::string::npos; });
    keys.push_back(label);
}

void section(std::vector<Row>& out, const UIFrame& frame, const core::Text& title,
             std::initializer_list<Binding::Scope> scopes) {
    out.push_back(Row{"", frame.text(title), true});
    std::vector<Group> groups;
    for (const auto& binding : frame.keymap.bindings()) {
        // Only bindings of the listed scopes belong to this section; groups keep the order in
        // which each description first appears in the keymap.
        if (std::find(scopes.begin(), scopes.end(), binding.scope) == scopes.end()) continue;
        const std::string text = frame.text(binding.help);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.text == text; });
        if (group == groups.end()) {
            groups.push_back(Group{text, {}});
            group = std::prev(groups.end());
        }
        addLabel(*group, binding.display);
    }
    // The first line of keys carries the description; the keys of one
    // description that take more lines continue below it, with none.
    for (const auto& group : groups) {
        const auto lines = wrap(group.keys);
        for (std::size_t i = 0; i < lines.size(); ++i) out.push_back(Row{lines[i], i == 0 ? group.text : "", false});
    }
}

}  // namespace

std::vector<std::string> wrap(const std::vector<std::string>& keys) {
    std::vector<std::string> lines;
    for (const auto& key : keys) {
        // Greedy packing: a label joins the current line, after one space, only if the result
        // stays within keyColumns. For example "j", "↓" and "PgDn" give "j ↓ PgDn", 8 columns
        // wide; a fourth label 4 columns wide would make 13, so it starts a new line.
        if (lines.empty() || width(lines.back()) + 1 + width(key) > keyColumns) {
            lines.push_back(key);
        } else {
            lines.back() += " " + key;
        }
    }
    return lines;
}

std::vector<Row> rows(const UIFrame& frame) {
    std::vector<Row> out;
    using Scope = Binding::Scope;
    section(out, frame, core::Text::helpSectionGeneral(), {Scope::global});
    out.push_back(Row{"\u2303Z", frame.text(core::Text::keyHelp(KeyHelpItem::suspend)), false});
    section(out, frame, core::Text::helpSectionFiles(), {Scope::files, Scope::historyList, Scope::historyFiles});
    section(out, frame, core::Text::helpSectionDiff(), {Scope::diff});
    out.push_back(Row{"", frame.text(core::Text::helpSectionMouse()), true});
    for (const auto item : {KeyHelpItem::mouseClick, KeyHelpItem::mouseDoubleClick, KeyHelpItem::mouseRightClick,
                            KeyHelpItem::mouseWheel, KeyHelpItem::selectionHint}) {
        out.push_back(Row{"\u00B7", frame.text(core::Text::keyHelp(item)), false});
    }
    return out;
}

std::vector<Row> lines(const std::vector<Row>& rows, std::int64_t textWidth) {
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        // Headers are never wrapped (draw() cuts them to the column), and a width below 1 keeps
        // every row whole.
        if (row.isHeader || width(row.text) <= textWidth || textWidth < 1) {
            out.push_back(row);
            continue;
        }
        const auto pieces = terminal::TextWrapping::wrap(row.text, textWidth);
        for (std::size_t i = 0; i < pieces.size(); ++i) out.push_back(Row{i == 0 ? row.keys : "", pieces[i], false});
    }
    return out;
}

std::int64_t columnCount(terminal::Size screen) {
    const std::int64_t available = screen.width - 4;
    // Three columns once more than 125 columns remain after the 4 taken off, else one per 42
    // columns, at least one. A 100-column screen leaves 96, giving 2; a 60-column screen gives 1.
    return available > 125 ? 3 : std::max<std::int64_t>(available / 42, 1);
}

std::int64_t columnWidth(terminal::Size screen) {
    const std::int64_t available = screen.width - 4;
    const std::int64_t columns = columnCount(screen);
    // Three columns share at most 150 columns: at 200 columns each is (150 − 2) / 3 = 49. At 100
    // columns, each of two is (96 − 2) / 2 = 47.
    const std::int64_t contentWidth = columns == 3 ? std::min<std::int64_t>(available, 150) : available;
    return (contentWidth - 2) / columns;
}

void draw(UIFrame& frame, const features::Overlay::Help& help) {
    const terminal::Size screen = frame.canvas.bounds().size;
    const std::int64_t columns = columnCount(screen);
    const std::int64_t columnWidth = HelpView::columnWidth(screen);
    // Each column holds the keys, a one-column gap and the description, with two columns to spare.
    const std::int64_t textWidth = columnWidth - keyColumns - 3;
    const auto all = lines(rows(frame), textWidth);
    const auto n = static_cast<std::int64_t>(all.size());
    // Rows per column: all of them when they fit, else every row the box
    // holds on the screen, so that no row stays blank while more wait.
    const std::int64_t perColumn =
        std::max<std::int64_t>(std::min<std::int64_t>((n + columns - 1) / columns, screen.height - 4), 1);
    const std::int64_t shown = perColumn * columns;
    frame.viewports.picker = shown;
    frame.viewports.helpLines = n;
    // The offset is clamped so that the last page is full: with 60 lines and 50 shown, no offset
    // beyond 10 is used.
    const std::int64_t first = std::clamp<std::int64_t>(help.list.offset, 0, std::max<std::int64_t>(n - shown, 0));
    // The box is four columns and four rows larger than the content, capped at the screen size
    // minus two, and is centered below.
    const std::int64_t w = std::min<std::int64_t>(columnWidth * columns + 4, screen.width - 2);
    const std::int64_t h = std::min<std::int64_t>(perColumn + 4, screen.height - 2);
    const Rect box(std::max<std::int64_t>((screen.width - w) / 2, 0), std::max<std::int64_t>((screen.height - h) / 2, 0),
                   w, h);
    DialogFrame::backdrop(frame);
    const Rect inner = PopoverView::draw(frame, box, frame.text(core::Text::helpTitle()));
    const ThemeStyles& s = frame.styles;
    const terminal::Style keyStyle =
        s.popover.with(s.theme.accent.color(), std::nullopt, terminal::Attributes{terminal::Attributes::bold});
    for (std::int64_t i = 0; i < shown && first + i < n; ++i) {
        const Point at{inner.minX() + (i / perColumn) * columnWidth, inner.minY() + i % perColumn};
        const Row& row = all[static_cast<std::size_t>(first + i)];
        if (row.isHeader) {
            frame.canvas.draw(row.text, at, keyStyle, columnWidth - 2);
        } else {
            frame.canvas.draw(row.keys, at, keyStyle, keyColumns);
            frame.canvas.draw(row.text, Point{at.x + keyColumns + 1, at.y}, s.popover, textWidth);
        }
    }
    // When not every line shows, the right edge is a scroll bar, so that
    // the lines above and below are not a secret.
    terminal::ScrollBar::draw(frame.canvas, box.maxX() - 1, inner.minY(), inner.size.height, first, n, shown,
                              s.popoverBorder, s.popoverBorder.with(s.theme.accent.color(), std::nullopt));
    // The whole box is added as a hit region that carries no action.
    frame.hits.add(box, HitRegion{});
}

}  // namespace tarv::ui::HelpView

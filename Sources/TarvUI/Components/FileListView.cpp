#include "TarvUI/Components/FileListView.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvFeatures/Workspace/WorkspaceState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvTerminal/Widgets/ScrollBar.hpp"
#include "TarvUI/Keymap/Keymap.hpp"

namespace tarv::ui::FileListView {

using core::AppCommand;
using core::ChangeKind;
using features::AppAction;
using features::WorkspaceAction;
using terminal::Point;
using terminal::Rect;
using terminal::Style;

namespace {

struct Glyph {
    std::string_view text;
    ThemeColor color;
};

Style onSurface(const ThemeStyles& s, const Style& style) { return style.with(std::nullopt, s.theme.surface.color()); }

Glyph includeGlyph(const features::ChangesState& changes, const features::VisibleFiles& rows, const std::string& path,
                   const Theme& t) {
    const bool included = rows.isIncluded(path);
    const ThemeColor color = included ? t.accent : t.textSecondary;
    if (changes.partial.contains(path)) return {"\u25EA", color};  // ◪
    return {included ? "\u2611" : "\u2610", color};                // ☑ ☐
}

Glyph kindGlyph(const features::ChangesState& changes, const core::FileChange& file, const Theme& t) {
    switch (file.kind) {
        case ChangeKind::modified:
        case ChangeKind::typeChanged: return {"\u25FC", t.warning};  // ◼
        case ChangeKind::added:
        case ChangeKind::untracked: return {"\u271A", t.success};  // ✚
        case ChangeKind::deleted: return {"\u2716", t.danger};     // ✖
        case ChangeKind::renamed: return {"\u279C", t.accent};     // ➜
        case ChangeKind::copied: return {"\u29C9", t.accent};      // ⧉
        case ChangeKind::conflicted: {
            const auto document = changes.conflicts.find(file.path);
            if (document != changes.conflicts.end() && !document->second.hasConflicts()) return {"\u2713", t.success};
            return {"!", t.danger};
        }
    }
    return {"\u25FC", t.warning};
}

// Marks a copy set aside in a row region's kind.
constexpr int asideCopyRow = 1 << 8;

const std::vector<AppCommand>& contextItems(int kind) {
    static const std::vector<AppCommand> conflicted = {AppCommand::resolveMine,    AppCommand::resolveTheirs,
                                                       AppCommand::markResolved,   AppCommand::copyPath,
                                                       AppCommand::revealInFinder, AppCommand::openInEditor,
                                                       AppCommand::openInVim};
    static const std::vector<AppCommand> other = {AppCommand::discardSelected, AppCommand::ignoreFile,
                                                  AppCommand::copyPath,        AppCommand::revealInFinder,
                                                  AppCommand::openInEditor,    AppCommand::openInVim};
    // A copy's generated name has no place in the user's .gitignore.
    static const std::vector<AppCommand> copy = {AppCommand::discardSelected, AppCommand::copyPath,
                                                 AppCommand::revealInFinder, AppCommand::openInEditor,
                                                 AppCommand::openInVim};
    if ((kind & asideCopyRow) != 0) return copy;
    return static_cast<ChangeKind>(kind) == ChangeKind::conflicted ? conflicted : other;
}

// A row's region: the include box in its first three columns, the name in
// the rest. Its actions are made on demand from the path (and, for the name,
// the kind of change).
void makeRowActions(HitRegion& region, const HitRegion::Deferred& from, Point at) {
    const std::string& path = from.path;
    if (at.x < from.origin.x + 3) {
        region.press = actions(WorkspaceAction::ToggleInclude{path});
        region.scroll.reset();  // the list's own region scrolls it
        return;
    }
    region.press = actions(WorkspaceAction::SetFilterFocused{false}, WorkspaceAction::SelectFile{path});
    region.doublePress = actions(WorkspaceAction::SelectFile{path}, AppAction::Command{AppCommand::openInEditor});
    region.context = HitRegion::Context{actions(WorkspaceAction::SelectFile{path}), contextItems(from.kind),
                                        std::nullopt};
}

HitRegion rowRegion(const core::FileChange& file, Point origin) {
    HitRegion region;
    region.scroll = HitRegion::ScrollTarget::pane(features::Pane::files);
    const int kind = static_cast<int>(file.kind) | (file.isAsideCopy ? asideCopyRow : 0);
    region.deferred = HitRegion::Deferred{makeRowActions, origin, 0, {}, file.path, kind};
    return region;
}

void drawEmpty(UIFrame& frame, const features::WorkspaceState& ws, const Rect& rect) {
    const Style dim = onSurface(frame.styles, frame.styles.dim);
    const auto message = ws.isStatusLoaded ? core::Text::noLocalChanges() : core::Text::loading();
    frame.canvas.draw(frame.text(message), Point{rect.minX() + 2, rect.minY() + 1}, dim, rect.size.width - 3);
    if (!ws.isStatusLoaded) return;
    const auto lines = terminal::TextWrapping::wrap(frame.text(core::Text::noLocalChangesHint()),
                                                    std::max<std::int64_t>(rect.size.width - 4, 1));
    for (std::size_t i = 0; i < lines.size() && static_cast<std::int64_t>(i) + 3 < rect.size.height; ++i) {
        frame.canvas.draw(lines[i], Point{rect.minX() + 2, rect.minY() + 3 + static_cast<std::int64_t>(i)}, dim);
    }
}

// The key that puts the typing in the filter, as the help shows it; none
// while it is there already or when no key does.
std::optional<std::string> filterKey(const UIFrame& frame, const features::ChangesState& changes) {
    if (changes.isFilterFocused) return std::nullopt;
    const core::Text help = core::Text::keyHelp(core::KeyHelpItem::filterFiles);
    for (const Binding& binding : frame.keymap.bindings()) {
        if (binding.scope == Binding::Scope::files && binding.help == help && !binding.keys.empty()) {
            return binding.display;
        }
    }
    return std::nullopt;
}

// In place of an empty list: how many changed files the filter hides and
// by which filter, then (after a blank row) how to show them all, both
// wrapped and cut at the list's bottom.
void drawHidden(UIFrame& frame, const features::WorkspaceState& ws, const Rect& rect, std::int64_t hidden) {
    const std::int64_t top = rect.minY() + 1;
    const Style dim = onSurface(frame.styles, frame.styles.dim);
    const std::int64_t width = std::max<std::int64_t>(rect.size.width - 4, 1);
    const std::string filter = core::trimmed(ws.changes.filter.text());
    auto lines = terminal::TextWrapping::wrap(frame.text(core::Text::filterHidesChanges(hidden, filter)), width);
    lines.emplace_back();
    for (auto& line : terminal::TextWrapping::wrap(
             frame.text(core::Text::filterClearHint(filterKey(frame, ws.changes))), width)) {
        lines.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < lines.size() && top + static_cast<std::int64_t>(i) < rect.maxY(); ++i) {
        frame.canvas.draw(lines[i], Point{rect.minX() + 2, top + static_cast<std::int64_t>(i)}, dim);
    }
}

// The path as shown in `width` columns: itself when it fits (no copy),
// otherwise cut in the middle into `cut`.
std::string_view shownPath(const std::string& path, std::int64_t width, std::string& cut) {
    if (terminal::DisplayWidth::width(path) <= width) return path;
    cut = terminal::TextTruncation::middle(path, width, std::nullopt);
    return cut;
}

// Draws a shown path from `at`: its folders in the secondary colour, its
// name in the row's; the columns it took.
std::int64_t drawPath(UIFrame& frame, std::string_view shown, const Style& row, Point at) {
    const std::size_t slash = shown.rfind('/');
    if (slash == std::string_view::npos) return frame.canvas.draw(shown, at, row);
    const std::int64_t folders =
        frame.canvas.draw(shown.substr(0, slash + 1), at, row.with(frame.styles.theme.textSecondary.color(), std::nullopt));
    return folders + frame.canvas.draw(shown.substr(slash + 1), Point{at.x + folders, at.y}, row);
}

// The fewest columns a copy's name keeps before what it is a copy of gives
// way too.
constexpr std::int64_t copyNameColumns = 8;

// What a copy set aside is, in at most `width` columns where it can: the
// path it came from is what gives way, cut in the middle, so that the words
// saying what the row is stay whole.
std::string copyTag(const UIFrame& frame, const std::optional<std::string>& origin, std::int64_t width) {
    if (!origin) return frame.text(core::Text::asideCopyOf(std::nullopt));
    // Made inert here, so that it can be cut without splitting a mark; the
    // text then renders it as it is.
    const std::string shown = terminal::TextSlicing::withVisibleControls(*origin);
    const auto tag = [&](std::string path) { return core::Text::asideCopyOf(std::move(path)).render(frame.language); };
    const std::string whole = tag(shown);
    const std::int64_t over = terminal::DisplayWidth::width(whole) - width;
    const std::int64_t room = terminal::DisplayWidth::width(shown) - over;
    if (over <= 0 || room < 1) return whole;
    return tag(terminal::TextTruncation::middle(shown, room, std::nullopt));
}

// A copy set aside: its generated name, then what it is (the path it came
// from, when a record tells) in the secondary colour; the name gives way
// first. Both are drawn inert, as every path is.
void drawCopyName(UIFrame& frame, const core::WorkingTreeStatus& status, const core::FileChange& file,
                  const Style& row, Point at, std::int64_t width) {
    const auto found = status.asideOrigins.find(file.path);
    const auto origin = found == status.asideOrigins.end() ? std::nullopt : std::optional<std::string>(found->second);
    const std::string name = terminal::TextSlicing::withVisibleControls(file.path);
    const std::int64_t tagWidth = terminal::DisplayWidth::width(copyTag(frame, origin, width));
    const std::int64_t nameRoom = std::max(width - 1 - tagWidth, std::min(width, copyNameColumns));
    std::string cutName;
    const std::int64_t drawn = drawPath(frame, shownPath(name, nameRoom, cutName), row, at);
    const std::int64_t tagRoom = width - drawn - 1;
    if (tagRoom < 1) return;
    std::string cutTag;
    frame.canvas.draw(shownPath(copyTag(frame, origin, tagRoom), tagRoom, cutTag), Point{at.x + drawn + 1, at.y},
                      row.with(frame.styles.theme.textSecondary.color(), std::nullopt));
}

void drawRow(UIFrame& frame, const features::WorkspaceState& ws, const features::VisibleFiles& rows,
             const core::FileChange& file, const Style& row, std::int64_t x, std::int64_t y, std::int64_t width) {
    const Theme& t = frame.styles.theme;
    const features::ChangesState& changes = ws.changes;
    frame.canvas.fill(Rect(x, y, width, 1), row);
    const Glyph include = includeGlyph(changes, rows, file.path, t);
    frame.canvas.draw(include.text, Point{x + 1, y}, row.with(include.color.color(), std::nullopt));

    const std::int64_t room = std::max<std::int64_t>(width - 6, 1);
    if (file.isAsideCopy) {
        drawCopyName(frame, ws.status, file, row, Point{x + 3, y}, room);
    } else {
        // Control characters in the name stay visible ("a<LF>b" is not "ab").
        const std::string name = terminal::TextSlicing::withVisibleControls(file.path);
        std::string cut;
        drawPath(frame, shownPath(name, room, cut), row, Point{x + 3, y});
    }

    const Glyph kind = kindGlyph(changes, file, t);
    frame.canvas.draw(kind.text, Point{x + width - 2, y}, row.with(kind.color.color(), std::nullopt));
    frame.hits.add(Rect(x, y, std::max<std::int64_t>(width, 3), 1), rowRegion(file, Point{x, y}));
}

}  // namespace

Rect listRect(const Rect& rect) {
    return Rect(rect.minX(), rect.minY() + 3, rect.size.width, std::max<std::int64_t>(rect.size.height - 3, 0));
}

Rect drawHeader(UIFrame& frame, const features::WorkspaceState& ws, const Rect& rect) {
    const ThemeStyles& s = frame.styles;
    const auto& changes = ws.changes;
    frame.canvas.withClip(rect, [&](terminal::Canvas& canvas) {
        const Rect field(rect.minX() + 1, rect.minY(), std::max<std::int64_t>(rect.size.width - 2, 0), 1);
        canvas.draw("\u2315 ", field.origin, onSurface(s, s.dim));
        const Rect input(field.minX() + 2, field.minY(), std::max<std::int64_t>(field.size.width - 2, 0), 1);
        canvas.fill(input, s.field);
        if (!changes.filter.isEmpty()) {
            const auto slice = UIFrame::visibleSlice(changes.filter, input.size.width);
            canvas.draw(slice.text, input.origin, s.field, input.size.width);
            if (changes.isFilterFocused) frame.cursor = Point{input.minX() + slice.cursorColumn, input.minY()};
        } else {
            canvas.draw(frame.text(core::Text::filterPlaceholder()), input.origin, s.placeholder, input.size.width);
            if (changes.isFilterFocused) frame.cursor = input.origin;
        }
        frame.hits.add(input, HitRegion::pressing(actions(WorkspaceAction::SetFilterFocused{true})));

        const auto rows = ws.changes.visibleFiles(ws.status);
        const std::int64_t y = rect.minY() + 1;
        const auto inclusion = rows.inclusion();
        const std::string_view box = inclusion == features::VisibleFiles::Inclusion::all    ? "\u2611"
                                     : inclusion == features::VisibleFiles::Inclusion::some ? "\u25EA"
                                                                                 : "\u2610";
        canvas.draw(box, Point{rect.minX() + 1, y}, Style{s.theme.accent.color(), s.theme.surface.color(), {}});
        canvas.draw(frame.text(core::Text::changedFiles(rows.size())), Point{rect.minX() + 3, y}, onSurface(s, s.bold),
                    rect.size.width - 4);
        frame.hits.add(Rect(rect.minX(), y, rect.size.width, 1), HitRegion::pressing(actions(WorkspaceAction::ToggleAll{})));
        canvas.horizontalLine(rect.minY() + 2, rect.minX(), rect.size.width, onSurface(s, s.border));
    });
    return listRect(rect);
}

void draw(UIFrame& frame, const features::WorkspaceState& ws, const Rect& rect, bool focused) {
    frame.viewports.fileList = std::max<std::int64_t>(rect.size.height, 1);
    if (rect.size.height < 1) return;
    const ThemeStyles& s = frame.styles;
    frame.hits.add(rect, HitRegion::scrolling(features::Pane::files));
    frame.canvas.withClip(rect, [&](terminal::Canvas& canvas) {
        const auto rows = ws.changes.visibleFiles(ws.status);
        if (rows.empty()) {
            canvas.fill(rect, s.surface);
            // A filter that hides every changed file: not "No local changes".
            const auto hidden = static_cast<std::int64_t>(ws.status.files.size());
            if (hidden > 0) {
                drawHidden(frame, ws, rect, hidden);
            } else {
                drawEmpty(frame, ws, rect);
            }
            return;
        }
        const auto& list = ws.changes.list;
        const auto range = list.visibleRange(rows.size(), rect.size.height);
        const bool scrolls = rows.size() > rect.size.height;
        const std::int64_t width = scrolls ? rect.size.width - 1 : rect.size.width;
        for (std::int64_t index = range.lowerBound; index < range.upperBound; ++index) {
            const std::int64_t y = rect.minY() + (index - range.lowerBound);
            const bool selected = list.selected == index;
            const Style& row = selected ? (focused ? s.selectedFocused : s.selected) : s.surface;
            drawRow(frame, ws, rows, rows[index], row, rect.minX(), y, width);
        }
        const std::int64_t end = rect.minY() + (range.upperBound - range.lowerBound);
        canvas.fill(Rect(rect.minX(), end, rect.size.width, rect.maxY() - end), s.surface);
        if (scrolls) {
            terminal::ScrollBar::draw(canvas, rect.maxX() - 1, rect.minY(), rect.size.height, list.offset, rows.size(),
                                      rect.size.height, onSurface(s, s.border), onSurface(s, s.dim));
        }
    });
}

}  // namespace tarv::ui::FileListView

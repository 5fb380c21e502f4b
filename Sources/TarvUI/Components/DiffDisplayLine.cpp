/*
 * Measures a display line once, at construction, so that later lookups are binary searches over
 * two arrays. Text made only of printable ASCII keeps no arrays, because there a character's
 * index, byte and column are equal. Other text is walked grapheme by grapheme, recording each
 * cluster's start byte and start column, then a final entry for the total bytes and width. column,
 * characterAt, columns and slice all depend on those arrays being count + 1 long.
 */
#include "TarvUI/Components/DiffDisplayLine.hpp"

#include <algorithm>

#include "TarvTerminal/Text/AsciiScan.hpp"
#include "TarvTerminal/Text/Grapheme.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"

namespace tarv::ui {

DiffDisplayLine::DiffDisplayLine(std::string displayText) : text_(std::move(displayText)) {
    // The line is simple when the printable-ASCII run covers all of it; an empty text counts as
    // simple, since a run of 0 equals a size of 0.
    simple_ = terminal::detail::printableAsciiRun(text_.data(), text_.size()) == text_.size();
    if (simple_) return;
    terminal::GraphemeCursor cursor(text_);
    terminal::Grapheme g;
    std::uint32_t column = 0;
    // The cursor position read before next() is the start byte of the cluster; the column adds up
    // the widths. For "a", then a three-byte character two columns wide, then "b", bytes are 0,1,4
    // and columns are 0,1,3.
    while (true) {
        const auto at = static_cast<std::uint32_t>(cursor.position());
        if (!cursor.next(g)) break;
        bytes_.push_back(at);
        columns_.push_back(column);
        column += static_cast<std::uint32_t>(g.width);
    }
    // The closing entry holds the total byte length and the total width; width(), characterCount()
    // and slice's end lookup read it.
    bytes_.push_back(static_cast<std::uint32_t>(text_.size()));
    columns_.push_back(column);
}

DiffDisplayLine DiffDisplayLine::of(const core::DiffLine& line) {
    return DiffDisplayLine(terminal::TextSlicing::displayable(line.text));
}

std::int64_t DiffDisplayLine::column(std::int64_t index) const {
    const std::int64_t count = characterCount();
    const std::int64_t i = std::clamp<std::int64_t>(index, 0, count);
    return simple_ ? i : columns_[static_cast<std::size_t>(i)];
}

std::int64_t DiffDisplayLine::characterAt(std::int64_t column) const {
    if (column <= 0) return 0;
    if (column >= width()) return characterCount();
    if (simple_) return column;
    // The search covers only the real starts, leaving out the closing entry. upper_bound finds the
    // first start past the column, and minus one gives the character covering it. With columns
    // 0,1,3,4, column 2 finds index 2, so the answer is character 1, the wide one.
    const auto count = static_cast<std::ptrdiff_t>(columns_.size() - 1);
    const auto target = static_cast<std::uint32_t>(column);
    const auto after = std::upper_bound(columns_.begin(), columns_.begin() + count, target);
    return static_cast<std::int64_t>(after - columns_.begin()) - 1;
}

std::pair<std::int64_t, std::int64_t> DiffDisplayLine::columns(std::int64_t start, std::int64_t end) const {
    const std::int64_t from = column(start);
    // max keeps the range from inverting when end is before start.
    return {from, std::max(from, column(end))};
}

std::string_view DiffDisplayLine::slice(std::int64_t startColumn, std::int64_t width, std::string& scratch) const {
    if (!simple_) {
        // Outside ASCII the result is built into scratch, so the view stays valid only until
        // scratch is next written.
        scratch = slice(startColumn, width);
        return scratch;
    }
    const auto size = static_cast<std::int64_t>(text_.size());
    startColumn = std::max<std::int64_t>(startColumn, 0);
    if (width < 1 || startColumn >= size) return {};
    return std::string_view(text_).substr(static_cast<std::size_t>(startColumn),
                                          static_cast<std::size_t>(std::min(width, size - startColumn)));
}

std::string DiffDisplayLine::slice(std::int64_t startColumn, std::int64_t width) const {
    if (width < 1) return {};
    startColumn = std::max<std::int64_t>(startColumn, 0);
    if (simple_) {
        const auto size = static_cast<std::int64_t>(text_.size());
        if (startColumn >= size) return {};
        return text_.substr(static_cast<std::size_t>(startColumn),
                            static_cast<std::size_t>(std::min(width, size - startColumn)));
    }
    // Characters from the one covering `startColumn` (zero-width ones that
    // start there included) up to the last one starting at the window's end.
    const auto count = columns_.size() - 1;
    const auto first = columns_.begin();
    // Both ends are clamped to UINT32_MAX because the column map holds 32-bit values.
    const auto start = static_cast<std::uint32_t>(std::min<std::int64_t>(startColumn, UINT32_MAX));
    auto i = static_cast<std::size_t>(std::lower_bound(first, first + static_cast<std::ptrdiff_t>(count), start) - first);
    // lower_bound finds the first start at or after the column; when that start lies past the
    // column, stepping back one gives the character that covers it. With columns 0,1,3 and a start
    // of 2, i goes from 2 to 1.
    if (i > 0 && columns_[i] > start) --i;
    if (i >= count) return {};
    const auto stop = static_cast<std::uint32_t>(std::min<std::int64_t>(startColumn + width, UINT32_MAX));
    const auto j = static_cast<std::size_t>(
        std::upper_bound(first + static_cast<std::ptrdiff_t>(i), first + static_cast<std::ptrdiff_t>(count), stop) -
        first);
    // j can reach count, which is still valid here thanks to the closing byte entry.
    const std::string_view piece = std::string_view(text_).substr(bytes_[i], bytes_[j] - bytes_[i]);
    // The exact cut, including wide characters split at either edge, is left to
    // TextSlicing::slice, measured from the piece's first column.
    return terminal::TextSlicing::slice(piece, startColumn - columns_[i], width);
}

}  // namespace tarv::ui

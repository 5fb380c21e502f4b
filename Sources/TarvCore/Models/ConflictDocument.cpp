/*
 * Splits text that holds conflict markers into alternating runs of plain lines and conflict
 * blocks, then turns them into display rows, resolves one block, or writes them back as text.
 * `parse` cuts the text at line feeds and records whether it ended with one. `readBlock` reads
 * each opening marker's block as current lines, an optional base section that is read but not
 * kept, and incoming lines. `rows` and `headerRow` must lay out blocks the same way, because a
 * header row index is only meaningful against the rows list. `resolving` and `render` both keep
 * the segment order.
 */
#include "TarvCore/Models/ConflictDocument.hpp"

#include "TarvCore/Text/Unicode.hpp"

namespace tarv::core {

namespace {

constexpr std::string_view openingMarker = "<<<<<<<";
constexpr std::string_view baseMarker = "|||||||";
constexpr std::string_view separatorMarker = "=======";
constexpr std::string_view closingMarker = ">>>>>>>";

// Drops one trailing CR so that marker lines from CRLF files match.
std::string_view withoutCR(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The marker alone, or the marker followed by a blank and a label.
bool isMarker(std::string_view line, std::string_view marker) {
    // "<<<<<<<<" fails here: the first seven bytes match, but the eighth is '<', not a blank, so a
    // longer run of marker signs counts as text.
    const std::string_view l = withoutCR(line);
    if (l.substr(0, marker.size()) != marker) return false;
    return l.size() == marker.size() || l[marker.size()] == ' ';
}

// Unlike the other markers, the separator takes no label; only a trailing CR is allowed after it.
bool isSeparator(std::string_view line) { return withoutCR(line) == separatorMarker; }

// Whether a white-space scalar starts at `position`; its length then.
std::size_t whiteSpaceAt(std::string_view bytes, std::size_t position) {
    // Invalid UTF-8 counts as non-white, so it is never trimmed.
    const text::DecodedScalar scalar = text::decodeScalar(bytes, position);
    return scalar.valid && text::isWhitespace(scalar.scalar) ? scalar.length : 0;
}

// The text without the white-space scalars at its ends. Scalar by scalar,
// not character by character: a combining mark that follows a blank stays,
// and so does every byte that is not UTF-8, so that a label is written back
// as it was read.
std::string_view withoutOuterWhiteSpace(std::string_view bytes) {
    // Skips the leading white scalars one by one.
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t blank = whiteSpaceAt(bytes, start);
        if (blank == 0) break;
        start += blank;
    }
    // `end` stays just past the last non-white scalar. For "  ab \t" the start is 2, the end is 4,
    // and the result is "ab".
    std::size_t end = start;
    for (std::size_t position = start; position < bytes.size();) {
        const std::size_t blank = whiteSpaceAt(bytes, position);
        // A non-white position advances by its decoded length, so the trailing white scalars never
        // move `end`.
        position += blank != 0 ? blank : text::decodeScalar(bytes, position).length;
        if (blank == 0) end = position;
    }
    return bytes.substr(start, end - start);
}

std::string label(std::string_view markerLine) {
    // Both the opening and the closing marker are seven bytes, so this serves for either. "<<<<<<<
    // HEAD\r" gives "HEAD".
    return std::string(withoutOuterWhiteSpace(withoutCR(markerLine).substr(openingMarker.size())));
}

std::string markerLine(std::string_view marker, const std::string& label) {
    // Trimming drops the blank when the label is empty, so an unlabelled block is written back as
    // the bare marker.
    return std::string(withoutOuterWhiteSpace(std::string(marker) + " " + label));
}

// Reads the block whose opening marker is line `start`; on success returns
// the index of its closing marker.
std::optional<std::size_t> readBlock(const std::vector<std::string_view>& lines, std::size_t start,
                                     ConflictBlock& block) {
    // An opening marker on the last line cannot start a block.
    if (start + 1 >= lines.size()) return std::nullopt;
    enum class Section { current, base, incoming } section = Section::current;
    for (std::size_t i = start + 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        switch (section) {
            case Section::current:
                if (isMarker(line, baseMarker)) {
                    section = Section::base;
                } else if (isSeparator(line)) {
                    section = Section::incoming;
                } else {
                    block.current.emplace_back(line);
                }
                break;
            case Section::base:
                // A closing marker met before the separator is not recognized here; the search
                // goes on for a separator.
                if (isSeparator(line)) section = Section::incoming;
                break;
            case Section::incoming:
                if (isMarker(line, closingMarker)) {
                    // Labels are set only once the block closes; on failure the caller discards
                    // the partly filled block.
                    block.currentLabel = label(lines[start]);
                    block.incomingLabel = label(line);
                    return i;
                }
                block.incoming.emplace_back(line);
                break;
        }
    }
    return std::nullopt;
}

// Joins new lines onto a trailing text segment, so a resolved block merges with the text around
// it. An empty list adds nothing, which leaves no empty segment behind.
void appendText(std::vector<ConflictDocument::Segment>& segments, std::vector<std::string>&& lines) {
    if (lines.empty()) return;
    if (!segments.empty()) {
        if (auto* last = std::get_if<ConflictDocument::Segment::Text>(&segments.back().value)) {
            last->lines.insert(last->lines.end(), std::make_move_iterator(lines.begin()),
                               std::make_move_iterator(lines.end()));
            return;
        }
    }
    segments.push_back(ConflictDocument::Segment::Text{std::move(lines)});
}

}  // namespace

ConflictDocument ConflictDocument::parse(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        // Splits only at LF; a CR stays part of its line.
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    ConflictDocument document;
    // The loop always pushes at least one line, so back() is valid. For "a\n" the lines are "a"
    // and "", so the flag is set and the empty last line is dropped. Empty input leaves no lines
    // at all.
    document.endsWithNewline = lines.back().empty();
    if (document.endsWithNewline) lines.pop_back();

    std::vector<std::string> pending;
    // Once a block fails to close, every later opening marker fails too (the
    // separator or the closing marker it lacks would be missing for them as
    // well), so the rest is plain text. This keeps parsing linear.
    bool blocksPossible = true;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (blocksPossible && isMarker(lines[i], openingMarker)) {
            ConflictBlock block;
            if (const auto close = readBlock(lines, i, block)) {
                // Flushes the text gathered so far first, so segments keep the document's order.
                if (!pending.empty()) document.segments.push_back(Segment::Text{std::move(pending)});
                pending.clear();
                document.segments.push_back(Segment::Conflict{std::move(block)});
                i = *close + 1;
                continue;
            }
            // The failed opening marker line falls through and is kept as plain text.
            blocksPossible = false;
        }
        pending.emplace_back(lines[i]);
        ++i;
    }
    if (!pending.empty()) document.segments.push_back(Segment::Text{std::move(pending)});
    return document;
}

std::vector<ConflictBlock> ConflictDocument::blocks() const {
    std::vector<ConflictBlock> result;
    for (const Segment& segment : segments)
        if (const auto* conflict = std::get_if<Segment::Conflict>(&segment.value)) result.push_back(conflict->block);
    return result;
}

std::int64_t ConflictDocument::conflictCount() const {
    std::int64_t count = 0;
    // The bool adds 0 or 1.
    for (const Segment& segment : segments) count += std::holds_alternative<Segment::Conflict>(segment.value);
    return count;
}

bool ConflictDocument::hasConflicts() const { return conflictCount() > 0; }

std::vector<ConflictRow> ConflictDocument::rows() const {
    std::vector<ConflictRow> result;
    // `b` numbers the conflict blocks only, from 0 in document order, and each block row carries
    // it.
    std::int64_t b = 0;
    for (const Segment& segment : segments) {
        if (const auto* plain = std::get_if<Segment::Text>(&segment.value)) {
            for (const std::string& line : plain->lines) result.push_back(ConflictRow::Context{line});
            continue;
        }
        const ConflictBlock& block = std::get<Segment::Conflict>(segment.value).block;
        result.push_back(ConflictRow::Header{b});
        result.push_back(ConflictRow::Actions{b});
        result.push_back(ConflictRow::CurrentLabel{b});
        for (const std::string& line : block.current) result.push_back(ConflictRow::Current{b, line});
        result.push_back(ConflictRow::IncomingLabel{b});
        for (const std::string& line : block.incoming) result.push_back(ConflictRow::Incoming{b, line});
        ++b;
    }
    return result;
}

std::optional<std::int64_t> ConflictDocument::headerRow(std::int64_t block) const {
    std::int64_t row = 0;
    std::int64_t b = 0;
    for (const Segment& segment : segments) {
        if (const auto* plain = std::get_if<Segment::Text>(&segment.value)) {
            row += static_cast<std::int64_t>(plain->lines.size());
            continue;
        }
        // A negative or too-large block index returns nullopt.
        if (b == block) return row;
        const ConflictBlock& conflict = std::get<Segment::Conflict>(segment.value).block;
        // The 4 stands for the Header, Actions, CurrentLabel and IncomingLabel rows that `rows`
        // emits. With 3 text lines and then a block of 2 current and 1 incoming line, the next
        // block's header row is 3 + 4 + 3 = 10.
        row += 4 + static_cast<std::int64_t>(conflict.current.size() + conflict.incoming.size());
        ++b;
    }
    return std::nullopt;
}

// An index that matches no block gives an unchanged copy.
ConflictDocument ConflictDocument::resolving(std::int64_t block, ConflictChoice choice) const {
    ConflictDocument result;
    result.endsWithNewline = endsWithNewline;
    std::int64_t counter = 0;
    for (const Segment& segment : segments) {
        if (const auto* plain = std::get_if<Segment::Text>(&segment.value)) {
            appendText(result.segments, std::vector<std::string>(plain->lines));
            continue;
        }
        const ConflictBlock& conflict = std::get<Segment::Conflict>(segment.value).block;
        if (counter == block) {
            // The chosen lines become plain text, joined with the text before them; the following
            // text is appended to them in turn.
            appendText(result.segments, conflict.lines(choice));
        } else {
            // Other blocks stay whole, and `counter` still counts them, so `block` refers to the
            // numbering before resolution.
            result.segments.push_back(segment);
        }
        ++counter;
    }
    return result;
}

std::string ConflictDocument::render() const {
    std::string out;
    bool any = false;
    // Puts a '\n' between lines but none before the first.
    auto add = [&](std::string_view line) {
        if (any) out.push_back('\n');
        out.append(line);
        any = true;
    };
    for (const Segment& segment : segments) {
        if (const auto* plain = std::get_if<Segment::Text>(&segment.value)) {
            for (const std::string& line : plain->lines) add(line);
            continue;
        }
        const ConflictBlock& block = std::get<Segment::Conflict>(segment.value).block;
        add(markerLine(openingMarker, block.currentLabel));
        for (const std::string& line : block.current) add(line);
        add(separatorMarker);
        for (const std::string& line : block.incoming) add(line);
        add(markerLine(closingMarker, block.incomingLabel));
    }
    // A final newline is added only when something was written, so empty input gives empty output.
    if (endsWithNewline && any) out.push_back('\n');
    return out;
}

}  // namespace tarv::core

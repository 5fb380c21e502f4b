/*
 * Wraps text to a column width. The text is split into paragraphs at '\n' and each paragraph into
 * words at spaces, then lines are filled greedily with one space between words. A word wider than
 * the width is cut with TextSlicing::slice into pieces that each take a line of their own. Phrases
 * in `keptWhole` that contain spaces are located in each paragraph and widened to whole words by
 * `spansOf`. `wrapParagraph` then treats each such span as a single word, so it is not split at
 * its spaces but is still cut when too wide.
 */
#include "TarvTerminal/Text/TextWrapping.hpp"

#include <algorithm>
#include <utility>

#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"

namespace tarv::terminal::TextWrapping {

namespace {

// A run of the paragraph that is wrapped as one word: an occurrence of a
// text kept whole, widened to the words it starts and ends in.
struct Span {
    std::size_t start;
    std::size_t end;
};

std::vector<Span> spansOf(std::string_view paragraph, const std::vector<std::string_view>& keptWhole) {
    std::vector<Span> spans;
    for (const std::string_view kept : keptWhole) {
        if (kept.find(' ') == std::string_view::npos) continue;  // one word is never broken at spaces anyway
        for (std::size_t at = paragraph.find(kept); at != std::string_view::npos;
             at = paragraph.find(kept, at + kept.size())) {
            const std::size_t before = paragraph.rfind(' ', at);
            // For example, in "see foo bar baz" with "o bar" found at 6, the previous space is at
            // 3, so the span starts at 4. The next space is at 11, so the span is [4, 11), "foo
            // bar".
            const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
            const std::size_t end = std::min(paragraph.find(' ', at + kept.size()), paragraph.size());
            spans.push_back(Span{start, end});
        }
    }
    return spans;
}

// One paragraph's lines, appended to `lines`.
void wrapParagraph(std::string_view paragraph, std::int64_t width, const std::vector<Span>& spans,
                   std::vector<std::string>& lines) {
    std::string current;
    std::int64_t currentWidth = 0;
    std::size_t wordStart = 0;
    // The `<=` lets a last word without a trailing space be read. Runs of spaces give empty words,
    // which are skipped, so several spaces collapse to one.
    while (wordStart <= paragraph.size()) {
        std::size_t wordEnd = paragraph.find(' ', wordStart);
        if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
        for (const Span& span : spans) {
            // A span beginning at this word extends it to the span's end, past any spaces inside
            // it.
            if (span.start == wordStart) wordEnd = std::max(wordEnd, span.end);
        }
        std::string word(paragraph.substr(wordStart, wordEnd - wordStart));
        wordStart = wordEnd + 1;
        if (word.empty()) continue;

        std::int64_t w = DisplayWidth::width(word);
        // For example, at width 4 the word "abcdefghij" (10 columns) yields the lines "abcd" and
        // "efgh", and "ij" is left to be placed like any other word.
        while (w > width) {
            if (!current.empty()) {
                lines.push_back(std::move(current));
                current.clear();
                currentWidth = 0;
            }
            std::string piece = TextSlicing::slice(word, 0, width);
            const std::int64_t pieceWidth = DisplayWidth::width(piece);
            lines.push_back(std::move(piece));
            if (pieceWidth <= 0) {  // cannot happen for width >= 1; never loop forever
                word.clear();
                w = 0;
                break;
            }
            // The rest of the word is taken from the column where the piece ended.
            word = TextSlicing::slice(word, pieceWidth, w);
            w = DisplayWidth::width(word);
        }
        if (word.empty() && w == 0) continue;
        // The word joins the current line only if it fits together with the separating space.
        if (!current.empty() && currentWidth + 1 + w <= width) {
            current.push_back(' ');
            current.append(word);
            currentWidth += 1 + w;
        } else {
            if (!current.empty()) lines.push_back(std::move(current));
            current = std::move(word);
            currentWidth = w;
        }
    }
    // The last line is pushed even when it is empty, so an empty paragraph still gives one empty
    // line and blank lines in the text are kept.
    lines.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> wrap(std::string_view text, std::int64_t width) { return wrap(text, width, {}); }

std::vector<std::string> wrap(std::string_view text, std::int64_t width, const std::vector<std::string_view>& keptWhole) {
    std::vector<std::string> lines;
    // A width below 1 returns no lines at all, not even for empty text.
    if (width < 1) return lines;

    std::size_t paragraphStart = 0;
    while (true) {
        std::size_t paragraphEnd = text.find('\n', paragraphStart);
        // A text ending in '\n' has an empty last paragraph, which gives a final empty line.
        const bool last = paragraphEnd == std::string_view::npos;
        if (last) paragraphEnd = text.size();
        const std::string_view paragraph = text.substr(paragraphStart, paragraphEnd - paragraphStart);
        wrapParagraph(paragraph, width, spansOf(paragraph, keptWhole), lines);
        if (last) break;
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

}  // namespace tarv::terminal::TextWrapping

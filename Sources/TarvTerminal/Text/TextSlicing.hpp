#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarv::terminal::TextSlicing {

// One line of raw text made fit for the screen: tabs expanded to the next
// multiple of `tabWidth` (at least 1), and every control character (C0, DEL
// and C1, CR LF included) shown as one "·".
std::string displayable(std::string_view text, std::int64_t tabWidth = 4);

// Text from outside (a path, a ref, an author, a subject, a message line, a
// stash or a worktree) as the screen shows it, one rule everywhere: every
// character that would reach the terminal as no character of its own, or
// as none at all, is written out as its mark, so that no name draws like
// another. A control (C0, DEL, C1: ESC, tab, line breaks) and a character a
// terminal draws as nothing (DisplayWidth::isInvisible: zero-width space
// and joiners, bidi controls, the soft hyphen...) becomes "\u" and four
// upper-case hex digits ("\u{E0041}" past U+FFFF); a byte that is no UTF-8
// becomes "\x" and two. A real backslash that a mark could be read
// from (before "u", "x", another backslash or a mark) is doubled, so that
// "a\u001Bb" typed as text never draws as "a<ESC>b". Everything else is
// left as it is. Only the drawing changes: the bytes kept for git do not.
std::string withVisibleControls(std::string_view text);

// A text of several lines (git's words, a message) shown by the same rule
// line by line: its line breaks ("\n") stay, to be drawn as lines, and the
// tabs that start a line are its indentation, four spaces each.
std::string withVisibleControlsByLine(std::string_view text);

// The part of `text` covering the columns startColumn ..< startColumn + width.
// A double-width character cut by either edge is replaced by a space; the
// result is never wider than `width` and is not padded at the end.
std::string slice(std::string_view text, std::int64_t startColumn, std::int64_t width);

}  // namespace tarv::terminal::TextSlicing

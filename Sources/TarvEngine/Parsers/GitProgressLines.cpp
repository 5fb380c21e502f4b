/*
 * Splits git's standard error at every carriage return or line feed, trims trailing blanks from
 * each piece, drops empty pieces and those isMeter recognises, and joins the rest with line feeds.
 * isMeter needs a label that starts with a capital and holds only letters and spaces, followed by
 * a run of digits, so git's lower-case "fatal:" and "error:" messages are always kept.
 */
#include "TarvEngine/Parsers/GitProgressLines.hpp"

namespace tarv::engine::GitProgressLines {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Example: "remote: Compressing objects:  50% (1/2)" loses its "remote: ", gives the label
// "Compressing objects", skips the blanks, consumes "50", and then meets '%', so it is a meter.
bool isMeter(std::string_view segment) {
    constexpr std::string_view remote = "remote: ";
    if (segment.starts_with(remote)) segment.remove_prefix(remote.size());
    const auto colon = segment.find(": ");
    // A colon at position 0 would leave an empty label, and the front() check below needs at least
    // one character.
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view label = segment.substr(0, colon);
    if (label.front() < 'A' || label.front() > 'Z') return false;  // "fatal: ", "error: "...
    for (char c : label) {
        if (!isLetter(c) && c != ' ') return false;
    }
    std::string_view rest = segment.substr(colon + 2);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty() || !isDigit(rest.front())) return false;
    while (!rest.empty() && isDigit(rest.front())) rest.remove_prefix(1);
    // The digits must end the segment or be followed by '%', ", done" or " (". "Counting objects:
    // 20, done." passes, while "Note: 3 files" fails on " files".
    return rest.empty() || rest.front() == '%' || rest.starts_with(", done") || rest.starts_with(" (");
}

std::string removed(std::string_view text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view segment = trimmedRight(text.substr(start, end - start));
        // Between "\r\n" the piece is empty, and a piece of blanks becomes empty once trimmed, so
        // neither adds an empty line.
        if (!segment.empty() && !isMeter(segment)) {
            if (!kept.empty()) kept += '\n';
            kept.append(segment);
        }
        // At the end of the text, end equals size, so start passes it and the loop stops.
        start = end + 1;
    }
    return kept;
}

}  // namespace tarv::engine::GitProgressLines

/*
 * Reads the raw bytes of a reflog line by line and keeps each line that begins with two full
 * object ids of equal length, separated by single spaces and followed later by a tab. The kept
 * lines are returned in reverse, and when the bytes may start partway through the file, the first,
 * possibly cut, line is discarded before reading.
 */
#include "TarvEngine/Parsers/ReflogParser.hpp"

#include "TarvEngine/Parsers/ObjectId.hpp"

namespace tarv::engine::ReflogParser {

using ObjectId::isId;

std::vector<Entry> newestFirst(std::string_view bytes, bool fromStart) {
    if (!fromStart) {
        const auto newline = bytes.find('\n');
        // With no line feed anywhere, the whole text is that cut line, so nothing is read.
        bytes = newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
    }
    std::vector<Entry> entries;
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        // Text after the last line feed is a line still being written, so reading stops there.
        if (newline == std::string_view::npos) break;
        const std::string_view line = bytes.substr(0, newline);
        bytes.remove_prefix(newline + 1);
        const auto firstSpace = line.find(' ');
        const auto tab = line.find('\t');
        if (firstSpace == std::string_view::npos || tab == std::string_view::npos) continue;
        const auto secondSpace = line.find(' ', firstSpace + 1);
        // The second space must come before the tab, so that both ids lie in the fixed part of the
        // line and a message containing spaces cannot supply one.
        if (secondSpace == std::string_view::npos || secondSpace > tab) continue;
        const std::string_view before = line.substr(0, firstSpace);
        const std::string_view after = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // Requiring equal lengths skips, for example, a line with a 40-digit old id and a 64-digit
        // new id.
        if (!isId(before) || after.size() != before.size() || !isId(after)) continue;
        entries.push_back({std::string(before), std::string(after), std::string(line.substr(tab + 1))});
    }
    // git appends each move at the end of the file, so reversing the lines puts the newest first.
    return {entries.rbegin(), entries.rend()};
}

}  // namespace tarv::engine::ReflogParser

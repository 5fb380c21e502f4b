/*
 * Reads stash list output as NUL-separated records of three 0x1F-separated fields followed by the
 * reflog subject, and builds one StashEntry from each record. subject strips "On " or "WIP on ",
 * takes the branch up to the first colon, trims the message that follows, and then removes this
 * program's prefix.
 */
#include "TarvEngine/Parsers/StashParser.hpp"

#include <optional>
#include <string>

#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

std::vector<core::StashEntry> StashParser::parse(std::string_view output) {
    std::vector<core::StashEntry> entries;
    bytes::forEachPiece(output, '\0', [&](std::string_view entry) {
        std::string_view fields[3];
        std::string_view subject;
        // A record with too few fields, or a time that is not a decimal, is skipped.
        if (!bytes::takeFields(entry, '\x1f', 3, fields, subject)) return;
        auto time = bytes::decimal(fields[2]);
        if (!time) return;

        const Subject read = StashParser::subject(subject);
        std::optional<std::string> branch;
        if (read.branch) branch = std::string(*read.branch);
        // Following format, fields[0] is the reflog name and fields[1] the commit id.
        entries.push_back(core::StashEntry{std::string(fields[0]), std::string(read.message), std::move(branch), *time,
                                           std::string(fields[1])});
    });
    return entries;
}

StashParser::Subject StashParser::subject(std::string_view reflogSubject) {
    // The default, with no branch and the whole subject as the message, stands when neither prefix
    // matches or no colon follows it.
    Subject read{std::nullopt, reflogSubject};
    for (std::string_view prefix : {std::string_view("On "), std::string_view("WIP on ")}) {
        if (!reflogSubject.starts_with(prefix)) continue;
        std::string_view rest = reflogSubject.substr(prefix.size());
        // git's ref names cannot contain ':', so the first colon ends the branch. Example: "WIP on
        // main: 1a2b3c4 Fix" gives "main" and "1a2b3c4 Fix".
        std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            // git names no branch "(no branch)": a stash made on a detached HEAD.
            const std::string_view name = rest.substr(0, colon);
            if (name != "(no branch)") read.branch = name;
            read.message = core::text::trimmedView(rest.substr(colon + 1));
        }
        break;
    }
    // The prefix is removed after trimming and also when no prefix matched, so "On main: tarv:
    // wip" gives "wip".
    if (read.message.starts_with(messagePrefix)) read.message.remove_prefix(messagePrefix.size());
    return read;
}

}  // namespace tarv::engine

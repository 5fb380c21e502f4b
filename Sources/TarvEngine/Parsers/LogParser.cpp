/*
 * Splits git log output at NUL bytes into records, cuts each record into five 0x1F-separated
 * fields followed by the subject, and builds one Commit from each record whose author time reads
 * as a decimal. Records that fail either step are skipped without a trace, and the order of the
 * output is kept.
 */
#include "TarvEngine/Parsers/LogParser.hpp"

#include <string>

#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

std::vector<core::Commit> LogParser::parse(std::string_view output) {
    std::vector<core::Commit> commits;
    bytes::forEachPiece(output, '\0', [&](std::string_view record) {
        std::string_view fields[5];
        std::string_view summary;
        // A record with too few fields is dropped rather than turned into a partial commit.
        if (!bytes::takeFields(record, '\x1f', 5, fields, summary)) return;
        auto timestamp = bytes::decimal(fields[4]);
        if (!timestamp) return;
        core::Commit commit;
        // Only the id is trimmed; the author name, e-mail and subject keep their blanks exactly as
        // git wrote them.
        commit.sha = std::string(core::text::trimmedView(fields[0]));
        bytes::forEachPiece(fields[1], ' ', [&](std::string_view parent) {
            // A list cut short (BoundedFields) ends in a piece of an id.
            if (!parent.ends_with("\xE2\x80\xA6")) commit.parents.emplace_back(parent);
        });
        commit.authorName = std::string(fields[2]);
        commit.authorEmail = std::string(fields[3]);
        commit.timestamp = *timestamp;
        commit.summary = std::string(summary);
        commits.push_back(std::move(commit));
    });
    return commits;
}

}  // namespace tarv::engine

/*
 * Splits git's NUL-separated porcelain v2 status into pieces and turns each into a record, taking
 * HEAD's commit from the branch.oid header. A "1" record goes through takeEntries for HEAD's and
 * the index's modes and ids. A "2" record does the same and also consumes the following piece as
 * its source path. A "u" record passes over its eight fields and keeps only the path, and "?" and
 * "!" keep just the path. Pieces of any other shape are dropped without error.
 */
#include "TarvEngine/Parsers/StatusRecords.hpp"

#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// Fills `record` from the fields of a "1" or "2" line after "XY"; false
// when they are not all there.
bool takeEntries(std::string_view fields, StatusRecords::Record& record, std::string_view& rest) {
    std::string_view parts[6];
    // parts receives the six space-separated fields after "XY "; rest keeps what follows them: the
    // path, or for "2" the score and the path.
    if (!bytes::takeFields(fields, ' ', 6, parts, rest)) return false;
    // parts: sub mH mI mW hH hI
    record.headMode = std::string(parts[1]);
    record.indexMode = std::string(parts[2]);
    record.headId = std::string(parts[4]);
    record.indexId = std::string(parts[5]);
    return true;
}

}  // namespace

StatusRecords StatusRecords::parse(std::string_view output) {
    StatusRecords status;
    std::vector<std::string_view> pieces = bytes::split(output, '\0');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        // A piece shorter than two bytes can hold neither a header nor a type letter with its
        // space.
        if (piece.size() < 2) continue;
        if (piece.starts_with("# branch.oid ")) {
            // 13 is the length of "# branch.oid ", so value is the commit id or "(initial)".
            const std::string_view value = piece.substr(13);
            if (value != "(initial)") status.head = std::string(value);
            continue;
        }
        Record record;
        record.type = piece[0];
        if ((record.type == '?' || record.type == '!') && piece[1] == ' ') {
            record.path = std::string(piece.substr(2));
            status.records.push_back(std::move(record));
            continue;
        }
        // Bytes 2 and 3 are the XY letters, and byte 4 must be the space before the fields.
        if ((record.type != '1' && record.type != '2' && record.type != 'u') || piece.size() < 5 || piece[1] != ' ' ||
            piece[4] != ' ') {
            continue;
        }
        record.index = piece[2];
        record.worktree = piece[3];
        std::string_view rest;
        if (record.type == 'u') {
            std::string_view parts[8];
            if (!bytes::takeFields(piece.substr(5), ' ', 8, parts, rest)) continue;
            record.path = std::string(rest);
        } else if (!takeEntries(piece.substr(5), record, rest)) {
            continue;
        } else if (record.type == '2') {
            // "Xscore path", then the source in the next piece.
            const std::size_t space = rest.find(' ');
            // A rename without its score separator or without a following source piece is dropped.
            if (space == std::string_view::npos || i + 1 >= pieces.size()) continue;
            record.path = std::string(rest.substr(space + 1));
            // Advancing i here keeps the source path from being read as a record of its own.
            record.originalPath = std::string(pieces[++i]);
        } else {
            record.path = std::string(rest);
        }
        status.records.push_back(std::move(record));
    }
    return status;
}

}  // namespace tarv::engine

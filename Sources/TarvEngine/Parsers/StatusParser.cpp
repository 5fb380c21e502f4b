/*
 * Parses git status porcelain v2 output written with -z into a WorkingTreeStatus. Header records
 * ("# ") fill in the branch, while "1 ", "2 ", "u " and "? " records each become a FileChange.
 * readRecords walks the NUL-separated records in order through one lambda, which a rename record
 * also calls to take its original path from the next record. The files are then sorted by path
 * through PathOrder, and the overload taking Bytes by rvalue frees the output before sorting.
 */
#include "TarvEngine/Parsers/StatusParser.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/PathOrder.hpp"

namespace tarv::engine {

namespace {

using core::BranchStatus;
using core::ChangeKind;
using core::FileChange;

void parseHeader(std::string_view record, BranchStatus& branch) {
    // Skips the "# " that every header record starts with.
    std::string_view rest = record.substr(2);
    std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return;
    std::string_view key = rest.substr(0, space);
    std::string_view value = rest.substr(space + 1);
    if (key == "branch.oid") {
        // "(initial)" marks a repository with no commit yet, so no object id is stored.
        if (value == "(initial)") {
            branch.objectID.reset();
        } else {
            branch.objectID = std::string(value);
        }
    } else if (key == "branch.head") {
        if (value == "(detached)") {
            branch.head.reset();
        } else {
            branch.head = std::string(value);
        }
    } else if (key == "branch.upstream") {
        branch.upstream = std::string(value);
    } else if (key == "branch.ab") {
        // Example: "+3 -1" sets ahead to 3 and behind to 1; a count that does not read as a
        // decimal becomes 0.
        bytes::forEachPiece(value, ' ', [&](std::string_view piece) {
            if (piece.front() == '+') {
                branch.ahead = bytes::decimal(piece.substr(1)).value_or(0);
            } else if (piece.front() == '-') {
                branch.behind = bytes::decimal(piece.substr(1)).value_or(0);
            }
        });
    }
}

// The index letters A, R and C win over the worktree letter. Otherwise the worktree letter counts
// unless it is '.': "MD" is deleted, "M." is modified and ".T" is typeChanged.
ChangeKind kind(char index, char worktree) {
    if (index == 'A') return ChangeKind::added;
    if (index == 'R') return ChangeKind::renamed;
    if (index == 'C') return ChangeKind::copied;
    char letter = worktree == '.' ? index : worktree;
    if (letter == 'D') return ChangeKind::deleted;
    if (letter == 'T') return ChangeKind::typeChanged;
    if (letter == 'A') return ChangeKind::added;
    return ChangeKind::modified;
}

FileChange change(std::string_view path, std::optional<std::string_view> original, std::string_view xy,
                  std::string_view submodule) {
    // Missing status letters count as '.', meaning no change on that side.
    char x = xy.size() > 0 ? xy[0] : '.';
    char y = xy.size() > 1 ? xy[1] : '.';
    // "S<c><m><u>": a submodule, its commit changed (C), tracked changes
    // inside (M), untracked files inside (U).
    FileChange file{std::string(path), std::nullopt, kind(x, y), x != '.', y != '.', submodule.starts_with('S'),
                    submodule.starts_with("SC")};
    if (original) file.originalPath = std::string(*original);
    return file;
}

// The branch header and the files in git's order.
core::WorkingTreeStatus readRecords(std::string_view output) {
    core::WorkingTreeStatus status;
    std::vector<FileChange>& files = status.files;
    // Each record ends at a NUL or at the end of the output, so the NUL count plus one bounds the
    // number of records, and push_back never reallocates.
    files.reserve(bytes::count(output, '\0') + 1);

    // The records, NUL-separated, empty ones skipped; read one at a time.
    std::size_t position = 0;
    auto nextRecord = [&]() -> std::optional<std::string_view> {
        while (position < output.size()) {
            std::size_t end = output.find('\0', position);
            if (end == std::string_view::npos) end = output.size();
            std::string_view record = output.substr(position, end - position);
            position = end + 1;
            // Empty records, such as the one after a trailing NUL, are passed over.
            if (!record.empty()) return record;
        }
        return std::nullopt;
    };

    // These buffers are reused for every record, and takeFields fills them afresh each time.
    std::string_view fields[10];
    std::string_view path;
    while (auto next = nextRecord()) {
        std::string_view record = *next;
        if (record.starts_with("# ")) {
            parseHeader(record, status.branch);
        } else if (record.starts_with("1 ")) {
            // Eight fields come before the path, and fields[1] and fields[2] are the XY letters
            // and the submodule state.
            if (bytes::takeFields(record, ' ', 8, fields, path)) files.push_back(change(path, std::nullopt, fields[1], fields[2]));
        } else if (record.starts_with("2 ")) {
            // The original path is the record that follows; a short record is
            // skipped alone and the next one read as a record of its own.
            if (bytes::takeFields(record, ' ', 9, fields, path)) files.push_back(change(path, nextRecord(), fields[1], fields[2]));
        } else if (record.starts_with("u ")) {
            if (bytes::takeFields(record, ' ', 10, fields, path)) {
                // A conflict counts only as a worktree change, whatever its XY letters.
                files.push_back(FileChange{std::string(path), std::nullopt, ChangeKind::conflicted, false, true});
            }
        } else if (record.starts_with("? ")) {
            // Untracked records carry only the path after "? ". Records of any other kind, such as
            // ignored files, are dropped.
            files.push_back(FileChange{std::string(record.substr(2)), std::nullopt, ChangeKind::untracked, false, true});
        }
    }

    return status;
}

void sortFiles(core::WorkingTreeStatus& status) {
    PathOrder::sort(status.files, [](const FileChange& file) -> const std::string& { return file.path; }, true);
}

}  // namespace

core::WorkingTreeStatus StatusParser::parse(std::string_view output) {
    core::WorkingTreeStatus status = readRecords(output);
    sortFiles(status);
    return status;
}

core::WorkingTreeStatus StatusParser::parse(core::Bytes&& output) {
    core::WorkingTreeStatus status = readRecords(core::byteView(output));
    // Every path has already been copied out of the output, so swapping it with an empty Bytes
    // releases its storage before the sort.
    core::Bytes().swap(output);
    sortFiles(status);
    return status;
}

}  // namespace tarv::engine

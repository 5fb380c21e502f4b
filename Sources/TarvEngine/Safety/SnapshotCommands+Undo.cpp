/*
 * Checks the paths an undo would write against the checkout path rule, and works out which paths
 * the index still holds as a discard left them. It also reads a snapshot commit's parents and
 * message to learn the HEAD and staged commits and the notes recorded with it. checkRestorable
 * checks the bare path names first, then the snapshot's own entries at them with their modes. The
 * remaining commands find the git directory and delete a snapshot reference.
 */
#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/CheckoutPathRule.hpp"
#include "TarvEngine/Safety/IntentToAdd.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

// The undo of a discard: a snapshot's files and staged versions written
// back, and what a snapshot tells of the moment it was made.
namespace tarv::engine {

using namespace snapshots;

namespace {

[[noreturn]] void refuseInvalidPath(std::string_view path) {
    // Does not return, so callers need no path after it.
    write::refuse(WriteMessages::restoreInvalidPath, path, WriteMessages::restoreInvalidPathAfter);
}

}  // namespace

// Records are NUL-separated "<mode> ...\t<path>"; a piece without a tab is skipped, and the text
// before the first space (for example "120000" in "120000 <id>\t<path>") picks the entry kind the
// rule judges the path with.
void SnapshotCommands::checkRecords(std::string_view records) {
    bytes::forEachPiece(records, '\0', [](std::string_view record) {
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return;
        const std::string_view path = record.substr(tab + 1);
        if (!CheckoutPathRule::allows(path, CheckoutPathRule::entryOf(record.substr(0, record.find(' '))))) {
            refuseInvalidPath(path);
        }
    });
}

void SnapshotCommands::checkRestorable(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        // A bare name has no mode yet, so it is judged as Entry::other.
        if (!CheckoutPathRule::allows(path, CheckoutPathRule::Entry::other)) refuseInvalidPath(path);
    }
}

void SnapshotCommands::checkRestorable(const std::string& repository, const std::string& reference,
                                       const std::vector<std::string>& paths, std::stop_token stop) const {
    checkRestorable(paths);
    const TreeEntries entries = entriesOf(executor, repository, reference, paths, stop, Entries::left, Inside::counted);
    // Both record lists from the snapshot are checked, so an entry's mode can refuse a path the
    // bare check allowed.
    checkRecords(entries.records);
    checkRecords(entries.otherRecords);
}

std::vector<std::string> SnapshotCommands::indexAsDiscardLeft(const std::string& repository,
                                                              const std::optional<std::string>& head,
                                                              const std::vector<std::string>& paths,
                                                              std::stop_token stop) const {
    // The discard left HEAD's entry of that moment (none where HEAD held
    // none, and before the first commit); a path in conflict now is not as
    // it left it.
    std::unordered_map<std::string, std::string> left;
    // With no HEAD, `left` stays empty, so a path counts as untouched only where the index holds
    // nothing for it.
    if (head) {
        const TreeEntries entries = entriesOf(executor, repository, *head, paths, stop);
        left = recordsByPath(entries.records + entries.otherRecords);
    }
    // Only exact matches count, so index entries listed below a folder path are ignored.
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    std::unordered_map<std::string, std::string> now;
    std::unordered_set<std::string> conflicted;
    auto listed = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                               PathScope::literal({}), stop);
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
        // "<mode> <id> <stage>\t<path>"
        const std::size_t tab = record.find('\t');
        // `tab < 2` guards the reads of `record[tab - 1]` and `tab - 2` below.
        if (tab == std::string_view::npos || tab < 2 || !wanted.contains(record.substr(tab + 1))) return;
        const std::string path(record.substr(tab + 1));
        // The stage digit sits just before the tab; any stage other than 0 means the path is in
        // conflict now.
        if (record[tab - 1] != '0') {
            conflicted.insert(path);
            return;
        }
        // Drops " <stage>", so "100644 abc 0\tf" is kept as "100644 abc" and can be compared with
        // HEAD's entry.
        now.emplace(path, std::string(record.substr(0, tab - 2)));
    });
    std::vector<std::string> untouched;
    for (const auto& path : paths) {
        const auto before = left.find(path);
        const auto after = now.find(path);
        // Untouched when both sides hold nothing, or both hold the same entry; HEAD "100644 x"
        // against index "100644 y" is not.
        const bool same = before == left.end() ? after == now.end() : after != now.end() && after->second == before->second;
        if (same && !conflicted.contains(path)) untouched.push_back(path);
    }
    return untouched;
}

std::string SnapshotCommands::gitDirectoryOf(const std::string& repository, std::stop_token stop) const {
    // Trimmed so the trailing newline of git's output is not part of the path.
    return write::trimmedOutput(executor.run({"rev-parse", "--absolute-git-dir"}, repository, stop));
}

void SnapshotCommands::drop(const std::string& repository, const std::string& reference, std::stop_token stop) const {
    executor.run({"update-ref", "-d", reference}, repository, write::writing(), stop);
}

SnapshotCommands::Parents SnapshotCommands::parentsOf(const std::string& repository, const std::string& reference,
                                                      std::stop_token stop) const {
    // HEAD at the time of the snapshot first, when there was one; the commit
    // of the index's versions last. A snapshot of the oldest kind has HEAD
    // alone, or nothing.
    auto shown = executor.run({"show", "-s", "--format=%P%x00%B", "--end-of-options", reference}, repository, stop);
    // The output is the space-separated parent ids, then a NUL, then the commit message.
    const std::string_view output = shown.stdoutBytes();
    // Without a NUL the whole output is taken as the id list, and the note searches see nothing.
    const std::size_t end = std::min(output.find('\0'), output.size());
    std::vector<std::string> ids;
    bytes::forEachPiece(output.substr(0, end), ' ', [&](std::string_view id) { ids.emplace_back(core::text::trimmed(std::string(id))); });
    Parents parents;
    parents.ownBytes = output.substr(end).find(ownBytesNote) != std::string_view::npos;
    parents.intentToAdd = IntentToAdd::listedIn(output.substr(std::min(end + 1, output.size())));
    const bool indexAsHead = output.substr(end).find(indexAsHeadNote) != std::string_view::npos;
    // Two or more parents: the first is HEAD and the last is the commit of the staged versions.
    if (ids.size() >= 2) {
        parents.head = ids.front();
        parents.staged = ids.back();
    } else if (ids.size() == 1 && indexAsHead) {
        parents.head = ids.front();
    } else if (ids.size() == 1) {
        // One parent and no note: the parent's own subject decides; if it equals indexSubject the
        // parent is the staged commit, otherwise it is HEAD.
        auto subject = executor.run({"show", "-s", "--format=%s", ids.back()}, repository, stop);
        (write::trimmedOutput(subject) == indexSubject ? parents.staged : parents.head) = ids.back();
    }
    return parents;
}

}  // namespace tarv::engine

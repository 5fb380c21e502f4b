/*
 * Finds the submodule commits recorded by fetched commits, in two steps. `read` turns the
 * NUL-separated raw log produced by `logArguments` into one Change per entry whose new mode is a
 * gitlink, tagged with the commit of the last header seen. `bySubmodule` then groups those changes
 * by submodule name and keeps only submodules it can place in the working tree.
 */
#include "TarvEngine/Parsers/FetchedGitlinks.hpp"

#include <algorithm>

#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// Unlike bytes::split, runs of spaces give no empty words.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        if (end > 0) out.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

// Matches the %x01 that starts each commit header in the log format, setting headers apart from
// raw entries.
constexpr char commitMark = '\x01';

}  // namespace

const std::vector<std::string>& FetchedGitlinks::logArguments() {
    // Raw output of each commit against its parents (a merge's combined),
    // whatever the configuration says about submodules, renames, colour or
    // signatures.
    static const std::vector<std::string> arguments{
        "log", "--stdin", "-z", "--raw", "-r", "-c", "--no-abbrev", "--no-renames", "--ignore-submodules=none",
        "--no-color", "--no-ext-diff", "--no-show-signature", "--format=%x01%H %P"};
    return arguments;
}

std::string FetchedGitlinks::logInput(const std::vector<std::string>& newTips,
                                      const std::vector<std::string>& oldTips) {
    std::string input;
    for (const std::string& tip : newTips) input += tip + "\n";
    // One revision per line; a "^" prefix excludes what an old tip reaches.
    for (const std::string& tip : oldTips) input += "^" + tip + "\n";
    return input;
}

std::vector<FetchedGitlinks::Change> FetchedGitlinks::read(std::string_view output) {
    std::vector<Change> changes;
    std::string commit;
    bool hasParents = false;
    const auto pieces = bytes::split(output, '\0');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Leading newlines are dropped next, so a header or entry is recognised by its first byte.
        std::string_view piece = pieces[i];
        while (piece.starts_with('\n')) piece.remove_prefix(1);
        if (piece.starts_with(commitMark)) {
            const auto header = words(piece.substr(1));
            commit = header.empty() ? std::string() : std::string(header[0]);
            hasParents = header.size() > 1;
            continue;
        }
        // A raw entry's path is the following NUL-separated piece, consumed here; an entry with no
        // piece after it is dropped.
        if (!piece.starts_with(':') || i + 1 >= pieces.size()) continue;
        const std::string_view path = pieces[++i];
        // ":<modes> <objects> <status>", one colon, mode and object per
        // parent, then the commit's own mode and object.
        const std::size_t parents = piece.find_first_not_of(':');
        const auto fields = words(piece.substr(parents));
        // With one parent, ":100644 160000 aaa bbb M" gives fields 100644, 160000, aaa, bbb, M:
        // fields[1] is the commit's mode and fields[3] its object. A two-parent entry starts with
        // "::" and uses fields[2] and fields[5]. Commits without parents are skipped.
        if (!hasParents || parents == std::string_view::npos || fields.size() < 2 * parents + 2) continue;
        if (fields[parents] != "160000") continue;
        changes.push_back({commit, std::string(path), std::string(fields[2 * parents + 1])});
    }
    return changes;
}

std::map<std::string, FetchedGitlinks::Changed> FetchedGitlinks::bySubmodule(
    const std::vector<Change>& changes, const std::map<std::string, Gitmodules>& gitmodulesAt,
    const Gitmodules& worktree, const std::set<std::string>& populatedPaths) {
    // A commit missing from `gitmodulesAt` is read against an empty Gitmodules.
    static const Gitmodules none;
    std::map<std::string, Changed> changed;
    for (const Change& change : changes) {
        const auto found = gitmodulesAt.find(change.commit);
        const Gitmodules& gitmodules = found == gitmodulesAt.end() ? none : found->second;
        std::optional<std::string> name = gitmodules.nameAt(change.path);
        if (!name && populatedPaths.contains(change.path) && !gitmodules.byName.contains(change.path)) {
            name = change.path;
        }
        if (!name) continue;
        const auto [entry, first] = changed.try_emplace(*name);
        // Only the first change of a name sets this, which is the newest commit in the order
        // `read` returns them.
        if (first) entry->second.setting = gitmodules.settingOf(*name);
        entry->second.commits.insert(change.object);
    }
    for (auto entry = changed.begin(); entry != changed.end();) {
        const auto known = worktree.byName.find(entry->first);
        if (known != worktree.byName.end() && !known->second.path.empty()) {
            entry->second.path = known->second.path;
        } else if (populatedPaths.contains(entry->first)) {
            entry->second.path = entry->first;
        } else {
            // erase returns the next entry, so the iterator is not advanced a second time.
            entry = changed.erase(entry);
            continue;
        }
        ++entry;
    }
    return changed;
}

}  // namespace tarv::engine

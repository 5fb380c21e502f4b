/*
 * Tells which of the reflog entries written to a ref after a mark is the one a commit's git wrote,
 * by the tree and subject it was given. entryAmong gathers the commit ids of entries whose message
 * has commit words, reads their trees and parents in one `git log`, and asks pick to score each
 * entry that has git's shape. Where the pick does not match both tree and subject, the index's
 * tree is read again and the entries are picked once more. text and parse keep the tree and
 * subject as one line of a record.
 */
#include "TarvEngine/Commands/CommitGiven.hpp"

#include <algorithm>
#include <array>

#include "TarvCore/Models/Bytes.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ObjectId.hpp"

namespace tarv::engine {

namespace {

// The characters git's reflog takes for blanks.
constexpr std::string_view blanks = " \t\n\r";

// The words of the entries git's commit writes, before ":".
constexpr std::array<std::string_view, 5> commitWords = {"commit", "commit (initial)", "commit (merge)",
                                                         "commit (cherry-pick)", "commit (rebase)"};
// Matched only in amend mode; commitWords only outside it.
constexpr std::string_view amendWords = "commit (amend)";

// An id of '0's alone stands for no commit before, as in a ref's first entry.
bool isZeroId(std::string_view id) { return id.find_first_not_of('0') == std::string_view::npos; }

// Whether the commit of `entry` has the shape git's commit gives it.
bool shaped(const ReflogParser::Entry& entry, const std::map<std::string, CommitGiven::Facts>& facts, bool amend) {
    // A commit that is missing from `facts` never has the shape.
    const auto made = facts.find(entry.after);
    if (made == facts.end()) return false;
    const auto& parents = made->second.parents;
    if (amend) {
        const auto replaced = facts.find(entry.before);
        // An amend keeps the parents of the commit it replaced.
        return replaced != facts.end() && replaced->second.parents == parents;
    }
    // On no commit, a root commit; otherwise the first parent must be the commit the ref stood at.
    if (isZeroId(entry.before)) return parents.empty();
    return !parents.empty() && parents.front() == entry.before;
}

// The tree and parents of each commit of `ids`; one git, whatever their
// number. A commit git no longer has is left out.
std::map<std::string, CommitGiven::Facts> factsOf(const GitExecutor& executor, const std::string& repository,
                                                  const std::vector<std::string>& ids, std::stop_token stop) {
    std::string asked;
    // One id per line, as --stdin takes them.
    for (const auto& id : ids) (asked += id) += '\n';
    // Exit 128 is allowed; the map is then empty, and pick finds no entry with the shape.
    GitExecutor::Options options = write::reading({0, 128});
    options.stdin = core::toBytes(asked);
    // --no-walk=unsorted shows only the commits given and does not walk history; --ignore-missing
    // skips ids git no longer has. Each line is "<id> <tree> <parents...>".
    const auto read = executor.run({"log", "--no-walk=unsorted", "--ignore-missing", "--stdin", "--format=%H %T %P"},
                                   repository, options, stop);
    std::map<std::string, CommitGiven::Facts> facts;
    if (read.exitCode != 0) return facts;
    for (const auto line : core::text::split(read.stdoutBytes(), '\n')) {
        const auto fields = core::text::split(line, ' ');
        if (fields.size() < 2 || !ObjectId::isId(fields[0]) || !ObjectId::isId(fields[1])) continue;
        CommitGiven::Facts& known = facts[std::string(fields[0])];
        known.tree = std::string(fields[1]);
        for (std::size_t i = 2; i < fields.size(); ++i) known.parents.emplace_back(fields[i]);
    }
    return facts;
}

}  // namespace

std::string CommitGiven::subjectOf(std::string_view message) {
    std::string subject;
    for (const auto line : core::text::split(message, '\n')) {
        // Lines that are only blanks are skipped; a message with no other line gives an empty
        // subject.
        if (line.find_first_not_of(blanks) == std::string_view::npos) continue;
        bool blank = true;
        for (const char c : line) {
            const bool isBlank = blanks.find(c) != std::string_view::npos;
            // Leading blanks and each run after the first blank are dropped: "  Fix\t  the bug "
            // gives "Fix the bug ".
            if (isBlank && blank) continue;
            blank = isBlank;
            subject += isBlank ? ' ' : c;
        }
        // Runs are already one blank, so at most one blank is left at the end.
        if (!subject.empty() && subject.back() == ' ') subject.pop_back();
        break;
    }
    return subject;
}

std::optional<std::string_view> CommitGiven::entrySubject(std::string_view message, bool amend) {
    const auto subjectAfter = [&](std::string_view words) -> std::optional<std::string_view> {
        // The words must be followed by ":": "commit (initial): x" starts with "commit" but has '
        // ' after it, so only "commit (initial)" matches it.
        if (!message.starts_with(words) || message.substr(words.size()).substr(0, 1) != ":") return std::nullopt;
        std::string_view rest = message.substr(words.size() + 1);
        // Only the one blank after the colon is dropped.
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        return rest;
    };
    if (amend) return subjectAfter(amendWords);
    for (const auto words : commitWords) {
        if (auto subject = subjectAfter(words)) return subject;
    }
    return std::nullopt;
}

std::optional<std::size_t> CommitGiven::pick(const std::vector<ReflogParser::Entry>& entries,
                                             const std::map<std::string, Facts>& facts,
                                             const std::vector<std::string>& trees, bool amend) const {
    std::optional<std::size_t> best;
    int bestScore = -1;
    for (std::size_t place = 0; place < entries.size(); ++place) {
        const auto& entry = entries[place];
        const auto entrySaid = entrySubject(entry.message, amend);
        if (!entrySaid || !shaped(entry, facts, amend)) continue;
        const std::string& made = facts.at(entry.after).tree;
        const bool sameTree = std::ranges::find(trees, made) != trees.end();
        // A tree match scores 2 and a subject match 1, so an entry with the tree alone (2) beats
        // one with the subject alone (1). Strict `>` keeps the oldest among equals.
        const int score = (sameTree ? 2 : 0) + (!subject.empty() && *entrySaid == subject ? 1 : 0);
        if (score > bestScore) {
            best = place;
            bestScore = score;
        }
    }
    const bool given = !tree.empty() || !subject.empty();
    // Score 0 means shaped entries exist but none has the tree or subject given. With nothing
    // given, the oldest shaped entry is picked.
    if (given && bestScore == 0) return std::nullopt;
    return best;
}

std::optional<ReflogParser::Entry> CommitGiven::entryAmong(const GitExecutor& executor, const std::string& repository,
                                                           const std::vector<ReflogParser::Entry>& entries, bool amend,
                                                           const std::optional<std::string>& index,
                                                           std::stop_token stop) const {
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        if (!entrySubject(entry.message, amend)) continue;
        for (const auto* id : {&entry.before, &entry.after}) {
            // Zero ids name no commit and are not asked for.
            if (!isZeroId(*id)) ids.push_back(*id);
        }
    }
    // No entry has commit words, so no git is run.
    if (ids.empty()) return std::nullopt;
    const auto facts = factsOf(executor, repository, ids, stop);
    std::vector<std::string> trees;
    if (!tree.empty()) trees.push_back(tree);
    auto place = pick(entries, facts, trees, amend);
    // Only where the entry picked is not the whole of what was given is the
    // index read again (a pre-commit hook may have changed its tree).
    const bool whole = place && std::ranges::find(trees, facts.at(entries[*place].after).tree) != trees.end() &&
                       entrySubject(entries[*place].message, amend) == std::optional<std::string_view>(subject);
    if (index && !whole) {
        // An empty tree means write-tree failed, and the first pick stands.
        if (std::string after = treeOfIndex(executor, repository, *index, stop); !after.empty()) {
            trees.push_back(std::move(after));
            // The added tree raises only the entries whose tree is the index's as git left it.
            place = pick(entries, facts, trees, amend);
        }
    }
    if (!place) return std::nullopt;
    return entries[*place];
}

std::string CommitGiven::treeOfIndex(const GitExecutor& executor, const std::string& repository,
                                     const std::string& index, std::stop_token stop) {
    GitExecutor::Options options = write::addingObjects({{"GIT_INDEX_FILE", index}});
    // Exit 128 yields an empty tree rather than an error.
    options.allowedExitCodes = {0, 128};
    const auto written = executor.run({"write-tree"}, repository, options, stop);
    return written.exitCode == 0 ? write::trimmedOutput(written) : std::string();
}

// An unknown tree is written "-": an empty tree with subject "Fix" gives "- Fix".
std::string CommitGiven::text() const { return (tree.empty() ? std::string("-") : tree) + " " + subject; }

std::optional<CommitGiven> CommitGiven::parse(std::string_view text) {
    const auto space = text.find(' ');
    // The subject follows the first space and may hold spaces: "- Fix bug" gives an empty tree and
    // "Fix bug". A newline is refused, since the record is read line by line.
    if (space == std::string_view::npos || text.find('\n') != std::string_view::npos) return std::nullopt;
    const std::string_view tree = text.substr(0, space);
    if (tree != "-" && !ObjectId::isId(tree)) return std::nullopt;
    return CommitGiven{tree == "-" ? std::string() : std::string(tree), std::string(text.substr(space + 1))};
}

}  // namespace tarv::engine

#pragma once

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Parsers/ReflogParser.hpp"

namespace tarv::engine {

// What a commit's git is given: the tree of the index it commits and its
// message's first line. By them the entry that git writes to its ref's
// reflog is told from the others written after the same mark (another
// program's commit or amend just before, a hook's just after): that entry
// is one of the words git's commit writes ("commit: ", "commit (amend): ",
// ...), its commit has the shape git gives it (an amend's the parents of
// the commit it replaced, any other commit's first parent the commit it
// went on) and that tree, and its subject is that line.
struct CommitGiven {
    // The index's tree as git was handed it; empty when it could not be
    // read.
    std::string tree;
    // The message's first line as git's reflog shows it (`subjectOf`).
    std::string subject;

    bool operator==(const CommitGiven&) const = default;

    // The first line of `message` that is not blank, as git puts it in a
    // reflog entry: every run of blanks, tabs and line ends one blank, none
    // at either end.
    static std::string subjectOf(std::string_view message);

    // The subject of the reflog entry `message` when it is one that git's
    // commit writes: "commit (amend): " for an amend (`amend`), otherwise
    // "commit: ", "commit (initial): ", "commit (merge): ",
    // "commit (cherry-pick): " or "commit (rebase): ". None for any other.
    static std::optional<std::string_view> entrySubject(std::string_view message, bool amend);

    // A commit's tree and parents, as git tells them.
    struct Facts {
        std::string tree;
        std::vector<std::string> parents;

        bool operator==(const Facts&) const = default;
    };

    // Of `entries` (oldest first), the place of the one this commit's git
    // wrote, given what is known of their commits (`facts`, by id) and the
    // trees that count as the one given (`trees`: `tree`, and the index's
    // tree as git left it, which a pre-commit hook may have changed). Among
    // the entries git's commit writes that have its shape, the one most like
    // what git was given (its tree counts before its subject), the oldest
    // among equals: a hook that amends again with the same tree and message
    // comes after. None when none has that shape, or when what was given is
    // known and none has any of it.
    std::optional<std::size_t> pick(const std::vector<ReflogParser::Entry>& entries,
                                     const std::map<std::string, Facts>& facts, const std::vector<std::string>& trees,
                                     bool amend) const;

    // The entry of `entries` this commit's git wrote (`pick`), with the
    // facts read from the repository; `index`, when given, is the index git
    // committed, whose tree is read only where the one given is not enough
    // to tell. None where none is told.
    std::optional<ReflogParser::Entry> entryAmong(const GitExecutor& executor, const std::string& repository,
                                                  const std::vector<ReflogParser::Entry>& entries, bool amend,
                                                  const std::optional<std::string>& index, std::stop_token stop) const;

    // The tree of the index `index` as it stands (written as git's commit
    // writes it); empty when git cannot tell.
    static std::string treeOfIndex(const GitExecutor& executor, const std::string& repository,
                                   const std::string& index, std::stop_token stop);

    // "<tree> <subject>" ("-" for a tree not known), as a commit's record
    // keeps it, and back (none when `text` is not so shaped).
    std::string text() const;
    static std::optional<CommitGiven> parse(std::string_view text);
};

}  // namespace tarv::engine

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::engine {

// A stash drop in progress, kept in a small file of the git folder from
// before its git runs until what that git removed is judged: the stash
// list's newest entries as they were read before it, down to the one below
// the stash chosen, and the place git is asked to remove. A program stopped
// in between (killed once git had dropped) leaves it, so that the next
// write that meets it, or the next opening, judges the drop from the list
// as it stands and puts back what git took in place of the stash chosen.
//
// The file is private (0600), one per user (its name ends in the user's
// id, so that the drops of users sharing a repository never replace each
// other's), written whole through a draft nobody can guess and renamed into
// place; only a regular file of the user's own is read back. It is written
// and settled only while the repository's write turn is held, so one found
// then belongs to a drop that has ended.
class StashDropJournal {
public:
    // The name in the git folder, before "-<user id>".
    static constexpr std::string_view namePrefix = "tarv-stash-drop-in-progress";
    // The most a record may hold; a larger file is not one of ours.
    static constexpr std::size_t maximumBytes = std::size_t{32} << 20;

    // One stash of the list as read: its commit id and its reflog subject
    // ("On main: tarv: wip"), the message that puts it back as it was.
    struct Listed {
        std::string commit;
        std::string subject;

        bool operator==(const Listed&) const = default;
    };

    struct Record {
        // The newest entries, down to the one below `place` (fewer where the
        // list ends first).
        std::vector<Listed> before;
        // Where the stash chosen was, the place git removes.
        std::size_t place = 0;

        bool operator==(const Record&) const = default;
    };

    // What a record left by a stopped drop turned out to be, judged from the
    // list as it stands (`listedNow`: its commit ids, newest first, as far
    // down as `before` reaches and beyond).
    struct Judgement {
        // The place in `before` of the stash git removed; none when git
        // removed none of them or it cannot be told.
        std::optional<std::size_t> taken;
        // The places in `before` of the stashes no longer listed.
        std::vector<std::size_t> unlisted;

        bool operator==(const Judgement&) const = default;
    };

    // git removed one entry, the one at `place` when it ran; before it,
    // others may have saved stashes (at the top) or removed some; after it,
    // the same. A stash no longer listed could be the one git took when as
    // many stashes stood above it then as `place`: at least those above it
    // in `before` that are still listed, at most all of those above it in
    // `before` and the stashes listed now that `before` did not hold. The
    // one that could is git's; where several could, none is told.
    static Judgement judge(const Record& record, const std::vector<std::string>& listedNow);

    explicit StashDropJournal(std::string gitDirectory);

    // Records `record` as in progress, in place of any record before it.
    // Throws GitError::invalidArgument (in both languages, naming the file)
    // when it cannot be written; nothing stays then.
    void begin(const Record& record) const;
    // Removes the record; nothing there is fine.
    void end() const noexcept;

    // What stands in the git folder: nothing, a record, or a file that is
    // no record of the user's (`unreadable`: a link, another user's file, a
    // file not in its form), which is left as it is.
    struct Found {
        std::optional<Record> record;
        bool unreadable = false;
    };
    Found left() const;

    // The file's path.
    std::string path() const;

private:
    std::string gitDirectory_;
};

}  // namespace tarv::engine

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <variant>
#include <optional>
#include <utility>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvCore/Rules/GitIgnoreRules.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/BoundedListing.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/StashDropJournal.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/GitWarnings.hpp"
#include "TarvEngine/Parsers/StashParser.hpp"

namespace tarv::engine {

namespace {

// The commit refs/stash names; empty when there is no stash.
std::string stashTip(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    auto tip = executor.run({"rev-parse", "-q", "--verify", "refs/stash"}, repository, write::reading({0, 1}), stop);
    return tip.exitCode == 0 ? write::trimmedOutput(tip) : std::string();
}

}  // namespace

void GitWriteCommands::stash(const std::string& repository, const std::string& message, std::stop_token stop) const {
    const std::vector<std::string> arguments{"stash", "push", "--include-untracked", "-m", "tarv: " + message};
    // A git ended by a signal (its keeper killed) may have stored the stash
    // before it ended: the screen then says what the repository shows.
    const std::string before = stashTip(executor, repository, stop);
    core::ProcessResult result;
    try {
        result = executor.run(arguments, repository, write::writing(), stop);
    } catch (const core::GitError& error) {
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        const auto signal = failed ? core::endingSignal(*failed) : std::nullopt;
        if (!signal || stashTip(executor, repository, std::stop_token{}) == before) throw;
        namespace M = WriteMessages;
        const std::string name = core::signalName(*signal);
        const auto text = [&](std::string_view before, std::string_view after) {
            return std::string(before) + name + std::string(after);
        };
        throw core::WriteWarnings("git stash push", text(M::stashStoredBeforeEnd.spanish, M::stashStoredAfter.spanish),
                                  text(M::stashStoredBeforeEnd.english, M::stashStoredAfter.english));
    }
    if (result.stdoutBytes().find("No local changes to save") != std::string_view::npos) {
        write::refuse(WriteMessages::nothingToStash);
    }
    write::reportProblems(arguments, result);
}

namespace {

// The most of a .gitignore that is read before a line is added to it.
constexpr std::size_t gitIgnoreLimit = 1024 * 1024;

// One stash of the list: its reflog name ("stash@{2}"), its commit id and
// its reflog subject ("On main: tarv: wip"), the message that puts it back
// as it was listed.
struct ListedStash {
    std::string reference;
    std::string commit;
    std::string subject;
};

// The newest `limit` entries of the stash list, each field bounded as it
// arrives (BoundedListing): a log of millions of entries costs no more than
// its first `limit`.
std::vector<ListedStash> listedStashes(const GitExecutor& executor, const std::string& repository,
                                       std::int64_t limit, std::stop_token stop) {
    const auto listed = BoundedListing::run(
        executor, {"stash", "list", "-z", "--max-count=" + std::to_string(limit), "--format=%gd%x1f%H%x1f%gs"},
        repository, write::reading({0}), std::string_view("\0\x1f", 2), stop);
    std::vector<ListedStash> stashes;
    bytes::forEachPiece(listed.output, '\0', [&](std::string_view record) {
        const auto fields = core::text::split(record, '\x1f');
        if (fields.size() != 3) return;
        stashes.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    });
    return stashes;
}

// The place of the listed stash with this commit id; none when the list no
// longer holds it.
std::optional<std::size_t> placeOf(const std::vector<ListedStash>& stashes, const std::string& commit) {
    for (std::size_t place = 0; place < stashes.size(); ++place) {
        if (!commit.empty() && stashes[place].commit == commit) return place;
    }
    return std::nullopt;
}

// The list as read before a removal: its newest entries, as far down as the
// stash `commit` (read in growing windows, so a stash far down the list,
// reached by paging, is found too), and how many entries were asked for.
struct ListRead {
    std::vector<ListedStash> stashes;
    std::int64_t limit = 0;
    std::optional<std::size_t> place;

    // Whether the read holds the whole list.
    bool whole() const { return static_cast<std::int64_t>(stashes.size()) < limit; }
};

ListRead listedDownTo(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                      std::stop_token stop) {
    ListRead read;
    for (read.limit = GitWriteCommands::stashListWindow;; read.limit *= 2) {
        read.stashes = listedStashes(executor, repository, read.limit, stop);
        read.place = placeOf(read.stashes, commit);
        if (read.place || read.whole()) return read;
    }
}

// Whether `after` is `before` with exactly the entry at `place` gone, as far
// as both were read.
bool onlyThatLeft(const ListRead& before, std::size_t place, const std::vector<ListedStash>& after) {
    const std::size_t expected = before.stashes.size() - 1;
    if (before.whole() ? after.size() != expected : after.size() < expected) return false;
    for (std::size_t i = 0; i < expected; ++i) {
        if (after[i].commit != before.stashes[i < place ? i : i + 1].commit) return false;
    }
    return true;
}

// The entries of `before` that `after` no longer holds, counting each id as
// often as it is listed.
std::vector<ListedStash> leftTheList(const std::vector<ListedStash>& before, const std::vector<ListedStash>& after) {
    std::map<std::string, std::size_t> stillThere;
    for (const auto& stash : after) ++stillThere[stash.commit];
    std::vector<ListedStash> left;
    for (const auto& stash : before) {
        std::size_t& count = stillThere[stash.commit];
        if (count > 0) {
            --count;
        } else {
            left.push_back(stash);
        }
    }
    return left;
}

std::size_t timesListed(const std::vector<ListedStash>& stashes, const std::string& commit) {
    return static_cast<std::size_t>(std::ranges::count(stashes, commit, &ListedStash::commit));
}

// The id git names in "Dropped stash@{0} (<id>)"; empty when it names none.
std::string droppedId(std::string_view said) {
    const std::size_t open = said.rfind('(');
    const std::size_t close = said.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    return std::string(said.substr(open + 1, close - open - 1));
}

// Keeps each of `stashes` under the left-stash backup; returns the ref
// transactions written, in order.
std::vector<std::string> keepLeft(const GitExecutor& executor, const std::string& repository,
                                  const std::vector<ListedStash>& stashes) {
    const BackupRefs backups{executor};
    const std::string backup(GitWriteCommands::leftStashBackup);
    std::vector<std::string> written;
    for (const auto& stash : stashes) {
        const std::string lines = backups.transaction(repository, backup, stash.commit, std::stop_token{});
        backups.write(repository, lines, std::stop_token{});
        written.push_back(lines);
    }
    return written;
}

// The stash this program's git removed, as its words name it and the list
// confirms: listed fewer times after than before, or (a stash saved after
// the list was read) listed neither before nor after and a commit of the
// repository. None when the words and the list disagree (a stash log cut
// by hand makes git name a stash removed long before).
std::optional<ListedStash> takenByGit(const GitExecutor& executor, const std::string& repository,
                                      const ListRead& before, const std::vector<ListedStash>& after,
                                      const std::string& named) {
    if (named.empty()) return std::nullopt;
    const std::size_t was = timesListed(before.stashes, named);
    const std::size_t is = timesListed(after, named);
    if (was > 0) {
        if (is >= was) return std::nullopt;
        return *std::ranges::find(before.stashes, named, &ListedStash::commit);
    }
    if (is > 0) return std::nullopt;
    const auto subject = executor.run({"show", "-s", "--format=%s", named, "--"}, repository, write::reading({0, 128}),
                                      std::stop_token{});
    if (subject.exitCode != 0) return std::nullopt;
    return ListedStash{"", named, write::trimmedOutput(subject)};
}

// Puts `stash` back into the list (git stash store, which adds it at the
// top), with the message it was listed under; it is kept under the
// left-stash backup until it is back. Whether it is back.
bool putBack(const GitExecutor& executor, const std::string& repository, const ListedStash& stash) {
    const std::vector<std::string> kept = keepLeft(executor, repository, {stash});
    try {
        executor.run({"stash", "store", "-m", stash.subject, stash.commit}, repository, write::writing(),
                     std::stop_token{});
    } catch (...) {
        return false;
    }
    BackupRefs{executor}.withdrawQuietly(repository, kept.front());
    return true;
}

// The stashes git may take in place of `commit` when another program
// changes the list just before git runs: those next to its place (a stash
// dropped above it moves the one below up into it, one saved moves the one
// above down).
std::vector<ListedStash> besideChosen(const ListRead& before, const std::string& commit) {
    std::vector<ListedStash> beside;
    const std::size_t place = *before.place;
    for (const std::size_t at : {place - 1, place + 1}) {
        if (at < before.stashes.size() && before.stashes[at].commit != commit) beside.push_back(before.stashes[at]);
    }
    return beside;
}

// Once a removal is judged: the left-stash backups whose stash is in the
// list (`after`, read once git had ended) go, those of a program stopped
// before it could judge its removal included; so do those kept of
// `beside` before git ran, but for what is still to be kept (`kept`: a
// stash this program's git took that could not be put back).
void withdrawLeft(const GitExecutor& executor, const std::string& repository, const std::vector<ListedStash>& after,
                  const std::vector<ListedStash>& beside, const std::vector<ListedStash>& kept) {
    const auto among = [](const std::vector<ListedStash>& stashes, const std::string& commit) {
        return std::ranges::find(stashes, commit, &ListedStash::commit) != stashes.end();
    };
    BackupRefs{executor}.withdrawHolding(
        repository, std::string(GitWriteCommands::leftStashBackup), [&](const std::string& commit) {
            return among(after, commit) || (among(beside, commit) && !among(kept, commit));
        });
}

// The list as read before a drop's git, as its record keeps it: down to
// the stash below the one chosen.
StashDropJournal::Record journalRecord(const ListRead& before) {
    StashDropJournal::Record record;
    record.place = *before.place;
    const std::size_t reach = std::min(before.stashes.size(), record.place + 2);
    for (std::size_t i = 0; i < reach; ++i) record.before.push_back({before.stashes[i].commit, before.stashes[i].subject});
    return record;
}

// The repository's shared git folder (where the stash list and the write
// turn are), as an absolute path.
std::string commonGitDirectory(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    const std::string said =
        write::trimmedOutput(executor.run({"rev-parse", "--git-common-dir"}, repository, write::reading({0}), stop));
    const std::filesystem::path folder(said);
    return (folder.is_relative() ? std::filesystem::absolute(repository) / folder : folder).lexically_normal().string();
}

// The list as it stands, read as far down as every stash of `before` that
// is still in it (in growing windows), or whole.
std::vector<ListedStash> listedAsFarAs(const GitExecutor& executor, const std::string& repository,
                                       const std::vector<StashDropJournal::Listed>& before) {
    for (std::int64_t limit = static_cast<std::int64_t>(before.size()) + GitWriteCommands::stashListMargin;;
         limit *= 2) {
        auto stashes = listedStashes(executor, repository, limit, std::stop_token{});
        const bool whole = static_cast<std::int64_t>(stashes.size()) < limit;
        const bool reached = std::ranges::all_of(before, [&](const StashDropJournal::Listed& stash) {
            return std::ranges::find(stashes, stash.commit, &ListedStash::commit) != stashes.end();
        });
        if (whole || reached) return stashes;
    }
}

// The refs under the left-stash backup that hold `commit`.
std::vector<std::string> leftRefsHolding(const GitExecutor& executor, const std::string& repository,
                                         const std::string& commit) {
    const std::string backup(GitWriteCommands::leftStashBackup);
    const auto refs = executor.run({"for-each-ref", "--format=%(objectname) %(refname)", backup, backup + "-*"},
                                   repository, write::reading({0}), std::stop_token{});
    std::vector<std::string> holding;
    for (const auto line : core::text::split(refs.stdoutBytes(), '\n')) {
        if (line.starts_with(commit + " ")) holding.emplace_back(line.substr(commit.size() + 1));
    }
    return holding;
}

// A stash a stopped drop's words name, as the list shows it: its message,
// without git's "On <branch>: " and this program's prefix.
std::string shownMessage(const StashDropJournal::Listed& stash) {
    return std::string(StashParser::subject(stash.subject).message);
}

// The words of a stopped drop whose git removed `taken` in place of the
// stash chosen: put back (`back`) or kept.
std::pair<std::string, std::string> stoppedTookAnother(const StashDropJournal::Listed& taken, bool back,
                                                       bool chosenListed) {
    namespace M = WriteMessages;
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const M::Refusal& piece) { return std::string(spanish ? piece.spanish : piece.english); };
        return pick(M::stashStoppedTookAnother) + shownMessage(taken) + pick(M::stashStoppedInstead) +
               pick(back ? M::stashStoppedPutBack : M::stashStoppedKept) +
               (chosenListed ? pick(M::stashStoppedChosenListed) : std::string());
    };
    return {text(true), text(false)};
}

// The words of a stopped drop whose git's stash cannot be told: each of
// `kept` with where it is kept.
std::pair<std::string, std::string> stoppedUnclear(const GitExecutor& executor, const std::string& repository,
                                                   const std::vector<StashDropJournal::Listed>& kept) {
    namespace M = WriteMessages;
    std::vector<std::string> where;
    for (const auto& stash : kept) {
        const auto refs = leftRefsHolding(executor, repository, stash.commit);
        where.push_back(refs.empty() ? std::string(GitWriteCommands::leftStashBackup) : refs.front());
    }
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const M::Refusal& piece) { return std::string(spanish ? piece.spanish : piece.english); };
        std::string said = pick(M::stashStoppedUnclear);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i > 0) said += pick(M::stashStoppedNext);
            said += shownMessage(kept[i]) + pick(M::stashStoppedKeptAt) + where[i];
        }
        return said + pick(M::stashStoppedEnd);
    };
    return {text(true), text(false)};
}

// What a removal from the list came to.
enum class Removal {
    // git removed the stash chosen. Stashes another program removed
    // meanwhile stay removed: that program meant it.
    removed,
    // The stash had left the list before git could remove it: no git ran.
    goneBefore,
    // git removed another stash (its place had moved) and the stash chosen
    // is still listed; or another program removed the stash chosen just
    // before, and git removed another one in its place. What git removed is
    // put back (`putBack` says whether that worked).
    tookAnother,
    tookAnotherChosenGone,
    // git's words name nothing the list confirms, and the stash chosen is
    // still listed: whatever left the list meanwhile is kept under the
    // left-stash backup.
    unclear,
};

struct RemovalOutcome {
    Removal removal = Removal::removed;
    bool putBack = true;
};

// Removes the stash `commit` from the list, found at its place there when
// this write's git runs. git removes whatever holds that place, and another
// program may change the list between the read and git: what git removed
// is read from its words, checked against the list before and after it.
// Only what this program's git removed besides the stash chosen goes back;
// what another program removed stays removed.
RemovalOutcome dropListed(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                          const StashDropJournal& journal, std::stop_token stop) {
    const ListRead before = listedDownTo(executor, repository, commit, stop);
    if (!before.place) return {Removal::goneBefore};
    // What git may take instead is kept before it runs, and the list as read
    // is recorded, so that a program stopped before it could judge the
    // removal leaves it reachable, and the next opening can judge it.
    journal.begin(journalRecord(before));
    const std::vector<ListedStash> beside = besideChosen(before, commit);
    keepLeft(executor, repository, beside);
    const auto dropped =
        executor.run({"stash", "drop", before.stashes[*before.place].reference}, repository, write::writing(), stop);
    // From here on a stash that left the list has no other name: nothing
    // stops the reads and writes that keep it.
    const std::stop_token keepGoing;
    const std::vector<ListedStash> after =
        listedStashes(executor, repository, before.limit + GitWriteCommands::stashListMargin, keepGoing);
    const auto judged = [&](RemovalOutcome outcome, const std::vector<ListedStash>& kept) {
        withdrawLeft(executor, repository, after, beside, kept);
        journal.end();
        return outcome;
    };
    if (onlyThatLeft(before, *before.place, after)) return judged({Removal::removed}, {});
    const std::optional<ListedStash> taken = takenByGit(
        executor, repository, before, after, droppedId(core::text::trimmedView(dropped.stdoutBytes())));
    const bool chosenListed = timesListed(after, commit) > 0;
    if (taken && taken->commit == commit) return judged({Removal::removed}, {});
    if (taken) {
        const bool back = putBack(executor, repository, *taken);
        const Removal removal = chosenListed ? Removal::tookAnother : Removal::tookAnotherChosenGone;
        return judged({removal, back}, back ? std::vector<ListedStash>{} : std::vector<ListedStash>{*taken});
    }
    // git's words do not tell: the list alone does.
    std::vector<ListedStash> left = leftTheList(before.stashes, after);
    if (std::ranges::find(left, commit, &ListedStash::commit) != left.end()) return judged({Removal::removed}, {});
    keepLeft(executor, repository, left);
    return judged({Removal::unclear}, left);
}

// Settles the record `journal` holds (see
// GitWriteCommands::settleStoppedStashDrop).
std::optional<std::pair<std::string, std::string>> settleStopped(const GitExecutor& executor,
                                                                 const std::string& repository,
                                                                 const StashDropJournal& journal) {
    namespace M = WriteMessages;
    const auto found = journal.left();
    if (!found.record) {
        if (!found.unreadable) return std::nullopt;
        const std::string shown = CommitIndexFiles::shownPath(repository, journal.path());
        const auto said = [&](std::string_view before, std::string_view after) {
            return std::string(before) + shown + std::string(after);
        };
        return std::pair{said(M::stashRecordUnreadable.spanish, M::stashRecordUnreadableAfter.spanish),
                         said(M::stashRecordUnreadable.english, M::stashRecordUnreadableAfter.english)};
    }
    const StashDropJournal::Record& record = *found.record;
    const std::vector<ListedStash> now = listedAsFarAs(executor, repository, record.before);
    std::vector<std::string> listed;
    for (const auto& stash : now) listed.push_back(stash.commit);
    const auto judgement = StashDropJournal::judge(record, listed);
    // What the drop kept under the left-stash backup before its git ran.
    std::vector<ListedStash> beside;
    for (const std::size_t at : {record.place - 1, record.place + 1}) {
        if (at < record.before.size()) beside.push_back({"", record.before[at].commit, record.before[at].subject});
    }
    const auto wasBeside = [&](const std::string& commit) {
        return std::ranges::find(beside, commit, &ListedStash::commit) != beside.end();
    };
    std::vector<ListedStash> kept;
    std::optional<std::pair<std::string, std::string>> words;
    if (judgement.taken && *judgement.taken != record.place) {
        const StashDropJournal::Listed& taken = record.before[*judgement.taken];
        const bool back = putBack(executor, repository, {"", taken.commit, taken.subject});
        if (!back) kept.push_back({"", taken.commit, taken.subject});
        const bool chosenListed = std::ranges::find(listed, record.before[record.place].commit) != listed.end();
        words = stoppedTookAnother(taken, back, chosenListed);
    } else if (!judgement.taken) {
        for (const std::size_t place : judgement.unlisted) {
            const auto& stash = record.before[place];
            if (place != record.place && wasBeside(stash.commit)) kept.push_back({"", stash.commit, stash.subject});
        }
    }
    withdrawLeft(executor, repository, now, beside, kept);
    if (!judgement.taken && !kept.empty()) {
        std::vector<StashDropJournal::Listed> named;
        for (const auto& stash : kept) named.push_back({stash.commit, stash.subject});
        words = stoppedUnclear(executor, repository, named);
    }
    journal.end();
    return words;
}

// Settles what a stopped drop left (`settleStopped`), saying so where it
// fails: its record stays for a later try.
std::optional<core::WriteWarnings> settleStoppedSaying(const GitExecutor& executor, const std::string& repository,
                                                       const StashDropJournal& journal) {
    std::optional<std::pair<std::string, std::string>> words;
    try {
        words = settleStopped(executor, repository, journal);
    } catch (...) {
        words = {std::string(WriteMessages::stashStoppedNotSettled.spanish),
                 std::string(WriteMessages::stashStoppedNotSettled.english)};
    }
    if (!words) return std::nullopt;
    return core::WriteWarnings("git stash drop", std::move(words->first), std::move(words->second));
}

// Runs `write` (a drop or a restore) after a stopped drop was settled
// (`settled`, what to say of it): those words go before the write's own
// notice or refusal, or make one of their own.
void sayingAlso(const std::optional<core::WriteWarnings>& settled, const std::function<void()>& write) {
    // Where the write's words serve both languages (git's own), they follow
    // the English notice too.
    const auto join = [&](std::string& spanish, std::string& english) {
        english = settled->englishSaid + "\n" + (english.empty() ? spanish : english);
        spanish = settled->said + "\n" + spanish;
    };
    try {
        write();
    } catch (core::WriteWarnings& warnings) {
        if (settled) join(warnings.said, warnings.englishSaid);
        throw;
    } catch (core::GitError& error) {
        auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
        if (settled && refused) join(refused->message, refused->englishMessage);
        throw;
    }
    if (settled) throw *settled;
}

// `first`, then what became of the stash git took in its place, then
// `last`: the words of a removal that took another stash.
std::pair<std::string, std::string> tookAnotherWords(const WriteMessages::Refusal& first, bool putBack,
                                                     const WriteMessages::Refusal& last) {
    const WriteMessages::Refusal& middle = putBack ? WriteMessages::stashTakenPutBack : WriteMessages::stashTakenKept;
    const auto joined = [](std::string_view a, std::string_view b, std::string_view c) {
        return std::string(a) + std::string(b) + std::string(c);
    };
    return {joined(first.spanish, middle.spanish, last.spanish), joined(first.english, middle.english, last.english)};
}

// A notice added to git's own words (`said`, may be empty).
[[noreturn]] void warn(std::string command, const std::string& said, const std::pair<std::string, std::string>& notice) {
    const auto joined = [&](const std::string& text) { return said.empty() ? text : said + "\n" + text; };
    throw core::WriteWarnings(std::move(command), joined(notice.first), joined(notice.second));
}

std::pair<std::string, std::string> words(const WriteMessages::Refusal& refusal) {
    return {std::string(refusal.spanish), std::string(refusal.english)};
}

// The paths the index holds unmerged, each once, in the index's order;
// none when git cannot say.
std::vector<std::string> unmergedPaths(const GitExecutor& executor, const std::string& repository) {
    std::string output;
    try {
        output = executor.run({"ls-files", "-u", "-z"}, repository, write::reading({0}), std::stop_token{}).stdoutString();
    } catch (const core::GitError&) {
        return {};
    }
    std::vector<std::string> paths;
    for (const std::string_view record : core::text::split(output, '\0')) {
        const auto tab = record.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string path(record.substr(tab + 1));
        if (paths.empty() || paths.back() != path) paths.push_back(std::move(path));
    }
    return paths;
}

// A stash apply that left `paths` conflicted, in the screen's terms: how
// many, the first few, where they are resolved, and that the stash stays.
[[noreturn]] void refuseConflicted(const std::vector<std::string>& paths) {
    namespace M = WriteMessages;
    constexpr std::size_t named = 3;
    const auto text = [&](bool english) {
        const auto in = [english](const M::Refusal& words) { return std::string(english ? words.english : words.spanish); };
        std::string out = paths.size() == 1 ? in(M::stashConflictsOne)
                                            : in(M::stashConflictsMany) + std::to_string(paths.size()) +
                                                  in(M::stashConflictsFiles);
        for (std::size_t i = 0; i < std::min(paths.size(), named); ++i) out += (i > 0 ? ", " : "") + paths[i];
        if (paths.size() > named) {
            out += in(M::stashConflictsMore) + std::to_string(paths.size() - named) + in(M::stashConflictsMoreAfter);
        }
        return out + in(M::stashConflictsAfter);
    };
    throw core::GitError::invalidArgument(text(false), text(true));
}

// git's refusal to remove the worktree at `path`, when it is one the screen
// words itself (locked, changes not committed); otherwise nothing.
void refuseKeptWorktree(const core::GitError& error, const std::string& path) {
    const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
    if (failed == nullptr) return;
    namespace M = WriteMessages;
    const std::string& said = failed->stderr;
    if (said.find("cannot remove a locked working tree") != std::string::npos) {
        // "…, lock reason: <reason>\nuse 'remove -f -f' …": the reason the
        // user gave when locking it, when there is one.
        constexpr std::string_view marker = "lock reason: ";
        const auto at = said.find(marker);
        const std::string reason =
            at == std::string::npos ? std::string()
                                    : said.substr(at + marker.size(), said.find('\n', at) - at - marker.size());
        const auto text = [&](std::string_view before, std::string_view because, std::string_view after) {
            std::string out = std::string(before) + path;
            if (!reason.empty()) out += std::string(because) + reason + ")";
            return out + std::string(after);
        };
        throw core::GitError::invalidArgument(
            text(M::worktreeLocked.spanish, M::worktreeLockReason.spanish, M::worktreeLockedAfter.spanish),
            text(M::worktreeLocked.english, M::worktreeLockReason.english, M::worktreeLockedAfter.english));
    }
    if (said.find("contains modified or untracked files") != std::string::npos) {
        write::refuse(M::worktreeLocked, path, M::worktreeHasChangesAfter);
    }
}

}  // namespace

std::optional<core::WriteWarnings> GitWriteCommands::settleStoppedStashDrop(
    const std::string& repository, const std::string& commonGitDirectory) const {
    return settleStoppedSaying(executor, repository, StashDropJournal{commonGitDirectory});
}

void GitWriteCommands::restoreStash(const std::string& repository, const std::string& commit,
                                    std::stop_token stop) const {
    const StashDropJournal journal{commonGitDirectory(executor, repository, stop)};
    const auto settled = settleStoppedSaying(executor, repository, journal);
    sayingAlso(settled, [&] { restoreListed(repository, commit, journal, stop); });
}

void GitWriteCommands::restoreListed(const std::string& repository, const std::string& commit,
                                     const StashDropJournal& journal, std::stop_token stop) const {
    // Listed first: a stash no longer in the list is not applied.
    if (!listedDownTo(executor, repository, commit, stop).place) write::refuse(WriteMessages::stashGone);
    // The stash stays reachable under the dropped-stash backup until it is
    // applied and out of the list, wherever the program stops; the backup
    // goes once it is done, and when the stash stays listed.
    const BackupRefs backups{executor};
    const std::string backup = backups.transaction(repository, std::string(droppedStashBackup), commit, stop);
    backups.write(repository, backup, stop);
    const auto withdraw = [&] { backups.withdrawQuietly(repository, backup); };
    const std::vector<std::string> arguments{"stash", "apply", commit};
    // git applies nothing over an index with conflicts already in it.
    const bool resolvedBefore = unmergedPaths(executor, repository).empty();
    core::ProcessResult applied;
    try {
        applied = executor.run(arguments, repository, write::writing(), stop);
    } catch (const core::GitError&) {
        // Applying never takes a stash out of the list.
        withdraw();
        // An apply that met conflicts left them in the index, to resolve
        // on the screen: said so, without git's advice.
        if (const auto conflicted = unmergedPaths(executor, repository); resolvedBefore && !conflicted.empty()) {
            refuseConflicted(conflicted);
        }
        throw;
    } catch (...) {
        withdraw();
        throw;
    }
    const RemovalOutcome outcome = dropListed(executor, repository, commit, journal, std::stop_token{});
    withdraw();
    const std::string said = GitWarnings::reported(applied.stderrString());
    const std::string command = "git stash apply " + commit;
    namespace M = WriteMessages;
    switch (outcome.removal) {
        case Removal::removed: break;
        case Removal::goneBefore: warn(command, said, words(M::stashAppliedGone));
        case Removal::tookAnother:
            warn(command, said, tookAnotherWords(M::stashAppliedMoved, outcome.putBack, M::stashAppliedStillListed));
        case Removal::tookAnotherChosenGone:
            warn(command, said, tookAnotherWords(M::stashAppliedGoneMoved, outcome.putBack, {}));
        case Removal::unclear: warn(command, said, words(M::stashAppliedUnclear));
    }
    write::reportProblems(arguments, applied);
}

void GitWriteCommands::dropStash(const std::string& repository, const std::string& commit,
                                 std::stop_token stop) const {
    const StashDropJournal journal{commonGitDirectory(executor, repository, stop)};
    const auto settled = settleStoppedSaying(executor, repository, journal);
    sayingAlso(settled, [&] { dropListedStash(repository, commit, journal, stop); });
}

void GitWriteCommands::dropListedStash(const std::string& repository, const std::string& commit,
                                       const StashDropJournal& journal, std::stop_token stop) const {
    if (!listedDownTo(executor, repository, commit, stop).place) write::refuse(WriteMessages::stashGone);
    // The dropped stash stays reachable under a backup name first (the plain
    // name holds the latest drop, older ones move to numbered names).
    const BackupRefs backups{executor};
    const std::string backup = backups.transaction(repository, std::string(droppedStashBackup), commit, stop);
    backups.write(repository, backup, stop);
    const RemovalOutcome outcome = dropListed(executor, repository, commit, journal, stop);
    namespace M = WriteMessages;
    std::pair<std::string, std::string> refusal;
    switch (outcome.removal) {
        case Removal::removed: return;
        case Removal::tookAnotherChosenGone:
            // The stash chosen is out of the list, as asked, and its backup
            // stays.
            warn("git stash drop", {}, tookAnotherWords(M::stashDropGoneMoved, outcome.putBack, M::stashChosenKept));
        case Removal::goneBefore: refusal = words(M::stashGone); break;
        case Removal::tookAnother:
            refusal = tookAnotherWords(M::stashDropMoved, outcome.putBack, M::stashChosenStillListed);
            break;
        case Removal::unclear: refusal = words(M::stashDropUnclear); break;
    }
    backups.withdrawQuietly(repository, backup);
    throw core::GitError::invalidArgument(refusal.first, refusal.second);
}

void GitWriteCommands::addWorktree(const std::string& repository, const std::string& path, const std::string& branch,
                                   std::stop_token stop) const {
    if (!core::BranchNameRules::isValid(branch)) write::refuse(WriteMessages::invalidBranchName, branch);
    auto exists =
        executor.run({"show-ref", "--verify", "-q", "refs/heads/" + branch}, repository, write::reading({0, 1}), stop);
    if (exists.exitCode == 0) {
        executor.run({"worktree", "add", "-q", "--", path, branch}, repository, write::writing(), stop);
    } else {
        executor.run({"worktree", "add", "-q", "-b", branch, "--", path}, repository, write::writing(), stop);
    }
}

void GitWriteCommands::removeWorktree(const std::string& repository, const std::string& path,
                                      std::stop_token stop) const {
    try {
        executor.run({"worktree", "remove", "--", path}, repository, write::writing(), stop);
    } catch (const core::GitError& error) {
        refuseKeptWorktree(error, path);
        throw;
    }
}

void GitWriteCommands::ignore(const std::string& repository, const core::FileChange& file, const core::FileStore& files,
                              std::stop_token stop) const {
    // The rule first: a path that no .gitignore line can express is refused
    // before anything is touched.
    const std::string rule = core::GitIgnoreRules::entry(file.path);
    // A .gitignore that is a symbolic link is refused, never read or
    // replaced: what it points at may lie outside the repository. So is one
    // that is no regular file (a FIFO would hold the write lane) or is too
    // large to be a list of patterns.
    const std::optional<core::Bytes> current =
        files.readSmallFileInWorkingTree(repository, ".gitignore", gitIgnoreLimit);
    const std::string_view content = current ? core::byteView(*current) : std::string_view();
    // Bytes in, bytes out: the lines already there are kept exactly, whatever
    // their encoding.
    if (auto updated = core::GitIgnoreRules::adding(rule, content)) {
        files.writeFileInWorkingTree(repository, ".gitignore", core::toBytes(*updated));
    }
    if (file.kind == core::ChangeKind::untracked) return;
    executor.run({"rm", "--cached", "-f", "-q", "--", file.path}, repository, write::writingPaths({0, 128}), stop);
}

}  // namespace tarv::engine

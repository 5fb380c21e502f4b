#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvCore/Files/Descriptor.hpp"
#include "TarvCore/Files/DraftFile.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ObjectId.hpp"
#include "TarvEngine/Safety/ObjectFormat.hpp"

// Finishing a commit once its git has ended: by the keeper of that git (the
// program may be gone), by the program itself, or by a later run that
// settles what they left; and the commit's record, written and read.
namespace tarv::engine::CommitIndexFiles {

namespace {

// An outcome is a few words and a line of parents.
constexpr std::size_t outcomeLimit = 64 << 10;
constexpr std::string_view madeLine = "made\n";
constexpr std::string_view notMadeLine = "not made\n";
constexpr std::string_view headMovedLine = "head moved\n";
constexpr std::string_view parentsWord = "parents ";

// The commit `revision` names, or empty.
std::string commitOf(const GitExecutor& executor, const std::string& repository, const std::string& revision,
                     std::stop_token stop) {
    auto found = executor.run({"rev-parse", "-q", "--verify", "--end-of-options", revision + "^{commit}"},
                              repository, write::reading({0, 1, 128}), stop);
    return found.exitCode == 0 ? write::trimmedOutput(found) : std::string();
}

// HEAD's parents, space-separated; none when git cannot tell.
std::optional<std::string> parentsOfHead(const GitExecutor& executor, const std::string& repository,
                                         std::stop_token stop) {
    auto found = executor.run({"rev-list", "--parents", "-n", "1", "HEAD", "--"}, repository,
                              write::reading({0, 128}), stop);
    if (found.exitCode != 0) return std::nullopt;
    const std::string line = write::trimmedOutput(found);
    const auto space = line.find(' ');
    return space == std::string::npos ? std::string() : line.substr(space + 1);
}

// Writes `text` as the file beside the private index `index` named by
// `suffix`, through a draft (`draftSuffix`) that is the user's alone and on
// the disk before it is put in place; what an earlier try left under the
// draft's name goes first.
void writeBeside(const std::string& repository, const std::string& index, std::string_view suffix,
                 std::string_view draftSuffix, std::string_view text, const WriteMessages::Refusal& failure) {
    const std::string draft = index + std::string(draftSuffix);
    removeQuietly(draft);
    const std::string kept = index + std::string(suffix);
    const auto failed = core::DraftFile::replaceAt(AT_FDCWD, kept, text, 0600, [&] { return draft; });
    if (failed) failAt(failure, repository, kept, std::strerror(failed->error));
}

void writeOutcome(const std::string& repository, const std::string& index, const Outcome& outcome) {
    std::string text(outcome.committed ? madeLine : notMadeLine);
    if (outcome.keptWhereHeadMoved) text += headMovedLine;
    if (outcome.parents) ((text += parentsWord) += *outcome.parents) += '\n';
    writeBeside(repository, index, outcomeSuffix, outcomeDraftSuffix, text, WriteMessages::outcomeUnwritable);
}

std::optional<Outcome> readOutcome(const std::string& index) {
    const auto bytes = core::BoundedFile::readOwnQuietly(index + std::string(outcomeSuffix), outcomeLimit);
    if (!bytes) return std::nullopt;
    std::string_view text = *bytes;
    Outcome outcome;
    if (text.starts_with(madeLine)) {
        outcome.committed = true;
        text.remove_prefix(madeLine.size());
    } else if (text.starts_with(notMadeLine)) {
        text.remove_prefix(notMadeLine.size());
    } else {
        return std::nullopt;
    }
    if (text.starts_with(headMovedLine)) {
        outcome.keptWhereHeadMoved = true;
        text.remove_prefix(headMovedLine.size());
    }
    if (text.starts_with(parentsWord) && text.ends_with('\n')) {
        outcome.parents = std::string(text.substr(parentsWord.size(), text.size() - parentsWord.size() - 1));
    }
    return outcome;
}

// What the side that finished first found.
Outcome finishedBefore(const std::string& repository, const std::string& index) {
    if (auto outcome = readOutcome(index)) return *outcome;
    write::refuse(WriteMessages::outcomeMissing, shownPath(repository, index + std::string(outcomeSuffix)), {"'", "'"});
}

// The first line of an undo's record, before the fields of a commit's
// (whose first line is a ref: "HEAD" or "refs/...").
constexpr std::string_view undoLine = "undo\n";
// The first line of a record of a write of the index alone.
constexpr std::string_view indexLine = "index\n";

// A commit's first line where it kept where the ref's reflog ended:
// "reflog amend <end>" or "reflog commit <end>" (ReflogEnd::text).
constexpr std::string_view reflogAmendWord = "reflog amend ";
constexpr std::string_view reflogCommitWord = "reflog commit ";

// Then, where it kept what git was given: "given <tree> <subject>"
// (CommitGiven::text).
constexpr std::string_view givenWord = "given ";

std::string reflogLine(const Record& record) {
    if (!record.reflogEnd || record.undo) return {};
    std::string lines(record.amend ? reflogAmendWord : reflogCommitWord);
    (lines += record.reflogEnd->text()) += '\n';
    if (record.given) ((lines += givenWord) += record.given->text()) += '\n';
    return lines;
}

// Takes the reflog line off `rest` into `record`; false when it is there
// but not so shaped.
bool takeReflogLine(std::string_view& rest, Record& record) {
    record.amend = rest.starts_with(reflogAmendWord);
    if (!record.amend && !rest.starts_with(reflogCommitWord)) return true;
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    const std::size_t word = (record.amend ? reflogAmendWord : reflogCommitWord).size();
    record.reflogEnd = ReflogEnd::parse(rest.substr(word, end - word));
    rest.remove_prefix(end + 1);
    if (!record.reflogEnd) return false;
    if (!rest.starts_with(givenWord)) return true;
    const auto givenEnd = rest.find('\n');
    if (givenEnd == std::string_view::npos) return false;
    record.given = CommitGiven::parse(rest.substr(givenWord.size(), givenEnd - givenWord.size()));
    rest.remove_prefix(givenEnd + 1);
    return record.given.has_value();
}

// The record in `bytes` (see `writeRecord`); none when it is not one.
std::optional<Record> parseRecord(std::string bytes) {
    Record record;
    std::string_view rest = bytes;
    if (rest.starts_with(undoLine)) {
        record.undo = true;
        rest.remove_prefix(undoLine.size());
    } else if (rest.starts_with(indexLine)) {
        record.indexOnly = true;
        rest.remove_prefix(indexLine.size());
    } else if (!takeReflogLine(rest, record)) {
        return std::nullopt;
    }
    for (std::string* field : {&record.ref, &record.tip, &record.parents}) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        field->assign(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    const bool shaped = (record.ref == "HEAD" || record.ref.starts_with("refs/")) &&
                        (record.tip.empty() || ObjectId::isId(record.tip)) && ObjectId::isIdList(record.parents) &&
                        (rest.empty() || rest.back() == '\0') && !((record.undo || record.indexOnly) && !rest.empty());
    if (!shaped) return std::nullopt;
    bytes.erase(0, bytes.size() - rest.size());
    record.overlay = std::move(bytes);
    return record;
}

}  // namespace

std::optional<Record> readRecord(int fd) {
    auto bytes = core::BoundedFile::readOwnOpen(fd, recordLimit);
    if (!bytes) return std::nullopt;
    return parseRecord(std::move(*bytes));
}

void writeRecord(const std::string& repository, const std::string& index, const Record& record) {
    std::string text(record.undo ? undoLine : record.indexOnly ? indexLine : std::string_view());
    text += reflogLine(record);
    ((((text += record.ref) += '\n') += record.tip) += '\n') += record.parents;
    text += '\n';
    text += record.overlay;
    if (text.size() > recordLimit) write::refuse(WriteMessages::recordTooLarge);
    writeBeside(repository, index, recordSuffix, draftSuffix, text, WriteMessages::recordUnwritable);
}

std::optional<std::vector<ReflogParser::Entry>> appendedSince(const GitExecutor& executor,
                                                              const std::string& repository, const Record& record,
                                                              std::stop_token stop) {
    if (!record.reflogEnd || record.undo) return std::nullopt;
    return record.reflogEnd->appended(executor, repository, record.ref, stop);
}

std::optional<ReflogParser::Entry> ownEntry(const GitExecutor& executor, const std::string& repository,
                                            const Record& record, const std::vector<ReflogParser::Entry>& entries,
                                            const std::string& index, std::stop_token stop) {
    return record.given.value_or(CommitGiven{}).entryAmong(executor, repository, entries, record.amend, index, stop);
}

bool made(const GitExecutor& executor, const std::string& repository, const Record& record,
          const std::string& index, std::stop_token stop) {
    const std::string now = commitOf(executor, repository, record.ref, stop);
    if (record.undo) return now == record.parents;
    // The entry git's commit wrote, not the commit the ref is at now: git
    // may have committed on a tip another program put there just before,
    // and a hook may have committed or amended again since.
    if (const auto entries = appendedSince(executor, repository, record, stop)) {
        return ownEntry(executor, repository, record, *entries, index, stop).has_value();
    }
    return !now.empty() && now != record.tip && parentsOf(executor, repository, now, stop) == record.parents;
}

namespace {

// The names in `text`, NUL-ended.
std::unordered_set<std::string> namesIn(const std::string& text) {
    std::unordered_set<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        names.insert(text.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// A write of the index alone whose git did not run to its end: the paths
// it did not write (their files differ from the copy's entries, or are
// gone) keep the entries the user's index has, and so, where git was
// stopped before its end, do entries the copy took out (an added file
// unstaged: the write that stopped puts its file back), so that the copy
// put in place says of each path what its file holds. Only these entries
// change.
void keepWhatGitDidNotWrite(const GitExecutor& executor, const std::string& repository, const std::string& index,
                            const std::string& userIndex, bool stopped, std::stop_token stop) {
    // Stat data first, where a file is what its entry says (git wrote it
    // but died before it wrote the copy), so that what differs is content.
    GitExecutor::Options refreshing = write::privately({{"GIT_INDEX_FILE", index}});
    refreshing.allowedExitCodes = {0, 1};
    executor.run({"update-index", "-q", "--refresh"}, repository, refreshing, stop);
    GitExecutor::Options copy = write::reading({0});
    copy.environment["GIT_INDEX_FILE"] = index;
    auto unwritten = namesIn(executor.run({"diff-files", "--name-only", "-z"}, repository, copy, stop).stdoutString());
    const auto inCopy = namesIn(executor.run({"ls-files", "-z"}, repository, copy, stop).stdoutString());
    GitExecutor::Options user = write::reading({0});
    user.environment["GIT_INDEX_FILE"] = userIndex;
    const std::string listed = executor.run({"ls-files", "-s", "-z"}, repository, user, stop).stdoutString();
    std::string records;
    for (std::size_t at = 0; at < listed.size();) {
        std::size_t end = listed.find('\0', at);
        if (end == std::string::npos) end = listed.size();
        const std::string_view record(listed.data() + at, end - at);
        at = end + 1;
        const auto tab = record.find('\t');
        if (tab == std::string_view::npos) continue;
        // "<mode> <id> <stage>\t<path>", as --index-info takes it.
        const std::string path(record.substr(tab + 1));
        if (unwritten.erase(path) != 0 || (stopped && !inCopy.contains(path))) records.append(record).push_back('\0');
    }
    // Not in the user's index: no entry.
    if (!unwritten.empty()) {
        const std::string removal = ObjectFormat::removal(ObjectFormat::hexDigits(executor, repository, stop));
        for (const auto& path : unwritten) records.append(removal).append(path).push_back('\0');
    }
    if (records.empty()) return;
    GitExecutor::Options laying = write::privately({{"GIT_INDEX_FILE", index}});
    laying.stdin = core::toBytes(records);
    try {
        executor.run({"update-index", "-z", "--index-info"}, repository, laying, stop);
    } catch (const core::GitError&) {
        // An entry that no longer fits beside the copy's (a file where the
        // user's index has a folder): the copy goes in as git left it.
    }
}

// The NUL-ended records "<mode> <id> <stage>\t<path>" of the index
// `index` at `paths`.
std::unordered_set<std::string> entriesAt(const GitExecutor& executor, const std::string& repository,
                                          const std::string& index, const std::unordered_set<std::string>& paths,
                                          std::stop_token stop) {
    GitExecutor::Options reading = write::reading({0});
    reading.environment["GIT_INDEX_FILE"] = index;
    std::unordered_set<std::string> records;
    for (auto record : namesIn(executor.run({"ls-files", "-s", "-z"}, repository, reading, stop).stdoutString())) {
        const auto tab = record.find('\t');
        if (tab != std::string::npos && paths.contains(record.substr(tab + 1))) records.insert(std::move(record));
    }
    return records;
}

// What makes the index `index` hold the entries of `userIndex` at `paths`,
// as --index-info takes it: the user's records it does not hold as they
// are (a record it holds keeps its stat data), and a removal where the
// user's index has no entry.
std::string userEntriesOver(const GitExecutor& executor, const std::string& repository, const std::string& index,
                            const std::string& userIndex, const std::unordered_set<std::string>& paths,
                            std::stop_token stop) {
    const auto user = entriesAt(executor, repository, userIndex, paths, stop);
    const auto copy = entriesAt(executor, repository, index, paths, stop);
    std::string records;
    std::unordered_set<std::string> held;
    for (const auto& record : user) {
        held.insert(record.substr(record.find('\t') + 1));
        if (!copy.contains(record)) records.append(record).push_back('\0');
    }
    std::unordered_set<std::string> removed;
    for (const auto& record : copy) {
        std::string path = record.substr(record.find('\t') + 1);
        if (!held.contains(path)) removed.insert(std::move(path));
    }
    if (removed.empty()) return records;
    const std::string removal = ObjectFormat::removal(ObjectFormat::hexDigits(executor, repository, stop));
    for (const auto& path : removed) records.append(removal).append(path).push_back('\0');
    return records;
}

// A write of the index alone chose HEAD's entries as HEAD stood at `tip`;
// a ref set by hand or a soft reset moves HEAD without the index lock, so
// HEAD may be elsewhere by the time its git has ended. Where it is, the
// paths whose entries differ between the two keep the entries the user's
// index has, as a write that found HEAD moved before it chose leaves them:
// an entry of the old HEAD would stage it against the new one. Whether it
// found HEAD moved.
bool keepWhereHeadMoved(const GitExecutor& executor, const std::string& repository, const std::string& index,
                        const std::string& userIndex, const std::string& tip, std::stop_token stop) {
    const std::string now = commitOf(executor, repository, "HEAD", stop);
    if (now == tip) return false;
    const auto differing =
        now.empty() ? executor.run({"ls-tree", "-r", "-z", "--name-only", "--end-of-options", tip}, repository,
                                   write::reading({0}), stop)
                    : executor.run({"diff-tree", "-r", "-z", "--name-only", "--no-renames", "--end-of-options", tip, now},
                                   repository, write::reading({0}), stop);
    std::unordered_set<std::string> paths = namesIn(differing.stdoutString());
    paths.erase("");
    if (paths.empty()) return true;
    const std::string records = userEntriesOver(executor, repository, index, userIndex, paths, stop);
    if (records.empty()) return true;
    GitExecutor::Options laying = write::privately({{"GIT_INDEX_FILE", index}});
    laying.stdin = core::toBytes(records);
    try {
        executor.run({"update-index", "-z", "--index-info"}, repository, laying, stop);
    } catch (const core::GitError&) {
        // An entry that no longer fits beside the copy's: as git left it.
    }
    return true;
}

}  // namespace

GitEnding endingOf(int status) {
    if (status == 0) return GitEnding::succeeded;
    return status > 128 ? GitEnding::unknown : GitEnding::failed;
}

Outcome finish(const GitExecutor& executor, const std::string& repository, const std::string& index,
               GitEnding ending, const std::optional<Record>& known, Finisher finisher, std::stop_token stop) {
    const std::string recordPath = index + std::string(recordSuffix);
    const core::Descriptor held(::open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (held.get() >= 0) {
        // Another finisher works now, or has finished: its outcome, once
        // it is done.
        while (::flock(held.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        if (!core::stillNamed(recordPath, held.get())) return finishedBefore(repository, index);
    } else if (auto outcome = readOutcome(index)) {
        return *outcome;
    }
    const std::string gitDirectory = std::filesystem::path(index).parent_path().string();
    const std::string lock = gitDirectory + "/index.lock";
    const std::string mark = index + std::string(lockMark);
    // Where the record is no file of ours (a link planted there), only the
    // program, which knows what it wrote, finishes.
    const auto record = known ? known : held.get() >= 0 ? readRecord(held.get()) : std::nullopt;
    if (!record) {
        if (finisher != Finisher::settling) {
            write::refuse(WriteMessages::recordUnreadable, shownPath(repository, recordPath),
                          WriteMessages::recordUnreadableAfter);
        }
        struct stat there {};
        Outcome outcome;
        outcome.cleared = ::lstat(recordPath.c_str(), &there) == 0;
        if (sameFile(lock, mark)) removeQuietly(lock);
        return outcome;
    }

    Outcome outcome;
    outcome.indexOnly = record->indexOnly;
    outcome.committed = record->indexOnly || ending == GitEnding::succeeded ||
                        ((ending == GitEnding::unknown || !record->undo) &&
                         made(executor, repository, *record, index, stop));
    // A later run finishes the user's index only while its lock is still
    // the one the commit took: once it is gone, another git may have written
    // the index since.
    if (outcome.committed && (finisher != Finisher::settling || sameFile(lock, mark))) {
        if (!record->undo && !record->indexOnly) outcome.parents = parentsOfHead(executor, repository, stop);
        if (record->indexOnly && ending != GitEnding::succeeded) {
            keepWhatGitDidNotWrite(executor, repository, index, gitDirectory + "/index", ending == GitEnding::unknown,
                                   stop);
        }
        if (record->indexOnly && !record->tip.empty()) {
            outcome.keptWhereHeadMoved =
                keepWhereHeadMoved(executor, repository, index, gitDirectory + "/index", record->tip, stop);
        }
        install(executor, repository, index, record->overlay, gitDirectory + "/index", stop, record->indexOnly);
    }
    // Told before the record goes; the lock goes last, so nothing is
    // installed again once another git may hold it.
    writeOutcome(repository, index, outcome);
    removeQuietly(recordPath);
    if (sameFile(lock, mark)) removeQuietly(lock);
    return outcome;
}

namespace {

// Whether a finisher holds the record `path` now.
bool heldByFinisher(const std::string& path) {
    const core::Descriptor record(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return record.get() >= 0 && ::flock(record.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

bool finishingHere(const std::string& gitDirectory) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& descriptor : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unread;
        const std::string target = fs::read_symlink(descriptor.path(), unread).string();
        const std::string name = fs::path(target).filename().string();
        if (unread || name.size() != nameLength + ownerSuffix.size() || !name.starts_with(namePrefix) ||
            !name.ends_with(ownerSuffix)) {
            continue;
        }
        std::error_code compared;
        if (!fs::equivalent(fs::path(target).parent_path(), gitDirectory, compared)) continue;
        const std::string index = target.substr(0, target.size() - ownerSuffix.size());
        if (heldByFinisher(index + std::string(recordSuffix)) || fs::exists(index + std::string(outcomeSuffix), compared)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> finishingStep(const std::string& git, const std::string& repository,
                                       const std::string& index) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(repository, error);
    return {std::string(finishMode), git, error ? repository : absolute.string(), index};
}

}  // namespace tarv::engine::CommitIndexFiles

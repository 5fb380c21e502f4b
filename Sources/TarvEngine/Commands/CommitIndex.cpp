#include "TarvEngine/Commands/CommitIndex.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvCore/Files/DraftFile.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Commands/HeadNow.hpp"
#include "TarvEngine/Commands/IndexLockRefusal.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"
#include "TarvEngine/Safety/SharedFileMode.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine {

namespace {

using namespace std::chrono_literals;
using namespace CommitIndexFiles;

// How long the commit waits for another git process to release the user's
// index: git holds that lock for the moment it takes to write the file.
constexpr auto lockPatience = 5s;
constexpr auto lockPoll = 20ms;

// The private index's name, which nobody else can know before the file is
// there (git writes a lock beside it by name, as every file of the commit is
// named after it).
std::string privateIndexPath(const std::string& gitDirectory) {
    return gitDirectory + "/" + std::string(namePrefix) + UnpredictableName::hex(16);
}

// Creates the lock `path` exclusively, waiting up to `lockPatience` for
// another process to release it; while it is there, `freed()` may free it
// (true: try again at once) or refuse. The descriptor, or -1 with errno set.
int takeLock(const std::string& path, const std::function<bool()>& freed) {
    const auto giveUp = std::chrono::steady_clock::now() + lockPatience;
    for (;;) {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        if (freed()) continue;
        if (std::chrono::steady_clock::now() >= giveUp) {
            errno = EEXIST;
            return -1;
        }
        std::this_thread::sleep_for(lockPoll);
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Copies what is left to read of `source` to `target`.
bool copyBytes(int source, int target) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(target, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
    }
}

// The permissions a copy of an index gets: the source's own (without any
// set-id or sticky bit), for the commit's private index copied from the
// user's; or, for the user's next index (`installed`), what git gives a new
// index in the repository whose core.sharedRepository is `sharing`: 0666
// less the umask, then that sharing mode.
struct CopiedMode {
    bool installed = false;
    std::string sharing = {};
};

// The permission bits of the copy `target` (just created, see `CopiedMode`)
// of an index with the mode `source`.
mode_t copiedBits(const CopiedMode& mode, mode_t source, int target) {
    if (!mode.installed) return source & 0777;
    struct stat created {};
    if (::fstat(target, &created) != 0) return 0600;
    return SharedFileMode::modeFor(mode.sharing, created.st_mode);
}

// A copy of the index `from` made as the new file `to` (created
// exclusively; no link at either name is followed), with the permissions
// `mode` gives it and `from`'s modification time (which tells git which
// entries' stat data to trust). An index is installed only from a regular
// file of this user's own. Whether it was made; nothing is left at `to`
// otherwise.
bool copyIndex(const std::string& from, const std::string& to, const CopiedMode& mode = {}) {
    const int source = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) return false;
    struct stat info {};
    if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode) || (mode.installed && info.st_uid != ::geteuid())) {
        ::close(source);
        return false;
    }
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode.installed ? 0666 : 0600);
    if (target < 0) {
        ::close(source);
        return false;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    bool copied = copyBytes(source, target) && ::fchmod(target, copiedBits(mode, info.st_mode, target)) == 0 &&
                  ::futimens(target, times) == 0;
    ::close(source);
    copied = ::close(target) == 0 && copied;
    if (!copied) removeQuietly(to);
    return copied;
}

// One "diff-index --raw -z" record of the user's index against HEAD.
struct IndexDifference {
    std::string_view mode;    // the index side
    std::string_view object;  // the index side
    char status = 0;          // 'A', 'M', 'T', 'D' or 'U'
    std::string_view path;
};

std::vector<IndexDifference> parseDifferences(std::string_view raw) {
    // ":<mode> <mode> <object> <object> <status>" NUL "<path>" NUL ...
    std::vector<std::string_view> pieces;
    bytes::forEachPiece(raw, '\0', [&](std::string_view piece) { pieces.push_back(piece); });
    std::vector<IndexDifference> differences;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        std::string_view fields[4];
        std::string_view status;
        if (!pieces[i].starts_with(':') || !bytes::takeFields(pieces[i].substr(1), ' ', 4, fields, status) ||
            status.empty()) {
            write::unreadableAnswer("git diff-index");
        }
        differences.push_back({fields[1], fields[3], status.front(), pieces[i + 1]});
    }
    return differences;
}

// The user's entries of the unmerged `paths`, as "update-index --index-info"
// lines (all stages, after a line that clears the path).
std::string unmergedEntries(const GitExecutor& executor, const std::string& repository,
                            const std::set<std::string_view>& paths, const std::string& removal,
                            std::stop_token stop) {
    auto listing = executor.run({"ls-files", "-s", "-z"}, repository, stop);
    std::string entries;
    for (auto path : paths) (entries += removal).append(path) += '\0';
    bytes::forEachPiece(listing.stdoutBytes(), '\0', [&](std::string_view line) {
        const auto tab = line.find('\t');
        if (tab != std::string_view::npos && paths.contains(line.substr(tab + 1))) (entries += line) += '\0';
    });
    return entries;
}

// Lays `overlay` ("update-index --index-info" lines) over the index `index`.
void layOver(const GitExecutor& executor, const std::string& repository, const std::string& index,
             const std::string& overlay, std::stop_token stop) {
    if (overlay.empty()) return;
    GitExecutor::Options options = write::writing();
    options.environment = {{"GIT_INDEX_FILE", index}};
    options.stdin = core::toBytes(overlay);
    executor.run({"update-index", "-z", "--index-info"}, repository, options, stop);
}

// The paths of `overlay` ("update-index --index-info" lines, NUL-ended)
// that it gives an entry (a mode other than 0).
std::vector<std::string> entryPaths(std::string_view overlay) {
    std::vector<std::string> paths;
    bytes::forEachPiece(overlay, '\0', [&](std::string_view line) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos || line.starts_with("0 ")) return;
        const std::string_view path = line.substr(tab + 1);
        if (paths.empty() || paths.back() != path) paths.emplace_back(path);
    });
    return paths;
}

// The entries `overlay` laid over the index `index` carry no stat data
// (--index-info writes none): where a file holds what its entry says, its
// stat data is read again, as the user's index had it, so that git does not
// take the file for changed. Only those paths are looked at; a failure
// leaves them as they are, which git's next refresh mends.
void refreshLaidOver(const GitExecutor& executor, const std::string& repository, const std::string& index,
                     std::string_view overlay, std::stop_token stop) {
    const std::vector<std::string> paths = entryPaths(overlay);
    GitExecutor::Options refreshing = write::writingPaths({0, 1});
    refreshing.environment["GIT_INDEX_FILE"] = index;
    try {
        write::runWithPathsOnInput(executor, {"add", "--refresh"}, paths, repository, refreshing, stop);
    } catch (const core::GitError&) {
    }
}

// Git's words with the repository's absolute path taken out of the paths
// they name.
std::string shownText(const std::string& repository, std::string text) {
    std::error_code error;
    std::error_code resolved;
    for (const auto& spelled : {std::filesystem::absolute(repository, error),
                                std::filesystem::weakly_canonical(repository, resolved)}) {
        std::string prefix = spelled.lexically_normal().string();
        if (prefix.empty()) continue;
        if (!prefix.ends_with('/')) prefix += '/';
        for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
            text.erase(at, prefix.size());
        }
    }
    return text;
}

// Refuses a commit whose index lock stayed (IndexLockRefusal), or could not
// be made.
[[noreturn]] void refuseLocked(const std::string& lock, int error, const std::string& repository,
                               const std::string& gitDirectory) {
    if (error != EEXIST) {
        throw core::GitError::commandFailed("git commit", 128,
                                            "fatal: Unable to create '" + lock + "': " + std::strerror(error));
    }
    IndexLockRefusal::refuse(lock, repository, gitDirectory);
}

}  // namespace

namespace CommitIndexFiles {

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && core::sameFile(first, second);
}

void removeQuietly(const std::string& path) { ::unlink(path.c_str()); }

void install(const GitExecutor& executor, const std::string& repository, const std::string& index,
             const std::string& overlay, const std::string& realIndex, std::stop_token stop, bool asWritten) {
    // A name of this try's own: a lock a git killed while building an
    // earlier one left beside it stands in no later try's way.
    const std::string next = index + std::string(nextSuffix) + "-" + UnpredictableName::hex(8);
    try {
        const CopiedMode mode = asWritten ? CopiedMode{} : CopiedMode{true, SharedFileMode::settingIn(executor, repository, stop)};
        if (!copyIndex(index, next, mode)) {
            GitExecutor::Options options = write::writing();
            options.environment = {{"GIT_INDEX_FILE", next}};
            executor.run({"read-tree", "HEAD"}, repository, options, stop);
        }
        layOver(executor, repository, next, overlay, stop);
        refreshLaidOver(executor, repository, next, overlay, stop);
    } catch (const core::GitError& error) {
        removeQuietly(next);
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        if (!failed) throw;
        failAt(WriteMessages::indexNotBuilt, repository, next, shownText(repository, failed->stderr));
    } catch (...) {
        removeQuietly(next);
        throw;
    }
    if (::rename(next.c_str(), realIndex.c_str()) != 0) {
        const int error = errno;
        removeQuietly(next);
        failAt(WriteMessages::indexNotReplaced, repository, realIndex, std::strerror(error));
    }
}

std::string shownPath(const std::string& repository, const std::string& path) {
    // The folders on the way are resolved as the repository's are; the file
    // itself is named as it stands, so that a link is named by its own
    // path, never by where it points.
    const std::filesystem::path named(path);
    const std::filesystem::path folder = named.has_parent_path() ? named.parent_path() : ".";
    std::error_code error;
    const auto base = std::filesystem::weakly_canonical(repository, error);
    std::error_code resolved;
    const auto full = std::filesystem::weakly_canonical(folder, resolved) / named.filename();
    const auto relative = full.lexically_relative(base);
    if (error || resolved || relative.empty()) return named.filename().string();
    return relative.string();
}

void failAt(const WriteMessages::Refusal& what, const std::string& repository, const std::string& path,
            std::string_view reason) {
    std::string value = shownPath(repository, path) + "' (";
    value.append(reason.empty() ? std::string_view("?") : reason);
    write::refuse(what, value, {")", ")"});
}

std::string parentsOf(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                      std::stop_token stop) {
    const std::string line =
        write::trimmedOutput(executor.run({"rev-list", "--parents", "-n", "1", commit, "--"}, repository, stop));
    const auto space = line.find(' ');
    return space == std::string::npos ? std::string() : line.substr(space + 1);
}

void removeFiles(const std::string& index) {
    removeQuietly(index);
    for (std::string_view suffix : companions) removeQuietly(index + std::string(suffix));
    const std::filesystem::path named(index);
    const std::string next = named.filename().string() + std::string(nextSuffix);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(named.parent_path(), error)) {
        if (entry.path().filename().string().starts_with(next)) removeQuietly(entry.path().string());
    }
}

std::string holderList(const std::vector<core::MarkHolder>& holders, std::string_view word) {
    std::string list;
    for (const auto& holder : holders) {
        if (!list.empty()) list += ", ";
        ((((list += word) += std::to_string(holder.pid)) += " (") += holder.command) += ')';
    }
    return list;
}

}  // namespace CommitIndexFiles

CommitIndex::CommitIndex(const GitExecutor& executor, const std::string& repository,
                         const std::optional<core::ShownHead>& shown, std::stop_token stop, Start start,
                         const std::optional<std::string>& knownGitDirectory, bool readsHead)
    : executor_(executor), repository_(repository) {
    const std::string gitDirectory =
        knownGitDirectory
            ? *knownGitDirectory
            : write::trimmedOutput(executor.run({"rev-parse", "--absolute-git-dir"}, repository, stop));
    realIndex_ = gitDirectory + "/index";
    path_ = privateIndexPath(gitDirectory);
    owner_.emplace(path_ + std::string(ownerSuffix), "git commit");
    // Every git of the commit, and whatever it starts, holds the mark.
    executor_.heldDescriptors.push_back(owner_->descriptor());
    const std::string lock = realIndex_ + ".lock";
    lock_ = takeLock(lock, [&] { return settleLockOwner(gitDirectory, stop); });
    if (lock_ < 0) refuseLocked(lock, errno, repository, gitDirectory);
    // Where the file system has no hard links there is no mark: the commit
    // goes on, and a program stopped during it leaves its lock as git would.
    ::link(lock.c_str(), (path_ + std::string(lockMark)).c_str());
    try {
        // Only now, with the lock held, is HEAD what the commit goes on.
        branch_ = "HEAD";
        if (readsHead) {
            const HeadNow now = HeadNow::read(executor_, repository_, stop);
            if (shown) now.requireShown(*shown);
            branch_ = now.ref.value_or("HEAD");
            if (!now.commit.empty()) head_ = now.commit;
        }
        if (start == Start::head || !copyIndex(realIndex_, path_)) build(head_, stop);
    } catch (...) {
        release();
        removeQuietly(path_);
        throw;
    }
}

void CommitIndex::build(const std::optional<std::string>& commit, std::stop_token stop) {
    GitExecutor::Options options = write::writing();
    options.environment = environment();
    if (!commit) {
        executor_.run({"read-tree", "--empty"}, repository_, options, stop);
        return;
    }
    // A copy of the user's index, then the commit's tree read over it:
    // entries that match it keep their stat data, the rest (and any unmerged
    // entry) become the commit's. The copy keeps the index's own modification time: git
    // trusts an entry's stat data only when the file changed before the
    // index was written, so a newer copy would hide a file rewritten with the
    // same size in the same moment as the index ("racily clean") and commit
    // its old content.
    copyIndex(realIndex_, path_);
    // An index that holds the commit's tree already (nothing staged, nothing
    // in conflict) is that tree as it stands: one comparison, which reads no
    // working file, spares reading the whole tree over it.
    GitExecutor::Options compared = write::reading({0, 1});
    compared.environment = environment();
    if (executor_.run({"diff-index", "--cached", "--quiet", *commit, "--"}, repository_, compared, stop).exitCode == 0) {
        return;
    }
    GitExecutor::Options tolerant = options;
    tolerant.allowedExitCodes = {0, 128};
    if (executor_.run({"read-tree", "--reset", *commit}, repository_, tolerant, stop).exitCode != 0) {
        removeQuietly(path_);
        executor_.run({"read-tree", *commit}, repository_, options, stop);
    }
}

void CommitIndex::rebuildFrom(const std::optional<std::string>& commit, std::stop_token stop) {
    removeQuietly(path_);
    build(commit, stop);
}

void CommitIndex::layOver(const std::string& records, std::stop_token stop) {
    engine::layOver(executor_, repository_, path_, records, stop);
}

CommitIndex::~CommitIndex() {
    if (kept_) {
        ::close(lock_);
        owner_->leaveMarked();
        return;
    }
    release();
    removeFiles(path_);
    owner_.reset();
}

CommitIndex::GitRun CommitIndex::runGit(const std::function<void()>& git) {
    GitRun run;
    try {
        git();
    } catch (const core::GitError& error) {
        run.failure = std::current_exception();
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        if (failed) run.signal = core::endingSignal(*failed);
        run.ending = run.signal ? CommitIndexFiles::GitEnding::unknown : CommitIndexFiles::GitEnding::failed;
    } catch (const core::ProcessError& error) {
        if (std::holds_alternative<core::ProcessError::Abandoned>(error.value)) {
            leaveForLater();
            throw;
        }
        run.failure = std::current_exception();
        run.ending = CommitIndexFiles::GitEnding::unknown;
    } catch (...) {
        leaveForLater();
        throw;
    }
    return run;
}

void CommitIndex::release() noexcept {
    if (lock_ < 0) return;
    // The lock goes first: marks without it are never taken for a lock. Only
    // the file this took goes: once it is gone (put in place, or removed by
    // hand) another git may hold a new lock of that name.
    const std::string lock = realIndex_ + ".lock";
    if (core::stillNamed(lock, lock_)) ::unlink(lock.c_str());
    ::close(lock_);
    lock_ = -1;
    removeQuietly(path_ + std::string(lockMark));
}

std::map<std::string, std::string> CommitIndex::environment() const { return {{"GIT_INDEX_FILE", path_}}; }

void CommitIndex::prepare(const std::function<bool(const std::string&)>& committed, bool amend,
                          std::string_view message, std::stop_token stop) {
    const std::string base =
        head_ ? *head_
              : write::trimmedOutput(executor_.run({"hash-object", "-t", "tree", "/dev/null"}, repository_, stop));
    auto raw = executor_.run({"diff-index", "--cached", "-z", "--no-renames", "--raw", base}, repository_, stop);

    // A mode of 0 removes the path; the id (zeros) has the repository's length.
    const std::string removal = "0 " + std::string(base.size(), '0') + "\t";
    overlay_.clear();
    std::set<std::string_view> unmerged;
    for (const auto& difference : parseDifferences(raw.stdoutBytes())) {
        if (committed(std::string(difference.path))) continue;
        if (difference.status == 'U') {
            unmerged.insert(difference.path);
        } else if (difference.status == 'D') {
            (overlay_ += removal).append(difference.path) += '\0';
        } else {
            ((((overlay_ += difference.mode) += ' ') += difference.object) += '\t').append(difference.path) += '\0';
        }
    }
    if (!unmerged.empty()) overlay_ += unmergedEntries(executor_, repository_, unmerged, removal, stop);

    // Finished at a later opening should the program stop before `publish`.
    Record record{branch_, head_.value_or(""), "", overlay_};
    if (amend && head_) {
        record.parents = parentsOf(executor_, repository_, *head_, stop);
    } else if (head_) {
        record.parents = *head_;
    }
    parents_ = record.parents;
    // Read under the lock, before git runs: the entry git's commit writes
    // is after it, told from others by the tree and the message git is
    // given.
    record.amend = amend;
    record.reflogEnd = ReflogEnd::read(executor_, repository_, branch_, stop);
    record.given = CommitGiven{CommitGiven::treeOfIndex(executor_, repository_, path_, stop),
                               CommitGiven::subjectOf(message)};
    writeRecord(repository_, path_, record);
    record_ = std::move(record);
}

void CommitIndex::prepareIndexOnly(const std::optional<std::string>& chosenAgainst) {
    Record record{branch_, chosenAgainst.value_or(""), "", ""};
    record.indexOnly = true;
    writeRecord(repository_, path_, record);
    record_ = std::move(record);
}

void CommitIndex::prepareUndo(const std::optional<std::string>& parent) {
    Record record{branch_, head_.value_or(""), parent.value_or(""), "", true};
    writeRecord(repository_, path_, record);
    record_ = std::move(record);
}

CommitIndex::OwnEntry CommitIndex::ownEntry(std::stop_token stop) const {
    if (!record_) return {};
    const auto entries = CommitIndexFiles::appendedSince(executor_, repository_, *record_, stop);
    if (!entries) return {};
    return {true, CommitIndexFiles::ownEntry(executor_, repository_, *record_, *entries, path_, stop)};
}

std::vector<std::string> CommitIndex::finishingStep() const {
    return CommitIndexFiles::finishingStep(executor_.installation.path, repository_, path_);
}

Outcome CommitIndex::finish(GitEnding ending) {
    try {
        // Once git has ended, finishing is never given up half-way.
        const Outcome outcome = CommitIndexFiles::finish(executor_, repository_, path_, ending, record_,
                                                         Finisher::program, std::stop_token{});
        release();
        return outcome;
    } catch (const core::GitError& error) {
        kept_ = true;
        const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
        if (!refused) throw;
        namespace M = WriteMessages;
        const bool undo = record_ && record_->undo;
        const bool indexOnly = record_ && record_->indexOnly;
        const M::Refusal& before = undo ? M::undoNotFinished : indexOnly ? M::indexNotFinished : M::commitNotFinished;
        const M::Refusal& after =
            undo ? M::undoNotFinishedAfter : indexOnly ? M::indexNotFinishedAfter : M::commitNotFinishedAfter;
        std::string spanish(before.spanish);
        (spanish += refused->message) += after.spanish;
        std::string english(before.english);
        (english += refused->englishMessage.empty() ? refused->message : refused->englishMessage) += after.english;
        throw core::GitError::invalidArgument(std::move(spanish), std::move(english));
    } catch (...) {
        kept_ = true;
        throw;
    }
}

void CommitIndex::publish(std::stop_token stop) {
    try {
        install(executor_, repository_, path_, overlay_, realIndex_, stop);
    } catch (...) {
        // Git committed: the lock, the record and the mark stay, and the
        // next commit or opening finishes the user's index.
        kept_ = true;
        throw;
    }
    release();
}

GitExecutor CommitIndex::executorAlsoHolding(const GitExecutor& write) const {
    GitExecutor held = executor_;
    for (const int fd : write.heldDescriptors) {
        if (std::find(held.heldDescriptors.begin(), held.heldDescriptors.end(), fd) == held.heldDescriptors.end()) {
            held.heldDescriptors.push_back(fd);
        }
    }
    held.withoutTimeLimits = true;
    return held;
}

}  // namespace tarv::engine

#include "TarvEngine/Commands/CommitIndex.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Commands/WriteMessages.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// How long the commit waits for another git process to release the user's
// index: git holds that lock for the moment it takes to write the file.
constexpr auto lockPatience = 5s;
constexpr auto lockPoll = 20ms;

constexpr std::string_view namePrefix = "tarv-commit-index-";
// The marks beside the private index: hard links to the lock ("-ready" only
// in an earlier form, where the lock held the user's next index).
constexpr std::string_view lockMark = "-lock";
constexpr std::string_view readyMark = "-ready";
// The index prepared for the user, while it is built.
constexpr std::string_view nextSuffix = "-next";
// The owner mark, held while the program or its git runs.
constexpr std::string_view ownerSuffix = "-owner";
// What the commit is to do, written before git commits, and its draft.
constexpr std::string_view recordSuffix = "-record";
constexpr std::string_view draftSuffix = "-record.new";
// Every file of a commit beside its private index.
constexpr std::string_view companions[] = {lockMark, readyMark, nextSuffix, recordSuffix, draftSuffix,
                                           "-next.lock", ".lock"};

// When the process `pid` started (clock ticks since boot); none when it does
// not run or cannot be looked at.
std::optional<std::uint64_t> processStart(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // After the name: state, then the fields up to the start, the 22nd.
    std::string_view rest = std::string_view(stat).substr(close + 1);
    for (int field = 3; field < 22; ++field) {
        const auto space = rest.find(' ', 1);
        if (space == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(space);
    }
    rest.remove_prefix(1);
    std::uint64_t start = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
    if (error != std::errc{}) return std::nullopt;
    return start;
}

// "<pid>.<start>" of this process: two programs never share it, and one that
// reuses the id of a program gone is told apart from it.
std::string ownStamp() {
    return std::to_string(::getpid()) + "." + std::to_string(processStart(::getpid()).value_or(0));
}

// Whether the process a stamp names still runs (when it cannot be told: yes).
bool stampRuns(std::string_view stamp) {
    if (stamp == ownStamp()) return true;
    const auto dot = stamp.find('.');
    pid_t pid = 0;
    std::uint64_t start = 0;
    if (dot == std::string_view::npos ||
        std::from_chars(stamp.data(), stamp.data() + dot, pid).ptr != stamp.data() + dot ||
        std::from_chars(stamp.data() + dot + 1, stamp.data() + stamp.size(), start).ptr !=
            stamp.data() + stamp.size() ||
        pid <= 0) {
        return false;
    }
    if (const auto started = processStart(pid)) return *started == start;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string privateIndexPath(const std::string& gitDirectory) {
    static std::atomic<unsigned> counter{0};
    return gitDirectory + "/" + std::string(namePrefix) + ownStamp() + "-" + std::to_string(counter++);
}

// git's words when it cannot take an index lock.
std::string lockRefusal(const std::string& lock, int error) {
    if (error != EEXIST) return "fatal: Unable to create '" + lock + "': " + std::strerror(error);
    return "fatal: Unable to create '" + lock +
           "': File exists.\n\n"
           "Another git process seems to be running in this repository, e.g.\n"
           "an editor opened by 'git commit'. Please make sure all processes\n"
           "are terminated then try again. If it still fails, a git process\n"
           "may have crashed in this repository earlier:\n"
           "remove the file manually to continue.";
}

// Creates the lock `path` exclusively, waiting up to `lockPatience` for
// another process to release it; the descriptor, or -1 with errno set.
int takeLock(const std::string& path) {
    const auto giveUp = std::chrono::steady_clock::now() + lockPatience;
    for (;;) {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || std::chrono::steady_clock::now() >= giveUp) return fd;
        std::this_thread::sleep_for(lockPoll);
    }
}

// Whether `a` and `b` are one file (two names of one inode).
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void removeQuietly(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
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
            throw core::GitError::invalidOutput("git diff-index: unexpected record");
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

// The tree of the index `index`, or of HEAD (`index` none); empty when git
// cannot tell.
std::string treeOf(const GitExecutor& executor, const std::string& repository, const std::optional<std::string>& index,
                   std::stop_token stop) {
    if (!index) {
        auto head = executor.run({"rev-parse", "-q", "--verify", "HEAD^{tree}"}, repository,
                                 write::reading({0, 1, 128}), stop);
        return write::trimmedOutput(head);
    }
    GitExecutor::Options options = write::writing({0, 128});
    options.environment = {{"GIT_INDEX_FILE", *index}};
    auto written = executor.run({"write-tree"}, repository, options, stop);
    return written.exitCode == 0 ? write::trimmedOutput(written) : std::string();
}

// A copy of the index `from` as `to`, with its modification time (which
// tells git which entries' stat data to trust).
bool copyIndex(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) return false;
    const auto written = fs::last_write_time(from, error);
    if (!error) fs::last_write_time(to, written, error);
    return true;
}

// Makes the user's index `realIndex` what it is once the commit of the
// private index `index` is made: a copy of that index as git left it (a
// hook's changes included; HEAD's tree should it be gone) with `overlay` (the
// user's staged entries outside the commit) laid over. Built beside, then
// put in place at once.
void install(const GitExecutor& executor, const std::string& repository, const std::string& index,
             const std::string& overlay, const std::string& realIndex, std::stop_token stop) {
    const std::string next = index + std::string(nextSuffix);
    if (!copyIndex(index, next)) {
        GitExecutor::Options options = write::writing();
        options.environment = {{"GIT_INDEX_FILE", next}};
        executor.run({"read-tree", "HEAD"}, repository, options, stop);
    }
    layOver(executor, repository, next, overlay, stop);
    std::error_code error;
    fs::rename(next, realIndex, error);
    if (error) {
        removeQuietly(next);
        throw core::GitError::commandFailed("git commit", 128,
                                            "Unable to replace '" + realIndex + "': " + error.message());
    }
}

// What a commit is to do: the ref it moves ("refs/heads/<name>", or "HEAD"
// when detached), that ref's commit before (empty: unborn), the parents of
// the commit it makes (space-separated) and the overlay.
struct Record {
    std::string ref;
    std::string tip;
    std::string parents;
    std::string overlay;
};

void writeRecord(const std::string& index, const Record& record) {
    const std::string draft = index + std::string(draftSuffix);
    {
        std::ofstream file(draft, std::ios::binary | std::ios::trunc);
        file << record.ref << '\n' << record.tip << '\n' << record.parents << '\n' << record.overlay;
        file.flush();
        if (!file) throw core::GitError::commandFailed("git commit", 128, "Unable to write '" + draft + "'");
    }
    std::error_code error;
    fs::rename(draft, index + std::string(recordSuffix), error);
    if (error) throw core::GitError::commandFailed("git commit", 128, "Unable to write '" + draft + "'");
}

std::optional<Record> readRecord(const std::string& index) {
    std::ifstream file(index + std::string(recordSuffix), std::ios::binary);
    if (!file) return std::nullopt;
    Record record;
    if (!std::getline(file, record.ref) || !std::getline(file, record.tip) || !std::getline(file, record.parents)) {
        return std::nullopt;
    }
    record.overlay.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return record;
}

// The commit `revision` names, or empty.
std::string commitOf(const GitExecutor& executor, const std::string& repository, const std::string& revision,
                     std::stop_token stop) {
    auto found = executor.run({"rev-parse", "-q", "--verify", "--end-of-options", revision + "^{commit}"},
                              repository, write::reading({0, 1, 128}), stop);
    return found.exitCode == 0 ? write::trimmedOutput(found) : std::string();
}

// The parents of `commit`, space-separated.
std::string parentsOf(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                      std::stop_token stop) {
    const std::string line =
        write::trimmedOutput(executor.run({"rev-list", "--parents", "-n", "1", commit, "--"}, repository, stop));
    const auto space = line.find(' ');
    return space == std::string::npos ? std::string() : line.substr(space + 1);
}

// Whether the commit `record` tells of was made: its ref moved from the tip
// to a commit with the recorded parents.
bool made(const GitExecutor& executor, const std::string& repository, const Record& record, std::stop_token stop) {
    const std::string now = commitOf(executor, repository, record.ref, stop);
    return !now.empty() && now != record.tip && parentsOf(executor, repository, now, stop) == record.parents;
}

void removeFiles(const std::string& index) {
    removeQuietly(index);
    for (std::string_view suffix : companions) removeQuietly(index + std::string(suffix));
}

// Settles the commit whose private index is `index` (its owner mark taken
// over: the program and its git are gone). Whether it finished a commit.
bool settle(const GitExecutor& executor, const std::string& repository, const std::string& gitDirectory,
            const std::string& index, std::stop_token stop) {
    const std::string lock = gitDirectory + "/index.lock";
    const std::string mark = index + std::string(lockMark);
    bool finished = false;
    if (sameFile(lock, mark)) {
        const auto record = readRecord(index);
        if (record && made(executor, repository, *record, stop)) {
            install(executor, repository, index, record->overlay, gitDirectory + "/index", stop);
            finished = true;
        }
        if (sameFile(lock, mark)) removeQuietly(lock);
    }
    removeFiles(index);
    return finished;
}

// Settles a commit of an earlier form (no owner mark; the lock holding the
// user's next index, marked ready), its program gone and its git done.
bool settleEarlierForm(const GitExecutor& executor, const std::string& repository, const std::string& gitDirectory,
                       const std::string& index, std::stop_token stop) {
    const std::string lock = gitDirectory + "/index.lock";
    bool finished = false;
    if (sameFile(lock, index + std::string(lockMark))) {
        if (sameFile(lock, index + std::string(readyMark)) && fs::exists(index)) {
            const std::string tree = treeOf(executor, repository, index, stop);
            finished = !tree.empty() && tree == treeOf(executor, repository, std::nullopt, stop);
        }
        std::error_code error;
        if (finished) {
            fs::rename(lock, gitDirectory + "/index", error);
        } else {
            removeQuietly(lock);
        }
    }
    removeFiles(index);
    return finished;
}

}  // namespace

CommitIndex::CommitIndex(const GitExecutor& executor, const std::string& repository,
                         const std::optional<std::string>& shownHead, std::stop_token stop)
    : executor_(executor), repository_(repository) {
    const std::string gitDirectory =
        write::trimmedOutput(executor.run({"rev-parse", "--absolute-git-dir"}, repository, stop));
    realIndex_ = gitDirectory + "/index";
    path_ = privateIndexPath(gitDirectory);
    owner_.emplace(path_ + std::string(ownerSuffix), "git commit");
    const std::string lock = realIndex_ + ".lock";
    lock_ = takeLock(lock);
    if (lock_ < 0) {
        const int error = errno;
        throw core::GitError::commandFailed("git commit", 128, lockRefusal(lock, error));
    }
    // Where the file system has no hard links there is no mark: the commit
    // goes on, and a program stopped during it leaves its lock as git would.
    ::link(lock.c_str(), (path_ + std::string(lockMark)).c_str());
    try {
        // Only now, with the lock held, is HEAD what the commit goes on.
        auto symbolic = executor_.run({"symbolic-ref", "-q", "HEAD"}, repository_, write::reading({0, 1}), stop);
        branch_ = symbolic.exitCode == 0 ? write::trimmedOutput(symbolic) : "HEAD";
        if (shownHead && *shownHead != branch_) {
            constexpr std::string_view local = "refs/heads/";
            std::string_view now = branch_;
            if (now.starts_with(local)) now.remove_prefix(local.size());
            write::refuse(WriteMessages::branchChanged, now, WriteMessages::branchChangedAfter);
        }
        if (std::string tip = commitOf(executor_, repository_, "HEAD", stop); !tip.empty()) head_ = std::move(tip);
        build(head_, stop);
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

CommitIndex::~CommitIndex() {
    release();
    removeFiles(path_);
    owner_.reset();
}

void CommitIndex::release() noexcept {
    if (lock_ < 0) return;
    // The lock goes first: marks without it are never taken for a lock. Only
    // the file this took goes: once it is gone (put in place, or removed by
    // hand) another git may hold a new lock of that name.
    const std::string lock = realIndex_ + ".lock";
    struct stat taken {};
    struct stat named {};
    const bool ours = ::fstat(lock_, &taken) == 0 && ::lstat(lock.c_str(), &named) == 0 &&
                      taken.st_dev == named.st_dev && taken.st_ino == named.st_ino;
    if (ours) ::unlink(lock.c_str());
    ::close(lock_);
    lock_ = -1;
    removeQuietly(path_ + std::string(lockMark));
}

std::map<std::string, std::string> CommitIndex::environment() const { return {{"GIT_INDEX_FILE", path_}}; }

void CommitIndex::prepare(const std::function<bool(const std::string&)>& committed, bool amend,
                          std::stop_token stop) {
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
    writeRecord(path_, record);
}

void CommitIndex::publish(std::stop_token stop) {
    install(executor_, repository_, path_, overlay_, realIndex_, stop);
    release();
}

bool CommitIndex::settleLeftovers(const GitExecutor& executor, const std::string& repository,
                                  const std::string& gitDirectory, std::stop_token stop) {
    std::set<std::string> indexes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(gitDirectory, error)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(namePrefix)) continue;
        for (std::string_view suffix : companions) {
            if (name.ends_with(suffix)) {
                name.resize(name.size() - suffix.size());
                break;
            }
        }
        if (name.ends_with(ownerSuffix)) name.resize(name.size() - ownerSuffix.size());
        indexes.insert(gitDirectory + "/" + name);
    }
    bool finished = false;
    for (const auto& index : indexes) {
        // A commit with an owner mark is settled once nobody holds the mark
        // (the program and its git, hooks included, are gone). One of an
        // earlier form, "<prefix><pid>.<start>-<n>" (or with no start), once
        // the program is gone and no git holds the private index.
        const std::string mark = index + std::string(ownerSuffix);
        try {
            if (fs::exists(mark)) {
                const auto owner = OwnerMark::takeOver(mark);
                if (owner) finished = settle(executor, repository, gitDirectory, index, stop) || finished;
                continue;
            }
            const std::string_view name =
                std::string_view(index).substr(gitDirectory.size() + 1 + namePrefix.size());
            const std::string_view stamp = name.substr(0, name.rfind('-'));
            if (stampRuns(stamp) || fs::exists(index + ".lock") || fs::exists(mark)) continue;
            finished = settleEarlierForm(executor, repository, gitDirectory, index, stop) || finished;
        } catch (...) {
        }
    }
    return finished;
}

}  // namespace tarv::engine

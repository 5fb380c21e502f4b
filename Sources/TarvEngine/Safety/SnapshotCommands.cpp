#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <thread>
#include <unordered_set>
#include <utility>

#include "TarvEngine/Commands/PathScope.hpp"
#include "TarvEngine/Commands/WriteMessages.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/FolderTrees.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine {

struct SnapshotCommands::StagedEntries {
    std::string records;             // --index-info records of the staged versions
    std::vector<std::string> gone;   // paths the index does not hold (at stage 0)
    bool empty() const { return records.empty() && gone.empty(); }
};

namespace {

using namespace std::chrono_literals;

constexpr std::string_view indexSubject = "tarv snapshot index";
constexpr std::string_view snapshotMessage = "tarv snapshot";
// The note in the message of a snapshot whose regular files hold the
// working files' own bytes (an older snapshot holds them as "git add" would,
// through the filters, and is written back through them).
constexpr std::string_view ownBytesNote = "Files kept as their own bytes, without filters.";
// The note in the message of a snapshot made while the index held HEAD's
// versions of its paths: its index commit holds HEAD's tree, and an undo has
// no staged version to give back.
constexpr std::string_view indexAsHeadNote = "Index as HEAD at these paths.";

void removeQuietly(const core::FileStore& files, const std::string& path) {
    try {
        files.removeItem(path);
    } catch (...) {
    }
}

// Up to how many files an undo compares with what a checkout writes one by
// one (one git each); more go through one checkout into a work folder.
constexpr std::size_t comparedAlone = 4;

// The start of the names of the work folders in the temporary folder.
constexpr std::string_view workFolderPrefix = "tarv-snapshot-";
// The owner mark inside a work folder.
constexpr std::string_view workFolderOwner = "owner";

// A folder of the program's own for the temporary indexes (and checked-out
// copies) of one step: git follows a link standing where it writes an index,
// so they never live where others may write (the git folder of a shared
// repository). It is made (0700) in the program's private temporary folder
// under a name nobody can guess, and a name already taken fails instead of
// being used. An owner mark inside tells a later program whether its maker
// is gone (see removeLeftovers); the folder goes with everything in it when
// the value goes.
class WorkFolder {
public:
    WorkFolder(const core::FileStore& files, const std::string& label) : files_(files) {
        path_ = files.temporaryDirectory() + "/" + std::string(workFolderPrefix) + label + UnpredictableName::hex(16);
        if (::mkdir(path_.c_str(), 0700) != 0) {
            throw core::GitError::commandFailed("mkdir " + path_, 1, "cannot make " + path_ + ": " + std::strerror(errno));
        }
        try {
            owner_.emplace(path_ + "/" + std::string(workFolderOwner), "mkdir " + path_);
        } catch (const core::GitError&) {
            // Unmarked: removed by others only once old.
        }
    }
    ~WorkFolder() {
        owner_.reset();
        removeQuietly(files_, path_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    const core::FileStore& files_;
    std::string path_;
    std::optional<OwnerMark> owner_;
};

// A temporary index and the lock a git stopped half-way may leave beside it.
void removeIndexQuietly(const core::FileStore& files, const std::string& index) {
    removeQuietly(files, index);
    removeQuietly(files, index + ".lock");
}

// The owner mark beside a snapshot's temporary indexes (see OwnerMark), and
// the ends of the names of the indexes it owns.
constexpr std::string_view ownerSuffix = "-owner";
constexpr std::string_view ownedSuffixes[] = {"-staged.lock", "-staged", ".lock"};
// How old a temporary index without an owner mark (of an earlier form) must
// be for its program to be taken for gone.
constexpr auto unmarkedPatience = std::chrono::hours(1);

// The index name a temporary file belongs to: its name without the ends
// above.
std::string_view stemOf(std::string_view name) {
    for (std::string_view suffix : ownedSuffixes) {
        if (name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

// Whether git gave up because another process holds the index's lock.
bool lockedByAnother(const core::GitError& error) {
    const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
    return failed != nullptr && failed->stderr.find("index.lock") != std::string::npos &&
           failed->stderr.find("File exists") != std::string::npos;
}

// Runs `call`; while git reports another process's index.lock, waits a
// little and runs it again, for at most `patience` in all.
template <class Call>
auto patiently(std::chrono::milliseconds patience, Call&& call) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::chrono::milliseconds pause = 20ms;
    for (;;) {
        try {
            return call();
        } catch (const core::GitError& error) {
            if (!lockedByAnother(error) || std::chrono::steady_clock::now() + pause > deadline) throw;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, 250ms);
    }
}

// NUL-ended paths for a command that reads them from standard input.
core::Bytes nulSeparated(std::span<const std::string> paths) {
    core::Bytes input;
    for (const auto& path : paths) {
        input.insert(input.end(), path.begin(), path.end());
        input.push_back(0);
    }
    return input;
}

// The options of a call that writes with `input` on standard input.
GitExecutor::Options writingInput(core::Bytes input, std::map<std::string, std::string> environment = {}) {
    GitExecutor::Options options = write::writing();
    options.stdin = std::move(input);
    options.environment = std::move(environment);
    return options;
}

enum class Presence { missing, folder, other };

Presence presence(const std::string& repository, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(repository) / path, error);
    if (status.type() == std::filesystem::file_type::not_found) return Presence::missing;
    return status.type() == std::filesystem::file_type::directory ? Presence::folder : Presence::other;
}

// Refuses a recovery point whose tree lacks a file of `paths` present in
// the working tree (its temporary index lost half-way): nothing may be
// discarded that it does not hold.
void requireHeld(const GitExecutor& executor, const std::string& repository, const std::string& tree,
                 const std::vector<std::string>& paths, std::stop_token stop) {
    if (paths.empty()) return;
    auto listing = executor.run(PathScope::arguments({"ls-tree", "-r", "-z", "--name-only", "--end-of-options", tree},
                                                     paths),
                                repository, PathScope::literal({}), stop);
    std::unordered_set<std::string_view> held;
    bytes::forEachPiece(listing.stdoutBytes(), '\0', [&](std::string_view path) { held.insert(path); });
    for (const auto& path : paths) {
        if (!held.contains(path) && presence(repository, path) == Presence::other) {
            throw core::GitError::commandFailed("git write-tree", 128,
                                                "The recovery point does not hold '" + path +
                                                    "': its temporary index was lost; nothing was discarded.");
        }
    }
}

// The entries of `paths` in `tree` as "<mode> <type> <id>\t<path>" records,
// the form --index-info takes back; one listing, of those paths alone when
// they are few (PathScope), else of the whole tree.
struct TreeEntries {
    std::string records;             // files and links, each ended by NUL
    std::vector<std::string> files;  // their paths, in the tree's order
    std::vector<WorkingFileBytes::Entry> sized;  // the same with their sizes, when asked for
    std::string otherRecords;        // what it holds as something else (a submodule), likewise
    std::vector<std::string> others; // their paths
    std::vector<std::string> absent; // the paths the tree does not hold
};

enum class Sizes { left, listed };

// "<mode> <type> <id> <padded size>\t<path>" (ls-tree -l) as the entry it
// names and the record without the size.
WorkingFileBytes::Entry sizedEntry(std::string_view record, std::string& plain) {
    const std::size_t tab = record.find('\t');
    std::string_view fields[3];
    std::string_view rest;
    bytes::takeFields(record.substr(0, tab), ' ', 3, fields, rest);
    const std::size_t digits = rest.find_first_not_of(' ');
    WorkingFileBytes::Entry entry{std::string(fields[0]), std::string(fields[2]), std::string(record.substr(tab + 1)),
                                  bytes::decimal(rest.substr(std::min(digits, rest.size()))).value_or(0)};
    plain.assign(fields[0]).append(" ").append(fields[1]).append(" ").append(fields[2]).append("\t").append(entry.path);
    return entry;
}

// Whether the listing counts what lies inside a wanted path (a folder the
// tree holds there) as that path's.
enum class Inside { left, counted };

// The wanted path that `path` is, or lies inside when `inside` counts.
const std::string_view* wantedOwner(const std::unordered_set<std::string_view>& wanted, std::string_view path,
                                    Inside inside) {
    if (const auto match = wanted.find(path); match != wanted.end()) return &*match;
    if (inside == Inside::left) return nullptr;
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (const auto match = wanted.find(path.substr(0, slash)); match != wanted.end()) return &*match;
    }
    return nullptr;
}

TreeEntries entriesOf(const GitExecutor& executor, const std::string& repository, const std::string& tree,
                      const std::vector<std::string>& paths, std::stop_token stop, Sizes sizes = Sizes::left,
                      Inside inside = Inside::left) {
    TreeEntries entries;
    if (paths.empty()) return entries;
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    // Only the paths (and what lies inside them) are listed, when they are
    // few; the filter below picks the same entries either way.
    auto listing = executor.run(
        PathScope::arguments(sizes == Sizes::listed
                                 ? std::vector<std::string>{"ls-tree", "-r", "-l", "-z", "--end-of-options", tree}
                                 : std::vector<std::string>{"ls-tree", "-r", "-z", "--end-of-options", tree},
                             paths),
        repository, PathScope::literal({}), stop);
    std::unordered_set<std::string_view> found;
    std::string plain;
    bytes::forEachPiece(listing.stdoutBytes(), '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return;
        const std::string_view path = record.substr(tab + 1);
        const std::string_view* owner = wantedOwner(wanted, path, inside);
        if (owner == nullptr) return;
        found.insert(*owner);
        if (sizes == Sizes::listed) {
            entries.sized.push_back(sizedEntry(record, plain));
            record = plain;
        }
        if (record.starts_with("100644 blob ") || record.starts_with("100755 blob ") ||
            record.starts_with("120000 blob ")) {
            entries.records.append(record).push_back('\0');
            entries.files.emplace_back(path);
        } else {
            if (sizes == Sizes::listed) entries.sized.pop_back();
            entries.otherRecords.append(record).push_back('\0');
            entries.others.emplace_back(path);
        }
    });
    for (const auto& path : paths) {
        if (!found.contains(path)) entries.absent.push_back(path);
    }
    return entries;
}

// Removes the working file at `path` (a file or a link, never a folder),
// the way "git clean" would, never through a link on the way; gone already
// is fine.
void removeWorkingFile(const core::FileStore& files, const std::string& repository, const std::string& path) {
    try {
        files.removeFromWorkingTree(repository, path);
    } catch (const std::system_error& error) {
        throw core::GitError::commandFailed("git clean -f -q -- " + path, 1,
                                            "failed to remove " + path + ": " + error.code().message());
    }
}

// "<mode> <id>" of each "<mode> <type> <id>\t<path>" record, by path.
std::unordered_map<std::string, std::string> recordsByPath(std::string_view records) {
    std::unordered_map<std::string, std::string> byPath;
    bytes::forEachPiece(records, '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        const std::size_t firstSpace = record.find(' ');
        const std::size_t secondSpace = record.find(' ', firstSpace + 1);
        if (tab == std::string_view::npos || secondSpace == std::string_view::npos || secondSpace > tab) return;
        byPath.emplace(record.substr(tab + 1), std::string(record.substr(0, firstSpace)) + " " +
                                                   std::string(record.substr(secondSpace + 1, tab - secondSpace - 1)));
    });
    return byPath;
}

// The records "<mode> <type> <id>\t<path>" of each wanted path, with those of
// what lies inside it, in the listing's order, by that path.
std::unordered_map<std::string, std::string> entriesByOwner(const std::unordered_set<std::string_view>& wanted,
                                                            std::string_view records) {
    std::unordered_map<std::string, std::string> byOwner;
    bytes::forEachPiece(records, '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return;
        if (const auto* owner = wantedOwner(wanted, record.substr(tab + 1), Inside::counted)) {
            byOwner[std::string(*owner)].append(record).push_back('\0');
        }
    });
    return byOwner;
}

// The options of the git calls that build one tree in the temporary index
// `index`: its plain form and the one for calls that name paths.
struct TreeBuild {
    GitExecutor::Options plain;
    GitExecutor::Options naming;

    explicit TreeBuild(const std::string& index) {
        plain = write::writing();
        plain.environment = {
            {"GIT_INDEX_FILE", index},
            {"GIT_AUTHOR_NAME", SnapshotCommands::authorName},
            {"GIT_COMMITTER_NAME", SnapshotCommands::authorName},
            {"GIT_AUTHOR_EMAIL", SnapshotCommands::authorEmail},
            {"GIT_COMMITTER_EMAIL", SnapshotCommands::authorEmail},
        };
        naming = plain;
        for (const auto& [key, value] : GitEnvironment::literalPathspecs()) naming.environment[key] = value;
    }

    GitExecutor::Options withInput(core::Bytes input) const {
        GitExecutor::Options options = plain;
        options.stdin = std::move(input);
        return options;
    }
};

// Starts the temporary index from HEAD's tree, or empty before the first
// commit.
void startFromHead(const GitExecutor& executor, const std::string& repository, const std::string& head,
                   const TreeBuild& build, std::stop_token stop) {
    if (!head.empty()) {
        executor.run({"read-tree", head}, repository, build.plain, stop);
    } else {
        executor.run({"read-tree", "--empty"}, repository, build.plain, stop);
    }
}

// HEAD's tree with `paths` as they are in the working tree.
std::string workingTree(const GitExecutor& executor, const std::string& repository,
                        const std::vector<std::string>& paths, const std::string& head, const TreeBuild& build,
                        std::stop_token stop, bool started = false) {
    if (!started) startFromHead(executor, repository, head, build, stop);
    // What is in the working tree is added, ignored or not; what is gone is
    // recorded as gone. A regular file is kept as its own bytes, with no
    // filter or line-ending conversion, so that its undo writes back exactly
    // what was there; links, what is gone and what lies beyond a link go
    // through one update-index, which takes its paths as they are (and
    // refuses a path beyond a link). A folder (a repository inside this
    // one) goes through "add", which records it as git does. Any path git
    // cannot save fails the snapshot, and with it the discard.
    std::vector<std::string> plainFiles;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        if (WorkingFileBytes::isPlainFile(repository, path)) {
            plainFiles.push_back(path);
        } else {
            (presence(repository, path) == Presence::folder ? folders : files).push_back(path);
        }
    }
    if (!plainFiles.empty()) {
        const std::string records = WorkingFileBytes{executor, nullptr}.store(repository, plainFiles, stop);
        executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(records)), stop);
    }
    if (!files.empty()) {
        executor.run({"update-index", "--add", "--remove", "--replace", "-z", "--stdin"}, repository,
                     build.withInput(nulSeparated(files)), stop);
    }
    write::runWithPathsOnInput(executor, {"add", "-A", "-f"}, folders, repository, build.naming, stop);
    return write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
}

// The entries of `paths` in the user's index that a tree of them must
// hold, as --index-info records, and the paths to leave out of it. The
// user's index is only read.
using StagedEntries = SnapshotCommands::StagedEntries;

// The records of "diff-index --cached -z --no-renames HEAD" (":<mode>
// <mode> <id> <id> <status>", then the path; the index's side second) as
// what the index holds where it differs from HEAD: a path it no longer
// holds at stage 0 (removed, or in conflict) goes. Only the paths `wanted`
// holds, when given; each path listed goes once into `listed`, when given.
void readComparison(std::string_view output, const std::unordered_set<std::string_view>* wanted,
                    StagedEntries& staged, std::vector<std::string>* listed) {
    std::unordered_set<std::string_view> seen;
    std::string_view header;
    bytes::forEachPiece(output, '\0', [&](std::string_view piece) {
        if (header.empty()) {
            header = piece;
            return;
        }
        const std::string_view fields = std::exchange(header, std::string_view());
        if ((wanted != nullptr && !wanted->contains(piece)) || fields.size() < 2) return;
        std::string_view parts[4];
        std::string_view status;
        if (!bytes::takeFields(fields.substr(1), ' ', 4, parts, status) || !seen.insert(piece).second) return;
        if (listed != nullptr) listed->emplace_back(piece);
        if (status.starts_with('D') || status.starts_with('U')) {
            staged.gone.emplace_back(piece);
        } else {
            staged.records.append(parts[1]).append(" ").append(parts[3]).append("\t").append(piece).push_back('\0');
        }
    });
}

StagedEntries stagedEntries(const GitExecutor& executor, const std::string& repository,
                            const std::vector<std::string>& paths, bool hasHead, std::stop_token stop) {
    StagedEntries staged;
    if (paths.empty()) return staged;
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    if (hasHead) {
        // Only where the index differs from HEAD is there anything to change
        // (HEAD's tree is already in place): one comparison of the index
        // with HEAD at those paths, whose records ":<mode> <mode> <id> <id>
        // <status>" name the index's side second. A path the index no longer
        // holds at stage 0 (removed, or in conflict) goes.
        auto compared = executor.run(
            PathScope::arguments({"diff-index", "--cached", "-z", "--no-renames", "HEAD"}, paths), repository,
            PathScope::literal({}), stop);
        readComparison(compared.stdoutBytes(), &wanted, staged, nullptr);
    } else {
        // Before the first commit: the merged entries (stage 0) of the
        // paths, as "<mode> <id> 0\t<path>" records that --index-info takes
        // back as they are, into an index that starts empty.
        auto listed = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                                   PathScope::literal({}), stop);
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
            const std::size_t tab = record.find('\t');
            if (tab == std::string_view::npos || tab == 0 || record[tab - 1] != '0') return;
            if (!wanted.contains(record.substr(tab + 1))) return;
            staged.records.append(record);
            staged.records.push_back('\0');
        });
    }
    return staged;
}

// HEAD's tree with `paths` as they are in the user's index (`staged`):
// their staged versions, or their absence.
std::string stagedTree(const GitExecutor& executor, const std::string& repository, const StagedEntries& staged,
                       const std::string& head, const TreeBuild& build, std::stop_token stop) {
    startFromHead(executor, repository, head, build, stop);
    if (!staged.gone.empty()) {
        executor.run({"update-index", "--force-remove", "-z", "--stdin"}, repository,
                     build.withInput(nulSeparated(staged.gone)), stop);
    }
    if (!staged.records.empty()) {
        executor.run({"update-index", "-z", "--index-info"}, repository,
                     build.withInput(core::toBytes(staged.records)), stop);
    }
    return write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
}

// Whether nothing stands at `path` and every folder on the way that does
// stand is a real folder (no link, no file).
bool missingPlainly(const std::string& repository, const std::string& path) {
    std::string walked = repository;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        walked.append("/").append(path, start, slash == std::string::npos ? std::string::npos : slash - start);
        struct stat info {};
        if (::lstat(walked.c_str(), &info) != 0) return errno == ENOENT;
        if (slash == std::string::npos || !S_ISDIR(info.st_mode)) return false;
        start = slash + 1;
    }
}

// --index-info records "<mode> <id>\t<path>" as the entries FolderTrees
// puts in place.
void addRecords(std::string_view records, FolderTrees::Changes& changes) {
    bytes::forEachPiece(records, '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        const std::size_t space = record.find(' ');
        if (tab == std::string_view::npos || space == std::string_view::npos || space > tab) return;
        const std::string_view mode = record.substr(0, space);
        const std::string_view type = mode == "160000" ? "commit" : "blob";
        changes[std::string(record.substr(tab + 1))] =
            std::string(mode) + " " + std::string(type) + " " + std::string(record.substr(space + 1, tab - space - 1));
    });
}

// The trees of a snapshot: the index's versions (none asked) and the
// working tree's.
struct SnapshotTrees {
    std::string staged;
    std::string worktree;
};

// The snapshot's trees built from HEAD's folders on the way to the paths
// alone (FolderTrees), with no temporary index: where HEAD exists, the paths
// are few and each is a regular file reached through real folders or
// nothing at all. Nothing where that cannot be done; the caller then builds
// them in a temporary index.
std::optional<SnapshotTrees> foldedTrees(const GitExecutor& executor, const std::string& repository,
                                         const std::vector<std::string>& paths, const std::string& head,
                                         const StagedEntries* staged,
                                         const std::map<std::string, std::string>& environment, std::stop_token stop) {
    if (head.empty() || !PathScope::names(paths)) return std::nullopt;
    std::vector<std::string> plainFiles;
    FolderTrees::Changes working;
    for (const auto& path : paths) {
        if (WorkingFileBytes::isPlainFile(repository, path)) {
            plainFiles.push_back(path);
        } else if (missingPlainly(repository, path)) {
            working[path] = std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!plainFiles.empty()) addRecords(WorkingFileBytes{executor, nullptr}.store(repository, plainFiles, stop), working);
    std::vector<FolderTrees::Changes> wanted{std::move(working)};
    if (staged) {
        FolderTrees::Changes index;
        for (const auto& path : staged->gone) index[path] = std::nullopt;
        addRecords(staged->records, index);
        wanted.push_back(std::move(index));
    }
    auto trees = FolderTrees{executor, write::addingObjects(environment)}.with(repository, head, wanted, stop);
    if (!trees) return std::nullopt;
    SnapshotTrees made;
    made.worktree = std::move(trees->front());
    if (staged) made.staged = std::move(trees->back());
    return made;
}

}  // namespace

std::string SnapshotCommands::create(const std::string& repository, const std::vector<std::string>& paths,
                                     std::int64_t now, std::stop_token stop) const {
    return make(repository, paths, now, stop).reference;
}

SnapshotCommands::Made SnapshotCommands::make(const std::string& repository, const std::vector<std::string>& paths,
                                              std::int64_t now, std::stop_token stop) const {
    // One git tells the git folder and whether HEAD exists (its id follows
    // the folder on a line of its own).
    auto located = executor.run({"rev-parse", "--absolute-git-dir", "--verify", "-q", "HEAD"}, repository,
                                write::reading({0, 1}), stop);
    Known known;
    known.gitDirectory = write::trimmedOutput(located);
    if (located.exitCode == 0) {
        const std::size_t line = std::min(known.gitDirectory.rfind('\n'), known.gitDirectory.size());
        known.head = known.gitDirectory.substr(std::min(line + 1, known.gitDirectory.size()));
        if (known.head->empty()) known.head = "HEAD";
        known.gitDirectory.erase(line);
    }
    StagedEntries staged = stagedEntries(executor, repository, paths, known.head.has_value(), stop);
    known.indexAsHead = known.head && staged.empty();
    return build(repository, paths, now, known, &staged, stop);
}

std::optional<SnapshotCommands::Made> SnapshotCommands::makeOfStaged(const std::string& repository, std::int64_t now,
                                                                     std::stop_token stop) const {
    // One comparison of the whole index with HEAD (no working file is
    // looked at) names the paths and tells what is staged there.
    auto compared = executor.run({"diff-index", "--cached", "-z", "--no-renames", "HEAD"}, repository,
                                 write::reading({0, 128}), stop);
    if (compared.exitCode != 0) return std::nullopt;
    StagedEntries staged;
    std::vector<std::string> paths;
    readComparison(compared.stdoutBytes(), nullptr, staged, &paths);
    const Known known{{}, "HEAD", staged.empty()};
    return build(repository, paths, now, known, &staged, stop);
}

SnapshotCommands::Made SnapshotCommands::make(const std::string& repository, const std::vector<std::string>& paths,
                                              std::int64_t now, const Known& known, std::stop_token stop) const {
    return build(repository, paths, now, known, nullptr, stop);
}

SnapshotCommands::Made SnapshotCommands::build(const std::string& repository, const std::vector<std::string>& paths,
                                               std::int64_t now, const Known& known, const StagedEntries* stagedRead,
                                               std::stop_token stop) const {
    // The temporary index lives in a folder of this snapshot's own (see
    // WorkFolder): two programs (or two repositories of one) saving in the
    // same second never share one, and git never writes one through a link
    // someone put in its place.
    const WorkFolder folder(*files, std::to_string(now) + "-" + std::to_string(paths.size()) + "-");
    const std::string workingIndex = folder.path() + "/index";
    const auto removeIndexes = [&] { removeIndexQuietly(*files, workingIndex); };

    try {
        const bool hasHead = known.head.has_value();
        const std::string head = known.head.value_or("");
        const TreeBuild working(workingIndex);
        // The index's versions need a tree and a commit of their own only
        // where the index differs from HEAD at the paths; otherwise the
        // snapshot's only parent is HEAD, and its message says so (an undo
        // then leaves the index alone). Their tree is written first, in the
        // same temporary index, which then takes the working tree's
        // version (or absence) of every path.
        const bool indexAsHead = hasHead && known.indexAsHead;
        std::optional<StagedEntries> read;
        if (!indexAsHead) read = stagedRead ? *stagedRead : stagedEntries(executor, repository, paths, hasHead, stop);
        // Where the paths allow it, the trees are HEAD's with the folders on
        // the way to the paths written again; otherwise they are built in the
        // temporary index, started from HEAD's tree.
        std::string staged;
        std::string worktree;
        if (auto folded = foldedTrees(executor, repository, paths, head, read ? &*read : nullptr, working.plain.environment,
                                      stop)) {
            staged = std::move(folded->staged);
            worktree = std::move(folded->worktree);
        } else {
            if (read) staged = stagedTree(executor, repository, *read, head, working, stop);
            worktree = workingTree(executor, repository, paths, head, working, stop, !indexAsHead);
            requireHeld(executor, repository, worktree, paths, stop);
        }

        const auto commitTree = [&](const std::string& tree, const std::vector<std::string>& parents,
                                    std::string_view subject) {
            std::vector<std::string> arguments{"commit-tree", tree};
            for (const auto& parent : parents) arguments.insert(arguments.end(), {"-p", parent});
            arguments.insert(arguments.end(), {"-m", std::string(subject)});
            if (subject == snapshotMessage) {
                arguments.insert(arguments.end(), {"-m", std::string(ownBytesNote)});
                if (indexAsHead) arguments.insert(arguments.end(), {"-m", std::string(indexAsHeadNote)});
            }
            return write::trimmedOutput(
                executor.run(arguments, repository, write::addingObjects(working.plain.environment), stop));
        };
        std::vector<std::string> parents;
        if (hasHead) parents.push_back(head);
        if (!indexAsHead) parents.push_back(commitTree(staged, parents, indexSubject));
        const std::string commit = commitTree(worktree, parents, snapshotMessage);

        const std::string reference = "refs/tarv/snapshots/" + std::to_string(now) + "-" + commit.substr(0, 7);
        executor.run({"update-ref", reference, commit}, repository, write::writing(), stop);
        removeIndexes();
        return {reference, known.gitDirectory};
    } catch (...) {
        removeIndexes();
        throw;
    }
}

namespace {

// The work folders in the private temporary folder whose maker is gone (its
// owner mark free); one without a mark once it is old.
void removeWorkFolders(const core::FileStore& files) {
    const std::string temporary = files.temporaryDirectory();
    std::vector<std::string> names;
    try {
        names = files.contentsOfDirectory(temporary);
    } catch (...) {
        return;
    }
    for (const auto& name : names) {
        if (!name.starts_with(workFolderPrefix) || name.starts_with(SnapshotCommands::temporaryIndexPrefix)) continue;
        const std::string path = temporary + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        const std::string mark = path + "/" + std::string(workFolderOwner);
        if (::lstat(mark.c_str(), &info) == 0) {
            if (const auto owner = OwnerMark::takeOver(mark)) removeQuietly(files, path);
            continue;
        }
        std::error_code error;
        const auto written = std::filesystem::last_write_time(path, error);
        if (!error && std::filesystem::file_time_type::clock::now() - written > unmarkedPatience) {
            removeQuietly(files, path);
        }
    }
}

}  // namespace

void SnapshotCommands::removeLeftovers(const core::FileStore& files, const std::string& gitDirectory) {
    removeWorkFolders(files);
    std::vector<std::string> names;
    try {
        names = files.contentsOfDirectory(gitDirectory);
    } catch (...) {
        return;
    }
    const std::unordered_set<std::string> present(names.begin(), names.end());
    // The marks taken over (their programs gone), by index; none: still held.
    std::map<std::string, std::optional<OwnerMark>> owners;
    for (const auto& name : names) {
        if (!name.starts_with(temporaryIndexPrefix) || name.ends_with(ownerSuffix)) continue;
        const std::string stem(stemOf(name));
        const std::string mark = stem + std::string(ownerSuffix);
        const std::string path = gitDirectory + "/" + name;
        if (!present.contains(mark)) {
            // Of an earlier form, or a step that marks nothing: gone once old.
            std::error_code error;
            const auto written = std::filesystem::last_write_time(path, error);
            if (!error && std::filesystem::file_time_type::clock::now() - written > unmarkedPatience) {
                removeQuietly(files, path);
            }
            continue;
        }
        auto owner = owners.find(stem);
        if (owner == owners.end()) {
            owner = owners.emplace(stem, OwnerMark::takeOver(gitDirectory + "/" + mark)).first;
        }
        if (owner->second) removeQuietly(files, path);
    }
    // A mark left alone (its indexes already gone) goes too once free.
    for (const auto& name : names) {
        if (name.starts_with(temporaryIndexPrefix) && name.ends_with(ownerSuffix)) {
            const std::string stem = name.substr(0, name.size() - ownerSuffix.size());
            if (!owners.contains(stem)) OwnerMark::takeOver(gitDirectory + "/" + name);
        }
    }
}

std::vector<std::string> SnapshotCommands::pathsTouchedBy(const std::vector<core::FileChange>& changes) {
    std::vector<std::string> paths;
    paths.reserve(changes.size());
    for (const auto& change : changes) {
        paths.push_back(change.path);
        if (change.kind == core::ChangeKind::renamed && change.originalPath) paths.push_back(*change.originalPath);
    }
    return paths;
}

SnapshotCommands::DiscardGroups SnapshotCommands::groupsOf(const std::vector<core::FileChange>& changes) {
    DiscardGroups groups;
    for (const auto& change : changes) {
        switch (change.kind) {
            case core::ChangeKind::untracked:
                groups.untracked.push_back(change.path);
                break;
            case core::ChangeKind::added:
            case core::ChangeKind::copied:
                groups.toRemove.push_back(change.path);
                break;
            case core::ChangeKind::renamed:
                groups.toRemove.push_back(change.path);
                if (change.originalPath) groups.toRestore.push_back(*change.originalPath);
                break;
            case core::ChangeKind::modified:
            case core::ChangeKind::deleted:
            case core::ChangeKind::typeChanged:
                groups.toRestore.push_back(change.path);
                break;
            case core::ChangeKind::conflicted:
                write::refuse(WriteMessages::conflictPrefix, change.path, WriteMessages::conflictSuffix);
        }
    }
    return groups;
}

void SnapshotCommands::discard(const std::string& repository, const std::vector<core::FileChange>& changes,
                               std::stop_token stop) const {
    std::vector<std::string> done;
    discard(repository, changes, done, stop);
}

void SnapshotCommands::discard(const std::string& repository, const std::vector<core::FileChange>& changes,
                               std::vector<std::string>& done, std::stop_token stop) const {
    discardGroups(repository, groupsOf(changes), false, done, stop);
}

void SnapshotCommands::discardListed(const std::string& repository, const std::vector<core::FileChange>& changes,
                                     std::vector<std::string>& done, std::stop_token stop) const {
    const bool indexAsHead = std::none_of(changes.begin(), changes.end(), [](const core::FileChange& change) {
        return change.hasStagedChanges && change.kind != core::ChangeKind::untracked;
    });
    discardGroups(repository, groupsOf(changes), indexAsHead, done, stop);
}

void SnapshotCommands::discardGroups(const std::string& repository, const DiscardGroups& groups, bool indexAsHead,
                                     std::vector<std::string>& done, std::stop_token stop) const {
    removeUntracked(repository, groups.untracked, done, stop);
    if (!groups.toRemove.empty()) {
        patiently(lockPatience, [&] {
            write::runWithPathsOnInput(executor, {"rm", "-f", "-q"}, groups.toRemove, repository,
                                       write::writingPaths(), stop);
        });
        done.insert(done.end(), groups.toRemove.begin(), groups.toRemove.end());
    }
    if (indexAsHead && !groups.toRestore.empty()) {
        // The index holds HEAD's versions: they are written out from it.
        patiently(lockPatience, [&] {
            executor.run({"checkout-index", "-f", "-u", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(groups.toRestore)), stop);
        });
        done.insert(done.end(), groups.toRestore.begin(), groups.toRestore.end());
        return;
    }
    restoreFromHead(repository, groups.toRestore, done, stop);
}

void SnapshotCommands::removeUntracked(const std::string& repository, const std::vector<std::string>& paths,
                                       std::vector<std::string>& done, std::stop_token stop) const {
    // Untracked files and links are removed here, as "clean" would remove
    // them, at the cost of one unlink each; a folder (a repository inside
    // this one) is left to "clean" itself, which decides about it.
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        if (presence(repository, path) == Presence::folder) {
            folders.push_back(path);
        } else {
            removeWorkingFile(*files, repository, path);
            done.push_back(path);
        }
    }
    // "clean" cannot read paths from its input: its paths go in groups.
    for (auto group : PathChunks::split(folders)) {
        executor.run(PathChunks::arguments({"clean", "-f", "-q", "--"}, group), repository, write::writingPaths(),
                     stop);
        done.insert(done.end(), group.begin(), group.end());
    }
}

void SnapshotCommands::restoreFromHead(const std::string& repository, const std::vector<std::string>& paths,
                                       std::vector<std::string>& done, std::stop_token stop) const {
    if (paths.empty()) return;
    // HEAD's entries go into the index, then out to the working tree: the
    // same as "restore --source=HEAD --staged --worktree" at a cost that
    // follows the number of files, not files times paths, and in two steps
    // whose first alone may have completed (a failure says so). What HEAD holds
    // as something else than a file or a link, or not at all, takes that
    // restore itself (before the first commit it fails there, as it must).
    const TreeEntries head = entriesOf(executor, repository, "HEAD", paths, stop);
    if (!head.records.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "-z", "--index-info"}, repository,
                         writingInput(core::toBytes(head.records)), stop);
        });
        patiently(lockPatience, [&] {
            executor.run({"checkout-index", "-f", "-u", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(head.files)), stop);
        });
        done.insert(done.end(), head.files.begin(), head.files.end());
    }
    std::vector<std::string> rest = head.others;
    rest.insert(rest.end(), head.absent.begin(), head.absent.end());
    if (!rest.empty()) {
        patiently(lockPatience, [&] {
            write::runWithPathsOnInput(executor, {"restore", "--source=HEAD", "--staged", "--worktree"}, rest,
                                       repository, write::writingPaths(), stop);
        });
        done.insert(done.end(), rest.begin(), rest.end());
    }
}

void SnapshotCommands::restore(const std::string& repository, const std::string& reference,
                               const std::vector<std::string>& paths, std::stop_token stop) const {
    if (paths.empty()) return;
    restore(repository, reference, parentsOf(repository, reference, stop), paths, stop);
}

void SnapshotCommands::restore(const std::string& repository, const std::string& reference, const Parents& parents,
                               const std::vector<std::string>& paths, std::stop_token stop) const {
    if (paths.empty()) return;
    restoreWorkingFiles(repository, reference, parents.ownBytes, paths, stop);
    // Then the staged versions, when the snapshot kept them, and the index
    // is refreshed so that the files written above count as unchanged where
    // they match them: at those of the paths it holds, when they are few.
    // A snapshot made while the index held HEAD's versions leaves the index
    // alone (each file written differs from its entry, or has none).
    if (!parents.staged) return;
    restoreStaged(repository, parents, paths, stop);
    refreshIndex(repository, paths, stop);
}

void SnapshotCommands::refreshIndex(const std::string& repository, const std::vector<std::string>& paths,
                                    std::stop_token stop) const {
    if (!PathScope::names(paths)) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "-q", "--refresh"}, repository, write::writing({0, 1}), stop);
        });
        return;
    }
    auto listed = executor.run(PathScope::arguments({"ls-files", "-z"}, paths), repository, PathScope::literal({}),
                               stop);
    std::vector<std::string> tracked;
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view path) {
        if (!path.empty()) tracked.emplace_back(path);
    });
    patiently(lockPatience, [&] {
        write::runWithPathsOnInput(executor, {"add", "--refresh"}, tracked, repository, write::writingPaths({0, 1}),
                                   stop);
    });
}

void SnapshotCommands::restoreStaged(const std::string& repository, const Parents& parents,
                                     const std::vector<std::string>& paths, std::stop_token stop) const {
    // The index entries of the paths become those of the staged commit (a
    // path it does not hold leaves the index), where the index still holds
    // what the discard left: one changed since (a commit or an add made
    // after the discard) is later work, which the undo leaves as it is.
    const std::vector<std::string> untouched = indexAsDiscardLeft(repository, parents.head, paths, stop);
    if (untouched.empty()) return;
    const TreeEntries entries = entriesOf(executor, repository, *parents.staged, untouched, stop);
    const std::string records = entries.records + entries.otherRecords;
    const std::vector<std::string>& gone = entries.absent;
    if (!records.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "-z", "--index-info"}, repository, writingInput(core::toBytes(records)),
                         stop);
        });
    }
    if (!gone.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "--force-remove", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(gone)), stop);
        });
    }
}

std::vector<std::string> SnapshotCommands::indexAsDiscardLeft(const std::string& repository,
                                                              const std::optional<std::string>& head,
                                                              const std::vector<std::string>& paths,
                                                              std::stop_token stop) const {
    // The discard left HEAD's entry of that moment (none where HEAD held
    // none, and before the first commit); a path in conflict now is not as
    // it left it.
    std::unordered_map<std::string, std::string> left;
    if (head) {
        const TreeEntries entries = entriesOf(executor, repository, *head, paths, stop);
        left = recordsByPath(entries.records + entries.otherRecords);
    }
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    std::unordered_map<std::string, std::string> now;
    std::unordered_set<std::string> conflicted;
    auto listed = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                               PathScope::literal({}), stop);
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
        // "<mode> <id> <stage>\t<path>"
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos || tab < 2 || !wanted.contains(record.substr(tab + 1))) return;
        const std::string path(record.substr(tab + 1));
        if (record[tab - 1] != '0') {
            conflicted.insert(path);
            return;
        }
        now.emplace(path, std::string(record.substr(0, tab - 2)));
    });
    std::vector<std::string> untouched;
    for (const auto& path : paths) {
        const auto before = left.find(path);
        const auto after = now.find(path);
        const bool same = before == left.end() ? after == now.end() : after != now.end() && after->second == before->second;
        if (same && !conflicted.contains(path)) untouched.push_back(path);
    }
    return untouched;
}

void SnapshotCommands::restoreWorkingFiles(const std::string& repository, const std::string& reference, bool ownBytes,
                                           const std::vector<std::string>& paths, std::stop_token stop) const {
    // The snapshot's files and links of the paths, and what it holds inside
    // those that were folders, are written to the working tree: as their
    // own bytes when the snapshot kept them so, otherwise through a
    // temporary index of their own and checkout-index (and so through the
    // filters they were saved with). A path the snapshot does not hold is
    // removed from the working tree; a submodule is left as it is. The
    // user's index is not touched here.
    const TreeEntries entries = entriesOf(executor, repository, reference, paths, stop,
                                          ownBytes ? Sizes::listed : Sizes::left, Inside::counted);
    if (ownBytes) {
        WorkingFileBytes{executor, files}.write(repository, entries.sized, paths, stop);
    } else if (!entries.records.empty()) {
        const WorkFolder folder(*files, "undo-");
        const TreeBuild build(folder.path() + "/index");
        executor.run({"update-index", "-z", "--index-info"}, repository,
                     build.withInput(core::toBytes(entries.records)), stop);
        executor.run({"checkout-index", "-f", "-a"}, repository, build.plain, stop);
    }
    for (const auto& path : entries.absent) {
        if (presence(repository, path) != Presence::folder) removeWorkingFile(*files, repository, path);
    }
}

std::string SnapshotCommands::gitDirectoryOf(const std::string& repository, std::stop_token stop) const {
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
    const std::string_view output = shown.stdoutBytes();
    const std::size_t end = std::min(output.find('\0'), output.size());
    std::vector<std::string> ids;
    bytes::forEachPiece(output.substr(0, end), ' ', [&](std::string_view id) { ids.emplace_back(core::text::trimmed(std::string(id))); });
    Parents parents;
    parents.ownBytes = output.substr(end).find(ownBytesNote) != std::string_view::npos;
    const bool indexAsHead = output.substr(end).find(indexAsHeadNote) != std::string_view::npos;
    if (ids.size() >= 2) {
        parents.head = ids.front();
        parents.staged = ids.back();
    } else if (ids.size() == 1 && indexAsHead) {
        parents.head = ids.front();
    } else if (ids.size() == 1) {
        auto subject = executor.run({"show", "-s", "--format=%s", ids.back()}, repository, stop);
        (write::trimmedOutput(subject) == indexSubject ? parents.staged : parents.head) = ids.back();
    }
    return parents;
}

std::vector<std::string> SnapshotCommands::changedSinceDiscard(const std::string& repository,
                                                               const std::string& reference,
                                                               const std::string& recorded,
                                                               const std::vector<std::string>& paths,
                                                               std::stop_token stop) const {
    // What is at the paths now, files and links (inside a folder too), as
    // the record holds it; each is set against what the discard left there.
    const TreeEntries now = entriesOf(executor, repository, recorded, paths, stop, Sizes::left, Inside::counted);
    std::vector<std::string> present = now.files;
    present.insert(present.end(), now.others.begin(), now.others.end());
    if (present.empty()) return {};
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    std::unordered_set<std::string> changed;
    const auto mark = [&](std::string_view path) { changed.insert(std::string(*wantedOwner(wanted, path, Inside::counted))); };
    const Parents parents = parentsOf(repository, reference, stop);
    // The discard left each path as HEAD of that moment held it (nothing
    // where HEAD held nothing, or before the first commit).
    if (!parents.head) {
        for (const auto& path : present) mark(path);
    } else {
        const TreeEntries left = entriesOf(executor, repository, *parents.head, present, stop);
        for (const auto& path : left.absent) mark(path);
        const auto leftEntries = recordsByPath(left.records + left.otherRecords);
        const auto nowEntries = recordsByPath(now.records + now.otherRecords);
        // A link or a submodule is the same when its entry is; a regular
        // file when its bytes are those a checkout of HEAD's entry writes.
        std::string checkedOut;
        std::vector<std::string> regular;
        bytes::forEachPiece(left.records, '\0', [&](std::string_view record) {
            const std::string path(record.substr(record.find('\t') + 1));
            const std::string& was = leftEntries.at(path);
            const std::string& is = nowEntries.at(path);
            const bool wasFile = !was.starts_with("120000 ");
            const bool isFile = !is.starts_with("120000 ") && !is.starts_with("160000 ");
            if (wasFile && isFile) {
                checkedOut.append(record).push_back('\0');
                regular.push_back(path);
            } else if (was != is) {
                mark(path);
            }
        });
        for (const auto& path : left.others) {
            if (leftEntries.at(path) != nowEntries.at(path)) mark(path);
        }
        if (regular.size() <= comparedAlone) {
            for (const auto& path : differFromCheckout(repository, leftEntries, nowEntries, regular, stop)) mark(path);
        } else {
            const auto ids = idsAsCheckedOut(repository, checkedOut, regular, stop);
            for (const auto& path : regular) {
                const std::string& is = nowEntries.at(path);
                if (is.substr(is.find(' ') + 1) != ids.at(path)) mark(path);
            }
        }
    }
    // A path that stands as the recovery point holds it (one an
    // interrupted discard never reached, or one made again byte for byte)
    // is no later edit: writing it back changes nothing.
    if (!changed.empty()) {
        const TreeEntries before = entriesOf(executor, repository, reference, paths, stop, Sizes::left, Inside::counted);
        const auto nowByPath = entriesByOwner(wanted, now.records + now.otherRecords);
        const auto beforeByPath = entriesByOwner(wanted, before.records + before.otherRecords);
        std::erase_if(changed, [&](const std::string& path) {
            const auto is = nowByPath.find(path);
            const auto was = beforeByPath.find(path);
            return is != nowByPath.end() && was != beforeByPath.end() && is->second == was->second;
        });
    }
    std::vector<std::string> inOrder;
    for (const auto& path : paths) {
        if (changed.contains(path)) inOrder.push_back(path);
    }
    return inOrder;
}

namespace {

// Whether the working file at `path` is a regular file of `mode`
// ("100644" or "100755", as a checkout makes it) holding exactly `bytes`.
bool fileHolds(const std::string& repository, const std::string& path, std::string_view mode, std::string_view bytes) {
    if (!WorkingFileBytes::isPlainFile(repository, path)) return false;
    struct stat info {};
    const std::string full = repository + "/" + path;
    if (::lstat(full.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != bytes.size()) return false;
    if (((info.st_mode & S_IXUSR) != 0) != (mode == "100755")) return false;
    std::ifstream in(full, std::ios::binary);
    std::string held(bytes.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    return in.gcount() == static_cast<std::streamsize>(held.size()) && in.peek() == std::ifstream::traits_type::eof() &&
           held == bytes;
}

}  // namespace

bool SnapshotCommands::asDiscardLeft(const std::string& repository, const Parents& parents,
                                     const std::vector<std::string>& paths, std::stop_token stop) const {
    if (!parents.head || paths.empty() || paths.size() > comparedAlone) return false;
    const TreeEntries left = entriesOf(executor, repository, *parents.head, paths, stop);
    if (!left.others.empty()) return false;
    // Where HEAD held nothing the discard left nothing.
    for (const auto& path : left.absent) {
        if (presence(repository, path) != Presence::missing) return false;
    }
    // Each file as a checkout of HEAD's entry writes it (filters, line
    // endings and all), one git each, against the working file's bytes.
    const auto entries = recordsByPath(left.records);
    for (const auto& path : left.files) {
        const std::string& entry = entries.at(path);  // "<mode> <id>"
        const std::string mode = entry.substr(0, entry.find(' '));
        if (mode == "120000") return false;
        // A version git cannot give (its object lost) cannot be told apart.
        try {
            const auto written = executor.run(
                {"cat-file", "--filters", "--path=" + path, entry.substr(entry.find(' ') + 1)}, repository, stop);
            if (!fileHolds(repository, path, mode, written.stdoutBytes())) return false;
        } catch (const core::GitError&) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SnapshotCommands::differFromCheckout(
    const std::string& repository, const std::unordered_map<std::string, std::string>& left,
    const std::unordered_map<std::string, std::string>& now, const std::vector<std::string>& paths,
    std::stop_token stop) const {
    // The recorded files' bytes, with one "cat-file --batch".
    const auto idOf = [](const std::string& entry) { return entry.substr(entry.find(' ') + 1); };
    core::Bytes input;
    for (const auto& path : paths) {
        const std::string id = idOf(now.at(path));
        input.insert(input.end(), id.begin(), id.end());
        input.push_back('\n');
    }
    GitExecutor::Options batch;
    batch.stdin = std::move(input);
    const auto recorded = executor.run({"cat-file", "--batch"}, repository, batch, stop);
    std::string_view output = recorded.stdoutBytes();
    std::unordered_map<std::string, std::string_view> bytesOf;
    for (const auto& path : paths) {
        // "<id> blob <size>\n<bytes>\n"
        const std::size_t end = output.find('\n');
        const std::string_view header = output.substr(0, end);
        const std::size_t space = header.rfind(' ');
        const auto size = space == std::string_view::npos ? std::nullopt : bytes::decimal(header.substr(space + 1));
        if (end == std::string_view::npos || !size || output.size() - end - 1 < static_cast<std::size_t>(*size)) {
            throw core::GitError::commandFailed("git cat-file --batch", 0, "git did not give " + path);
        }
        bytesOf.emplace(path, output.substr(end + 1, static_cast<std::size_t>(*size)));
        output.remove_prefix(std::min(output.size(), end + 1 + static_cast<std::size_t>(*size) + 1));
    }
    // HEAD's version of each, as a checkout writes it there (filters, line
    // endings and all), one path at a time.
    std::vector<std::string> differing;
    for (const auto& path : paths) {
        const auto written = executor.run({"cat-file", "--filters", "--path=" + path, idOf(left.at(path))},
                                          repository, stop);
        if (written.stdoutBytes() != bytesOf.at(path)) differing.push_back(path);
    }
    return differing;
}

std::unordered_map<std::string, std::string> SnapshotCommands::idsAsCheckedOut(const std::string& repository,
                                                                               const std::string& records,
                                                                               const std::vector<std::string>& paths,
                                                                               std::stop_token stop) const {
    if (paths.empty()) return {};
    // The entries are checked out, as the discard wrote them (filters and
    // line endings included), into a work folder of their own (where nobody
    // else can put a link for git to write through), and each copy's own
    // bytes are hashed.
    const WorkFolder work(*files, "check-");
    const std::string folder = work.path() + "/files";
    const TreeBuild build(work.path() + "/index");
    executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(records)), stop);
    executor.run({"checkout-index", "-a", "--prefix=" + folder + "/"}, repository, build.plain, stop);
    std::vector<std::string> copies;
    copies.reserve(paths.size());
    for (const auto& path : paths) copies.push_back(folder + "/" + path);
    const std::vector<std::string> ids = WorkingFileBytes{executor, files}.ids(repository, copies, stop);
    std::unordered_map<std::string, std::string> byPath;
    for (std::size_t i = 0; i < paths.size(); ++i) byPath.emplace(paths[i], ids[i]);
    return byPath;
}

}  // namespace tarv::engine

/*
 * Helpers for the snapshot commands. WorkFolder makes a private 0700 folder under an unguessable
 * name, marks its owner, and removes it quietly when the object goes. entriesOf runs one ls-tree
 * and sorts its NUL-ended records into files and links, other entries, and absent paths;
 * wantedOwner maps each listed path to the wanted path it is or lies in. recordsByPath and
 * entriesByOwner index such records again. patiently retries when lockedByAnother sees another
 * process's index.lock, TreeBuild carries the environment for building a tree in a temporary
 * index, and notCheckedOut parses checkout-index complaints.
 */
#include "TarvEngine/Safety/SnapshotSupport.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine::snapshots {

// Every exception is swallowed, so cleanup after a failure or in a destructor never throws.
void removeQuietly(const core::FileStore& files, const std::string& path) {
    try {
        files.removeItem(path);
    } catch (...) {
    }
}

WorkFolder::WorkFolder(const core::FileStore& files, const std::string& label) : files_(files) {
    // The label is followed by 16 random hex digits. mkdir fails on a name that already exists, so
    // a taken name throws instead of being reused.
    path_ = files.temporaryDirectory() + "/" + std::string(workFolderPrefix) + label + UnpredictableName::hex(16);
    if (::mkdir(path_.c_str(), 0700) != 0) {
        throw core::GitError::commandFailed("mkdir " + path_, 1, "cannot make " + path_ + ": " + std::strerror(errno));
    }
    // If the owner mark cannot be made, the folder is still used, just unmarked.
    try {
        owner_.emplace(path_ + "/" + std::string(workFolderOwner), "mkdir " + path_);
    } catch (const core::GitError&) {
        // Unmarked: removed by others only once old.
    }
}

WorkFolder::~WorkFolder() {
    // The owner mark is released before the folder holding it is removed.
    owner_.reset();
    removeQuietly(files_, path_);
}

void removeIndexQuietly(const core::FileStore& files, const std::string& index) {
    removeQuietly(files, index);
    // A git stopped half-way may leave its lock as "<index>.lock" beside the index.
    removeQuietly(files, index + ".lock");
}

bool lockedByAnother(const core::GitError& error) {
    const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
    // Only a CommandFailed whose stderr contains both "index.lock" and "File exists" counts. Any
    // other error is false, so patiently rethrows it.
    return failed != nullptr && failed->stderr.find("index.lock") != std::string::npos &&
           failed->stderr.find("File exists") != std::string::npos;
}

// For example, {"a", "b/c"} gives "a\0b/c\0", and an empty span gives no bytes.
core::Bytes nulSeparated(std::span<const std::string> paths) {
    core::Bytes input;
    for (const auto& path : paths) {
        input.insert(input.end(), path.begin(), path.end());
        input.push_back(0);
    }
    return input;
}

GitExecutor::Options writingInput(core::Bytes input, std::map<std::string, std::string> environment) {
    GitExecutor::Options options = write::writing();
    options.stdin = std::move(input);
    options.environment = std::move(environment);
    return options;
}

Presence presence(const std::string& repository, const std::string& path) {
    std::error_code error;
    // symlink_status does not follow a link, so a link to a folder is Presence::other. A failed
    // look other than not_found also yields other.
    const auto status = std::filesystem::symlink_status(std::filesystem::path(repository) / path, error);
    if (status.type() == std::filesystem::file_type::not_found) return Presence::missing;
    return status.type() == std::filesystem::file_type::directory ? Presence::folder : Presence::other;
}

namespace {

// "<mode> <type> <id>\t<path>" as the entry it names.
WorkingFileBytes::Entry entryOf(std::string_view record) {
    const std::size_t tab = record.find('\t');
    std::string_view fields[2];
    std::string_view id;
    bytes::takeFields(record.substr(0, tab), ' ', 2, fields, id);
    // The entry keeps the mode, the id and the path after the tab; the type field is dropped.
    return {std::string(fields[0]), std::string(id), std::string(record.substr(tab + 1))};
}

}  // namespace

const std::string_view* wantedOwner(const std::unordered_set<std::string_view>& wanted, std::string_view path,
                                    Inside inside) {
    // An exact match wins even when inside is counted.
    if (const auto match = wanted.find(path); match != wanted.end()) return &*match;
    if (inside == Inside::left) return nullptr;
    // Ancestors are tried from the longest: "a/b/c" checks "a/b", then "a". slash > 0 stops before
    // an empty prefix. The returned pointer lives only as long as `wanted`.
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (const auto match = wanted.find(path.substr(0, slash)); match != wanted.end()) return &*match;
    }
    return nullptr;
}

TreeEntries entriesOf(const GitExecutor& executor, const std::string& repository, const std::string& tree,
                      const std::vector<std::string>& paths, std::stop_token stop, Entries kept, Inside inside) {
    TreeEntries entries;
    // No paths means no git call and empty entries.
    if (paths.empty()) return entries;
    // The views point into `paths`, which outlives the set.
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    // Only the paths (and what lies inside them) are listed, when they are
    // few; the filter below picks the same entries either way.
    auto listing = executor.run(PathScope::arguments({"ls-tree", "-r", "-z", "--end-of-options", tree}, paths),
                                repository, PathScope::literal({}), stop);
    // Owners seen, so a wanted folder listed only through its contents (with Inside::counted) is
    // not reported absent.
    std::unordered_set<std::string_view> found;
    bytes::forEachPiece(listing.stdoutBytes(), '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return;
        const std::string_view path = record.substr(tab + 1);
        const std::string_view* owner = wantedOwner(wanted, path, inside);
        if (owner == nullptr) return;
        found.insert(*owner);
        // Only modes 100644, 100755 and 120000 with type blob land in records and files. Anything
        // else, such as a submodule's commit, goes to otherRecords.
        if (record.starts_with("100644 blob ") || record.starts_with("100755 blob ") ||
            record.starts_with("120000 blob ")) {
            entries.records.append(record).push_back('\0');
            entries.files.emplace_back(path);
            if (kept == Entries::listed) entries.listed.push_back(entryOf(record));
        } else {
            entries.otherRecords.append(record).push_back('\0');
            entries.others.emplace_back(path);
        }
    });
    // absent follows the caller's order.
    for (const auto& path : paths) {
        if (!found.contains(path)) entries.absent.push_back(path);
    }
    return entries;
}

void removeWorkingFile(const core::FileStore& files, const std::string& repository, const std::string& path) {
    try {
        files.removeFromWorkingTree(repository, path);
    } catch (const std::system_error& error) {
        // A store failure is reported as a failed "git clean", so callers handle one error type.
        throw core::GitError::commandFailed("git clean -f -q -- " + path, 1,
                                            "failed to remove " + path + ": " + error.code().message());
    }
}

std::unordered_map<std::string, std::string> recordsByPath(std::string_view records) {
    std::unordered_map<std::string, std::string> byPath;
    bytes::forEachPiece(records, '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        const std::size_t firstSpace = record.find(' ');
        const std::size_t secondSpace = record.find(' ', firstSpace + 1);
        // Records with no tab, or fewer than two spaces before it, are skipped. "100644 blob
        // abc\tdir/f" maps "dir/f" to "100644 abc". On a duplicate path, emplace keeps the first.
        if (tab == std::string_view::npos || secondSpace == std::string_view::npos || secondSpace > tab) return;
        byPath.emplace(record.substr(tab + 1), std::string(record.substr(0, firstSpace)) + " " +
                                                   std::string(record.substr(secondSpace + 1, tab - secondSpace - 1)));
    });
    return byPath;
}

std::unordered_map<std::string, std::string> entriesByOwner(const std::unordered_set<std::string_view>& wanted,
                                                            std::string_view records) {
    std::unordered_map<std::string, std::string> byOwner;
    bytes::forEachPiece(records, '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return;
        if (const auto* owner = wantedOwner(wanted, record.substr(tab + 1), Inside::counted)) {
            // Each owner gathers its NUL-ended records in listing order.
            byOwner[std::string(*owner)].append(record).push_back('\0');
        }
    });
    return byOwner;
}

std::map<std::string, std::string> authorship() {
    return {
        {"GIT_AUTHOR_NAME", SnapshotCommands::authorName},
        {"GIT_COMMITTER_NAME", SnapshotCommands::authorName},
        {"GIT_AUTHOR_EMAIL", SnapshotCommands::authorEmail},
        {"GIT_COMMITTER_EMAIL", SnapshotCommands::authorEmail},
    };
}

TreeBuild::TreeBuild(const std::string& index) {
    plain = write::privately(authorship());
    plain.environment["GIT_INDEX_FILE"] = index;
    // naming is copied after GIT_INDEX_FILE is set, so both forms use the temporary index; naming
    // differs only by the literal-pathspec variables.
    naming = plain;
    for (const auto& [key, value] : GitEnvironment::literalPathspecs()) naming.environment[key] = value;
}

GitExecutor::Options TreeBuild::withInput(core::Bytes input) const {
    GitExecutor::Options options = plain;
    options.stdin = std::move(input);
    return options;
}

bool inside(std::string_view path, std::string_view folder) {
    // "a/b" and "a" are inside "a", but "ab" is not.
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

NotCheckedOut notCheckedOut(std::string_view said) {
    constexpr std::string_view ending = " already exists, no checkout\n";
    NotCheckedOut found;
    // The search restarts at the front because each handled line is cut off the start of `said`.
    for (std::size_t at = said.find(ending); at != std::string_view::npos; at = said.find(ending)) {
        const std::string_view line = said.substr(0, at);
        // Text on earlier lines before this ending is some other message.
        if (line.find('\n') != std::string_view::npos) found.onlyThose = false;
        // The path is what stands on the ending's own line. "x already exists, no checkout\n"
        // gives x, and onlyThose stays true.
        found.paths.emplace_back(line.substr(line.rfind('\n') == std::string_view::npos ? 0 : line.rfind('\n') + 1));
        said.remove_prefix(at + ending.size());
    }
    // Anything left after the last ending is other output.
    if (!said.empty()) found.onlyThose = false;
    return found;
}

}  // namespace tarv::engine::snapshots

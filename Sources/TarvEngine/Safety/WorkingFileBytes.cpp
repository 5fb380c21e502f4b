#include "TarvEngine/Safety/WorkingFileBytes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Patch/GitPathQuoting.hpp"

namespace tarv::engine {

namespace {

// The blobs of one "cat-file --batch" run add up to at most this many bytes
// (a larger blob is read alone).
constexpr std::int64_t batchBytes = 32 << 20;

[[noreturn]] void cannotWrite(const std::string& path, const std::string& why) {
    throw core::GitError::commandFailed("write " + path, 1, "cannot restore " + path + ": " + why);
}

// One path per line for a command that reads "--stdin-paths": a path git
// would quote (a line feed in it, a leading double quote) goes C-quoted,
// which git reads back exactly.
core::Bytes pathLines(const std::vector<std::string>& paths) {
    core::Bytes input;
    for (const auto& path : paths) {
        const std::string line = GitPathQuoting::name("", path);
        input.insert(input.end(), line.begin(), line.end());
        input.push_back('\n');
    }
    return input;
}

// Checks the place of `path` before anything is written: refuses when a
// folder stands where it goes, or a file or a link where one of its folders
// belongs that is not one of `replaceable` (those go to `inTheWay`).
// `folders` remembers the folders already seen, so a tree of many files
// costs one look per folder.
void checkPlace(const std::string& repository, const std::string& path,
                const std::unordered_set<std::string>& replaceable, std::unordered_set<std::string>& folders,
                std::unordered_set<std::string>& inTheWay) {
    struct stat info {};
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (folders.contains(folder)) continue;
        if (inTheWay.contains(folder)) return;  // made when written
        if (::lstat((repository + "/" + folder).c_str(), &info) != 0) return;  // made when written
        if (!S_ISDIR(info.st_mode)) {
            if (!replaceable.contains(folder)) cannotWrite(path, folder + " is not a folder");
            inTheWay.insert(folder);
            return;
        }
        folders.insert(folder);
    }
    if (::lstat((repository + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        cannotWrite(path, "a folder is in its place");
    }
}

// Puts `bytes` at `path` as the entry's kind of file, replacing whatever
// file or link is there (never following it).
void writeOne(const core::FileStore& files, const std::string& repository, const WorkingFileBytes::Entry& entry,
              std::string_view bytes) {
    using Kind = core::FileStore::WorkingTreeEntry;
    const Kind kind = entry.mode == "120000" ? Kind::link : entry.mode == "100755" ? Kind::executable : Kind::file;
    try {
        files.placeInWorkingTree(repository, entry.path, core::Bytes(bytes.begin(), bytes.end()), kind);
    } catch (const std::system_error& error) {
        cannotWrite(entry.path, error.code().message());
    }
}

// Reads the blobs of `batch` with one "cat-file --batch" and writes each.
void writeBatch(const GitExecutor& executor, const core::FileStore& files, const std::string& repository,
                std::span<const WorkingFileBytes::Entry> batch, std::stop_token stop) {
    core::Bytes input;
    for (const auto& entry : batch) {
        input.insert(input.end(), entry.id.begin(), entry.id.end());
        input.push_back('\n');
    }
    GitExecutor::Options options;
    options.stdin = std::move(input);
    const auto result = executor.run({"cat-file", "--batch"}, repository, options, stop);
    std::string_view output = result.stdoutBytes();
    for (const auto& entry : batch) {
        // "<id> blob <size>\n<bytes>\n"
        const std::size_t end = output.find('\n');
        const std::string_view header = output.substr(0, end);
        const std::size_t space = header.rfind(' ');
        const auto size = space == std::string_view::npos ? std::nullopt : bytes::decimal(header.substr(space + 1));
        if (end == std::string_view::npos || !size || !header.starts_with(entry.id) ||
            output.size() - end - 1 < static_cast<std::size_t>(*size)) {
            cannotWrite(entry.path, "git did not give its content (" + std::string(header) + ")");
        }
        writeOne(files, repository, entry, output.substr(end + 1, static_cast<std::size_t>(*size)));
        output.remove_prefix(std::min(output.size(), end + 1 + static_cast<std::size_t>(*size) + 1));
    }
}

}  // namespace

namespace {

// Whether `name` is of the form the store gives an entry before it takes
// its place.
bool isPlacedTemporary(std::string_view name) {
    using Store = core::FileStore;
    if (!name.starts_with(Store::placedTemporaryPrefix)) return false;
    const std::string_view digits = name.substr(Store::placedTemporaryPrefix.size());
    return digits.size() == Store::placedTemporaryDigits &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes the temporaries in the working-tree folder `folder` ("" for the
// top), and in the folders below it when `deep`, never through a link.
void removeTemporariesIn(const core::FileStore& files, const std::string& repository, const std::string& folder,
                         bool deep) {
    std::vector<std::string> names;
    try {
        names = files.contentsOfDirectory(folder.empty() ? repository : repository + "/" + folder);
    } catch (...) {
        return;
    }
    for (const auto& name : names) {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (isPlacedTemporary(name)) {
            try {
                files.removeFromWorkingTree(repository, path);
            } catch (...) {
            }
            continue;
        }
        struct stat info {};
        if (deep && name != ".git" && ::lstat((repository + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            removeTemporariesIn(files, repository, path, true);
        }
    }
}

}  // namespace

void WorkingFileBytes::removeLeftovers(const core::FileStore& files, const std::string& repository,
                                       const std::vector<std::string>& paths) {
    std::unordered_set<std::string> folders;
    for (const auto& path : paths) {
        const std::size_t slash = path.rfind('/');
        folders.insert(slash == std::string::npos ? std::string() : path.substr(0, slash));
        struct stat info {};
        if (::lstat((repository + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            removeTemporariesIn(files, repository, path, true);
        }
    }
    for (const auto& folder : folders) removeTemporariesIn(files, repository, folder, false);
}

bool WorkingFileBytes::isPlainFile(const std::string& repository, const std::string& path) {
    struct stat info {};
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (::lstat((repository + "/" + path.substr(0, slash)).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return false;
        }
    }
    return ::lstat((repository + "/" + path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// The ids "hash-object --no-filters --stdin-paths" gives for `paths`, with
// "-w" when `stored`.
std::vector<std::string> hashed(const GitExecutor& executor, const std::string& repository,
                                const std::vector<std::string>& paths, bool stored, std::stop_token stop) {
    if (paths.empty()) return {};
    std::vector<std::string> arguments{"hash-object", "--no-filters", "--stdin-paths"};
    if (stored) arguments.insert(arguments.begin() + 1, "-w");
    // Storing only adds objects: no keeper, as a read (write::addingObjects).
    GitExecutor::Options options{.stdin = pathLines(paths), .timeout = std::nullopt};
    const auto result = executor.run(arguments, repository, options, stop);
    std::vector<std::string> ids;
    bytes::forEachPiece(result.stdoutBytes(), '\n', [&](std::string_view id) { ids.emplace_back(id); });
    if (ids.size() != paths.size()) {
        throw core::GitError::commandFailed(stored ? "git hash-object -w --no-filters --stdin-paths"
                                                   : "git hash-object --no-filters --stdin-paths",
                                            1,
                                            (stored ? "stored " : "hashed ") + std::to_string(ids.size()) + " of " +
                                                std::to_string(paths.size()) + " files");
    }
    return ids;
}

}  // namespace

std::string WorkingFileBytes::store(const std::string& repository, const std::vector<std::string>& paths,
                                    std::stop_token stop) const {
    const std::vector<std::string> ids = hashed(executor, repository, paths, true, stop);
    std::string records;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat info {};
        const bool runnable = ::lstat((repository + "/" + paths[i]).c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
        records.append(runnable ? "100755 " : "100644 ").append(ids[i]).append("\t").append(paths[i]).push_back('\0');
    }
    return records;
}

std::vector<std::string> WorkingFileBytes::ids(const std::string& repository, const std::vector<std::string>& paths,
                                               std::stop_token stop) const {
    return hashed(executor, repository, paths, false, stop);
}

void WorkingFileBytes::write(const std::string& repository, const std::vector<Entry>& entries,
                             const std::vector<std::string>& replaceable, std::stop_token stop) const {
    const std::unordered_set<std::string> mayGo(replaceable.begin(), replaceable.end());
    std::unordered_set<std::string> folders;
    std::unordered_set<std::string> inTheWay;
    for (const auto& entry : entries) checkPlace(repository, entry.path, mayGo, folders, inTheWay);
    for (const auto& path : inTheWay) {
        try {
            files->removeFromWorkingTree(repository, path);
        } catch (const std::system_error& error) {
            cannotWrite(path, error.code().message());
        }
    }
    std::size_t start = 0;
    while (start < entries.size()) {
        std::size_t end = start + 1;
        std::int64_t size = entries[start].size;
        while (end < entries.size() && size + entries[end].size <= batchBytes) size += entries[end++].size;
        writeBatch(executor, *files, repository, std::span(entries).subspan(start, end - start), stop);
        start = end;
    }
}

}  // namespace tarv::engine

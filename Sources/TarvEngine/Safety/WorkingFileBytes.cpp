#include "TarvEngine/Safety/WorkingFileBytes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Patch/GitPathQuoting.hpp"
#include "TarvEngine/Safety/CheckoutPathRule.hpp"

namespace tarv::engine {

namespace {

// The longest header line "cat-file --batch" writes for a blob of ours
// ("<id> blob <size>").
constexpr std::size_t headerLimit = 256;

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

// Whether something stands in the way of writing `path`: a folder where it
// goes, or a file or a link where one of its folders belongs. Nothing is
// removed to make room: what stands there stays. `folders` remembers the
// folders already seen, so a tree of many files costs one look per folder.
bool blockedAt(const std::string& repository, const std::string& path, std::unordered_set<std::string>& folders) {
    struct stat info {};
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (folders.contains(folder)) continue;
        if (::lstat((repository + "/" + folder).c_str(), &info) != 0) return false;  // made when written
        if (!S_ISDIR(info.st_mode)) return true;
        folders.insert(folder);
    }
    return ::lstat((repository + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What an entry of `mode` is placed as.
core::FileStore::WorkingTreeEntry kindOf(const std::string& mode) {
    using Kind = core::FileStore::WorkingTreeEntry;
    return mode == "120000" ? Kind::link : mode == "100755" ? Kind::executable : Kind::file;
}

// Runs `step`, saying a failure of the store as one of restoring `path`.
template <class Step>
void writing(const std::string& path, Step step) {
    try {
        step();
    } catch (const std::system_error& error) {
        cannotWrite(path, error.code().message());
    }
}

// Takes the output of one "cat-file --batch" for `entries` (in their order)
// a piece at a time, "<id> blob <size>\n<bytes>\n" each, and writes each
// blob's bytes to its entry as they come: no more than the piece in hand
// is held, however large a blob, and an entry shows at its path once its
// blob is complete.
class BlobWriter {
public:
    BlobWriter(const core::FileStore& files, const std::string& repository,
               const std::vector<WorkingFileBytes::Entry>& entries, std::vector<std::string>& standing)
        : files_(files), repository_(repository), entries_(entries), standing_(standing) {}

    void take(std::string_view piece) {
        while (!piece.empty()) {
            if (!left_) {
                const std::size_t end = piece.find('\n');
                header_.append(piece.substr(0, std::min(end, headerLimit + 1)));
                if (header_.size() > headerLimit) refuse();
                if (end == std::string_view::npos) return;
                piece.remove_prefix(end + 1);
                startBlob();
                continue;
            }
            // The blob's bytes, then the line feed after them.
            if (*left_ > 0) {
                const std::size_t taken = std::min(*left_, piece.size());
                writing(entries_[next_].path, [&] { placing_->append(piece.substr(0, taken)); });
                piece.remove_prefix(taken);
                *left_ -= taken;
                continue;
            }
            if (piece.front() != '\n') refuse();
            piece.remove_prefix(1);
            writing(entries_[next_].path, [&] {
                if (!placing_->finishWithoutReplacing()) standing_.push_back(entries_[next_].path);
            });
            placing_.reset();
            left_.reset();
            ++next_;
        }
    }

    // Every blob came whole.
    void finish() const {
        if (next_ != entries_.size() || left_ || !header_.empty()) refuse();
    }

private:
    [[noreturn]] void refuse() const {
        const std::size_t at = std::min(next_, entries_.size() - 1);
        cannotWrite(entries_[at].path, "git did not give its content (" + header_.substr(0, headerLimit) + ")");
    }

    void startBlob() {
        if (next_ >= entries_.size() || !header_.starts_with(entries_[next_].id + " ")) refuse();
        const std::size_t space = header_.rfind(' ');
        const auto size = bytes::decimal(std::string_view(header_).substr(space + 1));
        if (!size || *size < 0) refuse();
        const WorkingFileBytes::Entry& entry = entries_[next_];
        writing(entry.path, [&] { placing_ = files_.startPlacing(repository_, entry.path, kindOf(entry.mode)); });
        left_ = static_cast<std::size_t>(*size);
        header_.clear();
    }

    const core::FileStore& files_;
    const std::string& repository_;
    const std::vector<WorkingFileBytes::Entry>& entries_;
    std::vector<std::string>& standing_;          // the paths where something stood
    std::size_t next_ = 0;                        // the entry whose blob comes next
    std::string header_;                          // its header line, as far as it came
    std::optional<std::size_t> left_;             // its bytes still to come, once the header is read
    std::unique_ptr<core::PlacedEntry> placing_;  // where they go
};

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
        if (!CheckoutPathRule::allows(path, CheckoutPathRule::Entry::other)) continue;  // never written there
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

void WorkingFileBytes::writeWhereNothingStands(const std::string& repository, const std::vector<Entry>& entries,
                                               std::vector<std::string>& standing, std::stop_token stop) const {
    for (const auto& entry : entries) {
        if (!CheckoutPathRule::allows(entry.path, CheckoutPathRule::entryOf(entry.mode))) {
            write::refuse(WriteMessages::restoreInvalidPath, entry.path, WriteMessages::restoreInvalidPathAfter);
        }
    }
    // What stands in an entry's way (put there by another program once the
    // caller took the place) keeps it from being written, and stays.
    std::unordered_set<std::string> folders;
    std::vector<Entry> placed;
    for (const auto& entry : entries) {
        if (blockedAt(repository, entry.path, folders)) {
            standing.push_back(entry.path);
        } else {
            placed.push_back(entry);
        }
    }
    if (placed.empty()) return;
    // Every blob with one git, written as it comes.
    core::Bytes input;
    for (const auto& entry : placed) {
        input.insert(input.end(), entry.id.begin(), entry.id.end());
        input.push_back('\n');
    }
    GitExecutor::Options options;
    options.stdin = std::move(input);
    BlobWriter writer(*files, repository, placed, standing);
    executor.runStreamed({"cat-file", "--batch"}, repository, options,
                         [&](std::string_view piece) { writer.take(piece); }, stop);
    writer.finish();
}

}  // namespace tarv::engine

/*
 * Reads what was moved aside into tree entries carrying git object ids, has git store the objects
 * it lacks, and later removes or returns those names only while each still holds what was read.
 * read walks each moved name, descending into folders in sorted name order, and readOne reports
 * every file or link it meets as a file, link, gone, not a file or changing. Each report keeps an
 * Identity of device, inode, size and both times. store checks that identity again before git
 * writes anything, and the removal functions compare it with the name as it stands.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/AsideSupport.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

// Reading what was moved aside one name at a time, saying what each held
// instead of failing the whole read, and removing a name only while it
// still holds what was read.
namespace tarv::engine {

using namespace aside;

namespace {

using Found = AsideFiles::Found;

AsideFiles::Identity identityOf(const struct stat& info) {
    // Times become nanoseconds: 2 seconds and 5 nanoseconds give 2000000005. Identities compare
    // equal only when all five fields match.
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

// The folder of `path` opened without following a link, and its last name.
struct Place {
    // folder may be invalid when the folder could not be opened; readOne then reports the name as
    // gone.
    core::Descriptor folder;
    std::string name;
};

Place placeOf(const std::string& repository, const std::string& path) {
    return {openFolder(repository, AsideFiles::folderOf(path)), nameOf(path)};
}

// Reads the regular file or link `name` of `folder` as an entry of a tree
// at `path`, without following a link or waiting.
Found readOne(int folder, const std::string& name, const AsideFiles::Moved& moved, std::size_t hexDigits) {
    Found found{moved, Found::What::gone};
    if (folder < 0) return found;
    struct stat before {};
    // Not following a link makes a link read as a link, never as its target; a failed stat counts
    // as gone.
    if (::fstatat(folder, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return found;
    found.identity = identityOf(before);
    if (S_ISLNK(before.st_mode)) {
        // The buffer is one byte longer than the limit, so a target that fills it entirely is
        // longer than the limit and counted as not a file.
        std::array<char, core::FileStore::linkTargetLimit + 1> target{};
        const ssize_t size = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (size < 0 || static_cast<std::size_t>(size) >= target.size()) {
            found.what = Found::What::notAFile;
            return found;
        }
        const std::string text(target.data(), static_cast<std::size_t>(size));
        found.what = Found::What::link;
        // A link is git's mode 120000 with its target text as the blob; a failed hash leaves an
        // empty id.
        found.entry = WorkingFileBytes::Entry{"120000", ObjectHash::idOf("blob", text, hexDigits).value_or(""),
                                              moved.path};
        return found;
    }
    if (!S_ISREG(before.st_mode)) {
        found.what = Found::What::notAFile;
        return found;
    }
    // O_NOFOLLOW refuses a link swapped in since the stat, and O_NONBLOCK keeps a fifo swapped in
    // from stalling the open.
    const core::Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_ino != before.st_ino || opened.st_dev != before.st_dev) {
        found.what = Found::What::changing;
        return found;
    }
    // Read whole with nothing changing meanwhile: the size and the times
    // after the read are those before it.
    auto stream = ObjectHash::Stream::of("blob", static_cast<std::uint64_t>(opened.st_size), hexDigits);
    const std::uint64_t read =
        stream ? readPieces(file.get(), [&](std::string_view piece) { stream->add(piece); }) : 0;
    struct stat after {};
    if (!stream || read != static_cast<std::uint64_t>(opened.st_size) || ::fstat(file.get(), &after) != 0 ||
        !(identityOf(after) == identityOf(opened))) {
        found.what = Found::What::changing;
        return found;
    }
    found.what = Found::What::file;
    found.identity = identityOf(after);
    // Only the owner's execute bit chooses between 100755 and 100644.
    found.entry = WorkingFileBytes::Entry{(after.st_mode & S_IXUSR) ? "100755" : "100644", stream->id(), moved.path};
    return found;
}

// Adds what lies inside the folder moved aside as `moved` to `into`, read.
void readInside(const std::string& repository, const AsideFiles::Moved& moved, std::size_t hexDigits,
                std::vector<Found>& into) {
    const core::Descriptor at = openFolder(repository, moved.aside + "/");
    if (!at) return;
    auto names = namesIn(at.get());
    if (!names) return;
    // Sorting makes the order of the reports independent of the order in which the directory lists
    // its entries.
    std::sort(names->begin(), names->end());
    for (const auto& name : *names) {
        // Each inner entry keeps its place in the tree under path and its current place under
        // aside.
        const AsideFiles::Moved inner{moved.path + "/" + name, moved.aside + "/" + name};
        const mode_t kind = kindAt(at.get(), name);
        if (kind == S_IFDIR) {
            readInside(repository, inner, hexDigits, into);
        } else if (kind != 0) {
            into.push_back(readOne(at.get(), name, inner, hexDigits));
        }
    }
}

}  // namespace

std::vector<Found> AsideFiles::read(const std::string& repository, const std::vector<Moved>& moved,
                                    std::size_t hexDigits) {
    std::vector<Found> found;
    for (const auto& entry : moved) {
        const Place place = placeOf(repository, entry.aside);
        // A folder yields reports for what it holds, never one for itself.
        if (kindAt(place.folder.get(), place.name) == S_IFDIR) {
            readInside(repository, entry, hexDigits, found);
        } else {
            found.push_back(readOne(place.folder.get(), place.name, entry, hexDigits));
        }
    }
    return found;
}

void AsideFiles::store(const GitExecutor& executor, const core::FileStore& files, const std::string& repository,
                       std::vector<Found>& found, std::stop_token stop) {
    std::vector<std::string> ids;
    for (const auto& one : found) {
        // Only reads that produced an entry have an object to store.
        if (one.entry) ids.push_back(one.entry->id);
    }
    if (ids.empty()) return;
    const std::unordered_set<std::string> missing = missingOf(executor, repository, ids, stop);
    if (missing.empty()) return;
    // The private copies go in a work folder and are named 0, 1, 2 in the order they are made.
    const snapshots::WorkFolder folder(files, "aside-");
    std::string input;
    std::vector<Found*> copied;
    for (auto& one : found) {
        if (!one.entry || !missing.contains(one.entry->id)) continue;
        const Place place = placeOf(repository, one.moved.aside);
        if (one.what == Found::What::link) {
            std::array<char, core::FileStore::linkTargetLimit + 1> target{};
            // The target is read again, and git hashes what it gets; a target changed since the
            // read yields another id and demotes the entry to changing.
            const ssize_t size = ::readlinkat(place.folder.get(), place.name.c_str(), target.data(), target.size());
            GitExecutor::Options options = write::addingObjects({});
            options.stdin = core::toBytes(std::string_view(target.data(), size < 0 ? 0 : static_cast<std::size_t>(size)));
            const std::string id = write::trimmedOutput(
                executor.run({"hash-object", "-w", "--no-filters", "--stdin"}, repository, options, stop));
            if (size < 0 || id != one.entry->id) one = Found{one.moved, Found::What::changing};
            continue;
        }
        // A private copy, read through a descriptor of the same file as
        // was read; what git stores is that copy, checked to be the same.
        const core::Descriptor file(
            ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat info {};
        const std::string copy = folder.path() + "/" + std::to_string(copied.size());
        // The identity comparison keeps a file replaced or changed since the read from being
        // copied.
        if (!file || ::fstat(file.get(), &info) != 0 || !(identityOf(info) == one.identity) ||
            !copyTo(file.get(), copy)) {
            one = Found{one.moved, Found::What::changing};
            continue;
        }
        // --stdin-paths takes one path per input line, so the nth id git prints belongs to
        // copied[n].
        input.append(copy).push_back('\n');
        copied.push_back(&one);
    }
    if (copied.empty()) return;
    GitExecutor::Options options = write::addingObjects({});
    options.stdin = core::toBytes(input);
    auto stored = executor.run({"hash-object", "-w", "--no-filters", "--stdin-paths"}, repository, options, stop);
    std::size_t next = 0;
    bytes::forEachPiece(stored.stdoutBytes(), '\n', [&](std::string_view id) {
        // Empty output pieces and ids beyond the copied entries are passed over.
        if (id.empty() || next >= copied.size()) return;
        Found& one = *copied[next++];
        if (id != one.entry->id) one = Found{one.moved, Found::What::changing};
    });
}

namespace {

// Whether the name `place` stands for still holds what `found` read: the
// same file, unchanged since; without `changeTime`, the time of its last
// change of state is not compared (it moves as another name of the file
// goes).
bool holdsWhatWasRead(const Place& place, const Found& found, bool changeTime) {
    // Only a file or link read has an identity worth comparing.
    if (found.what != Found::What::file && found.what != Found::What::link) return false;
    struct stat info {};
    if (!place.folder || ::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    AsideFiles::Identity now = identityOf(info);
    // Copying the read change time into now takes it out of the comparison.
    if (!changeTime) now.changed = found.identity.changed;
    return now == found.identity;
}

}  // namespace

bool AsideFiles::unchanged(const std::string& repository, const Found& found) {
    return holdsWhatWasRead(placeOf(repository, found.moved.aside), found, true);
}

bool AsideFiles::removeIfUnchanged(const std::string& repository, const Found& found, bool lookedAt) {
    const Place place = placeOf(repository, found.moved.aside);
    // lookedAt turns off the change-time comparison.
    if (!holdsWhatWasRead(place, found, !lookedAt)) return false;
    return ::unlinkat(place.folder.get(), place.name.c_str(), 0) == 0;
}

namespace {

// Removes the empty folders inside `folder`, deepest first, then the
// folder `name` itself where it is empty by then; whether it went.
bool removeIfEmpty(int folder, const std::string& name) {
    const core::Descriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner) return false;
    if (const auto names = namesIn(inner.get())) {
        for (const auto& child : *names) {
            // Results are ignored: a child folder that stays keeps this one non-empty, and the
            // final removal then fails.
            if (kindAt(inner.get(), child) == S_IFDIR) removeIfEmpty(inner.get(), child);
        }
    }
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool AsideFiles::removeEmptied(const std::string& repository, const std::string& aside) {
    const Place place = placeOf(repository, aside);
    // A name that is not a folder, or is gone, is left alone and gives false.
    if (kindAt(place.folder.get(), place.name) != S_IFDIR) return false;
    return removeIfEmpty(place.folder.get(), place.name);
}

std::optional<WorkingFileBytes::Entry> AsideFiles::entryAt(const std::string& repository, const std::string& path,
                                                           std::size_t hexDigits) {
    const Place place = placeOf(repository, path);
    // Using path as both the tree path and the aside name reads the entry exactly as it stands in
    // the working tree.
    const Found found = readOne(place.folder.get(), place.name, {path, path}, hexDigits);
    return found.entry;
}

bool AsideFiles::returnToPath(const std::string& repository, const Moved& moved) {
    // renameat2 uses a single folder descriptor for both names, so the path and its aside name
    // must share a folder.
    if (folderOf(moved.path) != folderOf(moved.aside)) return false;
    const Place place = placeOf(repository, moved.aside);
    if (!place.folder) return false;
    // RENAME_NOREPLACE makes the return fail when something already stands at the path again.
    return ::renameat2(place.folder.get(), place.name.c_str(), place.folder.get(), nameOf(moved.path).c_str(),
                       RENAME_NOREPLACE) == 0;
}

bool AsideFiles::standing(const std::string& repository, const std::string& path) {
    struct stat info {};
    // Any lstat failure other than ENOENT, a permission error for example, counts as standing.
    return ::lstat((repository + "/" + path).c_str(), &info) == 0 || errno != ENOENT;
}

bool AsideFiles::standsAs(const std::string& repository, const std::string& path,
                          const std::vector<WorkingFileBytes::Entry>& listed, std::size_t hexDigits) {
    std::vector<WorkingFileBytes::Entry> was;
    for (const auto& entry : listed) {
        // Appending "/" keeps "a/bc" from counting as inside "a/b".
        if (entry.path == path || entry.path.starts_with(path + "/")) was.push_back(entry);
    }
    std::vector<WorkingFileBytes::Entry> now;
    for (const auto& one : read(repository, {{path, path}}, hexDigits)) {
        if (one.entry) {
            now.push_back(*one.entry);
        } else if (one.what != Found::What::gone) {
            return false;
        }
    }
    // Both lists are sorted by path, so their comparison does not depend on the order in which
    // they were listed or read.
    const auto order = [](const WorkingFileBytes::Entry& a, const WorkingFileBytes::Entry& b) { return a.path < b.path; };
    std::sort(was.begin(), was.end(), order);
    std::sort(now.begin(), now.end(), order);
    return was == now;
}

}  // namespace tarv::engine

#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

// What snapshots stopped or killed half-way leave behind, removed once their
// programs are gone.
namespace tarv::engine {

using namespace snapshots;

namespace {

// The owner mark beside a snapshot's temporary indexes (see OwnerMark), and
// the ends of the names of the indexes it owns.
constexpr std::string_view ownerSuffix = "-owner";
constexpr std::string_view ownedSuffixes[] = {"-staged.lock", "-staged", ".lock"};

// The index name a temporary file belongs to: its name without the ends
// above.
std::string_view stemOf(std::string_view name) {
    for (std::string_view suffix : ownedSuffixes) {
        if (name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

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

}  // namespace tarv::engine

#pragma once

#include "TarvCore/Ports/RepositoryRegistry.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarv::storage {

// The remembered repositories, "repositories.json" in the state folder: a
// JSON object {"repositories": [entries], "version": 1}, written
// pretty-printed with sorted keys and replaced atomically. Every load reads
// the file and every save rewrites it whole.
//
// The file may be a link the user made: it is read when it, or what the
// link leads to, is a regular file of at most BoundedFile::settingsLimit
// bytes (a link to nothing is no file). It is never written through a link:
// a save puts a new file in the link's place. The state folder is made 0700
// and the file written 0600, whatever the umask.
//
// A file that cannot be used (not such a document, one bad entry, a newer
// version, or no regular file that can be read within the bound: a FIFO, a
// folder, a device, a huge file, or a link to one of them or to nothing)
// loads as the empty list. So that the next save does not destroy it, the
// save first renames the entry itself (never what a link points at) to
// "repositories.json.unreadable-<seconds since 1970>" and only then writes
// the new list.
class JSONRepositoryRegistry final : public core::RepositoryRegistry {
public:
    explicit JSONRepositoryRegistry(const std::string& stateDirectory);

    const std::string& path() const { return path_; }

    // The entries in file order; [] without a usable file. Throws
    // std::filesystem::filesystem_error when it is there but cannot be read.
    std::vector<core::RepositoryEntry> load(std::stop_token stop) override;
    // Throws std::filesystem::filesystem_error; the old file then stays as
    // it was.
    void save(const std::vector<core::RepositoryEntry>& entries, std::stop_token stop) override;

    // The entries of a registry document; none when it cannot be used.
    static std::optional<std::vector<core::RepositoryEntry>> decode(std::string_view text);
    static std::string encode(const std::vector<core::RepositoryEntry>& entries);

private:
    std::string unusedAsideName() const;
    // Whether the entry at the path must be set aside before it is replaced.
    bool unusable() const;

    std::string directory_;
    std::string path_;
};

}  // namespace tarv::storage

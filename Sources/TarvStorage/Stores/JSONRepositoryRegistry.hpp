#pragma once

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvCore/Ports/RepositoryRegistry.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarv::storage {

// The remembered repositories, "repositories.json" in the state folder: a
// JSON object {"repositories": [entries], "version": 1}, written
// pretty-printed with sorted keys and replaced atomically. Every load reads
// the file.
//
// Every running copy of the program shares the file, so none writes a list
// of its own: a change is made to the file as it is on disk, under an
// exclusive lock (flock) on "repositories.json.lock" beside it, which every
// change takes for its read, change and write. A change that leaves the
// list as it was writes nothing. A change waits for another copy's lock at
// most `Patience::wait`, then is given up (RegistryLockError, naming the
// holder when /proc/locks tells it and that process still has the lock file
// open; another process otherwise); once the program is going
// (`giveUpWaiting`), every change waits at most `Patience::atQuit` from
// then, in all, and one asked to stop before that only tries once.
//
// A change that was not stored is kept here, and made again, before the
// newer ones, by the next `apply` (the quit's last try is an `apply` of no
// change): each change given is stored once, whichever call stores it, and
// never sent again once stored.
//
// The lock file is created where nothing is (O_EXCL, never through a link)
// and made 0600; one already there is used as it is when it is a regular
// file of the user's own with one link, and refused otherwise
// (RegistryLockError): the mode of a file the program did not create is
// never changed. Under the lock, the drafts a killed write left in the
// state folder (".tarv-tmp-*", regular files of the user's own; nothing
// else writes there but a change holding the lock) are removed.
//
// The file is read through the file store (`readFileThroughLink`). It may
// be a link the user made: it is read when it, or what the link leads to, is
// a regular file of at most BoundedFile::settingsLimit bytes (a link to
// nothing is no file). It is never written through a link: a change puts a
// new file in the link's place. The state folder is made 0700; a new file is
// written 0600 whatever the umask, a regular file that is replaced keeps its
// permission bits.
//
// A file that cannot be used (bytes read whole that are not such a
// document, one bad entry, a newer version; or no regular file within the
// bound: a FIFO, a folder, a device, a huge file, or a link to one of them
// or to nothing) is unreadable: load() throws core::RegistryUnreadable, and a
// change starts from the list the copy holds (`held`). So that it is not
// destroyed, a change that writes first renames the entry itself (never what
// a link points at) to "repositories.json.unreadable-<seconds since 1970>"
// and only then writes the new list, and says where
// (RegistrySaved::keptAside). A read that fails otherwise (EIO, EMFILE,
// ENOMEM, EINTR, no permission, ...) tells nothing of what is stored: load()
// and apply() throw it, nothing is moved or written, and the change stays
// to be stored later.
class JSONRepositoryRegistry final : public core::RepositoryRegistry {
public:
    struct Patience {
        std::chrono::milliseconds wait{5000};
        std::chrono::milliseconds atQuit{1000};
    };

    explicit JSONRepositoryRegistry(const std::string& stateDirectory);
    JSONRepositoryRegistry(const std::string& stateDirectory, Patience patience);
    // Reads through `files` (the others: through the local file store).
    JSONRepositoryRegistry(const std::string& stateDirectory, Patience patience,
                           std::shared_ptr<const core::FileStore> files);

    const std::string& path() const { return path_; }

    // The entries in file order; [] without a file. Throws
    // core::RegistryUnreadable when what is there cannot be used, and the
    // read's own error (std::filesystem::filesystem_error, std::bad_alloc)
    // when it failed.
    std::vector<core::RepositoryEntry> load(std::stop_token stop) override;
    // Throws std::filesystem::filesystem_error, core::RegistryLockError or
    // the read's error; the old file then stays as it was, and the changes
    // stay to be stored by the next call.
    core::RegistrySaved apply(const std::vector<core::RegistryChange>& changes,
                              const std::vector<core::RepositoryEntry>& held, std::stop_token stop) override;
    void giveUpWaiting() override;

    // The entries of a registry document; none when it cannot be used.
    static std::optional<std::vector<core::RepositoryEntry>> decode(std::string_view text);
    static std::string encode(const std::vector<core::RepositoryEntry>& entries);

private:
    // The entries of the file there now; none when there is an entry that
    // cannot be used. Throws when the read failed.
    std::optional<std::vector<core::RepositoryEntry>> stored() const;
    // Makes `changes` to what is stored and writes the result.
    core::RegistrySaved store(const std::vector<core::RegistryChange>& changes,
                              const std::vector<core::RepositoryEntry>& held, const std::stop_token& stop);
    std::string unusedAsideName() const;
    // The permission bits the new file gets.
    mode_t modeToKeep() const;
    // The lock's descriptor, held; throws when it cannot be had.
    int lock(std::stop_token stop) const;
    // When a wait for the lock ends, for a wait started at `start`.
    std::chrono::steady_clock::time_point waitEnd(std::chrono::steady_clock::time_point start,
                                                  const std::stop_token& stop) const;
    void removeLeftDrafts() const;

    std::string directory_;
    std::string path_;
    Patience patience_;
    std::shared_ptr<const core::FileStore> files_;
    // One change of the list at a time in this copy; the changes given that
    // are not stored yet, oldest first.
    std::mutex applying_;
    std::vector<core::RegistryChange> unstored_;
    // When waits end since the program began to go (steady clock ticks);
    // 0 until then.
    std::atomic<std::chrono::steady_clock::rep> givingUpBy_{0};
};

}  // namespace tarv::storage

/*
 * Applies one registry change to a list of entries by visiting the change's variant with a visitor
 * that holds a reference to that list; appliedTo takes the list by value, lets the visitor edit
 * that copy in place and returns it.
 */
#include "TarvCore/Models/RegistryChange.hpp"

#include <algorithm>

namespace tarv::core {

namespace {

struct Apply {
    std::vector<RepositoryEntry>& entries;

    void operator()(const RegistryChange::Record& record) const {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const RepositoryEntry& entry) { return entry.path == record.path; });
        // A path not yet listed is appended last, with no privacy known.
        if (found == entries.end()) {
            entries.push_back(RepositoryEntry{record.path, record.name, record.remoteURL, record.lastOpened, std::nullopt});
            return;
        }
        found->name = record.name;
        found->lastOpened = record.lastOpened;
        // An absent URL keeps the stored one, so a record without it never erases a URL read
        // earlier.
        if (record.remoteURL) found->remoteURL = record.remoteURL;
    }

    void operator()(const RegistryChange::Remove& remove) const {
        std::erase_if(entries, [&](const RepositoryEntry& entry) {
            return std::find(remove.paths.begin(), remove.paths.end(), entry.path) != remove.paths.end();
        });
    }
};

}  // namespace

std::vector<RepositoryEntry> RegistryChange::appliedTo(std::vector<RepositoryEntry> entries) const {
    std::visit(Apply{entries}, value);
    return entries;
}

}  // namespace tarv::core

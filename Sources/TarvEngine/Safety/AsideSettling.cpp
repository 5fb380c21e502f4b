#include "TarvEngine/Safety/AsideSettling.hpp"

#include <algorithm>
#include <unordered_set>

namespace tarv::engine {

namespace {

// Whether `found` was read inside (or as) the name `aside`.
bool within(const AsideFiles::Found& found, const std::string& aside) {
    const std::string& name = found.moved.aside;
    return name == aside || (name.size() > aside.size() && name.starts_with(aside) && name[aside.size()] == '/');
}

// "<mode> <id>\t<path>", the key an entry is held under.
std::string keyOf(const WorkingFileBytes::Entry& entry) { return entry.mode + " " + entry.id + "\t" + entry.path; }

}  // namespace

std::vector<core::AsideCopy> AsideSettling::settle(const std::string& repository,
                                                   const std::vector<AsideFiles::Moved>& moved,
                                                   const std::vector<AsideFiles::Found>& found,
                                                   const std::set<std::string>& completed, const Held& held,
                                                   bool* putBack) {
    std::unordered_set<std::string> kept;
    for (const auto& entry : held) kept.insert(keyOf(entry));
    std::vector<const AsideFiles::Moved*> settled;
    for (const auto& entry : moved) {
        if (!AsideFiles::standing(repository, entry.aside)) continue;
        if (!completed.contains(entry.path) && !AsideFiles::standing(repository, entry.path)) {
            if (AsideFiles::returnToPath(repository, entry)) {
                if (putBack != nullptr) *putBack = true;
                continue;
            }
        }
        settled.push_back(&entry);
    }
    // Every name that may go is looked at before any goes: names of one
    // file (hard links) change its state as each goes, and none of them
    // would seem unchanged after the first.
    std::vector<const AsideFiles::Found*> removable;
    for (const AsideFiles::Moved* entry : settled) {
        for (const auto& one : found) {
            if (within(one, entry->aside) && one.entry && kept.contains(keyOf(*one.entry)) &&
                AsideFiles::unchanged(repository, one)) {
                removable.push_back(&one);
            }
        }
    }
    for (const AsideFiles::Found* one : removable) AsideFiles::removeIfUnchanged(repository, *one, true);
    std::vector<core::AsideCopy> stay;
    for (const AsideFiles::Moved* entry : settled) {
        AsideFiles::removeEmptied(repository, entry->aside);
        if (AsideFiles::standing(repository, entry->aside)) stay.push_back({entry->path, entry->aside});
    }
    return stay;
}

}  // namespace tarv::engine

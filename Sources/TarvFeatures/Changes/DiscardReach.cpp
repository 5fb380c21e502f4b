/*
 * Widens a discard from the chosen rows to the listed rows that sit inside a folder now standing
 * where the discard will restore a committed file. `givenBack` maps each chosen row to the path it
 * restores, and `liesInside` tests a row's parent folders against those paths. `of` returns the
 * chosen rows first, then the extra listed rows in list order.
 */
#include "TarvFeatures/Changes/DiscardReach.hpp"

#include <string_view>
#include <unordered_set>

namespace tarv::features::DiscardReach {

namespace {

// The path at which discarding `file` writes the committed file, if any.
const std::string* givenBack(const core::FileChange& file) {
    // Submodule rows and aside copies restore nothing, whatever their kind.
    if (file.isSubmodule || file.isAsideCopy) return nullptr;
    switch (file.kind) {
        case core::ChangeKind::modified:
        case core::ChangeKind::deleted:
        case core::ChangeKind::typeChanged: return &file.path;
        // A rename restores its original path; a rename without one restores nothing.
        case core::ChangeKind::renamed: return file.originalPath ? &*file.originalPath : nullptr;
        case core::ChangeKind::added:
        case core::ChangeKind::copied:
        case core::ChangeKind::untracked:
        case core::ChangeKind::conflicted: return nullptr;
    }
    return nullptr;
}

// Whether one of the folders holding `path` is in `folders`.
bool liesInside(std::string_view path, const std::unordered_set<std::string_view>& folders) {
    // Each '/' ends one parent folder. For "a/b/c.txt", "a" and then "a/b" are tested, never the
    // full path itself.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        if (folders.contains(path.substr(0, slash))) return true;
    }
    return false;
}

}  // namespace

std::vector<core::FileChange> of(const std::vector<core::FileChange>& chosen,
                                 const std::vector<core::FileChange>& listed) {
    // The views point into the strings of `chosen`, which outlive this call's sets.
    std::unordered_set<std::string_view> folders;
    for (const auto& file : chosen) {
        if (const std::string* path = givenBack(file)) folders.insert(*path);
    }
    std::vector<core::FileChange> reach = chosen;
    // When nothing is restored, the chosen rows are returned unchanged and `listed` is not
    // scanned.
    if (folders.empty()) return reach;
    std::unordered_set<std::string_view> named;
    for (const auto& file : chosen) named.insert(file.path);
    for (const auto& file : listed) {
        // `named` keeps rows that were already chosen from being added twice.
        if (!named.contains(file.path) && liesInside(file.path, folders)) reach.push_back(file);
    }
    return reach;
}

}  // namespace tarv::features::DiscardReach

#pragma once

// What a test of a discard or an undo looks at once it ended: the names of
// ours left in the working tree, and what a ref holds at a path.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"

namespace tarv::engine::testing {

// The names of ours left anywhere in the working tree, relative to it.
inline std::vector<std::string> asideNames(const tarv::testing::TempGitRepo& repo) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (auto entry = fs::recursive_directory_iterator(repo.path()); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->path().filename() == ".git") {
            entry.disable_recursion_pending();
            continue;
        }
        if (AsideFiles::isAsideName(entry->path().filename().string())) {
            names.push_back(fs::relative(entry->path(), repo.path()).string());
        }
    }
    return names;
}

// What the ref holds at `path`, or nothing.
inline std::optional<std::string> heldAt(const tarv::testing::TempGitRepo& repo, const std::string& ref,
                                         const std::string& path) {
    auto shown = repo.run({"show", ref + ":" + path});
    if (shown.exitCode != 0) return std::nullopt;
    return shown.out;
}

}  // namespace tarv::engine::testing

/*
 * Rewrites a status's file list in place from the records of writes that set files aside. gathered
 * splits the recorded aside names into those of a running write and those stopped writes left.
 * asideRootLength finds the generated component in each path. apply then drops or marks each entry
 * in one compacting pass. within answers whether a path lies at or inside any path of a set.
 */
#include "TarvEngine/Commands/StatusAside.hpp"

#include <map>
#include <set>
#include <utility>

#include "TarvEngine/Safety/AsideFiles.hpp"

namespace tarv::engine {

namespace {

using Names = std::set<std::string, std::less<>>;

// Whether `path` is one of `paths` or lies inside one.
bool within(const Names& paths, std::string_view path) {
    // Each leading folder is tested before the path itself: for "a/b/c", that is "a", then "a/b",
    // then "a/b/c".
    for (std::size_t end = path.find('/'); end != std::string_view::npos; end = path.find('/', end + 1)) {
        if (paths.contains(path.substr(0, end))) return true;
    }
    return paths.contains(path);
}

struct Recorded {
    // The names a running write holds, each with its path.
    std::map<std::string, std::string, std::less<>> running;
    // The names stopped writes left, each with its path.
    std::map<std::string, std::string, std::less<>> stopped;
};

Recorded gathered(const std::vector<RestoreJournal::Recorded>& records) {
    Recorded found;
    for (const auto& record : records) {
        // A name found in more than one record keeps the path of the first, since emplace leaves
        // an existing key as it is.
        for (const auto& entry : record.setAside) {
            (record.running ? found.running : found.stopped).emplace(entry.name, entry.path);
        }
    }
    return found;
}

}  // namespace

std::size_t StatusAside::asideRootLength(std::string_view path) {
    // A path with the prefix nowhere in it cannot hold a generated component, so the walk is
    // skipped.
    if (path.find(AsideFiles::prefix) == std::string_view::npos) return 0;
    for (std::size_t start = 0; start <= path.size();) {
        // The last component has no slash after it; min turns npos into the path's end, which also
        // ends the loop.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        // The length runs to the end of that component. For "d/<name>/f" it is the offset of the
        // slash after <name>, so a recorded name must be the whole leading path "d/<name>".
        if (AsideFiles::isAsideName(path.substr(start, slash - start))) return slash;
        start = slash + 1;
    }
    return 0;
}

void StatusAside::apply(core::WorkingTreeStatus& status, const std::vector<RestoreJournal::Recorded>& records,
                        const Stands& stands) {
    const Recorded recorded = gathered(records);
    // A path the running write took away, its copy still standing: it is
    // between the two steps, not deleted.
    Names midWrite;
    for (const auto& [name, path] : recorded.running) {
        if (stands(name) && !stands(path)) midWrite.insert(path);
    }
    auto& files = status.files;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        core::FileChange& file = files[i];
        const std::size_t root = asideRootLength(file.path);
        const std::string_view name = std::string_view(file.path).substr(0, root);
        // A path with no generated component is dropped when it lies at or inside a path caught
        // mid-write. One with such a component is dropped when its leading part, up to that
        // component, is a running write's name.
        if (root == 0 ? !midWrite.empty() && within(midWrite, file.path) : recorded.running.contains(name)) continue;
        if (root != 0) {
            file.isAsideCopy = true;
            if (const auto found = recorded.stopped.find(name); found != recorded.stopped.end()) {
                // The origin is the recorded path plus what follows the name: with name "d/N"
                // recorded for "d/f", the file "d/N/g" gets the origin "d/f/g".
                status.asideOrigins.emplace(file.path, found->second + file.path.substr(root));
            }
        }
        // Kept entries shift down over dropped ones, so the order holds; the leftover tail is
        // erased after the loop.
        if (kept != i) files[kept] = std::move(file);
        ++kept;
    }
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
}

}  // namespace tarv::engine

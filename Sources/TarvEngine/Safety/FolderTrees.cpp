#include "TarvEngine/Safety/FolderTrees.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view folderMode = "40000";

// One folder: its entries by name ("<mode> <type> <id>"), and whether they
// changed.
struct Folder {
    std::map<std::string, std::string> entries;
    std::optional<std::string> id;  // as the commit holds it, when it does
    bool changed = false;
};

std::string_view parentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view nameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string hex(std::string_view raw) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(raw.size() * 2);
    for (unsigned char byte : raw) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::string_view typeOf(std::string_view mode) {
    if (mode == folderMode) return "tree";
    if (mode == "160000") return "commit";
    return "blob";
}

// The entries of a raw tree object ("<mode> <name>\0<id bytes>" each) whose
// ids are `idBytes` long.
bool parseTree(std::string_view raw, std::size_t idBytes, Folder& folder) {
    while (!raw.empty()) {
        const std::size_t space = raw.find(' ');
        const std::size_t nul = raw.find('\0');
        if (space == std::string_view::npos || nul == std::string_view::npos || space > nul ||
            raw.size() < nul + 1 + idBytes) {
            return false;
        }
        const std::string_view mode = raw.substr(0, space);
        folder.entries.emplace(std::string(raw.substr(space + 1, nul - space - 1)),
                               std::string(mode) + " " + std::string(typeOf(mode)) + " " +
                                   hex(raw.substr(nul + 1, idBytes)));
        raw.remove_prefix(nul + 1 + idBytes);
    }
    return true;
}

// Reads the folders named (""  for the top) from `commit`, in one git; a
// folder the commit lacks starts empty. Nothing when one of them is no
// folder there.
std::optional<std::map<std::string, Folder>> readFolders(const GitExecutor& executor, const std::string& repository,
                                                         const std::string& commit, const std::set<std::string>& names,
                                                         std::stop_token stop) {
    core::Bytes input;
    for (const auto& name : names) {
        const std::string line = commit + (name.empty() ? std::string("^{tree}") : ":" + name) + "\n";
        input.insert(input.end(), line.begin(), line.end());
    }
    GitExecutor::Options options;
    options.stdin = std::move(input);
    const auto result = executor.run({"cat-file", "--batch"}, repository, options, stop);
    std::string_view output = result.stdoutBytes();
    std::map<std::string, Folder> folders;
    for (const auto& name : names) {
        // "<id> <type> <size>\n<content>\n", or "<object> missing\n".
        const std::size_t end = output.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view header = output.substr(0, end);
        Folder& folder = folders[name];
        if (header.ends_with(" missing")) {
            output.remove_prefix(end + 1);
            continue;
        }
        std::string_view fields[2];
        std::string_view size;
        if (!bytes::takeFields(header, ' ', 2, fields, size) || fields[1] != "tree") return std::nullopt;
        const auto length = bytes::decimal(size);
        if (!length || output.size() < end + 1 + static_cast<std::size_t>(*length)) return std::nullopt;
        if (!parseTree(output.substr(end + 1, static_cast<std::size_t>(*length)), fields[0].size() / 2, folder)) {
            return std::nullopt;
        }
        folder.id = std::string(fields[0]);
        output.remove_prefix(std::min(output.size(), end + 1 + static_cast<std::size_t>(*length) + 1));
    }
    return folders;
}

std::size_t depthOf(const std::string& name) {
    return name.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(name.begin(), name.end(), '/'));
}

}  // namespace

namespace {

// The tree of the folders `read` with `changes` in place, writing each
// changed folder with `mktree`; nothing when the paths do not allow it.
template <class MakeTree>
std::optional<std::string> treeWith(std::map<std::string, Folder> folders, const std::set<std::string>& names,
                                    const FolderTrees::Changes& changes, MakeTree&& makeTree) {
    for (const auto& [path, entry] : changes) {
        Folder& folder = folders.at(std::string(parentOf(path)));
        const std::string name(nameOf(path));
        const auto found = folder.entries.find(name);
        // A folder at the path: what lies inside is the index's business.
        if (found != folder.entries.end() && found->second.starts_with(std::string(folderMode) + " ")) {
            return std::nullopt;
        }
        if (entry) {
            folder.entries[name] = *entry;
            folder.changed = true;
        } else if (found != folder.entries.end()) {
            folder.entries.erase(found);
            folder.changed = true;
        }
    }
    // The deepest folders first: each new tree goes into its parent, an
    // empty one leaves it (a tree holds no empty folder).
    std::vector<std::string> order(names.begin(), names.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string& a, const std::string& b) { return depthOf(a) > depthOf(b); });
    for (const auto& name : order) {
        Folder& folder = folders.at(name);
        if (folder.changed) {
            std::string records;
            for (const auto& [entryName, entry] : folder.entries) {
                records.append(entry).append("\t").append(entryName).push_back('\0');
            }
            folder.id = makeTree(records);
        }
        if (name.empty()) return folder.id;
        if (!folder.changed) continue;
        Folder& parent = folders.at(std::string(parentOf(name)));
        parent.changed = true;
        if (folder.entries.empty()) {
            parent.entries.erase(std::string(nameOf(name)));
        } else {
            parent.entries[std::string(nameOf(name))] = std::string(folderMode) + " tree " + *folder.id;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> FolderTrees::with(const std::string& repository, const std::string& commit,
                                                          const std::vector<Changes>& changes,
                                                          std::stop_token stop) const {
    std::set<std::string> names{""};
    for (const auto& set : changes) {
        for (const auto& [path, entry] : set) {
            if (path.empty() || path.find('\n') != std::string::npos) return std::nullopt;
            for (std::string_view folder = parentOf(path); !folder.empty(); folder = parentOf(folder)) {
                names.emplace(folder);
            }
        }
    }
    const auto folders = readFolders(executor, repository, commit, names, stop);
    if (!folders) return std::nullopt;
    const auto makeTree = [&](const std::string& records) {
        GitExecutor::Options options = writing;
        options.stdin = core::toBytes(records);
        return write::trimmedOutput(executor.run({"mktree", "-z"}, repository, options, stop));
    };
    std::vector<std::string> trees;
    for (const auto& set : changes) {
        auto tree = treeWith(*folders, names, set, makeTree);
        if (!tree) return std::nullopt;
        trees.push_back(std::move(*tree));
    }
    return trees;
}

}  // namespace tarv::engine

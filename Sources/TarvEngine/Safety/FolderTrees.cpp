#include "TarvEngine/Safety/FolderTrees.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Text/HexCoding.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"

namespace tarv::engine {

namespace {

// The kinds of entry a tree holds, by the type bits of their modes.
constexpr std::uint32_t typeBits = 0170000;
constexpr std::uint32_t folderMode = 0040000;
constexpr std::uint32_t fileMode = 0100000;
constexpr std::uint32_t linkMode = 0120000;
constexpr std::uint32_t submoduleMode = 0160000;

// One entry of a folder, with the mode the index would give it.
struct Entry {
    std::uint32_t mode = 0;
    std::string id;  // hex
};

// One folder: its entries by name, and whether it is written again.
struct Folder {
    std::map<std::string, Entry> entries;
    std::optional<std::string> id;  // as the commit holds it, when it does
    bool changed = false;
};

// A mode as git reads it: octal digits, leading zeros allowed ("040000" is
// a folder, as git reads it).
std::optional<std::uint32_t> parsedMode(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t mode = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '7') return std::nullopt;
        mode = mode * 8 + static_cast<std::uint64_t>(digit - '0');
    }
    if (mode > 07777777) return std::nullopt;
    return static_cast<std::uint32_t>(mode);
}

// The mode an index gives an entry read from a tree: a regular file is
// 100644 or 100755 (by its owner's execute bit), a link 120000, a folder
// 40000, anything else a submodule.
std::uint32_t readMode(std::uint32_t mode) {
    switch (mode & typeBits) {
        case fileMode: return fileMode | ((mode & 0100) ? 0755 : 0644);
        case linkMode: return linkMode;
        case folderMode: return folderMode;
        default: return submoduleMode;
    }
}

// The mode an index gives an entry it is handed: as `readMode`, but a
// folder is no entry and anything else is a regular file.
std::optional<std::uint32_t> givenMode(std::uint32_t mode) {
    switch (mode & typeBits) {
        case linkMode:
        case submoduleMode: return mode & typeBits;
        case folderMode: return std::nullopt;
        default: return fileMode | ((mode & 0100) ? 0755 : 0644);
    }
}

std::string modeText(std::uint32_t mode) {
    char text[12];
    const auto end = std::to_chars(text, text + sizeof text, mode, 8).ptr;
    return std::string(text, end);
}

std::string_view typeOf(std::uint32_t mode) {
    if (mode == folderMode) return "tree";
    if (mode == submoduleMode) return "commit";
    return "blob";
}

std::string_view parentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view nameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The bytes of a hex id of `digits` digits; nothing for
// anything else.
std::optional<std::string> raw(std::string_view id, std::size_t digits) {
    if (id.size() != digits) return std::nullopt;
    const auto bytes = core::HexCoding::decode(id);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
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
        const auto mode = parsedMode(raw.substr(0, space));
        if (!mode) return false;
        folder.entries.emplace(std::string(raw.substr(space + 1, nul - space - 1)),
                               Entry{readMode(*mode), core::HexCoding::encode(raw.substr(nul + 1, idBytes))});
        raw.remove_prefix(nul + 1 + idBytes);
    }
    return true;
}

// Reads the folders named (""  for the top) from `commit`, in one git; a
// folder the commit lacks starts empty. Nothing when one of them is no
// folder there, or a folder the commit lists cannot be read.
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
    // A folder git could not find is one the commit lacks only when its
    // parent does not list it (otherwise it is a submodule on the way, or
    // an object the repository lacks). The top must be there.
    for (const auto& [name, folder] : folders) {
        if (folder.id) continue;
        if (name.empty()) return std::nullopt;
        if (folders.at(std::string(parentOf(name))).entries.contains(std::string(nameOf(name)))) return std::nullopt;
    }
    return folders;
}

std::size_t depthOf(const std::string& name) {
    return name.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(name.begin(), name.end(), '/'));
}

// The trees to write, as one "mktree -z --batch" takes them, and the id
// git must answer with for each.
struct Batch {
    std::size_t hexDigits = 40;
    std::string input;
    std::vector<std::string> ids;
    // Trees the repository holds or the batch writes already.
    std::set<std::string> known;

    // The id of a tree of `entries`, which the batch writes unless it is
    // known; nothing when an id does not fit the repository.
    std::optional<std::string> add(const std::map<std::string, Entry>& entries) {
        // Git's order: a folder's name sorts as if it ended in "/".
        std::vector<std::pair<std::string, const std::pair<const std::string, Entry>*>> sorted;
        for (const auto& entry : entries) {
            sorted.emplace_back(entry.second.mode == folderMode ? entry.first + "/" : entry.first, &entry);
        }
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string content;
        std::string records;
        for (const auto& [key, entry] : sorted) {
            const auto& [name, value] = *entry;
            const auto bytes = raw(value.id, hexDigits);
            if (!bytes) return std::nullopt;
            content.append(modeText(value.mode)).append(" ").append(name).push_back('\0');
            content.append(*bytes);
            records.append(modeText(value.mode)).append(" ").append(typeOf(value.mode)).append(" ");
            records.append(value.id).append("\t").append(name).push_back('\0');
        }
        auto id = ObjectHash::idOf("tree", content, hexDigits);
        if (!id) return std::nullopt;
        if (known.insert(*id).second) {
            input.append(records).push_back('\0');
            ids.push_back(*id);
        }
        return id;
    }
};

// The tree of `folders` (a copy of those read, listed in `order`, deepest
// first) with `changes` in place; its folders go into `batch`. Nothing when
// the paths do not allow it.
std::optional<std::string> treeWith(std::map<std::string, Folder> folders, const std::vector<std::string>& order,
                                    const FolderTrees::Changes& changes, Batch& batch) {
    for (const auto& [path, change] : changes) {
        Folder& folder = folders.at(std::string(parentOf(path)));
        const std::string name(nameOf(path));
        const auto found = folder.entries.find(name);
        // A folder at the path: what lies inside is the index's business.
        if (found != folder.entries.end() && found->second.mode == folderMode) return std::nullopt;
        // The folders on the way are written again even where nothing
        // changes, as an index writes every folder it touched.
        folder.changed = true;
        if (!change) {
            if (found != folder.entries.end()) folder.entries.erase(found);
            continue;
        }
        // "<mode> <type> <id>": the type follows from the mode.
        const std::size_t space = change->find(' ');
        const std::size_t last = change->rfind(' ');
        const auto mode = parsedMode(std::string_view(*change).substr(0, space));
        const auto given = mode ? givenMode(*mode) : std::nullopt;
        if (space == std::string::npos || !given) return std::nullopt;
        folder.entries[name] = Entry{*given, change->substr(last + 1)};
    }
    // Each new tree goes into its parent, an empty one leaves it (a tree
    // holds no empty folder).
    for (const auto& name : order) {
        Folder& folder = folders.at(name);
        if (folder.changed) {
            folder.id = batch.add(folder.entries);
            if (!folder.id) return std::nullopt;
        }
        if (name.empty()) return folder.id;
        if (!folder.changed) continue;
        Folder& parent = folders.at(std::string(parentOf(name)));
        parent.changed = true;
        if (folder.entries.empty()) {
            parent.entries.erase(std::string(nameOf(name)));
        } else {
            parent.entries[std::string(nameOf(name))] = Entry{folderMode, *folder.id};
        }
    }
    return std::nullopt;
}

// Writes the trees of `batch` with one git; false when git did not write
// exactly those.
bool write(const GitExecutor& executor, const std::string& repository, GitExecutor::Options options,
           const Batch& batch, std::stop_token stop) {
    if (batch.ids.empty()) return true;
    options.stdin = core::toBytes(batch.input);
    const auto result = executor.run({"mktree", "-z", "--batch"}, repository, options, stop);
    std::vector<std::string_view> written;
    bytes::forEachPiece(result.stdoutBytes(), '\n', [&](std::string_view id) { written.push_back(id); });
    return std::equal(written.begin(), written.end(), batch.ids.begin(), batch.ids.end());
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
    // The deepest folders first: a parent needs the ids of its folders.
    std::vector<std::string> order(names.begin(), names.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string& a, const std::string& b) { return depthOf(a) > depthOf(b); });
    try {
        const auto folders = readFolders(executor, repository, commit, names, stop);
        if (!folders) return std::nullopt;
        Batch batch;
        batch.hexDigits = folders->at("").id->size();
        for (const auto& [name, folder] : *folders) {
            if (folder.id) batch.known.insert(*folder.id);
        }
        std::vector<std::string> trees;
        for (const auto& set : changes) {
            auto tree = treeWith(*folders, order, set, batch);
            if (!tree) return std::nullopt;
            trees.push_back(std::move(*tree));
        }
        if (!write(executor, repository, writing, batch, stop)) return std::nullopt;
        return trees;
    } catch (const core::GitError&) {
        // Whatever git refuses here, the temporary index may still do.
        return std::nullopt;
    }
}

}  // namespace tarv::engine

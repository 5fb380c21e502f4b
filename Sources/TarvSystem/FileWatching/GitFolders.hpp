#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarv::system {

// Where the git data of a working tree lives when its ".git" is a file
// naming a git folder elsewhere (a linked worktree, a submodule's working
// tree, a repository made with a separate git folder) rather than a folder.
struct GitFolders {
    // The working tree's own git folder: its HEAD, its index, its own refs.
    std::string own;
    // The folder the worktrees of the repository share (their branches,
    // tags, packed refs and configuration), as "commondir" in `own` names
    // it; `own` itself when it names none.
    std::string common;

    bool operator==(const GitFolders&) const = default;

    // The folders the ".git" file in `root` names, resolved as git resolves
    // them (relative to the file, then to their real place); none when
    // ".git" is no regular file (a folder, a symbolic link, a FIFO, nothing),
    // is larger than any path, holds no "gitdir: " line, or names no folder.
    // A "commondir" that is no regular file within the bound or names no
    // folder counts as absent.
    static std::optional<GitFolders> named(const std::string& root);

    // A linked worktree as the shared git folder lists it.
    struct Linked {
        // Its own git folder, `common`/worktrees/<name>.
        std::string own;
        // Its working tree, as "gitdir" there names it (the folder holding
        // the worktree's ".git" file), whether or not it is still there.
        std::string workingTree;

        bool operator==(const Linked&) const = default;
    };

    // The linked worktrees the shared git folder `common` lists under
    // "worktrees", in no particular order; one whose "gitdir" is no regular
    // file within the bound or names no ".git" file is left out.
    static std::vector<Linked> linkedIn(const std::string& common);

    // The working tree the entry `own` under "worktrees" names in its
    // "gitdir" (the folder holding that ".git" file), whether or not it is
    // there; none where it names no ".git" file (an entry being made, or a
    // malformed one). Reads that one file alone.
    static std::optional<std::string> workingTreeOf(const std::string& own);

    // Visits every entry under "worktrees" in the shared git folder
    // `common`, in no particular order, with its own git folder and the
    // working tree its "gitdir" names (`workingTreeOf`), until `visit`
    // answers false.
    using EntryVisitor =
        std::function<bool(const std::string& own, const std::optional<std::string>& workingTree)>;
    static void visitEntries(const std::string& common, const EntryVisitor& visit);
};

}  // namespace tarv::system

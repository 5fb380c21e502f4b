#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "TarvCore/Models/ChangeKind.hpp"
#include "TarvCore/Models/OptionalPath.hpp"
#include "TarvCore/Text/HashCombine.hpp"

namespace tarv::core {

// One changed path in the working tree. Paths are the bytes git printed,
// relative to the repository root and "/" separated; they go back to git
// unchanged, so they are never repaired.
//
// A status can list a million of them, so an entry holds nothing beyond its
// path that takes memory of its own: the rarely present original path is
// one pointer, the kind and the flags one byte each.
struct FileChange {
    std::string path;
    // The old path of a rename or copy.
    OptionalPath originalPath = std::nullopt;
    ChangeKind kind = ChangeKind::modified;
    // The index differs from HEAD for this path.
    bool hasStagedChanges = false;
    // The working file differs from the index.
    bool hasUnstagedChanges = true;
    // The path is a submodule: its changes are inside another repository.
    bool isSubmodule = false;
    // For a submodule: the commit checked out in it is not the one the
    // index records, a change this repository can commit.
    bool submoduleCommitChanged = false;
    // The path is (or lies in) a copy that a discard or an undo of this
    // program set aside under a generated name and a stopped run left in
    // the working tree: no change the user made. It goes into a commit only
    // when the user ticks it, and git never reads it for the screen.
    bool isAsideCopy = false;

    // An untracked folder git lists whole ("name/"): a repository inside
    // this one (every other untracked file is listed on its own). Its
    // changes are its own; nothing here discards them.
    bool isNestedRepository() const { return kind == ChangeKind::untracked && path.ends_with('/'); }

    // A submodule whose changes are all inside it (edited or untracked
    // files), its commit the recorded one: there is nothing here to commit.
    bool changesOnlyInside() const {
        return isSubmodule && !submoduleCommitChanged && !hasStagedChanges && kind == ChangeKind::modified;
    }

    // Everything up to and including the last "/"; empty when there is none.
    std::string directory() const {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    // Everything after the last "/"; the whole path when there is none.
    std::string fileName() const {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    bool operator==(const FileChange&) const = default;
};

}  // namespace tarv::core

template <>
struct std::hash<tarv::core::FileChange> {
    std::size_t operator()(const tarv::core::FileChange& f) const {
        return tarv::core::hashValues(f.path, f.originalPath, f.kind, f.hasStagedChanges, f.hasUnstagedChanges,
                                       f.isSubmodule, f.submoduleCommitChanged, f.isAsideCopy);
    }
};

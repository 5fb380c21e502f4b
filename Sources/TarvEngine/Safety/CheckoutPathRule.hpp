#pragma once

#include <string_view>

namespace tarv::engine {

// Which paths of a tree a checkout may write in a working tree: those git
// itself would check out. What git refuses ("invalid path") is refused here
// too, whatever file system the tree is on, since a tree written on one may
// be checked out on another: a path that is empty or absolute, or holds an
// empty, "." or ".." name, a NUL, or a name that a case-insensitive, NTFS or
// HFS+ file system takes for ".git" (any case; followed by dots or spaces,
// or by ':' and anything; its short name "git~1"; with code points HFS+
// ignores in it; a backslash parts names as a slash does on NTFS).
//
// A symbolic link is refused as well where git refuses one: where a name
// of its path is ".gitmodules" in any case, or in a form HFS+ takes for it
// (code points it ignores inside) at any name, or in a form NTFS takes for
// it as the last name (followed by dots, spaces or a ':' stream; its short
// names "gitmod~1" to "gitmod~4" and git's hashed ones such as "gi7eba~1").
struct CheckoutPathRule {
    // What the tree holds at the path, as far as the rule tells them apart.
    enum class Entry { other, link };

    // `Entry::link` for git's mode of a symbolic link ("120000"), whatever
    // else for any other mode.
    static Entry entryOf(std::string_view mode);

    static bool allows(std::string_view path, Entry entry);
};

}  // namespace tarv::engine

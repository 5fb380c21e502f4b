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
struct CheckoutPathRule {
    static bool allows(std::string_view path);
};

}  // namespace tarv::engine

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarv::core::BackupNames {

// The refs that keep the tip of a deleted branch or tag: the folder and the
// name itself ("feature/x" -> "refs/tarv/backups/deleted/feature/x"). Where
// that name cannot be used (the backups of "a" and "a/b" would be a file and
// a folder of one name, or a component is too long for a file name), the
// backup goes to the folder's flat name of the branch or tag instead (see
// `flat`); the Git engine decides which, from the refs already there.
inline constexpr std::string_view deletedFolder = "refs/tarv/backups/deleted/";
inline constexpr std::string_view tagsFolder = "refs/tarv/backups/tags/";

// The longest ref component, in bytes, that a backup is given: git writes a
// ref as a file and takes a lock beside it ("<name>.lock"), and an older
// backup moves to "<name>-<number>", all within a file name's 255 bytes.
inline constexpr std::size_t maxComponent = 240;

// `name` as one ref component, different for every name and never `name`
// itself: "%" becomes "%25" and "/" becomes "%2F" ("feature/x" ->
// "feature%2Fx"); a name with neither gets a "%" at its end ("a" -> "a%").
// A result longer than `maxComponent` keeps its beginning (whole characters
// and escapes) and ends in "%%" and 16 hexadecimal digits of a hash of the
// whole name, so that it fits and stays apart from every other name.
std::string flat(std::string_view name);

// Whether every component of `name` ("a/b" has two) fits `maxComponent`.
bool fits(std::string_view name);

// deletedFolder + branch.
std::string deletedBranch(std::string_view branch);
// tagsFolder + tag.
std::string deletedTag(std::string_view tag);

}  // namespace tarv::core::BackupNames

#pragma once

#include <string>
#include <string_view>

namespace tarv::core::BackupNames {

// The refs that keep the tip of a deleted branch or tag. The name follows
// the folder as one flat ref component, so that the backups of "a" and
// "a/b" never clash as file and folder: "%" becomes "%25" and "/" becomes
// "%2F", and nothing else changes. Different names never give the same
// component, and a name with neither "/" nor "%" keeps itself
// ("main" -> "refs/tarv/backups/deleted/main").
inline constexpr std::string_view deletedFolder = "refs/tarv/backups/deleted/";
inline constexpr std::string_view tagsFolder = "refs/tarv/backups/tags/";

// `name` as one ref component: "feature/x" -> "feature%2Fx", "50%" -> "50%25".
std::string flat(std::string_view name);

// deletedFolder + flat(branch).
std::string deletedBranch(std::string_view branch);
// tagsFolder + flat(tag).
std::string deletedTag(std::string_view tag);

}  // namespace tarv::core::BackupNames

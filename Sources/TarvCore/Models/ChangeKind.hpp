/*
 * Names the kinds of change one file can carry and lists every kind once, in declaration order,
 * for code that must go through them all.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarv::core {

// The kind of change of one file.
enum class ChangeKind : std::uint8_t { modified, added, deleted, renamed, copied, typeChanged, untracked, conflicted };

// A kind added to ChangeKind must be added here too, with the size raised, or loops over this
// array will skip it.
inline constexpr std::array<ChangeKind, 8> allChangeKinds = {
    ChangeKind::modified, ChangeKind::added,       ChangeKind::deleted,   ChangeKind::renamed,
    ChangeKind::copied,   ChangeKind::typeChanged, ChangeKind::untracked, ChangeKind::conflicted,
};

}  // namespace tarv::core

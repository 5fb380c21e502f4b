/*
 * Turns a core.sharedRepository value into a new file's permission bits: tweakOf reads the
 * setting, case-insensitively, as bits to add or an exact mode, and modeFor applies that to the
 * created mode.
 */
#include "TarvEngine/Safety/SharedFileMode.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace tarv::engine::SharedFileMode {

namespace {

constexpr unsigned groupShared = 0660;
constexpr unsigned allShared = 0664;

std::string lowered(std::string_view text) {
    std::string low(text);
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return low;
}

// The bits added to a created file's mode, or (`exact`) the mode it gets.
struct Tweak {
    unsigned bits = 0;
    bool exact = false;
};

Tweak tweakOf(std::string_view setting) {
    const std::string value = lowered(setting);
    if (value == "group" || value == "true" || value == "yes" || value == "on") return {groupShared};
    if (value == "all" || value == "world" || value == "everybody") return {allShared};
    unsigned number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number, 8);
    // Anything not wholly octal, "umask" and "false" included, gives no tweak, so the created mode
    // stands.
    if (value.empty() || error != std::errc{} || end != value.data() + value.size()) return {};
    if (number == 1) return {groupShared};
    if (number == 2) return {allShared};
    // git refuses a mode that takes the owner's read or write away.
    if (number == 0 || (number & 0600) != 0600) return {};
    // For example, "0640" gives exactly 0640; execute bits in the setting are dropped.
    return {number & 0666, true};
}

}  // namespace

unsigned modeFor(std::string_view setting, unsigned created) {
    created &= 0777;
    const Tweak tweak = tweakOf(setting);
    if (!tweak.exact && tweak.bits == 0) return created;
    unsigned bits = tweak.bits;
    // An owner without write takes write from no one.
    if ((created & 0200) == 0) bits &= ~0222u;
    // Owner execute mirrors read as execute: created 0755 with "group" gives bits 0770, result
    // 0775.
    if ((created & 0100) != 0) bits |= (bits & 0444) >> 2;
    return tweak.exact ? bits : (created | bits);
}

}  // namespace tarv::engine::SharedFileMode

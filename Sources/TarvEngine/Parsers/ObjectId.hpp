#pragma once

#include <string_view>

// The shape of an object id as git prints it in full, for every reader of
// git's output and of the program's own records in the git folder: what
// goes back to git as an id is checked here first.
namespace tarv::engine::ObjectId {

// Whether `text` is a full object id: 40 (SHA-1) or 64 (SHA-256) lower-case
// hexadecimal digits, nothing else.
constexpr bool isId(std::string_view text) noexcept {
    if (text.size() != 40 && text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Whether `text` is full object ids joined by single blanks (a commit's
// parents as git lists them), or empty.
constexpr bool isIdList(std::string_view text) noexcept {
    while (!text.empty()) {
        const auto blank = text.find(' ');
        if (!isId(text.substr(0, blank))) return false;
        if (blank == std::string_view::npos) return true;
        text.remove_prefix(blank + 1);
        if (text.empty()) return false;
    }
    return true;
}

}  // namespace tarv::engine::ObjectId

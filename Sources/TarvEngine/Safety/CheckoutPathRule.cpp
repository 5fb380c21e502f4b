#include "TarvEngine/Safety/CheckoutPathRule.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace tarv::engine {

namespace {

// The code points HFS+ leaves out of a name when it compares names (zero
// width joiners, direction marks and the like), as UTF-8.
constexpr std::array<std::string_view, 16> hfsIgnored{
    "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB",
    "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xAA", "\xE2\x81\xAB", "\xE2\x81\xAC",
    "\xE2\x81\xAD", "\xE2\x81\xAE", "\xE2\x81\xAF", "\xEF\xBB\xBF"};

// `name` as those file systems compare it: the ignored code points left
// out, ASCII letters in lower case, nothing from a ':' on (an NTFS stream),
// no trailing dots or spaces.
std::string compared(std::string_view name) {
    std::string plain;
    while (!name.empty()) {
        bool ignored = false;
        for (const std::string_view point : hfsIgnored) {
            if (name.starts_with(point)) {
                name.remove_prefix(point.size());
                ignored = true;
                break;
            }
        }
        if (ignored) continue;
        const char c = name.front();
        name.remove_prefix(1);
        if (c == ':') break;
        plain.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
    return plain;
}

// Whether one of the names of `name` (parted by backslashes too) is a
// spelling of ".git".
bool namesGitFolder(std::string_view name) {
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('\\', start);
        const std::string plain = compared(name.substr(start, end - start));
        if (plain == ".git" || plain == "git~1") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// The next code point of `text` as HFS+ compares names, taken off it:
// those it ignores are passed over; 0 at the end, and for bytes that are
// no UTF-8 (git takes them for an end too).
char32_t nextHfsPoint(std::string_view& text) {
    for (;;) {
        if (text.empty()) return 0;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(0);
        std::size_t length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0 && (lead & 0xFE) != 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return 0;
        }
        if (text.size() < length) return 0;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return 0;
            point = (point << 6) | (byte(i) & 0x3F);
        }
        // Overlong forms, surrogates, U+FFFE and U+FFFF and beyond U+10FFFF.
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF) || point >= 0xFFFE)) ||
            (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
            return 0;
        }
        const std::string_view taken = text.substr(0, length);
        text.remove_prefix(length);
        if (std::find(hfsIgnored.begin(), hfsIgnored.end(), taken) == hfsIgnored.end()) return point;
    }
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the name at the start of `rest` is ".gitmodules" as HFS+ takes
// it: any case, with code points it ignores anywhere, then the end of the
// path or a slash.
bool hfsDotGitmodules(std::string_view rest) {
    if (nextHfsPoint(rest) != U'.') return false;
    for (const char wanted : std::string_view("gitmodules")) {
        const char32_t point = nextHfsPoint(rest);
        if (point > 127 || lower(static_cast<char>(point)) != wanted) return false;
    }
    const char32_t after = nextHfsPoint(rest);
    return after == 0 || after == U'/';
}

// Whether `rest` from position `at` on holds nothing but dots and spaces up
// to its end or a ':' (NTFS drops trailing dots and spaces, and a ':' starts
// a stream).
bool onlyDotsAndSpaces(std::string_view rest, std::size_t at) {
    for (; at < rest.size(); ++at) {
        if (rest[at] == ':') return true;
        if (rest[at] != ' ' && rest[at] != '.') return false;
    }
    return true;
}

bool sameIgnoringCase(std::string_view text, std::string_view lowered) {
    if (text.size() < lowered.size()) return false;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        if (lower(text[i]) != lowered[i]) return false;
    }
    return true;
}

// Whether the name at the start of `rest` is ".gitmodules" as NTFS takes it
// (git's rule): any case, or its short names "gitmod~1" to "gitmod~4", or
// a short name NTFS falls back to, made of up to six letters of git's hash
// "gi7eba" and "~" with digits, eight characters in all; each followed by
// nothing but dots and spaces up to the end of the path or a ':'.
bool ntfsDotGitmodules(std::string_view rest) {
    if (!rest.empty() && rest.front() == '.' && sameIgnoringCase(rest.substr(1), "gitmodules")) {
        return onlyDotsAndSpaces(rest, 11);
    }
    if (rest.size() >= 8 && sameIgnoringCase(rest, "gitmod") && rest[6] == '~' && rest[7] >= '1' && rest[7] <= '4') {
        return onlyDotsAndSpaces(rest, 8);
    }
    constexpr std::string_view hashed = "gi7eba";
    bool sawTilde = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i >= rest.size()) return false;
        const char c = rest[i];
        if (sawTilde) {
            if (c < '0' || c > '9') return false;
        } else if (c == '~') {
            ++i;
            if (i >= rest.size() || rest[i] < '1' || rest[i] > '9') return false;
            sawTilde = true;
        } else if (i >= 6 || (static_cast<unsigned char>(c) & 0x80) != 0 || lower(c) != hashed[i]) {
            return false;
        }
    }
    return onlyDotsAndSpaces(rest, 8);
}

// Whether git refuses a link whose path goes on from a name at the start of
// `rest`: that name is ".gitmodules" in any case or as HFS+ takes it, or
// as NTFS takes it where it ends the path.
bool linkRefusedAt(std::string_view rest) {
    const std::string_view name = rest.substr(0, rest.find('/'));
    const bool plain = name.size() == 11 && sameIgnoringCase(name, ".gitmodules");
    return plain || hfsDotGitmodules(rest) || ntfsDotGitmodules(rest);
}

// Whether git refuses a link for a name NTFS reads after a backslash in the
// first `length` bytes of `rest` (NTFS parts names there too).
bool linkRefusedAfterBackslash(std::string_view rest, std::size_t length) {
    for (std::size_t slash = rest.find('\\'); slash < length; slash = rest.find('\\', slash + 1)) {
        if (ntfsDotGitmodules(rest.substr(slash + 1))) return true;
    }
    return false;
}

}  // namespace

CheckoutPathRule::Entry CheckoutPathRule::entryOf(std::string_view mode) {
    return mode == "120000" ? Entry::link : Entry::other;
}

bool CheckoutPathRule::allows(std::string_view path, Entry entry) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    const bool link = entry == Entry::link;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || namesGitFolder(name)) return false;
        if (link && linkRefusedAt(path.substr(start))) return false;
        if (link && linkRefusedAfterBackslash(path.substr(start), name.size())) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace tarv::engine

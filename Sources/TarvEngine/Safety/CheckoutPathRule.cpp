#include "TarvEngine/Safety/CheckoutPathRule.hpp"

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

}  // namespace

bool CheckoutPathRule::allows(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || namesGitFolder(name)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace tarv::engine

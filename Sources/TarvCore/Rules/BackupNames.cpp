#include "TarvCore/Rules/BackupNames.hpp"

#include <cstdint>

#include "TarvCore/Text/Utf8Cut.hpp"

namespace tarv::core::BackupNames {

namespace {

// 64-bit FNV-1a: small, fixed across builds and platforms.
std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hexadecimal(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (std::size_t i = 16; i-- > 0; value >>= 4) out[i] = digits[value & 0xf];
    return out;
}

// The length of the longest beginning of `escaped`, at most `limit` bytes,
// that cuts neither a UTF-8 sequence nor a "%XX" escape.
std::size_t cutAt(std::string_view escaped, std::size_t limit) {
    std::size_t cut = text::utf8CutLength(escaped, limit);
    if (cut >= 1 && escaped[cut - 1] == '%') {
        cut -= 1;
    } else if (cut >= 2 && escaped[cut - 2] == '%') {
        cut -= 2;
    }
    return cut;
}

}  // namespace

std::string flat(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 1);
    for (const char c : name) {
        if (c == '%') {
            out += "%25";
        } else if (c == '/') {
            out += "%2F";
        } else {
            out += c;
        }
    }
    if (out.size() == name.size()) out += '%';
    if (out.size() <= maxComponent) return out;
    // "%%" never comes out of the escaping above, so a shortened name never
    // meets one that was not.
    const std::string mark = "%%" + hexadecimal(hashOf(name));
    out.resize(cutAt(out, maxComponent - mark.size()));
    return out + mark;
}

bool fits(std::string_view name) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        if (end - start > maxComponent) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string deletedBranch(std::string_view branch) { return std::string(deletedFolder) + std::string(branch); }

std::string deletedTag(std::string_view tag) { return std::string(tagsFolder) + std::string(tag); }

}  // namespace tarv::core::BackupNames

/*
 * Percent-encodes bytes outside the unreserved set and the caller's keep list, and decodes "%XX"
 * escapes back to bytes. Decoding passes every other character through unchanged, so "+" or a
 * space stays as it is.
 */
#include "TarvCore/Text/PercentEncoding.hpp"

namespace tarv::core::text {

std::string percentEncoded(std::string_view bytes, std::string_view alsoKeep) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        // The byte != 0 test makes a NUL always encoded, even when alsoKeep happens to hold one.
        if (unreserved || (byte != 0 && alsoKeep.find(c) != std::string_view::npos)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // Upper-case digits: "/" (0x2F) becomes "%2F".
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.push_back(text[i]);
            continue;
        }
        // A "%" needs two characters after it. In "a%4", at i = 1, i + 2 = 3 equals the size, so
        // the text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = digit(text[i + 1]);
        const int low = digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

}  // namespace tarv::core::text

/*
 * Turns bytes into lower-case hexadecimal text and back. encode looks each nibble up in a
 * sixteen-digit table, and decode reads the text in pairs through valueOf, refusing the whole text
 * at the first bad pair.
 */
#include "TarvCore/Text/HexCoding.hpp"

namespace tarv::core::HexCoding {

namespace {

constexpr char digits[] = "0123456789abcdef";

// Returns -1 for any non-digit, so decode checks a pair with a single sign test.
int valueOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string encode(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The high nibble comes first: byte 0x3F gives "3" then "f".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string encode(const std::vector<std::uint8_t>& bytes) {
    return encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    // An odd length would leave half a byte, so "abc" is refused whole.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = valueOf(text[i]);
        const int low = valueOf(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace tarv::core::HexCoding

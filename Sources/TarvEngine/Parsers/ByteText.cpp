/*
 * Byte-level helpers for git output: counting, splitting and field cutting hand back views into
 * the caller's text, which must outlive them, while `decimal` and the two keys build owned values.
 */
#include "TarvEngine/Parsers/ByteText.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "TarvCore/Text/Unicode.hpp"
#include "TarvCore/Text/Utf8.hpp"

namespace tarv::engine::bytes {

std::size_t count(std::string_view text, char byte) {
    std::size_t found = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
        ++found;
        ++at;
    }
    return found;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        // npos from find is clamped to the size, so a last piece without a separator still counts:
        // "a\n\nb\n" gives "a", "", "b", and an empty text gives no pieces.
        const std::size_t end = std::min(text.find(separator), text.size());
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return pieces;
}

// `fields` must have room for `count` views. With '\0' and count 2, "x\0y\0z\0w" gives "x", "y"
// and rest "z\0w".
bool takeFields(std::string_view record, char separator, std::size_t count, std::string_view* fields,
                std::string_view& rest) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = record.find(separator, start);
        if (end == std::string_view::npos) return false;
        fields[i] = record.substr(start, end - start);
        start = end + 1;
    }
    rest = record.substr(start);
    return true;
}

std::optional<std::int64_t> decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number so that the minimum fits.
    constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Rejects a digit that would take value below the minimum: value * 10 - digit >= minimum
        // holds exactly when value >= (minimum + digit) / 10, as that division rounds toward zero.
        if (value < (minimum + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // "9223372036854775808" reaches the minimum as a negative and has no positive counterpart, so
    // it fails here, while "-9223372036854775808" passes.
    if (value == minimum) return std::nullopt;
    return -value;
}

std::string lowercaseKey(std::string_view text) {
    if (core::text::isAscii(text)) {
        std::string key(text);
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return key;
    }
    return core::text::nfc(core::text::lowercased(text));
}

std::string canonicalKey(std::string_view text) {
    if (core::text::isAscii(text)) return std::string(text);
    return core::text::nfc(text);
}

}  // namespace tarv::engine::bytes

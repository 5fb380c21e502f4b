#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarv::core::text {

// Percent-encodes every byte except ASCII letters, digits, "-", ".", "_",
// "~" and the characters in `alsoKeep`, with upper-case hexadecimal digits.
std::string percentEncoded(std::string_view bytes, std::string_view alsoKeep = {});

// The bytes `text` encodes: "%XX" is the byte XX (either case), any other
// character itself; none when a "%" is not followed by two hexadecimal
// digits.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace tarv::core::text

#include "TarvCore/Text/Utf8Cut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarv::core::text {
namespace {

struct CutCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::size_t expected;
};

TEST(Utf8CutTest, NeverEndsInsideASequence) {
    const std::string e = "\xC3\xA9";              // é, two bytes
    const std::string euro = "\xE2\x82\xAC";       // €, three bytes
    const std::string face = "\xF0\x9F\x98\x80";   // 😀, four bytes
    const std::vector<CutCase> cases = {
        {"empty", "", 5, 0},
        {"shorter than the limit", "abc", 10, 3},
        {"ASCII cut anywhere", "abcdef", 4, 4},
        {"limit zero", "abc", 0, 0},
        {"two-byte sequence split", "ab" + e, 3, 2},
        {"two-byte sequence whole", "ab" + e + "c", 4, 4},
        {"three-byte sequence split after one byte", "a" + euro, 2, 1},
        {"three-byte sequence split after two bytes", "a" + euro, 3, 1},
        {"three-byte sequence whole at the limit", "a" + euro + "b", 4, 4},
        {"four-byte sequence split after three bytes", face + face, 7, 4},
        {"four-byte sequence whole", face + face, 8, 8},
        {"a text already cut short is mended", "x" + face.substr(0, 2), 3, 1},
        {"a lone continuation byte counts as one", "a\x80" "b", 2, 2},
        {"an invalid lead counts as one", "a\xFF", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8CutLength(c.text, c.limit), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tarv::core::text

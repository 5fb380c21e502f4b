// git's output kept with each field bounded as it arrives: the same result
// however the output is cut into reads, a field cut between whole UTF-8
// sequences and marked, separators and short fields untouched.
#include "TarvEngine/Parsers/BoundedFields.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarv::engine {
namespace {

TEST(BoundedFields, EachFieldKeepsAPrefixWhateverTheReads) {
    const std::string cut = "\xE2\x80\xA6";  // …
    struct Case {
        const char* name;
        std::string output;
        std::string expected;
    };
    const Case cases[] = {
        {"short fields", std::string("ab\x1f" "cd\0ef", 8), std::string("ab\x1f" "cd\0ef", 8)},
        {"exactly the limit", "abcd\x1f" "e", "abcd\x1f" "e"},
        {"one past it", "abcde\x1f" "f", "abcd" + cut + "\x1f" "f"},
        {"each field its own", "abcdefgh\x1f" "ijklmn", "abcd" + cut + "\x1f" "ijkl" + cut},
        {"a sequence the cut would split", "abc\xC3\xA9z", "abc" + cut},
        {"a four-byte one", "a\xF0\x9F\x99\x82z", "a" + cut},
        {"a sequence that ends at the limit", "ab\xC3\xA9z", "ab\xC3\xA9" + cut},
        {"bytes that are no UTF-8", "\xFF\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF" + cut},
        {"empty fields", std::string("\x1f\x1f\0", 3), std::string("\x1f\x1f\0", 3)},
    };
    for (const Case& c : cases) {
        const std::string_view separators("\0\x1f", 2);
        EXPECT_EQ(BoundedFields::bounded(c.output, separators, 4), c.expected) << c.name;
        for (std::size_t size = 1; size < c.output.size(); ++size) {
            BoundedFields fields(separators, 4);
            std::string out;
            for (std::size_t at = 0; at < c.output.size(); at += size) {
                fields.append(out, std::string_view(c.output).substr(at, size));
            }
            EXPECT_EQ(out, c.expected) << c.name << ", reads of " << size;
        }
    }
}

}  // namespace
}  // namespace tarv::engine

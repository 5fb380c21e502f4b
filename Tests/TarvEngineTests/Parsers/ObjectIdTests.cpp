// The one check of a full object id, shared by the readers of git's output
// and of the program's records.
#include <gtest/gtest.h>

#include <string>

#include "TarvEngine/Parsers/ObjectId.hpp"

namespace tarv::engine {
namespace {

// Forty lower-case hex digits is the SHA-1 length. sha256 below is 63 zeros and an f, 64 digits,
// so both lengths must count as full ids.
const std::string sha1(40, 'a');
const std::string sha256 = std::string(63, '0') + "f";

TEST(ObjectId, OnlyAFullLowerCaseIdIsAnId) {
    struct Case {
        std::string text;
        bool id;
    };
    // Each failing case changes one thing from a valid id: one digit short or long, an upper-case
    // letter, a non-hex letter, a blank, or a NUL in the last place.
    const Case cases[] = {
        {sha1, true},
        {sha256, true},
        {"0123456789abcdef0123456789abcdef01234567", true},
        {"", false},
        {"abc123", false},
        {sha1.substr(1), false},
        {sha1 + "a", false},
        {std::string(39, 'a') + "A", false},
        {std::string(39, 'a') + "g", false},
        {std::string(39, 'a') + " ", false},
        {std::string(39, 'a') + '\0', false},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjectId::isId(c.text), c.id) << c.text;
}

TEST(ObjectId, AListIsFullIdsJoinedBySingleBlanks) {
    struct Case {
        std::string text;
        bool list;
    };
    // The empty string is a list of no ids. A blank at either end, two blanks in a row, a short
    // id, or a lone blank makes the whole list fail.
    const Case cases[] = {
        {"", true},
        {sha1, true},
        {sha1 + " " + sha256, true},
        {sha1 + " " + sha1 + " " + sha1, true},
        {" " + sha1, false},
        {sha1 + " ", false},
        {sha1 + "  " + sha1, false},
        {sha1 + " abc123", false},
        {" ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjectId::isIdList(c.text), c.list) << "'" << c.text << "'";
}

}  // namespace
}  // namespace tarv::engine

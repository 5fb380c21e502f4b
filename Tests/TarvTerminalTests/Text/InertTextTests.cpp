// Text from outside printed by the subcommands: nothing in it may start a
// control sequence or reorder what follows, nothing is dropped, and
// ordinary text stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "TarvTerminal/Text/InertText.hpp"

namespace tarv::terminal {
namespace {

TEST(InertText, ControlsAndFormatCharactersAreSpeltOut) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"Ada Lovelace <ada@example.com>", "Ada Lovelace <ada@example.com>"},
        {"a\x1b[31mb", "a\\u001B[31mb"},                                    // CSI
        {"\x1b]0;title\x07", "\\u001B]0;title\\u0007"},                       // OSC ended by BEL
        {"\x1b]52;c;aGk=\x1b\\", "\\u001B]52;c;aGk=\\u001B\\"},             // OSC ended by ST
        {"\x1bP1$r\x1b\\", "\\u001BP1$r\\u001B\\"},                         // DCS
        {"\xc2\x9b" "2J\xc2\x9d" "0;x", "\\u009B2J\\u009D0;x"},              // C1 CSI and OSC
        {"\x9b" "2J", "\\x9B2J"},                                          // a lone C1 byte is invalid UTF-8
        {"one\ntwo\r\n", "one\\u000Atwo\\u000D\\u000A"},
        {"abc\xe2\x80\xae" "fed", "abc\\u202Efed"},                         // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8f", "\\u2066x\\u2069\\u200F"},  // isolate, pop, RLM
        {"\x7f" "del", "\\u007Fdel"},
        {"a\tb", "a\\u0009b"},
        {"e\xcc\x81 日本 🙂", "e\xcc\x81 日本 🙂"},
    };
    for (const auto& c : cases) EXPECT_EQ(InertText::line(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tarv::terminal

/*
 * Tests GitProgressLines::removed, which drops git's progress meters from its output and keeps
 * every other line in order. Kept lines are joined with "\n", and no line feed follows the last
 * one.
 */
#include "TarvEngine/Parsers/GitProgressLines.hpp"

#include <gtest/gtest.h>

namespace tarv::engine {
namespace {

TEST(GitProgressLines, MetersGoGitsOwnMessagesStay) {
    struct Case {
        const char* name;
        const char* text;
        const char* kept;
    };
    // A "\r" ends a line just as "\n" does, so a meter state and a message on the same line are
    // judged one at a time. Going by these cases, a meter is a capitalised label with a count or
    // percentage, with or without "remote: ". Lower-case labels such as "error:" stay even when
    // numbers follow.
    const Case cases[] = {
        {"a meter's states, then its end", "Receiving objects:  33% (1/3)\rReceiving objects: 100% (3/3), done.\n", ""},
        {"the server's meters", "remote: Counting objects: 100% (20/20), done.\nremote: Compressing objects:  50% (5/10)\r",
         ""},
        {"a count without a total", "remote: Enumerating objects: 5, done.\nremote: Counting objects: 12\r", ""},
        {"a meter with throughput", "Writing objects:  40% (2/5), 1.20 MiB | 2.00 MiB/s\r", ""},
        {"a message after a meter's state on the same line",
         "Receiving objects:  50% (1/2)\rfatal: the remote end hung up unexpectedly\n",
         "fatal: the remote end hung up unexpectedly"},
        {"git's own messages in order",
         "Updating files: 100% (3/3), done.\nerror: Your local changes would be overwritten\nAborting\n",
         "error: Your local changes would be overwritten\nAborting"},
        {"a lower-case label is a message, whatever follows", "error: 403\nfatal: 128 objects missing\n",
         "error: 403\nfatal: 128 objects missing"},
        {"a label with a colon in the words after it", "ssh: connect to host h port 22: Connection refused\n",
         "ssh: connect to host h port 22: Connection refused"},
        {"a capitalised line that counts nothing", "To ssh://h/r.git\n ! [rejected]        main -> main (fetch first)\n",
         "To ssh://h/r.git\n ! [rejected]        main -> main (fetch first)"},
        {"the server's own message", "remote: Permission to o/r.git denied to u.\n",
         "remote: Permission to o/r.git denied to u."},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GitProgressLines::removed(c.text), c.kept) << c.name;
    }
}

}  // namespace
}  // namespace tarv::engine

/*
 * Checks that ReflogParser::newestFirst turns reflog bytes into entries of old id, new id and
 * message, with the last line first, and drops every line that is not shaped as a reflog entry.
 * The flag passed with the bytes says whether they begin at the file's start. When it is false,
 * the first line is dropped whatever it looks like.
 */
#include "TarvEngine/Parsers/ReflogParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarv::engine {
namespace {

using Entry = ReflogParser::Entry;

// Three ids that differ in every digit, so a wrongly ordered or swapped entry shows in the
// comparison.
const std::string idA(40, 'a');
const std::string idB(40, 'b');
const std::string idC(40, 'c');

// Builds one reflog line: two ids, a fixed name, mail, time and zone, then a tab, the message and
// a newline. The message is whatever follows the tab, so an empty one still gives an entry with an
// empty message.
std::string line(const std::string& before, const std::string& after, const std::string& message) {
    return before + " " + after + " Ada <ada@example.com> 1700000000 +0100\t" + message + "\n";
}

TEST(ReflogParser, EntriesNewestFirst) {
    struct Case {
        const char* name;
        std::string bytes;
        bool fromStart;
        std::vector<Entry> expected;
    };
    // An unterminated last line counts as still being written and is left out. The malformed case
    // holds four lines, all dropped: one with no ids, one whose ids differ in length (40 and 64),
    // one with no tab or message, and one with an upper-case id.
    const Case cases[] = {
        {"the whole file", line(idA, idB, "commit: one") + line(idB, idC, "commit (amend): one, reworded"), true,
         {{idB, idC, "commit (amend): one, reworded"}, {idA, idB, "commit: one"}}},
        // Where the bytes do not start at the file's start, even a first line
        // that looks whole may be the end of a longer one.
        {"the first line of a cut is dropped", line(idC, idA, "commit: cut") + line(idA, idB, "commit: one"), false,
         {{idA, idB, "commit: one"}}},
        {"a line being written is left out", line(idA, idB, "commit: one") + idB + " " + idC + " Ada", true,
         {{idA, idB, "commit: one"}}},
        {"an empty message", line(idA, idB, ""), true, {{idA, idB, ""}}},
        {"sha-256 ids", line(std::string(64, 'a'), std::string(64, 'b'), "m"), true,
         {{std::string(64, 'a'), std::string(64, 'b'), "m"}}},
        {"lines not so shaped", "x y z\tm\n" + idA + " " + std::string(64, 'b') + " A\tm\n" + idA + " " + idB + "\n" +
                                    std::string(40, 'A') + " " + idB + " A\tm\n",
         true, {}},
        {"nothing", "", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReflogParser::newestFirst(c.bytes, c.fromStart), c.expected);
    }
}

}  // namespace
}  // namespace tarv::engine

// The status records a write acts on, with HEAD's and the index's entries
// as git printed them.
#include <gtest/gtest.h>

#include <string>

#include "TarvEngine/Parsers/StatusRecords.hpp"

namespace tarv::engine {
namespace {

using Record = StatusRecords::Record;

// Forty 'a's stand for HEAD's id and forty 'b's for the index's. Forty zeros are the id an added
// file has on HEAD's side.
const std::string head(40, 'a');
const std::string index(40, 'b');
const std::string zeros(40, '0');

TEST(StatusRecords, KeepsEachRecordsEntries) {
    struct Case {
        const char* name;
        std::string output;
        Record record;
    };
    // A Record holds kind, X, Y, path, source path, HEAD's and the index's modes, then HEAD's and
    // the index's ids. Only '1' and '2' records fill modes and ids. '?' and 'u' records keep just
    // the path, with the rest empty, and a '?' record's XY reads as '..'. A rename's source is the
    // next NUL-separated piece.
    const Case cases[] = {
        {"a modified file", "1 .M N... 100644 100644 100644 " + head + " " + head + " a b.txt",
         {'1', '.', 'M', "a b.txt", "", "100644", "100644", head, head}},
        {"a staged change of mode", "1 M. N... 100644 100755 100755 " + head + " " + index + " x.sh",
         {'1', 'M', '.', "x.sh", "", "100644", "100755", head, index}},
        {"an added file", "1 A. N... 000000 100644 100644 " + zeros + " " + index + " n.txt",
         {'1', 'A', '.', "n.txt", "", "000000", "100644", zeros, index}},
        {"a rename, its source next", "2 R. N... 100644 100644 100644 " + head + " " + head + " R100 new" + std::string(1, '\0') + "old",
         {'2', 'R', '.', "new", "old", "100644", "100644", head, head}},
        {"an untracked file", "? u.txt", {'?', '.', '.', "u.txt", "", "", "", "", ""}},
        {"a conflict", "u UU N... 100644 100644 100644 100644 " + head + " " + head + " " + head + " c.txt",
         {'u', 'U', 'U', "c.txt", "", "", "", "", ""}},
        {"a name with a newline", "? a\nb", {'?', '.', '.', "a\nb", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A NUL is appended so each case ends the way git's -z output does, including the rename
        // whose source is the last piece.
        const StatusRecords status = StatusRecords::parse(c.output + std::string(1, '\0'));
        ASSERT_EQ(status.records.size(), 1u);
        EXPECT_EQ(status.records.front(), c.record);
    }
}

TEST(StatusRecords, ReadsHeadAndSkipsWhatIsNotARecord) {
    const std::string output = "# branch.oid " + head + std::string(1, '\0') + "# branch.head main" +
                               std::string(1, '\0') + "1 .M short" + std::string(1, '\0') + "? u" +
                               std::string(1, '\0');
    // '# branch.oid' sets head. '1 .M short' lacks its fields and is dropped, leaving only '? u'.
    // An oid of '(initial)' gives no head.
    const StatusRecords status = StatusRecords::parse(output);
    EXPECT_EQ(status.head, head);
    ASSERT_EQ(status.records.size(), 1u);
    EXPECT_EQ(status.records.front().path, "u");
    EXPECT_EQ(StatusRecords::parse("# branch.oid (initial)" + std::string(1, '\0')).head, std::nullopt);
}

}  // namespace
}  // namespace tarv::engine

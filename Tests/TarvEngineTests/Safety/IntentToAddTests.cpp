// The note of the paths added with "git add -N", read back from a snapshot's
// message.
#include <gtest/gtest.h>

#include "TarvEngine/Safety/IntentToAdd.hpp"

namespace tarv::engine {
namespace {

TEST(IntentToAdd, TheNoteReadsBackFromTheMessage) {
    // The path with a line feed is left out of the note, since no case reads it back, while paths
    // with spaces or non-ASCII bytes come back unchanged.
    const std::string note = IntentToAdd::note({"new.txt", "a b/c d.txt", "line\nfeed.txt", "ñ.txt"});
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> paths;
    };
    // The note is read after other paragraphs, alone, or before a later paragraph; a heading that
    // does not begin its own line yields no paths.
    const std::vector<Case> cases = {
        {"after the other notes", "tarv snapshot\n\nFiles kept.\n\n" + note, {"new.txt", "a b/c d.txt", "ñ.txt"}},
        {"alone", note, {"new.txt", "a b/c d.txt", "ñ.txt"}},
        {"followed by a paragraph", note + "\nlater\n", {"new.txt", "a b/c d.txt", "ñ.txt"}},
        {"none", "tarv snapshot\n\nFiles kept.\n", {}},
        {"the heading inside a line", "tarv snapshot Intent to add:\nx\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntentToAdd::listedIn(c.message), c.paths);
    }
    // A note whose only path holds a line feed is empty.
    EXPECT_EQ(IntentToAdd::note({"line\nfeed.txt"}), "");
}

}  // namespace
}  // namespace tarv::engine

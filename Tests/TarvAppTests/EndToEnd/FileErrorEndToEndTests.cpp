// The whole program in a real terminal (tmux) meeting a file it cannot use:
// what the user reads is the program's words, never the library's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using testing::screenWords;
using testing::TarvInTmux;

// Ignoring a file adds a line to .gitignore; a .gitignore that is a folder
// is said so, in the interface's language: what could not be done, to which
// file, and why.
TEST(FileErrorEndToEnd, IgnoringIntoAGitignoreThatIsAFolderIsSaidInTheProgramsWords) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* language;
        std::string could;
        std::string why;
    };
    const Case cases[] = {
        {"en", "Could not read the file ", ": it is a folder"},
        {"es", "No se pudo leer el archivo ", ": es una carpeta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TarvInTmux t;
        t.writeFile("draft.txt", "a draft\n");
        std::filesystem::create_directory(t.repository + "/.gitignore");
        t.start({"--lang", c.language});
        ASSERT_TRUE(t.tmux->waitForText("draft.txt")) << t.tmux->capture();
        t.tmux->sendLiteral("i");
        const std::string told = c.could + t.repository + "/.gitignore" + c.why;
        ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
            return screenWords(screen).find(told) != std::string::npos;
        })) << t.tmux->capture();
        const std::string shown = screenWords(t.tmux->capture());
        for (const std::string& library :
             {std::string("filesystem error"), std::string("Is a directory"), "[" + t.repository}) {
            EXPECT_EQ(shown.find(library), std::string::npos) << library << "\n" << shown;
        }
        t.tmux->sendKeys({"C-c"});
        t.expectExitedCleanly();
    }
}

}  // namespace
}  // namespace tarv::app

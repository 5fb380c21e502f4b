// The repository picker beside other copies of the program sharing one
// state folder: the repository chosen stays chosen while the others add and
// remove entries around it, and a quit after the picker closes keeps its
// bound with the list's lock held elsewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/FileLockHolder.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "TarvInTmux.hpp"
#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"

namespace tarv::app {
namespace {

using testing::TarvInTmux;

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        a = std::make_unique<TarvInTmux>(100, 40);
        state = a->home + "/state";
        std::filesystem::create_directories(state + "/tarv");
    }
    // A repository with one commit and no remote, named as its folder.
    std::string repository(const std::string& name) const {
        const std::string path = a->home + "/repos/" + name;
        std::filesystem::create_directories(path);
        a->git({"init", "-b", "main"}, path);
        a->git({"commit", "--allow-empty", "-m", "first"}, path);
        return path;
    }
    // Whether the stored list says `path` was opened.
    bool opened(const std::string& path) const {
        storage::JSONRepositoryRegistry registry(state + "/tarv");
        const auto entries = registry.load({});
        return std::any_of(entries.begin(), entries.end(), [&](const core::RepositoryEntry& entry) {
            return entry.path == path && entry.lastOpened > 0;
        });
    }
    std::unique_ptr<TarvInTmux> a;
    std::string state;
};

// Copy A's picker is on r40. Copy B opens r05 (a recent row and a row above
// r40), and a third writer removes r20 (above) and r60 (below) and adds r95:
// Enter in A opens r40.
TEST_F(Picker, TheChosenRepositoryStaysChosenWhileOtherCopiesChangeTheList) {
    std::vector<core::RegistryChange> known;
    for (const char* name : {"r10", "r20", "r30", "r40", "r60", "r90"}) {
        known.push_back(core::RegistryChange::Record{repository(name), name, std::nullopt, 0});
    }
    const std::string r05 = repository("r05");
    const std::string r95 = repository("r95");
    storage::JSONRepositoryRegistry other(state + "/tarv");
    other.apply(known, {}, {});

    // A opens r90: its rows are r90 (recent), then r10, r20, r30, r40.
    a->start({}, {{"XDG_STATE_HOME", state}}, a->home + "/repos/r90");
    ASSERT_TRUE(a->tmux->waitForScreen([&](const std::string&) { return opened(a->home + "/repos/r90"); }));
    a->tmux->sendKeys({"C-r"});
    ASSERT_TRUE(a->tmux->waitForText("r60")) << a->tmux->capture();
    a->tmux->sendKeys({"Down", "Down", "Down", "Down"});

    TarvInTmux b(100, 30);
    b.start({}, {{"XDG_STATE_HOME", state}}, r05);
    ASSERT_TRUE(a->tmux->waitForText("r05")) << a->tmux->capture();
    other.apply({core::RegistryChange::Remove{{a->home + "/repos/r20", a->home + "/repos/r60"}},
                 core::RegistryChange::Record{r95, "r95", std::nullopt, 0}},
                {}, {});
    ASSERT_TRUE(a->tmux->waitForScreen([](const std::string& screen) {
        return screen.find("r95") != std::string::npos && screen.find("r20") == std::string::npos;
    })) << a->tmux->capture();

    a->tmux->sendKeys({"Enter"});
    EXPECT_TRUE(a->tmux->waitForScreen([&](const std::string&) { return opened(a->home + "/repos/r40"); }))
        << a->tmux->capture();
    EXPECT_FALSE(opened(a->home + "/repos/r30"));
    a->tmux->sendKeys({"C-c"});
    EXPECT_EQ(a->waitForExit(), 0) << a->tmux->capture();
    b.tmux->sendKeys({"C-c"});
    EXPECT_EQ(b.waitForExit(), 0) << b.tmux->capture();
}

// Esc closes the picker and ctrl-C follows at once, in the same read: the
// program quits, within the bound it gives the list's writes, though
// another process holds the list's lock.
TEST_F(Picker, CtrlCRightAfterTheEscapeThatClosesThePickerQuitsWithTheLockHeld) {
    tarv::testing::FileLockHolder holder(state + "/tarv/repositories.json.lock");
    ASSERT_TRUE(holder.held());
    a->writeFile("draft.txt", "a draft\n");
    a->start({}, {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(a->tmux->waitForText("draft.txt")) << a->tmux->capture();
    a->tmux->sendKeys({"C-r"});
    ASSERT_TRUE(a->tmux->waitForText("Repositories")) << a->tmux->capture();
    a->tmux->sendBytes("\x1b\x03");
    EXPECT_EQ(a->waitForExit(), 0) << a->tmux->capture();
}

}  // namespace
}  // namespace tarv::app

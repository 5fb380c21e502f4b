// The user's keymap.json as the interface and `tarv keymap` take it, for
// every form the file can have on disk, a link from a dotfiles folder
// among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TarvApp/Subcommands/KeymapCommand.hpp"
#include "TarvApp/Subcommands/Launch.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvStorage/Stores/JSONKeymapStore.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
#include "TarvSystemTests/FileSystem/SettingsEntries.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"
#include "TarvUI/Keymap/Keymap.hpp"

namespace tarv::app {
namespace {

using core::AppCommand;
using core::Language;
using core::Text;
using testing::SettingsEntry;

// One binding that applies and one that is reported.
const std::string keymap = R"({"bindings": {"commit": ["ctrl+k"], "noSuchCommand": ["ctrl+j"]}})";

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the interface starts with: "applied" (the file's binding and a notice
// of its one problem) or "standard" (the standard keymap, no notice).
std::string interface(core::KeymapStore& store) {
    const RuntimeOptions options = Launch::options(LaunchArguments{}, {}, store);
    const bool applied = options.keymap.shortcut(AppCommand::commit) != ui::Keymap().shortcut(AppCommand::commit);
    const bool noticed = options.startupNotice == Text::keymapNotice(1);
    if (applied && noticed) return "applied";
    if (!applied && !options.startupNotice) return "standard";
    return "applied " + std::to_string(applied) + ", noticed " + std::to_string(noticed);
}

// What `tarv keymap` says of the file: "problem" (read: its one problem is
// listed), "not valid" (it cannot be read or parsed) or "no file".
std::string report(core::KeymapStore& store) {
    const auto lines = KeymapCommand::render(store, Language::en);
    const std::string cross = "  \xE2\x9C\x97 ";
    const bool exists = lines.at(0) == Text::keymapFile(store.path(), true).render(Language::en);
    const bool malformed = has(lines, cross + Text::keymapMalformed(store.path()).render(Language::en));
    const auto crosses = std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(cross); });
    if (!exists) return crosses == 0 ? "no file" : "crosses without a file";
    if (malformed) return crosses == 1 ? "not valid" : "not valid, and more";
    return crosses == 1 ? "problem" : std::to_string(crosses) + " crosses";
}

TEST(KeymapFile, ALinkToARegularFileIsReadAndWhatCannotBeReadKeepsTheStandardKeymap) {
    const struct {
        SettingsEntry entry;
        std::string interface;
        std::string report;
    } cases[] = {
        {SettingsEntry::regularFile, "applied", "problem"},
        {SettingsEntry::linkToRegularFile, "applied", "problem"},
        {SettingsEntry::fifo, "standard", "not valid"},
        {SettingsEntry::linkToFIFO, "standard", "not valid"},
        {SettingsEntry::linkToDevZero, "standard", "not valid"},
        {SettingsEntry::danglingLink, "standard", "no file"},
        {SettingsEntry::overTheBound, "standard", "not valid"},
        {SettingsEntry::folder, "standard", "not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::name(c.entry));
        testing::ScratchFolder scratch;
        storage::JSONKeymapStore store(scratch.path());
        const std::string target = testing::place(c.entry, scratch, store.path(), keymap);
        std::string started;
        std::string reported;
        EXPECT_TRUE(testing::endsWithoutAWriter(target, [&] {
            started = interface(store);
            reported = report(store);
        }));
        EXPECT_EQ(started, c.interface);
        EXPECT_EQ(reported, c.report);
    }
}

}  // namespace
}  // namespace tarv::app

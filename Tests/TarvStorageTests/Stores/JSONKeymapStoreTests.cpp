/*
 * Tests JSONKeymapStore, which reads keymap.json from the folder it is given. It returns nullopt
 * when there is no file, a KeymapFile when the file holds a keymap document, and throws otherwise.
 * A document that does not have the keymap shape gives ConfigurationError::malformed naming the
 * path. A failure of the read itself passes through as a filesystem_error. Each case uses a fresh
 * ScratchFolder, so no state passes between cases.
 */
#include "TarvStorage/Stores/JSONKeymapStore.hpp"

#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
#include "TarvSystemTests/FileSystem/SettingsEntries.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace tarv::storage {
namespace {

using testing::ScratchFolder;

TEST(JSONKeymapStore, ReadsTheFileInTheConfigurationFolder) {
    ScratchFolder scratch;
    JSONKeymapStore store(scratch.path());
    EXPECT_EQ(store.path(), scratch / "keymap.json");
    EXPECT_EQ(store.load(), std::nullopt);

    scratch.write("keymap.json", R"({"bindings": {"commit": ["ctrl+k", "f5"], "push": []}, "comment": "mine"})");
    // A missing version reads as 1, an unknown key such as "comment" is ignored, and an empty
    // array stays as a binding with no keys.
    EXPECT_EQ(store.load(), (core::KeymapFile{1, {{"commit", {"ctrl+k", "f5"}}, {"push", {}}}}));
    scratch.write("keymap.json", R"({"version": 2, "bindings": {}})");
    EXPECT_EQ(store.load(), (core::KeymapFile{2, {}}));
    scratch.write("keymap.json", R"({"version": null, "bindings": {"quit": ["q"]}})");
    // A null version also reads as 1.
    EXPECT_EQ(store.load(), (core::KeymapFile{1, {{"quit", {"q"}}}}));
}

TEST(JSONKeymapStore, AnythingButAKeymapDocumentIsMalformed) {
    ScratchFolder scratch;
    JSONKeymapStore store(scratch.path());
    // Empty text and non-JSON are refused, and so are a missing or non-object bindings, a key list
    // that is not all strings, a version that is not an integer in range, and a byte that is not
    // UTF-8; "{}" shows that bindings is required.
    for (const std::string text : {
             "",
             "not json",
             "[]",
             "{}",
             R"({"version": 1})",
             R"({"bindings": []})",
             R"({"bindings": {"commit": "ctrl+k"}})",  // a bare string is not an array
             R"({"bindings": {"commit": [1]}})",
             R"({"bindings": {"commit": [null]}})",
             R"({"version": "1", "bindings": {}})",
             R"({"version": 1.5, "bindings": {}})",
             R"({"version": 99999999999999999999, "bindings": {}})",
             "{\"bindings\": {\"commit\": [\"\xff\"]}}",
         }) {
        scratch.write("keymap.json", text);
        try {
            store.load();
            // Reached only when load returns instead of throwing.
            ADD_FAILURE() << "loaded: " << text;
        } catch (const core::ConfigurationError& error) {
            EXPECT_EQ(error, core::ConfigurationError::malformed(scratch / "keymap.json")) << text;
        }
    }
}

TEST(JSONKeymapStore, AFileThatCannotBeReadPassesTheFileStoresError) {
    ScratchFolder scratch;
    // A folder at the file's path exists but cannot be read as a file, so the failure is a
    // filesystem_error, not malformed.
    std::filesystem::create_directory(scratch / "keymap.json");
    JSONKeymapStore store(scratch.path());
    EXPECT_THROW(store.load(), std::filesystem::filesystem_error);
}

// keymap.json may be the user's link (dotfiles): it is read when what it
// leads to is a regular file within the bound. A link to nothing is no file;
// a FIFO (which would hang every start), a device or a huge file is an
// error, for which the start keeps the standard keymap.
TEST(JSONKeymapStore, ReadsARegularFileOrWhatALinkLeadsToWithinTheBound) {
    using testing::SettingsEntry;
    const std::string good = R"({"bindings": {"commit": ["ctrl+k"]}})";
    const struct {
        SettingsEntry entry;
        std::string expected;
    } cases[] = {
        {SettingsEntry::regularFile, "ctrl+k"},   {SettingsEntry::linkToRegularFile, "ctrl+k"},
        {SettingsEntry::fifo, "refused"},         {SettingsEntry::linkToFIFO, "refused"},
        {SettingsEntry::linkToDevZero, "refused"}, {SettingsEntry::danglingLink, "no file"},
        {SettingsEntry::overTheBound, "refused"},  {SettingsEntry::folder, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::name(c.entry));
        ScratchFolder scratch;
        JSONKeymapStore store(scratch.path());
        const std::string target = testing::place(c.entry, scratch, store.path(), good);
        std::string got;
        // Each load runs inside endsWithoutAWriter, which must return true. got turns the outcome
        // into one label: the first key bound to commit, "no file" for nullopt, or "refused" for a
        // filesystem_error.
        EXPECT_TRUE(testing::endsWithoutAWriter(target, [&] {
            try {
                const auto file = store.load();
                got = file ? file->bindings.at("commit").at(0) : "no file";
            } catch (const std::filesystem::filesystem_error&) {
                got = "refused";
            }
        }));
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
}  // namespace tarv::storage

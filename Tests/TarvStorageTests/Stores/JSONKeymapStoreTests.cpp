#include "TarvStorage/Stores/JSONKeymapStore.hpp"

#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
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
    EXPECT_EQ(store.load(), (core::KeymapFile{1, {{"commit", {"ctrl+k", "f5"}}, {"push", {}}}}));
    scratch.write("keymap.json", R"({"version": 2, "bindings": {}})");
    EXPECT_EQ(store.load(), (core::KeymapFile{2, {}}));
    scratch.write("keymap.json", R"({"version": null, "bindings": {"quit": ["q"]}})");
    EXPECT_EQ(store.load(), (core::KeymapFile{1, {{"quit", {"q"}}}}));
}

TEST(JSONKeymapStore, AnythingButAKeymapDocumentIsMalformed) {
    ScratchFolder scratch;
    JSONKeymapStore store(scratch.path());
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
            ADD_FAILURE() << "loaded: " << text;
        } catch (const core::ConfigurationError& error) {
            EXPECT_EQ(error, core::ConfigurationError::malformed(scratch / "keymap.json")) << text;
        }
    }
}

TEST(JSONKeymapStore, AFileThatCannotBeReadPassesTheFileStoresError) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "keymap.json");
    JSONKeymapStore store(scratch.path());
    EXPECT_THROW(store.load(), std::filesystem::filesystem_error);
}

// keymap.json is read only as a regular file of the folder, up to a bound:
// a link (even to a good keymap), a FIFO (which would hang every start) or a
// huge file is an error, for which the start keeps the standard keymap.
TEST(JSONKeymapStore, OnlyARegularFileWithinTheBoundIsRead) {
    const std::string good = R"({"bindings": {"commit": ["ctrl+k"]}})";
    struct Case {
        const char* name;
        std::function<void(const ScratchFolder&)> make;
    };
    const std::vector<Case> cases = {
        {"a link to a keymap",
         [&](const ScratchFolder& s) {
             std::filesystem::create_symlink(s.write("elsewhere/keymap.json", good), s / "keymap.json");
         }},
        {"a link to /dev/zero",
         [](const ScratchFolder& s) { std::filesystem::create_symlink("/dev/zero", s / "keymap.json"); }},
        {"a FIFO", [](const ScratchFolder& s) { ASSERT_EQ(::mkfifo((s / "keymap.json").c_str(), 0600), 0); }},
        {"a keymap past the bound",
         [&](const ScratchFolder& s) { s.write("keymap.json", good + std::string(2 * 1024 * 1024, ' ')); }},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        c.make(scratch);
        JSONKeymapStore store(scratch.path());
        bool refused = false;
        EXPECT_TRUE(testing::endsWithoutAWriter(scratch / "keymap.json", [&] {
            try {
                store.load();
            } catch (const std::filesystem::filesystem_error&) {
                refused = true;
            }
        })) << c.name;
        EXPECT_TRUE(refused) << c.name;
    }
}

}  // namespace
}  // namespace tarv::storage

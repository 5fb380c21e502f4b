// Every JSON file the program keeps for itself, given a document nested far
// deeper than anything it writes, takes the file's usual fallback instead of
// recursing once per level (a stack overflow at every start until the file
// is removed).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvCore/Ports/SecretStore.hpp"
#include "TarvCore/Errors/RegistryUnreadable.hpp"
#include "TarvHosting/Credentials/AccountStoreLive.hpp"
#include "TarvStorage/Stores/JSONKeymapStore.hpp"
#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"
#include "TarvSystem/Keychain/KeychainTool.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

namespace tarv::app {
namespace {

using testing::ScratchFolder;

// Levels of nesting, far more than any stored file ever has.
constexpr std::size_t deep = 100000;

// Valid JSON of 200000 characters: 100000 '[' then 100000 ']', arrays nested inside one another.
std::string nested() { return std::string(deep, '[') + std::string(deep, ']'); }

// The deep value where each store looks for its content, so that the
// readers get past the top-level checks.
std::string nestedInsideTheExpectedKeys() {
    // Built once and placed three times, under "repositories", "bindings.commit" and "items", so
    // each store meets the depth inside the key it reads.
    const std::string value = nested();
    return R"({"version": 1, "repositories": [)" + value + R"(], "bindings": {"commit": )" + value +
           R"(}, "items": [)" + value + "]}";
}

// Answers one stored value, as the keychain would.
class OneSecret final : public core::SecretStore {
public:
    // read answers with value_ whatever the key; write and remove do nothing, so the account store
    // only ever sees this text.
    explicit OneSecret(std::string value) : value_(std::move(value)) {}
    std::optional<std::string> read(const std::string&, std::stop_token) override { return value_; }
    void write(const std::string&, const std::string&, std::stop_token) override {}
    void remove(const std::string&, std::stop_token) override {}

private:
    std::string value_;
};

// Reports "N entries" on success, or "unreadable" when the registry throws RegistryUnreadable.
std::string registryLoad(const ScratchFolder& folder, const std::string& text) {
    folder.write("repositories.json", text);
    storage::JSONRepositoryRegistry registry(folder.path());
    try {
        return std::to_string(registry.load({}).size()) + " entries";
    } catch (const core::RegistryUnreadable&) {
        return "unreadable";
    }
}

std::string registryChange(const ScratchFolder& folder, const std::string& text) {
    folder.write("repositories.json", text);
    storage::JSONRepositoryRegistry registry(folder.path());
    // Applying a change to an unreadable registry is expected to set the old file aside and start
    // over, leaving just this one record.
    registry.apply({core::RegistryChange::Record{"/r", "r", std::nullopt, 1}}, {}, {});
    int keptAside = 0;
    // Counts only set-aside files whose content still matches the nested text exactly, so a
    // truncated or rewritten copy is not counted.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename().string().starts_with("repositories.json.unreadable-") &&
            ScratchFolder::read(entry.path().string()) == text) {
            ++keptAside;
        }
    }
    return std::to_string(keptAside) + " kept aside, " + std::to_string(registry.load({}).size()) + " entries";
}

std::string keymapLoad(const ScratchFolder& folder, const std::string& text) {
    folder.write("keymap.json", text);
    storage::JSONKeymapStore store(folder.path());
    try {
        store.load();
        return "loaded";
    } catch (const core::ConfigurationError& error) {
        // Only the malformed error for this very path counts; any other ConfigurationError reads
        // "other error", and other exceptions fail the test.
        return error == core::ConfigurationError::malformed(folder / "keymap.json") ? "malformed" : "other error";
    }
}

std::string keychainFind(const ScratchFolder& folder, const std::string& text) {
    const std::string path = folder.write("keychain/secrets.json", text);
    std::istringstream input;
    std::ostringstream output;
    std::ostringstream errors;
    const int status =
        system::KeychainTool::run({"find-generic-password", "-s", "tarv.github", "-w", path}, input, output, errors, path);
    return std::to_string(status) + " " + errors.str();
}

std::string accountLoad(const ScratchFolder&, const std::string& text) {
    hosting::AccountStoreLive store(std::make_shared<OneSecret>(text));
    // A nested secret must read as no session at all, not as an error.
    return store.load({}) ? "signed in" : "signed out";
}

TEST(StoredFileNesting, EveryStoredFileTakesItsFallback) {
    struct Reader {
        const char* name;
        std::function<std::string(const ScratchFolder&, const std::string&)> outcome;
        std::string expected;
    };
    const std::vector<Reader> readers = {
        {"registry load", registryLoad, "unreadable"},
        {"registry change", registryChange, "1 kept aside, 1 entries"},
        {"keymap", keymapLoad, "malformed"},
        {"keychain stand-in", keychainFind,
         "1 security: find-generic-password: keychain file nested too deeply\n"},
        {"account store", accountLoad, "signed out"},
    };
    // Each text meets each reader in a fresh ScratchFolder, so files set aside by one run never
    // reach another.
    for (const std::string& text : {nested(), nestedInsideTheExpectedKeys()}) {
        for (const Reader& reader : readers) {
            ScratchFolder folder;
            EXPECT_EQ(reader.outcome(folder, text), reader.expected) << reader.name << ", " << text.substr(0, 40);
        }
    }
}

}  // namespace
}  // namespace tarv::app

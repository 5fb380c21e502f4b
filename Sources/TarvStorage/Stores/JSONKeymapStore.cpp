/*
 * Reads the keymap file in two steps: load fetches the bytes through a possible link within the
 * settings bound, and decode checks only the document's shape and copies it into a KeymapFile. A
 * missing file yields none, while bytes that decode rejects raise ConfigurationError::malformed
 * naming the path.
 */
#include "TarvStorage/Stores/JSONKeymapStore.hpp"

#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvCore/Rules/KeymapRules.hpp"
#include "TarvCore/Text/StoredJSON.hpp"
#include "TarvCore/Files/BoundedFile.hpp"

#include <nlohmann/json.hpp>

namespace tarv::storage {

JSONKeymapStore::JSONKeymapStore(const std::string& configDirectory) : path_(configDirectory + "/keymap.json") {}

std::optional<core::KeymapFile> JSONKeymapStore::decode(std::string_view text) {
    const auto document = core::text::parseStoredJSON(text);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;

    core::KeymapFile file;
    // Absent or null "version" takes the rules' current version.
    file.version = core::KeymapRules::currentVersion;
    if (const auto version = document.find("version"); version != document.end() && !version->is_null()) {
        if (!version->is_number_integer()) return std::nullopt;
        // An unsigned value above INT64_MAX, such as 9223372036854775808, would not fit the signed
        // field, so it is rejected.
        if (version->is_number_unsigned() && version->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        file.version = version->get<std::int64_t>();
    }
    const auto bindings = document.find("bindings");
    if (bindings == document.end() || !bindings->is_object()) return std::nullopt;
    for (const auto& [command, chords] : bindings->items()) {
        if (!chords.is_array()) return std::nullopt;
        std::vector<std::string> texts;
        for (const auto& chord : chords) {
            // One non-string chord rejects the whole file, not just that command.
            if (!chord.is_string()) return std::nullopt;
            texts.push_back(chord.get<std::string>());
        }
        file.bindings[command] = std::move(texts);
    }
    return file;
}

std::optional<core::KeymapFile> JSONKeymapStore::load() {
    // A read failure passes through unchanged. The file may be the user's
    // link (kept in a dotfiles folder); it is only ever read.
    const auto bytes = core::BoundedFile::readThroughLink(path_, core::BoundedFile::settingsLimit);
    if (!bytes) return std::nullopt;
    auto file = decode(core::byteView(*bytes));
    // Unlike the missing file at the check above, bytes that are there but unusable are an error.
    if (!file) throw core::ConfigurationError::malformed(path_);
    return file;
}

}  // namespace tarv::storage

#pragma once

#include "TarvCore/Ports/KeymapStore.hpp"

#include <optional>
#include <string>

namespace tarv::storage {

// Reads the user's keymap file, "keymap.json" in the configuration folder:
// one JSON object with an optional integer "version" (absent or null: 1) and
// a required "bindings" object whose every value is an array of strings.
// Other keys are ignored. What the bindings mean is left to the keymap
// rules; the file is never written. It may be a link (the user's dotfiles):
// it is read when it, or what the link leads to, is a regular file of at
// most BoundedFile::settingsLimit bytes; a link to nothing is no file.
class JSONKeymapStore final : public core::KeymapStore {
public:
    explicit JSONKeymapStore(const std::string& configDirectory);

    std::string path() const override { return path_; }

    // None without a file; std::filesystem::filesystem_error when it is no
    // regular file that can be read within the bound (see BoundedFile);
    // ConfigurationError::malformed(path) when it is not a keymap document.
    std::optional<core::KeymapFile> load() override;

    // The document's content, or none when the text is not a keymap document.
    static std::optional<core::KeymapFile> decode(std::string_view text);

private:
    std::string path_;
};

}  // namespace tarv::storage

/*
 * Lists the keymap for the keymap subcommand. load reads the file through a KeymapStore and
 * resolves it; render turns the resolved overrides into a ui::Keymap and collects its command
 * shortcuts; lines lays the result out as output lines. Those lines are a heading naming the file,
 * one crossed line per problem, a blank line, an aligned table of identifier, keys and command
 * name, another blank line and the usage text. renderForUser finds the configuration directory
 * from the home directory and the environment, then renders the JSON store there.
 */
#include "TarvApp/Subcommands/KeymapCommand.hpp"

#include <algorithm>
#include <memory>

#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Text/Graphemes.hpp"
#include "TarvStorage/Locations/AppPaths.hpp"
#include "TarvStorage/Stores/JSONKeymapStore.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvTerminal/Text/InertText.hpp"
#include "TarvUI/Keymap/Keymap.hpp"

namespace tarv::app::KeymapCommand {
namespace {

using core::Text;

const std::string cross = "  \xE2\x9C\x97 ";  // "  ✗ "
const std::string noShortcut = "\xE2\x80\x94";  // "—"

// Width counts graphemes rather than bytes, so multi-byte text lines up: "ab" with width 6 gains
// four spaces, and text already at or past the width comes back unchanged.
std::string padded(const std::string& text, std::size_t width) {
    const std::size_t length = core::text::graphemeCount(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

}  // namespace

// A missing file gives exists false and is resolved from nullopt. Any exception from loading or
// resolving instead reports the file as existing and malformed, and leaves resolved
// default-constructed.
Loaded load(core::KeymapStore& store) {
    Loaded loaded;
    try {
        const std::optional<core::KeymapFile> file = store.load();
        loaded.exists = file.has_value();
        loaded.resolved = core::KeymapRules::resolve(file);
    } catch (...) {
        loaded.exists = true;
        loaded.malformed = true;
    }
    return loaded;
}

// A text with the path, the file's keys and chords it names printed inert,
// as the interface draws them.
std::string inert(const Text& text, core::Language language) {
    return text.withNamesShown(&terminal::InertText::line).value_or(text).render(language);
}

std::vector<std::string> lines(const std::string& path, const Loaded& loaded, const std::vector<Shortcut>& shortcuts,
                               core::Language language) {
    std::vector<std::string> out;
    out.push_back(inert(Text::keymapFile(path, loaded.exists), language));
    if (loaded.malformed) out.push_back(cross + inert(Text::keymapMalformed(path), language));
    for (const core::KeymapProblem& problem : loaded.resolved.problems) {
        out.push_back(cross + inert(Text::keymapProblem(problem), language));
    }
    out.emplace_back();
    // The widest identifier is found over all shortcuts before any row is written, so every row
    // pads its first column to the same width; with no shortcuts the width stays 0.
    std::size_t identifierWidth = 0;
    for (const Shortcut& shortcut : shortcuts) {
        identifierWidth = std::max(identifierWidth, core::text::graphemeCount(core::identifier(shortcut.command)));
    }
    for (const Shortcut& shortcut : shortcuts) {
        out.push_back("  " + padded(std::string(core::identifier(shortcut.command)), identifierWidth) + "  " +
                      padded(terminal::InertText::line(shortcut.keys.value_or(noShortcut)), 6) + "  " +
                      Text::command(shortcut.command).render(language));
    }
    out.emplace_back();
    out.push_back(Text::keymapUsage().render(language));
    return out;
}

std::vector<std::string> render(core::KeymapStore& store, core::Language language) {
    const Loaded loaded = load(store);
    std::vector<Shortcut> shortcuts;
    for (const auto& entry : ui::Keymap(loaded.resolved.overrides).commandShortcuts()) {
        shortcuts.push_back(Shortcut{entry.command, entry.shortcut});
    }
    return lines(store.path(), loaded, shortcuts, language);
}

std::vector<std::string> renderForUser(const std::map<std::string, std::string>& environment,
                                       core::Language language) {
    auto files = std::make_shared<system::LocalFileStore>();
    const storage::AppPaths paths(files->homeDirectory(), environment);
    storage::JSONKeymapStore store(paths.configDirectory);
    return render(store, language);
}

}  // namespace tarv::app::KeymapCommand

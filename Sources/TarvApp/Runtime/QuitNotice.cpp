#include "TarvApp/Runtime/QuitNotice.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TarvTerminal/Text/InertText.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"

namespace tarv::app::QuitNotice {
namespace {

enum class Work { commit, amend, stash, undo, pull, push, other };

// The write the state shows under way; a fetch is a read and is not waited
// for by name.
Work runningWork(const features::AppState& state) {
    if (!state.workspace) return Work::other;
    const features::WorkspaceState& workspace = *state.workspace;
    if (workspace.isCommitting) return workspace.committingAmend ? Work::amend : Work::commit;
    if (workspace.isStashing) return Work::stash;
    if (workspace.isUndoing) return Work::undo;
    using Activity = features::SyncState::Activity;
    if (workspace.sync.activity == Activity::pulling) return Work::pull;
    if (workspace.sync.activity == Activity::pushing) return Work::push;
    return Work::other;
}

const char* english(Work work) {
    switch (work) {
        case Work::commit: return "the commit";
        case Work::amend: return "the amended commit";
        case Work::stash: return "the stash";
        case Work::undo: return "the undo";
        case Work::pull: return "the pull";
        case Work::push: return "the push";
        case Work::other: return "its work on the repository";
    }
    return "";
}

const char* spanish(Work work) {
    switch (work) {
        case Work::commit: return "el commit";
        case Work::amend: return "el commit corregido";
        case Work::stash: return "el stash";
        case Work::undo: return "la acci\xC3\xB3n de deshacer";
        case Work::pull: return "el pull";
        case Work::push: return "el push";
        case Work::other: return "su trabajo en el repositorio";
    }
    return "";
}

// A text written straight to the terminal, which may carry what a server
// said (git's error lines): each of its lines with every control character
// made visible, so that nothing in it reaches the terminal as a sequence.
std::string shown(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out += terminal::TextSlicing::displayable(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

// The wait once the commit's git has ended and its finishing step runs:
// the user's index follows the commit and the lock goes, in the step that
// git's keeper runs (the program may go), or here where that did not run
// (the next opening completes it).
std::string finishing(Work work, bool inSpanish) {
    if (inSpanish) {
        return std::string("tarv: git ha terminado; completando ") + spanish(work) +
               ": se actualiza el \xC3\xADndice y se quita index.lock\xE2\x80\xA6 (\xE2\x8C\x83" "C sale ya; lo que "
               "falte se hace por su cuenta o al abrir de nuevo el repositorio)";
    }
    return std::string("tarv: git has ended; finishing ") + english(work) +
           ": updating the index and removing index.lock\xE2\x80\xA6 (\xE2\x8C\x83" "C quits now; what is left is "
           "done on its own or at the next opening)";
}

}  // namespace

// Whether the state shows only changes of the repository list under way, no
// write of the repository's (whose gits the wait would be for).
bool onlyTheListIsSaved(const features::AppState& state, Work work) {
    if (work != Work::other || state.registryUnsaved.empty()) return false;
    return !state.workspace || state.workspace->runningWrites.empty();
}

std::string waiting(const features::AppState& state, bool commitFinishing) {
    const Work work = runningWork(state);
    const bool inSpanish = state.language == core::Language::es;
    if (onlyTheListIsSaved(state, work)) {
        return inSpanish ? "tarv: guardando la lista de repositorios\xE2\x80\xA6 (\xE2\x8C\x83" "C sale ya)"
                         : "tarv: saving the list of repositories\xE2\x80\xA6 (\xE2\x8C\x83" "C quits now)";
    }
    if (commitFinishing && (work == Work::commit || work == Work::amend || work == Work::undo)) {
        return finishing(work, inSpanish);
    }
    std::string line = inSpanish ? std::string("tarv: esperando a que git termine ") + spanish(work)
                                 : std::string("tarv: waiting for git to finish ") + english(work);
    if (work == Work::push) {
        return line + (inSpanish ? "\xE2\x80\xA6 (\xE2\x8C\x83" "C detiene el push)"
                               : "\xE2\x80\xA6 (\xE2\x8C\x83" "C stops the push)");
    }
    return line + (inSpanish ? "\xE2\x80\xA6 (\xE2\x8C\x83" "C sale ya; git terminar\xC3\xA1 por su cuenta)"
                           : "\xE2\x80\xA6 (\xE2\x8C\x83" "C quits now; git will finish on its own)");
}

std::optional<std::string> givenUp(const features::AppState& now, std::size_t before) {
    const auto& all = now.givenUpWrites;
    if (all.size() <= before) return std::nullopt;
    const std::vector<core::WriteKind> writes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    return "tarv: " + core::Text::writesGivenUp(writes, std::nullopt).render(now.language);
}

std::optional<std::string> registryNotSaved(const features::AppState& state) {
    if (state.registryUnsaved.empty()) return std::nullopt;
    // The reason names paths of the state folder, which may hold anything
    // a file name can: each is written as the interface draws a name.
    const core::Text said = core::Text::repositoryListNotSaved(state.registryFailure, true);
    return "tarv: " + said.withNamesShown(&terminal::InertText::line).value_or(said).render(state.language);
}

bool interruptStopsPush(const features::AppState& state) {
    return state.workspace && state.workspace->sync.activity == features::SyncState::Activity::pushing &&
           !state.workspace->sync.cancelling;
}

std::optional<features::SyncState::Activity> syncUnderWay(const features::AppState& state) {
    if (!state.workspace) return std::nullopt;
    return state.workspace->sync.activity;
}

namespace {

// How the sync under way at quit ended, once it has: only its own outcome
// counts, never whatever else the screen shows meanwhile.
const features::SyncState::Ending* endingOf(std::optional<features::SyncState::Activity> atQuit,
                                             const features::AppState& now) {
    using Activity = features::SyncState::Activity;
    if (atQuit != Activity::pulling && atQuit != Activity::pushing) return nullptr;
    if (!now.workspace || now.workspace->sync.activity || !now.workspace->sync.ending) return nullptr;
    return &*now.workspace->sync.ending;
}

}  // namespace

std::optional<std::string> ended(std::optional<features::SyncState::Activity> atQuit,
                                 const features::AppState& now) {
    using Kind = features::SyncState::Ending::Kind;
    const auto* ending = endingOf(atQuit, now);
    if (!ending) return std::nullopt;
    const core::Language language = now.language;
    std::string line = "tarv: ";
    if (ending->kind == Kind::failed) line += shown(core::Text::syncFailedTitle().render(language)) + ": ";
    line += shown(ending->said.render(language));
    if (ending->kind == Kind::stopped && atQuit == features::SyncState::Activity::pushing) {
        line += language == core::Language::es
                    ? " (el push se detuvo: el remoto puede haberlo recibido o no; un fetch lo dir\xC3\xA1)"
                    : " (the push was stopped: the remote may or may not have it; a fetch will tell)";
    }
    if (!ending->warnings.empty()) line += "\n" + shown(ending->warnings);
    return line;
}

bool failed(std::optional<features::SyncState::Activity> atQuit, const features::AppState& now) {
    const auto* ending = endingOf(atQuit, now);
    return ending && ending->kind != features::SyncState::Ending::Kind::done;
}

}  // namespace tarv::app::QuitNotice

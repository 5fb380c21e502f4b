// The line the program writes on the normal screen while it waits, after
// quitting, for work still under way: what it waits for, in the language of
// the interface, with the way out.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TarvApp/Runtime/QuitNotice.hpp"

namespace tarv::app {
namespace {

using features::AppState;

AppState workspaceIn(core::Language language) {
    AppState state(language);
    state.workspace.emplace("/r", "r", std::nullopt);
    return state;
}

TEST(QuitNoticeTest, NamesTheWorkUnderWayInTheLanguageOfTheInterface) {
    struct Case {
        const char* name;
        core::Language language;
        void (*set)(features::WorkspaceState&);
        std::string expected;
        bool commitFinishing = false;
    };
    const Case cases[] = {
        {"a commit", core::Language::en, [](features::WorkspaceState& w) { w.isCommitting = true; },
         "tarv: waiting for git to finish the commit\u2026 (\u2303C quits now; git will finish on its own)"},
        {"un commit", core::Language::es, [](features::WorkspaceState& w) { w.isCommitting = true; },
         "tarv: esperando a que git termine el commit\u2026 (\u2303C sale ya; git terminar\u00e1 por su cuenta)"},
        {"a push", core::Language::en,
         [](features::WorkspaceState& w) { w.sync.activity = features::SyncState::Activity::pushing; },
         "tarv: waiting for git to finish the push\u2026 (\u2303C stops the push)"},
        {"un push", core::Language::es,
         [](features::WorkspaceState& w) { w.sync.activity = features::SyncState::Activity::pushing; },
         "tarv: esperando a que git termine el push\u2026 (\u2303C detiene el push)"},
        {"nothing the state names", core::Language::es, [](features::WorkspaceState&) {},
         "tarv: esperando a que git termine su trabajo en el repositorio\u2026 (\u2303C sale ya; git terminar\u00e1 "
         "por su cuenta)"},
        {"a commit whose git has ended", core::Language::en, [](features::WorkspaceState& w) { w.isCommitting = true; },
         "tarv: git has ended; finishing the commit: updating the index and removing index.lock\u2026 (\u2303C quits "
         "now; what is left is done on its own or at the next opening)",
         true},
        {"un commit corregido cuyo git ha terminado", core::Language::es,
         [](features::WorkspaceState& w) {
             w.isCommitting = true;
             w.committingAmend = true;
         },
         "tarv: git ha terminado; completando el commit corregido: se actualiza el \u00edndice y se quita "
         "index.lock\u2026 (\u2303C sale ya; lo que falte se hace por su cuenta o al abrir de nuevo el repositorio)",
         true},
        {"a push, whatever a commit does", core::Language::en,
         [](features::WorkspaceState& w) { w.sync.activity = features::SyncState::Activity::pushing; },
         "tarv: waiting for git to finish the push\u2026 (\u2303C stops the push)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceIn(c.language);
        c.set(*state.workspace);
        EXPECT_EQ(QuitNotice::waiting(state, c.commitFinishing), c.expected);
    }
}

// Once the pull or push under way at quit has ended, the program says how:
// what its toast or its failure said, and for a push that ctrl-C stopped,
// that the remote may have it or not; one that failed or was stopped makes
// the program's exit code a failure's. Only that sync's own outcome counts:
// a message about something else open on the screen is not how it ended.
TEST(QuitNoticeTest, SaysHowThePullOrPushUnderWayAtQuitEnded) {
    using Activity = features::SyncState::Activity;
    using Ending = features::SyncState::Ending;
    struct Case {
        const char* name;
        std::optional<Activity> atQuit;
        std::optional<Activity> now;
        std::optional<Ending> ending;
        std::optional<features::Overlay> overlay;
        std::optional<std::string> expected;
        // Whether the program then ends with a failure's exit code.
        bool fails;
    };
    const Ending pushed{Ending::Kind::done, core::Text::toastPushed(), ""};
    const Ending refused{Ending::Kind::failed, core::Text::raw("the server refused"), ""};
    const Ending stopped{Ending::Kind::stopped, core::Text::toastSyncCancelled(), ""};
    // What a server says comes back in git's error lines: nothing of it may
    // reach the terminal as a sequence.
    const Ending hostile{Ending::Kind::failed, core::Text::raw("remote: \x1b]0;owned\x07no\nremote: \x1b[2Jgone\r"), ""};
    const features::Overlay otherFailure =
        features::Overlay::message(core::Text::commitFailedTitle(), core::Text::raw("the hook refused"));
    const Case cases[] = {
        {"pushed", Activity::pushing, std::nullopt, pushed, std::nullopt, "tarv: Push complete", false},
        {"pushed with another message open", Activity::pushing, std::nullopt, pushed, otherFailure,
         "tarv: Push complete", false},
        {"pulled with a notice", Activity::pulling, std::nullopt,
         Ending{Ending::Kind::done, core::Text::toastPulled(), "warning: could not remove old/"},
         features::Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw("")),
         "tarv: Pull complete\nwarning: could not remove old/", false},
        {"refused", Activity::pushing, std::nullopt, refused, std::nullopt,
         "tarv: Could not sync: the server refused", true},
        {"refused in words meant for the terminal", Activity::pushing, std::nullopt, hostile, std::nullopt,
         "tarv: Could not sync: remote: \u00b7]0;owned\u00b7no\nremote: \u00b7[2Jgone\u00b7", true},
        {"stopped", Activity::pushing, std::nullopt, stopped, std::nullopt,
         "tarv: Sync cancelled (the push was stopped: the remote may or may not have it; a fetch will tell)", true},
        {"still under way", Activity::pushing, Activity::pushing, std::nullopt, otherFailure, std::nullopt, false},
        {"a fetch at quit", Activity::fetching, std::nullopt, pushed, std::nullopt, std::nullopt, false},
        {"nothing at quit", std::nullopt, std::nullopt, refused, otherFailure, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState now = workspaceIn(core::Language::en);
        now.workspace->sync.activity = c.now;
        now.workspace->sync.ending = c.ending;
        now.overlay = c.overlay;
        EXPECT_EQ(QuitNotice::ended(c.atQuit, now), c.expected);
        EXPECT_EQ(QuitNotice::failed(c.atQuit, now), c.fails);
    }
}

// Only changes of the repository list are under way at quit (another
// copy holds its lock): the wait names no git, as none runs; a write of the
// repository's beside them is git's, and so is work the state does not name.
TEST(QuitNoticeTest, AWaitForTheRepositoryListAloneNamesNoGit) {
    const core::RegistryChange opened = core::RegistryChange::Record{"/r", "r", std::nullopt, 1};
    struct Case {
        const char* name;
        core::Language language;
        bool listUnsaved;
        bool repositoryWrite;
        bool workspace;
        std::string expected;
    };
    const Case cases[] = {
        {"the list alone", core::Language::en, true, false, true,
         "tarv: saving the list of repositories\u2026 (\u2303C quits now)"},
        {"la lista sola", core::Language::es, true, false, true,
         "tarv: guardando la lista de repositorios\u2026 (\u2303C sale ya)"},
        {"the list with no repository open", core::Language::en, true, false, false,
         "tarv: saving the list of repositories\u2026 (\u2303C quits now)"},
        {"the list beside a write of the repository", core::Language::en, true, true, true,
         "tarv: waiting for git to finish its work on the repository\u2026 (\u2303C quits now; git will finish on its "
         "own)"},
        {"work the state does not name", core::Language::en, false, false, true,
         "tarv: waiting for git to finish its work on the repository\u2026 (\u2303C quits now; git will finish on its "
         "own)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceIn(c.language);
        if (!c.workspace) state.workspace.reset();
        if (c.listUnsaved) state.registryUnsaved = {opened};
        if (c.repositoryWrite) state.workspace->runningWrites.push_back({1, core::Text::raw("Discarding"), false});
        EXPECT_EQ(QuitNotice::waiting(state), c.expected);
    }
}

// The changes of the run not all saved at quit are said, with the reason
// known; none when they were all saved.
TEST(QuitNoticeTest, SaysWhenTheRepositoryListWasNotSaved) {
    const core::RegistryChange opened = core::RegistryChange::Record{"/r", "r", std::nullopt, 1};
    const core::RegistryFailure held{core::RegistryFailure::Reason::lockHeld, 4242, "/s/repositories.json.lock"};
    struct Case {
        const char* name;
        core::Language language;
        std::vector<core::RegistryChange> unsaved;
        std::optional<core::RegistryFailure> failure;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"all saved", core::Language::en, {}, std::nullopt, std::nullopt},
        {"all saved after a failure", core::Language::en, {}, held, std::nullopt},
        {"not saved, the lock held", core::Language::en, {opened}, held,
         "tarv: The list of repositories was not saved (its lock is held by process 4242): this run's changes to "
         "it are lost"},
        {"no guardada", core::Language::es, {opened}, held,
         "tarv: La lista de repositorios no se guardó (su bloqueo lo tiene el proceso 4242): los cambios de esta "
         "sesión en ella se pierden"},
        {"not saved, no reason known", core::Language::en, {opened}, std::nullopt,
         "tarv: The list of repositories was not saved: this run's changes to it are lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state(c.language);
        state.registryUnsaved = c.unsaved;
        state.registryFailure = c.failure;
        EXPECT_EQ(QuitNotice::registryNotSaved(state), c.expected);
    }
}


// The code points of `text`; none when it is not well-formed UTF-8.
std::optional<std::vector<char32_t>> codePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3f);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// The exit line names paths of the state folder, which can hold any byte a
// file name can: escape sequences (a title change among them), bidi
// controls and line breaks are written as marks, so the line reaches the
// terminal inert and on one row, whatever the reason names.
TEST(QuitNoticeTest, TheListNotSavedLineIsInertWhateverThePathHolds) {
    using Reason = core::RegistryFailure::Reason;
    const std::string hostile =
        "/home/u/\x1b]0;owned\x07st\xE2\x80\xAE" "ate\x1b[2J\nrm -rf ~\r\x9b" "31m\xC2\x9b" "0m\xE2\x81\xA6x";
    const core::RegistryChange opened = core::RegistryChange::Record{"/r", "r", std::nullopt, 1};
    for (const Reason reason : {Reason::lockRefused, Reason::noSpace, Reason::readOnly, Reason::other}) {
        for (const core::Language language : {core::Language::en, core::Language::es}) {
            SCOPED_TRACE(static_cast<int>(reason));
            AppState state(language);
            state.registryUnsaved = {opened};
            state.registryFailure = core::RegistryFailure{reason, std::nullopt, hostile + "/repositories.json.lock"};
            const auto line = QuitNotice::registryNotSaved(state);
            ASSERT_TRUE(line);
            const auto found = codePoints(*line);
            ASSERT_TRUE(found) << "not UTF-8: " << *line;
            for (const char32_t point : *found) {
                const bool control = point < 0x20 || (point >= 0x7f && point <= 0x9f);
                const bool bidi = (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069) ||
                                  point == 0x200e || point == 0x200f || point == 0x61c;
                EXPECT_FALSE(control || bidi) << "U+" << std::hex << static_cast<std::uint32_t>(point);
            }
            EXPECT_NE(line->find("owned"), std::string::npos);  // the name is still there, inert
        }
    }
}

}  // namespace
}  // namespace tarv::app

// The line the program writes on the normal screen while it waits, after
// quitting, for work still under way: what it waits for, in the language of
// the interface, with the way out.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarv::app

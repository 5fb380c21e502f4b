#include "TarvApp/Runtime/AppRuntime.hpp"

#include <signal.h>
#include <termios.h>

#include <chrono>

#include "TarvApp/Runtime/InterruptSignal.hpp"
#include "TarvApp/Runtime/QuitNotice.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvTerminal/Backend/TerminalOutput.hpp"
#include "TarvUI/Components/DiffLineCache.hpp"
#include "TarvUI/Routing/InputRouter.hpp"
#include "TarvUI/Screens/AppView.hpp"

namespace tarv::app {
namespace {

// How long work still running at quit may take before the normal screen
// says what the program waits for.
constexpr std::chrono::milliseconds quietWait{400};
// How often the wait after quit looks for a ctrl-C and for what the writes
// report.
constexpr std::chrono::milliseconds interruptCheck{50};

// Ignores the hangup and SIGTERM for the life of the value; their earlier
// actions come back after it. Set before the terminal session starts, so
// that its input pump, which turns them into the end of the loop while it
// runs, leaves them ignored when it stops: nothing is left between the
// first of them and the end of the work under way.
class TerminationDeferral {
public:
    TerminationDeferral() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (std::size_t i = 0; i < std::size(signals_); ++i) ::sigaction(signals_[i], &ignore, &previous_[i]);
    }
    ~TerminationDeferral() {
        for (std::size_t i = 0; i < std::size(signals_); ++i) ::sigaction(signals_[i], &previous_[i], nullptr);
    }
    TerminationDeferral(const TerminationDeferral&) = delete;
    TerminationDeferral& operator=(const TerminationDeferral&) = delete;

private:
    static constexpr int signals_[] = {SIGHUP, SIGTERM};
    struct sigaction previous_[std::size(signals_)] {};
};

// Whether standard error is still a terminal one can write to (a hung-up
// terminal answers no more).
bool terminalStillThere() {
    termios attributes {};
    return ::tcgetattr(2, &attributes) == 0;
}

RuntimeLoop::Settings loopSettings(const RuntimeOptions& options) {
    RuntimeLoop::Settings settings;
    // ESC before a control key stands for alt only where the keymap binds
    // that chord with alt; elsewhere it is the Escape key of its own.
    auto keymap = std::make_shared<const ui::Keymap>(options.keymap);
    settings.session = terminal::TerminalSession::Options{
        options.mouse, true, true, [keymap](const terminal::KeyEvent& key) { return keymap->binds(key); }};
    settings.colorSupport = options.colorSupport;
    settings.language = options.language;
    return settings;
}

}  // namespace

AppHost<ui::RenderedFrame>::Screens AppRuntime::screens(const RuntimeOptions& options) {
    auto shared = std::make_shared<const RuntimeOptions>(options);
    AppHost<ui::RenderedFrame>::Screens screens;
    // One diff line cache for the life of the screens: the diff panes cut
    // each frame out of what earlier frames derived.
    auto diffLines = std::make_shared<ui::DiffLineCache>();
    screens.draw = [shared, diffLines](const features::AppState& state, terminal::Size size, std::int64_t tick) {
        return ui::AppView::draw(state, size, shared->theme, tick,
                                 shared->colorSupport == terminal::ColorSupport::none, shared->keymap,
                                 diffLines.get());
    };
    // One router for the life of the program: it keeps the last click, a
    // drag under way and the wheel brake between events.
    auto router = std::make_shared<ui::InputRouter>(shared->keymap);
    screens.route = [router](const terminal::InputEvent& event, const features::AppState& state,
                             terminal::Size size, const ui::InputRouter::FrameSource& frame) {
        return router->route(event, state, size, frame);
    };
    return screens;
}

AppRuntime::AppRuntime(features::Dependencies dependencies, RuntimeOptions options,
                       std::shared_ptr<core::ForegroundProcessRunning> foreground, std::function<void()> shutdown)
    : options_(std::move(options)),
      repository_(dependencies.repository),
      registry_(dependencies.registry),
      queue_(std::make_shared<core::MainQueue>()),
      executor_(std::make_shared<features::LiveEffectExecutor>(
          queue_, features::LiveEffectExecutor::Limits(), features::AppReducer::laneGivenUp(repository_))),
      host_(features::AppState(options_.language), features::AppReducer(std::move(dependencies)), executor_,
            screens(options_), options_.startupNotice),
      loop_(host_, queue_, std::move(foreground), std::move(shutdown), loopSettings(options_)) {
    // The jobs describe their failures in the interface's language.
    features::ErrorText::useLanguage(options_.language);
}

int AppRuntime::run(const std::string& startDirectory) {
    const TerminationDeferral deferral;
    const int code = loop_.run(startDirectory);
    // The changes of the repository list not stored yet (another copy held
    // its lock) are tried once more, within the quit's bound: the holder may
    // be gone by now. Asked before the store closes, so that it starts.
    host_.store().send(features::AppAction::StoreUnsavedRegistry{});
    // Reads were stopped at quit and end at once; a write runs to its end
    // (git is never cut off half-way) and what it reports is still reduced,
    // starting nothing, so that the program can say how a pull or a push
    // under way at quit ended. Both are said on the normal screen while
    // there is one.
    host_.store().close();
    // Nothing of what the writes report is shown any more: a discard that
    // completes from now on is offered at the next opening instead.
    repository_->stopListening();
    const auto syncAtQuit = QuitNotice::syncUnderWay(host_.state());
    const std::size_t givenUpBefore = host_.state().givenUpWrites.size();
    giveUpWaits();
    InterruptSignal interrupt;
    if (!executor_->waitForIdle(quietWait)) waitAfterQuit(interrupt);
    queue_->drain();
    const bool terminal = terminalStillThere();
    if (const auto said = QuitNotice::givenUp(host_.state(), givenUpBefore); said && terminal) {
        terminal::TerminalOutput::writeAll(2, *said + "\n");
    }
    if (const auto said = QuitNotice::ended(syncAtQuit, host_.state()); said && terminal) {
        terminal::TerminalOutput::writeAll(2, *said + "\n");
    }
    if (const auto said = QuitNotice::registryNotSaved(host_.state()); said && terminal) {
        terminal::TerminalOutput::writeAll(2, *said + "\n");
    }
    // A push or pull that failed after quit is no success of the program.
    return code == 0 && QuitNotice::failed(syncAtQuit, host_.state()) ? 1 : code;
}

// The one way writes are given up: every lane with a write, then each
// repository the program has known, whose writes may wait in the client
// without a lane of their own (a pull) or after their lane was let go (a
// repository left earlier may still have its settling waiting).
void AppRuntime::giveUpWaits() {
    if (registry_) registry_->giveUpWaiting();
    executor_->giveUpEveryWaiting();
    const features::AppState& state = host_.state();
    if (state.workspace) executor_->giveUpWaiting(features::AppReducer::writeLane(state.workspace->path));
    for (const auto& entry : state.repositories) {
        executor_->giveUpWaiting(features::AppReducer::writeLane(entry.path));
    }
}

// The wait is said on the normal screen. The first ctrl-C stops a push
// under way (its server may keep it waiting for as long as it likes, and
// nobody would end it once the program is gone); otherwise ctrl-C ends the
// program at once, and a local git, in a session of its own, finishes by
// itself.
void AppRuntime::waitAfterQuit(InterruptSignal& interrupt) {
    // What the given-up writes reported is reduced first: the notice names
    // only work whose git runs.
    queue_->drain();
    if (terminalStillThere()) {
        const features::AppState& state = host_.state();
        const bool finishing = state.workspace && repository_->commitFinishing(state.workspace->path);
        terminal::TerminalOutput::writeAll(2, QuitNotice::waiting(state, finishing) + "\n");
    }
    while (!executor_->waitForIdle(interruptCheck)) {
        queue_->drain();
        // Given up in the client as it comes to wait for the turn: a write
        // whose job had just started at quit, and a settling of what an
        // earlier run left, which its lane keeps (see
        // AppReducer::settleLeftovers).
        giveUpWaits();
        if (!interrupt.take()) continue;
        if (QuitNotice::interruptStopsPush(host_.state())) {
            host_.store().send(features::WorkspaceAction::CancelSync{});
            continue;
        }
        interrupt.release();
        ::raise(SIGINT);
    }
}

}  // namespace tarv::app

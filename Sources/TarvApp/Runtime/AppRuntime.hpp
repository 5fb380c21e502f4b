#pragma once

#include <functional>
#include <memory>
#include <string>

#include "TarvApp/Runtime/AppHost.hpp"
#include "TarvApp/Runtime/InterruptSignal.hpp"
#include "TarvApp/Runtime/RuntimeLoop.hpp"
#include "TarvApp/Runtime/RuntimeOptions.hpp"
#include "TarvCore/Concurrency/MainQueue.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Ports/ForegroundProcessRunning.hpp"
#include "TarvCore/Ports/RepositoryRegistry.hpp"
#include "TarvFeatures/Architecture/Dependencies.hpp"
#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"
#include "TarvUI/Screens/RenderedFrame.hpp"

namespace tarv::app {

// The interactive program: the application state with its reducer over the
// live dependencies, drawn by the application view, input turned into
// actions by the input router, all driven by the runtime loop on the main thread, effect jobs on threads of their own
// reporting back through the loop's queue. Made once, after the live
// dependencies; `run` returns the process exit code.
class AppRuntime {
public:
    AppRuntime(features::Dependencies dependencies, RuntimeOptions options,
               std::shared_ptr<core::ForegroundProcessRunning> foreground, std::function<void()> shutdown);
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    // Takes the terminal, launches at `startDirectory` (an absolute path)
    // and runs until quit, a terminating signal or the end of input (0), or
    // fails to take the terminal (1). Writes that have not started (waiting
    // for the repository's turn, or queued behind one that waits) are given
    // up, writing nothing, and said after the end; the changes to the
    // repository list not saved yet are tried once more within the quit's
    // bound, and said after the end if they still could not be; work still running at
    // quit is waited for, with a notice on the normal screen (QuitNotice)
    // while the terminal is still there. A hangup (the terminal closed) or SIGTERM
    // ends the loop as quit does; until that work is done, more of them are
    // ignored (a closed terminal sends more than one), so git finishes and
    // the program completes what it started, as after quit. They end the
    // program as they did before it once it returns.
    int run(const std::string& startDirectory);

    // The screens of the options: the application view and the input
    // routing.
    static AppHost<ui::RenderedFrame>::Screens screens(const RuntimeOptions& options);

private:
    // After quit: waits for the writes still under way, saying so.
    void waitAfterQuit(InterruptSignal& interrupt);
    // Gives up the writes that have not started: those queued in the
    // program's lanes and those the client holds (EffectExecutor's
    // `giveUpWaiting`, the one way writes are given up); the changes of the
    // repository list wait for another copy's lock from then on at most
    // the list's short bound, in all.
    void giveUpWaits();

    RuntimeOptions options_;
    std::shared_ptr<core::GitRepositoryClient> repository_;
    std::shared_ptr<core::RepositoryRegistry> registry_;
    std::shared_ptr<core::MainQueue> queue_;
    std::shared_ptr<features::LiveEffectExecutor> executor_;
    AppHost<ui::RenderedFrame> host_;
    RuntimeLoop loop_;
};

}  // namespace tarv::app

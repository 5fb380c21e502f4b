/*
 * Drives the terminal program. run starts the session, attaches the host and then repeats step.
 * step polls the input descriptor, the queue's wake descriptor and the suspend signal's
 * descriptor, with a timeout drawn from the frame scheduler, the spinner, the clock and the
 * queue's timers. Each wake drains queued actions, handles every buffered event, runs due timers
 * and frames, and ends in afterChanges, which runs any external program and checks for quit.
 * Drawing goes only through the scheduler's call to render. The shared drawing_ flag lets the
 * host's frame callback stop asking for frames once finish or the destructor clears it.
 */
#include "TarvApp/Runtime/RuntimeLoop.hpp"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <variant>

#include "TarvTerminal/Backend/TerminalError.hpp"
#include "TarvTerminal/Backend/TerminalOutput.hpp"

namespace tarv::app {
namespace {

using terminal::InputEvent;
using terminal::KeyEvent;
using terminal::Modifiers;

// True only for a key event equal to that character with the control modifier, as
// KeyEvent::character builds it.
bool isControl(const InputEvent& event, const char* character) {
    const auto* key = event.get<InputEvent::Key>();
    return key != nullptr && key->event == KeyEvent::character(character, Modifiers::control);
}

// Rounds up so poll never wakes before the due time: 2.1 ms left gives 3, a time already past
// gives 0, and anything beyond INT_MAX is clamped.
int millisecondsUntil(std::chrono::steady_clock::time_point due, std::chrono::steady_clock::time_point now) {
    if (due <= now) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// A negative value means no limit: earlier(-1, 40) is 40, earlier(25, 40) is 25, and two negatives
// give the second, still meaning wait without limit.
int earlier(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

}  // namespace

RuntimeLoop::RuntimeLoop(RuntimeHost& host, std::shared_ptr<core::MainQueue> queue,
                         std::shared_ptr<core::ForegroundProcessRunning> foreground, std::function<void()> shutdown,
                         Settings settings)
    : host_(host),
      queue_(std::move(queue)),
      foreground_(std::move(foreground)),
      shutdown_(std::move(shutdown)),
      settings_(settings),
      session_(settings.session),
      renderer_(settings.colorSupport) {}

// The host's frame callback reads this flag through a weak pointer, so it stops asking for frames.
RuntimeLoop::~RuntimeLoop() { *drawing_ = false; }

int RuntimeLoop::run(const std::string& startDirectory) {
    try {
        events_ = session_.start();
    } catch (const terminal::TerminalError& error) {
        if (shutdown_) shutdown_();
        if (error.isNotATTY()) {
            terminal::TerminalOutput::writeAll(2, std::string(notATTYMessage(settings_.language)) + "\n");
        }
        return 1;
    }
    suspendSignal_.install();
    size_ = session_.size();
    // requestFrame does nothing until the scheduler exists and again after finish resets it.
    scheduler_.emplace([this] { render(); }, settings_.frameInterval);
    *drawing_ = true;
    std::weak_ptr<bool> drawing = drawing_;
    host_.attach([this, drawing] {
        if (const auto alive = drawing.lock(); alive && *alive) requestFrame();
    });
    host_.launch(startDirectory);
    requestFrame();
    clockDue_ = Clock::now() + settings_.clockInterval;
    // Launch may already ask for an external program or for quit; both are checked before the
    // first poll.
    if (const auto code = afterChanges()) return *code;
    for (;;) {
        if (const auto code = step()) return *code;
    }
}

// Milliseconds until the earliest pending wait, or -1 when nothing is pending.
int RuntimeLoop::pollTimeout() const {
    const Clock::time_point now = Clock::now();
    int timeout = scheduler_ ? scheduler_->pollTimeout() : -1;
    if (spinnerDue_) timeout = earlier(timeout, millisecondsUntil(*spinnerDue_, now));
    if (clockDue_) timeout = earlier(timeout, millisecondsUntil(*clockDue_, now));
    return earlier(timeout, queue_->timerTimeout());
}

std::optional<int> RuntimeLoop::step() {
    pollfd fds[3] = {
        {events_->readyDescriptor(), POLLIN, 0},
        {queue_->wakeFd(), POLLIN, 0},
        {suspendSignal_.descriptor(), POLLIN, 0},
    };
    const int ready = ::poll(fds, 3, pollTimeout());
    // On EINTR, ready is negative, so no descriptor is read, but buffered events, timers and
    // frames still run.
    if (ready < 0 && errno != EINTR) return finish(0);
    // The suspend happens only when take confirms a pending signal; a readable descriptor alone is
    // not enough.
    if (ready > 0 && (fds[2].revents & POLLIN) && suspendSignal_.take()) suspend();
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        queue_->drain();
        host_.actionsReduced();
    }
    // Every buffered event is handled before timers run; a returned exit code stops the loop right
    // there.
    while (auto event = events_->tryNext()) {
        if (const auto code = handle(*event)) return code;
    }
    if (events_->hasEnded()) return finish(0);
    runTimers();
    if (scheduler_) scheduler_->runDue();
    return afterChanges();
}

std::optional<int> RuntimeLoop::handle(const InputEvent& event) {
    if (event.is<InputEvent::Terminate>()) return finish(0);
    if (const auto* resize = event.get<InputEvent::Resize>()) {
        size_ = resize->size;
        renderer_.invalidate();
        requestFrame();
        host_.forgetRoutingFrame();
    } else if (isControl(event, "z")) {
        suspend();
    } else if (isControl(event, "c")) {
        host_.quit();
    } else {
        host_.route(event, size_, tick_);
    }
    return afterChanges();
}

std::optional<int> RuntimeLoop::afterChanges() {
    if (const auto request = host_.externalRequest()) runExternal(*request);
    if (host_.shouldQuit()) return finish(0);
    return std::nullopt;
}

void RuntimeLoop::runTimers() {
    queue_->runDueTimers();
    const Clock::time_point now = Clock::now();
    // Each spinner interval advances the tick by one. The timer is rescheduled only while the host
    // is busy; otherwise it stays off until updateAnimation restarts it after a later frame.
    if (spinnerDue_ && now >= *spinnerDue_) {
        ++tick_;
        requestFrame();
        if (host_.isBusy()) {
            spinnerDue_ = now + settings_.spinnerInterval;
        } else {
            spinnerDue_.reset();
        }
    }
    if (clockDue_ && now >= *clockDue_) {
        // The next due time counts from now, not from the old due time, so a late wake does not
        // bunch ticks together.
        clockDue_ = now + settings_.clockInterval;
        host_.clockTick();
    }
}

void RuntimeLoop::requestFrame() {
    if (scheduler_) scheduler_->request();
}

void RuntimeLoop::render() {
    // Nothing is drawn while an external program owns the terminal, after drawing was turned off,
    // or once the session has stopped.
    if (externalRunning_ || !*drawing_ || !session_.isRunning()) return;
    RuntimeHost::Frame frame = host_.draw(size_, tick_);
    const std::string bytes = renderer_.render(frame.grid, frame.cursor);
    // An empty render writes nothing, yet frameWritten and the animation check still run.
    if (!bytes.empty()) session_.write(bytes);
    host_.frameWritten();
    updateAnimation();
}

void RuntimeLoop::updateAnimation() {
    // Starts the spinner only when none is pending and the host is busy, so a running timer keeps
    // its pace.
    if (spinnerDue_ || !host_.isBusy()) return;
    spinnerDue_ = Clock::now() + settings_.spinnerInterval;
}

void RuntimeLoop::suspend() {
    // The shell gets the terminal back before the process stops.
    suspendSignal_.uninstall();
    session_.suspend();
    suspendSignal_.install();
    // Clears a suspend signal still pending, so the next poll does not stop the process again at
    // once.
    suspendSignal_.take();
    // The size may have changed while the process was stopped. The renderer is invalidated so the
    // next frame redraws everything.
    size_ = session_.size();
    renderer_.invalidate();
    requestFrame();
    host_.forgetRoutingFrame();
}

void RuntimeLoop::runExternal(const core::ExternalRequest& request) {
    // Keeps render from drawing over the external program.
    externalRunning_ = true;
    // While the editor owns the terminal, job control stops both together.
    suspendSignal_.uninstall();
    session_.suspendForExternalProgram();
    bool failed = false;
    if (const auto* editor = std::get_if<core::ExternalRequest::TerminalEditor>(&request.value)) {
        const std::vector<std::string> arguments{"--", editor->path};
        // vim is tried first. vi runs only if vim fails, and the request counts as failed only
        // when vi fails too.
        if (!foreground_->run("vim", arguments, {})) failed = !foreground_->run("vi", arguments, {});
    } else if (const auto* command = std::get_if<core::ExternalRequest::Command>(&request.value);
               command != nullptr && !command->words.empty()) {
        // The first word is the program and the rest are its arguments; an empty command or an
        // unknown request fails without running anything.
        const std::vector<std::string> arguments(command->words.begin() + 1, command->words.end());
        failed = !foreground_->run(command->words.front(), arguments, {});
    } else {
        failed = true;
    }
    session_.resumeAfterExternalProgram();
    suspendSignal_.install();
    suspendSignal_.take();
    externalRunning_ = false;
    size_ = session_.size();
    renderer_.invalidate();
    host_.forgetRoutingFrame();
    host_.externalFinished(failed);
    requestFrame();
}

int RuntimeLoop::finish(int code) {
    spinnerDue_.reset();
    clockDue_.reset();
    // Running work is cancelled before the host is detached, while the terminal is still held.
    host_.cancelEffects();
    // Nothing may draw once the terminal is given back: the host forgets the
    // frame request and the scheduler goes first.
    *drawing_ = false;
    host_.detach();
    scheduler_.reset();
    // The session stops only after the scheduler is gone. The suspend handler is removed after
    // that, and the shutdown hook runs last.
    session_.stop();
    suspendSignal_.uninstall();
    if (shutdown_) shutdown_();
    return code;
}

}  // namespace tarv::app

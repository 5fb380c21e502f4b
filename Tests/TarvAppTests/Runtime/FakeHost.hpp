/*
 * Implements RuntimeHost for the runtime loop's tests by turning each host call into a FakeAction
 * sent to a Store, whose effects run on a LiveEffectExecutor over the given MainQueue. Once attach
 * is called, the store's onChange is the runtime's frame request, and detach clears it. draw
 * renders the current FakeState as a header row with the state's lines below it. route, draw and
 * detach each pass a line to the report target, so a test can follow the loop's order of calls;
 * quitting, busy and external requests are read straight from the state.
 */
#pragma once

// A small application for the runtime loop's tests: a real Store with live
// effect jobs over a reducer of a few actions, drawn as a few lines of text.
// Keys: q quit, b busy, n not busy, e ask for the terminal editor, j start a
// write (never stopped) that reports back once `lateWriteGate` opens,
// anything else is shown as the last key. Every key routed and every frame
// drawn is reported.

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Support/PtyProcess.hpp"
#include "Support/RepoClientSync.hpp"
#include "TarvApp/Runtime/RuntimeHost.hpp"
#include "TarvCore/Concurrency/MainQueue.hpp"
#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"
#include "TarvFeatures/Architecture/Store.hpp"
#include "TarvTerminal/Buffer/Canvas.hpp"

namespace tarv::app::testing {

// lines collects launch, notice, late and editor-finished events in order, drawn one per row under
// the header; clockTicks counts clock ticks and appears in each frame.
struct FakeState {
    std::vector<std::string> lines;
    std::string last = "none";
    bool quit = false;
    bool busy = false;
    std::optional<core::ExternalRequest> external;
    int clockTicks = 0;
};

// Holds the late write of "j" until the test opens it.
inline tarv::testing::Gate& lateWriteGate() {
    static tarv::testing::Gate gate;
    return gate;
}

struct FakeAction {
    std::string name;
    std::string argument;
};

struct FakeReducer {
    using State = FakeState;
    using Action = FakeAction;

    // Named actions other than key change the state directly and return no effect, as do unknown
    // names; for a key, the argument picks the change, and only j returns an effect.
    features::Effect<FakeAction> reduce(FakeState& state, FakeAction action) const {
        const std::string& a = action.argument;
        if (action.name == "launch") state.lines.push_back("launched " + a);
        if (action.name == "notice") state.lines.push_back("notice " + a);
        if (action.name == "quit") state.quit = true;
        if (action.name == "tick") ++state.clockTicks;
        if (action.name == "late") state.lines.push_back("late action");
        if (action.name == "external-finished") {
            state.external.reset();
            state.lines.push_back("editor " + a);
        }
        if (action.name != "key") return {};
        if (a == "q") {
            state.quit = true;
        } else if (a == "b") {
            state.busy = true;
        } else if (a == "n") {
            state.busy = false;
        } else if (a == "e") {
            state.external = core::ExternalRequest::terminalEditor("/tmp/notes.txt");
        } else if (a == "E") {
            // E asks for a command instead of the terminal editor, with its arguments given as a
            // list.
            state.external = core::ExternalRequest::command({"nano", "-w", "/tmp/notes.txt"});
        } else if (a == "j") {
            // The stop token is ignored, so cancelling effects leaves the write waiting on the
            // gate until the test opens it, after which it sends late.
            return features::Effect<FakeAction>::write("late", "writes", [](auto send, std::stop_token) {
                // A write: quitting does not stop it, and it still reports.
                lateWriteGate().wait();
                send(FakeAction{"late", ""});
            });
        } else {
            state.last = a;
        }
        return {};
    }
};

// Reads the terminal modes of standard input; false when they cannot be read, true only when
// canonical input, echo and signal keys are all off.
inline bool isRawTerminal() {
    termios t{};
    if (tcgetattr(0, &t) != 0) return false;
    return !(t.c_lflag & (ICANON | ECHO | ISIG));
}

class FakeHost final : public RuntimeHost {
public:
    FakeHost(std::shared_ptr<core::MainQueue> queue, int report)
        : store_(FakeState{}, FakeReducer{}, std::make_shared<features::LiveEffectExecutor>(queue)), report_(report) {}

    features::Store<FakeReducer>& store() { return store_; }
    int framesDrawn() const { return frames_; }

    void attach(std::function<void()> requestFrame) override { store_.setOnChange(std::move(requestFrame)); }
    void detach() override {
        // Reported before the callback is cleared, so the test learns whether the terminal was raw
        // or cooked when the runtime detached.
        tarv::testing::report(report_, std::string("detached while ") + (isRawTerminal() ? "raw" : "cooked"));
        store_.setOnChange(nullptr);
    }
    void cancelEffects() override { store_.cancelEffects(); }
    void launch(const std::string& startDirectory) override { store_.send({"launch", startDirectory}); }
    void quit() override { store_.send({"quit", ""}); }
    // Only keys with character text are reported, together with the tick; any other event is sent
    // as the key other, which the reducer records as the last key.
    void route(const terminal::InputEvent& event, terminal::Size, std::int64_t tick) override {
        if (const auto* key = event.get<terminal::InputEvent::Key>()) {
            if (const std::string* text = key->event.code.characterText()) {
                tarv::testing::report(report_, "routed " + *text + " at tick " + std::to_string(tick));
                store_.send({"key", *text});
                return;
            }
        }
        store_.send({"key", "other"});
    }
    // Nothing is kept between routes, so there is no frame to forget.
    void forgetRoutingFrame() override {}
    Frame draw(terminal::Size size, std::int64_t tick) override {
        // Counted first, so the first frame drawn is labeled frame 1.
        ++frames_;
        terminal::Canvas canvas(size);
        const FakeState& s = store_.state();
        tarv::testing::report(report_, "frame tick " + std::to_string(tick) + " size " + std::to_string(size.width) +
                                           "x" + std::to_string(size.height) + " clock " +
                                           std::to_string(s.clockTicks) + " last " + s.last);
        canvas.draw("frame " + std::to_string(frames_) + " tick " + std::to_string(tick) + " size " +
                        std::to_string(size.width) + "x" + std::to_string(size.height) + " clock " +
                        std::to_string(s.clockTicks) + " last " + s.last + ".",
                    terminal::Point{0, 0}, terminal::Style::plain);
        std::int64_t row = 1;
        for (const std::string& line : s.lines) {
            canvas.draw(line, terminal::Point{0, row++}, terminal::Style::plain);
        }
        return Frame{std::move(canvas).grid(), std::nullopt};
    }
    void frameWritten() override {}
    bool isBusy() const override { return store_.state().busy; }
    void clockTick() override { store_.send({"tick", ""}); }
    std::optional<core::ExternalRequest> externalRequest() const override { return store_.state().external; }
    void externalFinished(bool failed) override { store_.send({"external-finished", failed ? "failed" : "done"}); }
    bool shouldQuit() const override { return store_.state().quit; }

private:
    features::Store<FakeReducer> store_;
    int report_;
    int frames_ = 0;
};

}  // namespace tarv::app::testing

/*
 * Gives the full-screen interface the terminal and always hands it back. `start` saves the
 * attributes and enters raw mode, registers them and the reset bytes with CrashRestore, writes the
 * enter sequence and starts an InputPump that feeds a shared event stream. `suspend`,
 * `suspendForExternalProgram` and `stop` write the reset bytes before restoring the saved
 * attributes. `suspend` and `resumeAfterExternalProgram` then re-enter raw mode and rewrite the
 * enter sequence. `rawMode_` doubles as the running flag, and `stop` empties it.
 */
#include "TarvTerminal/Runtime/TerminalSession.hpp"

#include <signal.h>
#include <termios.h>

#include "TarvTerminal/Backend/CrashRestore.hpp"
#include "TarvTerminal/Backend/TerminalError.hpp"
#include "TarvTerminal/Backend/TerminalOutput.hpp"
#include "TarvTerminal/Backend/WindowSize.hpp"

namespace tarv::terminal {
namespace {

// Written by every path that hands the terminal back, and given to CrashRestore so that a fatal
// signal writes the same bytes.
constexpr std::string_view reset =
    "\x1b[?2004l\x1b[?1004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace

TerminalSession::TerminalSession() : options() {}

TerminalSession::TerminalSession(Options options) : options(options) {}

TerminalSession::~TerminalSession() { stop(); }

std::string TerminalSession::enterSequence(const Options& options) {
    std::string out = "\x1b[?1049h\x1b[?25l\x1b[2J";
    if (options.mouse) out.append(mouseOnSequence);
    if (options.focusEvents) out.append("\x1b[?1004h");
    if (options.bracketedPaste) out.append("\x1b[?2004h");
    return out;
}

std::string_view TerminalSession::resetSequence() { return reset; }

std::shared_ptr<InputEventStream> TerminalSession::start() {
    // Raw mode comes first, so a throw here leaves no handler installed, nothing written and no
    // pump started.
    rawMode_ = RawMode::enable(0);
    // CrashRestore gets the attributes saved before raw mode, the same ones `restoreAttributes`
    // puts back.
    CrashRestore::install(rawMode_->original, reset);
    write(enterSequence(options));
    auto stream = std::make_shared<InputEventStream>();
    // The options' alt callback goes to the pump, so it is called on the pump's decoding thread,
    // not the main one.
    pump_ = std::make_unique<InputPump>(stream, 0, 1, InputPump::escapeDelay, options.altMeaning);
    pump_->start();
    return stream;
}

Size TerminalSession::size() const { return WindowSize::ofTerminal(1, 0).value_or(Size{80, 24}); }

void TerminalSession::write(std::string_view bytes) { TerminalOutput::writeAll(1, bytes); }

void TerminalSession::restoreAttributes() {
    // TCSAFLUSH applies the change after pending output is written and discards input not yet
    // read.
    if (rawMode_) tcsetattr(0, TCSAFLUSH, &rawMode_->original);
}

void TerminalSession::suspend() {
    write(reset);
    restoreAttributes();
    // SIGSTOP cannot be caught, so execution reaches the next line only once the process is
    // continued.
    raise(SIGSTOP);
    try {
        // On failure `rawMode_` keeps its earlier value, so the session still counts as running
        // and `stop` still restores the original attributes.
        rawMode_ = RawMode::enable(0);
    } catch (const TerminalError&) {
        // Carry on with the attributes there are.
    }
    write(enterSequence(options));
}

void TerminalSession::suspendForExternalProgram() {
    if (pump_) pump_->pause();
    write(reset);
    restoreAttributes();
}

void TerminalSession::resumeAfterExternalProgram() {
    try {
        rawMode_ = RawMode::enable(0);
    } catch (const TerminalError&) {
    }
    write(enterSequence(options));
    if (pump_) pump_->resume();
}

void TerminalSession::stop() {
    if (pump_) {
        pump_->stop();
        pump_.reset();
    }
    // Never started or already stopped: there is nothing more to undo, which makes a second `stop`
    // and the destructor after `stop` harmless.
    if (!rawMode_) return;
    write(reset);
    restoreAttributes();
    // The handler is removed only after the terminal has been restored, so no gap is left where a
    // fatal signal would find it in raw mode.
    CrashRestore::uninstall();
    rawMode_.reset();
}

}  // namespace tarv::terminal

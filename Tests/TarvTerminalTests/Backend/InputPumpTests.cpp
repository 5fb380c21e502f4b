// The input pump on real descriptors: a pseudo-terminal pair (the pump reads
// the terminal side, the test types on the other) or a pipe, and real
// signals sent to this process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Support/TerminalEventDescription.hpp"
#include "TarvTerminal/Backend/InputPump.hpp"
#include "TarvTerminal/Backend/RawMode.hpp"

namespace tarv::terminal {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct PumpOnPty : ::testing::Test {
    int master = -1;
    int terminal = -1;
    std::shared_ptr<InputEventStream> stream = std::make_shared<InputEventStream>();
    std::unique_ptr<InputPump> pump;
    std::chrono::milliseconds escapeWait = InputPump::escapeDelay;

    void SetUp() override {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
        RawMode::enable(terminal);
        pump = std::make_unique<InputPump>(stream, terminal, terminal, escapeWait);
        pump->start();
    }
    void TearDown() override {
        pump->stop();
        close(master);
        close(terminal);
    }

    void type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // The next `count` events however long they take (events that never
    // come are the test's own timeout to catch), then any that follow
    // within `quiet`.
    std::vector<InputEvent> collect(std::size_t count, std::chrono::milliseconds quiet = 200ms) {
        std::vector<InputEvent> events;
        while (events.size() < count) {
            auto event = stream->next();
            if (!event) break;
            events.push_back(std::move(*event));
        }
        while (auto event = stream->next(quiet)) events.push_back(std::move(*event));
        return events;
    }

    // Bytes typed and not yet read on the terminal side.
    int unread() const {
        int count = 0;
        ioctl(terminal, FIONREAD, &count);
        return count;
    }
};

// An escape timer that never fires before the next bytes, however slow the
// machine.
struct PumpOnPtyWithoutEscapeTimer : PumpOnPty {
    PumpOnPtyWithoutEscapeTimer() { escapeWait = std::chrono::hours(1); }
};

InputEvent key(KeyCode code, Modifiers m = {}) { return InputEvent::key(KeyEvent{std::move(code), m}); }

TEST_F(PumpOnPty, LoneEscapeBecomesEscapeAfterAShortWait) {
    const auto start = Clock::now();
    type("\x1b");
    auto event = stream->next();
    const auto waited = Clock::now() - start;
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, key(KeyCode::escape()));
    EXPECT_GE(waited, 25ms);
}

TEST_F(PumpOnPtyWithoutEscapeTimer, EscapeFollowedLaterIsOneSequence) {
    type("\x1b");
    type("[A");
    EXPECT_EQ(collect(1), std::vector<InputEvent>{key(KeyCode::up())});
}

TEST_F(PumpOnPty, HalfSequencesAfterTheWait) {
    type("\x1b[");
    EXPECT_EQ(collect(1), std::vector<InputEvent>{key(KeyCode::character("["), Modifiers::alt)});
    type("\x1bO");
    EXPECT_EQ(collect(0), std::vector<InputEvent>{});
}

TEST_F(PumpOnPty, OpenPasteIsNeverFlushedByTheTimer) {
    type("\x1b[200~abc");
    EXPECT_TRUE(collect(0).empty());
    type("\x1b[201~");
    EXPECT_EQ(collect(1), std::vector<InputEvent>{InputEvent::paste("abc")});
}

TEST_F(PumpOnPtyWithoutEscapeTimer, KeysTypedWhilePausedAreDroppedAndHalfSequencesForgotten) {
    type("\x1b[1;");
    // Read before the pause, most often: either way it must be forgotten.
    while (unread() != 0) std::this_thread::sleep_for(1ms);
    pump->pause();
    const std::string typed = "typed while paused";
    type(typed);
    while (unread() < static_cast<int>(typed.size())) std::this_thread::sleep_for(1ms);
    pump->resume();
    type("5A");
    EXPECT_EQ(collect(2), (std::vector<InputEvent>{key(KeyCode::character("5")), key(KeyCode::character("A"))}));
}

// The terminal the tests run in (a tmux pane, say) may send this process
// SIGWINCH of its own at any moment: each signal, whoever sent it, gives
// the size of the pump's terminal, so every event is that one size.
TEST_F(PumpOnPty, WindowSizeSignalBecomesResize) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    ioctl(master, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
    const auto events = collect(1);
    ASSERT_FALSE(events.empty());
    for (const auto& event : events) EXPECT_EQ(event, InputEvent::resize(Size{100, 40}));
    // A terminal of no size gives none; the pump would then take the size
    // of this process's controlling terminal, which is the invoker's (a
    // tmux pane, say): this process gives it up (a session's leader cannot
    // without hanging up its session, and has been started on purpose).
    if (::getsid(0) != ::getpid()) {
        const int controlling = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (controlling >= 0) {
            ::ioctl(controlling, TIOCNOTTY);
            ::close(controlling);
        }
    }
    size.ws_row = 0;
    ioctl(master, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
    EXPECT_TRUE(collect(0).empty());
}

TEST_F(PumpOnPty, TerminationSignalsBecomeTerminateAndDoNotEndTheProcess) {
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        kill(getpid(), s);
        EXPECT_EQ(collect(1), std::vector<InputEvent>{InputEvent::terminate()}) << s;
    }
}

TEST_F(PumpOnPty, WhileAProgramHasTheTerminalItsInterruptKeysDoNotEndTheSession) {
    pump->pause();
    kill(getpid(), SIGINT);
    kill(getpid(), SIGQUIT);
    EXPECT_TRUE(collect(0).empty());
    kill(getpid(), SIGTERM);
    EXPECT_EQ(collect(1), std::vector<InputEvent>{InputEvent::terminate()});
    pump->resume();
}

TEST(InputPump, EndOfInputGivesOneTerminateAndNoBusyLoop) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto stream = std::make_shared<InputEventStream>();
    InputPump pump(stream, fds[0], fds[0]);
    pump.start();
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    close(fds[1]);
    std::vector<InputEvent> events;
    while (events.size() < 3) {
        auto e = stream->next();
        if (!e) break;
        events.push_back(*e);
    }
    // Then nothing, and the reader does not spin meanwhile.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    if (auto e = stream->next(400ms)) events.push_back(*e);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                       seconds(before.ru_stime);
    EXPECT_EQ(events, (std::vector<InputEvent>{key(KeyCode::character("a")), key(KeyCode::character("b")),
                                               InputEvent::terminate()}));
    EXPECT_LT(cpu, 0.2);
    pump.stop();
    EXPECT_TRUE(stream->hasEnded());
    close(fds[0]);
}

TEST(InputEventStream, DeliversInOrderThenEndsAndSignalsItsDescriptor) {
    InputEventStream stream;
    pollfd p{stream.readyDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i) stream.yield(InputEvent::focus(i % 2 == 0));
        stream.finish();
    });
    int received = 0;
    while (auto e = stream.next()) {
        EXPECT_EQ(*e, InputEvent::focus(received % 2 == 0));
        ++received;
    }
    producer.join();
    EXPECT_EQ(received, 1000);
    EXPECT_TRUE(stream.hasEnded());
    EXPECT_EQ(poll(&p, 1, 0), 1);  // the end stays visible
    EXPECT_FALSE(stream.yield(InputEvent::terminate()));

    InputEventStream second;
    second.yield(InputEvent::terminate());
    pollfd q{second.readyDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&q, 1, 0), 1);
    EXPECT_TRUE(second.tryNext());
    EXPECT_EQ(poll(&q, 1, 0), 0);
    EXPECT_FALSE(second.tryNext());
}

}  // namespace
}  // namespace tarv::terminal

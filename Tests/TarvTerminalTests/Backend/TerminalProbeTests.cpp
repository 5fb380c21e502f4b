// The probes against a pseudo-terminal whose other side the test plays: it
// reads the queries the probe writes and answers like a terminal would.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <string>

#include "Support/NoTerminalProcess.hpp"
#include "Support/PtyProcess.hpp"
#include "TarvTerminal/Backend/TerminalError.hpp"
#include "TarvTerminal/Backend/TerminalProbe.hpp"

namespace tarv::terminal {
namespace {

using namespace std::chrono_literals;
using testing::PtyProcess;
using testing::report;

// The exact bytes queryCapabilities must write, compared byte for byte. The device-attributes
// query comes last, because its answer is what ends the probe.
const std::string queries =
    "\x1b[?1000$p\x1b[?1002$p\x1b[?1004$p\x1b[?1006$p\x1b[?2004$p\x1b[?2026$p"
    "\x1b[38;2;10;20;30m\x1bP$qm\x1b\\\x1b[0m\x1b[c";
// Bytes that turn mouse reporting on before a wait. mouseOff turns the same modes off again in
// reverse order.
const std::string mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const std::string mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// One line summing up a report so the child can send it back: the device attributes or "none",
// each probed mode as its numeric state, and whether true colour was kept, with "unknown" when no
// answer settled it.
std::string describeReport(const TerminalProbeReport& r) {
    std::string out = "da=" + r.deviceAttributes.value_or("none");
    for (std::int64_t mode : TerminalProbe::probedModes) {
        out += " " + std::to_string(mode) + "=" + std::to_string(static_cast<int>(r.mode(mode)));
    }
    out += " keeps=" + std::string(r.keepsTrueColor ? (*r.keepsTrueColor ? "yes" : "no") : "unknown");
    return out;
}

TEST(TerminalProbe, QueriesAndStopsAtTheDeviceAttributesAnswer) {
    // A deadline beyond the test's own timeout: a probe that did not stop
    // at the answer would hang the test.
    auto child = PtyProcess::run([](int out) {
        report(out, describeReport(TerminalProbe::queryCapabilities(std::chrono::hours(1))));
        return 0;
    });
    // The test answers only after the child has written every query. Printing the output helps
    // when the probe stops short.
    ASSERT_TRUE(child.readUntilContains(queries)) << ::testing::PrintToString(child.output());
    EXPECT_EQ(child.output(), queries);
    // While it waits, the probe takes the terminal out of canonical mode, so answers arrive
    // without needing a newline.
    EXPECT_FALSE(child.attributes().c_lflag & ICANON);
    // Only three of the six modes are answered, followed by the attribute echo and the device
    // attributes. The modes left unanswered report 5, the same value the silent-terminal test gets
    // for every mode.
    child.write("\x1b[?1000;1$y\x1b[?1002;2$y\x1b[?2026;4$y\x1bP1$r0;38:2::10:20:30m\x1b\\\x1b[?62;22c");
    const auto line = child.nextReport();
    ASSERT_TRUE(line);
    // Answers 0 and 1 appear as given, 2026 answered 4 appears as 3, and keeps=yes follows from
    // the echo repeating 10, 20, 30.
    EXPECT_EQ(*line, "da=62;22 1000=0 1002=1 1004=5 1006=5 2004=5 2026=3 keeps=yes");
    ASSERT_TRUE(child.wait());
    child.readToEnd();
    // On exit the probe writes a carriage return and a line erase, and it must restore canonical
    // mode.
    EXPECT_NE(child.output().find("\r\x1b[2K"), std::string::npos);
    EXPECT_TRUE(child.attributes().c_lflag & ICANON);
}

TEST(TerminalProbe, SilentTerminalGivesAnEmptyReportAtTheDeadline) {
    auto child = PtyProcess::run([](int out) {
        report(out, describeReport(TerminalProbe::queryCapabilities(300ms)));
        return 0;
    });
    const auto line = child.nextReport();
    ASSERT_TRUE(line);
    // With no answers, the probe gives up at its 300ms deadline: no device attributes, every mode
    // 5, and true colour unknown.
    EXPECT_EQ(*line, "da=none 1000=5 1002=5 1004=5 1006=5 2004=5 2026=5 keeps=unknown");
}

TEST(TerminalProbe, WaitForClickReportsTheEncodingAndPosition) {
    auto child = PtyProcess::run([](int out) {
        const auto click = TerminalProbe::waitForClick(std::chrono::hours(1));
        if (!click) {
            report(out, "no click");
        } else {
            // Positions are reported zero-based, so the press at column 5, row 7 becomes 4,6.
            report(out, std::string(click->encoding == TerminalProbeClick::Encoding::sgr ? "sgr" : "other") + " " +
                            std::to_string(click->position.x) + "," + std::to_string(click->position.y));
        }
        return 0;
    });
    ASSERT_TRUE(child.readUntilContains(mouseOn));
    // A motion report comes first and must be passed over; only the press after it ends the wait.
    child.write("\x1b[<35;1;1M\x1b[<0;5;7M");
    const auto line = child.nextReport();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "sgr 4,6");
    ASSERT_TRUE(child.wait());
    child.readToEnd();
    // Mouse reporting must be switched off again before the child exits.
    EXPECT_NE(child.output().find(mouseOff), std::string::npos);
}

TEST(TerminalProbe, KeyPressEndsTheClickWaitAndTheWheelRecording) {
    auto click = PtyProcess::run([](int out) {
        report(out, TerminalProbe::waitForClick(std::chrono::hours(1)) ? "click" : "no click");
        return 0;
    });
    ASSERT_TRUE(click.readUntilContains(mouseOn));
    // Any key ends the click wait with no click.
    click.write("q");
    EXPECT_EQ(click.nextReport(), "no click");

    auto wheel = PtyProcess::run([](int out) {
        const auto samples = TerminalProbe::recordWheel(std::chrono::hours(1));
        std::string line = std::to_string(samples.size());
        for (const WheelSample& s : samples) line += s.direction == MouseEvent::Direction::up ? " up" : " down";
        report(out, line);
        return 0;
    });
    ASSERT_TRUE(wheel.readUntilContains(mouseOn));
    // Two scrolls up and one down, sent in separate writes, then a key to stop the recording. All
    // three samples are kept in order.
    wheel.write("\x1b[<64;3;3M\x1b[<64;3;3M");
    wheel.write("\x1b[<65;3;3M");
    wheel.write("x");
    EXPECT_EQ(wheel.nextReport(), "3 up up down");
    ASSERT_TRUE(wheel.wait());
    wheel.readToEnd();
    EXPECT_NE(wheel.output().find(mouseOff), std::string::npos);
}

TEST(TerminalProbe, WithoutATerminalThrowsBeforeWriting) {
    // The exit code tells the outcomes apart: 0 for a TerminalError reporting no tty, 3 for any
    // other TerminalError, 4 when nothing was thrown.
    const auto outcome = testing::runWithoutTerminal([] {
        try {
            TerminalProbe::queryCapabilities(100ms);
        } catch (const TerminalError& error) {
            return error.isNotATTY() ? 0 : 3;
        }
        return 4;
    });
    // Nothing may be written before the missing terminal is detected.
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitCode, 0);
}

}  // namespace
}  // namespace tarv::terminal

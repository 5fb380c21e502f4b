#include <signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Errors/EndingSignal.hpp"

namespace tarv::core {
namespace {

// Each signal is named once, as kill -l names it: a real-time signal, which
// has no abbreviation of its own, from the nearer end of its range, and a
// number the system does not know by the number alone.
TEST(EndingSignalTest, NamesEverySignalOnce) {
    struct Case {
        int signal;
        std::string name;
    };
    const std::vector<Case> cases{
        {SIGKILL, "SIGKILL"},
        {SIGTERM, "SIGTERM"},
        {SIGSEGV, "SIGSEGV"},
        {SIGRTMIN, "SIGRTMIN"},
        {SIGRTMIN + 1, "SIGRTMIN+1"},
        {SIGRTMIN + 6, "SIGRTMIN+6"},
        {SIGRTMAX - 1, "SIGRTMAX-1"},
        {SIGRTMAX, "SIGRTMAX"},
        {99, "99"},
        {0, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(signalName(c.signal), c.name) << c.signal;
    // Both ends meet in the middle of the range as kill -l splits it.
    const int middle = (SIGRTMIN + SIGRTMAX) / 2;
    EXPECT_EQ(signalName(middle), "SIGRTMIN+" + std::to_string(middle - SIGRTMIN));
    EXPECT_EQ(signalName(middle + 1), "SIGRTMAX-" + std::to_string(SIGRTMAX - middle - 1));
}

// A git ended by a real-time signal is told by its exit code like any
// other: 128 plus the number.
TEST(EndingSignalTest, RealTimeSignalIsToldByTheExitCode) {
    const std::optional<int> signal = endingSignal(128 + SIGRTMIN + 6);
    ASSERT_EQ(signal, SIGRTMIN + 6);
    EXPECT_EQ(signalName(*signal), "SIGRTMIN+6");
}

}  // namespace
}  // namespace tarv::core

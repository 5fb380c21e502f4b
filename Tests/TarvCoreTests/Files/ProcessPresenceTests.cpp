// The rule of whether a process is still there, over what was seen of it.
// The same rows on real processes, looked at by the keeper's check and by
// the engine's, are in TarvEngineTests/Safety/ProcessPresenceTests.cpp.
#include "TarvCore/Files/ProcessPresence.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarv::core::ProcessPresence {
namespace {

constexpr int pid = 4242;
constexpr long group = 4200;
constexpr unsigned long long started = 987654;

Facts running(char state = 'S') { return {true, pid, state, group, started, 0}; }

TEST(ProcessPresence, OneRuleDecidesWhetherAProcessIsThere) {
    Facts mainThreadEnded = running();
    mainThreadEnded.liveThread = pid + 1;
    Facts allEnded = running('Z');
    allEnded.liveThread = 0;
    Facts otherUser = running();
    otherUser.signalError = EPERM;
    Facts reapedMeanwhile = running();
    reapedMeanwhile.signalError = ESRCH;
    struct Row {
        const char* name;
        Facts facts;
        Meant meant;
        Presence expected;
    };
    const Row rows[] = {
        {"running", running(), {}, Presence::there},
        {"stopped: it lets go of nothing", running('T'), {}, Presence::there},
        {"in an uninterruptible call", running('D'), {}, Presence::there},
        {"main thread ended, another runs", mainThreadEnded, {}, Presence::there},
        {"every thread ended", allEnded, {}, Presence::allEnded},
        {"signals cannot reach it", otherUser, {}, Presence::unreachable},
        {"no such process", Facts{}, {}, Presence::gone},
        {"reaped between the looks", reapedMeanwhile, {}, Presence::gone},
        {"the member meant", running(), {group, started}, Presence::there},
        {"its id taken again by a later start", running(), {0, started - 1}, Presence::another},
        {"another group's process", running(), {group + 1, 0}, Presence::another},
    };
    for (const auto& row : rows) EXPECT_EQ(decide(row.facts, row.meant), row.expected) << row.name;
}

}  // namespace
}  // namespace tarv::core::ProcessPresence

// The writes that have not started, and giving them up: a write looks at
// its give-up once more after it has the turn, so one given up while the
// lock was being taken lets the turn go having run no git, and one that
// has started is never given up.
#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "TarvEngine/Service/WriteTurnWaits.hpp"

namespace tarv::engine {
namespace {

TEST(WriteTurnWaits, AWriteStartsOnlyWhenNotGivenUpBeforeItHadTheTurn) {
    enum class GiveUp { none, thisRepository, anotherRepository, ownStop, afterStart };
    struct Case {
        const char* name;
        GiveUp giveUp;
        bool starts;
    };
    const Case cases[] = {
        {"nothing given up", GiveUp::none, true},
        {"given up while the lock was taken", GiveUp::thisRepository, false},
        {"another repository given up", GiveUp::anotherRepository, true},
        {"the write's own stop", GiveUp::ownStop, false},
        {"given up once started", GiveUp::afterStart, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTurnWaits waits;
        std::stop_source own;
        WriteTurnWaits::Wait wait(waits, "/r", own.get_token());
        // The turn is had here: what comes now is seen by `start`.
        if (c.giveUp == GiveUp::thisRepository) waits.cancel("/r");
        if (c.giveUp == GiveUp::anotherRepository) waits.cancel("/other");
        if (c.giveUp == GiveUp::ownStop) own.request_stop();
        EXPECT_EQ(wait.start(), c.starts);
        if (c.giveUp == GiveUp::afterStart) {
            waits.cancel("/r");
            EXPECT_FALSE(wait.token().stop_requested());
        }
    }
}

}  // namespace
}  // namespace tarv::engine

/*
 * Checks, case by case, the mode SharedFileMode::modeFor gives a file from a sharing setting and
 * the mode it was created with.
 */
#include "TarvEngine/Safety/SharedFileMode.hpp"

#include <gtest/gtest.h>

namespace tarv::engine {
namespace {

TEST(SharedFileMode, FollowsGitsReadingOfTheSetting) {
    struct Case {
        const char* setting;
        unsigned created;
        unsigned expected;
    };
    // "group" turns 0600 into 0660 and "all" turns 0700 into 0775, while "0777" on 0600 gives
    // 0666. "GROUP" acts as "group", and "nonsense" leaves 0600 as it was.
    const Case cases[] = {
        {"", 0600, 0600},        {"umask", 0644, 0644},   {"false", 0600, 0600},  {"0", 0600, 0600},
        {"group", 0600, 0660},   {"true", 0600, 0660},    {"1", 0644, 0664},      {"all", 0600, 0664},
        {"world", 0600, 0664},   {"2", 0600, 0664},       {"0640", 0600, 0640},   {"0640", 0666, 0640},
        {"0660", 0644, 0660},    {"0777", 0600, 0666},    {"0444", 0600, 0600},   {"group", 0400, 0440},
        {"all", 0700, 0775},     {"GROUP", 0600, 0660},   {"nonsense", 0600, 0600},
    };
    for (const auto& c : cases) {
        // The message prints the created mode in octal, so a failing case reads as in the table.
        EXPECT_EQ(SharedFileMode::modeFor(c.setting, c.created), c.expected)
            << "'" << c.setting << "' on 0" << std::oct << c.created;
    }
}

}  // namespace
}  // namespace tarv::engine

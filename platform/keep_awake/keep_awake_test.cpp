#include "platform/keep_awake/keep_awake.hpp"
#include "platform/keep_awake/keep_awake_logind.hpp"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

// The test environment has a session bus but no logind on a system bus: the hold must come back at once,
// doing nothing, rather than fail or block the lecture.
TEST(LogindKeepAwake, WithoutLogindTheHoldIsANoOp) {
    auto keep_awake = make_logind_keep_awake();
    auto hold = keep_awake->hold("Tarvik is recording a lecture");
    EXPECT_NE(hold, nullptr);
}

}  // namespace
}  // namespace tarvik::platform

#include "audio-tap/four_cc.hpp"

#include <gtest/gtest.h>

namespace tarvik::tap {
namespace {

TEST(FourCc, PrintableBytesAsTextOtherwiseDecimal) {
    EXPECT_EQ(four_cc(0), "0");
    EXPECT_EQ(four_cc(-50), "-50");
    EXPECT_EQ(four_cc(0x6E6F7065), "nope");
    EXPECT_EQ(four_cc(0x20207E7E), "  ~~");                      // both ends of the printable range
    EXPECT_EQ(four_cc(0x6E6F701F), std::to_string(0x6E6F701F));  // one byte below it
    EXPECT_EQ(four_cc(0x6E6F707F), std::to_string(0x6E6F707F));  // DEL, one above
    EXPECT_EQ(four_cc(static_cast<std::int32_t>(0xE96F7065)),
              std::to_string(static_cast<std::int32_t>(0xE96F7065)));
    EXPECT_EQ(four_cc(-2147483648), "-2147483648");
}

}  // namespace
}  // namespace tarvik::tap

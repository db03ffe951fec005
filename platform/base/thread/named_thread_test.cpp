#include "platform/base/thread/named_thread.hpp"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

std::string name_seen_by(std::string_view name) {
    std::string seen;
    auto thread = start_named_thread(name, [&] { seen = current_thread_name(); });
    EXPECT_TRUE(thread) << thread.error();
    thread->join();
    return seen;
}

TEST(NamedThread, NamesTheThreadAndCutsLongNamesTo15Bytes) {
    EXPECT_EQ(name_seen_by("tv-pipeline"), "tv-pipeline");
    EXPECT_EQ(name_seen_by("tv-recorder-stop-now"), "tv-recorder-sto");
    // A two-byte character that would straddle the limit is left out whole.
    EXPECT_EQ(cut_thread_name("tv-abcdefghijk\xc3\xa9"), "tv-abcdefghijk");
    EXPECT_EQ(cut_thread_name("tv-abcdefghij\xc3\xa9"), "tv-abcdefghij\xc3\xa9");
}

}  // namespace
}  // namespace tarvik::platform

#include "transport/client/session_address.hpp"

#include <gtest/gtest.h>

namespace tarvik::transport {
namespace {

TEST(SessionAddress, AddsTheSessionKeyToTheQuery) {
    struct Case {
        const char* url;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {"ws://h/v1/session", "s-17", "ws://h/v1/session?session=s-17"},
        {"ws://h/v1/session?a=1", "s-17", "ws://h/v1/session?a=1&session=s-17"},
        {"ws://h/v1/session#top", "s-17", "ws://h/v1/session?session=s-17#top"},
        {"ws://h/v1/session?a=1#x?y", "s_1.2~3", "ws://h/v1/session?a=1&session=s_1.2~3#x?y"},
        {"ws://h/s", "a&admin=1", "ws://h/s?session=a%26admin%3D1"},
        {"ws://h/s", "x y#z/\xc3\xa9", "ws://h/s?session=x%20y%23z%2F%C3%A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session_address(c.url, c.id), c.expected) << c.url << " + " << c.id;
    }
}

}  // namespace
}  // namespace tarvik::transport

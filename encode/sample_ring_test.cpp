#include "encode/sample_ring.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace tarvik::encode {
namespace {

TEST(SampleRing, KeepsTheNewestSamplesUpToItsLimit) {
    SampleRing ring;
    std::vector<std::int16_t> burst(40000);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        burst[i] = static_cast<std::int16_t>(i % 30000);
    }
    EXPECT_EQ(ring.push_bounded(burst), 8000U);
    EXPECT_EQ(ring.size(), kRingLimitSamples);
    std::int16_t first[2] = {};
    EXPECT_EQ(ring.take_front(first), 2U);
    EXPECT_EQ(first[0], 8000);
    EXPECT_EQ(first[1], 8001);
}

// Pushes and takes of assorted sizes wrap the circular storage in every way; a deque trimmed to the limit is
// the reference.
TEST(SampleRing, BehavesLikeABoundedQueueAcrossWrapArounds) {
    constexpr std::size_t kLimit = 97;
    SampleRing ring(kLimit);
    std::deque<std::int16_t> model;
    std::mt19937 random(7);
    std::int16_t next = 0;
    for (int step = 0; step < 2000; ++step) {
        if (random() % 2 == 0) {
            std::vector<std::int16_t> samples(random() % 130);
            for (auto& sample : samples) {
                sample = next++;
                model.push_back(sample);
            }
            const std::size_t dropped = ring.push_bounded(samples);
            std::size_t model_dropped = 0;
            while (model.size() > kLimit) {
                model.pop_front();
                ++model_dropped;
            }
            ASSERT_EQ(dropped, model_dropped);
        } else {
            std::vector<std::int16_t> out(random() % 60, -1);
            const std::size_t taken = ring.take_front(out);
            ASSERT_EQ(taken, std::min(out.size(), model.size()));
            for (std::size_t i = 0; i < taken; ++i) {
                ASSERT_EQ(out[i], model.front()) << "step " << step;
                model.pop_front();
            }
            for (std::size_t i = taken; i < out.size(); ++i) {
                ASSERT_EQ(out[i], -1);
            }
        }
        ASSERT_EQ(ring.size(), model.size());
    }
}

}  // namespace
}  // namespace tarvik::encode

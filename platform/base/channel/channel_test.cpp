#include "platform/base/channel/channel.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::platform {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderAndEndsWhenEverySenderIsGone) {
    auto [tx, rx] = make_channel<int>();
    {
        Sender<int> second = tx;
        EXPECT_TRUE(tx.send(1));
        EXPECT_TRUE(second.send(2));
    }
    EXPECT_EQ(rx.try_receive(), 1);
    EXPECT_EQ(rx.receive(), 2);
    EXPECT_EQ(rx.try_receive().error(), ReceiveError::empty);
    EXPECT_EQ(rx.receive_for(1ms).error(), ReceiveError::empty);
    tx.send(3);
    { auto gone = std::move(tx); }
    // Queued values still come out after the last sender left.
    EXPECT_EQ(rx.receive(), 3);
    EXPECT_EQ(rx.receive(), std::nullopt);
    EXPECT_EQ(rx.try_receive().error(), ReceiveError::closed);
}

TEST(Channel, SendersSeeTheReceiverCloseOrGo) {
    auto [tx, rx] = make_channel<std::string>();
    EXPECT_FALSE(tx.is_closed());
    tx.send("queued");
    rx.close();
    EXPECT_TRUE(tx.is_closed());
    EXPECT_FALSE(tx.send("late"));
    // What was queued before the close still comes out; then the channel has ended though a sender remains.
    EXPECT_EQ(rx.receive(), "queued");
    EXPECT_EQ(rx.receive(), std::nullopt);
    auto [tx2, rx2] = make_channel<int>();
    { auto gone = std::move(rx2); }
    EXPECT_FALSE(tx2.send(1));
}

TEST(Channel, ManyThreadsSendOneReceives) {
    auto [tx, rx] = make_channel<int>();
    constexpr int per_thread = 10000;
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([sender = tx, t] {
            for (int i = 0; i < per_thread; ++i) {
                sender.send(t * per_thread + i);
            }
        });
    }
    { auto gone = std::move(tx); }
    std::vector<int> last(4, -1);
    int count = 0;
    while (auto value = rx.receive()) {
        int t = *value / per_thread;
        EXPECT_GT(*value, last[t]);  // each sender's values keep their order
        last[t] = *value;
        ++count;
    }
    EXPECT_EQ(count, 4 * per_thread);
    for (auto& thread : threads) {
        thread.join();
    }
}

TEST(Channel, BlockingReceiveWakesOnSendFromAnotherThread) {
    auto [tx, rx] = make_channel<int>();
    std::thread sender([tx = std::move(tx)] { tx.send(7); });
    EXPECT_EQ(rx.receive_for(30s), 7);
    sender.join();
    EXPECT_EQ(rx.receive_for(30s).error(), ReceiveError::closed);
}

TEST(Channel, CoroutineReceivesFromPlainThreadsUntilClosed) {
    asio::io_context io;
    auto [tx, rx] = make_channel<int>();
    std::vector<int> received;
    bool ended = false;
    asio::co_spawn(
        io,
        [&, rx = std::move(rx)]() mutable -> asio::awaitable<void> {
            while (auto value = co_await rx.async_receive(asio::use_awaitable)) {
                received.push_back(*value);
            }
            ended = true;
        },
        asio::detached);
    std::thread sender([tx = std::move(tx)] {
        for (int i = 0; i < 100; ++i) {
            tx.send(i);
        }
    });
    io.run();  // returns once the coroutine ends, which it does only after the channel closed
    sender.join();
    EXPECT_TRUE(ended);
    ASSERT_EQ(received.size(), 100u);
    EXPECT_EQ(received.back(), 99);
}

TEST(Channel, CancelledReceiveLosesNothing) {
    using namespace asio::experimental::awaitable_operators;
    asio::io_context io;
    auto [tx, rx] = make_channel<int>();
    std::vector<std::string> log;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer timer(io, 1ms);
            // The timer wins; the receive is cancelled and must leave the channel as it was.
            auto first =
                co_await (rx.async_receive(asio::use_awaitable) || timer.async_wait(asio::use_awaitable));
            log.push_back(first.index() == 1 ? "timer" : "value");
            tx.send(5);
            auto second = co_await rx.async_receive(asio::use_awaitable);
            log.push_back("got " + std::to_string(second.value_or(-1)));
        },
        asio::detached);
    io.run();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "got 5"}));
}

}  // namespace
}  // namespace tarvik::platform

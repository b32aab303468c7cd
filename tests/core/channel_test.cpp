#include "core/channel.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tidewell {
namespace {

TEST(Channel, DeliversInOrderThenReportsDisconnection) {
    auto [sender, receiver] = make_channel<int>();
    {
        Sender<int> moved = std::move(sender);
        EXPECT_TRUE(moved.send(1));
        EXPECT_TRUE(moved.send(2));
    }
    EXPECT_EQ(receiver.receive(), 1);
    std::optional<int> value;
    EXPECT_EQ(receiver.try_receive(value), TryReceive::value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(receiver.try_receive(value), TryReceive::disconnected);
    EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, TryReceiveIsEmptyWhileASenderLives) {
    auto [sender, receiver] = make_channel<int>();
    std::optional<int> value;
    EXPECT_EQ(receiver.try_receive(value), TryReceive::empty);
    EXPECT_FALSE(value);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<int>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(7));
}

TEST(Channel, BlockingReceiveWakesForEveryProducer) {
    auto [sender, receiver] = make_channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([copy = Sender<int>(sender)] {
            for (int i = 0; i < 1000; ++i) copy.send(i);
        });
    }
    { auto last = std::move(sender); }
    long long sum = 0;
    int count = 0;
    while (auto v = receiver.receive()) {
        sum += *v;
        ++count;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(count, 4000);
    EXPECT_EQ(sum, 4LL * 999 * 1000 / 2);
}

}  // namespace
}  // namespace tidewell

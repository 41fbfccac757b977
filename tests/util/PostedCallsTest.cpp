#include "util/PostedCalls.h"

#include "support/WaitFor.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// What the posted functions saw, on the context's thread only.
struct Seen
{
    std::vector<int> values;
    bool offThread = false;
};

std::function<void()> record(const std::shared_ptr<Seen> &seen, int value)
{
    // The value travels in a block the posting thread made: the race
    // detector checks its hand-over.
    auto carried = std::make_shared<std::vector<int>>(1, value);
    return [seen, carried] {
        seen->offThread = seen->offThread || QThread::currentThread() != qApp->thread();
        seen->values.push_back(carried->front());
    };
}

// Functions posted from other threads run on the context's thread, each
// poster's in the order it posted them.
TEST(PostedCallsTest, RunOnTheContextsThreadInEachPostersOrder)
{
    QObject context;
    auto *calls = new PostedCalls(&context);
    auto seen = std::make_shared<Seen>();
    const int posters = 4;
    const int perPoster = 200;
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([calls, seen, p] {
            for (int i = 0; i < perPoster; ++i)
                calls->post(record(seen, p * perPoster + i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_TRUE(waitFor([&] { return seen->values.size() == std::size_t(posters * perPoster); }));
    EXPECT_FALSE(seen->offThread);
    std::vector<int> next(posters);
    for (int p = 0; p < posters; ++p)
        next[p] = p * perPoster;
    for (int value : seen->values)
        EXPECT_EQ(value, next[value / perPoster]++);
}

// What has not run when the context goes is dropped, and so is what follows
// a function that ends the context.
TEST(PostedCallsTest, FunctionsLeftWhenTheContextGoesNeverRun)
{
    auto seen = std::make_shared<Seen>();
    {
        QObject context;
        auto *calls = new PostedCalls(&context);
        std::thread([calls, seen] { calls->post(record(seen, 1)); }).join();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen->values.empty());

    auto *context = new QObject;
    auto *calls = new PostedCalls(context);
    calls->post(record(seen, 2));
    calls->post([context] { delete context; });
    calls->post(record(seen, 3));
    ASSERT_TRUE(waitFor([&] { return !seen->values.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->values, std::vector<int>{2});
}

} // namespace

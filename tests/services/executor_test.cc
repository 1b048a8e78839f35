// The worker threads: tasks run in their order on one worker, short tasks
// that wait for a worker already awake are all done, whatever wakes or
// sleeps, and a task's exception comes through its future.
#include "services/executor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zop::services {
namespace {

using Start = Executor::Start;

// Generous: a task that is never taken fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(30);

TEST(Executor, OneWorkerRunsTheTasksInTheirOrder) {
  std::vector<int> order;
  std::vector<std::future<void>> done;
  {
    Executor executor(1);
    for (int i = 0; i < 20; ++i) {
      done.push_back(executor.submit([&order, i] { order.push_back(i); },
                                     i % 3 == 0 ? Start::kNow : Start::kWhenDue));
    }
    for (std::future<void>& task : done) {
      ASSERT_EQ(task.wait_for(kPatience), std::future_status::ready);
    }
  }
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

// Fewer short tasks than would wake a second worker, given in bursts after
// the workers have gone to sleep, and more than that at once: every task is
// done without hurry().
TEST(Executor, ShortTasksAreAllDoneByTheWorkersAwake) {
  Executor executor(3);
  std::mutex mutex;
  size_t finished = 0;
  const auto task = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(mutex);
    ++finished;
  };
  const size_t bursts[] = {1, 2, Executor::kShortTasksQueued + 1, 40};
  for (const size_t burst : bursts) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::future<void>> done;
    for (size_t i = 0; i < burst; ++i) done.push_back(executor.submit(task, Start::kWhenDue));
    for (std::future<void>& one : done) {
      ASSERT_EQ(one.wait_for(kPatience), std::future_status::ready) << "burst of " << burst;
    }
  }
  EXPECT_EQ(finished, 1 + 2 + Executor::kShortTasksQueued + 1 + 40);
}

TEST(Executor, ATaskThatThrowsReportsItThroughItsFuture) {
  Executor executor(2);
  std::future<void> done =
      executor.submit([] { throw std::runtime_error("out of memory"); }, Start::kWhenDue);
  EXPECT_THROW(done.get(), std::runtime_error);
}

}  // namespace
}  // namespace zop::services

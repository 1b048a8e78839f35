// A fixed set of worker threads that run tasks in the order they are given.
// The commands hand them work that touches nothing but its own memory (the
// passes of an entry over bytes already read); everything the run shares
// stays with the thread that owns the run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zop::services {

class Executor {
 public:
  explicit Executor(size_t workers);
  // Tasks not yet started are dropped (their futures report a broken
  // promise); the tasks running are waited for.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // The task's result, or the exception it threw, comes through the future.
  std::future<void> submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zop::services

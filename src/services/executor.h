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
  // How soon a task wants a worker of its own.
  enum class Start {
    kNow,  // a sleeping worker is woken for it
    // A short task waits in the queue for a worker that is awake while no
    // more than kShortTasksQueued wait for each worker awake: waking a
    // sleeping worker costs the thread that submits as much as a short task
    // costs the worker.
    kWhenDue,
  };
  static constexpr size_t kShortTasksQueued = 4;

  explicit Executor(size_t workers);
  // Tasks not yet started are dropped (their futures report a broken
  // promise); the tasks running are waited for.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // The task's result, or the exception it threw, comes through the future.
  // Whenever tasks wait, at least one worker is awake to take them.
  std::future<void> submit(std::function<void()> task, Start start = Start::kNow);
  // Wakes sleeping workers while tasks wait, before the caller waits for
  // one of them (`start`): all of them for a task that wants a worker now,
  // one more for a short task.
  void hurry(Start start);
  size_t workers() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  size_t sleeping_ = 0;  // workers waiting for a task (a woken one until it runs)
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zop::services

/*
 * Runs submitted tasks on worker threads that share one first-in, first-out queue. The queue, the
 * count of sleepers and the stop flag change under one mutex; whether to wake a worker is decided
 * under it, and the notification follows once it is released.
 */
#include "services/executor.h"

#include <utility>

namespace zop::services {

Executor::Executor(size_t workers) {
  threads_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

Executor::~Executor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> Executor::submit(std::function<void()> task, Start start) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(packaged));
    // A worker that is awake takes every waiting task before it sleeps.
    const size_t awake = threads_.size() - sleeping_;
    // With 4 workers of which 2 sleep, a short task wakes a third only when it is at least the 9th
    // in the queue (more than 4 * 2).
    wake = sleeping_ > 0 &&
           (start == Start::kNow || awake == 0 || queue_.size() > kShortTasksQueued * awake);
  }
  if (wake) wake_.notify_one();
  return done;
}

void Executor::hurry(Start start) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake = sleeping_ > 0 && !queue_.empty();
  }
  if (!wake) return;
  if (start == Start::kNow) {
    wake_.notify_all();
  } else {
    wake_.notify_one();
  }
}

void Executor::work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A loop, because a wait can end without a notification or after another worker took the
      // task.
      while (!stopping_ && queue_.empty()) {
        ++sleeping_;
        wake_.wait(lock);
        --sleeping_;
      }
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace zop::services

// A fixed number of threads that run the posted jobs in order of arrival.
// The remote handlers run here (module lock, database, evaluation, report),
// never on the threads that read and write the sockets, so a slow handler
// holds one worker and no connection holds one while it waits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvex::http {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False once Stop has begun: the job is not taken.
  bool Post(std::function<void()> job);
  // Lets the running jobs end, drops the waiting ones and joins the threads.
  void Stop();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kalvex::http

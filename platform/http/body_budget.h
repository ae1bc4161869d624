// The memory that the request bodies in flight may hold together, over all
// connections of one listener.
//
// A body's bytes are kept until the request is whole, and Beast's parser
// reserves the announced length at once. Thousands of clients that each
// announce a large body and send it slowly would otherwise hold gigabytes
// between them. A connection takes its body's share from the budget before
// it reads the body and gives it back when the request is whole (or the
// connection closes); while the budget is spent, a connection that needs a
// share stops reading (TCP holds its client's bytes back) and waits in line.
// A share given back goes to the waiting connections in their order, as far
// as it reaches. Nothing is answered differently: a waiting client only
// waits, within its request's deadline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace kalvex::http {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t bytes) : capacity_(bytes) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // A place in the line; 0 for none.
  using Ticket = std::uint64_t;

  // Takes bytes when they fit (0 answered); otherwise puts the caller in
  // line and answers its ticket: granted is called, from the thread that
  // gives bytes back and outside the budget's lock, once they are taken on
  // its behalf. A share larger than the whole budget is taken when nothing
  // else is held, so that no request waits forever.
  Ticket Take(std::size_t bytes, std::function<void()> granted);
  // Leaves the line; false when the share was granted already (its granted
  // call is under way and must give the bytes back).
  bool Cancel(Ticket ticket);
  void Give(std::size_t bytes);

  std::size_t Capacity() const { return capacity_; }
  std::size_t InUse() const;
  std::size_t Waiting() const;

 private:
  struct Waiter {
    Ticket ticket;
    std::size_t bytes;
    std::function<void()> granted;
  };
  // Under the lock: whether bytes may be taken now.
  bool Fits(std::size_t bytes) const { return inUse_ == 0 || inUse_ + bytes <= capacity_; }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::size_t inUse_ = 0;
  Ticket nextTicket_ = 1;
  std::deque<Waiter> line_;
};

}  // namespace kalvex::http

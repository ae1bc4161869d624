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
// Nothing is answered differently: a waiting client only waits, within its
// request's deadline.
//
// Who waits behind whom:
//   - A small body (at most kSmallBody bytes; every remote function's
//     ordinary call) takes no share and never waits: what such bodies hold
//     together is bounded by the connections' number, and a call of a few
//     bytes must not queue behind the uploads announced before it.
//   - One peer address holds at most an eighth of the budget (a single
//     share larger than that when it holds nothing): its further shares
//     wait while the other peers' go ahead, so one address with many slow
//     uploads cannot keep everyone else's in line.
//   - Otherwise the line is first come first served: a small share does not
//     starve a large one. A share larger than the whole budget is granted
//     when nothing else is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalvex::http {

class BodyBudget {
 public:
  // The largest body that takes no share.
  static constexpr std::size_t kSmallBody = 16 * 1024;
  // The part of the budget one peer address may hold: 1 / kPeerShareDivisor.
  static constexpr std::size_t kPeerShareDivisor = 8;

  explicit BodyBudget(std::size_t bytes) : capacity_(bytes), peerCapacity_(bytes / kPeerShareDivisor) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // A place in the line; 0 for none.
  using Ticket = std::uint64_t;

  // Takes bytes for the peer (its address) when they fit (0 answered);
  // otherwise puts the caller in line and answers its ticket: granted is
  // called, from the thread that gives bytes back and outside the budget's
  // lock, once they are taken on its behalf. A small body takes nothing
  // and answers 0.
  Ticket Take(const std::string& peer, std::size_t bytes, std::function<void()> granted);
  // Leaves the line; false when the share was granted already (its granted
  // call is under way and must give the bytes back).
  bool Cancel(const std::string& peer, Ticket ticket);
  // Gives back what Take took (a small body's nothing included).
  void Give(const std::string& peer, std::size_t bytes);

  static bool Small(std::size_t bytes) { return bytes <= kSmallBody; }
  std::size_t Capacity() const { return capacity_; }
  std::size_t InUse() const;
  std::size_t Waiting() const;

 private:
  struct Waiter {
    Ticket ticket;
    std::size_t bytes;
    std::function<void()> granted;
  };
  struct Peer {
    std::size_t inUse = 0;
    std::deque<Waiter> line;  // this peer's, in order
    bool ready = false;       // listed in ready_
  };
  // Under the lock: whether bytes may be taken now, by the budget and by
  // the peer's part of it.
  bool Fits(std::size_t bytes) const { return inUse_ == 0 || inUse_ + bytes <= capacity_; }
  bool PeerFits(const Peer& peer, std::size_t bytes) const {
    return peer.inUse == 0 || peer.inUse + bytes <= peerCapacity_;
  }
  // Lists the peer in ready_ when the first of its line fits its part.
  void MarkReady(const std::string& address, Peer& peer);
  // Grants the ready peers' first waiters in order as far as the budget
  // reaches; their granted calls go into granted.
  void Grant(std::vector<std::function<void()>>& granted);
  // Forgets a peer that holds nothing and waits for nothing.
  void Forget(std::unordered_map<std::string, Peer>::iterator it);

  const std::size_t capacity_;
  const std::size_t peerCapacity_;
  mutable std::mutex mutex_;
  std::size_t inUse_ = 0;
  std::size_t waiting_ = 0;
  Ticket nextTicket_ = 1;
  std::unordered_map<std::string, Peer> peers_;
  // The peers whose first waiter waits only for the budget, in the order
  // they came to wait for it; a peer granted one share goes to the back.
  std::deque<std::string> ready_;
};

}  // namespace kalvex::http

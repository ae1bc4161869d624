// The open connections of one listener, as far as admitting a new one
// needs them: how many each peer address holds, and in the order they were
// taken, which of them are still receiving a request.
//
// One peer address may hold at most maxPerAddress connections: a client
// with thousands of slow sockets would otherwise fill the server and shut
// every other client out until its sockets time out. A full server makes
// room by closing the oldest connection still receiving its request, header
// or body, that has not been handed to a worker (a slow or idle client,
// whose request has not begun to run) rather than turning the new one away;
// only when every connection is inside a call is the new one refused.
//
// One peer address may also have at most maxWaitingCalls calls handed on
// and waiting for a handler (for their module's lane or a slot), and only
// kNearlyFullWaitingCalls while the server is nearly full (nine tenths of
// its connections open): a client with many connections each sending a
// valid slow call would otherwise fill the server with busy connections,
// none evictable, and every other client would find it full. The next
// call of that address is answered at once (503, see request_road.h);
// other addresses' calls are not touched. One address may be a whole
// plant behind a gateway, whose clients know no 503: below nearly full,
// only maxWaitingCalls (by default as many as its connections) applies.
//
// The lock is held for one map look-up and a few pointer moves per
// connection taken or gone; a request costs the connection two relaxed
// stores (Receiving) and, handed on, two atomic steps on its address's
// count of waiting calls; the table's lock nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/http/oldest_first.h"

namespace kalvex::http {

// What the table keeps for one peer address.
struct PeerState {
  std::size_t connections = 0;  // under the table's lock
  std::atomic<std::size_t> waitingCalls{0};
};

class ConnectionTable {
 public:
  // A connection as the table sees it; the connection derives from it.
  class Entry {
   public:
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Set by the connection on its own thread: true while it receives a
    // request (new, in the TLS handshake, idle between requests, reading a
    // header or a body) or only lingers after its last answer; false once
    // the request is whole and handed on, until its answer is out.
    void Receiving(bool receiving) { receiving_.store(receiving, std::memory_order_relaxed); }
    // The peer address (without the port); set when the table takes the
    // connection, before it starts.
    const std::string& Address() const { return address_; }
    // Stands for the peer address while the connection is listed: the same
    // for every connection of the address, for a module's lane to serve
    // its peers in turn. A key only, never read through.
    const void* PeerKey() const { return peer_; }

   protected:
    ~Entry() = default;

   private:
    friend class ConnectionTable;
    // Called under the table's lock when the table makes room with this
    // connection: it is to close itself soon, on its own thread, and must
    // not touch the table from inside this call. When it finds its request
    // was handed on in the meantime, it stays and calls Spared.
    virtual void Evict() = 0;

    friend class OldestFirst<Entry>;
    Entry* prev_ = nullptr;
    Entry* next_ = nullptr;
    std::string address_;
    struct PeerState* peer_ = nullptr;  // its address's, while listed
    bool listed_ = false;
    bool evicted_ = false;  // asked to close; no longer counted
    std::atomic<bool> receiving_{true};
  };

  enum class Verdict { Taken, AddressFull, ServerFull };

  // maxWaitingCalls 0: an address's waiting calls are not bounded.
  ConnectionTable(std::size_t maxConnections, std::size_t maxPerAddress, std::size_t maxWaitingCalls = 0)
      : maxConnections_(maxConnections), maxPerAddress_(maxPerAddress), maxWaitingCalls_(maxWaitingCalls) {}

  // Decides on a new connection from address (its text, without the
  // port), asking the oldest connection still receiving its request to go
  // when the server is full. When Taken, lists what make answers: the
  // connection, made only then (under the lock), so that a flood of
  // refused ones costs no more than the decision.
  template <class Make>
  Verdict Enter(const std::string& address, Make&& make) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Verdict verdict = Decide(address);
    if (verdict != Verdict::Taken) return verdict;
    try {
      List(make(), address);
    } catch (...) {
      Uncount(address);
      throw;
    }
    return verdict;
  }
  // Takes the connection off the table; nothing when it was never listed.
  // From the connection's destructor.
  void Leave(Entry& entry);
  // An evicted connection that stayed (its request was handed on first)
  // counts again.
  void Spared(Entry& entry);

  std::size_t MaxPerAddress() const { return maxPerAddress_; }
  std::size_t MaxWaitingCalls() const { return maxWaitingCalls_; }

  // How many calls of an address may wait now.
  std::size_t WaitingBound() const;
  // A call of the listed entry is handed on to wait for a handler: false,
  // counting nothing, when its address has WaitingBound() waiting already.
  bool CallWaits(Entry& entry);
  // A call counted by CallWaits has left the wait (its handler starts, or
  // it is dropped unrun).
  void CallStarted(Entry& entry);

 private:
  // Under the lock: Taken counts the connection for its address already.
  Verdict Decide(const std::string& address);
  void List(Entry& entry, const std::string& address);
  void Uncount(const std::string& address);
  Entry* OldestReceiving() const;
  // Under the lock, after listed_ or evicting_ changed.
  void MirrorStanding() { standing_.store(listed_ - evicting_, std::memory_order_relaxed); }

  static constexpr std::size_t kNearlyFullWaitingCalls = 32;

  const std::size_t maxConnections_;
  const std::size_t maxPerAddress_;
  const std::size_t maxWaitingCalls_;
  std::mutex mutex_;
  // Node-based: an entry's pointer to its address's state stays valid, and
  // the state lives while a connection of the address is listed.
  std::unordered_map<std::string, PeerState> perAddress_;
  // Every listed connection, oldest first.
  OldestFirst<Entry> order_;
  std::size_t listed_ = 0;
  std::size_t evicting_ = 0;  // listed, but asked to close
  // listed_ - evicting_, read by CallWaits without the lock.
  std::atomic<std::size_t> standing_{0};
};

}  // namespace kalvex::http

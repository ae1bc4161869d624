// The TLS connections in their handshake, oldest first, counted in total
// and per peer address.
//
// A TLS connection's state (the stream and OpenSSL's, some 84 KB with their
// buffers) is made when its client's first bytes arrive and kept until the
// handshake ends or its deadline passes: ten thousand clients that each
// send half a ClientHello and stop would hold some 840 MB for those
// seconds. So at most maxTotal connections are in their handshake at once,
// at most maxPerAddress of them from one peer address. The next one asks
// the oldest of its address (when the address is full) or else the oldest
// of an address with more than one handshake (of all, when none has more)
// to close, as a full server makes room with its oldest connection still
// receiving: a flood of half handshakes costs a bounded amount, and a new
// client still gets through. A real handshake takes milliseconds and meets
// the bound only in such a flood; there it may take longer than the flood
// needs to start the bound's number of new ones, so the lone handshake of
// an address is spared while the flood's addresses hold several.
//
// A flood from many addresses, one handshake each, holds no address with
// several; its handshakes are as old as a slow client's (one whose
// ClientHello comes in two segments a second apart), and "bytes arrived
// lately" cannot tell them apart either. What tells them apart is that the
// flood comes back: an address whose handshake the line closed connects
// again at once, a slow client's address was never closed. So the line
// remembers the addresses it closed a handshake of in the last
// kEvictedMemory, and before the oldest of all it closes the oldest
// handshake begun from such an address (not the new one): a client that
// was not closed before is spared while the flood's handshakes are there
// to make room.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/http/oldest_first.h"

namespace kalvex::http {

class HandshakeLine {
 public:
  class Entry {
   public:
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   protected:
    ~Entry() = default;

   private:
    friend class HandshakeLine;
    // Called under the line's lock, the entry already off the line: the
    // connection is to close soon on its own thread, and must not touch the
    // line from inside this call.
    virtual void EndHandshake() = 0;

    friend class OldestFirst<Entry>;
    Entry* prev_ = nullptr;
    Entry* next_ = nullptr;
    std::string address_;
    bool listed_ = false;
    bool returning_ = false;  // its address had a handshake closed lately
  };

  // How long an address whose handshake was closed counts as one that
  // comes back: longer than a flood takes to connect again, shorter than
  // a client that was closed by mistake waits before it retries.
  static constexpr std::chrono::seconds kEvictedMemory{10};

  HandshakeLine(std::size_t maxTotal, std::size_t maxPerAddress)
      : maxTotal_(maxTotal > 0 ? maxTotal : 1), maxPerAddress_(maxPerAddress > 0 ? maxPerAddress : 1) {}

  // The entry begins its handshake; beyond a bound the oldest one goes.
  void Enter(Entry& entry, const std::string& address);
  // The handshake has ended (done, failed, or the connection closes);
  // nothing when the entry is not on the line.
  void Leave(Entry& entry);
  // The handshake's deadline closes it: as a flood's handshake left idle,
  // its address is remembered as if the line had closed it (the flood
  // comes back from it at once). Nothing else when the entry is not on the
  // line.
  void LeaveIdle(Entry& entry, const std::string& address);

  std::size_t Count();

 private:
  // Under the lock.
  void Unlink(Entry& entry);
  Entry* OldestOf(const std::string& address) const;
  // The oldest of an address with more than one handshake; else the
  // oldest but newcomer begun from an address closed lately; else the
  // oldest.
  Entry* Victim(const Entry& newcomer) const;
  // Remembers that a handshake of the address was closed, up to a bound
  // of addresses; forgets what is older than kEvictedMemory.
  void NoteEvicted(const std::string& address, std::chrono::steady_clock::time_point now);
  bool ClosedLately(const std::string& address, std::chrono::steady_clock::time_point now) const;

  const std::size_t maxTotal_;
  const std::size_t maxPerAddress_;
  std::mutex mutex_;
  OldestFirst<Entry> order_;
  std::size_t count_ = 0;
  std::unordered_map<std::string, std::size_t> perAddress_;
  // The addresses closed lately, each with its latest close, and when the
  // stale ones may next be looked for.
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> evicted_;
  std::chrono::steady_clock::time_point nextPrune_{};
};

}  // namespace kalvex::http

/*
 * Admits connections by counts kept under the mutex, and bounds waiting calls by atomics that need
 * no lock. Decide counts a newcomer for its address, evicting an older connection if need be, and
 * List then links it in. An evicted connection stays listed but uncounted until Leave removes it
 * or Spared counts it again. Each call that CallWaits counts needs one CallStarted before its
 * entry leaves, because Leave clears the pointer to the address's state.
 */
#include "platform/http/connection_table.h"

#include <algorithm>

#include "platform/debug_check.h"

namespace kalvex::http {

ConnectionTable::Verdict ConnectionTable::Decide(const std::string& address) {
  const auto [count, fresh] = perAddress_.try_emplace(address);
  if (count->second.connections >= maxPerAddress_) return Verdict::AddressFull;
  // With a limit of 100, 100 listed and 1 evicting leave 99 standing, so the newcomer needs no
  // second eviction.
  if (listed_ - evicting_ >= maxConnections_) {
    Entry* victim = OldestReceiving();
    if (victim == nullptr) {
      // Otherwise each refused new address would leave an empty entry in the map.
      if (fresh) perAddress_.erase(count);
      return Verdict::ServerFull;
    }
    victim->evicted_ = true;
    ++evicting_;
    MirrorStanding();
    victim->Evict();
  }
  ++count->second.connections;
  return Verdict::Taken;
}

void ConnectionTable::List(Entry& entry, const std::string& address) {
  entry.address_ = address;
  entry.peer_ = &perAddress_.find(address)->second;
  entry.listed_ = true;
  order_.Append(entry);
  ++listed_;
  MirrorStanding();
}

void ConnectionTable::Uncount(const std::string& address) {
  const auto count = perAddress_.find(address);
  if (count != perAddress_.end() && --count->second.connections == 0) perAddress_.erase(count);
}

void ConnectionTable::Leave(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!entry.listed_) return;
  entry.listed_ = false;
  order_.Remove(entry);
  --listed_;
  if (entry.evicted_) --evicting_;
  MirrorStanding();
  entry.peer_ = nullptr;
  // Comes last, as it may destroy the state that peer_ pointed to.
  Uncount(entry.address_);
}

void ConnectionTable::Spared(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!entry.listed_ || !entry.evicted_) return;
  entry.evicted_ = false;
  --evicting_;
  MirrorStanding();
}

std::size_t ConnectionTable::WaitingBound() const {
  // Nearly full: the calls beyond an address's share are refused, so that
  // its connections rest (and may be closed to make room) rather than fill
  // the rest of the server with busy ones no eviction can touch.
  const bool nearlyFull = standing_.load(std::memory_order_relaxed) >= maxConnections_ - maxConnections_ / 10;
  return nearlyFull ? std::min(maxWaitingCalls_, kNearlyFullWaitingCalls) : maxWaitingCalls_;
}

bool ConnectionTable::CallWaits(Entry& entry) {
  if (maxWaitingCalls_ == 0) return true;
  KALVEX_CHECK_RULE(entry.peer_ != nullptr, "Connection table: only a listed connection hands calls on");
  std::atomic<std::size_t>& waiting = entry.peer_->waitingCalls;
  // Adding before comparing lets no two threads take the last place: at a bound of 32, an old
  // count of 31 passes and 32 is taken back.
  if (waiting.fetch_add(1, std::memory_order_relaxed) < WaitingBound()) return true;
  waiting.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

void ConnectionTable::CallStarted(Entry& entry) {
  if (maxWaitingCalls_ > 0) entry.peer_->waitingCalls.fetch_sub(1, std::memory_order_relaxed);
}

ConnectionTable::Entry* ConnectionTable::OldestReceiving() const {
  for (Entry* e = order_.Oldest(); e != nullptr; e = order_.Next(*e)) {
    if (!e->evicted_ && e->receiving_.load(std::memory_order_relaxed)) return e;
  }
  return nullptr;
}

}  // namespace kalvex::http

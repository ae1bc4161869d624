#include "platform/http/handshake_line.h"

namespace kalvex::http {

void HandshakeLine::Enter(Entry& entry, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entry.listed_) return;
  const auto now = std::chrono::steady_clock::now();
  entry.address_ = address;
  entry.listed_ = true;
  entry.returning_ = ClosedLately(address, now);
  order_.Append(entry);
  ++count_;
  Entry* victim = nullptr;
  if (++perAddress_[address] > maxPerAddress_) victim = OldestOf(address);
  else if (count_ > maxTotal_) victim = Victim(entry);
  if (victim == nullptr) return;
  // A handshake closed to make room for one of its own address is no sign
  // of a flood that comes back: it is often the client's own last try,
  // given up and not yet seen gone, and marking the address would count
  // the client with the flood.
  if (victim->address_ != address) NoteEvicted(victim->address_, now);
  Unlink(*victim);
  victim->EndHandshake();
}

void HandshakeLine::Leave(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  Unlink(entry);
}

void HandshakeLine::LeaveIdle(Entry& entry, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  NoteEvicted(address, std::chrono::steady_clock::now());
  Unlink(entry);
}

std::size_t HandshakeLine::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void HandshakeLine::Unlink(Entry& entry) {
  if (!entry.listed_) return;
  entry.listed_ = false;
  order_.Remove(entry);
  --count_;
  const auto count = perAddress_.find(entry.address_);
  if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
}

HandshakeLine::Entry* HandshakeLine::Victim(const Entry& newcomer) const {
  Entry* returning = nullptr;
  for (Entry* e = order_.Oldest(); e != nullptr; e = order_.Next(*e)) {
    if (perAddress_.find(e->address_)->second > 1) return e;
    // Never the newcomer itself: closed at once, a flood's connection
    // would come back at once, in a loop as fast as the I/O threads close
    // it, and hold them from every other client's handshake.
    if (returning == nullptr && e->returning_ && e != &newcomer) returning = e;
  }
  return returning != nullptr ? returning : order_.Oldest();
}

void HandshakeLine::NoteEvicted(const std::string& address, std::chrono::steady_clock::time_point now) {
  // Bounded in addresses, not in closes: a flood closed thousands of
  // times a second from a thousand addresses must stay remembered whole,
  // or its forgotten addresses come back as first tries and the line runs
  // out of returning handshakes to close before a slow client's. A flood
  // from ever new addresses costs no more than the bound's entries; the
  // stale ones go when the bound is met, at most one look a second.
  const std::size_t bound = 16 * maxTotal_;
  if (evicted_.size() >= bound && evicted_.find(address) == evicted_.end() && now >= nextPrune_) {
    std::erase_if(evicted_, [&](const auto& closed) { return now - closed.second >= kEvictedMemory; });
    nextPrune_ = now + std::chrono::seconds(1);
  }
  if (evicted_.size() < bound || evicted_.find(address) != evicted_.end()) evicted_[address] = now;
}

bool HandshakeLine::ClosedLately(const std::string& address, std::chrono::steady_clock::time_point now) const {
  const auto it = evicted_.find(address);
  return it != evicted_.end() && now - it->second < kEvictedMemory;
}

HandshakeLine::Entry* HandshakeLine::OldestOf(const std::string& address) const {
  for (Entry* e = order_.Oldest(); e != nullptr; e = order_.Next(*e))
    if (e->address_ == address) return e;
  return nullptr;
}

}  // namespace kalvex::http

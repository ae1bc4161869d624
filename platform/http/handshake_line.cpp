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
  else if (count_ > maxTotal_) victim = Victim();
  if (victim == nullptr) return;
  NoteEvicted(victim->address_, now);
  Unlink(*victim);
  // The new entry itself may go (it returns from a closed address while
  // every other is a first try); it closes on its own strand, after this.
  victim->EndHandshake();
}

void HandshakeLine::Leave(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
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

HandshakeLine::Entry* HandshakeLine::Victim() const {
  Entry* returning = nullptr;
  for (Entry* e = order_.Oldest(); e != nullptr; e = order_.Next(*e)) {
    if (perAddress_.find(e->address_)->second > 1) return e;
    if (returning == nullptr && e->returning_) returning = e;
  }
  return returning != nullptr ? returning : order_.Oldest();
}

void HandshakeLine::NoteEvicted(const std::string& address, std::chrono::steady_clock::time_point now) {
  evicted_[address] = now;
  evictedOrder_.emplace_back(address, now);
  // Bounded, so that a flood from ever new addresses costs no more memory
  // than a few lines' worth.
  const std::size_t bound = 16 * maxTotal_;
  while (!evictedOrder_.empty() &&
         (evictedOrder_.size() > bound || now - evictedOrder_.front().second >= kEvictedMemory)) {
    const auto& [oldAddress, at] = evictedOrder_.front();
    const auto it = evicted_.find(oldAddress);
    if (it != evicted_.end() && it->second == at) evicted_.erase(it);
    evictedOrder_.pop_front();
  }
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

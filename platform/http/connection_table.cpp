#include "platform/http/connection_table.h"

namespace kalvex::http {

ConnectionTable::Verdict ConnectionTable::Decide(const std::string& address) {
  const auto [count, fresh] = perAddress_.try_emplace(address, 0);
  if (count->second >= maxPerAddress_) return Verdict::AddressFull;
  if (listed_ - evicting_ >= maxConnections_) {
    Entry* victim = OldestReceiving();
    if (victim == nullptr) {
      if (fresh) perAddress_.erase(count);
      return Verdict::ServerFull;
    }
    victim->evicted_ = true;
    ++evicting_;
    victim->Evict();
  }
  ++count->second;
  return Verdict::Taken;
}

void ConnectionTable::List(Entry& entry, const std::string& address) {
  entry.address_ = address;
  entry.listed_ = true;
  entry.prev_ = tail_;
  entry.next_ = nullptr;
  if (tail_ != nullptr) tail_->next_ = &entry;
  else head_ = &entry;
  tail_ = &entry;
  ++listed_;
}

void ConnectionTable::Uncount(const std::string& address) {
  const auto count = perAddress_.find(address);
  if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
}

void ConnectionTable::Leave(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!entry.listed_) return;
  entry.listed_ = false;
  if (entry.prev_ != nullptr) entry.prev_->next_ = entry.next_;
  else head_ = entry.next_;
  if (entry.next_ != nullptr) entry.next_->prev_ = entry.prev_;
  else tail_ = entry.prev_;
  entry.prev_ = entry.next_ = nullptr;
  --listed_;
  if (entry.evicted_) --evicting_;
  Uncount(entry.address_);
}

void ConnectionTable::Spared(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!entry.listed_ || !entry.evicted_) return;
  entry.evicted_ = false;
  --evicting_;
}

ConnectionTable::Entry* ConnectionTable::OldestReceiving() const {
  for (Entry* e = head_; e != nullptr; e = e->next_) {
    if (!e->evicted_ && e->receiving_.load(std::memory_order_relaxed)) return e;
  }
  return nullptr;
}

}  // namespace kalvex::http

#include "platform/http/handshake_line.h"

namespace kalvex::http {

void HandshakeLine::Enter(Entry& entry, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entry.listed_) return;
  entry.address_ = address;
  entry.listed_ = true;
  entry.prev_ = tail_;
  entry.next_ = nullptr;
  if (tail_ != nullptr) tail_->next_ = &entry;
  else head_ = &entry;
  tail_ = &entry;
  ++count_;
  Entry* victim = nullptr;
  if (++perAddress_[address] > maxPerAddress_) victim = OldestOf(address);
  else if (count_ > maxTotal_) victim = head_;
  if (victim == nullptr || victim == &entry) return;
  Unlink(*victim);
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
  if (entry.prev_ != nullptr) entry.prev_->next_ = entry.next_;
  else head_ = entry.next_;
  if (entry.next_ != nullptr) entry.next_->prev_ = entry.prev_;
  else tail_ = entry.prev_;
  entry.prev_ = entry.next_ = nullptr;
  --count_;
  const auto count = perAddress_.find(entry.address_);
  if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
}

HandshakeLine::Entry* HandshakeLine::OldestOf(const std::string& address) const {
  for (Entry* e = head_; e != nullptr; e = e->next_)
    if (e->address_ == address) return e;
  return nullptr;
}

}  // namespace kalvex::http

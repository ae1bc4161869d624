#include "platform/http/handshake_line.h"

namespace kalvex::http {

void HandshakeLine::Enter(Entry& entry, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entry.listed_) return;
  entry.address_ = address;
  entry.listed_ = true;
  order_.Append(entry);
  ++count_;
  Entry* victim = nullptr;
  if (++perAddress_[address] > maxPerAddress_) victim = OldestOf(address);
  else if (count_ > maxTotal_) victim = OldestCrowded();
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
  order_.Remove(entry);
  --count_;
  const auto count = perAddress_.find(entry.address_);
  if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
}

HandshakeLine::Entry* HandshakeLine::OldestCrowded() const {
  for (Entry* e = order_.Oldest(); e != nullptr; e = order_.Next(*e))
    if (perAddress_.find(e->address_)->second > 1) return e;
  return order_.Oldest();
}

HandshakeLine::Entry* HandshakeLine::OldestOf(const std::string& address) const {
  for (Entry* e = order_.Oldest(); e != nullptr; e = order_.Next(*e))
    if (e->address_ == address) return e;
  return nullptr;
}

}  // namespace kalvex::http

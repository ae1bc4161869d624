// A list of entries in the order they came, oldest first, threaded through
// the entries themselves (their prev_ and next_, which the entry's class
// lets this template reach): appending and removing move a few pointers
// and allocate nothing. The owner keeps it under its own lock.
#pragma once

namespace kalvex::http {

template <class Entry>
class OldestFirst {
 public:
  void Append(Entry& entry) {
    entry.prev_ = tail_;
    entry.next_ = nullptr;
    if (tail_ != nullptr) tail_->next_ = &entry;
    else head_ = &entry;
    tail_ = &entry;
  }
  void Remove(Entry& entry) {
    if (entry.prev_ != nullptr) entry.prev_->next_ = entry.next_;
    else head_ = entry.next_;
    if (entry.next_ != nullptr) entry.next_->prev_ = entry.prev_;
    else tail_ = entry.prev_;
    entry.prev_ = entry.next_ = nullptr;
  }
  Entry* Oldest() const { return head_; }
  static Entry* Next(const Entry& entry) { return entry.next_; }

 private:
  Entry* head_ = nullptr;
  Entry* tail_ = nullptr;
};

}  // namespace kalvex::http

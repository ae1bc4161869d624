// A bounded map by text that forgets its least recently used entry first:
// the per-connection caches of translated scripts and prepared statements.
//
// Entries live in a list ordered by use (most recent in front); the index
// keys are views of the texts held by the list's nodes, which never move,
// so a look-up by a string_view allocates nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kalvex::db {

template <typename Value>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  std::size_t Size() const { return index_.size(); }
  std::size_t Capacity() const { return capacity_; }

  // The entry of key, now the most recently used; nullptr when there is none.
  Value* Find(std::string_view key) {
    // A statement run again and again finds itself in front without a hash.
    if (!entries_.empty() && entries_.front().first == key) return &entries_.front().second;
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->second;
  }

  // The entry the next Insert of a new key pushes out, or nullptr while
  // there is room.
  Value* NextEvicted() { return index_.size() >= capacity_ ? &entries_.back().second : nullptr; }

  // Adds the entry as the most recently used one. Answers the entry it
  // pushed out (to stay within the capacity, or one of the same key), for
  // the caller to free what it holds.
  std::optional<std::pair<std::string, Value>> Insert(std::string key, Value value) {
    std::optional<std::pair<std::string, Value>> evicted;
    if (auto same = index_.find(std::string_view(key)); same != index_.end()) {
      evicted.emplace(std::move(*same->second));
      entries_.erase(same->second);
      index_.erase(same);
    } else if (index_.size() >= capacity_) {
      index_.erase(std::string_view(entries_.back().first));
      evicted.emplace(std::move(entries_.back()));
      entries_.pop_back();
    }
    entries_.emplace_front(std::move(key), std::move(value));
    index_.emplace(std::string_view(entries_.front().first), entries_.begin());
    return evicted;
  }

  // Removes every entry for which drop(key, value) answers true; drop frees
  // what the entry holds.
  void EraseIf(const std::function<bool(const std::string&, Value&)>& drop) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (drop(it->first, it->second)) {
        index_.erase(std::string_view(it->first));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Clear() {
    index_.clear();
    entries_.clear();
  }

 private:
  using Entries = std::list<std::pair<std::string, Value>>;
  std::size_t capacity_;
  Entries entries_;
  std::unordered_map<std::string_view, typename Entries::iterator> index_;
};

}  // namespace kalvex::db

#include "engine/attendance/wage_type_number.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalvex {

namespace {

// The texts by their handles for the whole process.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::string, WageTypeHandle> handles;
};

HandleTable& Shared() {
  static HandleTable table;
  return table;
}

// Each thread keeps the handles it has seen in a small open-addressing
// table keyed by the text's bytes, so that a known text costs a few
// instructions and no lock: the line operations ask for every call.
class ThreadHandles {
 public:
  WageTypeHandle Find(std::string_view text) {
    const Key key = KeyOf(text);
    for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.handle == 0) return 0;
      if (slot.key.low == key.low && slot.key.high == key.high && slot.key.size == key.size) return slot.handle;
    }
  }

  void Add(std::string_view text, WageTypeHandle handle) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Put(KeyOf(text), handle);
    ++count_;
  }

 private:
  // Up to 10 bytes: the first eight and the last eight (overlapping), and
  // the length, which together name the text.
  struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::size_t size = 0;
  };
  struct Slot {
    Key key;
    WageTypeHandle handle = 0;
  };

  // Read in whole words: a key copied bytewise into a buffer and read back
  // as words stalls the processor on every call.
  static Key KeyOf(std::string_view text) {
    Key key;
    key.size = std::min(text.size(), WageTypeNumber::kMaxLength);
    if (key.size >= 8) {
      std::memcpy(&key.low, text.data(), 8);
      std::memcpy(&key.high, text.data() + key.size - 8, 8);
    } else {
      for (std::size_t i = 0; i < key.size; ++i) {
        key.low |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
      }
    }
    return key;
  }
  // Every byte reaches the low bits the slot is chosen by: wage-type
  // numbers share long prefixes ("99999000", "99999001").
  static std::size_t Hash(const Key& k) {
    std::uint64_t h = k.low ^ ((k.high + k.size) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 33));
  }

  void Put(const Key& key, WageTypeHandle handle) {
    std::size_t i = Hash(key) & mask_;
    while (slots_[i].handle != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{key, handle};
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.handle != 0) Put(s.key, s.handle);
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(256);
  std::size_t mask_ = 255;
  std::size_t count_ = 0;
};

}  // namespace

WageTypeHandle WageTypeHandleOf(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > WageTypeNumber::kMaxLength) text = text.substr(0, WageTypeNumber::kMaxLength);
  thread_local ThreadHandles known;
  if (const WageTypeHandle handle = known.Find(text); handle != 0) return handle;
  HandleTable& shared = Shared();
  WageTypeHandle handle = 0;
  {
    const std::lock_guard<std::mutex> guard(shared.lock);
    handle = shared.handles
                 .try_emplace(std::string(text), static_cast<WageTypeHandle>(shared.handles.size() + 1))
                 .first->second;
  }
  known.Add(text, handle);
  return handle;
}

}  // namespace kalvex

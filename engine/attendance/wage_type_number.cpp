#include "engine/attendance/wage_type_number.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace kalvex {

namespace {

// The texts by their handles for the whole process. Each thread asks its
// own copy first, so a known text costs one look-up without a lock.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::string, WageTypeHandle> handles;
};

HandleTable& Shared() {
  static HandleTable table;
  return table;
}

}  // namespace

WageTypeHandle WageTypeHandleOf(std::string_view text) {
  if (text.empty()) return 0;
  thread_local std::unordered_map<std::string, WageTypeHandle> known;
  const std::string key(text);  // at most 10 bytes: kept inline by std::string
  if (const auto it = known.find(key); it != known.end()) return it->second;
  HandleTable& shared = Shared();
  WageTypeHandle handle = 0;
  {
    const std::lock_guard<std::mutex> guard(shared.lock);
    handle = shared.handles.try_emplace(key, static_cast<WageTypeHandle>(shared.handles.size() + 1)).first->second;
  }
  known.emplace(key, handle);
  return handle;
}

}  // namespace kalvex

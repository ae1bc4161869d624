// The process-wide slot of one master-data cache: empty, or a cache built
// from all rows of its table and valid until it is closed. The wage-type,
// job-description and leave-reason caches are opened the same way: free the
// old cache, list the table's RecNos, read each row with the table's own
// reader (the slot is not valid meanwhile, so the reader goes to the
// database) and keep a copy of it; any exception leaves no cache.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "model/access/reader_helpers.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

template <class Cache, class Row>
class RecNoCacheSlot {
 public:
  // The cache while it is valid, else nullptr.
  const Cache* InUse() const { return valid_ && cache_ ? cache_.get() : nullptr; }

  // Builds the cache anew (limit 100, growth 50) from the RecNos of `table`
  // listed on `listFrom` in RecNo order; `read(row, recNo)` reads one row
  // and answers whether it found it. RecNo 0 and rows that do not read are
  // left out. False, with no cache left, when anything throws.
  template <class ReadRow>
  bool Open(db::Database& listFrom, const std::string& table, ReadRow read) {
    cache_.reset();
    valid_ = false;
    try {
      auto fresh = std::make_unique<Cache>(100, 50);
      db::Query q(listFrom);
      q.Add("SELECT RecNo FROM " + table);
      q.Add(kOrderByRecNo);
      q.Open();
      Row work;
      for (; !q.Eof(); q.Next()) {
        const std::int32_t recNo = q.AsInt("RecNo");
        if (recNo == 0 || !read(work, recNo)) continue;
        auto copy = std::make_unique<Row>(work);
        copy->RecNo = recNo;
        fresh->Add(std::move(copy));
      }
      cache_ = std::move(fresh);
      valid_ = true;
      return true;
    } catch (const std::exception& e) {
      // Without the cache the look-ups read the table, where a lasting failure reaches their callers.
      cache_.reset();
      valid_ = false;
      LogFailureByResult("RecNoCacheSlot::Open " + table, e);
      return false;
    }
  }

  bool Close() {
    valid_ = false;
    try {
      cache_.reset();
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  std::unique_ptr<Cache> cache_;
  bool valid_ = false;
};

}  // namespace kalvex

/*
 * Holds each thread's prefetch state, writes parameter values into look-up keys, and answers a
 * query from rows in memory. Such an answer starts as the query's own emptied result, receives a
 * copy of the rows and is moved back into the query.
 */
#include "model/access/run_prefetch_state.h"

namespace kalvex::run_prefetch_detail {

void Prefetch::Reset() {
  active = false;
  db = nullptr;
  dbSerial = 0;
  selectionRead = false;
  order.clear();
  position.clear();
  // Chunk 0 is a real chunk, so "none held" needs a value of its own.
  chunk = kNoChunk;
}

Prefetch& State() {
  static thread_local Prefetch state;
  return state;
}

void AppendParam(std::string& key, const Value& v) {
  key += static_cast<char>('0' + static_cast<int>(v.Kind()));
  switch (v.Kind()) {
    case ValueKind::Null: return;
    case ValueKind::Text:
    case ValueKind::Bytes: key += *(v.TextIf() ? v.TextIf() : v.BytesIf()); return;
    case ValueKind::Integer: {
      const std::int64_t n = v.AsInt64();
      // The eight raw bytes may include zeros, so the key must not be read as a C string.
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
      return;
    }
    case ValueKind::Boolean: key += v.AsBool() ? '1' : '0'; return;
    default: {
      const double d = v.AsDouble();
      key.append(reinterpret_cast<const char*>(&d), sizeof d);
      return;
    }
  }
}

db::ResultSet AnswerStorage(db::Query& q, const db::ColumnNames& names, std::uint64_t namesTag) {
  db::ResultSet storage = q.TakeResult();
  db::ClearResult(storage);
  storage.names = names;
  storage.namesTag = namesTag;
  return storage;
}

void OpenOnCopy(db::Query& q, const db::ResultSet& rows) {
  db::ResultSet answer = AnswerStorage(q, rows.names);
  if (rows.rows.size() == 1 && answer.spareRow.capacity() > 0) {
    // The spare row's buffer goes in first, so the assign below can copy the values into capacity
    // it already has.
    answer.rows.push_back(std::move(answer.spareRow));
    answer.spareRow.clear();
    answer.rows.front().assign(rows.rows.front().begin(), rows.rows.front().end());
  } else {
    answer.rows.assign(rows.rows.begin(), rows.rows.end());
  }
  answer.rowsAffected = rows.rowsAffected;
  answer.hasRows = rows.hasRows;
  q.OpenOn(std::move(answer));
}

}  // namespace kalvex::run_prefetch_detail

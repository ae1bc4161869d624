// What every part of a thread's run prefetch shares: the selection, its
// chunks and the chunk held. Each part keeps its own state beside its code
// (the chunk reads in run_prefetch_chunks.h, the read-ahead and the
// remembered asks in run_prefetch_ahead.h, the master reads in
// run_prefetch_master.h), each with its own reset; the open and close in
// run_prefetch.cpp reset them all.
//
// Rule: a Prefetch belongs to one thread (State() is thread-local, as is
// each part's state) and is answered from on that thread only; the reader
// thread keeps one of its own over the same selection. Only the chunk of
// the employee asking is held (and the reader's next one), so memory
// follows the chunk size, not the size of the selection.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/run_prefetch.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::run_prefetch_detail {

inline constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);

struct Prefetch {
  bool active = false;
  db::Database* db = nullptr;
  // db's serial: a prefetch answers only its own database's reads, and a
  // database made where db was freed is another one.
  std::uint64_t dbSerial = 0;
  std::size_t chunkSize = kRunPrefetchChunk;  // the thread's setting, kept across Reset
  bool selectionRead = false;
  std::vector<std::int32_t> order;                        // the selection in its sort order
  std::unordered_map<std::int32_t, std::size_t> position;  // employee -> place in order
  std::size_t chunk = kNoChunk;                            // the chunk whose reads are held
  std::string key;                                         // the buffer of the key asked for

  // Closed: no selection, no chunk; the chunk size stays.
  void Reset();
  // Makes the prefetch db's (not yet active).
  void Bind(db::Database& database) {
    db = &database;
    dbSerial = database.Serial();
  }
  // Whether the prefetch is open for other.
  bool ServesDatabase(const db::Database* other) const {
    return active && other != nullptr && other->Serial() == dbSerial;
  }
};

// Per thread, like the absence and exception caches: only the thread that
// opened the prefetch (the one running the batch) is answered from it.
Prefetch& State();

// Appends a parameter value to a key so that any two values differ: the
// kind, then the number's bytes (a date-time to the last bit) or the text.
void AppendParam(std::string& key, const Value& v);

// The text and the parameters (name, kind and value each) as one key,
// written into `key`, which keeps its buffer from one call to the next.
template <class Params>
void KeyOf(std::string& key, std::string_view prefix, std::string_view sql, const Params& params,
           std::string_view skip) {
  key.assign(prefix);
  if (!prefix.empty()) key += '\x1e';
  key += sql;
  for (const auto& [name, value] : params) {
    if (name == skip) continue;
    key += '\x1f';
    key += name;
    key += '=';
    AppendParam(key, value);
  }
}

// The chunk of a selected employee.
inline std::size_t ChunkOf(const Prefetch& p, std::size_t place) { return p.chunkSize == 0 ? 0 : place / p.chunkSize; }

// Whether the selection has a chunk after `chunk`.
inline bool HasChunkAfter(const Prefetch& p, std::size_t chunk) {
  return p.chunkSize != 0 && (chunk + 1) * p.chunkSize < p.order.size();
}

// The places in the selection's order of a chunk's first employee and of
// the one after its last.
inline std::pair<std::size_t, std::size_t> ChunkBounds(const Prefetch& p, std::size_t chunk) {
  const std::size_t first = p.chunkSize == 0 ? 0 : chunk * p.chunkSize;
  const std::size_t last = p.chunkSize == 0 ? p.order.size() : std::min(p.order.size(), first + p.chunkSize);
  return {first, last};
}

// The emptied result the query's state kept from its last statement, with
// `names`, for an answer from memory: the answer shares the batch's list of
// names, so a batch of employees neither allocates nor copies the column
// list for each answer. namesTag: the tag NewNamesTag gave to that list,
// for Query::OpenOnDescribed (0: none).
db::ResultSet AnswerStorage(db::Query& q, const db::ColumnNames& names, std::uint64_t namesTag = 0);

// q opened on a copy of rows, in the storage of AnswerStorage: a look-up
// answered from memory on every day allocates neither its column list nor,
// for one row, the row.
void OpenOnCopy(db::Query& q, const db::ResultSet& rows);

}  // namespace kalvex::run_prefetch_detail

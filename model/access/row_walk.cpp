/*
 * Feeds a query's rows to a callback, either while SQLite steps the statement or from the finished
 * result on other engines.
 */
#include "model/access/row_walk.h"

#include "platform/db/bounded_read.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex {

std::size_t WalkRows(db::Query& q, const RowTaker& take) {
  if (q.GetDatabase()->GetEngine() != db::Engine::SQLite) {
    q.Open();
    return WalkOpenedRows(q, take);
  }
  std::size_t taken = 0;
  const db::RowSink sink = [&](const std::vector<std::string>& names, std::vector<Value>& row) {
    take(names, row);
    ++taken;
  };
  // Must be in place before Open, since the rows reach the sink during that call.
  const db::BoundedReadScope stepped(sink);
  q.Open();
  return taken;
}

std::size_t WalkOpenedRows(const db::Query& q, const RowTaker& take) {
  const db::ResultSet& result = q.Result();
  for (const std::vector<Value>& row : result.rows) take(result.names, row);
  // Every row was handed over, so the result's size is the count.
  return result.rows.size();
}

}  // namespace kalvex

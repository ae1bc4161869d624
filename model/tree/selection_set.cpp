#include "model/tree/selection_set.h"

#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"

namespace kalvex {

std::int64_t AddSelectToSelection(db::MemTable& table, db::Query& q, std::string_view source, SourceValues values,
                                  TableState state) {
  table.Open();
  const std::string& name = table.TableName();
  const db::Dialect d = table.GetDatabase().GetDialect();
  const std::string order = d.SortKey("f.k") + ", f.v";
  // Each value once, at its first place; values the table holds already
  // drop out before the numbering, so the numbers run on without a gap as
  // the walk's would. NOT EXISTS (not NOT IN) so that a NULL in the table
  // cannot empty the whole set. The row count is read before the first row
  // goes in on both engines (SQLite evaluates a SELECT that reads the target
  // table completely first; PostgreSQL reads its statement's snapshot).
  const bool empty = state == TableState::Empty;
  std::string select = "SELECT f.v, ";
  select.append(empty ? "" : "c.n + ").append("ROW_NUMBER() OVER (ORDER BY ").append(order).append(")");
  if (values == SourceValues::Distinct) {
    select.append(" FROM (").append(source).append(") f");
  } else {
    select.append(" FROM (SELECT COALESCE(s.v, 0) AS v, MIN(s.k) AS k FROM (")
        .append(source)
        .append(") s GROUP BY COALESCE(s.v, 0)) f");
  }
  if (!empty) {
    select.append(" CROSS JOIN (SELECT COUNT(*) AS n FROM ").append(name).append(") c");
    select.append(" WHERE NOT EXISTS (SELECT 1 FROM ").append(name).append(" x WHERE x.RecNo = f.v)");
  }
  // The rows go in in their numbers' order, so a table iterated in insertion
  // order lists them as the walk left them.
  select.append(" ORDER BY ").append(order);
  // Distinct values into an empty table meet no unique index twice: a plain
  // INSERT, without the per-row conflict check that costs PostgreSQL as much
  // again as the insert itself.
  const std::string columns = "RecNo, iSortOrder";
  q.SetSQL(empty && values == SourceValues::Distinct
               ? "INSERT INTO " + name + " (" + columns + ") " + select
               : d.InsertIgnoringDuplicates(name, columns, select));
  return q.ExecSQL();
}

void SetRowsHeldQuery(db::MemTable& table, db::Query& q, std::string_view source) {
  table.Open();
  const std::string& name = table.TableName();
  const db::Dialect d = table.GetDatabase().GetDialect();
  // The numbers an emptied table would give, joined to the rows held by
  // value and number. The values are distinct and so are the table's
  // RecNo: each side's row meets at most one of the other, so both sides
  // are the same set when all three counts agree.
  std::string sql = "SELECT COUNT(*) AS wanted, COUNT(x.RecNo) AS same, (SELECT COUNT(*) FROM ";
  sql.append(name).append(") AS held FROM (SELECT f.v, ROW_NUMBER() OVER (ORDER BY ");
  sql.append(d.SortKey("f.k")).append(", f.v) AS n FROM (").append(source).append(") f) w");
  sql.append(" LEFT JOIN ").append(name).append(" x ON (x.RecNo = w.v AND x.iSortOrder = w.n)");
  q.SetSQL(sql);
}

std::int64_t RowsHeldAnswer(db::Query& q) {
  q.Open();
  const std::int64_t wanted = q.AsInt64("wanted"), same = q.AsInt64("same"), held = q.AsInt64("held");
  q.Close();
  return wanted == same && same == held ? held : -1;
}

bool SourceHasRows(db::Query& q, std::string_view source) {
  std::string sql = "SELECT 1 AS found FROM (";
  sql.append(source).append(") s LIMIT 1");
  q.SetSQL(sql);
  q.Open();
  const bool found = !q.IsEmpty();
  q.Close();
  return found;
}

std::int64_t SourceRowCount(db::Query& q, std::string_view source) {
  std::string sql = "SELECT COUNT(*) AS n FROM (";
  sql.append(source).append(") s");
  q.SetSQL(sql);
  q.Open();
  const std::int64_t n = q.AsInt64("n");
  q.Close();
  return n;
}

}  // namespace kalvex

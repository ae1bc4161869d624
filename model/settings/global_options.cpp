/*
 * Reads and inserts a client's row of option switches. VisitGlobalOptionsColumns lists the columns
 * once and calls a walker for each: OptionReader fills the record from a query, OptionInsert
 * collects the values for an INSERT. A client number is resolved first to the client's RecNo, then
 * to the RecNo of its options row.
 */
#include "model/settings/global_options.h"

#include <exception>
#include <string>

#include "common/data/database_defaults.h"
#include "model/settings/mandant.h"
#include "common/core/obtime.h"
#include "model/settings/global_options_columns.h"
#include "model/settings/settings_columns.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

// Starts with the member initializers, so Opt_08 is false and Opt_52 is 0 until Clear() or a read
// sets them.
tGlobalOptions GlobalOptions;

namespace {

// Opt_23 and Opt_24: hours in the table, whole minutes in the record.
struct OptionReader : ColumnReader {
  using ColumnReader::ColumnReader;
  void Minutes(const char* col, std::int32_t& field) {
    field = HoursToMinutes(Query().AsDouble(col));
  }
};

// The inverse of OptionReader::Minutes: 90 minutes are written as 1.5 hours.
struct OptionInsert : InsertBuilder {
  void Minutes(const char* col, std::int32_t field) { Double(col, MinutesToHours(field)); }
};


// Pads to two digits: 7 gives "Opt_07", 101 gives "Opt_101".
std::string OptName(int i) {
  std::string digits = std::to_string(i);
  return "Opt_" + (digits.size() < 2 ? "0" + digits : digits);
}

}  // namespace

void tGlobalOptions::Clear() {
  *this = tGlobalOptions{};
  Opt_08 = true;
  Opt_52 = 80;
}

// Expects the client's RecNo, not its number.
std::int32_t GetGlobalOptionsRecNo(std::int32_t mandantRecNo) {
  if (mandantRecNo == 0) return 0;
  db::Query q(MainDatabaseOr(nullptr));
  q.Add("SELECT RecNo,Mandant FROM tbl_options");
  q.Add(" WHERE Mandant = :Mandant");
  q.ParamByName("Mandant") = mandantRecNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadGlobalOptions(tGlobalOptions& options, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(MainDatabaseOr(nullptr));
  q.Add("SELECT * FROM tbl_Options");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  OptionReader reader(q);
  reader.Int("Mandant", options.Mandant);
  VisitGlobalOptionsColumns(options, reader);
  return true;
}

// Takes the client's number; a failed step ends the chain with the record unchanged.
bool ReadGlobalOptionsByMandant(tGlobalOptions& options, std::int32_t nummer) {
  if (nummer <= 0) return false;
  const std::int32_t mandantRecNo = GetMandantRecNoByNummer(nummer);
  if (mandantRecNo == 0) return false;
  const std::int32_t recNo = GetGlobalOptionsRecNo(mandantRecNo);
  if (recNo == 0) return false;
  return ReadGlobalOptions(options, recNo);
}

bool InsertGlobalOptions(const tGlobalOptions& options, std::int32_t mandantRecNo) {
  if (mandantRecNo == 0) return false;
  try {
    // The statement lists the columns by number; the record's fields keep
    // their own order, so collect them first and emit Opt_01 to Opt_120.
    OptionInsert fields;
    VisitGlobalOptionsColumns(options, fields);
    InsertBuilder insert;
    // Added ahead of the collected fields, so the sort does not move it.
    insert.Add("Mandant", Value(mandantRecNo));
    fields.SortColumns();
    fields.AppendTo(insert);
    // The reserved columns follow the sorted ones. Each loop passes a constant of its columns'
    // type: flag, floating-point number, integer, time, date.
    for (int i = 90; i <= 100; ++i) insert.Add(OptName(i), Value(false));
    for (int i = 101; i <= 105; ++i) insert.Add(OptName(i), Value(0.0));
    for (int i = 106; i <= 110; ++i) insert.Add(OptName(i), Value(std::int32_t{0}));
    for (int i = 111; i <= 115; ++i) insert.Add(OptName(i), Value::Time(0));
    for (int i = 116; i <= 120; ++i) insert.Add(OptName(i), Value::Date(0));
    db::Query q(MainDatabaseOr(nullptr));
    insert.BuildInsert(q, "tbl_options");
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // Seeding reads false as not written and goes on; the cleared record stays in use.
    LogFailureByResult("InsertGlobalOptions", e);
    return false;
  }
}

}  // namespace kalvex

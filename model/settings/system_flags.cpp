#include "model/settings/system_flags.h"

#include <exception>
#include <mutex>

#include "common/data/database_defaults.h"
#include "model/settings/system_flags_columns.h"
#include "model/settings/settings_columns.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

tSystemFlags SystemFlags;

namespace {

std::mutex publishedFlagsMutex;
tSystemFlags publishedFlags;

}  // namespace

tSystemFlags PublishedSystemFlags() {
  const std::lock_guard<std::mutex> lock(publishedFlagsMutex);
  return publishedFlags;
}

std::int32_t GetSystemFlagsRecNo() {
  db::Query q(SysDatabaseOr(nullptr));
  q.Add("SELECT RecNo FROM tbl_sys_flags ORDER BY RecNo");
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadSystemFlags(tSystemFlags& flags, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(SysDatabaseOr(nullptr));
  q.Add("SELECT * FROM tbl_sys_flags");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  ColumnReader reader(q);
  VisitSystemFlagsColumns(flags, reader);
  flags.LastChangeTime = q.AsDateTime("LastChangeTime");
  return true;
}

bool InsertSystemFlags(const tSystemFlags& flags) {
  try {
    InsertBuilder insert;
    VisitSystemFlagsColumns(flags, insert);
    db::Query q(SysDatabaseOr(nullptr));
    insert.BuildInsert(q, "tbl_sys_flags");
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // Seeding reads false as not written; without a row every flag reads cleared, as before.
    LogFailureByResult("InsertSystemFlags", e);
    return false;
  }
}

bool SystemFlagsChanged() {
  try {
    db::Query q(SysDatabaseOr(nullptr));
    q.Add("SELECT RecNo FROM tbl_sys_flags");
    q.Add(" WHERE LastChangeTime > :aTimestamp");
    q.ParamByName("aTimeStamp") = Value::DateTime(SystemFlags.LastChangeTime);
    q.Open();
    return !q.IsEmpty();
  } catch (const std::exception& e) {
    // A failed change test keeps the flags read last, so a gate asking before each call still answers.
    LogFailureByResult("SystemFlagsChanged", e);
    return false;
  }
}

void RefreshSystemFlags() {
  if (SystemFlagsChanged()) ReadSystemFlags(SystemFlags, GetSystemFlagsRecNo());
  // Only a refresh that ended: a read that failed half-way left a record
  // no gate may answer from.
  const std::lock_guard<std::mutex> lock(publishedFlagsMutex);
  publishedFlags = SystemFlags;
}

}  // namespace kalvex

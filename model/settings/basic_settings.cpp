/*
 * Moves a client's settings between the record in memory and its row in the system database.
 * Reading by client number goes from that number to the client RecNo, to the settings RecNo and
 * then to the row; a step that finds nothing ends the chain with false. Reading and inserting pass
 * through the same column visitor, so both work from one list of columns.
 */
#include "model/settings/basic_settings.h"

#include <exception>

#include "common/data/database_defaults.h"
#include "model/settings/mandant.h"
#include "model/settings/basic_settings_columns.h"
#include "model/settings/settings_columns.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

// Going through Clear gives the process-wide record its non-zero defaults before anything is read.
tBasicSettings BasicSettings = [] {
  tBasicSettings s;
  s.Clear();
  return s;
}();

void tBasicSettings::Clear() {
  *this = tBasicSettings{};
  // These follow the reset, which would otherwise put them back to 0 and false.
  MandID = 1;
  CloneDBEncrypt = true;
  CloneDBDataOnly = true;
  CloneDBOverwrite = true;
}

std::int32_t GetBasicSettingsRecNo(std::int32_t mandID) {
  if (mandID == 0) return 0;
  db::Query q(SysDatabaseOr(nullptr));
  q.Add("SELECT RecNo,MandID FROM tbl_sys_settings");
  q.Add(" WHERE MandID = :MandID");
  q.ParamByName("MandID") = mandID;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadBasicSettings(tBasicSettings& settings, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(SysDatabaseOr(nullptr));
  q.Add("SELECT * FROM tbl_sys_settings");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty()) return false;
  ColumnReader reader(q);
  reader.Int("MandID", settings.MandID);
  VisitBasicSettingsColumns(settings, reader);
  // Any other stored value counts as 0, so a 2 or a -1 leaves encryption of the result tables off.
  if (settings.EncryptMode < 0 || settings.EncryptMode > 1) settings.EncryptMode = 0;
  settings.LastChangeTime = q.AsDateTime("LastChangeTime");
  return true;
}

bool ReadBasicSettingsByMandant(tBasicSettings& settings, std::int32_t nummer) {
  if (nummer <= 0) return false;
  const std::int32_t mandantRecNo = GetMandantRecNoByNummer(nummer);
  if (mandantRecNo == 0) return false;
  const std::int32_t recNo = GetBasicSettingsRecNo(mandantRecNo);
  if (recNo == 0) return false;
  return ReadBasicSettings(settings, recNo);
}

bool InsertBasicSettings(const tBasicSettings& settings, std::int32_t mandID) {
  if (mandID == 0) return false;
  try {
    InsertBuilder insert;
    // The client comes from the argument, as settings.MandID may still be the placeholder 1.
    insert.Int("MandID", mandID);
    VisitBasicSettingsColumns(settings, insert);
    db::Query q(SysDatabaseOr(nullptr));
    insert.BuildInsert(q, "tbl_sys_settings");
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // Seeding reads false as not written and goes on; the cleared record stays in use.
    LogFailureByResult("InsertBasicSettings", e);
    return false;
  }
}

}  // namespace kalvex

/*
 * Reads and inserts the basic settings of a mandant, kept as rows of tbl_sys_settings in the
 * system database. Reading and inserting share one column list, VisitColumns, so a column added
 * there takes part in both. Record number 0 means "none" throughout: the lookups return it and the
 * functions that take it give up without a query.
 */
#include "common/basic_settings.h"

#include <exception>

#include "common/database_defaults.h"
#include "common/mandant.h"
#include "common/settings_columns.h"
#include "platform/db/query.h"

namespace kalvex {

tBasicSettings BasicSettings;

namespace {

// The columns after MandID, in the insert's order.
template <class S, class W>
void VisitColumns(S& s, W& w) {
  // With a ColumnReader the fields are filled from the row; with an InsertBuilder the same calls
  // collect the values to write, and the settings are const.
  w.Int("EncryptMode", s.EncryptMode);
  w.Bool("RecordChanges", s.RecordChanges);
  w.Bool("RecChgComments", s.RecChgComments);
  w.Bool("RecChgAllowEmptyCmt", s.RecChgAllowEmptyCmt);
  w.Bool("NumEmpNo", s.NumEmpNo);
  w.Bool("EmpTwoStep", s.EmpTwoStep);
  w.Bool("UnkDataDontMove", s.UnkDataDontMove);
  w.Bool("SuppressGridMT", s.SuppressGridMT);
  // The record holds these texts unbounded; only the columns limit them.
  w.Text("CloneDBTgtServer", s.CloneDBTgtServer, 80, std::string::npos);
  w.Unsigned("CloneDBPort", s.CloneDBPort);
  w.Text("CloneDBUsername", s.CloneDBUsername, 30, std::string::npos);
  w.Text("CloneDBPassword", s.CloneDBPassword, 30, std::string::npos);
  w.Bool("CloneDBEncrypt", s.CloneDBEncrypt);
  w.Bool("CloneDBOverwrite", s.CloneDBOverwrite);
  w.Bool("CloneDBDataOnly", s.CloneDBDataOnly);
  w.Bool("ConvV3V4", s.ConvV3V4);
}

}  // namespace

void tBasicSettings::Clear() {
  *this = tBasicSettings{};
  // These must follow the reset above, which would otherwise overwrite them.
  MandID = 1;
  CloneDBEncrypt = true;
  CloneDBDataOnly = true;
  CloneDBOverwrite = true;
}

// Expects the mandant's record number, not its Nummer; ReadBasicSettingsByMandant translates one
// into the other.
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
  // Up to here settings is untouched, so a missing row leaves the caller's values as they were.
  if (q.IsEmpty()) return false;
  ColumnReader reader(q);
  // MandID is read apart because the shared list starts after it; the insert takes it from its
  // parameter.
  reader.Int("MandID", settings.MandID);
  VisitColumns(settings, reader);
  // Only 0 and 1 are accepted; a stored 2 or -1 reads as 0.
  if (settings.EncryptMode < 0 || settings.EncryptMode > 1) settings.EncryptMode = 0;
  // Outside the shared list, so the insert does not write this column.
  settings.LastChangeTime = q.AsDateTime("LastChangeTime");
  return true;
}

bool ReadBasicSettingsByMandant(tBasicSettings& settings, std::int32_t nummer) {
  if (nummer <= 0) return false;
  // Two lookups lead to the row: Nummer to mandant record, then mandant record to settings record.
  // A 0 from either ends the search.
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
    // The parameter counts, not settings.MandID, so settings read for one mandant can be inserted
    // for another.
    insert.Int("MandID", mandID);
    VisitColumns(settings, insert);
    db::Query q(SysDatabaseOr(nullptr));
    insert.BuildInsert(q, "tbl_sys_settings");
    q.ExecSQL();
    return true;
  } catch (const std::exception&) {
    // A database error ends as false here, whereas the reading functions let exceptions through.
    return false;
  }
}

}  // namespace kalvex

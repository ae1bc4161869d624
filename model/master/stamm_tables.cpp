/*
 * Looks up rows of the time-account, holiday-level and day-counter master tables and turns stored
 * RecNo values into the numbers and wage types that the rules use. Each call builds its own query
 * and hands nothing on to the next. Two of the account readers walk a whole result and pick rows
 * by Nummer, while the others take the first row of a keyed query. Wage types are stored as RecNo
 * and converted through GetLohnartNummerByRecNo.
 */
#include "model/master/stamm_tables.h"

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch.h"
#include "model/lookups/lohnart_io.h"
#include "platform/db/query.h"

namespace kalvex {

std::string GetZeitkontoBezeichnung(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return {};
  // The few accounts' names in one statement, answered once per batch: a
  // run asks for each account's name in turn.
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_stamm_zkto");
  q.Add(kOrderByRecNo);
  OpenMasterLookup(q);
  for (; !q.Eof(); q.Next()) {
    if (q.AsInt("Nummer") == nummer) return ReadText(q, "Bezeichnung");  // Nummer is unique
  }
  // Reached only when no row matched: number 12 then gives "Zeitkonto 12".
  return "Zeitkonto " + std::to_string(nummer);
}

std::int32_t GetZeitkontoNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_zkto");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterLookup(q);
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

bool GetZeitkontoLohnarten(std::int32_t recNo, std::string& standLA, std::string& plusLA, std::string& minusLA,
                           db::Database* db) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT StandLA,PlusLA,MinusLA FROM tbl_stamm_zkto");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  // A missing row clears all three texts and still returns true, so callers must not take true as
  // proof that the account exists.
  if (q.IsEmpty()) {
    standLA.clear();
    plusLA.clear();
    minusLA.clear();
    return true;
  }
  standLA = GetLohnartNummerByRecNo(q.AsInt("StandLA"), nullptr);
  plusLA = GetLohnartNummerByRecNo(q.AsInt("PlusLA"), nullptr);
  minusLA = GetLohnartNummerByRecNo(q.AsInt("MinusLA"), nullptr);
  return true;
}

void ReadZeitkontenLohnarten(IndexedArray<tZeitkontoLohnarten, 1, 10>& accounts, db::Database* db) {
  // Resetting first gives accounts without a master row three empty texts, whatever the caller
  // passed in.
  for (tZeitkontoLohnarten& a : accounts) a = tZeitkontoLohnarten{};
  IndexedArray<bool, 1, 10> seen;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,StandLA,PlusLA,MinusLA FROM tbl_stamm_zkto");
  // These bounds also keep k inside 1..10, the index range of seen and accounts.
  q.Add(" WHERE Nummer >= 1 AND Nummer <= 10");
  q.Add(kOrderByRecNo);
  OpenMasterLookup(q);  // the same for every employee of a batch
  for (; !q.Eof(); q.Next()) {
    const std::int32_t k = q.AsInt("Nummer");
    // The first row of a number (by RecNo) is the account's master row.
    if (seen[k]) continue;
    seen[k] = true;
    accounts[k].StandLA = GetLohnartNummerByRecNo(q.AsInt("StandLA"), nullptr);
    accounts[k].PlusLA = GetLohnartNummerByRecNo(q.AsInt("PlusLA"), nullptr);
    accounts[k].MinusLA = GetLohnartNummerByRecNo(q.AsInt("MinusLA"), nullptr);
  }
}

std::uint8_t GetFeiertagsstufeNummerByRecNo(std::int32_t recNo) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_fstufe");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterLookup(q);
  // The result is one byte, so level numbers must lie within 0 to 255 to come through unchanged.
  return q.IsEmpty() ? 0 : static_cast<std::uint8_t>(q.AsInt("Nummer"));
}

namespace {

// Reads one column of the first row, by RecNo, with that Nummer; 0 when none matches. The column
// is picked from the result, so both wage-type getters share one statement text.
std::int32_t FeiertagsstufeColumn(std::uint8_t nummer, const char* column) {
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_stamm_fstufe");
  q.Add(" WHERE Nummer = :Nummer");
  q.Add(kOrderByRecNo);
  q.ParamByName("Nummer") = std::int32_t{nummer};
  OpenMasterLookup(q);
  return q.IsEmpty() ? 0 : q.AsInt(column);
}

}  // namespace

std::int32_t GetFeiertagsstufeLfzLAStd(std::uint8_t nummer) { return FeiertagsstufeColumn(nummer, "LfzLAStd"); }
std::int32_t GetFeiertagsstufeLfzLATg(std::uint8_t nummer) { return FeiertagsstufeColumn(nummer, "LfzLATg"); }

std::uint8_t GetDaycounterNummerByRecNo(std::int32_t recNo) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_dcntdescr");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : static_cast<std::uint8_t>(q.AsInt("Nummer"));
}

}  // namespace kalvex

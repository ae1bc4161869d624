/*
 * Holds the production-data settings of one client in memory and moves them between the record and
 * tbl_settings_bde. Reading by client number goes from the number to the client's RecNo, then to
 * the settings RecNo, then to the row; a 0 at any step ends the chain with false. Reader and
 * insert send different walkers through the same column list, and the reader then adds the
 * booking-level names from separate look-ups. Clear supplies the defaults.
 */
#include "model/settings/settings_bde.h"

#include <exception>
#include <string>

#include "common/data/database_defaults.h"
#include "model/settings/mandant.h"
#include "common/base/program_profile.h"
#include "model/settings/settings_bde_columns.h"
#include "model/settings/settings_columns.h"
#include "model/lookups/ebene_io.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"

namespace kalvex {

// Runs Clear at start-up because the member initialisers alone would leave, for example,
// DisplayDays at 0 instead of 90.
tGlobalSettings_BDE GlobalSettings_BDE = [] {
  tGlobalSettings_BDE s;
  s.Clear();
  return s;
}();

namespace {

constexpr std::int32_t kColorJMActive = 0xAAFFAA;
constexpr std::int32_t kColorJMDoneOdd = 0x53FFFF;
constexpr std::int32_t kColorJMDoneEven = 0xB7FFFF;
constexpr std::int32_t kDefaultSplitPos = 185;


}  // namespace

void tGlobalSettings_BDE::Clear() {
  *this = tGlobalSettings_BDE{};
  MMMinimum = kOneSecond;
  RecalcExpanded = true;
  ExtraCheckDate = true;
  ExtraCheckDateDays = 92;
  RecalcFixedDays = 7;
  PPSExExpanded = true;
  SAP_FinConfL40 = 1;

  DefColor_JMActive = kColorJMActive;
  DefColor_JMDoneOdd = kColorJMDoneOdd;
  DefColor_JMDoneEven = kColorJMDoneEven;
  // With red in the low byte, 0xAAAAFF is a light red. The text colours not set below stay 0,
  // which is black.
  DefColor_JMInactive = 0xAAAAFF;
  DefColor_JMAbwesend = 0x53FFFF;
  DefColor_JMGehtgrund = 0xB7FFFF;
  DefColor_JMUrlaub = 0xFF0000;
  DefColor_JMKrank = 0x8000;
  DefColor_JMDienst = 0xC0C0C0;
  DefColor_JMPrivat = 0xFFFF;
  DefColor_JMWehrZiv = 0x8080;
  DefColor_JMErzieh = 0x808000;
  DefTextColor_JMUrlaub = 0xFFFFFF;
  DefTextColor_JMKrank = 0xFFFFFF;
  DefTextColor_JMWehrZiv = 0xFFFFFF;
  DefTextColor_JMErzieh = 0xFFFFFF;

  DefSplitPos = kDefaultSplitPos;
  DisplayDays = 90;
  DoubleFilterRange = EncodeTime(0, 2, 0, 0);
  ReportMissingEndRange = 18;
}

void tGlobalSettings_BDE::EnableGenStamm() {
  DefGenStamm = true;
  // These flags are all in the column list, so a record inserted after this call carries them into
  // the table.
  GenStamm = true;
  GenStammNoSkip = true;
}

bool IsFertigMode1() {
  return GlobalSettings_BDE.Fertigbuchung && GlobalSettings_BDE.FertigMode == 1;
}

bool IsFertigMode0() { return GlobalSettings_BDE.FertigMode == 0; }

std::int32_t GetGlobalSettingsBDERecNo(std::int32_t mandantRecNo) {
  if (mandantRecNo == 0) return 0;
  db::Query q(MainDatabaseOr(nullptr));
  q.Add("SELECT RecNo,Mandant FROM tbl_settings_bde");
  q.Add(" WHERE Mandant = :Mandant");
  q.ParamByName("Mandant") = mandantRecNo;
  q.Open();
  // Without an ORDER BY, the database decides which row comes first if a client has several.
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool ReadGlobalSettingsBDE(tGlobalSettings_BDE& settings, std::int32_t recNo) {
  Trace(Profile.ApplicationTitle + " liest aktuelle BDE-Einstellungen");
  if (recNo == 0) return false;
  {
    db::Query q(MainDatabaseOr(nullptr));
    q.Add("SELECT * FROM tbl_settings_bde");
    q.Add(" WHERE RecNo = :RecNo");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    // Tested before Clear, so that a missing row cannot wipe the caller's record.
    if (q.IsEmpty()) return false;

    settings.Clear();
    ColumnReader reader(q);
    reader.Int("Mandant", settings.Mandant);
    VisitSettingsBDEColumns(settings, reader);
    settings.LastChangeTime = q.AsDateTime("LastChangeTime");
    // Rows written by older versions may lack these three colours and the
    // splitter position; the other colours stay 0 (Runwatch's own default).
    if (settings.DefColor_JMActive < 1) settings.DefColor_JMActive = kColorJMActive;
    // A value below 1 counts as missing, so a stored 0 (black) turns into 0x53FFFF here.
    if (settings.DefColor_JMDoneOdd < 1) settings.DefColor_JMDoneOdd = kColorJMDoneOdd;
    if (settings.DefColor_JMDoneEven < 1) settings.DefColor_JMDoneEven = kColorJMDoneEven;
    if (settings.DefSplitPos < 1) settings.DefSplitPos = kDefaultSplitPos;
  }

  std::int32_t levels[3] = {0, 0, 0};
  if (!GetErfEbenen(levels[0], levels[1], levels[2])) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    // An unset level keeps the empty names from Clear, and the others keep their places: levels 5,
    // 0, 9 fill elements 0 and 2.
    if (levels[k] == 0) continue;
    const std::int32_t nummer = GetEbeneNummerByRecNo(levels[k]);
    GetEbeneTexte(nummer, settings.EbeneBezeichnung[k], settings.EbeneBezPlural[k],
                  settings.EbeneKurz[k]);
  }
  return true;
}

bool ReadGlobalSettingsBDEByMandant(tGlobalSettings_BDE& settings, std::int32_t nummer) {
  if (nummer <= 0) return false;
  const std::int32_t mandantRecNo = GetMandantRecNoByNummer(nummer);
  if (mandantRecNo == 0) return false;
  const std::int32_t recNo = GetGlobalSettingsBDERecNo(mandantRecNo);
  if (recNo == 0) return false;
  return ReadGlobalSettingsBDE(settings, recNo);
}

bool InsertGlobalSettingsBDE(const tGlobalSettings_BDE& settings, std::int32_t mandantRecNo) {
  if (mandantRecNo == 0) return false;
  try {
    InsertBuilder insert;
    // The client comes from the argument, not from settings.Mandant, so a record read for one
    // client can be inserted for another.
    insert.Int("Mandant", mandantRecNo);
    VisitSettingsBDEColumns(settings, insert);
    db::Query q(MainDatabaseOr(nullptr));
    insert.BuildInsert(q, "tbl_settings_bde");
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    // Seeding reads false as not written and goes on; the cleared record stays in use.
    LogFailureByResult("InsertGlobalSettingsBDE", e);
    return false;
  }
}

}  // namespace kalvex

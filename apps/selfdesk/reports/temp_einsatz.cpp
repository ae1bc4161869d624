#include "apps/selfdesk/reports/temp_einsatz.h"

#include <exception>
#include <memory>
#include <string_view>

#include "common/core/obtime.h"
#include "common/rules/reasons.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "model/access/model_database.h"
#include "model/bookings/anwesenheit.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/roster/einsatz_io.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"
#include "platform/utf8.h"

namespace kalvex::selfdesk {

namespace {

constexpr std::int32_t kEventArt = 9;  // "Veranstaltung"

// Texts are cut to their column's length in characters: a cut by bytes
// split an umlaut, which SQLite stores as broken UTF-8 and PostgreSQL
// refuses.
std::string Cut(std::string_view text, std::size_t n) { return utf8::Left(text, n); }

std::string SlotZeitraum(const tEinsatz& slot, std::int32_t defaultTaetID, db::Database& db) {
  std::string text = ObTimeToText(slot.Range.Start, 5) + "-" + ObTimeToText(slot.Range.End, 5);
  // The slot's own activity, else the employee's default one.
  const std::int32_t taet = slot.TaetID != 0 ? slot.TaetID : defaultTaetID;
  if (taet != 0) text += " " + GetJobDescrKurz(taet, &db);
  return text;
}

// Whether a day without a deployment shows its presence state.
bool ShowsState(std::int32_t state) {
  const tGlobalOptions& o = GlobalOptions;
  switch (state) {
    case asKeineInformationen: return o.Opt_78;
    case 8: return o.Opt_79 && o.Opt_80;
    case 16: return o.Opt_81;
    case 32: return o.Opt_82;
    case 64: return o.Opt_83;
    case 128: return o.Opt_84;
    case 256: return o.Opt_85;
    default: return false;
  }
}

}  // namespace

bool HasTempEinsatzDay(db::Database& db, std::int32_t mitID, const tObDate& date) {
  try {
    db::Query q(db);
    q.Add("SELECT MitID FROM ##EinTage");
    q.Add("  WHERE MitID = :aMitID");
    q.Add("  AND Datum = :aDate");
    q.SetParam("aMitID", mitID);
    q.SetParam("aDate", Value::Date(date.GetDateTime()));
    q.Open();
    return !q.IsEmpty();
  } catch (const std::exception& e) {
    // False, as for a day without a deployment: the day then shows its presence state.
    LogFailureByResult("HasTempEinsatzDay", e);
    return false;
  }
}

std::string GetLocationBezeichnung(std::int32_t locID, db::Database* db) {
  if (locID == 0) return {};
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Bezeichnung FROM tbl_stamm_location");
  q.Add(" WHERE RecNo = :RecNo");
  q.SetParam("RecNo", locID);
  q.Open();
  return q.IsEmpty() ? std::string() : Cut(q.AsString("Bezeichnung"), 255);
}

std::string GetEventKalBezeichnung(bool second, db::Database* db, const tObDate& date) {
  const std::int32_t kalID = GlobalSettings.EventKalID;
  if (kalID == 0) return {};
  // The server never opens the calendar copy, so it reads the table.
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Bezeichnung,Von,Bis FROM tbl_bkal_entry");
  q.Add(" WHERE KalID = :KalID");
  q.Add(" AND Art = :Art");
  q.Add(" AND (:aDate BETWEEN Von AND Bis)");
  q.Add(" ORDER BY Von,Bis,RecNo");
  q.SetParam("KalID", kalID);
  q.SetParam("Art", kEventArt);
  q.SetParam("aDate", Value::DateTime(date.GetDateTime()));
  q.Open();
  if (q.IsEmpty()) return {};
  if (second) {
    if (q.RecordCount() < 2) return {};
    q.Next();
  }
  return Cut(q.AsString("Bezeichnung"), 255);
}

bool FillTempEinsatz(std::int32_t mitID, const tObDateRange& range, TempEinsatzTables& tables) {
  db::Database& db = tables.database;
  db::MemTable& days = tables.tblEinsatzTage_temp;
  bool found = false;
  // An error ends the fill and reaches the caller: answered as a plan, the
  // days filled so far would look like the whole plan.
  try {
    days.Close();
    days.Open();
    days.Empty();

    db::Query mit(db);
    mit.Add("SELECT RecNo,Nachname,Vorname,EPTaetID from tbl_mit");
    mit.Add(" WHERE (RecNo = :MitID) and UseEPlan");
    mit.SetParam("MitID", mitID);
    mit.Open();
    if (mit.IsEmpty()) return false;
    const std::string name = mit.AsString("Nachname") + ", " + mit.AsString("Vorname");
    const std::int32_t defaultTaet = mit.AsInt("EPTaetID");

    auto appendRow = [&](const tObDate& date, std::int32_t nr, const std::string& zeitraum, const std::string& ort,
                         const std::string& kommentar) {
      days.Append({mitID, Cut(name, 50), Value::Date(date.GetDateTime()),
                   Cut(GetEventKalBezeichnung(false, &db, date), 30), Cut(GetEventKalBezeichnung(true, &db, date), 30),
                   nr, Cut(zeitraum, 30), Cut(ort, 30), Cut(kommentar, 80)});
    };

    std::unique_ptr<db::Query> einsaetze;
    if (OpenEinsaetze(mitID, range, einsaetze, &db)) {
      found = true;
      for (; !einsaetze->Eof(); einsaetze->Next()) {
        tEinsatzTag tag;
        if (!ReadEinsatzTagFromDataSet(*einsaetze, tag)) continue;
        for (int slot = 1; slot <= 3; ++slot) {
          const tEinsatz& e = tag.Einsatz[slot];
          if (!e.IsActive()) continue;
          // A second row of the same day and slot is refused by the unique
          // index and left out.
          appendRow(tag.Datum, slot, SlotZeitraum(e, defaultTaet, db), GetLocationBezeichnung(e.LocID, &db),
                    e.Kommentar);
        }
      }
    }

    if (GlobalOptions.Opt_78 || GlobalOptions.Opt_79) {
      for (tObDate day = range.From; day.Compare(range.To) != 2; day.NextDay()) {
        std::string endText;
        const std::int32_t state = GetAnwesenheitsStatus(mitID, day, endText, &db);
        if (!ShowsState(state) || HasTempEinsatzDay(db, mitID, day)) continue;
        appendRow(day, 1, "", "", state == asKeineInformationen ? std::string() : GetAnwStatusText(state));
      }
    }
  } catch (const std::exception& e) {
    Trace(std::string("FillTempEinsatz: ") + e.what());
    throw;
  }
  return found;
}

}  // namespace kalvex::selfdesk

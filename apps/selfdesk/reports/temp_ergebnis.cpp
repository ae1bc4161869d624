#include "apps/selfdesk/reports/temp_ergebnis.h"

#include <exception>
#include <string>

#include "apps/selfdesk/reports/temp_zeitabschnitt.h"
#include "model/settings/global_settings.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

constexpr int kFillTimeoutMs = 60000;

std::int64_t Run(db::Database& db, const std::string& sql, const tObDateRange* range = nullptr) {
  db::Query q(db);
  q.SetTimeout(kFillTimeoutMs);
  q.SetSQL(sql);
  if (range != nullptr) {
    q.SetParam("fromDate", Value::Date(range->From.GetDateTime()));
    q.SetParam("toDate", Value::Date(range->To.GetDateTime()));
  }
  return q.ExecSQL();
}

// The columns a memory table shares with its stored table: all but the
// trailing ones it adds from the joined master tables.
std::string Cols(const db::MemTableDef& def, std::size_t added = 0, const std::string& prefix = "") {
  return ColumnList(def, prefix, def.fields.size() - added);
}

}  // namespace

bool FillTempErgebnis(const tObDateRange& range, bool onlyDaysWithTime, bool noSectionSums,
                      TempErgebnisTables& tables) {
  db::Database& db = tables.database;
  const Tdm_Temp_PZE& dm = Get_dm_Temp_PZE();
  try {
    // No row of an earlier call stays, not even in the tables a failing
    // fill does not reach.
    db::MemTable::EmptyAll(tables.All());

    Run(db, "INSERT INTO ##emit (" + Cols(dm.mitDef) +
                ")\n"
                " SELECT m.RecNo,m.PersNr,m.Nachname,m.Vorname,m.UrlSaldo,m.FixSoll AS FixSollJN,m.FixSollwert,"
                "a.Bezeichnung AS AbtBez,ak.Bezeichnung AS AbrKrBez,ms.iSortOrder\n"
                "  FROM ##mitsel ms\n"
                "  JOIN tbl_mit m ON (m.RecNo = ms.RecNo)\n"
                "  LEFT JOIN tbl_abt a ON (a.RecNo = m.Abteilung)\n"
                "  LEFT JOIN tbl_stamm_abrkr ak ON (ak.RecNo = m.LohnID)");

    Run(db,
        "INSERT INTO ##etage (" + Cols(dm.daysDef) + ")\n SELECT " + Cols(dm.daysDef, 0, "t.") +
            " FROM tbl_erg_tage t\n"
            " WHERE (t.Datum BETWEEN :fromDate AND :toDate) AND\n" +
            (onlyDaysWithTime ? "     (t.h_Gesamt> 0) AND\n" : "") +
            "       (t.MitID IN (SELECT m.RecNo FROM ##emit m))",
        &range);
    // A second result of an employee's day fails the fill here. Of the
    // unique indices of the two tables this is the one a fill can break:
    // "##emit" takes its keys from "##mitsel", unique in both, and the
    // RecNo of both from a stored table's primary key.
    Run(db, TempIndexStatement(dm.daysDef, "idx_MitDatum"));

    if (onlyDaysWithTime) {
      Run(db,
          "DELETE FROM ##emit\n"
          " WHERE NOT (RecNo IN (SELECT DISTINCT MitID AS RecNo FROM ##etage))");
    }

    Run(db, "INSERT INTO ##ezeiten (" + Cols(dm.zeitenDef) + ")\n SELECT " + Cols(dm.zeitenDef) +
                " FROM tbl_erg_tage_zeiten\n"
                " WHERE (DayID IN (SELECT et.RecNo FROM ##etage et))");

    // Only accounts marked for the journal in the account master appear.
    Run(db, "INSERT INTO ##ezkto (" + Cols(dm.zktoDef) + ")\n SELECT " + Cols(dm.zktoDef, 3, "zk.") +
                ",mk.Nummer,sk.Bezeichnung,sk.Kurz FROM tbl_erg_tage_zkto zk\n"
                " JOIN tbl_mit_zkto mk ON (mk.RecNo = zk.Zeitkonto)\n"
                " JOIN tbl_stamm_zkto sk ON (sk.Nummer = mk.Nummer AND sk.Journal)\n"
                " WHERE (zk.DayID IN (SELECT et.RecNo FROM ##etage et))");

    Run(db, "INSERT INTO ##ewerte (" + Cols(dm.werteDef) + ")\n SELECT " + Cols(dm.werteDef, 2, "w.") +
                ",la.Nummer,la.Bezeichnung FROM tbl_erg_tage_werte w\n"
                " LEFT JOIN tbl_lohnart la ON (la.RecNo = w.LohnartID)\n"
                " WHERE (w.DayID IN (SELECT et.RecNo FROM ##etage et))");

    // Hours per employee, wage type and value, without the wage types
    // marked NoDisplay.
    Run(db, "INSERT INTO ##elohn (" + Cols(dm.laDef) +
                ")\n"
                " SELECT d.MitID,SUM(w.Stunden) AS Stunden,w.Wert,w.LohnartID,w.Nummer,w.Bezeichnung,la.WertIstTage FROM\n"
                "  ##etage d\n"
                "  JOIN ##ewerte w ON (w.DayID = d.RecNo)\n"
                "  JOIN tbl_lohnart la ON (la.RecNo = w.LohnartID)\n"
                "  WHERE (NOT COALESCE(la.NoDisplay,false))\n"
                "  GROUP BY d.MitID,w.Wert,w.LohnartID,w.Nummer,w.Bezeichnung,la.WertIstTage\n"
                "  HAVING (w.LohnartID > 0)");

    if (!noSectionSums) {
      for (int n = 0; n < kGehtgrundCount; ++n) {
        if (!GlobalSettings.Gehtgruende[static_cast<std::size_t>(n)].KumulReport) continue;
        const std::string number = std::to_string(n);
        Run(db, "INSERT INTO ##ezeitsum (" + Cols(dm.zeitsumDef) +
                    ")\n"
                    " SELECT DayID, Start_Kind AS Kind, SUM(Stunden) AS Stunden, COUNT(*) AS Anzahl, Comment "
                    "FROM ##ezeiten\n"
                    " GROUP BY DayID,Start_Kind,Comment\n"
                    " HAVING (Start_Kind = " +
                    number + ")");
        const std::int64_t removed = Run(db,
                                         "DELETE FROM ##ezeiten\n"
                                         " WHERE (Start_Kind = " +
                                             number + ")\n AND Start_Eff_Valid");
        if (removed > 0) MergeTempZeitabschnitte(db, static_cast<std::uint8_t>(n));
      }
    }
    return true;
  } catch (const std::exception& e) {
    // The fill answers false and its caller 5: no journal from half the tables.
    LogFailureByResult("FillTempErgebnis", e);
    return false;
  }
}

}  // namespace kalvex::selfdesk

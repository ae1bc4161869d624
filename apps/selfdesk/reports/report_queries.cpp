#include "apps/selfdesk/reports/report_queries.h"

#include <exception>
#include <utility>

#include "apps/selfdesk/reports/report_rows.h"
#include "model/settings/settings_bde.h"
#include "model/lookups/ebene_io.h"
#include "model/tree/ebene.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/database.h"
#include "platform/db/connection.h"
#include "platform/debug_check.h"
#include "platform/log_throttle.h"

namespace kalvex::selfdesk {

namespace {

constexpr int kFreeBookingKind = 70;  // 'F'

std::string KindLine(bool withoutKind70) {
  return withoutKind70 ? " AND (NOT e.VonArt = " + std::to_string(kFreeBookingKind) + ")\n" : "";
}

}  // namespace

std::string NumberTextValue(const std::string& expr, db::Engine engine) {
  // Up to 18 digits fit a 64-bit integer.
  if (engine == db::Engine::PostgreSQL) {
    return "(CASE WHEN " + expr + " ~ '^[0-9]{1,18}$' THEN CAST(" + expr + " AS BIGINT) ELSE 0 END)";
  }
  return "(CASE WHEN length(" + expr + ") BETWEEN 1 AND 18 AND " + expr + " NOT GLOB '*[^0-9]*' THEN CAST(" +
         expr + " AS BIGINT) ELSE 0 END)";
}

void OpenZeitShortList(const tObDateRange& range, db::Query& query) {
  query.Close();
  // One statement: the bookings of the range joined straight to the
  // selection, without first copying the range into a temporary table. Of
  // the booking only the columns the time list prints (and its order's
  // RecNo): the other fifteen would be read and converted for nothing.
  // The rows come unsorted and are put in the list's order here, by the
  // selection's order, date, time and RecNo, NULLs where the engine's
  // ORDER BY puts them: a month of bookings sorted by the server took it
  // longer than reading them (see ReadRows).
  query.SetSQL(
      "SELECT  m.recno as mrecno,m.persnr,m.nachname,m.vorname,\n"
      " z.RecNo,z.MitID,z.Datum,z.Zeit,z.Art,z.Org_Datum,z.Org_Zeit,z.Org_Art,z.Changed_On,ms.iSortOrder\n"
      " FROM ##mitsel ms\n"
      " JOIN tbl_mit m ON (m.RecNo = ms.RecNo)\n"
      " JOIN tbl_zeit_pze z ON (z.MitID=m.recno)\n"
      " WHERE (z.Datum BETWEEN :FromDate AND :ToDate)");
  query.SetParam("FromDate", Value::Date(range.From.GetDateTime()));
  query.SetParam("ToDate", Value::Date(range.To.GetDateTime()));
  query.Open();
  db::ResultSet rows = query.TakeResult();
  std::vector<std::size_t> keys;
  for (const char* key : {"iSortOrder", "Datum", "Zeit", "RecNo"}) {
    const int i = db::ColumnIndex(rows.names, key);
    KALVEX_CHECK_RULE(i >= 0, "OpenZeitShortList: every sort key is read");
    keys.push_back(static_cast<std::size_t>(i));
  }
  SortRows(rows.rows, keys, query.GetDatabase()->GetEngine() == db::Engine::SQLite);
  query.OpenOn(std::move(rows));
}

bool SelectBDEReportData(const tObDateRange* range, int sortMode, bool withoutKind70, db::Query& query) {
  try {
    query.Close();
    // A request that never used a selection has none yet; an empty one
    // selects nothing.
    MitSelTable().Open();
    RessSelTable().Open();
    ProjSelTable().Open();
    const db::Engine engine = query.GetDatabase()->GetEngine();
    const tGlobalSettings_BDE& s = GlobalSettings_BDE;
    const std::string rangeLine = range != nullptr ? "AND (Von BETWEEN :fromDate AND :toDate)\n" : "";
    std::string sql;
    sql += "SELECT * INTO #TMP1 FROM tbl_erg_bde WHERE (MitID IN (SELECT RecNo FROM ##mitsel))\n" + rangeLine + ";\n";
    sql += "SELECT * INTO #TMP2 FROM tbl_erg_bde WHERE (RessID IN (SELECT RecNo FROM ##resssel))\n" + rangeLine + ";\n";
    sql +=
        "SELECT \n e.*,\n e.MitID AS mrID,\n m.PersNr AS mrNummer,m.Nachname || ', ' || m.Vorname AS mrName\n"
        " INTO #PSEL1\n FROM tbl_mit m\n JOIN #TMP1 e ON e.MitID = m.RecNo\n"
        " WHERE (e.MitID IN (SELECT RecNo FROM ##mitsel))\n" +
        KindLine(withoutKind70) + ";\n";
    sql +=
        "SELECT \n e.*,\n e.RessID AS mrID,\n r.Nummer AS mrNummer,r.Bezeichnung AS mrName\n"
        " INTO #PSEL2\n FROM tbl_stamm_ress r\n JOIN #TMP2 e ON e.RessID = r.RecNo\n"
        " WHERE (e.RessID IN (SELECT RecNo FROM ##resssel))\n" +
        KindLine(withoutKind70) + ";\n";
    sql += "SELECT * INTO #PSELALL1\n FROM \n (SELECT * FROM #PSEL1\n  UNION ALL\n  SELECT * FROM #PSEL2\n ) u\n;\n";
    if (s.MainSortingMode != 0) {
      sql +=
          "SELECT e.*, p.Nummer,p.Bezeichnung,p.Bez2,p.EbeneID,p.OwnerID,p.OPos, op2.Nummer AS Owner2Nr, "
          "op2.Bezeichnung AS Owner2Bez, op1.Nummer AS Owner1Nr, op1.Bezeichnung AS Owner1Bez\n";
    } else {
      sql += "SELECT e.*, p.Nummer,p.Bezeichnung,p.Bez2,p.EbeneID,p.OwnerID,p.OPos, " +
             NumberTextValue("p.Nummer", engine) + " AS NummerInt, op2.Nummer AS Owner2Nr, op2.Bezeichnung AS Owner2Bez, " +
             NumberTextValue("op2.Nummer", engine) + " AS Owner2NrInt, op1.Nummer AS Owner1Nr, op1.Bezeichnung AS Owner1Bez, " +
             NumberTextValue("op1.Nummer", engine) + " AS Owner1NrInt\n";
    }
    sql += " FROM #PSELALL1 e\n JOIN tbl_proj_level p ON e.ProjID = p.RecNo\n";
    if (s.DirektBuchOK) {
      sql += " LEFT JOIN tbl_proj_level op2 ON op2.RecNo = p.OwnerID\n";
      sql += " LEFT JOIN tbl_proj_level op1 ON op1.RecNo = op2.OwnerID\n";
    } else {
      sql += " JOIN tbl_proj_level op2 ON op2.RecNo = p.OwnerID\n";
      sql += " JOIN tbl_proj_level op1 ON op1.RecNo = op2.OwnerID\n";
    }
    sql += " WHERE (e.ProjID IN (SELECT RecNo FROM ##projsel))\n";
    if (s.LowestOnly) {
      sql += " AND (p.EbeneID = " + std::to_string(GetEbeneRecNoByNummer(GetMaxEbeneNummer(query.GetDatabase()),
                                                                         query.GetDatabase())) +
             ")\n";
    }
    const db::Dialect d(engine);
    if (sortMode == kSortByOrder) {
      if (s.MainSortingMode != 0) {
        sql += " ORDER BY " + d.SortKey("Owner2Nr") + "," + d.SortKey("Owner1Nr") + "," + d.SortKey("p.Nummer") +
               ",Von," + d.GermanSortKey("mrName") + ",mrNummer,RecNo";
      } else {
        sql += " ORDER BY " + d.SortKey("Owner2NrInt") + "," + d.SortKey("Owner1NrInt") +
               ",NummerInt,Von," + d.GermanSortKey("mrName") + ",mrNummer,RecNo";
      }
    } else {
      sql += " ORDER BY " + d.GermanSortKey("mrName") + "," + d.SortKey("mrNummer") + ",Von,RecNo";
    }
    query.SetSQL(sql);
    if (range != nullptr) {
      query.SetParam("fromDate", Value::DateTime(range->From.GetDateTime()));
      query.SetParam("toDate", Value::DateTime(range->To.GetDateTime() + 86399.0 / 86400.0));
    }
    query.Open();
    return true;
  } catch (const std::exception& e) {
    // The report's query reports its failure by false; its caller answers 5.
    LogFailureByResult("SelectBDEReportData", e);
    return false;
  }
}

}  // namespace kalvex::selfdesk

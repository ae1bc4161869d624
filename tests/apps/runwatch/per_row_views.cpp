// The pages as they first landed, kept as the reference the set reads must
// answer alike: each employee's employment, presence state, rights and
// orders at work asked one by one, each resource read whole and its state
// and rights asked one by one, each booked order's top order looked up on
// its own, each result row's right and expanded name asked per key. Without
// the recalculation.
#include "tests/apps/runwatch/per_row_views.h"

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/production_evaluation.h"
#include "common/rules/reasons.h"
#include "model/access/model_database.h"
#include "model/bookings/anwesenheit.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "model/settings/settings_bde.h"
#include "model/tree/ebene.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/ressource.h"
#include "model/tree/selection.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/trace.h"
#include "platform/utf8.h"

namespace kalvex::testing {

using namespace runwatch;

namespace {

// Rows read between two calls of the event hook. With ++row % 10 == 0 it is called after the 10th,
// 20th and 30th row, not after the first.
constexpr int kEventsEvery = 10;

db::Database& MainDb() { return ModelDatabase(nullptr); }

// The hook is optional; without one the job simply runs through.
void ProcessEvents(const JobContext& c) {
  if (c.processEvents) c.processEvents();
}

tObDate Today() {
  tObDate today;
  today.SetToday();
  return today;
}

// The common start of the three pages. It empties the order selection left by the page before and
// gives the range of days for the job. The pages call it before they look at RunShow, so the
// selection is emptied even when nothing is to be shown.
tObDateRange BeginPageJob(JobContext& c) {
  const tObDateRange range = JobRange(Today(), JMSettings.CalcRange);
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  projSel.Empty();
  ProcessEvents(c);
  return range;
}

// Fills the selection with the whole tree of each order booked in the range, not just with the
// booked order. For each order found it looks up the top order and adds everything below that. The
// selection has to be emptied first, as BeginPageJob does, since orders already in it are passed
// over.
void SelectBookedOrderTrees(JobContext& c, const tObDateRange& range) {
  db::Query q(MainDb());
  q.Add("SELECT DISTINCT RecNo FROM");
  // UNION ALL keeps an order that is booked in several of the three tables; the outer DISTINCT
  // brings it down to one row.
  q.Add(" (SELECT DISTINCT ProjID AS RecNo FROM");
  q.Add("   (SELECT DISTINCT ProjID FROM tbl_zeit_bde");
  q.Add("           WHERE Datum BETWEEN :fromDate AND :toDate");
  q.Add("   UNION ALL");
  q.Add("    SELECT DISTINCT ProjID FROM tbl_stdnachweis");
  q.Add("           WHERE Datum BETWEEN :fromDate AND :toDate");
  q.Add("   UNION ALL");
  q.Add("    SELECT DISTINCT ProjID FROM tbl_zeit_ress");
  q.Add("           WHERE Datum BETWEEN :fromDate AND :toDate) Sel2) Sel1");
  q.Add(" WHERE RecNo NOT IN (SELECT RecNo FROM ##projsel)");
  q.Add(" ORDER BY RecNo");
  // Each name stands three times in the statement and is set once.
  q.ParamByName("fromDate") = Value::Date(range.From.GetDateTime());
  q.ParamByName("toDate") = Value::Date(range.To.GetDateTime());
  q.Open();
  int row = 0;
  // A tree added once is whole: the next booked order below the same top
  // order adds nothing.
  std::set<std::int32_t> topsAdded;
  for (; !q.Eof(); q.Next()) {
    const std::int32_t recNo = q.AsInt("RecNo");
    if (recNo > 0) {
      const std::int32_t top = GetTopProjRecNoBySet(recNo, true);
      // If orders 12 and 13 both lie below top order 1, then 12 adds the whole tree, and 13 finds
      // 1 already in the set and opens no subtree. A top of 0 is not noted at all.
      if (top != 0 && topsAdded.insert(top).second) {
        std::unique_ptr<db::Query> subtree;
        if (OpenProjSubtree(subtree, top, false, true, false) > 0) {
          AddToSelection(ProjSelTable(), subtree, "RecNo", true);
        }
      }
    }
    if (++row % kEventsEvery == 0) ProcessEvents(c);
  }
}


// Copies the rows of one tree level from the query into the table. It goes through the same result
// on each call, so one query serves all levels. Level 0 would take every row; the order page asks
// for 1 to 3.
void FillProjLevelTable(JobContext& c, std::vector<JMProjRow>& table, db::Query& q, std::uint32_t level) {
  const std::int32_t wanted = level == 0 ? 0 : GetEbeneNummerByIndex(level);
  int row = 0;
  // The call for the level before has left the query at its end, so it has to be rewound.
  for (q.First(); !q.Eof(); q.Next()) {
    if (level == 0 || q.AsInt("ebNr") == wanted) {
      try {
        JMProjRow r;
        r.RecNo = q.AsInt("RecNo");
        r.Nummer = utf8::Left(q.AsString("Nummer"), 30);
        r.Bezeichnung = utf8::Left(q.AsString("Bezeichnung"), 60);
        r.Kurz = utf8::Left(q.AsString("Kurz"), 10);
        r.EbeneID = q.AsInt("EbeneID");
        r.OwnerID = q.AsInt("OwnerID");
        r.OPos = q.AsInt("OPos");
        r.ebNr = q.AsInt("ebNr");
        // Both times are sums of two columns, and everything derived below uses the sums.
        r.Sollzeit = q.AsDouble("h_Soll_Mit") + q.AsDouble("h_Soll_Mit_Ruest");
        r.IstZeit = q.AsDouble("h_Ist_Mit") + q.AsDouble("h_Ist_Mit_Ruest");
        // The actual value comes first, the planned one second: 15 hours against 10 planned give
        // 150.
        r.ZeitProzent = CalcProzent(r.IstZeit, r.Sollzeit);
        r.SollQty = q.AsDouble("a_Soll_Qty");
        r.IstQty = q.AsDouble("a_Ist_Qty_Good");
        r.FertigProzent = CalcProzent(r.IstQty, r.SollQty);
        // The costs are not read but worked out from the times just summed, each with its own
        // rate. 10 planned hours at 50 make 500, 15 actual hours at 40 make 600. The times must
        // therefore be set before this line.
        r.SollKosten = r.Sollzeit * q.AsDouble("c_Soll_Satz_Mit");
        r.IstKosten = r.IstZeit * q.AsDouble("c_Ist_Satz_Mit");
        r.KostenProzent = CalcProzent(r.IstKosten, r.SollKosten);
        // Added last, so a row that fails while being read leaves nothing half filled in the
        // table.
        table.push_back(std::move(r));
      } catch (const std::exception& e) {
        // The row is left out; the copy goes on.
        Trace(std::string("Runwatch: Auftragszeile übergangen: ") + e.what());
      }
    }
    if (++row % kEventsEvery == 0) ProcessEvents(c);
  }
}


// The order's expanded name; an error of the look-up (other than a lost
// connection) counts as failing, so the row keeps the order's own name.
bool ExpandedBezOrFalse(std::int32_t projID, std::string& text) {
  try {
    return GetProjExpandedBez(projID, text);
  } catch (const db::DbError& e) {
    // Without a connection each further look-up would fail too, so this error is not turned into a
    // missing name.
    if (e.Kind() == db::ErrorKind::ConnectionLost) throw;
    return false;
  }
}

}  // namespace

// Builds the order page in three steps: select the booked trees, copy their levels, then read the
// result rows of the selection. It returns false if showing is off, nothing was selected or no
// selected order has figures. The tables are cleared before these exits, so rows of an earlier run
// don't remain.
bool PerRowProjekteView(JobContext& c) {
  for (auto& level : c.data.Proj) level.clear();
  c.data.Erg.clear();
  const tObDateRange range = BeginPageJob(c);
  if (!JMSettings.RunShow) return false;

  SelectBookedOrderTrees(c, range);
  if (ProjSelTable().RecordCount() == 0) return false;

  db::Query q(MainDb());
  q.Add("SELECT pl.RecNo,pl.Nummer,pl.Bezeichnung,pl.OwnerID,pl.OPos,pl.EbeneID,pl.h_Soll_Mit,pl.h_Soll_Mit_Ruest,"
        "pl.h_Ist_Mit,pl.h_Ist_Mit_Ruest,");
  q.Add("       pl.c_Soll_Satz_Mit,pl.c_Ist_Satz_Mit,pl.a_Soll_Qty,pl.a_Ist_Qty_Good,pl.a_Ist_Qty_Bad,"
        "pl.a_Ist_Qty_ReDo,eb.Kurz,eb.Nummer AS ebNr");
  q.Add(" FROM ##projsel ps");
  q.Add(" JOIN tbl_proj_level pl ON (pl.RecNo = ps.RecNo)");
  q.Add(" JOIN tbl_stamm_ebene eb ON (eb.RecNo = pl.EbeneID)");
  // An order is shown only if at least one of these figures differs from zero. A tree selected
  // whole thus loses its members without any planned or actual values.
  q.Add(" WHERE (h_Soll_Mit <> 0) OR (h_Soll_Mit_Ruest <> 0) OR (h_Soll_Ress <> 0) OR (h_Soll_Ress_Ruest <> 0)");
  q.Add("    OR (h_Ist_Mit <> 0) OR (h_Ist_Mit_Ruest <> 0) OR (h_Ist_Ress <> 0) OR (h_Ist_Ress_Ruest <> 0)");
  q.Add("    OR (c_Ist_Satz_Mit <> 0)  OR (c_Ist_Satz_Ress <> 0)  OR (a_Soll_Qty <> 0) OR (a_Ist_Qty_Good <> 0)"
        " OR (a_Ist_Qty_Bad <> 0) OR (a_Ist_Qty_Redo <> 0)");
  // The rows of each level keep this order, since they are copied one after another.
  q.Add(" ORDER BY ps.iSortOrder");
  q.Open();
  if (q.IsEmpty()) return false;
  for (std::uint32_t level = 1; level <= 3; ++level) FillProjLevelTable(c, c.data.Proj[level - 1], q, level);
  // The answer is not used: a page with orders but without result rows still counts as filled.
  PerRowErgebnisView(c, 1);
  return true;
}


// Builds the employee page: first the result rows, then one row for each employee whom the user
// may see and who is employed in the range. State, orders at work and rights are asked for each
// employee separately. The answer depends on the employees alone, not on the result rows.
bool PerRowMitarbeiterView(JobContext& c) {
  c.data.Mit.clear();
  c.data.Erg.clear();
  const tObDateRange range = BeginPageJob(c);
  if (!JMSettings.RunShow) return false;

  // Must come before the result rows are read, as these are limited to the orders in the
  // selection.
  SelectProjWithResults(0, GlobalSettings_BDE.RecalcExpanded, range.From, range.To);
  PerRowErgebnisView(c, 2);

  db::Query q(MainDb());
  q.Add("SELECT RecNo,PersNr,Nachname,Vorname FROM tbl_mit");
  // An employee with NULL in this column counts as not permitted and is left out.
  q.Add(" WHERE COALESCE(BDEPermitGlobal,FALSE) IS TRUE");
  q.Add(" ORDER BY Nachname");
  q.Open();
  const tObDate today = Today();
  for (; !q.Eof(); q.Next()) {
    const std::int32_t mitID = q.AsInt("RecNo");
    if (HasMitRight(CurrentBenutzer, mitID) && IsMitarbeiterBeschaeftigt(mitID, range)) {
      std::string endText;
      // Employment is asked for the whole range, the presence state only for today.
      std::int32_t status = GetAnwesenheitsStatus(mitID, today, endText);
      std::vector<std::string> orders;
      // Only a state of 1 can be raised to being at work on an order, and only if there is an
      // evaluation to ask. The moment asked about lies one minute back. The order names found here
      // go into the state's text.
      if (status == 1 && c.evaluation != nullptr &&
          c.evaluation->GetMitProjByZeitpunkt(mitID, Now() - 60 * kOneSecond, orders)) {
        status = kStatusAnwesendAuftrag;
      }
      JMMitRow r;
      r.RecNo = mitID;
      r.PersNr = utf8::Left(q.AsString("PersNr"), 15);
      r.Nachname = utf8::Left(q.AsString("Nachname"), 50);
      r.Vorname = utf8::Left(q.AsString("Vorname"), 50);
      // Taken after the state may have been raised, so the sort order, the state and its text
      // agree.
      r.Order = GetMitStatusOrder(status);
      r.Status = status;
      r.StatusText = MitStatusText(status, orders, endText);
      c.data.Mit.push_back(std::move(r));
    }
    // Called after each employee, also one left out, and not after every tenth row, since each one
    // costs several look-ups.
    ProcessEvents(c);
  }
  // Orders the rows by their state and name in German order, which the database's own ORDER BY
  // need not follow.
  c.data.SortMit();
  return !c.data.Mit.empty();
}


// Goes the same way as the employee page, with the resource's right, availability and state in
// place of the employee's. The state is final as asked; there is no second question about orders
// at work.
bool PerRowRessourcenView(JobContext& c) {
  c.data.Ress.clear();
  c.data.Erg.clear();
  const tObDateRange range = BeginPageJob(c);
  if (!JMSettings.RunShow) return false;

  // The orders with result rows of resources: the page shows resource rows.
  SelectProjWithResults(2, GlobalSettings_BDE.RecalcExpanded, range.From, range.To);
  PerRowErgebnisView(c, 3);

  db::Query q(MainDb());
  q.Add("SELECT RecNo,Nummer,Bezeichnung FROM tbl_stamm_ress");
  q.Add(" ORDER BY Bezeichnung");
  q.Open();
  const tObDate today = Today();
  for (; !q.Eof(); q.Next()) {
    const std::int32_t ressID = q.AsInt("RecNo");
    if (HasRessRight(CurrentBenutzer, ressID) && IsRessAvailable(ressID, range)) {
      const std::int32_t status = GetRessStatus(ressID, today);
      JMRessRow r;
      r.RecNo = ressID;
      r.Nummer = utf8::Left(q.AsString("Nummer"), 20);
      r.Bezeichnung = utf8::Left(q.AsString("Bezeichnung"), 60);
      r.Order = GetRessStatusOrder(status);
      r.Status = status;
      r.StatusText = utf8::Left(GetRessStatusText(status), 50);
      c.data.Ress.push_back(std::move(r));
    }
    ProcessEvents(c);
  }
  c.data.SortRess();
  return !c.data.Ress.empty();
}


// Reads the result rows for the orders in the selection, which the caller must have filled. Kind 1
// belongs to the order page and names the employee or resource of each row; kinds 2 and 3 belong
// to the employee and resource pages and name the order. It returns false on an empty result or an
// error; after an error the rows read so far stay, unsorted.
bool PerRowErgebnisView(JobContext& c, int kind) {
  c.data.Erg.clear();
  try {
    TDateTime von = 0, bis = 0;
    ErgebnisWindow(Today(), JMSettings.ShowRange, von, bis);
    db::Query q(MainDb());
    if (kind == 1) {
      q.Add("SELECT e.*,m.PersNr,m.Nachname,m.Vorname,r.Nummer,r.Bezeichnung");
      q.Add(" FROM tbl_erg_bde e");
      // The outer joins keep a result row whose employee or resource is no longer found.
      q.Add(" LEFT JOIN tbl_mit m ON (m.RecNo = e.MitID)");
      q.Add(" LEFT JOIN tbl_stamm_ress r ON (r.RecNo = e.RessID)");
    } else {
      q.Add("SELECT e.*,p.ForeignKey,p.Nummer,p.Bezeichnung");
      q.Add(" FROM tbl_erg_bde e");
      q.Add(" LEFT JOIN tbl_proj_level p ON (p.RecNo = e.ProjID)");
    }
    q.Add(" WHERE e.ProjID IN (SELECT RecNo FROM ##projsel)");
    // Here rows without a right are dropped by the statement itself. Kind 1 has no such filter; it
    // keeps the row and leaves its name blank.
    if (kind == 2) q.Add(" AND e.MitID IN (SELECT MitID FROM ##mitright)");
    if (kind == 3) q.Add(" AND e.RessID IN (SELECT RessID FROM ##ressright)");
    // Takes each row that overlaps the window. With a window from 8 to 16, a row from 15 to 18
    // starts inside and one from 6 to 9 ends inside. One from 6 to 18 does neither and is found
    // only by the last two conditions.
    q.Add(" AND (e.Von BETWEEN :sRangeVon AND :sRangeBis");
    q.Add("  OR e.Bis BETWEEN :sRangeVon AND :sRangeBis");
    q.Add("  OR (e.Von <= :sRangeVon AND e.Bis >= :sRangeVon)");
    q.Add("  OR (e.Von <= :sRangeBis AND e.Bis >= :sRangeBis))");
    q.Add(" ORDER BY e.Von,e.Bis");
    q.ParamByName("sRangeVon") = Value::DateTime(von);
    q.ParamByName("sRangeBis") = Value::DateTime(bis);
    q.Open();
    // Many rows share an employee, resource or order: each right and each
    // expanded name is asked for once per page.
    std::map<std::int32_t, bool> mitRight, ressRight;
    // An entry without a value records that the look-up failed, so the same order is not asked for
    // again.
    std::map<std::int32_t, std::optional<std::string>> expanded;
    const auto mayMit = [&](std::int32_t id) {
      const auto [it, fresh] = mitRight.try_emplace(id, false);
      if (fresh) it->second = HasMitRight(CurrentBenutzer, id);
      return it->second;
    };
    const auto mayRess = [&](std::int32_t id) {
      const auto [it, fresh] = ressRight.try_emplace(id, false);
      if (fresh) it->second = HasRessRight(CurrentBenutzer, id);
      return it->second;
    };
    // The reference points into the map and stays valid, as std::map does not move its entries
    // when others are added.
    const auto expandedName = [&](std::int32_t projID) -> const std::optional<std::string>& {
      const auto found = expanded.find(projID);
      if (found != expanded.end()) return found->second;
      std::string text;
      const bool ok = ExpandedBezOrFalse(projID, text);
      return expanded.emplace(projID, ok ? std::optional<std::string>(std::move(text)) : std::nullopt).first->second;
    };
    int row = 0;
    for (; !q.Eof(); q.Next()) {
      try {
        JMErgRow r;
        r.RecNo = q.AsInt("RecNo");
        r.ProjID = q.AsInt("ProjID");
        r.MitID = q.AsInt("MitID");
        r.RessID = q.AsInt("RessID");
        r.Von = q.AsDateTime("Von");
        r.Bis = q.AsDateTime("Bis");
        r.Modus = q.AsInt("Modus");
        r.Dauer = q.AsDouble("Dauer");
        r.Provisory = q.AsBool("Provisory");
        r.Satz_Mit = q.AsDouble("Satz_Mit");
        r.Satz_Gem = q.AsDouble("Satz_Gem");
        r.Faktor_Zeit = q.AsDouble("Faktor_Zeit");
        r.Faktor_Wert = q.AsDouble("Faktor_Wert");
        r.Qty_Good = q.AsDouble("Qty_Good");
        r.Qty_Bad = q.AsDouble("Qty_Bad");
        r.Qty_Redo = q.AsDouble("Qty_ReDo");
        r.CalcTime = q.AsDateTime("CalcTime");
        std::string nummer, bezeichnung;
        if (kind == 1) {
          // The employee decides as soon as there is one: without the right to him the texts stay
          // empty, even if the row also has a resource.
          if (r.MitID != 0) {
            if (mayMit(r.MitID)) {
              nummer = q.AsString("PersNr");
              bezeichnung = q.AsString("Nachname") + ", " + q.AsString("Vorname");
            }
          } else if (r.RessID != 0 && mayRess(r.RessID)) {
            nummer = q.AsString("Nummer");
            bezeichnung = q.AsString("Bezeichnung");
          }
        } else {
          nummer = q.AsString("ForeignKey");
          const std::optional<std::string>& name = expandedName(r.ProjID);
          // The order's own name stands in when the expanded one could not be had. An expanded
          // name that is empty is still used.
          bezeichnung = name ? *name : q.AsString("Bezeichnung");
        }
        r.Nummer = utf8::Left(nummer, 20);
        r.Bezeichnung = utf8::Left(bezeichnung, 255);
        c.data.Erg.push_back(std::move(r));
      } catch (const std::exception& e) {
        Trace(std::string("Runwatch: Ergebniszeile übergangen: ") + e.what());
      }
      if (++row % kEventsEvery == 0) ProcessEvents(c);
    }
  } catch (const db::DbError& e) {
    // A lost connection is the window's matter; the page stays as far as it came.
    if (e.Kind() == db::ErrorKind::ConnectionLost) throw;
    Trace(std::string("Runwatch: Ergebnisse nicht gelesen: ") + e.what());
    return false;
  } catch (const std::exception& e) {
    Trace(std::string("Runwatch: Ergebnisse nicht gelesen: ") + e.what());
    return false;
  }
  // Sorts by the key that ties the result rows to the page's master rows: order, employee or
  // resource.
  c.data.SortErg(kind == 1 ? ErgKey::ProjID : kind == 2 ? ErgKey::MitID : ErgKey::RessID);
  return !c.data.Erg.empty();
}

}  // namespace kalvex::testing

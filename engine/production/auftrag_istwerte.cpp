/*
 * Recomputes the actual hours, cost and quantities of the selected order nodes and stores them in
 * the order tree. CalcAuftragIstwerte walks the levels upwards from the deepest; for each open
 * node it sums the node's own result rows, adds the stored blocks of its children, derives the
 * cost and writes the node back. Children are read from the database again, so a level must be
 * written before the level above it starts. The two update queries are built once and reused for
 * each node, with only their parameters changing.
 */
#include "engine/production/auftrag_istwerte.h"

#include <exception>
#include <memory>
#include <string>

#include "common/base/global_state.h"
#include "model/settings/benutzer.h"
#include "model/settings/settings_bde.h"
#include "engine/message_queue.h"
#include "model/access/model_database.h"
#include "model/lookups/ebene_io.h"
#include "model/tree/ebene.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/selection.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

constexpr std::uint8_t kArtMaschine = 77;  // 'M'

// Only the roll-up's own columns; status, periods and stock marks stay as
// the other writer left them.
void SetBlocksUpdateSQL(db::Query& q) {
  q.Add("UPDATE tbl_proj_level SET");
  q.Add(" h_Soll_Mit = :h_Soll_Mit, h_Soll_Mit_Ruest = :h_Soll_Mit_Ruest, h_Soll_Ress = :h_Soll_Ress,");
  q.Add(" h_Soll_Ress_Ruest = :h_Soll_Ress_Ruest, h_Soll_Warte = :h_Soll_Warte,");
  q.Add(" c_Soll_Satz_Mit = :c_Soll_Satz_Mit, c_Soll_Satz_Ress = :c_Soll_Satz_Ress, c_Soll_Kost_Mat = :c_Soll_Kost_Mat,");
  q.Add(" a_Soll_Qty = :a_Soll_Qty,");
  q.Add(" h_Ist_Mit = :h_Ist_Mit, h_Ist_Mit_Ruest = :h_Ist_Mit_Ruest, h_Ist_Ress = :h_Ist_Ress,");
  q.Add(" h_Ist_Ress_Ruest = :h_Ist_Ress_Ruest, h_Ist_Warte = :h_Ist_Warte,");
  q.Add(" c_Ist_Satz_Mit = :c_Ist_Satz_Mit, c_Ist_Satz_Ress = :c_Ist_Satz_Ress, c_Ist_Kost_Mat = :c_Ist_Kost_Mat,");
  q.Add(" a_Ist_Qty_Good = :a_Ist_Qty_Good, a_Ist_Qty_Bad = :a_Ist_Qty_Bad, a_Ist_Qty_ReDo = :a_Ist_Qty_ReDo,");
  q.Add(" RecalcedFlag = :RecalcedFlag, ChangedFlag = :ChangedFlag, LastChangeByID = :LastChangeByID");
  q.Add(" WHERE RecNo = :RecNo");
}

// The parameter names are put together from k, "Soll" or "Ist", and must match the names in
// SetBlocksUpdateSQL. Quantities are bound by WriteBlocks, because the plan block has one quantity
// column and the actual block three.
void BindBlock(db::Query& q, const std::string& k, const TBDEStdKst& block) {
  q.ParamByName("h_" + k + "_Mit") = block.StdMit;
  q.ParamByName("h_" + k + "_Mit_Ruest") = block.StdMitRuest;
  q.ParamByName("h_" + k + "_Ress") = block.StdRess;
  q.ParamByName("h_" + k + "_Ress_Ruest") = block.StdRessRuest;
  q.ParamByName("h_" + k + "_Warte") = block.StdWarte;
  q.ParamByName("c_" + k + "_Satz_Mit") = block.SatzMit;
  q.ParamByName("c_" + k + "_Satz_Ress") = block.SatzRess;
  q.ParamByName("c_" + k + "_Kost_Mat") = block.KostMat;
}

bool WriteBlocks(db::Query& update, db::Query& foreignKey, tProject_BDE& node, std::int32_t recNo) {
  try {
    BindBlock(update, "Soll", node.Soll);
    update.ParamByName("a_Soll_Qty") = node.Soll.Menge;
    BindBlock(update, "Ist", node.Ist);
    update.ParamByName("a_Ist_Qty_Good") = node.Ist.Menge;
    update.ParamByName("a_Ist_Qty_Bad") = node.Ist.MengeSchlecht;
    update.ParamByName("a_Ist_Qty_ReDo") = node.Ist.MengeNacharbeit;
    update.ParamByName("RecalcedFlag") = node.RecalcedFlag;
    update.ParamByName("ChangedFlag") = true;
    update.ParamByName("LastChangeByID") = CurrentBenutzer.UserID;
    update.ParamByName("RecNo") = recNo;
    update.ExecSQL();
    if (node.ForeignKey.empty() && GlobalSettings_BDE.BarcodeFromRecNo) {
      // Only a node that still has no key gets the proposal.
      node.ForeignKey = ProposeForeignKey(recNo);
      // The statement repeats the test for an empty key in its WHERE, so a key that another writer
      // has stored since the node was read is not overwritten.
      foreignKey.ParamByName("ForeignKey") = node.ForeignKey;
      foreignKey.ParamByName("RecNo") = recNo;
      foreignKey.ExecSQL();
    }
    return true;
  } catch (const db::DbError& e) {
    // The roll-up goes on with the next node; this one keeps its old values.
    LogFailureByResult("WriteBlocks", e);
    return false;
  }
}

// Hours and cost of one row into the employee or resource part of a block.
void AddRowHours(double h, std::int32_t modus, double satz, double v, double gem, double sumStd, double& std,
                 double& stdRuest, double& kost, double& rate) {
  // A negative row counts only while the hours stay above zero. With 2 hours summed, a row of -1.5
  // leaves 0.5, but a row of -2 is passed over with its cost.
  if (sumStd + h <= 0) return;
  if (modus == 0) {
    std += h;
  } else if (modus == 1) {
    stdRuest += h;
  }
  // The value factor raises the wage rate but not the overhead. A first row of 2 hours at rate 30,
  // factor 1.25 and overhead 10 costs 2 * (37.5 + 10) = 95, which gives a rate of 47.5 per hour.
  kost += h * (satz * v + gem);
  const double total = std + stdRuest;
  rate = total != 0 ? kost / total : 0;
}

void AddChildren(tProject_BDE& node, std::int32_t recNo) {
  std::unique_ptr<db::Query> children;
  if (OpenSelChildProjects(children, recNo) == 0) return;
  // The plan block is cleared only once children are known to exist, so a node without children
  // keeps its own plan. The actual block is not cleared, because it already holds the node's own
  // rows.
  node.Soll.Clear();
  const std::int32_t last = GetLastChildProjRecNo(recNo);
  for (; !children->Eof(); children->Next()) {
    const std::int32_t childID = children->AsInt("RecNo");
    tProject_BDE child;
    if (!ReadProject(child, childID)) continue;
    // Hours and cost of all readable children add up, but the quantity comes from the last child
    // alone: three steps of 100 pieces each give the parent 100, not 300.
    const bool takeQuantity = childID == last;
    node.Soll.Add(child.Soll, takeQuantity);
    node.Ist.Add(child.Ist, takeQuantity);
  }
}

}  // namespace

// Adds to whatever node.Ist holds, so the caller clears that block first. The plan block must be
// filled already, since its quantity and setup hours decide what is taken over here.
bool SumErgebnisseOfProject(tProject_BDE& node, std::int32_t recNo) {
  try {
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT e.*");
    q.Add(" FROM tbl_erg_bde e");
    q.Add(" WHERE e.ProjID = :RecNo");
    q.Add(" ORDER BY e.Von,e.Bis");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    TBDEStdKst& ist = node.Ist;
    bool anyRow = false;
    for (; !q.Eof(); q.Next()) {
      anyRow = true;
      const double wert = q.AsDouble("Faktor_Wert");
      // Faktor_Wert is a percentage: 125 gives 1.25, 0 means not set and gives 1, and a negative
      // value gives 0, which leaves only the overhead as cost.
      const double v = wert < 0 ? 0 : wert == 0 ? 1 : wert / 100.0;
      const double zeit = q.AsDouble("Faktor_Zeit");
      const double h = q.AsDouble("Dauer") * (zeit == 0 ? 1 : zeit);
      const std::int32_t modus = q.AsInt("Modus");
      const bool maschine = q.AsInt("VonArt") == kArtMaschine;
      bool countQty = false;
      // An employee number takes precedence over a resource number, and a row with neither adds
      // nothing. Quantities come from employee rows not begun by a machine booking and from
      // resource rows that were begun by one.
      if (q.AsInt("MitID") != 0) {
        AddRowHours(h, modus, q.AsDouble("Satz_Mit"), v, q.AsDouble("Satz_Gem"), ist.SumStdMit(), ist.StdMit,
                    ist.StdMitRuest, ist.KostMit, ist.SatzMit);
        countQty = !maschine;
      } else if (q.AsInt("RessID") != 0) {
        AddRowHours(h, modus, q.AsDouble("Satz_Mit"), v, q.AsDouble("Satz_Gem"), ist.SumStdRess(), ist.StdRess,
                    ist.StdRessRuest, ist.KostRess, ist.SatzRess);
        countQty = maschine;
      }
      if (countQty && node.Soll.Menge > 0) {
        ist.Menge += q.AsDouble("Qty_Good");
        ist.MengeSchlecht += q.AsDouble("Qty_Bad");
        ist.MengeNacharbeit += q.AsDouble("Qty_ReDo");
      }
    }
    // When setup was planned but none was booked, part of the worked time is relabelled as setup.
    // With 2 planned hours, 5 worked hours become 2 setup and 3 work, while 1.5 worked hours
    // become setup entirely. The total stays the same, so the cost and the rate worked out above
    // still hold.
    if (anyRow && GlobalSettings_BDE.FillSetupTime && node.Soll.StdMitRuest > 0 && ist.StdMitRuest == 0 &&
        ist.StdMit > 0) {
      const double d = ist.StdMit;
      if (node.Soll.StdMitRuest <= d) {
        ist.StdMitRuest = node.Soll.StdMitRuest;
        ist.StdMit = d - node.Soll.StdMitRuest;
      } else {
        ist.StdMitRuest = d;
        ist.StdMit = 0;
      }
    }
    return true;
  } catch (const db::DbError& e) {
    // The node is written with what was summed before the failure; the line
    // says its actual values are incomplete until the next roll-up.
    LogFailureByResult("SumErgebnisseOfProject", e);
    return false;
  }
}

bool CalcAuftragIstwerte(std::int32_t recNo, bool subtree, tProgressBar* fortschritt,
                         tProgressBar* gesamtFortschritt) {
  try {
    if (subtree && SelectProjSubtree(recNo, true) == 0) return false;
    const std::int32_t highest = GetMaxEbeneNummer();
    const std::int32_t lowest = GetMinEbeneNummer();
    if (highest < lowest) return true;

    db::Database& database = ModelDatabase(nullptr);
    db::Query update(database);
    update.SetTimeout(300000);
    SetBlocksUpdateSQL(update);
    db::Query foreignKey(database);
    foreignKey.Add("UPDATE tbl_proj_level SET ForeignKey = :ForeignKey");
    foreignKey.Add(" WHERE RecNo = :RecNo AND (ForeignKey IS NULL OR ForeignKey = '')");
    // Only the run over an existing selection sets up the bars here; with subtree they are stepped
    // as the caller prepared them.
    if (!subtree) {
      ProjSelTable().Open();
      SetupProgress(fortschritt, gesamtFortschritt, static_cast<std::int32_t>(ProjSelTable().RecordCount()));
    }

    // The abort request is tested between levels and between nodes, so a node that has been
    // started is still written. An aborted walk also returns true.
    for (std::int32_t level = highest; level >= lowest && !CalcAbortRequested; --level) {
      std::unique_ptr<db::Query> nodes;
      if (!OpenSelProjectsOfLevel(nodes, level, false)) continue;
      for (; !nodes->Eof() && !CalcAbortRequested; nodes->Next()) {
        RunMessageQueue();
        const std::int32_t nodeID = nodes->AsInt("RecNo");
        tProject_BDE node;
        if (ReadProject(node, nodeID) && node.Status != kProjStatusClosed) {
          // The stored actual values are dropped before summing; otherwise each further run would
          // add the same rows again.
          node.Ist.Clear();
          // The own rows come first, because they are judged by the plan block as stored, and
          // AddChildren then replaces that block with the children's sum. With LowestOnly, rows
          // booked on nodes above the deepest level are left out.
          if (!GlobalSettings_BDE.LowestOnly || level == highest) SumErgebnisseOfProject(node, nodeID);
          if (level != highest) AddChildren(node, nodeID);
          node.CalcKosten();
          WriteBlocks(update, foreignKey, node, nodeID);
        }
        StepProgress(fortschritt, gesamtFortschritt, 1);
      }
    }
    return true;
  } catch (const db::DbError& e) {
    // False tells the caller the roll-up stopped; the nodes written before stay.
    LogFailureByResult("CalcAuftragIstwerte", e);
    return false;
  }
}

}  // namespace kalvex

/*
 * Fills the selection tables for orders, employees and resources by opening a source query and
 * handing its rows to AddToSelection. The tables are shared state: several queries read
 * "##projsel", "##mitsel" or "##resssel" by name, so what an earlier call left there decides what
 * a later one finds. Fillers with an "empty" flag either start afresh or add to the rows present,
 * and widening to whole trees comes last because it rewrites the order selection from its current
 * content. Many fillers turn a database exception into 0 or false, which then looks like an empty
 * result.
 */
#include "tests/model/tree/selection_row_walk.h"

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/access/model_database.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_node.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"

namespace kalvex::testing::rowwalk {

namespace {

// The limits of a range of whole days. For 2.3. to 3.3. they are 2.3. 00:00:00, 3.3. 23:59:59 and
// 4.3. 00:00:00; the last is meant as an exclusive end. A TDateTime counts in days, hence the
// fraction 86399/86400.
struct DayBounds {
  Value from, lastSecond, next;
};

DayBounds Bounds(const tObDate& from, const tObDate& to) {
  const TDateTime toDay = to.GetDateTime();
  return {Value::DateTime(from.GetDateTime()), Value::DateTime(toDay + 86399.0 / 86400.0),
          Value::DateTime(toDay + 1)};
}

// Answers the number of rows the query gave, not the size of the table as SelectProjSubtree does.
// The table is emptied before the query opens, so a failing query answers 0 and leaves the
// selection empty.
std::size_t AppendProjects(db::Query& q, std::string_view field, bool empty) {
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    if (empty) projSel.Empty();
    q.Open();
    AddToSelection(projSel, q, field);
    return q.RecordCount();
  } catch (const std::exception&) {
    return 0;
  }
}

// The target is emptied first, so a false for "nothing found" leaves it empty. With useSubtree the
// order selection is replaced by the node's subtree; otherwise it is used as it stands and recNo
// plays no part.
bool SelectBookedOnProjects(db::MemTable& target, std::int32_t recNo, bool useSubtree, const char* sql,
                            std::string_view field) {
  try {
    target.Open();
    target.Empty();
    // Must run before the query opens, since the SQL reads "##projsel".
    if (useSubtree && rowwalk::SelectProjSubtree(recNo, true) == 0) return false;
    db::Query q(ModelDatabase(nullptr));
    q.Add(sql);
    q.Open();
    if (q.IsEmpty()) return false;
    return AddToSelection(target, q, field);
  } catch (const std::exception&) {
    return false;
  }
}

// Adds to the order selection without emptying it. The SQL leaves out orders already selected, so
// false can also mean that nothing new was found.
bool SelectProjOfSelectionInRange(db::MemTable& source, const char* sql, const tObDateRange& range) {
  try {
    if (source.RecordCount() == 0) return false;
    db::Query q(ModelDatabase(nullptr));
    q.Add(sql);
    q.ParamByName("fromDate") = Value::Date(range.From.GetDateTime());
    q.ParamByName("toDate") = Value::Date(range.To.GetDateTime());
    q.Open();
    if (q.IsEmpty()) return false;
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    return AddToSelection(projSel, q, "ProjID");
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::size_t SelectProjSubtree(std::int32_t recNo, bool empty) {
  db::MemTable& table = ProjSelTable();
  // Node 0 returns before the table is touched, even with empty set. An unknown node gets further:
  // the table is emptied and stays so.
  if (recNo == 0) return 0;
  table.Open();
  if (empty) table.Empty();
  std::unique_ptr<db::Query> subtree;
  if (OpenProjSubtree(subtree, recNo, false, true, false) == 0) return 0;
  AddToSelection(table, subtree, "RecNo", true);
  // The size of the whole table, not the rows added: three rows present and two new ones answer 5.
  return static_cast<std::size_t>(table.RecordCount());
}

bool SelectMitOfProjects(std::int32_t recNo, bool useSubtree) {
  // An employee may appear in both tables or many times in one; the outer DISTINCT removes the
  // repeats, so UNION ALL is enough inside.
  return SelectBookedOnProjects(MitSelTable(), recNo, useSubtree,
                                "SELECT DISTINCT MitID FROM (SELECT MitID FROM tbl_zeit_bde"
                                "  WHERE ProjID IN (SELECT RecNo FROM ##projsel)"
                                " UNION ALL"
                                " SELECT MitID FROM tbl_stdnachweis"
                                "  WHERE ProjID IN (SELECT RecNo FROM ##projsel)) SubSel1"
                                " ORDER BY MitID",
                                "MitID");
}

bool SelectRessOfProjects(std::int32_t recNo, bool useSubtree) {
  return SelectBookedOnProjects(RessSelTable(), recNo, useSubtree,
                                "SELECT DISTINCT RessID FROM tbl_zeit_ress"
                                " WHERE ProjID IN (SELECT RecNo FROM ##projsel)"
                                " ORDER BY RessID",
                                "RessID");
}

// Replaces the selected nodes by the full trees of their top orders, in the order in which the
// selection first names each tree.
bool ExpandProjSelection() {
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    if (projSel.RecordCount() == 0) return false;
    struct Selected {
      std::int32_t recNo, lft;
    };
    std::vector<Selected> selected;
    {
      // The selection is copied to memory and this query's scope ends before the table is emptied
      // below. The LEFT JOIN keeps selected nodes whose tree row is gone.
      db::Query q(ModelDatabase(nullptr));
      q.Add("SELECT ps.RecNo, pl.Set_LFT FROM ##projsel ps");
      q.Add(" LEFT JOIN tbl_proj_level pl ON (pl.RecNo = ps.RecNo)");
      q.Add(" ORDER BY ps.iSortOrder");
      q.Open();
      for (; !q.Eof(); q.Next()) selected.push_back({q.AsInt("RecNo"), q.AsInt("Set_LFT")});
    }
    projSel.Empty();
    std::map<std::int32_t, std::int32_t> added;  // left bound -> right bound
    auto inAddedSubtree = [&added](std::int32_t lft) {
      // Steps back to the nearest span starting at or before lft. With spans 2 to 11 and 12 to 15,
      // lft 5 finds the first and lies inside; lft 16 finds the second and lies outside.
      auto it = added.upper_bound(lft);
      if (it == added.begin()) return false;
      --it;
      return lft <= it->second;
    };
    for (const Selected& s : selected) {
      if (s.lft > 0 && inAddedSubtree(s.lft)) continue;
      const std::int32_t top = GetTopProjRecNoBySet(s.recNo, true);
      // The selection is already emptied, so a node without a top order drops out.
      if (top == 0) continue;
      std::int32_t lft = 0;
      std::int32_t rgt = 0;
      // GetProjLftRgt answers true with bounds 0 for a missing node, hence the extra test.
      if (GetProjLftRgt(top, lft, rgt) && lft > 0) {
        if (inAddedSubtree(lft)) continue;
        added[lft] = rgt;
      }
      rowwalk::SelectProjSubtree(top, false);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool SelectProjOfMitInRange(const tObDateRange& range) {
  return SelectProjOfSelectionInRange(
      MitSelTable(),
      "SELECT DISTINCT ProjID FROM (SELECT ProjID  FROM tbl_zeit_bde"
      "  WHERE Datum BETWEEN :fromDate and :toDate"
      "  AND (MitID IN (SELECT RecNo FROM ##mitsel))"
      "  AND (ProjID NOT IN (SELECT RecNo FROM ##projsel))"
      " UNION ALL"
      " SELECT ProjID  FROM tbl_stdnachweis"
      "  WHERE Datum BETWEEN :fromDate and :toDate"
      "  AND (MitID IN (SELECT RecNo FROM ##mitsel))"
      "  AND (ProjID NOT IN (SELECT RecNo FROM ##projsel))) SubSel1"
      " ORDER BY ProjID",
      range);
}

bool SelectProjOfRessInRange(const tObDateRange& range) {
  return SelectProjOfSelectionInRange(RessSelTable(),
                                      "SELECT DISTINCT ProjID FROM tbl_zeit_ress"
                                      "  WHERE Datum BETWEEN :fromDate and :toDate"
                                      "  AND (RessID IN (SELECT RecNo FROM ##resssel))"
                                      "  AND (ProjID NOT IN (SELECT RecNo FROM ##projsel))"
                                      " ORDER BY ProjID",
                                      range);
}

std::size_t SelectProvisoryProjects(bool empty) {
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT t.ProjID, p.Status FROM (SELECT DISTINCT ProjID FROM tbl_erg_bde");
  // A NULL flag counts as not provisory. The join drops results whose order no longer exists.
  q.Add("  WHERE COALESCE(Provisory, FALSE)) t");
  q.Add(" JOIN tbl_proj_level p ON (p.RecNo = t.ProjID)");
  q.Add(" WHERE p.Status <> :closed");
  q.ParamByName("closed") = kProjStatusClosed;
  q.Add(" ORDER BY t.ProjID");
  return AppendProjects(q, "ProjID", empty);
}

std::size_t SelectChangedProjects(bool empty) {
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo FROM tbl_proj_level");
  // If either time is NULL the comparison is not true, and the order is not selected.
  q.Add(" WHERE LastChangeTime > RecalcTime");
  q.Add(" AND Status <> :closed");
  q.ParamByName("closed") = kProjStatusClosed;
  q.Add(" ORDER BY RecNo");
  return AppendProjects(q, "RecNo", empty);
}

std::size_t SelectProjBookedInRange(bool empty, const tObDate& from, const tObDate& to) {
  db::Database& db = ModelDatabase(nullptr);
  const db::Dialect d = db.GetDialect();
  const std::string moment = d.CombineDateTime("Datum", "Zeit");
  // The end is exclusive: for a range ending 3.3., a booking at 23:59:59.5 that day counts and one
  // on 4.3. at 00:00 does not. Hour records are matched by their date alone.
  const std::string inRange = "Datum BETWEEN :fromDay AND :toDay AND " + moment + " >= :fromDT AND " + moment +
                              " < :nextDT";
  db::Query q(db);
  q.Add("SELECT t.RecNo, p.Status FROM (SELECT DISTINCT ProjID AS RecNo FROM (");
  q.Add(" SELECT ProjID FROM tbl_zeit_bde WHERE " + inRange);
  q.Add(" UNION ALL");
  q.Add(" SELECT ProjID FROM tbl_stdnachweis WHERE Datum BETWEEN :fromDay AND :toDay");
  q.Add(" UNION ALL");
  q.Add(" SELECT ProjID FROM tbl_zeit_ress WHERE " + inRange + ") Sel1) t");
  q.Add(" JOIN tbl_proj_level p ON (p.RecNo = t.RecNo)");
  q.Add(" WHERE p.Status <> :closed");
  q.ParamByName("closed") = kProjStatusClosed;
  q.Add(" ORDER BY t.RecNo");
  const DayBounds b = Bounds(from, to);
  q.ParamByName("fromDay") = Value::Date(from.GetDateTime());
  q.ParamByName("toDay") = Value::Date(to.GetDateTime());
  q.ParamByName("fromDT") = b.from;
  q.ParamByName("nextDT") = b.next;
  return AppendProjects(q, "RecNo", empty);
}

void SelectProjectsForRecalc(const tObDateRange* range, bool expand) {
  // This first call empties the selection; the later ones must add to it, and widening needs them
  // all done.
  rowwalk::SelectProvisoryProjects(true);
  rowwalk::SelectChangedProjects(false);
  if (range != nullptr) rowwalk::SelectProjBookedInRange(false, range->From, range->To);
  if (expand) rowwalk::ExpandProjSelection();
}

void SelectProjWithResults(int kind, bool expand, const tObDate& from, const tObDate& to) {
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT DISTINCT ProjID AS RecNo FROM tbl_erg_bde WHERE (COALESCE(ProjID,0) > 0) AND");
  switch (kind) {
    case 0: q.Add(" ((COALESCE(MitID,0) > 0) OR (COALESCE(RessID,0) > 0)) AND"); break;
    case 1: q.Add(" (COALESCE(MitID,0) > 0) AND"); break;
    case 2: q.Add(" (COALESCE(RessID,0) > 0) AND"); break;
    default: break;
  }
  // Takes results that overlap the range. For 3.3. alone, 2.3. 22:00 to 3.3. 02:00 matches by its
  // end, and 1.3. to 9.3. by spanning the start.
  q.Add(" ((Von >= :FromDT AND Von < :NextDT) OR (Bis >= :FromDT AND Bis < :NextDT) OR");
  q.Add("  (Von <= :FromDT AND Bis >= :FromDT) OR (Von < :NextDT AND Bis >= :ToDT))");
  q.Add(" ORDER BY 1");
  const DayBounds b = Bounds(from, to);
  q.ParamByName("FromDT") = b.from;
  q.ParamByName("ToDT") = b.lastSecond;
  q.ParamByName("NextDT") = b.next;
  AppendProjects(q, "RecNo", false);
  if (expand) rowwalk::ExpandProjSelection();
}

std::size_t SelectTopOrderTrees(const std::vector<std::int32_t>& nodes) {
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  const std::int64_t before = projSel.RecordCount();
  std::set<std::int32_t> topsAdded;
  for (const std::int32_t recNo : nodes) {
    if (recNo <= 0) continue;
    const std::int32_t top = GetTopProjRecNoBySet(recNo, true);
    // Each top order is handled once: nodes n, n1 and b of the standard tree lead to t, t and b,
    // so two trees are added.
    if (top == 0 || !topsAdded.insert(top).second) continue;
    std::unique_ptr<db::Query> subtree;
    if (OpenProjSubtree(subtree, top, false, true, false) > 0) AddToSelection(projSel, subtree, "RecNo", true);
  }
  return static_cast<std::size_t>(projSel.RecordCount() - before);
}

}  // namespace kalvex::testing::rowwalk

#include "model/tree/selection.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/data/database_defaults.h"
#include "common/data/datamodules.h"
#include "model/access/model_database.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_node.h"
#include "model/tree/selection_set.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

struct OwnSelectionTables {
  std::unique_ptr<db::MemTable> proj, mit, ress;
};

OwnSelectionTables& Own() {
  thread_local OwnSelectionTables own;
  return own;
}

// Per thread like the others: the server's workers release theirs at the
// end of each call while other workers go on with their own.
std::unique_ptr<db::MemTable>& PrivateTable() {
  thread_local std::unique_ptr<db::MemTable> table;
  return table;
}

void FreePrivateTable() {
  std::unique_ptr<db::MemTable>& table = PrivateTable();
  if (!table) return;
  try {
    table->Close();
  } catch (const db::DbError&) {
  }
  table.reset();
}

// The from date's start, the to date's last second, and the start of the
// day after: moments up to the end of the to date (milliseconds included)
// lie below the last.
struct DayBounds {
  Value from, lastSecond, next;
};

DayBounds Bounds(const tObDate& from, const tObDate& to) {
  const TDateTime toDay = to.GetDateTime();
  return {Value::DateTime(from.GetDateTime()), Value::DateTime(toDay + 86399.0 / 86400.0),
          Value::DateTime(toDay + 1)};
}

// Appends the source (columns v and k, see AddSelectToSelection; each order
// once) to the project selection, emptied first with empty; answers the rows
// the source returned (refused ones included, as the walk counted them), 0
// on an error.
std::size_t AppendProjects(db::Query& q, const std::string& source, bool empty) {
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    if (empty) projSel.Empty();
    // Into an empty table every row of a source without repeated values
    // goes in, so the rows added are the rows found; else they are counted.
    const std::int64_t found = empty ? 0 : SourceRowCount(q, source);
    const std::int64_t added = AddSelectToSelection(projSel, q, source, SourceValues::Distinct,
                                                    empty ? TableState::Empty : TableState::MayHoldRows);
    return static_cast<std::size_t>(empty ? added : found);
  } catch (const std::exception& e) {
    // 0 rows found: the recalculation takes fewer orders this cycle and the next cycle finds them again.
    LogFailureByResult("AppendProjects", e);
    return 0;
  }
}

// The employees or resources (source: v and k) booked on the selected
// orders, into the emptied target; with useSubtree the project selection is
// the node's subtree first. Into an emptied table at least one row goes in
// whenever the source found one.
bool SelectBookedOnProjects(db::MemTable& target, std::int32_t recNo, bool useSubtree, const char* source) {
  try {
    target.Open();
    target.Empty();
    if (useSubtree && SelectProjSubtree(recNo, true) == 0) return false;
    db::Query q(ModelDatabase(nullptr));
    return AddSelectToSelection(target, q, source, SourceValues::MayRepeat, TableState::Empty) > 0;
  } catch (const std::exception& e) {
    // False is the answer for no rows too: the caller shows or evaluates nobody for these orders.
    LogFailureByResult("SelectBookedOnProjects", e);
    return false;
  }
}

// The orders (source: v and k) booked by the selected employees or
// resources in the range, added to the project selection. The source leaves
// out the selected orders, so whatever it finds is new.
bool SelectProjOfSelectionInRange(db::MemTable& source, const char* sql, const tObDateRange& range) {
  try {
    if (source.RecordCount() == 0) return false;
    db::Query q(ModelDatabase(nullptr));
    q.ParamByName("fromDate") = Value::Date(range.From.GetDateTime());
    q.ParamByName("toDate") = Value::Date(range.To.GetDateTime());
    return AddSelectToSelection(ProjSelTable(), q, sql) > 0;
  } catch (const std::exception& e) {
    // False is the answer for no rows too: the selection keeps the orders it held.
    LogFailureByResult("SelectProjOfSelectionInRange", e);
    return false;
  }
}

// The walk of the subtree query into a table of another connection than the
// model database's (a private project selection): one statement cannot read
// the one and write the other.
std::size_t AppendSubtreeRowByRow(db::MemTable& table, std::int32_t recNo) {
  std::unique_ptr<db::Query> subtree;
  if (OpenProjSubtree(subtree, recNo, false, true, false) == 0) return 0;
  AddToSelection(table, subtree, "RecNo", true);
  return static_cast<std::size_t>(table.RecordCount());
}

// Whether no two top orders' spans of bounds share a bound.
bool SpansDisjoint(const std::vector<ProjTopOrder>& tops) {
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  spans.reserve(tops.size());
  for (const ProjTopOrder& t : tops) {
    if (t.topLft <= t.topRgt) spans.emplace_back(t.topLft, t.topRgt);
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first <= spans[i - 1].second) return false;
  }
  return true;
}

// The subtrees of the top orders (nodes with a level, by the left bound),
// one top order after the other, as SelectProjSubtree of each would append
// them: the source (v, k) of AddSelectToSelection, whose values never
// repeat. A node's place is its top order's rank and its left bound, in one
// number. Empty without top orders.
std::string TopOrderTreesSource(const std::vector<ProjTopOrder>& tops) {
  if (tops.empty()) return {};
  std::string subtrees;
  for (std::size_t i = 0; i < tops.size(); ++i) {
    subtrees += (i ? ", (" : "VALUES (") + std::to_string(i + 1) + ", " + std::to_string(tops[i].topLft) + ", " +
                std::to_string(tops[i].topRgt) + ")";
  }
  // A node in the spans of two top orders (bounds that overlap) takes the
  // place of the first; where no spans overlap, as in any sound tree, each
  // node is met once and needs no grouping.
  const std::string place = "t.column1 * 4294967296 + sub.Set_LFT";
  const bool disjoint = SpansDisjoint(tops);
  return "SELECT sub.RecNo AS v, " + (disjoint ? place : "MIN(" + place + ")") + " AS k FROM (" + subtrees + ") t"
         " JOIN tbl_proj_level sub ON (sub.Set_LFT BETWEEN t.column2 AND t.column3)"
         " JOIN tbl_stamm_ebene se ON (se.RecNo = sub.EbeneID)" +
         (disjoint ? "" : " GROUP BY sub.RecNo");
}

// The subtrees of the top orders appended to the project selection.
std::int64_t AppendTopOrderTrees(db::MemTable& projSel, db::Database& db, const std::vector<ProjTopOrder>& tops,
                                 TableState state) {
  if (tops.empty()) return 0;
  db::Query fill(db);
  return AddSelectToSelection(projSel, fill, TopOrderTreesSource(tops), SourceValues::Distinct, state);
}

// Each top order once, at the place of its first node.
std::vector<ProjTopOrder> DistinctTops(const std::vector<ProjTopOrder>& ofNodes) {
  std::vector<ProjTopOrder> tops;
  std::unordered_set<std::int32_t> seen;
  for (const ProjTopOrder& t : ofNodes) {
    if (seen.insert(t.top).second) tops.push_back(t);
  }
  return tops;
}

// The nodes with a level from the left bound :locLFT to :locRGT, in the order
// of their left bounds: what OpenProjSubtree opens for the selection.
constexpr const char* kSubtreeSource =
    "SELECT p.RecNo AS v, p.Set_LFT AS k FROM tbl_proj_level p"
    " JOIN tbl_stamm_ebene se ON (se.RecNo = p.EbeneID)"
    " WHERE p.Set_LFT BETWEEN :locLFT AND :locRGT";

}  // namespace

db::MemTable& ProjSelTable() {
  return ThreadTableOn(Get_dm_Select().tblProjSel_temp, Own().proj, memdefs::ProjSel);
}

db::MemTable& MitSelTable() { return ThreadTableOn(Get_dm_Select().tblMitSel_temp, Own().mit, memdefs::MitSel); }

db::MemTable& RessSelTable() { return ThreadTableOn(Get_dm_Select().tblRessSel_temp, Own().ress, memdefs::RessSel); }

void ReleaseSelectionTables() {
  Own() = OwnSelectionTables{};
  PrivateTable().reset();
}

bool AddToSelection(db::MemTable& table, db::Query& source, std::string_view fieldName) {
  std::int64_t next = table.RecordCount() + 1;
  for (source.First(); !source.Eof(); source.Next()) {
    try {
      const std::int32_t value = VarAsIntDef(source.FieldByName(fieldName), 0);
      if (table.Append({Value(value), Value(next)})) ++next;
    } catch (const std::runtime_error&) {
      // That row is left out; the walk goes on.
    }
  }
  return true;
}

bool AddToSelection(db::MemTable& table, std::unique_ptr<db::Query>& source, std::string_view fieldName,
                    bool freeSource) {
  try {
    if (source) AddToSelection(table, *source, fieldName);
  } catch (...) {
    if (freeSource) source.reset();
    throw;
  }
  if (freeSource) source.reset();
  return true;
}

db::MemTable* PrivateProjSel() { return PrivateTable().get(); }

bool OpenProjSelTable(db::Database* db) {
  // The main database's own selection is never doubled by a private one:
  // both would be the same table of that connection.
  if (db != nullptr && db == &MainDatabaseOr(nullptr)) db = nullptr;
  std::unique_ptr<db::MemTable>& priv = PrivateTable();
  if (priv && (db == nullptr || !priv->IsOn(*db))) FreePrivateTable();
  if (db == nullptr) return true;
  if (priv) return true;
  priv = std::make_unique<db::MemTable>(*db, memdefs::ProjSel());
  priv->SetIndex("idx_SortOrder");
  priv->Open();
  return true;
}

std::size_t SelectProjSubtree(std::int32_t recNo, bool empty, db::Database* db) {
  if (db != nullptr && db == &MainDatabaseOr(nullptr)) db = nullptr;
  db::MemTable* table = &ProjSelTable();
  if (db != nullptr) {
    OpenProjSelTable(db);
    table = PrivateProjSel();
  }
  if (recNo == 0) return 0;
  table->Open();
  if (empty) table->Empty();
  db::Database& model = ModelDatabase(nullptr);
  if (!table->IsOn(model)) return AppendSubtreeRowByRow(*table, recNo);
  std::int32_t lft = 0;
  std::int32_t rgt = 0;
  if (!GetProjLftRgt(recNo, lft, rgt) || lft == 0 || rgt == 0) return 0;
  db::Query q(model);
  q.ParamByName("locLFT") = lft;
  q.ParamByName("locRGT") = rgt;
  const TableState state = empty ? TableState::Empty : TableState::MayHoldRows;
  const std::int64_t added = AddSelectToSelection(*table, q, kSubtreeSource, SourceValues::Distinct, state);
  // Nothing new added: into an emptied table that means no node; else the
  // answer still tells a subtree whose nodes were all selected already from
  // one that has no node.
  if (added == 0 && (empty || !SourceHasRows(q, kSubtreeSource))) return 0;
  // An emptied table holds what was added.
  return static_cast<std::size_t>(empty ? added : table->RecordCount());
}

// A booking without employee (resource, order) counts as 0, the lowest
// value, as the walk reads NULL.
bool SelectMitOfProjects(std::int32_t recNo, bool useSubtree) {
  return SelectBookedOnProjects(MitSelTable(), recNo, useSubtree,
                                "SELECT MitID AS v, COALESCE(MitID, 0) AS k FROM (SELECT MitID FROM tbl_zeit_bde"
                                "  WHERE ProjID IN (SELECT RecNo FROM ##projsel)"
                                " UNION ALL"
                                " SELECT MitID FROM tbl_stdnachweis"
                                "  WHERE ProjID IN (SELECT RecNo FROM ##projsel)) SubSel1");
}

bool SelectRessOfProjects(std::int32_t recNo, bool useSubtree) {
  return SelectBookedOnProjects(RessSelTable(), recNo, useSubtree,
                                "SELECT RessID AS v, COALESCE(RessID, 0) AS k FROM tbl_zeit_ress"
                                " WHERE ProjID IN (SELECT RecNo FROM ##projsel)");
}

namespace {

// ExpandProjSelection on a selection known to hold rows.
bool ExpandHeldProjSelection() {
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    db::Database& db = ModelDatabase(nullptr);
    // The top orders of the selected nodes, each once, in the order of its
    // first selected node; read before the selection is emptied.
    db::Query q(db);
    const std::vector<ProjTopOrder> tops =
        DistinctTops(GetTopProjRecNosBySet(q, "SELECT RecNo AS v, iSortOrder AS k FROM ##projsel"));
    projSel.Empty();
    AppendTopOrderTrees(projSel, db, tops, TableState::Empty);
    return true;
  } catch (const std::exception& e) {
    // False: the selection is left unwidened (or emptied); the next cycle selects it again.
    LogFailureByResult("ExpandHeldProjSelection", e);
    return false;
  }
}

}  // namespace

bool ExpandProjSelection() {
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    if (projSel.RecordCount() == 0) return false;
  } catch (const std::exception& e) {
    // False: nothing to widen; the selection stays as it was.
    LogFailureByResult("ExpandProjSelection", e);
    return false;
  }
  return ExpandHeldProjSelection();
}

std::size_t SelectTopOrderTrees(db::Query& q, std::string_view nodes, TableState state) {
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  db::Database& db = ModelDatabase(nullptr);
  const std::vector<ProjTopOrder> tops = DistinctTops(GetTopProjRecNosBySet(q, nodes));
  return static_cast<std::size_t>(AppendTopOrderTrees(projSel, db, tops, state));
}

TopOrderTrees TopOrdersOfNodes(db::Query& q, std::string_view nodes) {
  // The nodes serve the comparison by array, which only PostgreSQL makes;
  // elsewhere their levels would be checked for nothing.
  TopOrderTrees trees;
  const bool pg = q.GetDatabase()->GetEngine() == db::Engine::PostgreSQL;
  trees.tops = DistinctTops(GetTopProjRecNosBySet(q, nodes, pg ? &trees.tree : nullptr));
  return trees;
}

void SetTopOrderTreesHeldQuery(db::Query& q, const TopOrderTrees& trees) {
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  const bool pg = projSel.GetDatabase().GetEngine() == db::Engine::PostgreSQL;
  if (!pg || trees.tree.empty() || !SpansDisjoint(trees.tops)) {
    SetRowsHeldQuery(projSel, q, TopOrderTreesSource(trees.tops));
    return;
  }
  // The rows the trees give, numbered, are known here from the nodes the
  // search read: each top order's nodes with a level by their left bounds,
  // one top order after the other. They go to the server as one array of
  // RecNo in their numbers' order, and each row held finds the RecNo its
  // number wants by subscript: no range join over the tree, no sort, no
  // join of the two sides. The numbers held are unique, so a table of as
  // many rows as wanted, each with its wanted RecNo, holds exactly them.
  std::string wanted = "{";
  std::int64_t count = 0;
  const std::vector<ProjNodeLeft>& tree = trees.tree;
  for (const ProjTopOrder& top : trees.tops) {
    auto node = std::lower_bound(tree.begin(), tree.end(), top.topLft,
                                 [](const ProjNodeLeft& n, std::int32_t lft) { return n.lft < lft; });
    for (; node != tree.end() && node->lft <= top.topRgt; ++node) {
      if (!node->hasLevel) continue;
      if (count++ > 0) wanted.push_back(',');
      wanted.append(std::to_string(node->recNo));
    }
  }
  wanted.push_back('}');
  q.SetSQL("WITH w AS MATERIALIZED (SELECT CAST(:wanted AS BIGINT[]) AS a)"
           " SELECT CAST(:count AS BIGINT) AS wanted, COUNT(*) AS held,"
           " COUNT(CASE WHEN x.iSortOrder BETWEEN 1 AND :count THEN"
           "  CASE WHEN x.RecNo = w.a[CAST(x.iSortOrder AS INTEGER)] THEN 1 END END) AS same"
           " FROM " + projSel.TableName() + " x CROSS JOIN w");
  q.ParamByName("wanted") = Value(std::move(wanted));
  q.ParamByName("count") = Value(count);
}

std::size_t ReplaceWithTopOrderTrees(const TopOrderTrees& trees, bool compare) {
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  db::Database& db = ModelDatabase(nullptr);
  if (compare && !trees.tops.empty()) {
    db::Query check(db);
    SetTopOrderTreesHeldQuery(check, trees);
    const std::int64_t held = RowsHeldAnswer(check);
    if (held > 0) return static_cast<std::size_t>(held);
  }
  projSel.Empty();
  return static_cast<std::size_t>(AppendTopOrderTrees(projSel, db, trees.tops, TableState::Empty));
}

bool SelectProjOfMitInRange(const tObDateRange& range) {
  return SelectProjOfSelectionInRange(
      MitSelTable(),
      "SELECT ProjID AS v, COALESCE(ProjID, 0) AS k FROM (SELECT ProjID  FROM tbl_zeit_bde"
      "  WHERE Datum BETWEEN :fromDate and :toDate"
      "  AND (MitID IN (SELECT RecNo FROM ##mitsel))"
      "  AND (ProjID NOT IN (SELECT RecNo FROM ##projsel))"
      " UNION ALL"
      " SELECT ProjID  FROM tbl_stdnachweis"
      "  WHERE Datum BETWEEN :fromDate and :toDate"
      "  AND (MitID IN (SELECT RecNo FROM ##mitsel))"
      "  AND (ProjID NOT IN (SELECT RecNo FROM ##projsel))) SubSel1",
      range);
}

bool SelectProjOfRessInRange(const tObDateRange& range) {
  return SelectProjOfSelectionInRange(RessSelTable(),
                                      "SELECT ProjID AS v, COALESCE(ProjID, 0) AS k FROM tbl_zeit_ress"
                                      "  WHERE Datum BETWEEN :fromDate and :toDate"
                                      "  AND (RessID IN (SELECT RecNo FROM ##resssel))"
                                      "  AND (ProjID NOT IN (SELECT RecNo FROM ##projsel))",
                                      range);
}

std::size_t SelectProvisoryProjects(bool empty) {
  db::Query q(ModelDatabase(nullptr));
  q.ParamByName("closed") = kProjStatusClosed;
  return AppendProjects(q,
                        "SELECT t.ProjID AS v, t.ProjID AS k FROM (SELECT DISTINCT ProjID FROM tbl_erg_bde"
                        "  WHERE COALESCE(Provisory, FALSE)) t"
                        " JOIN tbl_proj_level p ON (p.RecNo = t.ProjID)"
                        " WHERE p.Status <> :closed",
                        empty);
}

std::size_t SelectChangedProjects(bool empty) {
  db::Query q(ModelDatabase(nullptr));
  q.ParamByName("closed") = kProjStatusClosed;
  return AppendProjects(q,
                        "SELECT RecNo AS v, RecNo AS k FROM tbl_proj_level"
                        " WHERE LastChangeTime > RecalcTime"
                        " AND Status <> :closed",
                        empty);
}

std::size_t SelectProjBookedInRange(bool empty, const tObDate& from, const tObDate& to) {
  db::Database& db = ModelDatabase(nullptr);
  const db::Dialect d = db.GetDialect();
  const std::string moment = d.CombineDateTime("Datum", "Zeit");
  // The condition on Datum alone lets the date index narrow the rows.
  const std::string inRange = "Datum BETWEEN :fromDay AND :toDay AND " + moment + " >= :fromDT AND " + moment +
                              " < :nextDT";
  const std::string source =
      "SELECT t.RecNo AS v, t.RecNo AS k FROM (SELECT DISTINCT ProjID AS RecNo FROM ("
      " SELECT ProjID FROM tbl_zeit_bde WHERE " + inRange +
      " UNION ALL"
      " SELECT ProjID FROM tbl_stdnachweis WHERE Datum BETWEEN :fromDay AND :toDay"
      " UNION ALL"
      " SELECT ProjID FROM tbl_zeit_ress WHERE " + inRange + ") Sel1) t"
      " JOIN tbl_proj_level p ON (p.RecNo = t.RecNo)"
      " WHERE p.Status <> :closed";
  db::Query q(db);
  q.ParamByName("closed") = kProjStatusClosed;
  const DayBounds b = Bounds(from, to);
  q.ParamByName("fromDay") = Value::Date(from.GetDateTime());
  q.ParamByName("toDay") = Value::Date(to.GetDateTime());
  q.ParamByName("fromDT") = b.from;
  q.ParamByName("nextDT") = b.next;
  return AppendProjects(q, source, empty);
}

void SelectProjectsForRecalc(const tObDateRange* range, bool expand) {
  SelectProvisoryProjects(true);
  SelectChangedProjects(false);
  if (range != nullptr) SelectProjBookedInRange(false, range->From, range->To);
  if (expand) ExpandProjSelection();
}

namespace {

// The orders with result rows of the kind touching the range (v and k: the
// order), with its parameters set on q.
std::string ResultsSource(db::Query& q, int kind, const tObDate& from, const tObDate& to) {
  std::string source = "SELECT ProjID AS v, ProjID AS k FROM tbl_erg_bde WHERE (COALESCE(ProjID,0) > 0) AND";
  switch (kind) {
    case 0: source += " ((COALESCE(MitID,0) > 0) OR (COALESCE(RessID,0) > 0)) AND"; break;
    case 1: source += " (COALESCE(MitID,0) > 0) AND"; break;
    case 2: source += " (COALESCE(RessID,0) > 0) AND"; break;
    default: break;
  }
  // A row touches the range when one of its ends lies in it or it spans an
  // end of the range; the range ends with the to date's last second, all of it.
  source += " ((Von >= :FromDT AND Von < :NextDT) OR (Bis >= :FromDT AND Bis < :NextDT) OR";
  source += "  (Von <= :FromDT AND Bis >= :FromDT) OR (Von < :NextDT AND Bis >= :ToDT))";
  const DayBounds b = Bounds(from, to);
  q.ParamByName("FromDT") = b.from;
  q.ParamByName("ToDT") = b.lastSecond;
  q.ParamByName("NextDT") = b.next;
  return source;
}

}  // namespace

void SelectProjWithResults(int kind, bool expand, const tObDate& from, const tObDate& to) {
  db::Query q(ModelDatabase(nullptr));
  const std::string source = ResultsSource(q, kind, from, to);
  // The rows found are not counted here: only added. A selection that has
  // just taken rows needs no count before the widening.
  std::int64_t added = 0;
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    added = AddSelectToSelection(projSel, q, source);
  } catch (const std::exception& e) {
    // The page shows the orders added before the error; the next refresh reads them again.
    LogFailureByResult("SelectProjWithResults", e);
  }
  if (expand) added > 0 ? ExpandHeldProjSelection() : ExpandProjSelection();
}

void SelectProjTreesWithResults(int kind, const tObDate& from, const tObDate& to) {
  // The widening keeps the orders' trees in the order of their first order
  // and drops the orders themselves: so the trees can come straight from
  // the orders, as the order page takes them from its booked orders.
  try {
    db::Query q(ModelDatabase(nullptr));
    // Each order once: the many result rows of an order give it no other
    // top order nor place, and sent row by row they cost the server a sort
    // and the transfer of every result row in the range.
    const std::string source = "SELECT DISTINCT r.v, r.k FROM (" + ResultsSource(q, kind, from, to) + ") r";
    SelectTopOrderTrees(q, source, TableState::Empty);
  } catch (const std::exception& e) {
    // As the unwidened read: the page shows what was selected; the next refresh reads it again.
    LogFailureByResult("SelectProjTreesWithResults", e);
  }
}

}  // namespace kalvex

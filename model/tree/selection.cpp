#include "model/tree/selection.h"

#include <exception>
#include <map>
#include <vector>

#include "common/data/database_defaults.h"
#include "common/data/datamodules.h"
#include "model/access/model_database.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_node.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

struct OwnSelectionTables {
  std::unique_ptr<db::MemTable> proj, mit, ress;
};

OwnSelectionTables& Own() {
  thread_local OwnSelectionTables own;
  return own;
}

// The data modules' table when the thread works on the process's main
// database, else one of the same definition on the thread's database.
db::MemTable& TableOn(db::MemTable& moduleTable, std::unique_ptr<db::MemTable>& own, db::MemTableDef (*def)()) {
  db::Database& main = MainDatabaseOr(nullptr);
  if (&main == &moduleTable.GetDatabase()) return moduleTable;
  if (!own || &own->GetDatabase() != &main) own = std::make_unique<db::MemTable>(main, def());
  return *own;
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
  } catch (const std::exception&) {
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

// Runs the query and appends its column to the project selection; answers
// the rows it returned, 0 on an error.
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

bool SelectBookedOnProjects(db::MemTable& target, std::int32_t recNo, bool useSubtree, const char* sql,
                            std::string_view field) {
  try {
    target.Open();
    target.Empty();
    if (useSubtree && SelectProjSubtree(recNo, true) == 0) return false;
    db::Query q(ModelDatabase(nullptr));
    q.Add(sql);
    q.Open();
    if (q.IsEmpty()) return false;
    return AddToSelection(target, q, field);
  } catch (const std::exception&) {
    return false;
  }
}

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

db::MemTable& ProjSelTable() {
  return TableOn(Get_dm_Select().tblProjSel_temp, Own().proj, memdefs::ProjSel);
}

db::MemTable& MitSelTable() { return TableOn(Get_dm_Select().tblMitSel_temp, Own().mit, memdefs::MitSel); }

db::MemTable& RessSelTable() { return TableOn(Get_dm_Select().tblRessSel_temp, Own().ress, memdefs::RessSel); }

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
    } catch (const std::exception&) {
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
  if (priv && (db == nullptr || &priv->GetDatabase() != db)) FreePrivateTable();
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
  std::unique_ptr<db::Query> subtree;
  if (OpenProjSubtree(subtree, recNo, false, true, false) == 0) return 0;
  AddToSelection(*table, subtree, "RecNo", true);
  return static_cast<std::size_t>(table->RecordCount());
}

bool SelectMitOfProjects(std::int32_t recNo, bool useSubtree) {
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

bool ExpandProjSelection() {
  try {
    db::MemTable& projSel = ProjSelTable();
    projSel.Open();
    if (projSel.RecordCount() == 0) return false;
    // The selected nodes in the order they were added, read before the
    // table is emptied.
    struct Selected {
      std::int32_t recNo, lft;
    };
    std::vector<Selected> selected;
    {
      db::Query q(ModelDatabase(nullptr));
      q.Add("SELECT ps.RecNo, pl.Set_LFT FROM ##projsel ps");
      q.Add(" LEFT JOIN tbl_proj_level pl ON (pl.RecNo = ps.RecNo)");
      q.Add(" ORDER BY ps.iSortOrder");
      q.Open();
      for (; !q.Eof(); q.Next()) selected.push_back({q.AsInt("RecNo"), q.AsInt("Set_LFT")});
    }
    projSel.Empty();
    // Subtrees of top-level orders never overlap, so a node that lies in a
    // subtree added already has that top-level order and adds nothing new.
    std::map<std::int32_t, std::int32_t> added;  // left bound -> right bound
    auto inAddedSubtree = [&added](std::int32_t lft) {
      auto it = added.upper_bound(lft);
      if (it == added.begin()) return false;
      --it;
      return lft <= it->second;
    };
    for (const Selected& s : selected) {
      if (s.lft > 0 && inAddedSubtree(s.lft)) continue;
      const std::int32_t top = GetTopProjRecNoBySet(s.recNo, true);
      if (top == 0) continue;
      std::int32_t lft = 0;
      std::int32_t rgt = 0;
      if (GetProjLftRgt(top, lft, rgt) && lft > 0) {
        if (inAddedSubtree(lft)) continue;
        added[lft] = rgt;
      }
      SelectProjSubtree(top, false);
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
  // The condition on Datum alone lets the date index narrow the rows.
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
  SelectProvisoryProjects(true);
  SelectChangedProjects(false);
  if (range != nullptr) SelectProjBookedInRange(false, range->From, range->To);
  if (expand) ExpandProjSelection();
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
  // A row touches the range when one of its ends lies in it or it spans an
  // end of the range; the range ends with the to date's last second, all of it.
  q.Add(" ((Von >= :FromDT AND Von < :NextDT) OR (Bis >= :FromDT AND Bis < :NextDT) OR");
  q.Add("  (Von <= :FromDT AND Bis >= :FromDT) OR (Von < :NextDT AND Bis >= :ToDT))");
  q.Add(" ORDER BY 1");
  const DayBounds b = Bounds(from, to);
  q.ParamByName("FromDT") = b.from;
  q.ParamByName("ToDT") = b.lastSecond;
  q.ParamByName("NextDT") = b.next;
  AppendProjects(q, "RecNo", false);
  if (expand) ExpandProjSelection();
}

}  // namespace kalvex

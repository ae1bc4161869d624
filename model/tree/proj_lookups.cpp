#include "model/tree/proj_lookups.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "common/base/basefunc.h"
#include "model/access/model_database.h"
#include "model/access/row_walk.h"
#include "model/tree/proj_node.h"
#include "model/tree/proj_tree_io.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

bool IsPg(const db::Database& db) { return db.GetEngine() == db::Engine::PostgreSQL; }

// The row of one node by RecNo; the query is open, possibly empty.
void OpenNodeColumns(db::Query& q, const char* columns, std::int32_t recNo) {
  q.Add(std::string("SELECT ") + columns + " FROM tbl_proj_level");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
}

// A ForeignKey as a number where it is a whole decimal number (at most 18
// digits, so it always fits 64 bits), else 0; NULL gives 0 too.
std::string NumericForeignKey(const db::Database& db) {
  if (IsPg(db)) return "CASE WHEN ForeignKey ~ '^[0-9]{1,18}$' THEN CAST(ForeignKey AS BIGINT) ELSE 0 END";
  return "CASE WHEN ForeignKey <> '' AND ForeignKey NOT GLOB '*[^0-9]*' AND length(ForeignKey) <= 18 "
         "THEN CAST(ForeignKey AS INTEGER) ELSE 0 END";
}

// A node's top order is its outermost ancestor below the root, the node
// itself allowed: of the nodes with a left bound above 1 whose bounds
// enclose the node's left bound, the one with the smallest left bound
// (GetTopProjRecNoBySet). Walked in the order of the left bounds, the first
// node whose right bound reaches a point is one whose right bound beats all
// before it. Those nodes are the candidates: their right bounds rise, and
// each is the top order of the left bounds from its own left bound, or from
// just past the previous candidate's right bound when that is later, up to
// its own right bound. In a sound tree they are the top orders themselves,
// and the spans they cover do not overlap in any tree.
struct TopCandidate {
  std::int32_t recNo = 0, lft = 0, rgt = 0;
  std::int32_t coverFrom = 0;  // the first left bound it is the top order of
};

// The candidates, and the left bound of every node whose left bound is
// above 1 (with a right bound or not), by RecNo: the left bounds of the
// nodes asked for are looked up here rather than joined to the tree again
// by the engine.
struct TopCandidates {
  std::vector<TopCandidate> candidates;
  std::unordered_map<std::int32_t, std::int32_t> lftByRecNo;
};

// The query `next` goes to the server along with the bounds' read and is
// read with it (Query::OpenSendingAhead): its own Open takes those rows.
TopCandidates ReadTopCandidates(db::Database& db, db::Query& next, std::vector<ProjNodeLeft>* nodes) {
  // The running maximum of the right bounds is kept here rather than asked
  // of the engine as a window: the bounds come in the index's order either
  // way, and the window's spool cost more than the rows it saved.
  db::Query q(db);
  q.SetSQL(nodes == nullptr
               ? "SELECT p.RecNo, p.Set_LFT, p.Set_RGT FROM tbl_proj_level p WHERE p.Set_LFT > 1"
                 " ORDER BY p.Set_LFT, p.RecNo"
               : "SELECT p.RecNo, p.Set_LFT, p.Set_RGT,"
                 " CASE WHEN EXISTS (SELECT 1 FROM tbl_stamm_ebene se WHERE se.RecNo = p.EbeneID) THEN 1 ELSE 0 END"
                 " FROM tbl_proj_level p WHERE p.Set_LFT > 1 ORDER BY p.Set_LFT, p.RecNo");
  q.OpenSendingAhead(next);
  TopCandidates read;
  std::vector<TopCandidate>& candidates = read.candidates;
  read.lftByRecNo.reserve(static_cast<std::size_t>(q.RecordCount()));
  if (nodes != nullptr) {
    nodes->clear();
    nodes->reserve(static_cast<std::size_t>(q.RecordCount()));
  }
  bool first = true;
  std::int32_t maxRgt = 0;  // of the rows before, the candidates or not
  for (; !q.Eof(); q.Next()) {
    const std::int32_t recNo = VarAsIntDef(q.Field(0), 0), lft = VarAsIntDef(q.Field(1), 0);
    read.lftByRecNo.emplace(recNo, lft);
    if (nodes != nullptr) nodes->push_back({recNo, lft, VarAsIntDef(q.Field(3), 0) != 0});
    if (q.Field(2).IsNull()) continue;  // no right bound: never a candidate
    const std::int32_t rgt = VarAsIntDef(q.Field(2), 0);
    if (first || rgt > maxRgt) {
      TopCandidate c{recNo, lft, rgt, 0};
      c.coverFrom = candidates.empty() ? c.lft : std::max(c.lft, candidates.back().rgt + 1);
      candidates.push_back(c);
      maxRgt = rgt;
    }
    first = false;
  }
  return read;
}

// The candidate whose span covers the left bound; nullptr when none does.
const TopCandidate* CoveringCandidate(const std::vector<TopCandidate>& candidates, std::int32_t lft) {
  auto after = std::upper_bound(candidates.begin(), candidates.end(), lft,
                                [](std::int32_t l, const TopCandidate& c) { return l < c.coverFrom; });
  if (after == candidates.begin()) return nullptr;
  const TopCandidate& c = *std::prev(after);
  return lft <= c.rgt ? &c : nullptr;
}

// "RecNo IN (...)" of a list of keys, in slices short enough for any engine.
template <class Each>
void ForKeySlices(const std::vector<std::int32_t>& keys, Each&& each) {
  constexpr std::size_t kSlice = 1000;
  for (std::size_t first = 0; first < keys.size(); first += kSlice) {
    std::string list;
    for (std::size_t i = first; i < std::min(keys.size(), first + kSlice); ++i) {
      list += (i == first ? "" : ",") + std::to_string(keys[i]);
    }
    each(list);
  }
}

}  // namespace

std::int32_t GetMaxProjOPos(std::int32_t ownerID, db::Database* db) {
  if (ownerID == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MAX(OPos) AS MaxOPos FROM tbl_proj_level");
  q.Add("WHERE OwnerID = :ownerid");
  q.ParamByName("ownerid") = ownerID;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("MaxOPos");
}

std::int32_t GetLastChildProjRecNo(std::int32_t ownerID) {
  const std::int32_t opos = GetMaxProjOPos(ownerID);
  if (opos <= 0) return 0;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT RecNo FROM tbl_proj_level");
  q.Add("WHERE OwnerID = :ownerid AND OPos = :OPos");
  q.Add(" ORDER BY RecNo");
  q.ParamByName("ownerid") = ownerID;
  q.ParamByName("OPos") = opos;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool GetProjLftRgt(std::int32_t recNo, std::int32_t& lft, std::int32_t& rgt, db::Database* db) {
  lft = rgt = 0;
  try {
    db::Query q(ModelDatabase(db));
    q.Add("SELECT Set_LFT,Set_RGT FROM tbl_proj_level");
    q.Add(" WHERE RecNo = :aRecNo");
    q.ParamByName("aRecNo") = recNo;
    q.Open();
    if (!q.IsEmpty()) {
      lft = q.AsInt("Set_LFT");
      rgt = q.AsInt("Set_RGT");
    }
    return true;
  } catch (const std::exception& e) {
    // False is this look-up's own answer for an error; the subtree readers then find no node.
    LogFailureByResult("GetProjLftRgt", e);
    return false;
  }
}

std::int32_t GetProjOwnerIDByRecNo(std::int32_t recNo, db::Database* db) {
  db::Query q(ModelDatabase(db));
  OpenNodeColumns(q, "RecNo,OwnerID", recNo);
  return q.IsEmpty() ? 0 : q.AsInt("OwnerID");
}

std::string GetProjNummerByRecNo(std::int32_t recNo, db::Database* db) {
  db::Query q(ModelDatabase(db));
  OpenNodeColumns(q, "RecNo,Nummer", recNo);
  return q.IsEmpty() ? std::string() : CutShortStr(q.AsString("Nummer"));
}

bool GetProjAutoContinue(std::int32_t recNo, db::Database* db) {
  db::Query q(ModelDatabase(db));
  OpenNodeColumns(q, "RecNo,AutoContinue", recNo);
  return !q.IsEmpty() && q.AsBool("AutoContinue");
}

std::int32_t GetProjRecNoByForeignKey(const std::string& foreignKey, db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,ForeignKey FROM tbl_proj_level");
  q.Add(" WHERE ForeignKey = :FOREIGNKEY");
  q.Add(" ORDER BY RecNo");
  q.ParamByName("FOREIGNKEY") = foreignKey;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

bool GetProjExpandedBez(std::int32_t recNo, std::string& text, db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT GetProjExpandedBez1(:RecNo) AS aResult");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (q.IsEmpty() || q.FieldByName("aResult").IsNull()) return false;
  text = CutShortStr(q.AsString("aResult"));
  return true;
}

std::unordered_map<std::int32_t, std::string> GetProjExpandedBezs(const std::vector<std::int32_t>& recNos,
                                                                  db::Database* db) {
  std::vector<std::int32_t> keys = recNos;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::unordered_map<std::int32_t, std::string> names;
  ForKeySlices(keys, [&](const std::string& list) {
    // The function asked for each key as the single look-up asks it, a
    // missing node included.
    std::string values;
    for (char ch : list) values += ch == ',' ? std::string("), (") : std::string(1, ch);
    db::Query q(ModelDatabase(db));
    q.SetSQL("SELECT k.column1, GetProjExpandedBez1(k.column1) AS aResult FROM (VALUES (" + values + ")) k");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      if (!q.Field(1).IsNull()) names[VarAsIntDef(q.Field(0), 0)] = CutShortStr(q.Field(1).AsString());
    }
  });
  return names;
}

std::string GetMaxProjForeignKey() {
  db::Database& db = ModelDatabase(nullptr);
  db::Query q(db);
  q.Add("SELECT MAX(NumForeignKey) AS MaxForKey FROM (SELECT RecNo,(" + NumericForeignKey(db) +
        ") AS NumForeignKey FROM tbl_proj_level) qr1");
  q.Open();
  if (q.IsEmpty() || q.FieldByName("MaxForKey").IsNull()) return {};
  return std::to_string(q.AsInt64("MaxForKey") + 1);
}

std::int64_t GetProjAutoIncValue() {
  db::Database& db = ModelDatabase(nullptr);
  db::Query q(db);
  // The key generator, and the largest key in case rows came in with keys
  // of their own past it.
  if (IsPg(db)) {
    q.Add("SELECT COALESCE(pg_sequence_last_value(pg_get_serial_sequence('tbl_proj_level', 'recno')::regclass), 0)"
          " AS LastKey, (SELECT COALESCE(MAX(RecNo), 0) FROM tbl_proj_level) AS MaxKey");
  } else {
    q.Add("SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'tbl_proj_level'), 0) AS LastKey,"
          " (SELECT COALESCE(MAX(RecNo), 0) FROM tbl_proj_level) AS MaxKey");
  }
  q.Open();
  return std::max(q.AsInt64("LastKey"), q.AsInt64("MaxKey"));
}

std::size_t OpenProjSubtree(std::unique_ptr<db::Query>& query, std::int32_t recNo, bool withStatus,
                            bool includeSelf, bool orderByLevel, db::Database* db) {
  std::int32_t lft = 0;
  std::int32_t rgt = 0;
  if (!GetProjLftRgt(recNo, lft, rgt, db) || lft == 0 || rgt == 0) return 0;
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    q->Add("SELECT p.RecNo,p.Nummer,p.Bezeichnung,p.Status,p.OwnerID,p.OPos,se.Nummer AS EbeneNr");
    q->Add(" FROM tbl_proj_level p");
    q->Add(" JOIN tbl_stamm_ebene se ON (se.RecNo = p.EbeneID)");
    q->Add(" WHERE p.Set_LFT BETWEEN :locLFT and :locRGT");
    if (withStatus) q->Add(" AND (p.Status IN (" + ProjOpenStatusList + "))");
    // The left bound is unique, so it settles every tie the same way on both engines.
    q->Add(orderByLevel ? " ORDER BY EbeneNr DESC, p.OPos ASC, p.Set_LFT" : " ORDER BY p.Set_LFT");
    q->ParamByName("locLFT") = includeSelf ? lft : lft + 1;
    q->ParamByName("locRGT") = rgt;
    q->Open();
    const std::size_t rows = q->RecordCount();
    if (rows == 0) {
      query.reset();
      return 0;
    }
    query = std::move(q);
    return rows;
  } catch (...) {
    query.reset();
    throw;
  }
}

std::size_t OpenSelChildProjects(std::unique_ptr<db::Query>& query, std::int32_t ownerID, db::Database* db) {
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(db));
    q->Add("SELECT pl.RecNo");
    q->Add(" FROM ##projsel ps");
    q->Add(" JOIN tbl_proj_level pl ON (pl.RecNo = ps.RecNo)");
    q->Add(" WHERE pl.OwnerID = :ownerid");
    q->Add(" ORDER BY pl.OPos,pl.Nummer,pl.RecNo");
    q->ParamByName("ownerid") = ownerID;
    q->Open();
    const std::size_t rows = q->RecordCount();
    if (rows == 0) {
      query.reset();
      return 0;
    }
    query = std::move(q);
    return rows;
  } catch (...) {
    query.reset();
    throw;
  }
}

bool OpenSelProjectsOfLevel(std::unique_ptr<db::Query>& query, std::int32_t levelNummer, bool withStatus) {
  try {
    auto q = std::make_unique<db::Query>(ModelDatabase(nullptr));
    q->Add("SELECT ps.RecNo");
    q->Add(" FROM ##projsel ps");
    q->Add(" JOIN tbl_proj_level pl ON (pl.RecNo = ps.RecNo)");
    q->Add(" JOIN tbl_stamm_ebene se ON (se.RecNo = pl.EbeneID)");
    q->Add(" WHERE se.Nummer = :alevel");
    if (withStatus) q->Add("AND (pl.Status IN (" + ProjOpenStatusList + "))");
    q->Add("ORDER BY pl.Nummer, pl.RecNo");
    q->ParamByName("alevel") = levelNummer;
    q->Open();
    if (q->IsEmpty()) {
      query.reset();
      return false;
    }
    query = std::move(q);
    return true;
  } catch (...) {
    query.reset();
    throw;
  }
}

std::int32_t GetTopProjRecNoBySet(std::int32_t recNo, bool includeSelf, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT p.RecNo");
  q.Add("    FROM tbl_proj_level n,");
  q.Add("         tbl_proj_level p");
  q.Add("   WHERE n.Set_LFT BETWEEN p.Set_LFT AND p.Set_RGT");
  q.Add("     AND n.RecNo = :aRecNo");
  if (!includeSelf) q.Add("     AND p.RecNo <> :aRecNo");
  q.Add("     AND p.Set_LFT > 1");
  q.Add("   ORDER BY p.Set_LFT LIMIT 1");
  q.ParamByName("aRecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetTopProjRecNo(std::int32_t recNo, bool includeSelf, db::Database* db) {
  if (recNo == 0) return 0;
  const std::int32_t root = GetProjRootRecNo(db);
  if (root == 0) return includeSelf ? recNo : 0;
  std::int32_t node = recNo;
  for (int step = 0; step < 10; ++step) {
    const std::int32_t parent = GetProjOwnerIDByRecNo(node, db);
    if (parent == root) return (node == recNo && !includeSelf) ? 0 : node;
    if (parent == 0) return 0;
    node = parent;
  }
  return 0;
}

std::vector<ProjTopOrder> GetTopProjRecNosBySet(db::Query& q, std::string_view nodes,
                                                std::vector<ProjNodeLeft>* tree) {
  db::Database& db = *q.GetDatabase();
  // RecNo is the tree's key: a node asked for has at most one left bound.
  std::string sql = "SELECT s.v FROM (";
  sql.append(nodes).append(") s ORDER BY s.k, s.v");
  q.SetSQL(sql);
  const TopCandidates read = ReadTopCandidates(db, q, tree);
  std::vector<ProjTopOrder> tops;
  if (read.candidates.empty()) {
    q.Close();
    return tops;
  }
  q.Open();
  tops.reserve(static_cast<std::size_t>(q.RecordCount()));
  for (; !q.Eof(); q.Next()) {
    if (q.Field(0).IsNull()) continue;
    const std::int32_t recNo = VarAsIntDef(q.Field(0), 0);
    const auto lft = read.lftByRecNo.find(recNo);
    if (lft == read.lftByRecNo.end()) continue;
    const TopCandidate* c = CoveringCandidate(read.candidates, lft->second);
    if (c != nullptr) tops.push_back({recNo, c->recNo, c->lft, c->rgt});
  }
  q.Close();
  return tops;
}

bool ReadTopProjNummernByWalk(db::Query& q, std::string_view source,
                              const std::function<void(const KeyedTopNummer&)>& each) {
  // w holds the walk's steps: from each node (step 0) up the parents, at
  // most ten reads, stopping at a parent that is the root (the node reached
  // is the top order), 0 (a missing node or one without parent: none). The
  // root is found as GetProjRootRecNo finds it.
  std::string sql =
      "WITH RECURSIVE rt(root) AS (SELECT COALESCE(MIN(RecNo), 0) FROM tbl_proj_level"
      "  WHERE (Set_LFT = 1) AND (Bezeichnung = '<Alle Projekte>') AND ((EbeneID IS NULL) OR (EbeneID = 0))),"
      " src AS (";
  sql.append(source).append(
      "),"
      " w(start, node, parent, step) AS ("
      "  SELECT CAST(s.v AS BIGINT), CAST(s.v AS BIGINT), CAST(COALESCE(p.OwnerID, 0) AS BIGINT), 0"
      "   FROM (SELECT DISTINCT v FROM src WHERE COALESCE(v, 0) <> 0) s"
      "   LEFT JOIN tbl_proj_level p ON (p.RecNo = s.v)"
      "  UNION ALL"
      "  SELECT w.start, w.parent, CAST(COALESCE(p.OwnerID, 0) AS BIGINT), w.step + 1"
      "   FROM w CROSS JOIN rt LEFT JOIN tbl_proj_level p ON (p.RecNo = w.parent)"
      "   WHERE w.parent <> rt.root AND w.parent <> 0 AND w.step < 9)"
      " SELECT src.k, src.v, rt.root, a.node, n.Nummer FROM src CROSS JOIN rt"
      " LEFT JOIN (SELECT w.start, w.node FROM w CROSS JOIN rt WHERE w.parent = rt.root AND rt.root <> 0) a"
      "  ON (a.start = src.v)"
      " LEFT JOIN tbl_proj_level n ON (n.RecNo = a.node)");
  q.SetSQL(sql);
  // Every row carries the same root (rt is one row): the first tells.
  bool rooted = true;
  KeyedTopNummer r;
  WalkRows(q, [&](const std::vector<std::string>&, const std::vector<Value>& f) {
    if (!rooted || VarAsIntDef(f[2], 0) == 0) {
      rooted = false;
      return;
    }
    r.key = VarAsIntDef(f[0], 0);
    r.node = VarAsIntDef(f[1], 0);
    r.hasTop = !f[3].IsNull();
    r.top.top = r.hasTop ? VarAsIntDef(f[3], 0) : 0;
    r.top.nummer = r.hasTop && !f[4].IsNull() ? CutShortStr(f[4].AsString()) : std::string();
    each(r);
  });
  q.Close();
  // Without rows the root is not seen; nothing needed a walk then.
  return rooted;
}

std::optional<std::vector<KeyedTopNummer>> ReadTopProjNummernByWalk(db::Query& q, std::string_view source) {
  std::vector<KeyedTopNummer> rows;
  if (!ReadTopProjNummernByWalk(q, source, [&rows](const KeyedTopNummer& r) { rows.push_back(r); })) {
    return std::nullopt;
  }
  return rows;
}

std::unordered_map<std::int32_t, ProjTopNummer> GetTopProjNummernByWalk(const std::vector<std::int32_t>& recNos,
                                                                        db::Database* db) {
  db::Database& database = ModelDatabase(db);
  struct Node {
    std::int32_t owner = 0;
    std::string nummer;
  };
  std::unordered_map<std::int32_t, Node> known;  // nodes read; a missing one is not here
  std::unordered_set<std::int32_t> asked;
  auto read = [&](const std::vector<std::int32_t>& keys) {
    ForKeySlices(keys, [&](const std::string& list) {
      db::Query q(database);
      q.SetSQL("SELECT RecNo,OwnerID,Nummer FROM tbl_proj_level WHERE RecNo IN (" + list + ")");
      q.Open();
      for (; !q.Eof(); q.Next()) {
        const Value& nummer = q.Field(2);
        known[VarAsIntDef(q.Field(0), 0)] = {VarAsIntDef(q.Field(1), 0),
                                             nummer.IsNull() ? std::string() : CutShortStr(nummer.AsString())};
      }
    });
    asked.insert(keys.begin(), keys.end());
  };
  auto readMissing = [&](const std::vector<std::int32_t>& keys) {
    std::vector<std::int32_t> missing;
    for (std::int32_t k : keys) {
      if (asked.count(k) == 0) missing.push_back(k);
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    if (!missing.empty()) read(missing);
  };
  auto nummerOf = [&](std::int32_t recNo) {
    const auto it = known.find(recNo);
    return it == known.end() ? std::string() : it->second.nummer;
  };

  std::unordered_map<std::int32_t, ProjTopNummer> found;
  std::vector<std::int32_t> starts;
  for (std::int32_t r : recNos) {
    if (r != 0) starts.push_back(r);
  }
  const std::int32_t root = GetProjRootRecNo(&database);
  if (root == 0) {
    // Without a root the walk does not start: each node is its own answer.
    readMissing(starts);
    for (std::int32_t r : starts) found[r] = {r, nummerOf(r)};
    return found;
  }
  // The single look-up's walk, step by step for all nodes at once: at most
  // ten parents, ending at the root's child, or at a parent 0.
  std::unordered_map<std::int32_t, std::int32_t> at;  // start -> node reached
  for (std::int32_t r : starts) at[r] = r;
  for (int step = 0; step < 10 && !at.empty(); ++step) {
    std::vector<std::int32_t> nodes;
    nodes.reserve(at.size());
    for (const auto& [start, node] : at) nodes.push_back(node);
    readMissing(nodes);
    for (auto it = at.begin(); it != at.end();) {
      const auto k = known.find(it->second);
      const std::int32_t parent = k == known.end() ? 0 : k->second.owner;
      if (parent == root) {
        found[it->first] = {it->second, nummerOf(it->second)};
        it = at.erase(it);
      } else if (parent == 0) {
        it = at.erase(it);
      } else {
        it->second = parent;
        ++it;
      }
    }
  }
  return found;
}

}  // namespace kalvex

// The journal's result tables: seven memory tables of the request's
// connection, copied from the stored daily results just before the journal
// is built, and the deployment days of the deployment plan ("##EinTage").
//
// The definitions live once per process (Get_dm_Temp_PZE,
// Get_dm_TempEinsatz); the tables themselves are made per call on the
// call's database and dropped with it, so no call sees another's rows and
// no table outlives the connection it was made on.
//
// The walks from employee to day to sections read the rows in the order of
// each table's active index with RecNo last (see WalkOrder), which is how
// the journal's master-detail links see them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/dialect.h"
#include "platform/db/mem_table.h"

namespace kalvex::selfdesk {

class Tdm_Temp_PZE {
 public:
  Tdm_Temp_PZE();
  db::MemTableDef mitDef;      // "##emit"
  db::MemTableDef daysDef;     // "##etage"
  db::MemTableDef zeitenDef;   // "##ezeiten"
  db::MemTableDef zeitsumDef;  // "##ezeitsum"
  db::MemTableDef zktoDef;     // "##ezkto"
  db::MemTableDef werteDef;    // "##ewerte"
  db::MemTableDef laDef;       // "##elohn"
};
const Tdm_Temp_PZE& Get_dm_Temp_PZE();

class Tdm_TempEinsatz {
 public:
  Tdm_TempEinsatz();
  db::MemTableDef einsatzTageDef;  // "##EinTage"
};
const Tdm_TempEinsatz& Get_dm_TempEinsatz();

// The seven journal tables a call fills, on one database. Each is made
// without indices: the fill builds the one unique index a fill can break
// over its rows, the walks sort in their statements, and the other indices
// would cost every fill without being read.
//
// The tables live as long as their connection holds them and are emptied
// and filled again by each call (FillTempErgebnis empties all seven
// first): a call takes the set its thread kept for the database and gives
// it back when it ends, so the next call on that connection finds the
// tables and the statements prepared on them. Making and dropping seven
// tables (tens of catalog rows each) cost more than the fill of a month's
// journal in its own statements. A set taken while the thread's is in use,
// or kept for another database, is made anew; one given back while the
// thread keeps another is dropped, unless that one is on the same
// database and so holds the same tables. A connection given back to the
// pool drops them with its other temporary tables.
struct JournalTableSet;

struct TempErgebnisTables {
  explicit TempErgebnisTables(db::Database& db);
  ~TempErgebnisTables();
  TempErgebnisTables(const TempErgebnisTables&) = delete;
  TempErgebnisTables& operator=(const TempErgebnisTables&) = delete;

 private:
  std::unique_ptr<JournalTableSet> set_;  // before the references into it

 public:
  db::Database& database;
  db::MemTable &tblMit_temp, &tblDays_temp, &tblZeiten_temp, &tblZeitsum_temp, &tblZKto_temp, &tblWerte_temp,
      &tblLA_temp;
  // The seven, in the fill's order.
  std::array<db::MemTable*, 7> All() const;
};

// The deployment days of one call.
struct TempEinsatzTables {
  explicit TempEinsatzTables(db::Database& db);
  ~TempEinsatzTables();
  TempEinsatzTables(const TempEinsatzTables&) = delete;
  TempEinsatzTables& operator=(const TempEinsatzTables&) = delete;

  db::Database& database;
  db::MemTable tblEinsatzTage_temp;
};

// Builds an index of the full definition that the journal's tables are
// made without (see TempErgebnisTables) over the rows filled so far; does
// nothing when it exists. A unique one is a DbError when two rows share its
// key.
void BuildTempIndex(db::Database& db, const db::MemTableDef& def, const std::string& indexName);
// The statement that builds it, for a caller that runs it with its own
// time-out.
std::string TempIndexStatement(const db::MemTableDef& def, const std::string& indexName);

// The fields of the table's active index, then RecNo when the table has
// one and the index does not hold it: the order in which a master-detail
// walk sees the rows.
std::vector<std::string> WalkKeys(const db::MemTableDef& def);
// "ORDER BY" with the walk keys, NULLs first.
std::string WalkOrder(const db::MemTableDef& def, const db::Dialect& dialect);
// The field names joined by ",", for "INSERT INTO t (columns) SELECT ...".
std::string ColumnList(const db::MemTableDef& def, const std::string& prefix = "", std::size_t count = 0);

}  // namespace kalvex::selfdesk

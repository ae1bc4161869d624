// The master reads of a run: look-ups in master tables (OpenMasterLookup)
// and tables read whole by a key column (OpenMasterRowsByKey), answered
// from their first answer until the prefetch closes.
//
// Rule: master tables do not change during a batch, so an answer kept is
// the one the ask would read; a statement of another form, or one that
// fails, is read at its ask as without the prefetch. PostgreSQL only: at
// the run's first master read, those the thread's last run asked are sent
// together in one pipeline (a round trip each spared).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/run_prefetch_state.h"

namespace kalvex::run_prefetch_detail {

// A master table's rows by the integer value of one key column, each key's
// rows in the order of the statement it answers.
struct MasterRows {
  bool failed = false;  // the table's statement could not run: each ask reads the database
  bool asked = false;   // by this run (it may have been read because the last run asked it)
  db::ColumnNames names;  // shared by every answer
  std::uint64_t namesTag = 0;  // NewNamesTag of names
  std::unordered_map<std::int64_t, std::vector<std::vector<Value>>> byKey;
};

// A master look-up's answer (OpenMasterLookup).
struct MasterLookup {
  db::ResultSet rows;
  bool asked = false;  // as MasterRows::asked
};

// A master read a run asked: a table read whole by a key column
// (OpenMasterRowsByKey), or a look-up with its parameters
// (OpenMasterLookup). The next run on the thread and database sends those
// the last run asked together at its first master read (SendRememberedMasterReads).
struct MasterRead {
  std::string sql;                                    // the ask's text
  std::string keyColumn;                              // empty: a look-up
  std::vector<std::pair<std::string, Value>> params;  // a look-up's
};

// What the master reads hold: the answers kept, and the master reads this
// run asked and those of the thread's last run with the database it ran on.
struct MasterReads {
  std::map<std::string, MasterLookup, std::less<>> lookups;  // by statement and parameters
  std::unordered_map<std::string, MasterRows> masterRows;    // by the key's statement
  std::vector<MasterRead> masterReads, lastMasterReads;      // the last run's kept across Close
  db::ConnectionParams masterReadsOn, lastMasterReadsOn;
  bool lastMasterReadsSent = false;  // whether this run sent the last run's

  // Closed: the answers go, this run's reads become the last run's.
  void Close();
};

// The thread's (see State()).
MasterReads& Master();

}  // namespace kalvex::run_prefetch_detail

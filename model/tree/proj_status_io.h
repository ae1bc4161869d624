// The table access of the order follow-up that runs after each production
// or resource booking the server stores: reading a node, writing what the
// follow-up changes, the stock-removal mark of a parent, the siblings'
// positions, the children's states, the booked quantities, export events and
// a resource's operator switch.
//
// A database left empty means the thread's main database. The look-ups let
// database errors reach the caller; the writers answer false instead.
#pragma once

#include <cstdint>

#include "model/tree/proj_node.h"
#include "platform/datetime.h"

namespace kalvex {

namespace db {
class Database;
}

// "SELECT * FROM tbl_proj_level WHERE RecNo = :RecNo" into the node; false
// for RecNo 0 or no row.
bool ReadProjectBDE(tProject_BDE& node, std::int32_t recNo, db::Database* db = nullptr);
// Writes what the follow-up changes and nothing else: Status, the actual
// period and the stock marks, with ChangedFlag, LastChangeByID (the logged-in
// user) and, for a node without ForeignKey when keys come from RecNo, the
// proposed key. The hour, cost and quantity blocks stay as stored, so a
// roll-up running beside it keeps its values. Time-out 300 s. False for
// RecNo 0 or on an error.
bool UpdateProjectBDE(tProject_BDE& node, std::int32_t recNo, db::Database* db = nullptr);
// Marks the node's stock removal as started at that moment; false for RecNo
// 0 or on an error.
bool SetProjLagerEntnahme(std::int32_t recNo, db::Database* db, TDateTime when);

std::int32_t GetProjEbeneID(std::int32_t recNo, db::Database* db = nullptr);
// Smallest OPos among the children of ownerID; 0 for ownerID 0 or none.
std::int32_t GetMinProjOPos(std::int32_t ownerID, db::Database* db = nullptr);
// With fewer than two children: true exactly when there is one (the caller
// itself); with more: true when every child has that status.
bool ChildrenHaveStatus(std::int32_t ownerID, std::int32_t status, db::Database* db = nullptr);
// True when the smallest and the largest status of the children equal it (a
// node without children counts both as 0).
bool ChildrenMinMaxStatusIs(std::int32_t ownerID, std::int32_t status, db::Database* db = nullptr);
// The latest LastChangeTime of the tree; 0 without rows.
TDateTime GetProjLevelLastChange(db::Database* db = nullptr);

// The good quantity, plus bad and rework when asked, of the order's "H",
// "E" and "F" bookings; 0 for ProjID 0.
double SumProjQuantities(std::int32_t projID, bool withRedo, bool withBad, db::Database* db = nullptr);

// One export event for the planning system outside (tbl_to_report).
class tExportEvent_BDE {
 public:
  std::int32_t ProjID = 0;
  std::int32_t KindOfReport = 0;
  double ReportValue1 = 0;
  double ReportValue2 = 0;
  bool Reported = false;

  void AssignTo(tExportEvent_BDE& target) const { target = *this; }
  void Clear() { *this = tExportEvent_BDE{}; }
  // Inserts the row; false on an error.
  bool Insert(db::Database* db = nullptr) const;
};
// Kinds of export events.
inline constexpr std::int32_t kExportBooked = 1;
inline constexpr std::int32_t kExportStock = 2;
// An event with these values, never reported yet; false on an error.
bool StoreExportEvent(std::int32_t projID, std::int32_t kind, db::Database* db, double value1, double value2);

// Whether the resource needs an operator; false for RessID 0, while not
// connected, or for no row.
bool GetRessNeedsOperator(std::int32_t ressID, db::Database* db = nullptr);

}  // namespace kalvex

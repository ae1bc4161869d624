#include "model/bookings/presence_set.h"

#include <unordered_map>
#include <unordered_set>

#include "common/rules/reasons.h"
#include "model/bookings/booking_fields.h"
#include "model/bookings/presence_rules.h"
#include "model/access/row_walk.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

using booking_fields::DateParam;
using booking_fields::FieldDate;
using booking_fields::FieldText;

// The longest end text the presence-state reader hands back.
constexpr std::size_t kEndTextLength = 255;

// Employees with an employment period that shares a day with the range.
// The WHERE clause only narrows the rows; EmploymentOverlap decides as the
// per-employee reader does (an invalid Eintritt or Austritt counts nothing).
std::unordered_set<std::int32_t> EmployedIn(db::Database& db, const tObDateRange& range) {
  db::Query q(db);
  q.Add("SELECT MitID,Eintritt,Austritt FROM tbl_mit_bzeiten");
  q.Add(" WHERE Eintritt <= :ToDate AND (Austritt IS NULL OR Austritt >= :FromDate)");
  q.ParamByName("FromDate") = DateParam(range.From);
  q.ParamByName("ToDate") = DateParam(range.To);
  std::unordered_set<std::int32_t> employed;
  tObDateRange overlap;
  WalkRows(q, [&](const std::vector<std::string>&, const std::vector<Value>& f) {
    if (EmploymentOverlap(FieldDate(f[1]), FieldDate(f[2]), range, overlap) > 0) employed.insert(VarAsIntDef(f[0], 0));
  });
  return employed;
}

// The day's clock bookings in the per-employee reader's order; the last
// one of each employee decides, when it decides anything.
std::unordered_map<std::int32_t, std::int32_t> StateByLastBooking(db::Database& db, const tObDate& day) {
  db::Query q(db);
  q.Add("SELECT MitID,Art FROM tbl_zeit_pze WHERE (Datum BETWEEN :FromDate AND :ToDate)");
  q.Add(" ORDER BY Datum,Zeit,RecNo");
  q.ParamByName("FromDate") = DateParam(day);
  q.ParamByName("ToDate") = DateParam(day);
  std::unordered_map<std::int32_t, std::uint8_t> lastArt;
  WalkRows(q, [&](const std::vector<std::string>&, const std::vector<Value>& f) {
    lastArt[VarAsIntDef(f[0], 0)] = booking_fields::FieldByte(f[1]);
  });
  std::unordered_map<std::int32_t, std::int32_t> decided;
  for (const auto& [mitID, art] : lastArt) {
    if (const std::int32_t state = PresenceOfLastBooking(art); state != 0) decided[mitID] = state;
  }
  return decided;
}

struct AbsenceDecision {
  std::int32_t state = 0;
  std::string endText;
};

// Per employee the first absence covering the day (lowest RecNo) whose
// reason can be read. The reason is found as the per-employee reader finds
// it: the absence stores the reason's RecNo, the reader turns it into the
// reason's Nummer and reads the (first) reason with that Nummer; an absence
// whose reason is gone or numbered 0 is passed over.
std::unordered_map<std::int32_t, AbsenceDecision> StateByAbsence(db::Database& db, const tObDate& day) {
  db::Query q(db);
  q.Add("SELECT a.MitID,a.Bis,g.RecNo AS ReasonRecNo,g.Art AS Kategorie FROM tbl_abwesenheit a");
  q.Add(" LEFT JOIN tbl_stamm_fehlgr f ON f.RecNo = a.Art");
  q.Add(" LEFT JOIN tbl_stamm_fehlgr g ON g.RecNo =");
  q.Add("  (SELECT MIN(h.RecNo) FROM tbl_stamm_fehlgr h WHERE h.Nummer = f.Nummer AND h.Nummer > 0)");
  q.Add(" WHERE (a.Von <= :aDate) AND (a.Bis >= :aDate OR (a.Bis IS NULL))");
  q.Add(" ORDER BY a.RecNo");
  q.ParamByName("aDate") = DateParam(day);
  std::unordered_map<std::int32_t, AbsenceDecision> decided;
  WalkRows(q, [&](const std::vector<std::string>&, const std::vector<Value>& f) {
    if (f[2].IsNull()) return;
    const std::int32_t mitID = VarAsIntDef(f[0], 0);
    if (decided.count(mitID) != 0) return;
    decided[mitID] = {PresenceOfAbsenceCategory(VarAsIntDef(f[3], 0)), AbsenceEndText(FieldDate(f[1]), kEndTextLength)};
  });
  return decided;
}

}  // namespace

std::vector<EmployeePresence> ReadPresenceSet(db::Database& db, const PresenceSelection& s) {
  // The decisions by key first, the employees last, each row decided as it
  // is read (model/access/row_walk.h): no read is held whole.
  const std::unordered_set<std::int32_t> employed = EmployedIn(db, s.employedIn);
  const std::unordered_map<std::int32_t, std::int32_t> byBooking = StateByLastBooking(db, s.day);
  const std::unordered_map<std::int32_t, AbsenceDecision> byAbsence = StateByAbsence(db, s.day);
  db::Query employees(db);
  employees.Add("SELECT RecNo,PersNr,Nachname,Vorname FROM tbl_mit");
  if (!s.where.empty()) employees.Add(" WHERE " + s.where);
  if (!s.orderBy.empty()) employees.Add(" ORDER BY " + s.orderBy);

  std::vector<EmployeePresence> rows;
  rows.reserve(employed.size());
  WalkRows(employees, [&](const std::vector<std::string>&, const std::vector<Value>& f) {
    const std::int32_t recNo = VarAsIntDef(f[0], 0);
    // An employee without a RecNo has no employment to read.
    if (recNo == 0 || employed.count(recNo) == 0) return;
    if (s.visible && !s.visible(recNo)) return;
    EmployeePresence& row = rows.emplace_back();
    row.RecNo = recNo;
    row.PersNr = FieldText(f[1]);
    row.Nachname = FieldText(f[2]);
    row.Vorname = FieldText(f[3]);
    row.State = asKeineInformationen;
    if (auto b = byBooking.find(recNo); b != byBooking.end()) {
      row.State = b->second;
    } else if (auto a = byAbsence.find(recNo); a != byAbsence.end()) {
      row.State = a->second.state;
      row.EndText = a->second.endText;
    }
  });
  return rows;
}

}  // namespace kalvex

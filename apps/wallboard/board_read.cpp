#include "apps/wallboard/board_read.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/rules/reasons.h"
#include "model/bookings/anwesenheit.h"
#include "model/bookings/booking_fields.h"
#include "model/bookings/presence_rules.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::wallboard {

namespace {

using booking_fields::DateParam;
using booking_fields::FieldDate;

// The longest end text the presence-state reader hands back.
constexpr std::size_t kEndTextLength = 255;

// The Part's employee query; RecNo breaks ties between equal names, and the
// NULL position is spelled out so that both engines sort alike.
void AddEmployeeQuery(db::Query& q, db::Database& db) {
  q.Add("SELECT RecNo,PersNr,Nachname,Vorname FROM tbl_mit");
  q.Add(" WHERE COALESCE(NoDororaz,FALSE) IS FALSE");
  q.Add(" ORDER BY " + db.GetDialect().SortKey("Nachname") + ",RecNo");
}

// Employees with an employment period that covers today. The WHERE clause
// only narrows the rows; EmploymentOverlap decides as the per-employee
// reader does (an invalid Eintritt or Austritt counts nothing).
std::unordered_set<std::int32_t> EmployedToday(db::Database& db, const tObDate& today) {
  db::Query q(db);
  q.Add("SELECT MitID,Eintritt,Austritt FROM tbl_mit_bzeiten");
  q.Add(" WHERE Eintritt <= :Today AND (Austritt IS NULL OR Austritt >= :Today)");
  q.ParamByName("Today") = DateParam(today);
  q.Open();
  tObDateRange day{today, today};
  std::unordered_set<std::int32_t> employed;
  tObDateRange overlap;
  for (; !q.Eof(); q.Next()) {
    if (EmploymentOverlap(FieldDate(q.FieldByName("Eintritt")), FieldDate(q.FieldByName("Austritt")), day,
                          overlap) > 0) {
      employed.insert(q.AsInt("MitID"));
    }
  }
  return employed;
}

// The state each employee's last clock booking of today decides (only
// employees whose last booking decides something are listed).
std::unordered_map<std::int32_t, std::int32_t> StateByLastBooking(db::Database& db, const tObDate& today) {
  db::Query q(db);
  q.Add("SELECT MitID,Art FROM tbl_zeit_pze WHERE (Datum BETWEEN :FromDate AND :ToDate)");
  q.Add(" ORDER BY Datum,Zeit,RecNo");
  q.ParamByName("FromDate") = DateParam(today);
  q.ParamByName("ToDate") = DateParam(today);
  q.Open();
  std::unordered_map<std::int32_t, std::uint8_t> lastArt;
  for (; !q.Eof(); q.Next()) lastArt[q.AsInt("MitID")] = booking_fields::FieldByte(q.FieldByName("Art"));
  std::unordered_map<std::int32_t, std::int32_t> state;
  for (const auto& [mitID, art] : lastArt) {
    if (const std::int32_t decided = PresenceOfLastBooking(art); decided != 0) state[mitID] = decided;
  }
  return state;
}

struct AbsenceDecision {
  std::int32_t state = 0;
  std::string endText;
};

// Per employee the first absence covering today (lowest RecNo) whose reason
// can be read. The reason is found as the per-employee reader finds it: the
// absence stores the reason's RecNo, the reader turns it into the reason's
// Nummer and reads the (first) reason with that Nummer; an absence whose
// reason is gone or numbered 0 is passed over.
std::unordered_map<std::int32_t, AbsenceDecision> StateByAbsence(db::Database& db, const tObDate& today) {
  db::Query q(db);
  q.Add("SELECT a.RecNo,a.MitID,a.Bis,g.RecNo AS ReasonRecNo,g.Art AS Kategorie FROM tbl_abwesenheit a");
  q.Add(" LEFT JOIN tbl_stamm_fehlgr f ON f.RecNo = a.Art");
  q.Add(" LEFT JOIN tbl_stamm_fehlgr g ON g.RecNo =");
  q.Add("  (SELECT MIN(h.RecNo) FROM tbl_stamm_fehlgr h WHERE h.Nummer = f.Nummer AND h.Nummer > 0)");
  q.Add(" WHERE (a.Von <= :aDate) AND (a.Bis >= :aDate OR (a.Bis IS NULL))");
  q.Add(" ORDER BY a.RecNo");
  q.ParamByName("aDate") = DateParam(today);
  q.Open();
  std::unordered_map<std::int32_t, AbsenceDecision> decided;
  for (; !q.Eof(); q.Next()) {
    if (q.FieldByName("ReasonRecNo").IsNull()) continue;
    const std::int32_t mitID = q.AsInt("MitID");
    if (decided.count(mitID) != 0) continue;
    decided[mitID] = {PresenceOfAbsenceCategory(q.AsInt("Kategorie")),
                      AbsenceEndText(FieldDate(q.FieldByName("Bis")), kEndTextLength)};
  }
  return decided;
}

}  // namespace

std::vector<BoardCard> ReadBoardCards(db::Database& db, const tObDate& today) {
  db::Query employees(db);
  AddEmployeeQuery(employees, db);
  employees.Open();
  const std::unordered_set<std::int32_t> employed = EmployedToday(db, today);
  const std::unordered_map<std::int32_t, std::int32_t> byBooking = StateByLastBooking(db, today);
  const std::unordered_map<std::int32_t, AbsenceDecision> byAbsence = StateByAbsence(db, today);

  std::vector<BoardCard> cards;
  cards.reserve(employed.size());
  for (; !employees.Eof(); employees.Next()) {
    const std::int32_t recNo = employees.AsInt("RecNo");
    if (employed.count(recNo) == 0) continue;
    std::int32_t state = asKeineInformationen;
    std::string endText;
    if (auto b = byBooking.find(recNo); b != byBooking.end()) {
      state = b->second;
    } else if (auto a = byAbsence.find(recNo); a != byAbsence.end()) {
      state = a->second.state;
      endText = a->second.endText;
    }
    cards.push_back(MakeBoardCard(recNo, employees.AsString("PersNr"), employees.AsString("Nachname"),
                                  employees.AsString("Vorname"), state, endText));
  }
  return cards;
}

std::vector<BoardCard> ReadBoardCardsPerEmployee(db::Database& db, const tObDate& today) {
  db::Query employees(db);
  AddEmployeeQuery(employees, db);
  employees.Open();
  const tObDateRange day{today, today};
  std::vector<BoardCard> cards;
  for (; !employees.Eof(); employees.Next()) {
    const std::int32_t recNo = employees.AsInt("RecNo");
    if (!IsMitarbeiterBeschaeftigt(recNo, day, &db)) continue;
    std::string endText;
    const std::int32_t state = GetAnwesenheitsStatus(recNo, today, endText, &db);
    cards.push_back(MakeBoardCard(recNo, employees.AsString("PersNr"), employees.AsString("Nachname"),
                                  employees.AsString("Vorname"), state, endText));
  }
  return cards;
}

}  // namespace kalvex::wallboard

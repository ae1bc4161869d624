/*
 * Records the steps of an evaluation run as text in calls and answers them from the public fields
 * a test sets beforehand. The steps go through Call, which can also throw, so a test can check the
 * order of a run and its behaviour on failure. The two readers by moment are not recorded: they
 * query tbl_erg_bde in the main database, which therefore has to be connected.
 */
#include "tests/apps/runwatch/fake_evaluation.h"

#include <algorithm>
#include <stdexcept>

#include "common/data/datamodules.h"
#include "model/tree/proj_lookups.h"
#include "platform/db/query.h"

namespace kalvex::testing {

// The name is stored before the throw, so a failing call is on the list too. throwIn has to equal
// the whole text, arguments included: "LoadProjListe 5/2" throws, "LoadProjListe" does not.
void FakeEvaluation::Call(const std::string& name) {
  calls.push_back(name);
  if (name == throwIn) throw std::runtime_error(name + " ging schief");
}

void FakeEvaluation::LoadProjListe(int limit, int delta) {
  Call("LoadProjListe " + std::to_string(limit) + "/" + std::to_string(delta));
}
void FakeEvaluation::LoadMitListe(int limit, int delta) {
  Call("LoadMitListe " + std::to_string(limit) + "/" + std::to_string(delta));
}
void FakeEvaluation::LoadRessListe(int limit, int delta) {
  Call("LoadRessListe " + std::to_string(limit) + "/" + std::to_string(delta));
}

bool FakeEvaluation::CalcErgebnisBDE(const tObDateRange& range) {
  lastRange = range;
  Call("CalcErgebnisBDE");
  if (duringCalc) duringCalc();
  return runsToEnd;
}

bool FakeEvaluation::DeleteErgebnisseBDE(bool all) {
  Call(all ? "DeleteErgebnisseBDE all" : "DeleteErgebnisseBDE");
  return deleteAnswer;
}

bool FakeEvaluation::SaveErgebnisseBDE() {
  Call("SaveErgebnisseBDE");
  return saveAnswer;
}

bool FakeEvaluation::CalcAuftragIstwerte() {
  Call("CalcAuftragIstwerte");
  return rollUpAnswer;
}

bool FakeEvaluation::GetMitProjByZeitpunkt(std::int32_t mitID, TDateTime moment, std::vector<std::string>& numbers) {
  numbers.clear();
  db::Query q(Get_dm_Common().mainDatabase);
  // Both ends count: when one row ends at the very moment the next begins, both match.
  q.Add("SELECT e.ProjID FROM tbl_erg_bde e WHERE e.MitID = :MitID AND e.Von <= :t AND e.Bis >= :t");
  q.ParamByName("MitID") = mitID;
  q.ParamByName("t") = Value::DateTime(moment);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::string number = GetProjNummerByRecNo(GetTopProjRecNo(q.AsInt("ProjID"), true));
    // Several rows may lead to the same top order, whose number is listed once.
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return !q.IsEmpty();
}

bool FakeEvaluation::GetAllMitProjByZeitpunkt(TDateTime moment,
                                              std::map<std::int32_t, std::vector<std::string>>& byMit) {
  byMit.clear();
  db::Query q(Get_dm_Common().mainDatabase);
  q.Add("SELECT DISTINCT e.MitID FROM tbl_erg_bde e WHERE e.Von <= :t AND e.Bis >= :t");
  q.ParamByName("t") = Value::DateTime(moment);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    std::vector<std::string> numbers;
    if (GetMitProjByZeitpunkt(q.AsInt("MitID"), moment, numbers)) byMit[q.AsInt("MitID")] = std::move(numbers);
  }
  // True even when nobody has a row at the moment; byMit is then empty.
  return true;
}

}  // namespace kalvex::testing

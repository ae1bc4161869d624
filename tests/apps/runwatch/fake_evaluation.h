// A stand-in for the production-order evaluation: it writes down each call,
// answers as told, and reads the employees' orders at a moment from the
// result rows as the evaluation's reader does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/runwatch/production_evaluation.h"

namespace kalvex::testing {

class FakeEvaluation : public runwatch::ProductionEvaluation {
 public:
  std::vector<std::string> calls;
  bool runsToEnd = true;
  bool deleteAnswer = true;
  bool saveAnswer = true;
  bool rollUpAnswer = true;
  // Thrown by the call of this name.
  std::string throwIn;
  // Runs inside CalcErgebnisBDE, as events arriving during a long run would.
  std::function<void()> duringCalc;
  std::function<void()> hook;

  void LoadProjListe(int limit, int delta) override;
  void LoadMitListe(int limit, int delta) override;
  void LoadRessListe(int limit, int delta) override;
  void OpenLocalCalcCache() override { Call("OpenLocalCalcCache"); }
  void OpenCalcCaches() override { Call("OpenCalcCaches"); }
  void CloseCalcCaches() override { Call("CloseCalcCaches"); }
  void CloseLocalCalcCache() override { Call("CloseLocalCalcCache"); }
  bool CalcErgebnisBDE(const tObDateRange& range) override;
  bool DeleteErgebnisseBDE(bool all) override;
  bool SaveErgebnisseBDE() override;
  bool CalcAuftragIstwerte() override;
  void FreeRun() override { Call("FreeRun"); }
  void FreeLists() override { Call("FreeLists"); }
  bool GetMitProjByZeitpunkt(std::int32_t mitID, TDateTime moment, std::vector<std::string>& numbers) override;
  // Asks GetMitProjByZeitpunkt of each employee with a row at the moment.
  bool GetAllMitProjByZeitpunkt(TDateTime moment, std::map<std::int32_t, std::vector<std::string>>& byMit) override;
  void SetMessageQueueHook(std::function<void()> h) override { hook = std::move(h); }

  tObDateRange lastRange;

 private:
  void Call(const std::string& name);
};

}  // namespace kalvex::testing

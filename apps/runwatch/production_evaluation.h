// The production-order evaluation as Runwatch calls it: the steps of one
// recalculation and the one reader of result rows the employee page needs.
//
// Runwatch owns the order of the steps (recalc_job.h), its timer, traces,
// abort and error handling; the evaluation owns its lists, caches and run.
// The program binds this interface to the engine's functions; tests bind a
// fake. The implementation keeps the lists and the run of the current
// recalculation between the calls; everything runs on the GUI thread.
//
// What each call stands for in the engine:
//   LoadProjListe   tAA_Proj_Liste(limit, delta) and its LoadFromSelection
//                   ("##projsel")
//   LoadMitListe    tAA_Mit_Liste(limit, delta), LoadFromSelection ("##mitsel")
//   LoadRessListe   tAA_Ress_Liste(limit, delta), LoadFromSelection ("##resssel")
//   OpenLocalCalcCache / CloseLocalCalcCache, OpenCalcCaches / CloseCalcCaches
//   CalcErgebnisBDE CalcErgebnisBDE(range, the three lists, no single order,
//                   no progress bars) into a run object kept until FreeRun;
//                   answers whether the run ran to its end (its Stop not set)
//   DeleteErgebnisseBDE(all) / SaveErgebnisseBDE / CalcAuftragIstwerte(no
//                   node, no progress bars) on that run
//   FreeRun, FreeLists: free the run and the three lists (each call may come
//                   without the object having been made)
//   GetMitProjByZeitpunkt: the top-order numbers of an employee's result rows
//                   at a moment; false when there are none
//   GetAllMitProjByZeitpunkt: the same for every employee at once, an
//                   entry per employee with rows at the moment
//   SetMessageQueueHook: what the evaluation's long loops run to let the
//                   event queue work (also at each abort check)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/core/obdate.h"
#include "platform/datetime.h"

namespace kalvex::runwatch {

class ProductionEvaluation {
 public:
  virtual ~ProductionEvaluation() = default;

  virtual void LoadProjListe(int limit, int delta) = 0;
  virtual void LoadMitListe(int limit, int delta) = 0;
  virtual void LoadRessListe(int limit, int delta) = 0;
  virtual void OpenLocalCalcCache() = 0;
  virtual void OpenCalcCaches() = 0;
  virtual void CloseCalcCaches() = 0;
  virtual void CloseLocalCalcCache() = 0;
  virtual bool CalcErgebnisBDE(const tObDateRange& range) = 0;
  virtual bool DeleteErgebnisseBDE(bool all) = 0;
  virtual bool SaveErgebnisseBDE() = 0;
  virtual bool CalcAuftragIstwerte() = 0;
  virtual void FreeRun() = 0;
  virtual void FreeLists() = 0;

  virtual bool GetMitProjByZeitpunkt(std::int32_t mitID, TDateTime moment, std::vector<std::string>& numbers) = 0;
  virtual bool GetAllMitProjByZeitpunkt(TDateTime moment, std::map<std::int32_t, std::vector<std::string>>& byMit) = 0;

  virtual void SetMessageQueueHook(std::function<void()> hook) = 0;
};

// The evaluation the program runs with; nullptr until one is bound. Without
// one, a recalculation stops after selecting its orders and the employee
// page shows no employee as working on an order.
ProductionEvaluation* BoundEvaluation();
// Binds an evaluation (the program at start, tests); nullptr unbinds.
// Answers the previous one.
ProductionEvaluation* BindEvaluation(ProductionEvaluation* evaluation);

}  // namespace kalvex::runwatch

// Runwatch's evaluation bound to the engine: the lists, caches and run of
// one recalculation, kept between the calls of the recalculation job.
//
// main.cpp binds one EngineEvaluation before Runwatch starts; the tests bind
// a fake instead (production_evaluation.h).
#pragma once

#include <memory>

#include "apps/runwatch/production_evaluation.h"

namespace kalvex {
class tAA_Proj_Liste;
class tAA_Mit_Liste;
class tAA_Ress_Liste;
class tErgebnis_BDE;
}  // namespace kalvex

namespace kalvex::runwatch {

class EngineEvaluation : public ProductionEvaluation {
 public:
  EngineEvaluation();
  ~EngineEvaluation() override;

  void LoadProjListe(int limit, int delta) override;
  void LoadMitListe(int limit, int delta) override;
  void LoadRessListe(int limit, int delta) override;
  void OpenLocalCalcCache() override;
  void OpenCalcCaches() override;
  void CloseCalcCaches() override;
  void CloseLocalCalcCache() override;
  bool CalcErgebnisBDE(const tObDateRange& range) override;
  bool DeleteErgebnisseBDE(bool all) override;
  bool SaveErgebnisseBDE() override;
  bool CalcAuftragIstwerte() override;
  void FreeRun() override;
  void FreeLists() override;
  bool GetMitProjByZeitpunkt(std::int32_t mitID, TDateTime moment, std::vector<std::string>& numbers) override;
  bool GetAllMitProjByZeitpunkt(TDateTime moment, std::map<std::int32_t, std::vector<std::string>>& byMit) override;
  void SetMessageQueueHook(std::function<void()> hook) override;

 private:
  std::unique_ptr<tAA_Proj_Liste> projListe_;
  std::unique_ptr<tAA_Mit_Liste> mitListe_;
  std::unique_ptr<tAA_Ress_Liste> ressListe_;
  std::unique_ptr<tErgebnis_BDE> run_;
};

}  // namespace kalvex::runwatch

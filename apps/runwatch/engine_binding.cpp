/*
 * Holds the lists and the current run of an evaluation and passes the work on to the engine's free
 * functions. The lists are loaded first, CalcErgebnisBDE hands them to the engine as plain
 * pointers and receives the run in run_, and deleting or saving results then works on that run.
 * The run refers to the lists without owning them, so it has to be released before they are. The
 * cache, Istwerte, Zeitpunkt and hook calls use none of this state.
 */
#include "apps/runwatch/engine_binding.h"

#include "engine/attendance/rule_lists.h"
#include "engine/message_queue.h"
#include "engine/production/auftrag_istwerte.h"
#include "engine/production/ergebnis_bde.h"
#include "engine/production/ergebnis_readers.h"
#include "engine/production/ergebnis_rows.h"
#include "engine/production/local_calc_cache.h"
#include "engine/production/mit_liste.h"
#include "engine/production/proj_liste.h"
#include "engine/production/ress_liste.h"

namespace kalvex::runwatch {

EngineEvaluation::EngineEvaluation() = default;
EngineEvaluation::~EngineEvaluation() = default;

// Loading again destroys the previous list, so a run calculated with it must be freed beforehand;
// the same holds for the two loaders below.
void EngineEvaluation::LoadProjListe(int limit, int delta) {
  projListe_ = std::make_unique<tAA_Proj_Liste>(limit, delta);
  projListe_->LoadFromSelection();
}

void EngineEvaluation::LoadMitListe(int limit, int delta) {
  mitListe_ = std::make_unique<tAA_Mit_Liste>(limit, delta);
  mitListe_->LoadFromSelection();
}

void EngineEvaluation::LoadRessListe(int limit, int delta) {
  ressListe_ = std::make_unique<tAA_Ress_Liste>(limit, delta);
  ressListe_->LoadFromSelection();
}

// The kalvex:: qualifier is needed: unqualified, the name would find this member and call itself
// without end.
void EngineEvaluation::OpenLocalCalcCache() { kalvex::OpenLocalCalcCache(); }
void EngineEvaluation::OpenCalcCaches() { kalvex::OpenCalcCaches(); }
void EngineEvaluation::CloseCalcCaches() { kalvex::CloseCalcCaches(); }
void EngineEvaluation::CloseLocalCalcCache() { kalvex::CloseLocalCalcCache(); }

bool EngineEvaluation::CalcErgebnisBDE(const tObDateRange& range) {
  // Dropped first, so that a calculation that yields no run cannot leave an earlier one to be
  // saved or deleted.
  run_.reset();
  kalvex::CalcErgebnisBDE(range, mitListe_.get(), ressListe_.get(), projListe_.get(), 0, nullptr, nullptr, run_);
  // A stopped run counts as failed but stays in run_ until FreeRun, FreeLists or the next
  // calculation.
  return run_ != nullptr && !run_->Stop;
}

bool EngineEvaluation::DeleteErgebnisseBDE(bool all) {
  return run_ != nullptr && kalvex::DeleteErgebnisseBDE(*run_, all);
}

bool EngineEvaluation::SaveErgebnisseBDE() { return run_ != nullptr && kalvex::SaveErgebnisseBDE(*run_); }

bool EngineEvaluation::CalcAuftragIstwerte() { return kalvex::CalcAuftragIstwerte(0, false, nullptr, nullptr); }

void EngineEvaluation::FreeRun() { run_.reset(); }

void EngineEvaluation::FreeLists() {
  run_.reset();  // the run points to the lists
  projListe_.reset();
  mitListe_.reset();
  ressListe_.reset();
}

bool EngineEvaluation::GetMitProjByZeitpunkt(std::int32_t mitID, TDateTime moment,
                                             std::vector<std::string>& numbers) {
  return kalvex::GetMitProjByZeitpunkt(mitID, &numbers, nullptr, moment);
}

bool EngineEvaluation::GetAllMitProjByZeitpunkt(TDateTime moment,
                                                std::map<std::int32_t, std::vector<std::string>>& byMit) {
  return kalvex::GetAllMitProjByZeitpunkt(&byMit, nullptr, moment);
}

void EngineEvaluation::SetMessageQueueHook(std::function<void()> hook) { kalvex::SetMessageQueueHook(std::move(hook)); }

}  // namespace kalvex::runwatch

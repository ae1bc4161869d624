#include "apps/runwatch/recalc_job.h"

#include "apps/runwatch/jm_settings.h"
#include "model/settings/settings_bde.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/trace.h"

namespace kalvex::runwatch {

namespace {

// Closes what was opened and frees what was made, whatever happened before.
class RecalcCleanup {
 public:
  explicit RecalcCleanup(ProductionEvaluation& e) : e_(e) {}
  ~RecalcCleanup() {
    // Each step on its own: one failing close must not keep the others open.
    Guard([this] { e_.FreeRun(); });
    if (calcCachesOpen) Guard([this] { e_.CloseCalcCaches(); });
    if (localCacheOpen) Guard([this] { e_.CloseLocalCalcCache(); });
    Guard([this] { e_.FreeLists(); });
  }
  RecalcCleanup(const RecalcCleanup&) = delete;
  RecalcCleanup& operator=(const RecalcCleanup&) = delete;

  bool localCacheOpen = false;
  bool calcCachesOpen = false;

 private:
  template <typename F>
  static void Guard(F step) {
    try {
      step();
    } catch (const std::exception& e) {
      // Only traced: a destructor cannot report, and the run's own error is already on its way.
      Trace(std::string("Runwatch: Aufräumen nach der Neuberechnung: ") + e.what());
    } catch (...) {
    }
  }
  ProductionEvaluation& e_;
};

}  // namespace

bool RunRecalcJob(const tObDateRange& range, ProductionEvaluation* evaluation,
                  const std::function<void()>& processEvents) {
  if (!JMSettings.RunCalc) return false;
  db::MemTable& projSel = ProjSelTable();
  projSel.Open();
  projSel.Empty();
  SelectProjectsForRecalc(&range, GlobalSettings_BDE.RecalcExpanded);
  if (processEvents) processEvents();
  if (projSel.RecordCount() == 0) return false;
  if (evaluation == nullptr) {
    Trace("Runwatch: keine Auftragsauswertung eingebunden, Neuberechnung entfällt");
    return false;
  }

  RecalcCleanup cleanup(*evaluation);
  evaluation->LoadProjListe(kProjListeLimit, kProjListeDelta);
  const bool withMit = SelectMitOfProjects(0, false);
  const bool withRess = SelectRessOfProjects(0, false);
  if (!withMit && !withRess) return false;
  evaluation->LoadMitListe(kMitRessListeLimit, kMitRessListeDelta);
  evaluation->LoadRessListe(kMitRessListeLimit, kMitRessListeDelta);

  evaluation->OpenLocalCalcCache();
  cleanup.localCacheOpen = true;
  evaluation->OpenCalcCaches();
  cleanup.calcCachesOpen = true;

  // A stopped run writes nothing: the old rows stay as they were.
  if (!evaluation->CalcErgebnisBDE(range)) return false;
  if (!evaluation->DeleteErgebnisseBDE(true)) return false;
  if (!evaluation->SaveErgebnisseBDE()) return false;
  return evaluation->CalcAuftragIstwerte();
}

}  // namespace kalvex::runwatch

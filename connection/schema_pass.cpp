/*
 * Brings the tables of a fixed list of database parts up to date, one part after another.
 * RunSystemSchemaPass and RunMainSchemaPass make a display, wrap it in an observer of callbacks
 * and hand that to RunSchemaPassOnPart for each part. Reports of the drivers travel back through
 * the observer to the display. The display factory is state of the whole process, so it has to be
 * installed before the pass that should use it.
 */
#include "connection/schema_pass.h"

#include <exception>
#include <string>
#include <utility>

#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "platform/trace.h"

namespace kalvex {

bool SchemaPassWanted() { return Profile.AllowSchemaUpdate && SchemaUpdateRequested; }

const std::vector<const schema::SchemaPart*>& SystemSchemaParts() {
  // Built at the first call, so the list does not depend on the order in which the statics of
  // other files are initialised.
  static const std::vector<const schema::SchemaPart*> parts = {&schema::SystemPart()};
  return parts;
}

const std::vector<const schema::SchemaPart*>& MainSchemaParts() {
  static const std::vector<const schema::SchemaPart*> parts = {&schema::BasePart(), &schema::PzePart(),
                                                               &schema::BdePart(),  &schema::AccPart(),
                                                               &schema::ErgPart(),  &schema::AddonPart()};
  return parts;
}

schema::PassResult RunSchemaPassOnPart(const schema::SchemaPart& part, db::Database& db, bool packFirst,
                                       const SchemaPassObserver& observer) {
  if (packFirst) {
    // An empty std::function raises std::bad_function_call when called, so each callback is tested
    // first; the default observer has none set. This call stands outside the try, so an error of
    // the display ends the pass.
    if (observer.startPart) observer.startPart(part);
    try {
      schema::PackTables(part, db, observer.progress);
    } catch (const std::exception& e) {
      // Packing is housekeeping; the create that follows still runs.
      Trace(std::string(part.title) + ": Packen fehlgeschlagen: " + e.what());
    }
  }
  if (observer.startPart) observer.startPart(part);
  // Not caught here: an error skips partDone, which therefore reports only a create that returned.
  const schema::PassResult result = schema::CreateOrUpdateTables(part, db, observer.progress);
  if (observer.partDone) observer.partDone(part, result);
  return result;
}

namespace {

// Without a window: the part and each finished table as trace lines.
class TraceDisplay : public SchemaPassDisplay {
 public:
  void StartPart(const schema::SchemaPart& part, int tableCount) override {
    Trace(std::string(part.title) + ": " + std::to_string(tableCount) + " Tabellen");
  }
  // The abort flag is left unnamed and untouched, so this display never stops a pass.
  void ShowTaskProgress(const std::string& table, const schema::TaskStatus& status, bool&) override {
    if (status.finished) Trace("  " + table);
  }
};

SchemaPassDisplayFactory displayFactory;

// The display of one pass, or none without ShowRebuildProgress.
std::unique_ptr<SchemaPassDisplay> MakeDisplay() {
  if (!Profile.ShowRebuildProgress) return nullptr;
  if (displayFactory) return displayFactory();
  return std::make_unique<TraceDisplay>();
}

// The callbacks keep the bare pointer, so the display must outlive the observer; both passes
// declare the display first for that reason. A null display gives an observer without callbacks,
// and the parts then run unreported.
SchemaPassObserver ObserverOf(SchemaPassDisplay* display) {
  SchemaPassObserver o;
  if (display == nullptr) return o;
  o.startPart = [display](const schema::SchemaPart& part) {
    display->StartPart(part, schema::GetTableCount(part));
  };
  o.progress = [display](const std::string& table, const schema::TaskStatus& status, bool& abort) {
    display->ShowTaskProgress(table, status, abort);
  };
  return o;
}

}  // namespace

SchemaPassDisplayFactory SetSchemaPassDisplayFactory(SchemaPassDisplayFactory factory) {
  // Stores the new factory and answers the old one, so a caller can put the previous one back. An
  // empty factory brings back the trace lines.
  return std::exchange(displayFactory, std::move(factory));
}

void RunSystemSchemaPass(db::Database& sysDb, bool packFirst) {
  // Without progress display there is no pack, only the create.
  const bool pack = packFirst && Profile.ShowRebuildProgress;
  // Freed after the system part, or by the error that ends it.
  const std::unique_ptr<SchemaPassDisplay> display = MakeDisplay();
  const SchemaPassObserver observer = ObserverOf(display.get());
  for (const schema::SchemaPart* part : SystemSchemaParts()) RunSchemaPassOnPart(*part, sysDb, pack, observer);
}

void RunMainSchemaPass(db::Database& mainDb, db::Database& addonDb, bool packFirst) {
  // One display over the six parts, freed after "Addon" or by an error.
  const std::unique_ptr<SchemaPassDisplay> display = MakeDisplay();
  const SchemaPassObserver observer = ObserverOf(display.get());
  for (const schema::SchemaPart* part : MainSchemaParts()) {
    db::Database& db = part->database == schema::DatabaseId::Addon ? addonDb : mainDb;
    RunSchemaPassOnPart(*part, db, packFirst, observer);
  }
}

}  // namespace kalvex

/*
 * Runs the create-or-update step over fixed lists of schema parts, one part at a time through
 * RunSchemaPassOnPart. Both passes follow the list order and share one trace observer for the
 * whole run. A failed pack is traced and passed over, while an exception from a create leaves the
 * loop, so later parts are not processed. Neither pass asks SchemaPassWanted; that is up to the
 * caller.
 */
#include "common/connection/schema_pass.h"

#include <exception>
#include <string>

#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "platform/trace.h"

namespace kalvex {

bool SchemaPassWanted() { return Profile.AllowSchemaUpdate && SchemaUpdateRequested; }

const std::vector<const schema::SchemaPart*>& SystemSchemaParts() {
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
    if (observer.startPart) observer.startPart(part);
    try {
      schema::PackTables(part, db, observer.progress);
    } catch (const std::exception& e) {
      // Packing is housekeeping; the create that follows still runs.
      Trace(std::string(part.title) + ": Packen fehlgeschlagen: " + e.what());
    }
  }
  if (observer.startPart) observer.startPart(part);
  // An exception here skips partDone, so an observer can see a start without a matching end.
  const schema::PassResult result = schema::CreateOrUpdateTables(part, db, observer.progress);
  if (observer.partDone) observer.partDone(part, result);
  return result;
}

namespace {

// In place of a progress window: the part and each finished table as trace lines.
SchemaPassObserver ProgressObserver() {
  SchemaPassObserver o;
  // With the display off the callbacks stay empty; RunSchemaPassOnPart tests startPart and
  // partDone before calling them, but hands progress on as it is.
  if (!Profile.ShowRebuildProgress) return o;
  o.startPart = [](const schema::SchemaPart& part) {
    Trace(std::string(part.title) + ": " + std::to_string(schema::GetTableCount(part)) + " Tabellen");
  };
  o.progress = [](const std::string& table, const schema::TaskStatus& status, bool&) {
    if (status.finished) Trace("  " + table);
  };
  return o;
}

}  // namespace

void RunSystemSchemaPass(db::Database& sysDb, bool packFirst) {
  // Without progress display there is no pack, only the create.
  const bool pack = packFirst && Profile.ShowRebuildProgress;
  const SchemaPassObserver observer = ProgressObserver();
  for (const schema::SchemaPart* part : SystemSchemaParts()) RunSchemaPassOnPart(*part, sysDb, pack, observer);
}

void RunMainSchemaPass(db::Database& mainDb, db::Database& addonDb, bool packFirst) {
  const SchemaPassObserver observer = ProgressObserver();
  for (const schema::SchemaPart* part : MainSchemaParts()) {
    // The part itself names its database, so the list can mix both; any id other than Addon goes
    // to mainDb.
    db::Database& db = part->database == schema::DatabaseId::Addon ? addonDb : mainDb;
    RunSchemaPassOnPart(*part, db, packFirst, observer);
  }
}

}  // namespace kalvex

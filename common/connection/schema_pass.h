// The schema pass of the connect: creates and restructures (optionally packs
// first) the tables of every database part while the connection is made. It
// runs only when the profile's AllowSchemaUpdate and the process value
// SchemaUpdateRequested are both set, which no program does; the schema tool
// kalvex-db runs the same pass on its own.
#pragma once

#include <functional>
#include <vector>

#include "schema/drivers.h"

namespace kalvex {

// Whether the connect runs the pass.
bool SchemaPassWanted();

// The parts of the system database, and those of the main and add-on
// databases in pass order: "Base", "PZE", "BDE", "Zutritt", "Ergebnisse",
// then "Addon" (the last on the add-on database).
const std::vector<const schema::SchemaPart*>& SystemSchemaParts();
const std::vector<const schema::SchemaPart*>& MainSchemaParts();

// Who watches the pass: startPart before a part's pack and before its
// create (title, table count), progress for the drivers, partDone after a
// part's create.
struct SchemaPassObserver {
  std::function<void(const schema::SchemaPart& part)> startPart;
  schema::ProgressFn progress;
  std::function<void(const schema::SchemaPart& part, const schema::PassResult& result)> partDone;
};

// One part: with packFirst its tables are packed first (errors ignored);
// then created or restructured. Errors of the create reach the caller.
schema::PassResult RunSchemaPassOnPart(const schema::SchemaPart& part, db::Database& db, bool packFirst,
                                       const SchemaPassObserver& observer = {});

// The passes of the connect: the system part on the system database; the
// main parts on the main database and "Addon" on the add-on database. With
// ShowRebuildProgress each part's start and table is written as a trace line.
void RunSystemSchemaPass(db::Database& sysDb, bool packFirst);
void RunMainSchemaPass(db::Database& mainDb, db::Database& addonDb, bool packFirst);

}  // namespace kalvex

// The schema pass of the connect: creates and restructures (optionally packs
// first) the tables of every database part while the connection is made. It
// runs only when the profile's AllowSchemaUpdate and the process value
// SchemaUpdateRequested are both set, which no program does; the schema tool
// kalvex-db runs the same pass on its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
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

// What shows the connect's pass while the profile's ShowRebuildProgress is
// set. The pass creates one display for the system part and frees it after
// that part, and one for the main parts that it frees after "Addon"; an
// error that ends the pass frees the display as well. StartPart comes
// before a part's pack and before its create, ShowTaskProgress with every
// report of the drivers.
class SchemaPassDisplay {
 public:
  virtual ~SchemaPassDisplay() = default;
  virtual void StartPart(const schema::SchemaPart& part, int tableCount) = 0;
  virtual void ShowTaskProgress(const std::string& table, const schema::TaskStatus& status, bool& abort) = 0;
};

// Makes the pass's display. The desktop programs install one that opens
// their progress window; without a factory the display writes each part's
// start and each finished table as a trace line. Answers the previous one.
using SchemaPassDisplayFactory = std::function<std::unique_ptr<SchemaPassDisplay>()>;
SchemaPassDisplayFactory SetSchemaPassDisplayFactory(SchemaPassDisplayFactory factory);

// The passes of the connect: the system part on the system database; the
// main parts on the main database and "Addon" on the add-on database, each
// shown on a display while ShowRebuildProgress is set.
void RunSystemSchemaPass(db::Database& sysDb, bool packFirst);
void RunMainSchemaPass(db::Database& mainDb, db::Database& addonDb, bool packFirst);

}  // namespace kalvex

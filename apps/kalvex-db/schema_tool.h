// The schema tool kalvex-db: creates, upgrades and packs the three databases
// of an installation in the mode and with the alias prefix of the shared INI
// file "KALVEXBASE.INI".
//
//   kalvex-db create   create missing databases and tables, restructure the
//                      changed ones (a second run changes nothing)
//   kalvex-db pack     pack the tables of the three databases
//   kalvex-db copy     copy the embedded databases with all their rows into
//                      PostgreSQL and verify the copy (plant_copy.h)
//   kalvex-db --help   the usage on standard output, with the exit codes
//
// pack and copy take the embedded files' lock exclusively
// (embedded_files_lock.h): while a program has the files open they refuse,
// naming it.
//
// Embedded mode: SQLite files below LocalData (plus "/<prefix>" with an alias
// prefix). Local and remote mode: the PostgreSQL databases, created when
// missing and the connecting role may; "create" then grants the internal
// log-in the programs' rights on them and says so in one line (or that the
// role is missing).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/db/connection_params.h"
#include "schema/drivers.h"
#include "schema/parts.h"

namespace kalvex::db {
class Database;
class Session;
}  // namespace kalvex::db

namespace kalvex::schema {

// The alias of a database with the INI file's prefix.
std::string ToolAlias(DatabaseId id);
// How to reach a database in the INI file's mode (BaseIni and StartValues
// must be loaded).
db::ConnectionParams ToolParams(DatabaseId id);

// The parts in the order of the connect's schema pass.
std::vector<const SchemaPart*> PassOrder();
// Opens a database of the tool, creating it when it is missing: the SQLite
// file with its folders, a PostgreSQL database through the server's "postgres"
// database (a line says so).
db::Database& OpenOrCreate(db::Session& session, const db::ConnectionParams& params, std::ostream& out);
void CreatePgDatabase(const db::ConnectionParams& params, std::ostream& out);
// "Base: 35 von 35 Tabellen definiert, 0 angelegt, 0 umgebaut, 35 unverändert"
std::string CreateSummary(const SchemaPart& part, const PassResult& result);

// Runs the tool with its arguments (without the program name): loads the start
// values and the INI file, writes a line per table to out and errors to err.
// Answers the exit code: 0 done (also --help), 1 refused or a database error,
// 2 wrong call or INI file.
int RunSchemaTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kalvex::schema
